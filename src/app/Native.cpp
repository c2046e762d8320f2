#include "app/Native.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include <stb_image_write.h>

#include "app/Driver.h"
#include "app/GameHost.h"
#include "app/OutputFile.h"
#include "app/Recording.h"
#include "app/Replay.h"
#include "autoplay/Autoplay.h"
#include "core/StoredKeys.h"
#include "platform/audio/sdl/MixerAudioBackend.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/sdl/SdlHaptics.h"
#include "platform/log/Log.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/UiRect.h"
#include "platform/window/sdl/SdlWindow.h"
#include "ui/SoundToggle.h"

#ifndef GYM_FONT_FILE
#define GYM_FONT_FILE ""
#endif

namespace fs = std::filesystem;

namespace gym {

namespace {

// The autoplay player's progress, one line on standard error now and then.
void PrintProgress(Autoplay& bot) {
    Autoplay::Progress progress;
    if (bot.TakeProgress(progress)) std::cerr << "gym: " << ProgressText(progress) << "\n";
}

// A small strip at the foot of the window while progress cannot be saved: the game goes on
// in memory and saves again once it can (the log says why).
void AddSaveNotice(std::vector<OverlayItem>& items, Vec2 window) {
    if (StoredSettings::SaveProblem().empty()) return;
    const float unit = std::min(window.x, window.y);
    const Vec2  size(unit * 0.86f, unit * 0.075f);
    const Vec2  at(window.x * 0.5f, window.y - size.y);
    items.push_back({{at - size * 0.5f, at + size * 0.5f},
                     Color(0.08f, 0.08f, 0.1f, 0.72f),
                     "",
                     "PROGRESS IS NOT BEING SAVED",
                     unit * 0.04f,
                     Color(1.0f, 0.85f, 0.4f, 1.0f)});
}

} // namespace

fs::path UiFontFile(const fs::path& assets) {
    std::error_code ec;
    const fs::path  exe = fs::canonical("/proc/self/exe", ec);
    for (const fs::path& candidate : {exe.parent_path() / "assets" / "fonts" / "UiFont.ttf",
                                      assets / "fonts" / "UiFont.ttf", fs::path(GYM_FONT_FILE)}) {
        if (!candidate.empty() && fs::is_regular_file(candidate, ec)) return candidate;
    }
    return fs::path(GYM_FONT_FILE);
}

void PauseOverlay::Layout(Vec2 window, const ScreenInsets& insets) {
    // Sized by the window's short side (the panel is 0.78 of it wide, 0.86 high), smaller only
    // where the safe area could not hold it; centred in the safe area.
    const PixelRect safe = UiLayout::SafeRect(window, insets);
    const float     unit = std::min({window.x, window.y, safe.Size().x / 0.78f, safe.Size().y / 0.86f});
    const Vec2      c    = safe.Center();
    const Vec2      button(unit * 0.62f, unit * 0.13f);
    items.clear();
    items.push_back({{Vec2(0.0f), window}, Color(0.05f, 0.07f, 0.12f, 0.6f), "", "", 0.0f, Color(0.0f)});
    const Vec2 panel(unit * 0.78f, unit * 0.86f);
    items.push_back(
        {{c - panel * 0.5f, c + panel * 0.5f}, Color(0.12f, 0.17f, 0.30f, 0.96f), "", "", 0.0f, Color(0.0f)});
    items.push_back({{c + Vec2(-panel.x * 0.5f, -panel.y * 0.5f), c + Vec2(panel.x * 0.5f, -panel.y * 0.22f)},
                     Color(0.0f),
                     "",
                     "PAUSED",
                     unit * 0.1f,
                     Color(1.0f, 0.82f, 0.24f, 1.0f)});
    const char* labels[]  = {"RESUME", SoundToggle::IsSoundOn() ? "SOUND: ON" : "SOUND: OFF", "QUIT"};
    const Color colours[] = {Color(0.24f, 0.86f, 0.52f, 1.0f), Color(0.35f, 0.62f, 1.0f, 1.0f),
                             Color(1.0f, 0.42f, 0.36f, 1.0f)};
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && !withQuit) {
            buttons[i] = {};
            break;
        }
        const Vec2 at = c + Vec2(0.0f, unit * (-0.08f + 0.18f * static_cast<float>(i)));
        buttons[i]    = {at - button * 0.5f, at + button * 0.5f};
        items.push_back({buttons[i], colours[i], "", labels[i], unit * 0.06f, Color(1.0f)});
    }
}

