// SlotPool: the generational slots behind every kind of handle (scene objects and components,
// sequences, tweens). A slot is named by its index and the generation it had when it was
// handed out (SlotId). Releasing it bumps the generation, so every older name reads as none,
// and puts it on a free list that is reused last in, first out: runners walk their slots by
// index, so the order slots come back in is part of play. Slot 0 is never handed out: it is
// "none".
//
//     SlotPool<Entry> pool;
//     const SlotId id = pool.Take();  // pool[id.index] is the payload, as its last user left it
//     if (Entry* e = pool.Find(id)) ...
//     pool.Release(id.index);         // pool.Find(id) is none from now on
//
// The payload sits beside its generation, so resolving a name is one bounds test, one load and
// one compare, inline. A free slot keeps kFreeBit in its generation, which no name carries, so
// the compare alone tells a free slot from a taken one. The pool never touches the payload:
// its owner clears what it must when it releases a slot or takes one.
//
// Storage: Packed keeps the slots in one array, which moves when it grows (hold no reference
// to a payload across a Take); Stable keeps them in chunks that never move (a payload may take
// slots while it runs, for instance an action that starts tweens).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gym {

struct SlotId {
    uint32_t index      = 0; ///< the slot; 0 is none
    uint32_t generation = 0; ///< the slot's generation when handed out; never 0

    friend bool operator==(const SlotId&, const SlotId&) = default;
};

template <class T>
struct PoolSlot {
    static constexpr uint32_t kFreeBit = 0x80000000u;

    uint32_t generation = kFreeBit | 1; ///< free: the next name's generation, with kFreeBit
    uint32_t nextFree   = 0;            ///< while free: the next free slot
    T        value{};

    bool IsTaken() const { return (generation & kFreeBit) == 0; }
    // True when this slot is taken under that generation.
    bool Holds(uint32_t named) const { return generation == named; }
};

enum class SlotStorage { Packed, Stable };

template <class T, SlotStorage Storage = SlotStorage::Packed>
class SlotPool {
public:
    using Slot = PoolSlot<T>;

    SlotPool() { Grow(); }
    SlotPool(const SlotPool&)            = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // A free slot, now taken.
    SlotId Take() {
        uint32_t index = m_freeHead;
        if (index != 0) {
            m_freeHead = At(index).nextFree;
        } else {
            index = Grow();
        }
        Slot& slot = At(index);
        slot.generation &= ~Slot::kFreeBit;
        ++m_live;
        return {index, slot.generation};
    }

    // Retires the slot's name and frees the slot; false when it was not taken.
    bool Release(uint32_t index) {
        if (index == 0 || index >= m_end) return false;
        Slot& slot = At(index);
        if (!slot.IsTaken()) return false;
        uint32_t next = (slot.generation + 1) & ~Slot::kFreeBit;
        if (next == 0) next = 1;
        slot.generation = next | Slot::kFreeBit;
        slot.nextFree   = m_freeHead;
        m_freeHead      = index;
        --m_live;
        return true;
    }

    // The payload named by `id` while that name holds, or none.
    T* Find(SlotId id) {
        if (id.index >= m_end) return nullptr;
        Slot& slot = At(id.index);
        return slot.Holds(id.generation) ? &slot.value : nullptr;
    }
    const T* Find(SlotId id) const { return const_cast<SlotPool*>(this)->Find(id); }

    // By index, for owners that walk their slots: any index below End().
    T&       operator[](uint32_t index) { return At(index).value; }
    const T& operator[](uint32_t index) const { return const_cast<SlotPool*>(this)->At(index).value; }
    bool     IsTaken(uint32_t index) const { return const_cast<SlotPool*>(this)->At(index).IsTaken(); }
    // The name of a taken slot.
    SlotId IdOf(uint32_t index) const { return {index, const_cast<SlotPool*>(this)->At(index).generation}; }

    // One past the last slot handed out so far (slot 0 counts).
    uint32_t End() const { return m_end; }
    size_t   LiveCount() const { return m_live; }

    // Packed storage, for a reader that resolves names without the pool (it moves on growth).
    const Slot* Data() const requires(Storage == SlotStorage::Packed) { return m_slots.data(); }

private:
    static constexpr uint32_t kChunk = 64;
    using Chunk                      = std::array<Slot, kChunk>;

    Slot& At(uint32_t index) {
        if constexpr (Storage == SlotStorage::Packed) {
            return m_slots[index];
        } else {
            return (*m_chunks[index / kChunk])[index % kChunk];
        }
    }

    // A new slot at the end (the first one made is slot 0).
    uint32_t Grow() {
        if constexpr (Storage == SlotStorage::Packed) {
            m_slots.emplace_back();
        } else {
            if (m_end == m_chunks.size() * kChunk) m_chunks.push_back(std::make_unique<Chunk>());
        }
        return m_end++;
    }

    std::vector<Slot>                   m_slots;  // Packed
    std::vector<std::unique_ptr<Chunk>> m_chunks; // Stable
    uint32_t                            m_end      = 0;
    uint32_t                            m_freeHead = 0;
    size_t                              m_live     = 0;
};

} // namespace gym
