// The browser's vibration (navigator.vibrate), the web build's haptics. Browsers without it
// (desktop ones, iOS Safari) simply do nothing. Compiled only under Emscripten.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include "platform/haptics/Haptics.h"

namespace gym {

namespace {

// clang-format off
EM_JS(void, gym_vibrate, (int milliseconds), {
    if (typeof navigator !== "undefined" && typeof navigator.vibrate === "function") {
        try { navigator.vibrate(milliseconds); } catch (e) {}
    }
});
// clang-format on

class WebHaptics final : public HapticsBackend {
public:
    void             Vibrate(int32_t milliseconds) override { gym_vibrate(milliseconds); }
    std::string_view Name() const override { return "navigator.vibrate"; }
};

} // namespace

std::unique_ptr<HapticsBackend> MakeWebHaptics() { return std::make_unique<WebHaptics>(); }

} // namespace gym

#endif // __EMSCRIPTEN__
