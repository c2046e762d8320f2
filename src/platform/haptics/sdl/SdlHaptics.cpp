/*
 * Finds the first SDL device that can rumble and wraps it in a backend that owns both the device
 * and one initialisation of SDL's haptic subsystem.
 */
#include "platform/haptics/sdl/SdlHaptics.h"

#include <SDL.h>

namespace gym {

namespace {

class SdlHaptics final : public HapticsBackend {
public:
    explicit SdlHaptics(SDL_Haptic* device) : m_device(device) {}
    ~SdlHaptics() override {
        SDL_HapticClose(m_device);
        // Balances the SDL_InitSubSystem call in OpenSdlHaptics; the device is closed first, while
        // the subsystem is still up.
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    SdlHaptics(const SdlHaptics&)            = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void Vibrate(int32_t milliseconds) override {
        SDL_HapticRumblePlay(m_device, 0.6f, static_cast<Uint32>(milliseconds));
    }
    std::string_view Name() const override { return "SDL haptic"; }

private:
    SDL_Haptic* m_device;
};

} // namespace

std::unique_ptr<HapticsBackend> OpenSdlHaptics() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (!device) continue;
        // From here the backend owns the device and the subsystem, so this path releases neither.
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0)
            return std::make_unique<SdlHaptics>(device);
        SDL_HapticClose(device);
    }
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    return nullptr;
}

} // namespace gym
