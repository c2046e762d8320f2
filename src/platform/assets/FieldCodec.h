// FieldCodec: reads and writes declared component fields as JSON values. The scene loader,
// the headless driver's get and set, and error messages all go through it.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/scene/Component.h"

namespace gym {

// How references are bound: the loader defers them until the whole file is built; the
// driver resolves them at once against the current scene.
class ReferenceBinder {
public:
    virtual ~ReferenceBinder() = default;
    // `element` is a scalar Object or Component field, element `index` of an array field or
    // the field itself (kNoIndex); `path` names the object.
    static constexpr size_t kNoIndex                       = static_cast<size_t>(-1);
    virtual bool            BindObject(const FieldInfo& element, size_t index, std::string_view path,
                                       std::string& error) = 0;
    virtual bool            BindTemplate(TemplateRef& ref, std::string_view name, std::string& error) = 0;
};

class FieldCodec {
public:
    // Sets the field from `value`; false with a message saying what was expected (a value of
    // the field's kind within its limits; run-time state is never read).
    static bool Read(const FieldInfo& field, const nlohmann::json& value, ReferenceBinder& binder,
                     std::string& error);
    // The field's value; references print as paths from the scene root (or null), templates
    // by name.
    static nlohmann::json Write(const FieldInfo& field);

    // Every declared field and operation of a component.
    static nlohmann::json WriteAll(Component& component);
    // The declared field `name` of `component`, if any.
    static bool        FindField(Component& component, std::string_view name, FieldInfo& out);
    static bool        FindOperation(Component& component, std::string_view name, OperationInfo& out);
    static std::string KindName(const FieldInfo& field);
    // A float as the shortest decimal that reads back as the same float (0.9f prints 0.9).
    static double Shortest(float value);
};

// Describes every field of a component to a callback (a visitor made of a lambda).
template <class Fn>
class FieldLister final : public FieldVisitor {
public:
    explicit FieldLister(Fn fn) : m_fn(std::move(fn)) {}
    void Visit(const FieldInfo& field) override { m_fn(field); }

private:
    Fn m_fn;
};

} // namespace gym
