// Fuzzes the headless driver's line handler: any bytes, as lines of commands against a loaded
// level, give one result line or one error line each; never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/Driver.h"
#include "app/GameHost.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

using namespace gym;

namespace {

// Kept for the whole run and never destroyed: the handle table it relies on is a static of its
// own, gone first at exit.
GameHost* NewHost() {
    auto*       host = new GameHost;
    std::string error;
    if (!host->LoadAssets(GameHost::SourceAssets(), error)) {
        std::fprintf(stderr, "the game's own assets do not load: %s\n", error.c_str());
        std::abort();
    }
    return host;
}

// Frames cost real time: runs longer than a second of game time are left out, so that the
// fuzzer spends its time on lines rather than on play. Everything else runs as written.
bool TooLong(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::string        command, count;
    in >> command >> count;
    if (command == "frames") return count.size() > 2;
    if (command == "seconds") return count.size() > 1 && count.find_first_not_of("0.") != std::string::npos;
    return false;
}

// Commands that only report, or a line that names no command at all.
bool ReadsOnly(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::string        command;
    in >> command;
    static const char* const kReaders[] = {"get",    "find",   "find-type", "scene?",
                                           "store?", "events", "log",       "sound"};
    if (command.empty() || command[0] == '#') return true;
    for (const char* reader : kReaders) {
        if (command == reader) return true;
    }
    return command.find_first_not_of("abcdefghijklmnopqrstuvwxyz?-") != std::string::npos;
}

size_t LineCount(const std::string& out) {
    size_t n = 0;
    for (char c : out) n += c == '\n';
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameHost*            host  = nullptr;
    static MemorySettingsStore* store = nullptr;
    // Every input starts from the same place: a fresh store and Level1 just loaded. Most inputs
    // end at their first line having changed nothing; the level is loaded again only after one
    // that ran something else, which keeps the fuzzer fast.
    static bool changed = true;
    if (!host || host->GetEngine().QuitRequested()) {
        Log::SetStderr(false);
        delete host;
        host    = NewHost();
        changed = true; // a new game: its store too
    }
    Engine& engine = host->GetEngine();
    if (changed) {
        auto fresh = std::make_unique<MemorySettingsStore>();
        StoredSettings::Use(fresh.get());
        delete store;
        store = fresh.release();
        if (!engine.LoadSceneNow("Level1")) std::abort();
        Input::ScriptJoystick(0.0f, 0.0f);
        changed = false;
    }

    std::ostringstream     out;
    Driver                 driver(engine, out);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int                    number = 0;
    for (size_t begin = 0; begin <= text.size() && !driver.QuitRequested();) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(begin, end - begin);
        begin                       = end + 1;
        ++number;
        if (TooLong(line)) continue;
        out.str("");
        changed       = changed || !ReadsOnly(line);
        const bool ok = driver.Execute(line, number);
        // An error line ends the run, as it ends the driver.
        if (!ok) {
            const std::string result = out.str();
            if (result.rfind("{\"error\":") == std::string::npos || LineCount(result) == 0) {
                std::fprintf(stderr, "a refused line printed no error line: \"%s\"\n", result.c_str());
                std::abort();
            }
            break;
        }
    }
    return 0;
}
