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

TEST_F(SqliteSettingsStoreTest, FailedSaveIsReportedOnceAndRetriedLater) {
    auto store = Open();
    store->Set("BALANCE", 10);
    ASSERT_TRUE(store->Save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    store->Set("BALANCE", 20);
    store->Set("CASHIER", 1);
    EXPECT_FALSE(store->Save());
    EXPECT_FALSE(store->Save());
    EXPECT_EQ(ErrorCount(log), 1);
    EXPECT_TRUE(log.Contains(File().string()));
    EXPECT_EQ(store->Find("BALANCE"), 20); // the game keeps playing with its values

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->Save());
    store.reset();
    const auto reopened = Open();
    EXPECT_EQ(reopened->Find("BALANCE"), 20);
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

struct UnusableFile {
    const char*                          name;
    std::function<void(const fs::path&)> make;
};

void PrintTo(const UnusableFile& file, std::ostream* out) { *out << file.name; }

class UnusableFileTest : public SqliteSettingsStoreTest, public testing::WithParamInterface<UnusableFile> {};

TEST_P(UnusableFileTest, IsMovedAsideIntactAndTheStoreStartsFresh) {
    GetParam().make(File());
    const auto before = Digest(Contents(File()));
    ASSERT_FALSE(before.empty());
    const fs::path aside = Suffixed(File(), ".damaged-1");
    {
        LogCapture log;
        auto       store = Open();
        ASSERT_EQ(ErrorCount(log), 1);
        EXPECT_TRUE(log.Contains(File().string()));
        EXPECT_TRUE(log.Contains(aside.string()));
        EXPECT_FALSE(store->OpenProblem().empty());
        EXPECT_TRUE(store->IsFileBacked());
        EXPECT_EQ(store->Find("CURRENT_LEVEL"), std::nullopt);
        EXPECT_EQ(Digest(Contents(aside)), before);
        store->Set("CURRENT_LEVEL", 3);
        ASSERT_TRUE(store->Save());
    }
    LogCapture log;
    const auto store = Open();
    EXPECT_EQ(ErrorCount(log), 0);
    EXPECT_EQ(store->Find("CURRENT_LEVEL"), 3);
    EXPECT_EQ(Digest(Contents(aside)), before);
}

void RandomBytes(const fs::path& file) {
    std::mt19937 random(1234);
    std::string  bytes(8192, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    WriteBytes(file, bytes);
}

// Another program's database in WAL mode with its latest rows still only in the journal.
void ForeignDatabase(const fs::path& file) {
    ExecOn(file,
           "PRAGMA journal_mode=WAL; CREATE TABLE scores(name TEXT, points INTEGER);"
           "INSERT INTO scores VALUES('ann', 12), ('bo', 7)",
           true);
}

void FolderInTheWay(const fs::path& file) {
    fs::create_directories(file / "inner");
    WriteBytes(file / "inner" / "note.txt", "kept");
}

// A file of ours from a later version of the game: kept aside for when that version returns.
void NewerFormat(const fs::path& file) {
    {
        auto store = SqliteSettingsStore::Open(file);
        store->Set("CURRENT_LEVEL", 9);
        store->Save();
    }
    ExecOn(file, "PRAGMA user_version = 2");
}

// Same table name, but nothing marks the file as ours.
void ForeignSettingsTable(const fs::path& file) {
    ExecOn(file, "CREATE TABLE settings(key TEXT, value INTEGER); INSERT INTO settings VALUES('x', 1)");
}

INSTANTIATE_TEST_SUITE_P(SqliteSettingsStore, UnusableFileTest,
                         testing::Values(UnusableFile{"RandomBytes", RandomBytes},
                                         UnusableFile{"ForeignDatabase", ForeignDatabase},
                                         UnusableFile{"ForeignSettingsTable", ForeignSettingsTable},
                                         UnusableFile{"FolderInTheWay", FolderInTheWay},
                                         UnusableFile{"NewerFormat", NewerFormat}),
                         [](const testing::TestParamInfo<UnusableFile>& test) {
                             return std::string(test.param.name);
                         });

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

TEST_F(SqliteSettingsStoreTest, FileHeldByAnotherProgramIsLeftAloneAndValuesStayInMemory) {
    {
        auto store = Open();
        store->Set("BALANCE", 5);
        ASSERT_TRUE(store->Save());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "UPDATE settings SET value = 6",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    LogCapture log;
    auto       store = Open();
    EXPECT_FALSE(store->IsFileBacked());
    EXPECT_TRUE(log.Contains(File().string()));
    EXPECT_FALSE(fs::exists(Suffixed(File(), ".damaged-1")));
    store->Set("BALANCE", 8);
    EXPECT_EQ(store->Find("BALANCE"), 8);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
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
    EXPECT_EQ(ErrorCount(log), 2);
    EXPECT_EQ(ReadBytes(blocker), "a file, not a folder");
}

} // namespace
} // namespace gym
