/*
 * Finds a button's operation by name on its target object and invokes it. The lookup runs again at
 * every check and every press instead of being cached, so a changed target or operation name
 * counts from the next press. OnStart logs a broken binding early and sets m_reported, which keeps
 * a later failing Press out of the log.
 */
#include "platform/ui/Button.h"

#include "platform/log/Log.h"
#include "platform/scene/Operations.h"
#include "platform/scene/SceneObject.h"

namespace gym {

namespace {

struct Binding {
    Component*    owner = nullptr;
    OperationInfo op;
};

// The first live component of `target` that declares `name`.
Binding Resolve(SceneObject& target, std::string_view name) {
    Binding binding;
    binding.owner = FindOperationOn(target, name, binding.op);
    return binding;
}

std::string Unresolved(const SceneObject& target, const std::string& operation) {
    return "no component of \"" + target.Path() + "\" declares an operation \"" + operation + "\"";
}

} // namespace

void Button::Describe(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("operation", operation);
    v.Field("argument", argument);
    v.Field("hasArgument", hasArgument);
    v.Field("interactable", interactable);
}

void Button::OnStart() {
    if (const std::string problem = CheckBinding(); !problem.empty()) {
        Log::Error("Button \"" + Object().Path() + "\": " + problem);
        m_reported = true;
    }
}

std::string Button::CheckBinding() const {
    std::string field, problem;
    return CheckBindings(field, problem) ? std::string() : problem;
}

// Stops at the first fault and names the field to blame as Describe spells it; on success both
// outputs are left untouched.
bool Button::CheckBindings(std::string& field, std::string& problem) const {
    const auto fail = [&](const char* which, std::string why) {
        field   = which;
        problem = std::move(why);
        return false;
    };
    SceneObject* t = target.Get();
    if (!t) return fail("target", "no target object");
    if (operation.empty()) return fail("operation", "no operation named");
    const Binding b = Resolve(*t, operation);
    if (!b.owner) return fail("operation", Unresolved(*t, operation));
    // Only a missing argument is a fault; one set for an operation that takes none passes.
    if (b.op.takesArgument && !hasArgument) {
        return fail("hasArgument", "operation \"" + operation + "\" of " + std::string(b.owner->TypeName()) +
                                       " takes an argument but the button sets none (hasArgument is false)");
    }
    return true;
}

bool Button::Press(std::optional<int32_t> argumentOverride, std::string* problem) {
    // Every refusal fills `problem`, but only data errors reach the log: being inactive or not
    // interactable is a normal state.
    const auto refuse = [&](const std::string& why, bool isDataError) {
        if (problem) *problem = "button \"" + Object().Path() + "\": " + why;
        if (isDataError && !m_reported) {
            Log::Error("Button \"" + Object().Path() + "\": " + why);
            m_reported = true;
        }
        return false;
    };
    if (!IsActive()) return refuse("not active", false);
    if (!interactable) return refuse("not interactable", false);
    SceneObject* t = target.Get();
    if (!t) return refuse("no target object", true);
    const Binding b = Resolve(*t, operation);
    if (!b.owner) return refuse(Unresolved(*t, operation), true);
    int32_t value = 0;
    if (b.op.takesArgument) {
        // The override wins even when hasArgument is false: Press(5) with `argument` 3 passes 5.
        // An operation without an argument gets 0.
        if (argumentOverride) {
            value = *argumentOverride;
        } else if (hasArgument) {
            value = argument;
        } else {
            return refuse("operation \"" + operation + "\" takes an argument but none is set", true);
        }
    }
    // True means the operation was called, not that it achieved anything.
    b.op.invoke(*b.owner, value);
    return true;
}

} // namespace gym
