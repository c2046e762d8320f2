// Button: a UI element that, when pressed, calls a named operation of a component on a target
// object (the first component there that declares the operation), with an integer argument
// for operations that take one (a shop button passes its price). Presses come from the UI
// system (the pointer went down on the button, and it was the topmost target there) or from
// the headless driver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene/Component.h"

namespace gym {

class Button final : public ComponentOf<Button> {
public:
    static constexpr std::string_view kTypeName = "Button";

    Ref<SceneObject> target;               ///< object whose component runs the operation
    std::string      operation;            ///< the operation's name, as its component declares it
    int32_t          argument     = 0;     ///< passed to an operation that takes one
    bool             hasArgument  = false; ///< `argument` is meant; required by such operations
    bool             interactable = true;  ///< false: presses are refused, pointer presses pass through

    void Describe(FieldVisitor& v) override;
    bool CheckBindings(std::string& field, std::string& problem) const override;
    void OnStart() override;

    // Active and interactable.
    bool CanPress() const { return IsActive() && interactable; }

    // Runs the bound operation; `argumentOverride` replaces `argument`. False when the button
    // cannot be pressed or its binding is broken; `problem`, when given, then says why.
    bool Press(std::optional<int32_t> argumentOverride = std::nullopt, std::string* problem = nullptr);

    // Empty when the binding resolves, else what is wrong with it.
    std::string CheckBinding() const;

private:
    bool m_reported = false; // a broken binding is logged once
};

} // namespace gym
