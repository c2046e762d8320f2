// The browser frontend (built only with Emscripten; docs/web.md). The same Program as the
// native game (SDL window on the page's canvas, the GL renderer on WebGL 2, SDL_mixer on Web
// Audio), with the browser's ways:
// - the browser calls one frame at a time (emscripten_set_main_loop_arg); the run lives on a
//   heap object, since main's stack is gone once the loop is set;
// - progress is the same SQLite file in /data, a folder the page (web/pre.js) mounts on
//   IndexedDB and reads in before main runs; the file is flushed there after the frames that
//   saved (at most one flush running) and at once when the page is hidden or closed;
// - sound opens at the first press (a page may sound only after a gesture), the pause overlay
//   has no Quit, and the game pauses while the page is hidden (SDL's window events);
// - the page's test hook `gym.command(LINE)` runs a headless driver command and returns its
//   output lines (docs/driver.md).
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "app/Driver.h"
#include "app/Program.h"
#include "platform/log/Log.h"
#include "platform/store/FlushedSettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"
#include "platform/store/StoredSettings.h"

using namespace gym;

namespace {

// FS.syncfs to IndexedDB, through web/pre.js; it calls gym_flush_ended when done.
class IndexedDbCopy final : public DurableCopy {
public:
    void Start(Done done) override {
        const int id = ++m_next;
        m_running.emplace(id, std::move(done));
        EM_ASM({ Module.gymFlush($0); }, id);
    }
    void Ended(int id, bool ok, const std::string& reason) {
        auto it = m_running.find(id);
        if (it == m_running.end()) return;
        Done done = std::move(it->second);
        m_running.erase(it);
        done(ok, reason);
    }

private:
    std::map<int, Done> m_running;
    int                 m_next = 0;
};

struct WebGame {
    IndexedDbCopy            copy;
    FlushedSettingsStore*    store = nullptr; // owned by the program
    std::unique_ptr<Program> program;
    std::ostringstream       driverOut;
    std::unique_ptr<Driver>  driver;
    int                      commandLines = 0;
    std::string              reply;
    uint64_t                 frames = 0;
    bool                     ended  = false;
};

WebGame* g_web = nullptr; // for the page's calls; lives as long as the page

double Seconds() { return emscripten_get_now() / 1000.0; }

void End(WebGame& web) {
    if (web.ended) return;
    web.ended = true;
    emscripten_cancel_main_loop();
    if (web.store) web.store->Flush(Seconds(), true);
    EM_ASM({ Module.gymEnded&& Module.gymEnded(); });
}

void Frame(void* arg) {
    WebGame& web = *static_cast<WebGame*>(arg);
    if (!web.program->Frame()) {
        End(web);
        return;
    }
    web.store->Flush(Seconds());
    web.driver->NoteLevelScene();
    if (web.frames++ == 0) EM_ASM({ Module.gymFirstFrame&& Module.gymFirstFrame(); });
}

// Hidden or closed: whatever waits goes to IndexedDB now, while the page still runs.
EM_BOOL PageHidden(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (g_web && g_web->store && event->hidden) g_web->store->Flush(Seconds(), true);
    return EM_FALSE;
}

} // namespace

extern "C" {

// The page's gym.command(LINE): the driver's output for that line, its lines joined by "\n".
EMSCRIPTEN_KEEPALIVE const char* gym_command(const char* line) {
    if (!g_web || !g_web->driver) return "{\"error\":\"the game has not started\"}";
    g_web->driverOut.str("");
    g_web->driverOut.clear();
    g_web->driver->Execute(line ? line : "", ++g_web->commandLines);
    g_web->reply = g_web->driverOut.str();
    while (!g_web->reply.empty() && g_web->reply.back() == '\n') g_web->reply.pop_back();
    if (g_web->store) g_web->store->Flush(Seconds());
    return g_web->reply.c_str();
}

// 1 when every save so far is on IndexedDB, 0 while one waits or is being written, -1 while
// progress cannot be saved (gym_save_problem says why).
EMSCRIPTEN_KEEPALIVE int gym_save_state() {
    if (!g_web || !g_web->store) return -1;
    if (!StoredSettings::SaveProblem().empty()) return -1;
    return g_web->store->Synced() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* gym_save_problem() { return StoredSettings::SaveProblem().c_str(); }

EMSCRIPTEN_KEEPALIVE double gym_frame_count() { return g_web ? static_cast<double>(g_web->frames) : 0.0; }

EMSCRIPTEN_KEEPALIVE void gym_flush_ended(int id, int ok, const char* reason) {
    if (g_web) g_web->copy.Ended(id, ok != 0, reason ? reason : "");
}

// pagehide (web/pre.js): the page is being closed or put away.
EMSCRIPTEN_KEEPALIVE void gym_page_closing() {
    if (g_web && g_web->store) g_web->store->Flush(Seconds(), true);
}

} // extern "C"

int main() {
    auto* web = new WebGame(); // never freed: the browser calls into it until the page goes
    g_web     = web;

    Options options;
    options.dataDir   = "/data";
    options.assetsDir = "/assets";
    // The canvas fills the page (web/index.html): the window takes its size from the CSS.
    options.width  = EM_ASM_INT({ return Math.max(64, Math.min(8192, Math.round(window.innerWidth))); });
    options.height = EM_ASM_INT({ return Math.max(64, Math.min(8192, Math.round(window.innerHeight))); });
    if (const int seed = EM_ASM_INT({ return Module.gymSeed | 0; }); seed > 0) options.seed = seed;

    // The progress file as the page found it on IndexedDB (web/pre.js read it in); when that
    // could not be read this visit saves nothing over it.
    char*       readError   = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT(
                { return Module.gymStoreReadError ? allocateUTF8(String(Module.gymStoreReadError)) : 0; })));
    std::string readProblem = readError ? readError : "";
    free(readError);
    auto store = std::make_unique<FlushedSettingsStore>(SqliteSettingsStore::Open("/data/progress.db"),
                                                        web->copy, readProblem);
    web->store = store.get();

    web->program = std::make_unique<Program>();
    web->program->UseStore(std::move(store));
    web->program->UseBrowserRules();
    if (!web->program->Start(options)) {
        const int status = web->program->Finish();
        EM_ASM({ Module.gymFailed&& Module.gymFailed($0); }, status);
        return status;
    }
    web->driver = std::make_unique<Driver>(web->program->Host().GetEngine(), web->driverOut);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, PageHidden);
    emscripten_set_main_loop_arg(Frame, web, 0, 1);
    return 0;
}
