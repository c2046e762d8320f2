#include "platform/store/SqliteSettingsStore.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "FaultyDisk.h"
#include "platform/log/Log.h"
#include "platform/store/MemorySettingsStore.h"

namespace gym {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A fresh folder under the system's temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        static int count = 0;
        m_path           = fs::temp_directory_path() /
                 ("gym_store_test_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

fs::path Suffixed(const fs::path& file, const std::string& suffix) { return file.string() + suffix; }

// Runs SQL on a file through a connection of its own, as another program or a hand edit would.
void ExecOn(const fs::path& file, const char* sql, bool keepJournal = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    if (keepJournal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

int ErrorCount(const LogCapture& log) {
    int n = 0;
    for (const LogLine& line : log.Lines()) n += line.level == LogLevel::Error ? 1 : 0;
    return n;
}

// ---- What every store does -------------------------------------------------------------

struct MemoryBackend {
    std::unique_ptr<SettingsStore> Make(const fs::path&) { return std::make_unique<MemorySettingsStore>(); }
};
struct SqliteBackend {
    std::unique_ptr<SettingsStore> Make(const fs::path& folder) {
        return SqliteSettingsStore::Open(folder / "progress.db");
    }
};

template <class Backend>
class SettingsStoreContract : public testing::Test {
protected:
    TempFolder                     folder;
    std::unique_ptr<SettingsStore> store = Backend{}.Make(folder.Path());
};
using Backends = testing::Types<MemoryBackend, SqliteBackend>;
TYPED_TEST_SUITE(SettingsStoreContract, Backends);

TYPED_TEST(SettingsStoreContract, MissingKeyReadsAsNone) {
    EXPECT_EQ(this->store->Find("CURRENT_LEVEL"), std::nullopt);
    EXPECT_EQ(this->store->Find(""), std::nullopt);
}

TYPED_TEST(SettingsStoreContract, LastSetWinsAndKeysAreCaseSensitive) {
    SettingsStore& store = *this->store;
    store.Set("BALANCE", 5);
    store.Set("BALANCE", 0);
    store.Set("balance", kMin);
    store.Set("CURRENT_LEVEL", kMax);
    EXPECT_EQ(store.Find("BALANCE"), 0);
    EXPECT_EQ(store.Find("balance"), kMin);
    EXPECT_EQ(store.Find("CURRENT_LEVEL"), kMax);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.Find("BALANCE"), 0);
}

// ---- The file store --------------------------------------------------------------------

class SqliteSettingsStoreTest : public testing::Test {
protected:
    fs::path                             File() const { return folder.Path() / "progress.db"; }
    std::unique_ptr<SqliteSettingsStore> Open() const { return SqliteSettingsStore::Open(File()); }

    TempFolder folder;
};

TEST_F(SqliteSettingsStoreTest, SavedValuesSurviveAReopenAndUnsavedOnesDoNot) {
    {
        auto store = Open();
        ASSERT_TRUE(store->IsFileBacked());
        store->Set("CURRENT_LEVEL", 11);
        store->Set("BALANCE", 40);
        store->Set("LOWEST", kMin);
        store->Set("HIGHEST", kMax);
        store->Set("ZERO", 0);
        ASSERT_TRUE(store->Save());
        store->Set("BALANCE", 99);  // set after the save, never saved
        store->Set("VIPCLIENT", 1); // likewise
    }
    LogCapture log;
    const auto store = Open();
    EXPECT_EQ(ErrorCount(log), 0);
    EXPECT_TRUE(store->OpenProblem().empty());
    EXPECT_EQ(store->Find("CURRENT_LEVEL"), 11);
    EXPECT_EQ(store->Find("BALANCE"), 40);
    EXPECT_EQ(store->Find("LOWEST"), kMin);
    EXPECT_EQ(store->Find("HIGHEST"), kMax);
    EXPECT_EQ(store->Find("ZERO"), 0);
    EXPECT_EQ(store->Find("VIPCLIENT"), std::nullopt);
}

TEST_F(SqliteSettingsStoreTest, MissingFoldersAreCreated) {
    const fs::path file = folder.Path() / "user" / "data" / "progress.db";
    {
        auto store = SqliteSettingsStore::Open(file);
        ASSERT_TRUE(store->IsFileBacked()) << store->OpenProblem();
        store->Set("ACTIVATED_ZONES", 3);
        ASSERT_TRUE(store->Save());
    }
    EXPECT_EQ(SqliteSettingsStore::Open(file)->Find("ACTIVATED_ZONES"), 3);
}

// The file belongs to the game while it is open: another program can neither write nor read
// it in the meantime, and saving goes on undisturbed.
TEST_F(SqliteSettingsStoreTest, AnotherProgramCannotTakeTheFileWhileTheGameHasItOpen) {
    auto store = Open();
    store->Set("BALANCE", 10);
    ASSERT_TRUE(store->Save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(sqlite3_exec(other, "SELECT count(*) FROM settings", nullptr, nullptr, nullptr), SQLITE_BUSY);
    LogCapture log;
    store->Set("BALANCE", 20);
    store->Set("CASHIER", 1);
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(ErrorCount(log), 0);

    store.reset(); // closing lets go of the file
    EXPECT_EQ(sqlite3_exec(other, "UPDATE settings SET value = 30 WHERE key = 'BALANCE'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    const auto reopened = Open();
    EXPECT_EQ(reopened->Find("BALANCE"), 30);
    EXPECT_EQ(reopened->Find("CASHIER"), 1);
}

TEST_F(SqliteSettingsStoreTest, ValueOutsideTheRangeIsSkippedWithAnErrorNamingKeyAndFile) {
    {
        auto store = Open();
        store->Set("BALANCE", 7);
        ASSERT_TRUE(store->Save());
    }
    ExecOn(File(), "INSERT INTO settings VALUES('CURRENT_LEVEL', 4294967296), ('CASHIER', 'yes')");
    {
        LogCapture log;
        auto       store = Open();
        EXPECT_EQ(ErrorCount(log), 2);
        for (const LogLine& line : log.Lines()) EXPECT_NE(line.text.find(File().string()), std::string::npos);
        EXPECT_TRUE(log.Contains("\"CURRENT_LEVEL\""));
        EXPECT_TRUE(log.Contains("\"CASHIER\""));
        EXPECT_EQ(store->Find("BALANCE"), 7);
        EXPECT_EQ(store->Find("CURRENT_LEVEL"), std::nullopt);
        EXPECT_FALSE(fs::exists(Suffixed(File(), ".damaged-1")));
        store->Set("CURRENT_LEVEL", 2);
        ASSERT_TRUE(store->Save());
    }
    LogCapture log;
    EXPECT_EQ(Open()->Find("CURRENT_LEVEL"), 2);
    EXPECT_FALSE(log.Contains("\"CURRENT_LEVEL\""));
}

// What a file left at the store's path held: its bytes by suffix ("" and "-wal") and, for a
// folder, by the paths inside it. The same after a move means nothing was lost. A WAL without
// frames holds nothing (SQLite leaves one behind on reading), so it does not count.
std::map<std::string, std::string> Contents(const fs::path& file) {
    std::map<std::string, std::string> contents;
    for (const std::string suffix : {"", "-wal"}) {
        const fs::path path = Suffixed(file, suffix);
        if (fs::is_regular_file(path) && fs::file_size(path) > 0) contents[suffix] = ReadBytes(path);
        if (!fs::is_directory(path)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            if (entry.is_regular_file()) {
                contents[suffix + "/" + fs::relative(entry.path(), path).string()] = ReadBytes(entry.path());
            }
        }
    }
    return contents;
}

// Sizes and hashes instead of whole files when a comparison fails.
std::map<std::string, std::string> Digest(const std::map<std::string, std::string>& contents) {
    std::map<std::string, std::string> digest;
    for (const auto& [name, bytes] : contents) {
        digest[name] =
            std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return digest;
}

// ---- Damaged and foreign files ----------------------------------------------------------

// A store of a game in progress: a few hundred keys, so that the file spans several pages.
void Healthy(const fs::path& file) {
    auto store = SqliteSettingsStore::Open(file);
    store->Set("CURRENT_LEVEL", 3);
    store->Set("BALANCE", 40);
    for (int i = 0; i < 300; ++i) store->Set("A_KEY_LONG_ENOUGH_TO_FILL_PAGES_" + std::to_string(i), i);
    ASSERT_TRUE(store->Save());
}

void CutTo(const fs::path& file, uintmax_t size) {
    Healthy(file);
    ASSERT_GT(fs::file_size(file), size);
    fs::resize_file(file, size);
}

void Overwrite(const fs::path& file, std::streamoff offset, const std::string& bytes) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RandomText(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string  bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

void RandomBytes(const fs::path& file) { WriteBytes(file, RandomText(8192, 1234)); }

// Another program's database in WAL mode with its latest rows still only in the journal.
void ForeignDatabase(const fs::path& file) {
    ExecOn(file,
           "PRAGMA journal_mode=WAL; CREATE TABLE scores(name TEXT, points INTEGER);"
           "INSERT INTO scores VALUES('ann', 12), ('bo', 7)",
           true);
}

// A file marked as ours whose settings table is laid out by someone else.
void OursWithTable(const fs::path& file, const std::string& table) {
    ExecOn(file, ("PRAGMA application_id = 1197034835; PRAGMA user_version = 1; " + table).c_str());
}

// A file of ours from a later version of the game: kept aside for when that version returns.
void NewerFormat(const fs::path& file) {
    Healthy(file);
    ExecOn(file, "PRAGMA user_version = 2");
}

// The files a store leaves when the game is killed between a save and the next checkpoint:
// the latest values only in the write-ahead journal.
void UncheckpointedJournal(const fs::path& file) {
    const fs::path elsewhere = file.parent_path() / "elsewhere.db";
    auto           store     = SqliteSettingsStore::Open(elsewhere);
    store->Set("CURRENT_LEVEL", 3);
    store->Set("BALANCE", 40);
    ASSERT_TRUE(store->Save());
    ASSERT_GT(fs::file_size(Suffixed(elsewhere, "-wal")), 0u);
    fs::copy_file(elsewhere, file);
    fs::copy_file(Suffixed(elsewhere, "-wal"), Suffixed(file, "-wal"));
}

enum class Outcome {
    MovedAside, // kept aside intact, the store starts from defaults
    Kept,       // read in place: the healthy values are there
    Fresh,      // nothing to keep: starts from defaults in place
};

struct DamagedStore {
    const char* name;
    void (*make)(const fs::path&);
    Outcome     outcome;
    const char* message; // in the error line, for a file moved aside
};

void PrintTo(const DamagedStore& store, std::ostream* out) { *out << store.name; }

const DamagedStore kDamagedStores[] = {
    {"RandomBytes", RandomBytes, Outcome::MovedAside, "is damaged"},
    {"OneByte", [](const fs::path& f) { WriteBytes(f, "x"); }, Outcome::MovedAside, "is damaged"},
    {"TextFile", [](const fs::path& f) { WriteBytes(f, "BALANCE=40\nCURRENT_LEVEL=3\n"); },
     Outcome::MovedAside, "is damaged"},
    {"HeaderOnly", [](const fs::path& f) { CutTo(f, 100); }, Outcome::MovedAside, "is damaged"},
    {"CutInHalf", [](const fs::path& f) { CutTo(f, fs::file_size((Healthy(f), f)) / 2); },
     Outcome::MovedAside, "is damaged"},
    {"LastPageCut", [](const fs::path& f) { CutTo(f, fs::file_size((Healthy(f), f)) - 1000); },
     Outcome::MovedAside, "is damaged"},
    {"MagicZeroed", [](const fs::path& f) { Healthy(f), Overwrite(f, 0, std::string(16, '\0')); },
     Outcome::MovedAside, "is damaged"},
    {"PageGarbled", [](const fs::path& f) { Healthy(f), Overwrite(f, 4096, RandomText(64, 7)); },
     Outcome::MovedAside, "is damaged"},
    {"ForeignDatabase", ForeignDatabase, Outcome::MovedAside, "another program's database"},
    {"ForeignSettingsTable",
     [](const fs::path& f) {
         ExecOn(f, "CREATE TABLE settings(key TEXT, value INTEGER); INSERT INTO settings VALUES('x', 1)");
     },
     Outcome::MovedAside, "another program's database"},
    {"ValueOfAnotherType",
     [](const fs::path& f) {
         OursWithTable(f, "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
     },
     Outcome::MovedAside, "its settings table is not the one this game makes"},
    {"CheckConstraint",
     [](const fs::path& f) {
         OursWithTable(
             f, "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL CHECK(value < 5))");
     },
     Outcome::MovedAside, "its settings table is not the one this game makes"},
    {"ExtraNotNullColumn",
     [](const fs::path& f) {
         OursWithTable(
             f, "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL, owner TEXT NOT NULL)");
     },
     Outcome::MovedAside, "its settings table is not the one this game makes"},
    {"Trigger",
     [](const fs::path& f) {
         Healthy(f);
         ExecOn(f,
                "CREATE TRIGGER frozen BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'frozen'); END");
     },
     Outcome::MovedAside, "trigger \"frozen\""},
    {"NoSettingsTable",
     [](const fs::path& f) {
         ExecOn(f, "PRAGMA application_id = 1197034835; PRAGMA user_version = 1; CREATE TABLE t(x)");
     },
     Outcome::MovedAside, "changed by another program"},
    {"NewerFormat", NewerFormat, Outcome::MovedAside, "has settings format 2"},
    {"FolderInTheWay",
     [](const fs::path& f) {
         fs::create_directories(f / "inner");
         WriteBytes(f / "inner" / "note.txt", "kept");
     },
     Outcome::MovedAside, "is not a regular file"},
    {"JournalWithoutDatabase",
     [](const fs::path& f) { WriteBytes(Suffixed(f, "-wal"), RandomText(4096, 3)); }, Outcome::MovedAside,
     "journal files are still there"},
    {"EmptyFile", [](const fs::path& f) { WriteBytes(f, ""); }, Outcome::Fresh, ""},
    {"UncheckpointedJournal", UncheckpointedJournal, Outcome::Kept, ""},
    {"StaleRollbackJournal",
     [](const fs::path& f) { Healthy(f), WriteBytes(Suffixed(f, "-journal"), RandomText(2048, 4)); },
     Outcome::Kept, ""},
    {"StaleJournalGarbage",
     [](const fs::path& f) { Healthy(f), WriteBytes(Suffixed(f, "-wal"), RandomText(8192, 5)); },
     Outcome::Kept, ""},
    {"StaleIndexGarbage",
     [](const fs::path& f) { Healthy(f), WriteBytes(Suffixed(f, "-shm"), RandomText(32768, 6)); },
     Outcome::Kept, ""},
};

class DamagedStoreTest : public SqliteSettingsStoreTest, public testing::WithParamInterface<DamagedStore> {};

TEST_P(DamagedStoreTest, OpensAsExpectedAndSavingWorks) {
    const DamagedStore& pattern = GetParam();
    pattern.make(File());
    const auto     before = Digest(Contents(File()));
    const fs::path aside  = Suffixed(File(), ".damaged-1");
    {
        LogCapture log;
        auto       store = Open();
        EXPECT_TRUE(store->IsFileBacked()) << store->OpenProblem();
        EXPECT_TRUE(store->SaveProblem().empty()) << store->SaveProblem();
        switch (pattern.outcome) {
        case Outcome::MovedAside:
            ASSERT_EQ(ErrorCount(log), 1);
            EXPECT_TRUE(log.Contains(File().string()));
            EXPECT_TRUE(log.Contains(aside.string()));
            EXPECT_TRUE(log.Contains(pattern.message)) << log.Lines().front().text;
            EXPECT_NE(store->OpenProblem().find(pattern.message), std::string::npos);
            EXPECT_EQ(store->Find("CURRENT_LEVEL"), std::nullopt);
            EXPECT_EQ(Digest(Contents(aside)), before);
            break;
        case Outcome::Kept:
            EXPECT_EQ(ErrorCount(log), 0);
            EXPECT_EQ(store->Find("CURRENT_LEVEL"), 3);
            EXPECT_EQ(store->Find("BALANCE"), 40);
            break;
        case Outcome::Fresh:
            EXPECT_EQ(ErrorCount(log), 0);
            EXPECT_EQ(store->Find("CURRENT_LEVEL"), std::nullopt);
            break;
        }
        if (pattern.outcome != Outcome::MovedAside) {
            EXPECT_FALSE(fs::exists(aside));
        }
        store->Set("VIPCLIENT", 1);
        ASSERT_TRUE(store->Save());
    }
    LogCapture log;
    const auto store = Open();
    EXPECT_EQ(ErrorCount(log), 0);
    EXPECT_EQ(store->Find("VIPCLIENT"), 1);
    if (pattern.outcome == Outcome::Kept) {
        EXPECT_EQ(store->Find("CURRENT_LEVEL"), 3);
    }
    if (pattern.outcome == Outcome::MovedAside) {
        EXPECT_EQ(Digest(Contents(aside)), before);
    }
}

INSTANTIATE_TEST_SUITE_P(SqliteSettingsStore, DamagedStoreTest, testing::ValuesIn(kDamagedStores),
                         [](const testing::TestParamInfo<DamagedStore>& test) {
                             return std::string(test.param.name);
                         });

// ---- Failing disks and files held by another program ---------------------------------

struct LaunchFault {
    const char* name;
    void (*apply)(FaultyDisk&);
    bool        valuesRead;    // what the file holds can still be read
    bool        nothingBeside; // no journal files are left next to the file
    const char* message;
    bool        saidAtLaunch = true; // else at the first save: opening writes nothing
};
// A run that could read the file saves once it can; one that could not never writes over it.

void PrintTo(const LaunchFault& fault, std::ostream* out) { *out << fault.name; }

const LaunchFault kLaunchFaults[] = {
    {"DiskFull", [](FaultyDisk& d) { d.full = true; }, true, false, "disk is full", false},
    {"ReadOnlyFile", [](FaultyDisk& d) { d.readOnlyFiles = true; }, true, true, "is read-only"},
    {"ReadOnlyFolder", [](FaultyDisk& d) { d.readOnlyFolder = true; }, true, true, "cannot be written"},
    {"ReadErrors", [](FaultyDisk& d) { d.failReads = true; }, false, false, "I/O error"},
};

class LaunchFaultTest : public SqliteSettingsStoreTest, public testing::WithParamInterface<LaunchFault> {
protected:
    std::unique_ptr<SqliteSettingsStore> OpenOnDisk() const {
        return SqliteSettingsStore::Open(File(), FaultyDisk::Name());
    }
    FaultyDisk disk;
};

// An input/output failure is not damage: the file stays where it is, unchanged, what can be
// read is read, and the values set meanwhile reach it once it can be written again, when the
// run read it. A run that could not read it never writes it: its values started from defaults.
TEST_P(LaunchFaultTest, LeavesAHealthyFileInPlaceAndSavesOnceItCan) {
    Healthy(File());
    const auto before = Digest(Contents(File()));
    GetParam().apply(disk);

    LogCapture log;
    auto       store = OpenOnDisk();
    EXPECT_EQ(ErrorCount(log), GetParam().saidAtLaunch ? 1 : 0);
    EXPECT_EQ(store->OpenProblem().empty(), !GetParam().saidAtLaunch);
    EXPECT_FALSE(fs::exists(Suffixed(File(), ".damaged-1")));
    EXPECT_EQ(store->Find("CURRENT_LEVEL"), GetParam().valuesRead ? std::optional<int32_t>(3) : std::nullopt);

    store->Set("BALANCE", 50);
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(log.Contains(File().string()));
    EXPECT_NE(store->SaveProblem().find(GetParam().message), std::string::npos) << store->SaveProblem();
    store->Set("CASHIER", 1);
    EXPECT_FALSE(store->Save());
    EXPECT_EQ(ErrorCount(log), 1); // said once
    EXPECT_EQ(store->Find("BALANCE"), 50);
    EXPECT_EQ(Digest(Contents(File())), before);
    if (GetParam().nothingBeside) {
        // Read-only journal files left beside it would keep saving from working later on.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(Suffixed(File(), suffix)));
    }

    disk.Heal();
    if (!GetParam().valuesRead) {
        EXPECT_FALSE(store->Save());
        EXPECT_NE(store->SaveProblem().find("never writes over"), std::string::npos) << store->SaveProblem();
        store.reset();
        EXPECT_EQ(Digest(Contents(File())), before);
        const auto reopened = Open();
        EXPECT_EQ(reopened->Find("CURRENT_LEVEL"), 3);
        EXPECT_EQ(reopened->Find("BALANCE"), 40); // what the file held, not this run's 50
        return;
    }
    EXPECT_TRUE(store->Save());
    EXPECT_TRUE(store->SaveProblem().empty());
    EXPECT_TRUE(log.Contains("works again"));
    EXPECT_EQ(store->Find("CURRENT_LEVEL"), 3); // under the values set meanwhile
    EXPECT_EQ(store->Find("BALANCE"), 50);
    store.reset();

    const auto reopened = Open();
    EXPECT_TRUE(reopened->OpenProblem().empty());
    EXPECT_EQ(reopened->Find("CURRENT_LEVEL"), 3);
    EXPECT_EQ(reopened->Find("BALANCE"), 50);
    EXPECT_EQ(reopened->Find("CASHIER"), 1);
    EXPECT_EQ(reopened->Find("A_KEY_LONG_ENOUGH_TO_FILL_PAGES_299"), 299);
}

INSTANTIATE_TEST_SUITE_P(SqliteSettingsStore, LaunchFaultTest, testing::ValuesIn(kLaunchFaults),
                         [](const testing::TestParamInfo<LaunchFault>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(SqliteSettingsStoreTest, DiskFillingUpInPlayLosesNoWrite) {
    FaultyDisk disk;
    auto       store = SqliteSettingsStore::Open(File(), FaultyDisk::Name());
    store->Set("BALANCE", 10);
    ASSERT_TRUE(store->Save());

    disk.full = true;
    LogCapture log;
    int        failed = 0;
    for (int coin = 1; coin <= 200; ++coin) {
        store->Set("BALANCE", 10 + coin);
        store->Set("COIN_" + std::to_string(coin), coin);
        failed += store->Save() ? 0 : 1;
    }
    EXPECT_EQ(failed, 200);
    EXPECT_EQ(ErrorCount(log), 1);
    EXPECT_FALSE(store->SaveProblem().empty());

    disk.full = false;
    EXPECT_TRUE(store->Save());
    EXPECT_TRUE(store->SaveProblem().empty());
    store.reset();
    const auto reopened = Open();
    EXPECT_EQ(reopened->Find("BALANCE"), 210);
    EXPECT_EQ(reopened->Find("COIN_1"), 1);
    EXPECT_EQ(reopened->Find("COIN_200"), 200);
}

// A save hands its commit to the operating system and never waits for the disk, however many
// come (SQLite would fold the journal into the file inside the thousandth one); Settle folds
// it, flushing the journal and the file, and then the file alone holds every save. The browser
// build keeps a rollback journal, which has nothing to fold.
#ifndef __EMSCRIPTEN__
TEST_F(SqliteSettingsStoreTest, SavesNeverFlushAndSettleFoldsTheJournalIntoTheFile) {
    FaultyDisk disk;
    auto       store = SqliteSettingsStore::Open(File(), FaultyDisk::Name());
    ASSERT_TRUE(store->IsFileBacked());
    store->Set("BALANCE", 0);
    ASSERT_TRUE(store->Save()); // the new file made and switched to its journal (flushed)
    const int      made    = disk.syncs;
    const fs::path journal = fs::path(File().string() + "-wal");
    constexpr int  kCoins  = 2500;
    for (int coin = 1; coin <= kCoins; ++coin) {
        store->Set("BALANCE", coin);
        ASSERT_TRUE(store->Save());
    }
    EXPECT_EQ(disk.syncs, made);
    const auto grown = fs::file_size(journal);
    EXPECT_GT(grown, uintmax_t{2000} * 4096);

    store->Settle();
    EXPECT_GE(disk.syncs, made + 2);
    const fs::path copy = folder.Path() / "copy.db"; // the file alone, without its journal
    fs::copy_file(File(), copy);
    EXPECT_EQ(SqliteSettingsStore::Open(copy)->Find("BALANCE"), kCoins);

    // The journal starts over from its beginning instead of growing.
    store->Set("BALANCE", kCoins + 1);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(fs::file_size(journal), grown);
    store.reset();
    EXPECT_EQ(Open()->Find("BALANCE"), kCoins + 1);
}
#endif

TEST_F(SqliteSettingsStoreTest, NoFileYetInAReadOnlyFolderIsCreatedOnceItCanBe) {
    FaultyDisk disk;
    disk.readOnlyFolder = true;
    LogCapture log;
    auto       store = SqliteSettingsStore::Open(File(), FaultyDisk::Name());
    EXPECT_FALSE(store->IsFileBacked());
    EXPECT_FALSE(store->SaveProblem().empty());
    store->Set("CURRENT_LEVEL", 2);
    EXPECT_FALSE(store->Save());
    EXPECT_FALSE(fs::exists(File()));

    disk.Heal();
    store->Set("BALANCE", 5);
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(ErrorCount(log), 1);
    store.reset();
    const auto reopened = Open();
    EXPECT_EQ(reopened->Find("CURRENT_LEVEL"), 2);
    EXPECT_EQ(reopened->Find("BALANCE"), 5);
}

TEST_F(SqliteSettingsStoreTest, ForeignDatabaseMovedAsideStillOpensWithItsJournal) {
    ForeignDatabase(File());
    Open();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Suffixed(File(), ".damaged-1").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sum(points) FROM scores", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 19);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(SqliteSettingsStoreTest, EarlierDamagedFileIsNeverOverwritten) {
    WriteBytes(Suffixed(File(), ".damaged-1"), "first");
    RandomBytes(File());
    const std::string second = ReadBytes(File());
    LogCapture        log;
    EXPECT_TRUE(Open()->IsFileBacked());
    EXPECT_EQ(ReadBytes(Suffixed(File(), ".damaged-1")), "first");
    EXPECT_EQ(ReadBytes(Suffixed(File(), ".damaged-2")), second);
    EXPECT_TRUE(log.Contains(Suffixed(File(), ".damaged-2").string()));
}

// A second copy of the game finds the file held by the first: it cannot read the progress, so
// it never writes over it, not even once the first copy has quit. The first copy's values are
// what the next launch reads.
TEST_F(SqliteSettingsStoreTest, FileHeldByAnotherCopyAtLaunchIsNeverWrittenByThisRun) {
    {
        auto store = Open();
        store->Set("BALANCE", 5);
        ASSERT_TRUE(store->Save());
    }
    auto first = Open();
    first->Set("CURRENT_LEVEL", 5);
    first->Set("ACTIVATED_ZONES", 2);
    first->Set("CASHIER", 1);
    first->Set("BALANCE", 1000);
    ASSERT_TRUE(first->Save());

    LogCapture log;
    auto       second = Open();
    EXPECT_FALSE(second->IsFileBacked());
    EXPECT_TRUE(log.Contains(File().string()));
    EXPECT_NE(second->SaveProblem().find("in use by another program"), std::string::npos)
        << second->SaveProblem();
    EXPECT_NE(second->SaveProblem().find("never writes over"), std::string::npos) << second->SaveProblem();
    EXPECT_FALSE(fs::exists(Suffixed(File(), ".damaged-1")));
    EXPECT_EQ(second->Find("BALANCE"), std::nullopt); // plays from defaults
    second->Set("CURRENT_LEVEL", 2);
    second->Set("BALANCE", 250);
    EXPECT_EQ(second->Find("BALANCE"), 250);
    EXPECT_FALSE(second->Save());

    first.reset(); // the first copy quits: the file is free
    second->Set("BALANCE", 260);
    EXPECT_FALSE(second->Save());
    EXPECT_FALSE(second->IsFileBacked());
    EXPECT_EQ(ErrorCount(log), 1); // said once
    second.reset();

    const auto next = Open();
    EXPECT_TRUE(next->OpenProblem().empty());
    EXPECT_EQ(next->Find("CURRENT_LEVEL"), 5);
    EXPECT_EQ(next->Find("ACTIVATED_ZONES"), 2);
    EXPECT_EQ(next->Find("CASHIER"), 1);
    EXPECT_EQ(next->Find("BALANCE"), 1000);
}

// A file read at launch but not writable then: if another program writes it before this run
// can, this run's values (which started from the old ones) never go over the new ones.
TEST_F(SqliteSettingsStoreTest, FileChangedByAnotherProgramBeforeThisRunCouldSaveIsNotWritten) {
    Healthy(File());
    FaultyDisk disk;
    disk.readOnlyFiles = true;
    LogCapture log;
    auto       store = SqliteSettingsStore::Open(File(), FaultyDisk::Name());
    ASSERT_EQ(store->Find("CURRENT_LEVEL"), 3);
    store->Set("BALANCE", 50);
    EXPECT_FALSE(store->Save());

    ExecOn(File(), "UPDATE settings SET value = 4 WHERE key = 'CURRENT_LEVEL'");
    disk.Heal();
    EXPECT_FALSE(store->Save());
    EXPECT_NE(store->SaveProblem().find("changed by another program"), std::string::npos)
        << store->SaveProblem();
    store->Set("BALANCE", 60);
    EXPECT_FALSE(store->Save());
    store.reset();

    const auto reopened = Open();
    EXPECT_EQ(reopened->Find("CURRENT_LEVEL"), 4);
    EXPECT_EQ(reopened->Find("BALANCE"), 40); // not this run's 50 or 60
}

TEST_F(SqliteSettingsStoreTest, NowhereToWriteKeepsValuesInMemoryAndSaysSoOnce) {
    const fs::path blocker = folder.Path() / "blocker";
    WriteBytes(blocker, "a file, not a folder");
    const fs::path file = blocker / "progress.db";

    LogCapture log;
    auto       store = SqliteSettingsStore::Open(file);
    EXPECT_FALSE(store->IsFileBacked());
    EXPECT_EQ(ErrorCount(log), 1);
    EXPECT_TRUE(log.Contains(file.string()));

    store->Set("BALANCE", 12);
    EXPECT_EQ(store->Find("BALANCE"), 12);
    EXPECT_FALSE(store->Save());
    store->Set("BALANCE", 13);
    EXPECT_FALSE(store->Save());
    EXPECT_EQ(ErrorCount(log), 1);
    EXPECT_FALSE(store->SaveProblem().empty());
    EXPECT_EQ(ReadBytes(blocker), "a file, not a folder");
}

} // namespace
} // namespace gym
