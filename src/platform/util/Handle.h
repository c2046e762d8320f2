// Weak handles: every scene object and component has a slot in one table (a SlotPool); a
// Ref<T> holds the slot index and its generation, and reads as none once the target is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/util/SlotPool.h"

namespace gym {

// A scene object's or component's name in the handle table.
using HandleId = SlotId;

class Tracked;

class HandleTable {
public:
    static HandleId Add(Tracked* target);
    static void     Retire(HandleId id);
    static size_t   LiveCount();

    // Read inline: events resolve every listener on every raise. Slot 0 ("none") and free
    // slots match no name, so they need no test of their own.
    static Tracked* Resolve(HandleId id) {
        if (id.index >= s_count) return nullptr;
        const Slot& slot = s_slots[id.index];
        return slot.Holds(id.generation) ? slot.value : nullptr;
    }

    // Resolve for a handle the table gave out (taken from a live object): the table never
    // shrinks, so its slot exists and needs no bounds test.
    static Tracked* ResolveIssued(HandleId id) {
        const Slot& slot = s_slots[id.index];
        return slot.Holds(id.generation) ? slot.value : nullptr;
    }

private:
    using Slot = PoolSlot<Tracked*>;

    // The table (a SlotPool) lives in Handle.cpp; these mirror its storage after every
    // growth, constant-initialized so that no guard is read on the way.
    static inline constinit const Slot* s_slots = nullptr;
    static inline constinit uint32_t    s_count = 0;
};

// Base of everything a Ref can name. Copies get a handle of their own.
class Tracked {
public:
    HandleId Handle() const { return m_handle; }
    bool     IsRetired() const { return m_retired; }

protected:
    Tracked() : m_handle(HandleTable::Add(this)) {}
    Tracked(const Tracked&) : m_handle(HandleTable::Add(this)) {}
    Tracked& operator=(const Tracked&) { return *this; }
    ~Tracked() { Retire(); }

    // A retired object that is used again (a recycled template copy) gets a new handle: the
    // Refs to its former life still read as none.
    void Renew() {
        if (m_retired) {
            m_handle  = HandleTable::Add(this);
            m_retired = false;
        }
    }

    // From now on no Ref resolves to this, although the memory lives on until reclaimed.
    void Retire() {
        if (!m_retired) {
            m_retired = true;
            HandleTable::Retire(m_handle);
        }
    }

private:
    HandleId m_handle;
    bool     m_retired = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_id(target ? static_cast<const Tracked*>(target)->Handle() : HandleId{}) {}
    Ref(T& target) : m_id(static_cast<const Tracked&>(target).Handle()) {}

    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : m_id(other.Id()) {}

    T*       Get() const { return static_cast<T*>(HandleTable::Resolve(m_id)); }
    T*       operator->() const { return Get(); }
    T&       operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    HandleId   Id() const { return m_id; }
    void       Reset() { m_id = {}; }
    static Ref FromId(HandleId id) {
        Ref r;
        r.m_id = id;
        return r;
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_id == b.m_id; }

private:
    HandleId m_id;
};

} // namespace gym
