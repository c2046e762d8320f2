#include "platform/sequence/Sequence.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace gym {

namespace {

// Size classes of 64 bytes up to 1 KiB; larger frames use the heap directly.
constexpr size_t kClass   = 64;
constexpr size_t kClasses = 16;
constexpr size_t kBatch   = 16; // blocks taken from the heap at once when a class runs dry

struct FreeBlock {
    FreeBlock* next;
};

std::array<FreeBlock*, kClasses>& Pools() {
    static std::array<FreeBlock*, kClasses> pools{};
    return pools;
}

size_t ClassOf(size_t size) { return (size + kClass - 1) / kClass - 1; }

// For the free functions that have only a handle: the running engine's runner.
constinit SequenceRunner* g_installed = nullptr;

SequenceRunner* CurrentRunner() { return g_installed; }

// The runner of the engine that plays the owner's scene; a component in no scene has none.
SequenceRunner* RunnerOf(const Component& owner) {
    const Scene* scene = owner.GetScene();
    return scene ? scene->System<SequenceRunner>() : nullptr;
}

} // namespace

void* Sequence::promise_type::operator new(size_t size) {
    const size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    auto& pool = Pools()[c];
    if (!pool) {
        // An empty class takes a batch of blocks at once, so that more sequences running at
        // once than ever before reach the heap seldom. Blocks go back to their pool, never to
        // the heap (a frame may end after static destruction): the batches stay listed, so
        // they are reachable to the end.
        static auto* const batches = new std::vector<std::byte*>();
        const size_t       block   = (c + 1) * kClass;
        batches->push_back(static_cast<std::byte*>(::operator new(block* kBatch)));
        for (size_t i = kBatch; i-- > 0;) {
            auto* free = reinterpret_cast<FreeBlock*>(batches->back() + i * block);
            free->next = pool;
            pool       = free;
        }
    }
    FreeBlock* taken = pool;
    pool             = taken->next;
    return taken;
}

void Sequence::promise_type::operator delete(void* memory, size_t size) {
    const size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(memory);
        return;
    }
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = Pools()[c];
    Pools()[c]  = block;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    if (SequenceRunner* r = h.promise().runner) r->WaitFor(h.promise().slot, seconds);
}

void WaitFrame::await_suspend(Sequence::Handle h) const {
    if (SequenceRunner* r = h.promise().runner) r->WaitForFrame(h.promise().slot);
}

SequenceRunner::SequenceRunner(const FrameClock& clock) : m_clock(clock) {}

SequenceRunner::~SequenceRunner() { StopAll(); }

void SequenceRunner::Install(SequenceRunner* runner) { g_installed = runner; }

SequenceHandle SequenceRunner::Start(Component& owner, Sequence sequence) {
    Sequence::Handle coroutine = sequence.Release();
    if (!coroutine) return {};
    if (owner.IsDestroyed()) {
        coroutine.destroy();
        return {};
    }
    const SlotId id            = m_slots.Take();
    Slot&        slot          = m_slots[id.index];
    slot.coroutine             = coroutine;
    slot.owner                 = owner.Handle();
    slot.stop                  = false;
    slot.wakeTime              = 0.0;
    slot.beganFrame            = 0;
    coroutine.promise().slot   = id.index;
    coroutine.promise().runner = this;
    RunSlot(id.index);
    return {id.index, id.generation};
}

void SequenceRunner::RunSlot(uint32_t index) {
    m_slots[index].running = true;
    m_slots[index].coroutine.resume();
    // The body may have started other sequences: the slots may have moved.
    Slot& slot   = m_slots[index];
    slot.running = false;
    if (slot.stop || slot.coroutine.done()) Free(index);
}

void SequenceRunner::Free(uint32_t index) {
    if (!m_slots.IsTaken(index)) return;
    Slot&            slot      = m_slots[index];
    Sequence::Handle coroutine = slot.coroutine;
    slot.coroutine             = {};
    slot.stop                  = false;
    m_slots.Release(index);
    // Destroying the frame runs destructors of its locals, which may touch the runner.
    if (coroutine) coroutine.destroy();
}

void SequenceRunner::Stop(SequenceHandle handle) {
    if (!IsRunning(handle)) return;
    Slot& slot = m_slots[handle.slot];
    if (slot.running) {
        slot.stop = true; // freed when the body next suspends
    } else {
        Free(handle.slot);
    }
}

void SequenceRunner::StopAllOf(const Component& owner) {
    const HandleId id = owner.Handle();
    for (uint32_t i = 1; i < m_slots.End(); ++i) {
        if (!m_slots.IsTaken(i)) continue;
        Slot& slot = m_slots[i];
        if (!(slot.owner == id)) continue;
        if (slot.running) {
            slot.stop = true;
        } else {
            Free(i);
        }
    }
}

void SequenceRunner::StopAll() {
    for (uint32_t i = 1; i < m_slots.End(); ++i) {
        if (!m_slots.IsTaken(i)) continue;
        if (m_slots[i].running) {
            m_slots[i].stop = true;
        } else {
            Free(i);
        }
    }
}

bool SequenceRunner::IsRunning(SequenceHandle handle) const {
    const Slot* slot = m_slots.Find({handle.slot, handle.generation});
    return slot && !slot->stop;
}

void SequenceRunner::WaitFor(uint32_t slot, double seconds) {
    m_slots[slot].wakeTime   = m_clock.now + seconds;
    m_slots[slot].beganFrame = m_clock.frame;
}

void SequenceRunner::WaitForFrame(uint32_t slot) {
    m_slots[slot].wakeTime   = m_clock.now;
    m_slots[slot].beganFrame = m_clock.frame;
}

void SequenceRunner::Resume() {
    const double   now   = m_clock.now;
    const uint64_t frame = m_clock.frame;
    const uint32_t count = m_slots.End();
    for (uint32_t i = 1; i < count; ++i) {
        if (!m_slots.IsTaken(i)) continue;
        const Slot& slot = m_slots[i];
        if (slot.running || slot.stop) continue;
        if (slot.beganFrame >= frame || now + FrameClock::kSlack < slot.wakeTime) continue;
        RunSlot(i);
    }
}

SequenceHandle StartSequence(Component& owner, Sequence sequence) {
    SequenceRunner* r = RunnerOf(owner);
    return r ? r->Start(owner, std::move(sequence)) : SequenceHandle{};
}

void StopSequence(SequenceHandle& handle) {
    if (SequenceRunner* r = CurrentRunner()) r->Stop(handle);
    handle = {};
}

bool IsSequenceRunning(SequenceHandle handle) {
    SequenceRunner* r = CurrentRunner();
    return r && r->IsRunning(handle);
}

} // namespace gym
