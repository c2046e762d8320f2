#include "platform/store/SqliteSettingsStore.h"

#include <iterator>
#include <limits>
#include <system_error>

#include <sqlite3.h>

#include "platform/log/Log.h"

namespace gym {

namespace fs = std::filesystem;

namespace {

// Marks a file as ours in the SQLite header ("GYMS"), so another program's database is never
// mistaken for progress. The format version lives in the header's user version.
constexpr int32_t kApplicationId = 0x47594D53;
constexpr int64_t kFormatVersion = 1;

// The files SQLite may keep next to a database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

constexpr int kMaxAsideNames = 10000;

// How long a save or an open waits for another program holding the file: short, because the
// game saves on its frame.
constexpr int kBusyWaitMs = 100;

constexpr const char* kCreateSchema = "BEGIN IMMEDIATE;"
                                      "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                                      "PRAGMA application_id = 1197034835;"
                                      "PRAGMA user_version = 1;"
                                      "COMMIT;";
static_assert(kApplicationId == 1197034835, "kCreateSchema writes the application id literally");

std::string Quoted(const fs::path& path) {
    std::string text(1, '"');
    text.append(path.native()).push_back('"');
    return text;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    return fs::path(path.string() + std::string(suffix));
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A statement used once while opening, finalized when it goes out of scope.
class Query {
public:
    Query(sqlite3* db, const char* sql)
        : m_ok(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK) {}
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query&)            = delete;
    Query& operator=(const Query&) = delete;

    bool          Prepared() const { return m_ok; }
    int           Step() { return sqlite3_step(m_stmt); }
    sqlite3_stmt* Get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool          m_ok   = false;
};

// Runs a query whose first row's first column is a whole number.
bool QueryInt(sqlite3* db, const char* sql, int64_t& out) {
    Query query(db, sql);
    if (!query.Prepared() || query.Step() != SQLITE_ROW) return false;
    out = sqlite3_column_int64(query.Get(), 0);
    return true;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt*& out) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) == SQLITE_OK;
}

} // namespace

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::Open(const fs::path& file) {
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(file));
    store->OpenOrRecover();
    return store;
}

SqliteSettingsStore::SqliteSettingsStore(fs::path file) : m_file(std::move(file)) {}

// Values set but not saved are dropped here: Save is the one commit point, so a clean quit
// and a crash leave the same file behind.
SqliteSettingsStore::~SqliteSettingsStore() { CloseDatabase(true); }

void SqliteSettingsStore::OpenOrRecover() {
    if (!EnsureFolder()) return;
    std::string why;
    switch (OpenExisting(why)) {
    case Probe::Ready: return;
    case Probe::InUse: WorkInMemory(Quoted(m_file) + " " + why); return;
    case Probe::Unusable:
        CloseDatabase(false);
        m_values.clear();
        if (!MoveAside(why)) return;
        break;
    case Probe::Missing: CloseDatabase(false); break;
    }
    std::string whyNot;
    if (!CreateFresh(whyNot)) {
        WorkInMemory("cannot create " + Quoted(m_file) + " (" + whyNot + ")");
    }
}

bool SqliteSettingsStore::EnsureFolder() {
    const fs::path  folder = m_file.parent_path();
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (!ec) return true;
    WorkInMemory("cannot create the folder " + Quoted(folder) + " for " + Quoted(m_file) + " (" +
                 ec.message() + ")");
    return false;
}

SqliteSettingsStore::Probe SqliteSettingsStore::OpenExisting(std::string& why) {
    std::error_code       ec;
    const fs::file_status status = fs::status(m_file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        why = "is not a regular file";
        return Probe::Unusable;
    }
    if (!fs::exists(status)) {
        for (const char* suffix : kCompanions) {
            if (Exists(WithSuffix(m_file, suffix))) {
                // SQLite would replay a stray journal into the new file; keep it apart instead.
                why = "is missing but its journal files are still there";
                return Probe::Unusable;
            }
        }
        return Probe::Missing;
    }
    if (sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        return Failed("cannot be opened", why);
    }
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    // Until the file proves to be ours, closing must not fold its journal into it.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    const Probe verdict = Verify(why);
    if (verdict != Probe::Ready) return verdict;
    if (!Configure(why)) return Probe::Unusable;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Probe::Ready;
}

