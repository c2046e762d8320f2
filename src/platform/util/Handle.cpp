#include "platform/util/Handle.h"

namespace gym {

namespace {

// Never destroyed: objects with static storage may retire their handles at exit, after any
// table that destructors would tear down. It stays reachable, so leak checkers pass it.
SlotPool<Tracked*>& Table() {
    static auto* table = new SlotPool<Tracked*>;
    return *table;
}

} // namespace

HandleId HandleTable::Add(Tracked* target) {
    SlotPool<Tracked*>& table = Table();
    const HandleId      id    = table.Take();
    table[id.index]           = target;
    s_slots                   = table.Data();
    s_count                   = table.End();
    return id;
}

void HandleTable::Retire(HandleId id) {
    SlotPool<Tracked*>& table = Table();
    if (!table.Find(id)) return;
    table[id.index] = nullptr;
    table.Release(id.index);
}

size_t HandleTable::LiveCount() { return Table().LiveCount(); }

} // namespace gym
