// The table of component types that scene data can name (declared in Component.h).
#include <map>
#include <string>

#include "platform/log/Log.h"
#include "platform/scene/Component.h"

namespace gym {

namespace {

struct TypeEntry {
    const void*             type;
    ComponentTypes::Factory factory;
};

// Built on the first call, so types can be registered at any point of start-up. std::less<> lets
// find and contains take a string_view without making a string, and the map's order makes Names()
// sorted.
std::map<std::string, TypeEntry, std::less<>>& TypeTable() {
    static std::map<std::string, TypeEntry, std::less<>> table;
    return table;
}

} // namespace

bool ComponentTypes::Add(std::string_view name, const void* type, Factory factory) {
    // try_emplace leaves an existing entry untouched and returns it, so the check below compares
    // the type registered first with the new one.
    auto [it, added] = TypeTable().try_emplace(std::string(name), TypeEntry{type, std::move(factory)});
    if (added || it->second.type == type) return true;
    Log::Error("component type \"" + std::string(name) +
               "\" is registered twice, for two different types; the first one stays");
    return false;
}

std::unique_ptr<Component> ComponentTypes::Create(std::string_view name) {
    auto it = TypeTable().find(name);
    // An unknown name gives null, which the caller must check.
    return it == TypeTable().end() ? nullptr : it->second.factory();
}

bool ComponentTypes::Has(std::string_view name) { return TypeTable().contains(name); }

std::vector<std::string> ComponentTypes::Names() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : TypeTable()) names.push_back(name);
    return names;
}

} // namespace gym