SqliteSettingsStore::Probe SqliteSettingsStore::Verify(std::string& why) {
    int64_t applicationId = 0;
    int64_t version       = 0;
    int64_t objects       = 0;
    if (!QueryInt(m_db, "PRAGMA application_id", applicationId) ||
        !QueryInt(m_db, "PRAGMA user_version", version) ||
        !QueryInt(m_db, "SELECT count(*) FROM sqlite_schema", objects)) {
        return Failed("is not a readable database", why);
    }
    if (applicationId == 0 && version == 0 && objects == 0) return Probe::Missing; // empty file
    if (applicationId != kApplicationId) {
        why = "is not a settings file of this game (another program's database)";
        return Probe::Unusable;
    }
    if (version < 1 || version > kFormatVersion) {
        why = "has settings format " + std::to_string(version) + ", this game reads format " +
              std::to_string(kFormatVersion);
        return Probe::Unusable;
    }
    Query check(m_db, "PRAGMA quick_check");
    if (!check.Prepared() || check.Step() != SQLITE_ROW) return Failed("cannot be checked", why);
    const std::string result = ColumnText(check.Get(), 0);
    if (result != "ok") {
        why = "is damaged (" + result + ")";
        return Probe::Unusable;
    }
    return LoadValues(why);
}

// A row that no 32-bit setting can hold (someone edited the file) is skipped with an error
// naming the key: one bad key must not cost the player every other one, and the row stays in
// the file until the game writes that key again.
SqliteSettingsStore::Probe SqliteSettingsStore::LoadValues(std::string& why) {
    Query rows(m_db, "SELECT key, value FROM settings");
    if (!rows.Prepared()) return Failed("has no readable settings table", why);
    int rc = SQLITE_OK;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.Get();
        if (sqlite3_column_type(row, 0) == SQLITE_NULL) {
            Log::Error("stored settings: " + Quoted(m_file) + " has a setting without a key; ignoring it");
            continue;
        }
        const std::string key   = ColumnText(row, 0);
        const int64_t     value = sqlite3_column_int64(row, 1);
        if (sqlite3_column_type(row, 1) != SQLITE_INTEGER || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            Log::Error("stored settings: key \"" + key + "\" in " + Quoted(m_file) + " holds \"" +
                       ColumnText(row, 1) + "\", not a 32-bit whole number; ignoring it");
            continue;
        }
        m_values.insert_or_assign(key, Entry{static_cast<int32_t>(value), false});
    }
    if (rc != SQLITE_DONE) {
        m_values.clear();
        return Failed("cannot be read", why);
    }
    return Probe::Ready;
}

SqliteSettingsStore::Probe SqliteSettingsStore::Failed(const char* what, std::string& why) const {
    const int code = m_db != nullptr ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN;
    why = std::string(what) + " (" + (m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory") + ")";
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        why = "is in use by another program";
        return Probe::InUse;
    }
    return Probe::Unusable;
}

