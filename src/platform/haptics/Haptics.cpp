/*
 * Keeps one program-wide state behind free functions: a request must pass the enabled switch, is
 * counted, and then goes to the installed backend if there is one.
 */
#include "platform/haptics/Haptics.h"

#include <algorithm>

namespace gym::Haptics {

namespace {

struct State {
    std::unique_ptr<HapticsBackend> backend;
    bool                            enabled  = true;
    uint64_t                        requests = 0;
    bool                            chosen   = false; // a backend was set (or the default made)
};

State& Current() {
    static State state;
    return state;
}

} // namespace

void SetBackend(std::unique_ptr<HapticsBackend> backend) {
    Current().backend = std::move(backend);
    Current().chosen  = true;
}

HapticsBackend* Backend() {
    State& s = Current();
#ifdef __EMSCRIPTEN__
    // Tests the flag and not the pointer, so a backend deliberately set to null is not replaced by
    // the default.
    if (!s.chosen) SetBackend(MakeWebHaptics());
#endif
    return s.backend.get();
}

void SetEnabled(bool on) { Current().enabled = on; }
bool Enabled() { return Current().enabled; }

void Vibrate(int32_t milliseconds) {
    if (!Current().enabled) return;
    ++Current().requests;
    // 0 or less becomes 1, and 5000 becomes 1000.
    if (HapticsBackend* b = Backend()) b->Vibrate(std::clamp(milliseconds, 1, 1000));
}

uint64_t Requests() { return Current().requests; }

} // namespace gym::Haptics