PauseOverlay::Action PauseOverlay::Hit(Vec2 pointer) const {
    for (int i = 0; i < (withQuit ? 3 : 2); ++i) {
        if (buttons[i].Contains(pointer)) return static_cast<Action>(i + 1);
    }
    return Action::None;
}

NativeGame::NativeGame(GameHost& host) : m_host(host) {}

NativeGame::~NativeGame() {
    m_host.Input().SetSource(nullptr);
    m_host.Audio().SetBackend(nullptr); // the mixer closes before the window's SDL does
#ifndef __EMSCRIPTEN__
    if (!m_offscreen) Haptics::SetBackend(nullptr);
#endif
    m_renderer.reset();
    m_window.reset();
}

bool NativeGame::OpenWindow(const Options& options, bool offscreen, std::string& error) {
    m_offscreen = offscreen;
    WindowOptions wo;
    wo.size         = Vec2(static_cast<float>(options.width), static_cast<float>(options.height));
    wo.fullscreen   = options.fullscreen && !offscreen;
    wo.hidden       = offscreen;
    wo.vsync        = !offscreen;
    wo.needsDisplay = !offscreen;
    m_window        = SdlWindow::Open(wo, error);
    if (!m_window) return false;
    m_renderer = std::make_unique<GlRenderer>(&SdlWindow::GetProc, m_window->IsEs());
    const fs::path assets =
        options.assetsDir.empty() ? GameHost::SourceAssets() : fs::path(options.assetsDir);
    if (!m_renderer->Init(UiFontFile(assets), assets, error)) {
        m_renderer.reset();
        m_window.reset();
        return false;
    }
    return true;
}

bool NativeGame::Open(const Options& options, bool offscreen, std::string& error) {
    if (!m_renderer && !OpenWindow(options, offscreen, error)) return false;
    Log::Info("render: " + m_renderer->Description() + (m_window->Samples() > 0 ? ", multisampled" : ""));
    m_host.Input().SetWindowSize(m_window->Size());
    m_host.Input().SetSource(m_window.get());
    if (!offscreen && !m_soundAfterGesture) OpenSound();
#ifndef __EMSCRIPTEN__
    // A phone's vibrator or a gamepad's rumble, when SDL finds one (the browser has its own).
    if (!offscreen) Haptics::SetBackend(OpenSdlHaptics());
#endif
    return true;
}

void NativeGame::OpenSound() {
    m_soundOpen       = true;
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    const bool  quiet = asked && std::string_view(asked) == "dummy";
    auto        mixer = std::make_unique<MixerAudioBackend>();
    std::string audioError;
    if (mixer->Open(audioError)) {
        // The one line a player without a sound device sees.
        if (mixer->DriverName() == "dummy" && !quiet)
            std::cerr << "gym: no sound device; the game plays silently\n";
        m_host.Audio().SetBackend(std::move(mixer));
    } else {
        std::cerr << "gym: " << audioError << "; the game plays silently\n";
    }
    SoundToggle::ApplySound(SoundToggle::IsSoundOn());
}

// A press, or a key that steers, is the gesture after which a page may make sound.
void NativeGame::OpenSoundOnGesture() {
    if (!m_soundAfterGesture || m_soundOpen || m_offscreen) return;
    for (const InputSystem* input : {&m_host.Input(), &m_overlayInput}) {
        const FrameInput& now = input->Current();
        if (now.pointer.held || now.pointer.wentDown || now.keyAxes != Vec2(0.0f)) {
            OpenSound();
            return;
        }
    }
}

void NativeGame::Draw(bool withOverlay) {
    FrameSource frame;
    Engine&     engine = m_host.GetEngine();
    frame.scene        = engine.CurrentScene();
    frame.ui           = &m_host.Ui();
    frame.input        = m_host.Input().Current();
    frame.windowSize   = m_window->Size();
    frame.pixelSize    = m_window->PixelSize();
    frame.time         = engine.Clock().now;
    m_drawn.clear();
    if (withOverlay) {
        m_overlay.Layout(m_window->Size(), m_host.Input().Current().safeArea);
        m_drawn.insert(m_drawn.end(), m_overlay.items.begin(), m_overlay.items.end());
    }
    AddSaveNotice(m_drawn, m_window->Size());
    frame.overlay = m_drawn;
    m_renderer->DrawFrame(frame);
}

