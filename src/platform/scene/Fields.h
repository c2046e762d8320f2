// Field declarations: each component type lists its scene-settable fields once, in
// Describe(FieldVisitor&). The same list serves the scene loader, the headless driver's get
// and set, template copies (references are re-pointed) and error messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Handle.h"

namespace gym {

class Component;
class SceneObject;
class Template;

// A reference to a stored template, by name in scene data. Templates live for the whole run.
struct TemplateRef {
    const Template* target = nullptr;

    const Template* Get() const { return target; }
    explicit        operator bool() const { return target != nullptr; }
    friend bool     operator==(const TemplateRef&, const TemplateRef&) = default;
};

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec3,
    Color,
    Object,    ///< Ref<SceneObject>
    Component, ///< Ref<T> of a component type
    Template,  ///< TemplateRef
    Enum,      ///< an enumeration stored as int32, written as one of its names
};

// The typed access to one field (or one element of an array field).
struct FieldInfo {
    std::string_view name;
    FieldKind        kind    = FieldKind::Int;
    void*            value   = nullptr; ///< the scalar, or the std::vector for arrays
    bool             isArray = false;

    // Component references: the component type's name and a test of a candidate.
    std::string_view componentType;
    bool (*accepts)(const Component*)         = nullptr;
    HandleId (*getHandle)(const void* ref)    = nullptr;
    void (*setHandle)(void* ref, HandleId id) = nullptr;

    // Enumerations: the names of values 0, 1, 2, ...
    std::span<const char* const> enumNames;

    // Arrays: element count, resize, element address.
    size_t (*arraySize)(void* vec)              = nullptr;
    void (*arrayResize)(void* vec, size_t size) = nullptr;
    void* (*arrayAt)(void* vec, size_t index)   = nullptr;

    // The element of an array field as a scalar field of the same kind.
    FieldInfo Element(size_t index) const {
        FieldInfo e = *this;
        e.isArray   = false;
        e.value     = arrayAt(value, index);
        return e;
    }
};

// A named operation that scene data can bind (buttons, animation events): an optional
// integer argument is passed to operations that take one and ignored by the others.
struct OperationInfo {
    std::string_view name;
    void (*invoke)(Component& self, int32_t argument) = nullptr;
    bool takesArgument                                = false;
};

namespace detail {

template <class T>
struct FieldTraits;

#define GYM_FIELD_TRAITS(Type, Kind)                       \
    template <>                                            \
    struct FieldTraits<Type> {                             \
        static constexpr FieldKind kind = FieldKind::Kind; \
    };
GYM_FIELD_TRAITS(bool, Bool)
GYM_FIELD_TRAITS(int32_t, Int)
GYM_FIELD_TRAITS(float, Float)
GYM_FIELD_TRAITS(std::string, String)
GYM_FIELD_TRAITS(Vec3, Vec3)
GYM_FIELD_TRAITS(Color, Color)
GYM_FIELD_TRAITS(Ref<SceneObject>, Object)
GYM_FIELD_TRAITS(TemplateRef, Template)
#undef GYM_FIELD_TRAITS

template <class T>
size_t VecSize(void* v) {
    return static_cast<std::vector<T>*>(v)->size();
}
template <class T>
void VecResize(void* v, size_t n) {
    static_cast<std::vector<T>*>(v)->resize(n);
}
template <class T>
void* VecAt(void* v, size_t i) {
    return &(*static_cast<std::vector<T>*>(v))[i];
}

template <class T>
bool AcceptsComponent(const Component* c);

template <class T>
HandleId GetHandle(const void* ref) {
    return static_cast<const Ref<T>*>(ref)->Id();
}
template <class T>
void SetHandle(void* ref, HandleId id) {
    *static_cast<Ref<T>*>(ref) = Ref<T>::FromId(id);
}

template <class T>
std::string_view ComponentTypeName();

} // namespace detail

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Visit(const FieldInfo& field) = 0;
    virtual void VisitOperation(const OperationInfo&) {}

    // Scalars of the plain kinds.
    template <class T>
    requires requires { detail::FieldTraits<T>::kind; }
    void Field(std::string_view name, T& value) {
        FieldInfo f;
        f.name  = name;
        f.kind  = detail::FieldTraits<T>::kind;
        f.value = &value;
        Visit(f);
    }

    template <class T>
    requires requires { detail::FieldTraits<T>::kind; }
    void Field(std::string_view name, std::vector<T>& values) {
        FieldInfo f;
        f.name    = name;
        f.kind    = detail::FieldTraits<T>::kind;
        f.value   = &values;
        f.isArray = true;
        SetArrayOps<T>(f);
        Visit(f);
    }

    // References to components of type T.
    template <class T>
    requires std::is_base_of_v<Component, T>
    void Field(std::string_view name, Ref<T>& value) { Visit(ComponentField<T>(name, &value, false)); }

    template <class T>
    requires std::is_base_of_v<Component, T>
    void Field(std::string_view name, std::vector<Ref<T>>& values) {
        FieldInfo f = ComponentField<T>(name, &values, true);
        SetArrayOps<Ref<T>>(f);
        Visit(f);
    }

    // Enumerations, written in scene data by name.
    template <class E>
    requires std::is_enum_v<E>
    void Enum(std::string_view name, E& value, std::span<const char* const> names) {
        static_assert(sizeof(E) == sizeof(int32_t), "enumerations are stored as int32");
        FieldInfo f;
        f.name      = name;
        f.kind      = FieldKind::Enum;
        f.value     = &value;
        f.enumNames = names;
        Visit(f);
    }

    // Operations: `Op<&T::Name>("Name")` for void() and void(int32_t) members.
    template <auto Member>
    void Op(std::string_view name);

private:
    template <class T>
    static void SetArrayOps(FieldInfo& f) {
        f.arraySize   = &detail::VecSize<T>;
        f.arrayResize = &detail::VecResize<T>;
        f.arrayAt     = &detail::VecAt<T>;
    }

    template <class T>
    static FieldInfo ComponentField(std::string_view name, void* value, bool isArray) {
        FieldInfo f;
        f.name          = name;
        f.kind          = FieldKind::Component;
        f.value         = value;
        f.isArray       = isArray;
        f.componentType = detail::ComponentTypeName<T>();
        f.accepts       = &detail::AcceptsComponent<T>;
        f.getHandle     = &detail::GetHandle<T>;
        f.setHandle     = &detail::SetHandle<T>;
        return f;
    }
};

namespace detail {

template <class T>
struct MemberOf;
template <class C>
struct MemberOf<void (C::*)()> {
    using Class                    = C;
    static constexpr bool takesInt = false;
};
template <class C>
struct MemberOf<void (C::*)(int32_t)> {
    using Class                    = C;
    static constexpr bool takesInt = true;
};

} // namespace detail

template <auto Member>
void FieldVisitor::Op(std::string_view name) {
    using Info = detail::MemberOf<decltype(Member)>;
    using C    = typename Info::Class;
    OperationInfo op;
    op.name          = name;
    op.takesArgument = Info::takesInt;
    op.invoke        = [](Component& self, int32_t argument) {
        C& target = static_cast<C&>(self);
        if constexpr (Info::takesInt) {
            (target.*Member)(argument);
        } else {
            (void)argument;
            (target.*Member)();
        }
    };
    VisitOperation(op);
}

} // namespace gym
