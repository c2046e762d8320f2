// Component: behaviour attached to a scene object. The scene calls its lifecycle
// notifications in one well-defined order (see Scene.h); a component type declares its
// scene fields, run-time state and named operations in Describe and its event listeners in
// Listen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/scene/Fields.h"
#include "platform/util/Handle.h"

namespace gym {

class Collider;
class Listeners;
class SceneObject;
class Scene;

// The per-frame notifications. The scene keeps one list of components for each and calls only
// the components whose type overrides it (ComponentOf finds out at compile time).
enum class FrameCall : uint8_t { PhysicsStep, Frame, AfterFrame };
inline constexpr size_t kFrameCallKinds = 3;

class Component : public Tracked {
public:
    static constexpr std::string_view kTypeName = "Component";

    virtual ~Component() = default;

    SceneObject& Object() const { return *m_object; }
    Scene*       GetScene() const;

    // Active: enabled, on an object active in the hierarchy, and not destroyed.
    bool IsActive() const { return m_activeNotified; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsDestroyed() const { return m_destroyed; }
    bool IsStarted() const { return m_started; }

    virtual std::string_view TypeName() const = 0;
    // One address per concrete type (ComponentOf<T>::Key()): an exact type test that costs a
    // call and a compare, where a cast walks the type's bases.
    virtual const void*                TypeKey() const = 0;
    virtual std::unique_ptr<Component> Clone() const   = 0;
    // Makes this a fresh copy of `source`, a component of the same type, for a recycled
    // template copy. False for types that cannot be assigned (they are never recycled).
    virtual bool AssignFrom(const Component& source) = 0;
    virtual bool IsReassignable() const              = 0;
    // Bit k set: the type overrides per-frame notification k (FrameCall), so it is called.
    virtual uint8_t FrameCalls() const = 0;
    // The scene fields, their limits, the run-time state and the operations (Fields.h).
    virtual void Describe(FieldVisitor&) {}
    // The (event, operation) pairs connected while the component is active (Listeners.h).
    virtual void Listen(Listeners&) {}
    // What the component's scene data binds by name (a button's operation on its target) and
    // does not find: false with the field and what is wrong. Asked when a scene file is read,
    // once its references are bound, so such a fault refuses the file instead of failing in play.
    virtual bool CheckBindings(std::string& /*field*/, std::string& /*problem*/) const { return true; }

    // Lifecycle notifications, in the order they can happen.
    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnStart() {}
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerLeave(Collider&) {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnQuit() {}
    virtual void OnDeactivate() {}
    virtual void OnDestroy() {}

protected:
    Component() = default;
    // A copy is a fresh, not yet created component with the same field values.
    Component(const Component& other) : Tracked(other), m_enabled(other.m_enabled) {}
    // Assignment takes the field values only; identity and lifecycle state stay.
    Component& operator=(const Component& other) {
        if (this != &other) m_enabled = other.m_enabled;
        return *this;
    }

private:
    friend class SceneObject;
    friend class Scene;
    friend class TemplateCopier;

    SceneObject* m_object                     = nullptr;
    uint32_t     m_flatIndex                  = 0;  // place in the scene's list of components, plus one
    uint32_t     m_callIndex[kFrameCallKinds] = {}; // place in each per-frame list, plus one
    bool         m_enabled                    = true;
    bool         m_created                    = false; // OnCreate has run
    bool         m_activeNotified             = false; // OnActivate ran without a matching OnDeactivate
    bool         m_started                    = false;
    bool         m_startQueued                = false;
    bool         m_destroyed                  = false;
};

// Base for concrete components: the type name, the copy used by templates and the per-frame
// notifications the type overrides. `Derived` declares
// `static constexpr std::string_view kTypeName = "...";` and is not derived from further (a
// subclass would be copied, named and called as `Derived`).
template <class Derived>
class ComponentOf : public Component {
public:
    uint8_t FrameCalls() const override {
        // A notification not overridden anywhere below Component is still Component's own.
        using Plain            = void (Component::*)();
        constexpr bool physics = !std::is_same_v<decltype(&Derived::OnPhysicsStep), Plain>;
        constexpr bool frame   = !std::is_same_v<decltype(&Derived::OnFrame), Plain>;
        constexpr bool after   = !std::is_same_v<decltype(&Derived::OnAfterFrame), Plain>;
        return static_cast<uint8_t>((physics ? 1u : 0u) << static_cast<unsigned>(FrameCall::PhysicsStep) |
                                    (frame ? 1u : 0u) << static_cast<unsigned>(FrameCall::Frame) |
                                    (after ? 1u : 0u) << static_cast<unsigned>(FrameCall::AfterFrame));
    }

    std::string_view           TypeName() const override { return Derived::kTypeName; }
    const void*                TypeKey() const override { return Key(); }
    static const void*         Key() { return &s_key; }
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool AssignFrom(const Component& source) override {
        if constexpr (std::is_copy_assignable_v<Derived>) {
            static_cast<Derived&>(*this) = static_cast<const Derived&>(source);
            return true;
        } else {
            return false;
        }
    }
    bool IsReassignable() const override { return std::is_copy_assignable_v<Derived>; }

private:
    static constexpr char s_key = 0;
};

// `c` as a T, or none: for the concrete types by their key, for any other by a cast.
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_base_of_v<ComponentOf<T>, T>) {
        return c->TypeKey() == ComponentOf<T>::Key() ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}

// Every component type that scene data can name, registered explicitly at start-up. A name
// names one type: registering the same type again changes nothing, and another type under a
// name already taken is refused with an error line (the first stays).
class ComponentTypes {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    static bool Register() {
        return Add(T::kTypeName, ComponentOf<T>::Key(), [] { return std::make_unique<T>(); });
    }
    // `type` is the type's key (ComponentOf<T>::Key()). False when the name is another type's.
    static bool                       Add(std::string_view name, const void* type, Factory factory);
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool                       Has(std::string_view name);
    static std::vector<std::string>   Names();
};

namespace detail {

template <class T>
bool AcceptsComponent(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
}

template <class T>
std::string_view ComponentTypeName() {
    return T::kTypeName;
}

} // namespace detail

} // namespace gym
