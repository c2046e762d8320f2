#include "platform/util/Handle.h"

#include <vector>

namespace gym {

struct HandleTable::Storage {
    std::vector<Slot> slots{1}; // slot 0 is never used: it is "none"
    uint32_t          freeHead = 0;
    size_t            live     = 0;
};

// Never destroyed: objects with static storage may retire their handles at exit, after any
// table that destructors would tear down. It stays reachable, so leak checkers pass it.
HandleTable::Storage& HandleTable::TheStorage() {
    static auto* storage = new Storage;
    return *storage;
}

HandleId HandleTable::Add(Tracked* target) {
    Storage& t = TheStorage();
    uint32_t index;
    if (t.freeHead != 0) {
        index      = t.freeHead;
        t.freeHead = t.slots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
        s_slots = t.slots.data();
        s_count = static_cast<uint32_t>(t.slots.size());
    }
    Slot& slot  = t.slots[index];
    slot.target = target;
    ++t.live;
    return {index, slot.generation};
}

void HandleTable::Retire(HandleId id) {
    Storage& t = TheStorage();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& slot = t.slots[id.index];
    if (slot.generation != id.generation) return;
    slot.target = nullptr;
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    slot.nextFree = t.freeHead;
    t.freeHead    = id.index;
    --t.live;
}

size_t HandleTable::LiveCount() { return TheStorage().live; }

} // namespace gym