bool SqliteSettingsStore::CreateFresh(std::string& why) {
    if (sqlite3_open_v2(m_file.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        CloseDatabase(false);
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    if (!Configure(why)) {
        CloseDatabase(false);
        return false;
    }
    return true;
}

bool SqliteSettingsStore::Configure(std::string& why) {
    Query journal(m_db, "PRAGMA journal_mode = WAL");
    if (journal.Prepared() && journal.Step() == SQLITE_ROW && ColumnText(journal.Get(), 0) != "wal") {
        Log::Info("stored settings: " + Quoted(m_file) +
                  " cannot use a write-ahead journal here; saves are slower");
    }
    if (sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        !Prepare(m_db, "BEGIN IMMEDIATE", m_begin) ||
        !Prepare(m_db,
                 "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 m_upsert) ||
        !Prepare(m_db, "COMMIT", m_commit) || !Prepare(m_db, "ROLLBACK", m_rollback)) {
        why = std::string("cannot be set up for saving (") + sqlite3_errmsg(m_db) + ")";
        return false;
    }
    return true;
}

bool SqliteSettingsStore::MoveAside(const std::string& why) {
    fs::path aside;
    for (int n = 1; n <= kMaxAsideNames && aside.empty(); ++n) {
        const fs::path candidate = WithSuffix(m_file, ".damaged-" + std::to_string(n));
        bool           taken     = Exists(candidate);
        for (const char* suffix : kCompanions) taken = taken || Exists(WithSuffix(candidate, suffix));
        if (!taken) aside = candidate;
    }
    const std::string problem = Quoted(m_file) + " " + why;
    if (aside.empty()) {
        WorkInMemory(problem + "; found no free name to move it aside, so it stays untouched");
        return false;
    }
    std::string moved;
    for (size_t i = 0; i <= std::size(kCompanions); ++i) {
        const std::string_view suffix = i == 0 ? "" : kCompanions[i - 1]; // the database first
        const fs::path         from   = WithSuffix(m_file, suffix);
        if (!Exists(from)) continue;
        std::error_code ec;
        fs::rename(from, WithSuffix(aside, suffix), ec);
        if (ec) {
            std::string text = problem + "; cannot move " + Quoted(from) + " aside (" + ec.message() + ")";
            text.append(moved.empty() ? ", so it stays untouched" : ", after moving").append(moved);
            WorkInMemory(text);
            return false;
        }
        moved.append(" ").append(Quoted(from));
    }
    m_openProblem = problem + "; moved it to " + Quoted(aside) + " and started from defaults";
    Log::Error("stored settings: " + m_openProblem);
    return true;
}

void SqliteSettingsStore::CloseDatabase(bool checkpoint) {
    for (sqlite3_stmt** stmt : {&m_begin, &m_upsert, &m_commit, &m_rollback}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (m_db == nullptr) return;
    if (!checkpoint) sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteSettingsStore::WorkInMemory(const std::string& why) {
    CloseDatabase(false);
    const std::string text = why + "; settings are kept in memory only, for this session";
    m_openProblem          = m_openProblem.empty() ? text : m_openProblem + "; " + text;
    Log::Error("stored settings: " + text);
}

std::optional<int32_t> SqliteSettingsStore::Find(std::string_view key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second.value;
}

void SqliteSettingsStore::Set(std::string_view key, int32_t value) {
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        it = m_values.emplace(std::string(key), Entry{}).first;
    } else if (it->second.value == value) {
        return; // unchanged: nothing new to write
    }
    it->second.value = value;
    if (!it->second.dirty) {
        it->second.dirty = true;
        m_dirty.push_back(&*it);
    }
}

bool SqliteSettingsStore::Save() {
    if (m_db == nullptr) {
        if (!m_reportedNoFile) {
            Log::Error("stored settings: not saved, " + Quoted(m_file) +
                       " could not be opened or created; progress lasts only this session");
            m_reportedNoFile = true;
        }
        return false;
    }
    if (m_dirty.empty()) return true;

    bool ok = sqlite3_step(m_begin) == SQLITE_DONE;
    sqlite3_reset(m_begin);
    for (size_t i = 0; ok && i < m_dirty.size(); ++i) {
        const std::string& key = m_dirty[i]->first;
        sqlite3_bind_text(m_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(m_upsert, 2, m_dirty[i]->second.value);
        ok = sqlite3_step(m_upsert) == SQLITE_DONE;
        sqlite3_reset(m_upsert);
    }
    if (ok) {
        ok = sqlite3_step(m_commit) == SQLITE_DONE;
        sqlite3_reset(m_commit);
    }
    if (!ok) {
        ReportSaveFailure();
        return false;
    }
    for (Values::value_type* item : m_dirty) item->second.dirty = false;
    m_dirty.clear();
    if (m_saveFailing) {
        Log::Info("stored settings: saving to " + Quoted(m_file) + " works again");
        m_saveFailing = false;
    }
    return true;
}

// The values stay marked, so the next save writes them again. Said once per run of failures,
// since the game saves after every coin.
void SqliteSettingsStore::ReportSaveFailure() {
    const std::string message = sqlite3_errmsg(m_db);
    if (sqlite3_get_autocommit(m_db) == 0) {
        sqlite3_step(m_rollback);
        sqlite3_reset(m_rollback);
    }
    if (!m_saveFailing) {
        Log::Error("stored settings: cannot save to " + Quoted(m_file) + " (" + message +
                   "); will retry on the next save");
        m_saveFailing = true;
    }
}

} // namespace gym
