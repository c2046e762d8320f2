/*
 * Maps handles, pairs of slot index and generation, to live objects. Add takes a slot from the
 * free list or appends one; Retire clears it and raises its generation, so old handles stop
 * resolving even after the slot is reused. With slot 5 at generation 1, retiring makes it 2, and
 * {5, 1} then resolves to null.
 */
#include "platform/scene/Handle.h"

namespace gym {

namespace {

struct Slot {
    Tracked* target     = nullptr;
    uint32_t generation = 1;
    // Index of the next free slot; 0 ends the list.
    uint32_t nextFree   = 0;
};

struct Table {
    std::vector<Slot> slots{1}; // slot 0 is never used: it is "none"
    uint32_t          freeHead = 0;
    size_t            live     = 0;
};

Table& TheTable() {
    static Table table;
    return table;
}

} // namespace

HandleId HandleTable::Add(Tracked* target) {
    Table&   t = TheTable();
    uint32_t index;
    if (t.freeHead != 0) {
        index      = t.freeHead;
        t.freeHead = t.slots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    // Taken only after emplace_back, which may move the slots.
    Slot& slot  = t.slots[index];
    slot.target = target;
    ++t.live;
    return {index, slot.generation};
}

void HandleTable::Retire(HandleId id) {
    Table& t = TheTable();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& slot = t.slots[id.index];
    // A second Retire of the same handle stops here, so a slot cannot enter the free list twice.
    if (slot.generation != id.generation) return;
    slot.target = nullptr;
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    slot.nextFree = t.freeHead;
    t.freeHead    = id.index;
    --t.live;
}

Tracked* HandleTable::Resolve(HandleId id) {
    const Table& t = TheTable();
    if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[id.index];
    return slot.generation == id.generation ? slot.target : nullptr;
}

size_t HandleTable::LiveCount() { return TheTable().live; }

} // namespace gym
