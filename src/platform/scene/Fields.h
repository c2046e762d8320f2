// Field declarations: each component type lists its scene fields (with their limits) and its
// run-time state once, in Describe(FieldVisitor&). The same list serves the scene loader, the
// headless driver's get and set, template copies (references are re-pointed) and error
// messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math/Math.h"
#include "platform/util/Handle.h"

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
    Double, ///< times of the game clock, which counts in doubles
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

    // Run-time state: shown, never read from scene data or set from outside.
    bool isState = false;
    // Whole and real numbers, vectors (each number) and their array elements: inclusive limits.
    bool   hasMin = false;
    bool   hasMax = false;
    double min    = 0.0;
    double max    = 0.0;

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
GYM_FIELD_TRAITS(double, Double)
GYM_FIELD_TRAITS(std::string, String)
GYM_FIELD_TRAITS(Vec3, Vec3)
GYM_FIELD_TRAITS(Color, Color)
GYM_FIELD_TRAITS(Ref<SceneObject>, Object)
GYM_FIELD_TRAITS(TemplateRef, Template)
#undef GYM_FIELD_TRAITS

// The kinds that can carry limits; a vector's limits hold for each of its numbers.
template <class T>
concept IsNumber = std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, Vec3>;

template <class T>
using LimitOf = std::conditional_t<std::is_same_v<T, Vec3>, float, T>;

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

// The description of one declared value, by its type.
template <class T>
void SetArrayOps(FieldInfo& f) {
    f.arraySize   = &VecSize<T>;
    f.arrayResize = &VecResize<T>;
    f.arrayAt     = &VecAt<T>;
}

template <class T>
FieldInfo ComponentFieldInfo(std::string_view name, void* value, bool isArray) {
    FieldInfo f;
    f.name          = name;
    f.kind          = FieldKind::Component;
    f.value         = value;
    f.isArray       = isArray;
    f.componentType = ComponentTypeName<T>();
    f.accepts       = &AcceptsComponent<T>;
    f.getHandle     = &GetHandle<T>;
    f.setHandle     = &SetHandle<T>;
    return f;
}

template <class T>
requires requires { FieldTraits<T>::kind; }
FieldInfo Info(std::string_view name, T& value) {
    FieldInfo f;
    f.name  = name;
    f.kind  = FieldTraits<T>::kind;
    f.value = &value;
    return f;
}

template <class T>
requires requires { FieldTraits<T>::kind; }
FieldInfo Info(std::string_view name, std::vector<T>& values) {
    FieldInfo f;
    f.name    = name;
    f.kind    = FieldTraits<T>::kind;
    f.value   = &values;
    f.isArray = true;
    SetArrayOps<T>(f);
    return f;
}

template <class T>
requires std::is_base_of_v<Component, T> FieldInfo Info(std::string_view name, Ref<T>& value) {
    return ComponentFieldInfo<T>(name, &value, false);
}

template <class T>
requires std::is_base_of_v<Component, T> FieldInfo Info(std::string_view name, std::vector<Ref<T>>& values) {
    FieldInfo f = ComponentFieldInfo<T>(name, &values, true);
    SetArrayOps<Ref<T>>(f);
    return f;
}

template <class E>
FieldInfo EnumInfo(std::string_view name, E& value, std::span<const char* const> names) {
    static_assert(sizeof(E) == sizeof(int32_t), "enumerations are stored as int32");
    FieldInfo f;
    f.name      = name;
    f.kind      = FieldKind::Enum;
    f.value     = &value;
    f.enumNames = names;
    return f;
}

template <class T>
concept Describable = requires(std::string_view n, T& t) {
    Info(n, t);
};

} // namespace detail

template <class T>
class NumberField;

// Component::Describe lists, in one place, a type's scene fields (read from scene files,
// set by the driver, copied with templates), their limits, its run-time state (only shown)
// and its named operations:
//
//     v.Field("speed", speed).Min(0.01f).Max(100.0f);
//     v.Field("target", target);
//     v.State("isInside", isInside);
//     v.Op<&Foo::Open>("Open");
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Visit(const FieldInfo& field) = 0;
    virtual void VisitOperation(const OperationInfo&) {}

    // Whole and real numbers, which may carry limits.
    template <class T>
    requires detail::IsNumber<T> NumberField<T> Field(std::string_view name, T& value) {
        return NumberField<T>(*this, detail::Info(name, value));
    }

    template <class T>
    requires detail::IsNumber<T> NumberField<T> Field(std::string_view name, std::vector<T>& values) {
        return NumberField<T>(*this, detail::Info(name, values));
    }

    // The other kinds: scalars or arrays of them, references to objects, to components of
    // type T and to templates.
    template <class T>
    requires(!detail::IsNumber<T>) && detail::Describable<T> void Field(std::string_view name, T& value) {
        Visit(detail::Info(name, value));
    }

    // Enumerations, written in scene data by name.
    template <class E>
    requires std::is_enum_v<E>
    void Enum(std::string_view name, E& value, std::span<const char* const> names) {
        Visit(detail::EnumInfo(name, value, names));
    }

    // Run-time state: shown by the driver's get; scene files and the driver's set refuse it.
    // A template copy starts with the values its template has, which no scene can change.
    template <class T>
    requires detail::Describable<T>
    void State(std::string_view name, T& value) {
        FieldInfo f = detail::Info(name, value);
        f.isState   = true;
        Visit(f);
    }

    template <class E>
    requires std::is_enum_v<E>
    void State(std::string_view name, E& value, std::span<const char* const> names) {
        FieldInfo f = detail::EnumInfo(name, value, names);
        f.isState   = true;
        Visit(f);
    }

    // Operations: `Op<&T::Name>("Name")` for void() and void(int32_t) members.
    template <auto Member>
    void Op(std::string_view name);
};

// A number field being declared; it reaches the visitor, with the limits given, at the end
// of the declaring statement. Limits are inclusive and checked whenever a value is read.
template <class T>
class NumberField {
public:
    NumberField(FieldVisitor& visitor, const FieldInfo& info) : m_visitor(visitor), m_info(info) {}
    ~NumberField() noexcept(false) { m_visitor.Visit(m_info); }
    NumberField(const NumberField&)            = delete;
    NumberField& operator=(const NumberField&) = delete;

    NumberField& Min(detail::LimitOf<T> least) {
        m_info.hasMin = true;
        m_info.min    = static_cast<double>(least);
        return *this;
    }
    NumberField& Max(detail::LimitOf<T> most) {
        m_info.hasMax = true;
        m_info.max    = static_cast<double>(most);
        return *this;
    }

private:
    FieldVisitor& m_visitor;
    FieldInfo     m_info;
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
