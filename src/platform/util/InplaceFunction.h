// InplaceFunction: a callable kept inside the object, in a fixed number of bytes, never on the
// heap. A lambda whose captures do not fit fails to compile with a message saying so.
//
//   InplaceFunction<void(float)> update = [bar = Ref<UiImage>(image)](float v) {
//       if (bar) bar->fillAmount = v;
//   };
//
// Move-only. The stored callable must be movable without throwing.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace gym {

template <class Signature, size_t Capacity = 48>
class InplaceFunction;

template <class R, class... Args, size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    static constexpr size_t kCapacity = Capacity;

    InplaceFunction() = default;
    InplaceFunction(std::nullptr_t) {} // NOLINT(google-explicit-constructor): reads as "no action"

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, InplaceFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
        InplaceFunction(F&& f) { // NOLINT(google-explicit-constructor): lambdas convert as to std::function
        using T = std::decay_t<F>;
        static_assert(sizeof(T) <= Capacity,
                      "this callback captures too much to be kept in place: capture a few handles "
                      "or values (Ref, pointers to long-lived data, numbers), not whole objects");
        static_assert(alignof(T) <= alignof(std::max_align_t), "this callback's captures are over-aligned");
        static_assert(std::is_nothrow_move_constructible_v<T>,
                      "this callback's captures must move without throwing");
        ::new (static_cast<void*>(m_storage)) T(std::forward<F>(f));
        m_ops = &kOps<T>;
    }

    InplaceFunction(InplaceFunction&& other) noexcept { TakeFrom(other); }
    InplaceFunction& operator=(InplaceFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    InplaceFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    InplaceFunction(const InplaceFunction&)            = delete;
    InplaceFunction& operator=(const InplaceFunction&) = delete;
    ~InplaceFunction() { Reset(); }

    explicit operator bool() const { return m_ops != nullptr; }

    R operator()(Args... args) { return m_ops->call(m_storage, std::forward<Args>(args)...); }

private:
    struct Ops {
        R (*call)(void* self, Args&&... args);
        void (*moveTo)(void* self, void* to) noexcept; // move-constructs at `to`, destroys self
        void (*destroy)(void* self) noexcept;
    };

    template <class T>
    static constexpr Ops kOps{
        [](void* self, Args&&... args) -> R { return (*static_cast<T*>(self))(std::forward<Args>(args)...); },
        [](void* self, void* to) noexcept {
            ::new (to) T(std::move(*static_cast<T*>(self)));
            static_cast<T*>(self)->~T();
        },
        [](void* self) noexcept { static_cast<T*>(self)->~T(); },
    };

    void TakeFrom(InplaceFunction& other) noexcept {
        if (!other.m_ops) return;
        other.m_ops->moveTo(other.m_storage, m_storage);
        m_ops       = other.m_ops;
        other.m_ops = nullptr;
    }
    void Reset() noexcept {
        if (!m_ops) return;
        const Ops* ops = m_ops;
        m_ops          = nullptr; // the callable's destructor may look at this object again
        ops->destroy(m_storage);
    }

    alignas(std::max_align_t) std::byte m_storage[Capacity];
    const Ops* m_ops = nullptr;
};

} // namespace gym
