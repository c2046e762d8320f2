// Fuzzes the scene and template reader: any bytes, read as a template file and as a scene file,
// give a built tree or one message naming the file; never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/GameHost.h"
#include "platform/log/Log.h"

using namespace gym;

namespace {

GameHost& Host() {
    static GameHost* host = [] {
        Log::SetStderr(false);
        auto*       h = new GameHost;
        std::string error;
        if (!h->LoadAssets(GameHost::SourceAssets(), error)) {
            std::fprintf(stderr, "the game's own assets do not load: %s\n", error.c_str());
            std::abort();
        }
        return h;
    }();
    return *host;
}

// A refusal must say what is wrong, starting with the file's name.
void CheckRefusal(bool ok, const std::string& error) {
    if (!ok && error.rfind("fuzz.json: ", 0) != 0) {
        std::fprintf(stderr, "refused without a proper message: \"%s\"\n", error.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameHost&              host = Host();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        TemplateLibrary library;
        SceneFiles      files;
        std::string     error;
        CheckRefusal(files.AddTemplateText("fuzz.json", text, library, error), error);
    }
    {
        SceneFiles  files;
        std::string error;
        const bool  ok = files.AddSceneText("fuzz.json", text, host.GetEngine().Templates(), error);
        CheckRefusal(ok, error);
        if (ok) {
            // A scene that read once builds again for every load.
            for (const std::string& name : files.SceneNames()) {
                if (!files.BuildScene(name, error)) {
                    std::fprintf(stderr, "a sound scene does not build again: %s\n", error.c_str());
                    std::abort();
                }
            }
        }
    }
    return 0;
}
