// Native: the game in a window (SDL window, GL renderer, SDL audio, mouse, touch and keys), and
// the same frame rendered offscreen into a PNG (--screenshot).
#pragma once

#include <chrono>
#include <filesystem>
#include <istream>
#include <memory>
#include <vector>

#include "app/Options.h"
#include "autoplay/Autoplay.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Renderer.h"

namespace gym {

class GameHost;
class GlRenderer;
class Recorder;
class Replayer;
class SdlWindow;
struct Recording;

// The pause overlay: the game dimmed under Resume, Sound on/off and Quit.
class PauseOverlay {
public:
    enum class Action { None, Resume, Sound, Quit };

    // The shade covers the whole window; the panel and its buttons stay inside the safe area
    // (clear of a notch, rounded corners and the home bar).
    void   Layout(Vec2 window, const ScreenInsets& insets = {});
    Action Hit(Vec2 pointer) const;

    std::vector<OverlayItem> items;
    PixelRect                buttons[3];
    bool                     withQuit = true; // a browser tab has nothing to quit to
};

// One running native game: its window, renderer and audio around the host.
class NativeGame {
public:
    explicit NativeGame(GameHost& host);
    ~NativeGame();
    NativeGame(const NativeGame&)            = delete;
    NativeGame& operator=(const NativeGame&) = delete;

    // Opens the window (hidden and without sound when offscreen) and the renderer.
    bool Open(const Options& options, bool offscreen, std::string& error);
    // The first half of Open: the window and the renderer only. It touches nothing of the
    // host, so it may run while the host reads its assets on another thread (the GL driver's
    // start-up is most of a window's first frame); Open then does the rest.
    bool OpenWindow(const Options& options, bool offscreen, std::string& error);

    // One frame of `delta` real seconds: events, then the game's frame unless it is paused
    // (overlay open, window in the background), then drawing unless `draw` is false.
    void Frame(double delta, bool draw = true);
    // Frames at the display's rate until the player quits: BeginPlay, then PlayFrame until it
    // returns false, resting between frames as it says.
    int Play();
    // The real clock starts: the first frame's length is measured from here.
    void BeginPlay();
    // One frame of play at the real pace (its length measured since the last one, capped at
    // 0.1 s), shown unless the window is minimised; false once the game has quit. `rest` is
    // how long the caller may sleep before the next frame (milliseconds; 0 for none): a
    // minimised window or the pause overlay needs no full frame rate. A browser's frame
    // callback calls it and ignores `rest`.
    bool PlayFrame(int* rest = nullptr);

    void Draw(bool withOverlay);
    void EnableAutoplay() { m_autoplay = std::make_unique<Autoplay>(); }
    // The browser's ways, asked for before Open: sound opens at the player's first press or
    // key (a page may make sound only after a gesture, and an audio device opened before one
    // is refused with a console warning), and the pause overlay has no Quit.
    void UseBrowserRules() {
        m_soundAfterGesture = true;
        m_overlay.withQuit  = false;
    }
    bool SoundOpen() const { return m_soundOpen; }
    // Plays `replay` at the pace it was recorded, until it ends or the player quits; false
    // with `error` set when a step of it fails.
    bool PlayReplay(Replayer& replay, std::string& error);

    bool        IsPaused() const { return m_paused; }
    SdlWindow&  Window() { return *m_window; }
    GlRenderer& Renderer() { return *m_renderer; }
    Autoplay*   GetAutoplay() { return m_autoplay.get(); }

private:
    GameHost&                   m_host;
    std::unique_ptr<SdlWindow>  m_window;
    std::unique_ptr<GlRenderer> m_renderer;
    std::unique_ptr<Autoplay>   m_autoplay;
    PauseOverlay                m_overlay;
    std::vector<OverlayItem>    m_drawn; // what the frontend draws over the game this frame
    InputSystem                 m_overlayInput;
    bool                        m_paused    = false;
    bool                        m_settled   = false; // the store settled since play paused
    bool                        m_offscreen = false;
    bool                        m_replaying = false; // the window's input and size do not reach the game
    bool                        m_soundAfterGesture = false;
    bool                        m_soundOpen         = false;
    void                        OpenSound();
    void                        OpenSoundOnGesture();
    std::chrono::steady_clock::time_point m_last; // when the last frame of play began
};

// Plays in a window until the player quits; the process exit status. With no display it says
// so in one line and returns 1.
// `game` may have its window open already (OpenWindow); it is opened here otherwise.
int RunWindowed(GameHost& host, NativeGame& game, const Options& options, Recorder* recorder = nullptr);
// The first half of RunWindowed: opens the window and its sound, boots the game and starts
// the real clock; frames then follow through game.PlayFrame. False with the message said and
// `status` set when the window or the boot scene fails.
bool StartWindowed(GameHost& host, NativeGame& game, const Options& options, Recorder* recorder, int& status);
// Replays the recording in a window opened at its recorded size; the exit status.
int RunWindowedReplay(GameHost& host, const Options& options, const Recording& recording);

// Renders offscreen (no display needed): runs `script` (driver commands) when given, then
// options.frames frames, and writes the last one to options.screenshotPath. `game` as above;
// SDL_VIDEODRIVER must be "offscreen" before its window opens (UseOffscreenDriver).
int  RunScreenshot(GameHost& host, NativeGame& game, const Options& options, std::istream* script);
void UseOffscreenDriver();

// The UI font: the copy made when the build was configured, else one in `assets`/fonts.
std::filesystem::path UiFontFile(const std::filesystem::path& assets);

} // namespace gym