void NativeGame::Frame(double delta, bool draw) {
    Engine& engine = m_host.GetEngine();
    if (m_window->CloseRequested()) {
        engine.Quit();
        return;
    }
    if (m_paused || m_window->InBackground()) {
        // Game time and sound stand still; the overlay reads its own input.
        m_host.Audio().SetPaused(true);
        // Nobody waits on a frame now (and a phone may stop the game in the background).
        if (!m_settled) StoredSettings::Settle();
        m_settled = true;
        m_window->Poll(m_overlayInput);
        m_overlayInput.ApplyPending();
        if (m_window->CloseRequested()) {
            engine.Quit();
            return;
        }
        if (m_window->TakeBackRequest()) m_paused = !m_paused;
        const PointerState& p = m_overlayInput.Current().pointer;
        if (m_paused && p.wentDown) {
            m_overlay.Layout(m_window->Size(), m_host.Input().Current().safeArea);
            switch (m_overlay.Hit(p.position)) {
            case PauseOverlay::Action::Resume: m_paused = false; break;
            case PauseOverlay::Action::Sound:
                Store(keys::SOUND_ON, SoundToggle::IsSoundOn() ? 0 : 1);
                SoundToggle::ApplySound(SoundToggle::IsSoundOn());
                break;
            case PauseOverlay::Action::Quit: engine.Quit(); return;
            case PauseOverlay::Action::None: break;
            }
        }
        OpenSoundOnGesture();
        if (draw && !m_window->IsMinimised()) Draw(m_paused);
        return;
    }
    m_host.Audio().SetPaused(false);
    m_settled = false;
    if (!m_replaying) m_host.Input().SetWindowSize(m_window->Size());
    if (m_autoplay) {
        m_autoplay->Step(engine);
        PrintProgress(*m_autoplay);
    }
    engine.Step(delta);
    OpenSoundOnGesture();
    // Escape, a phone's back button, or the HUD's pause button.
    const bool asked = engine.TakePauseRequest();
    if (m_window->TakeBackRequest() || asked) {
        m_paused = true;
        if (!m_replaying) m_window->ReleaseInput(m_host.Input());
    }
    if (draw) Draw(m_paused);
}

int NativeGame::Play() {
    BeginPlay();
    int rest = 0;
    while (PlayFrame(&rest)) {
        if (rest > 0) SDL_Delay(static_cast<Uint32>(rest));
    }
    return 0;
}

void NativeGame::BeginPlay() { m_last = std::chrono::steady_clock::now(); }

bool NativeGame::PlayFrame(int* rest) {
    if (rest) *rest = 0;
    Engine& engine = m_host.GetEngine();
    if (engine.QuitRequested()) return false;
    const auto   now   = std::chrono::steady_clock::now();
    const double delta = std::min(0.1, std::chrono::duration<double>(now - m_last).count());
    m_last             = now;
    const bool idle    = m_paused || m_window->InBackground();
    Frame(delta);
    if (engine.QuitRequested()) return false;
    if (m_window->IsMinimised()) {
        if (rest) *rest = 50;
        return true;
    }
    m_window->Present();
    if (idle && rest) *rest = 15;
    return true;
}

bool NativeGame::PlayReplay(Replayer& replay, std::string& error) {
    Engine& engine = m_host.GetEngine();
    m_replaying    = true;
    m_autoplay.reset();
    using Clock         = std::chrono::steady_clock;
    const auto start    = Clock::now();
    double     recorded = 0.0; // recorded time of the frames played so far
    while (!engine.QuitRequested() && replay.Ready(error)) {
        // Each frame waits for the real time it took when recorded.
        const double ahead = recorded - std::chrono::duration<double>(Clock::now() - start).count();
        if (ahead > 0.002) SDL_Delay(static_cast<Uint32>(ahead * 1000.0));
        const uint64_t before = engine.Clock().frame;
        Frame(replay.Length());
        if (engine.Clock().frame != before) {
            recorded += replay.Length();
            replay.Consumed();
        } else {
            // Paused: the replay goes on from here when the game does.
            recorded = std::chrono::duration<double>(Clock::now() - start).count();
            SDL_Delay(15);
        }
        if (engine.QuitRequested()) break;
        if (m_window->IsMinimised()) {
            SDL_Delay(50);
            continue;
        }
        m_window->Present();
    }
    m_replaying = false;
    return error.empty();
}

