// Fuzzes the store opener: any bytes as the stored-progress file open to a working store (set
// aside and started fresh when the bytes are not a sound store of ours), and a save that
// reports success is read back by the next open.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/log/Log.h"
#include "platform/store/SqliteSettingsStore.h"

namespace fs = std::filesystem;
using namespace gym;

namespace {

// A folder of our own for the file and whatever is set aside next to it; gone at exit.
struct TempFolder {
    fs::path path;
    TempFolder() {
        Log::SetStderr(false);
        // In memory where there is a memory file system: the fuzzer is not held up by the disk.
        std::error_code ec;
        const fs::path  base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "gym-store-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& Folder() {
    static const TempFolder folder;
    return folder.path;
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = Folder() / "progress.db";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool saved = false;
    {
        std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(file);
        const std::optional<int32_t>         level = store->Find("CURRENT_LEVEL");
        store->Set("CURRENT_LEVEL", level.value_or(0) == 7 ? 8 : 7);
        store->Set("MONEY", 1234);
        saved = store->Save() && store->IsFileBacked();
        if (store->Find("MONEY") != 1234) Fail("a value set is not read back in the same session");
    }
    if (saved) {
        std::unique_ptr<SqliteSettingsStore> again = SqliteSettingsStore::Open(file);
        if (again->Find("MONEY") != 1234) Fail("a save reported done is not there at the next open");
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder(), ec)) fs::remove_all(entry.path(), ec);
    return 0;
}
