#include "platform/store/StoredSettings.h"

#include "platform/log/Log.h"

namespace gym {

namespace {

SettingsStore* g_store = nullptr;
// A write without a store is a set-up mistake: said once, not on every coin.
bool g_reportedMissing = false;

bool StoreOrReport() {
    if (g_store != nullptr) return true;
    if (!g_reportedMissing) {
        Log::Error("stored settings: no store is installed; values set now are not kept");
        g_reportedMissing = true;
    }
    return false;
}

} // namespace

void StoredSettings::Use(SettingsStore* store) {
    g_store           = store;
    g_reportedMissing = false;
}

SettingsStore* StoredSettings::Current() { return g_store; }

int32_t StoredSettings::Get(std::string_view key, int32_t defaultValue) {
    if (g_store == nullptr) return defaultValue;
    return g_store->Find(key).value_or(defaultValue);
}

bool StoredSettings::Has(std::string_view key) {
    return g_store != nullptr && g_store->Find(key).has_value();
}

void StoredSettings::Set(std::string_view key, int32_t value) {
    if (StoreOrReport()) g_store->Set(key, value);
}

bool StoredSettings::Save() { return StoreOrReport() && g_store->Save(); }

void StoredSettings::Settle() {
    if (g_store != nullptr) g_store->Settle();
}

const std::string& StoredSettings::SaveProblem() {
    static const std::string noStore = "no store is installed";
    return g_store != nullptr ? g_store->SaveProblem() : noStore;
}

} // namespace gym