namespace {

// The picture is opaque: written as RGB, rows unfiltered and quickly compressed. The game's
// flat colours compress as well that way as with the writer's search for the best filter of
// each row and its slow default level, at a sixth of the time (which was a fifth of the time
// to the first picture).
// The file is written whole or not at all (WriteOutputFile); false with `error` set. The RGB
// rows are made in place over the RGBA ones (`pixels` holds RGB afterwards), so the frame is
// held once.
bool WritePng(const std::string& path, std::vector<uint8_t>& pixels, int width, int height,
              std::string& error) {
    size_t o = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4, o += 3) {
        pixels[o]     = pixels[i];
        pixels[o + 1] = pixels[i + 1];
        pixels[o + 2] = pixels[i + 2];
    }
    pixels.resize(o);
    const std::vector<uint8_t>& rgb  = pixels;
    stbi_write_png_compression_level = 1;
    stbi_write_force_png_filter      = 0;
    std::string png;
    const auto  append = [](void* into, void* data, int size) {
        static_cast<std::string*>(into)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3) == 0) {
        error = "\"" + path + "\": the picture could not be encoded";
        return false;
    }
    return WriteOutputFile(path, png, error);
}

} // namespace

bool StartWindowed(GameHost& host, NativeGame& game, const Options& options, Recorder* recorder,
                   int& status) {
    std::string error;
    status = 1;
    if (!game.Open(options, false, error)) {
        std::cerr
            << "gym: cannot open the game's window: " << error
            << "; run it with --headless (driver commands) or --screenshot FILE (an offscreen picture)\n";
        return false;
    }
    if (options.autoplay) game.EnableAutoplay();
    if (!host.GetEngine().LoadSceneNow("Boot")) {
        std::cerr << "gym: " << host.GetEngine().LastLoadError() << "\n";
        return false;
    }
    if (recorder) recorder->SceneLoaded("Boot");
    game.BeginPlay();
    status = 0;
    return true;
}

int RunWindowed(GameHost& host, NativeGame& game, const Options& options, Recorder* recorder) {
    int status = 0;
    if (!StartWindowed(host, game, options, recorder, status)) return status;
    return game.Play();
}

int RunWindowedReplay(GameHost& host, const Options& options, const Recording& recording) {
    NativeGame game(host);
    Options    sized = options;
    sized.width      = recording.header.width;
    sized.height     = recording.header.height;
    std::string error;
    if (!game.Open(sized, false, error)) {
        std::cerr << "gym: cannot open the game's window: " << error << "; replay it with --headless\n";
        return 1;
    }
    // The game reads the recorded window size, not this window's: it starts as a headless
    // game does, and a windowed recording says its size in its first frame.
    host.Input().SetWindowSize(kDefaultWindowSize);
    bool played = false;
    {
        Replayer replay(recording, host.GetEngine(), host.Input(), &game.Window());
        played = game.PlayReplay(replay, error);
    }
    if (!played) {
        std::cerr << "gym: " << options.replayPath << ": " << error << "\n";
        return 1;
    }
    return FinishReplay(host.GetEngine(), options, recording);
}

void UseOffscreenDriver() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

int RunScreenshot(GameHost& host, NativeGame& game, const Options& options, std::istream* script) {
    UseOffscreenDriver();
    std::string error;
    if (!game.Open(options, true, error)) {
        std::cerr << "gym: cannot render offscreen: " << error << "\n";
        return 1;
    }
    Engine& engine = host.GetEngine();
    if (script) {
        Driver driver(engine, std::cout);
        if (const int status = driver.Run(*script); status != 0) return status;
    } else if (!engine.LoadSceneNow("Boot")) {
        std::cerr << "gym: " << engine.LastLoadError() << "\n";
        return 1;
    }
    if (options.autoplay) game.EnableAutoplay();
    for (int i = 0; i < options.frames && !engine.QuitRequested(); ++i) {
        if (Autoplay* bot = game.GetAutoplay()) bot->Step(engine);
        engine.Step();
    }
    game.Draw(false);
    std::vector<uint8_t> pixels;
    int                  width = 0, height = 0;
    if (!game.Renderer().ReadPixels(pixels, width, height)) {
        std::cerr << "gym: cannot write the screenshot \"" << options.screenshotPath
                  << "\": the frame could not be read\n";
        return 1;
    }
    if (!WritePng(options.screenshotPath, pixels, width, height, error)) {
        std::cerr << "gym: cannot write the screenshot " << error << "\n";
        return 1;
    }
    const RenderStats stats = game.Renderer().Stats();
    std::cerr << "gym: wrote " << options.screenshotPath << " (" << width << "x" << height << ", frame "
              << engine.Clock().frame << ", " << stats.drawCalls << " draw calls, " << stats.instances
              << " models)\n";
    if (!engine.QuitRequested()) engine.Quit();
    return 0;
}

} // namespace gym
