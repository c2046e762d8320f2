// Sequence: a routine that runs across frames, written as a C++20 coroutine.
//
//   Sequence Customer::Drink() {
//       co_await Wait(0.5f);          // resumes on the first frame at least 0.5 s later
//       for (...) { ...; co_await Wait(0.2f); }
//       co_await NextFrame();
//   }
//   m_drink = StartSequence(*this, Drink());
//
// StartSequence runs the body at once up to its first suspension. A wait of any length
// resumes on a later frame, never the frame it began in; a wait written as a float counts
// from the time as written (AsWritten in Time.h): Wait(0.2f) at 60 frames per second resumes
// 12 frames later. A sequence ends when it returns,
// when it is stopped (also from inside itself: it does not resume again), or when the
// component that owns it is destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/time/FrameClock.h"
#include "platform/time/Time.h"
#include "platform/util/Handle.h"
#include "platform/util/SlotPool.h"

namespace gym {

class Component;
class SequenceRunner;

class Sequence {
public:
    struct promise_type {
        uint32_t        slot   = 0;       // the runner's slot, set when started
        SequenceRunner* runner = nullptr; // the runner it was started on: its awaiters' clock

        Sequence            get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void                return_void() {}
        void                unhandled_exception() { std::terminate(); }

        // Coroutine frames come from a recycling pool: starting a sequence in steady state
        // does not reach the general heap.
        static void* operator new(size_t size);
        static void  operator delete(void* memory, size_t size);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence(Sequence&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    Sequence& operator=(Sequence&&) = delete;
    ~Sequence() {
        if (m_handle) m_handle.destroy();
    }

    Handle Release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    explicit Sequence(Handle h) : m_handle(h) {}
    Handle m_handle;
};

// Names a started sequence; reads as not running once it has ended.
struct SequenceHandle {
    uint32_t slot       = 0;
    uint32_t generation = 0;

    explicit operator bool() const { return slot != 0; }
};

struct WaitSeconds {
    double seconds;
    bool   await_ready() const noexcept { return false; }
    void   await_suspend(Sequence::Handle h) const;
    void   await_resume() const noexcept {}
};

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds Wait(double seconds) { return WaitSeconds{seconds}; }
inline WaitSeconds Wait(float seconds) { return WaitSeconds{AsWritten(seconds)}; }
inline WaitSeconds Wait(int seconds) { return WaitSeconds{static_cast<double>(seconds)}; }
inline WaitFrame   NextFrame() { return {}; }

class SequenceRunner {
public:
    explicit SequenceRunner(const FrameClock& clock);
    ~SequenceRunner();
    SequenceRunner(const SequenceRunner&)            = delete;
    SequenceRunner& operator=(const SequenceRunner&) = delete;

    SequenceHandle Start(Component& owner, Sequence sequence);
    void           Stop(SequenceHandle handle);
    void           StopAllOf(const Component& owner);
    void           StopAll();
    bool           IsRunning(SequenceHandle handle) const;
    size_t         RunningCount() const { return m_slots.LiveCount(); }

    // Frame step: resumes every sequence whose wait is due by the clock's time.
    void Resume();

    // Called by the awaiters of the sequence being resumed.
    void WaitFor(uint32_t slot, double seconds);
    void WaitForFrame(uint32_t slot);

    // The runner StopSequence and IsSequenceRunning reach (they get only a handle): the
    // engine installs its own while it runs, and between frames while it is the newest alive.
    static void Install(SequenceRunner* runner);

private:
    struct Slot {
        Sequence::Handle coroutine;
        HandleId         owner;
        double           wakeTime   = 0.0;
        uint64_t         beganFrame = 0;
        bool             running    = false; // inside a resume right now
        bool             stop       = false;
    };

    void RunSlot(uint32_t index);
    void Free(uint32_t index);

    const FrameClock& m_clock;
    SlotPool<Slot>    m_slots;
};

// What game code calls: StartSequence runs under `owner` on the runner of the engine playing
// its scene; the other two act on the installed runner.
SequenceHandle StartSequence(Component& owner, Sequence sequence);
void           StopSequence(SequenceHandle& handle);
bool           IsSequenceRunning(SequenceHandle handle);

} // namespace gym
