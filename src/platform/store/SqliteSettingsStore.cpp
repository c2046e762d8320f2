#include "platform/store/SqliteSettingsStore.h"

#include <algorithm>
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

// The one table of a settings file, exactly as the game creates it. A file of ours with any
// other layout was changed by someone else, and saving or reading it may fail in ways the game
// cannot foresee (a trigger, a constraint, a column of another type).
constexpr const char* kSettingsTable = "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kSettingsIndex = "sqlite_autoindex_settings_1";

constexpr const char* kCreateSchema = "BEGIN IMMEDIATE;"
                                      "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                                      "PRAGMA application_id = 1197034835;"
                                      "PRAGMA user_version = 1;"
                                      "COMMIT;";
static_assert(kApplicationId == 1197034835, "kCreateSchema writes the application id literally");

// The files SQLite may keep next to a database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

constexpr int kMaxAsideNames = 10000;

// How long opening waits for another program holding the file. Saves in play do not wait once
// saving has failed, so that a held file does not slow every coin.
constexpr int kBusyWaitMs = 100;

// The write-ahead journal is folded into the file when the game settles the store (a level's
// load, a pause), not by SQLite inside the save that fills 1000 pages (its default): that save
// took 0.4 to 5.7 ms, two flushes to the disk. A level writes about 3000 pages; a journal that
// grows past this many (about 33 MB: a very long level without a pause) is still folded inside
// a save, so the file beside the store stays bounded.
constexpr int kJournalMostPages = 8000;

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

bool HasContent(const fs::path& path) {
    std::error_code ec;
    const auto      size = fs::file_size(path, ec);
    return !ec && size > 0;
}

// A file URI for SQLite: every byte outside the plain set percent-encoded.
std::string FileUri(const fs::path& path, std::string_view query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string           uri    = "file:";
    for (const unsigned char c : path.native()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    uri.push_back('?');
    uri.append(query);
    return uri;
}

// A statement used once, finalized when it goes out of scope.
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

bool PrepareKept(sqlite3* db, const char* sql, sqlite3_stmt*& out) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) == SQLITE_OK;
}

// A connection that is closed when it goes out of scope.
struct Connection {
    sqlite3* db                              = nullptr;
    Connection()                             = default;
    Connection(const Connection&)            = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (db == nullptr) return;
        // Closing must never fold a journal into a file that is only being looked at.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
    }
};

} // namespace

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::Open(const fs::path& file, const char* fileSystem) {
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(file, fileSystem));
    if (!store->Attach()) {
        store->m_openProblem = store->m_openProblem.empty()
                                   ? store->m_saveProblem
                                   : store->m_openProblem + "; " + store->m_saveProblem;
    }
    store->m_opened = true;
    return store;
}

SqliteSettingsStore::SqliteSettingsStore(fs::path file, const char* fileSystem)
    : m_file(std::move(file)), m_fileSystem(fileSystem != nullptr ? fileSystem : "") {}

// Values set but not saved are dropped here: Save is the one commit point, so a clean quit
// and a crash leave the same file behind.
SqliteSettingsStore::~SqliteSettingsStore() { CloseDatabase(); }

// Connects the values in memory to the file: reads it at launch (moving it aside if it proves
// damaged, creating it if there is none) and opens it for writing. False, with the reason said
// once, when the file cannot be written now; the values stay in memory and the next save calls
// this again. A run writes only over the progress it read: when the file could not be read at
// launch (another copy of the game holds it, reading fails), or when it no longer holds what
// this run read (another program wrote it while this one could not save), the run keeps its
// progress in memory to the end and never writes the file.
bool SqliteSettingsStore::Attach() {
    std::string why;
    if (!EnsureFolder(why)) {
        SavingFails(why);
        return false;
    }
    if (!m_loaded) {
        Finding finding = Inspect();
        switch (finding.verdict) {
        case Verdict::Ready:
            if (m_opened && !finding.values.empty()) {
                // No file could be there at launch (no folder); another program made it since.
                KeepInMemory(Quoted(m_file) + " was made by another program while this run could not save");
                return false;
            }
            m_base = finding.values;
            Merge(finding.values);
            break;
        case Verdict::Empty: break;
        case Verdict::Damaged:
            if (!MoveAside(finding.why)) return false;
            break;
        case Verdict::Busy:
        case Verdict::Recover:
        case Verdict::Failing: KeepInMemory(Quoted(m_file) + " " + finding.why); return false;
        }
        m_loaded = true;
    }
    if (!OpenForWriting(why)) {
        SavingFails(Quoted(m_file) + " " + why);
        return false;
    }
    if (!m_fileIsNew && !HoldsWhatWasRead(why)) {
        CloseDatabase();
        KeepInMemory(Quoted(m_file) + " " + why);
        return false;
    }
    return true;
}

bool SqliteSettingsStore::EnsureFolder(std::string& why) {
    const fs::path  folder = m_file.parent_path();
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (!ec) return true;
    why = "cannot create the folder " + Quoted(folder) + " for " + Quoted(m_file) + " (" + ec.message() + ")";
    return false;
}

SqliteSettingsStore::Finding SqliteSettingsStore::Inspect() const {
    std::error_code       ec;
    const fs::file_status status = fs::status(m_file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        return {Verdict::Failing, "cannot be looked at (" + ec.message() + ")", {}};
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return {Verdict::Damaged, "is not a regular file", {}};
    }
    bool companions = false;
    for (const char* suffix : kCompanions) companions = companions || HasContent(WithSuffix(m_file, suffix));
    if (!fs::exists(status)) {
        bool any = false;
        for (const char* suffix : kCompanions) any = any || Exists(WithSuffix(m_file, suffix));
        // SQLite would replay a stray journal into the new file; keep it apart instead.
        if (any) return {Verdict::Damaged, "is missing but its journal files are still there", {}};
        return {Verdict::Empty, {}, {}};
    }
    if (!HasContent(m_file) && !companions) return {Verdict::Empty, {}, {}};

    // A file this program may not write is read as it is on disk: a read-only connection would
    // make its journal files beside it, read-only like the file, and those would stand in the
    // way of saving once the file can be written again.
    if (!companions && !MayWrite()) {
        Finding asIs = InspectWith(true);
        if (asIs.verdict != Verdict::Failing) return asIs;
    }
    Finding finding = InspectWith(false);
    if (finding.verdict == Verdict::Recover) {
        // A journal of a write cut short must be played back before the file can be read;
        // that is SQLite's own recovery, done by any connection that may write.
        Connection connection;
        int64_t    objects = 0;
        if (sqlite3_open_v2(m_file.c_str(), &connection.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            m_fileSystem.empty() ? nullptr : m_fileSystem.c_str()) != SQLITE_OK ||
            !QueryInt(connection.db, "SELECT count(*) FROM sqlite_schema", objects)) {
            return {Verdict::Failing,
                    std::string("cannot be recovered from its journal (") +
                        (connection.db ? sqlite3_errmsg(connection.db) : "out of memory") + ")",
                    {}};
        }
        finding = InspectWith(false);
    }
    // Reading may need to write beside the file (the journal's index); where nothing can be
    // written and no journal holds anything, the file alone is the whole truth: read it as is.
    if ((finding.verdict == Verdict::Failing || finding.verdict == Verdict::Recover) && !companions) {
        Finding asIs = InspectWith(true);
        if (asIs.verdict != Verdict::Failing) return asIs;
    }
    return finding;
}

bool SqliteSettingsStore::MayWrite() const {
    sqlite3_vfs* vfs      = sqlite3_vfs_find(m_fileSystem.empty() ? nullptr : m_fileSystem.c_str());
    int          writable = 0;
    return vfs == nullptr ||
           vfs->xAccess(vfs, m_file.c_str(), SQLITE_ACCESS_READWRITE, &writable) != SQLITE_OK ||
           writable != 0;
}

// Looks at the file through a read-only connection: nothing here can change it.
SqliteSettingsStore::Finding SqliteSettingsStore::InspectWith(bool immutable) const {
    Connection connection;
    const auto target = immutable ? FileUri(m_file, "immutable=1") : m_file.string();
    const int  flags  = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
    const int  rc     = sqlite3_open_v2(target.c_str(), &connection.db, flags,
                                   m_fileSystem.empty() ? nullptr : m_fileSystem.c_str());
    sqlite3*   db     = connection.db;
    const auto fault  = [&](int code, const std::string& what) -> Finding {
        const std::string detail = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        if (code == SQLITE_READONLY_ROLLBACK) return {Verdict::Recover, what, {}};
        switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return {Verdict::Busy, "is in use by another program", {}};
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:
        case SQLITE_MISMATCH: return {Verdict::Damaged, "is damaged (" + detail + ")", {}};
        default: return {Verdict::Failing, what + " (" + detail + ")", {}};
        }
    };
    if (rc != SQLITE_OK) return fault(db != nullptr ? sqlite3_extended_errcode(db) : rc, "cannot be opened");
    sqlite3_busy_timeout(db, m_opened ? 0 : kBusyWaitMs);
    sqlite3_extended_result_codes(db, 1);

    int64_t applicationId = 0;
    int64_t version       = 0;
    int64_t objects       = 0;
    if (!QueryInt(db, "PRAGMA application_id", applicationId) ||
        !QueryInt(db, "PRAGMA user_version", version) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) {
        return fault(sqlite3_extended_errcode(db), "cannot be read");
    }
    if (applicationId == 0 && version == 0 && objects == 0) {
        std::error_code ec;
        return {Verdict::Damaged,
                "is damaged (" + std::to_string(fs::file_size(m_file, ec)) + " bytes, but no database)",
                {}};
    }
    if (applicationId != kApplicationId) {
        return {Verdict::Damaged, "is not a settings file of this game (another program's database)", {}};
    }
    if (version < 1 || version > kFormatVersion) {
        return {Verdict::Damaged,
                "has settings format " + std::to_string(version) + ", this game reads format " +
                    std::to_string(kFormatVersion),
                {}};
    }

    Query check(db, "PRAGMA quick_check");
    if (!check.Prepared() || check.Step() != SQLITE_ROW) {
        return fault(sqlite3_extended_errcode(db), "cannot be checked");
    }
    if (const std::string result = ColumnText(check.Get(), 0); result != "ok") {
        return {Verdict::Damaged, "is damaged (" + result + ")", {}};
    }

    Query schema(db, "SELECT type, name, coalesce(sql, '') FROM sqlite_schema");
    if (!schema.Prepared()) return fault(sqlite3_extended_errcode(db), "cannot be read");
    bool table = false;
    int  step  = SQLITE_OK;
    while ((step = schema.Step()) == SQLITE_ROW) {
        const std::string type = ColumnText(schema.Get(), 0);
        const std::string name = ColumnText(schema.Get(), 1);
        const std::string sql  = ColumnText(schema.Get(), 2);
        if (type == "table" && name == "settings" && sql == kSettingsTable) {
            table = true;
        } else if (name == "settings") {
            return {Verdict::Damaged,
                    "was changed by another program (its settings table is not the one this game makes)",
                    {}};
        } else if (!(type == "index" && name == kSettingsIndex && sql.empty()) &&
                   !(type == "table" && name.rfind("sqlite_stat", 0) == 0)) {
            return {Verdict::Damaged,
                    "was changed by another program (it has the " + type + " \"" + name + "\")",
                    {}};
        }
    }
    if (step != SQLITE_DONE) return fault(sqlite3_extended_errcode(db), "cannot be read");
    if (!table) return {Verdict::Damaged, "was changed by another program (it has no settings table)", {}};

    Finding finding;
    step = ReadRows(db, true, finding.values);
    if (step != SQLITE_DONE) return fault(sqlite3_extended_errcode(db), "cannot be read");
    return finding;
}

// A row that no 32-bit setting can hold (someone edited the file) is skipped, with an error
// naming the key when `report`: one bad key must not cost the player every other one, and the
// row stays in the file until the game writes that key again. SQLITE_DONE when all was read.
int SqliteSettingsStore::ReadRows(sqlite3* db, bool report, Values& out) const {
    Query rows(db, "SELECT key, value FROM settings");
    if (!rows.Prepared()) return sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
    int step = SQLITE_OK;
    while ((step = rows.Step()) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.Get();
        if (sqlite3_column_type(row, 0) == SQLITE_NULL) {
            if (report)
                Log::Error("stored settings: " + Quoted(m_file) +
                           " has a setting without a key; ignoring it");
            continue;
        }
        const std::string key   = ColumnText(row, 0);
        const int64_t     value = sqlite3_column_int64(row, 1);
        if (sqlite3_column_type(row, 1) != SQLITE_INTEGER || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            if (report) {
                Log::Error("stored settings: key \"" + key + "\" in " + Quoted(m_file) + " holds \"" +
                           ColumnText(row, 1) + "\", not a 32-bit whole number; ignoring it");
            }
            continue;
        }
        out.insert_or_assign(key, Entry{static_cast<int32_t>(value), false});
    }
    return step;
}

// With the file open for writing (and locked to this game): whether it still holds what this
// run read from it. Anything else was written by another program meanwhile, and this run's
// values, which started from what it read, must not go over it.
bool SqliteSettingsStore::HoldsWhatWasRead(std::string& why) const {
    Values now;
    if (ReadRows(m_db, false, now) != SQLITE_DONE) {
        why = std::string("cannot be read (") + sqlite3_errmsg(m_db) + ")";
        return false;
    }
    const bool same =
        std::equal(now.begin(), now.end(), m_base.begin(), m_base.end(), [](const auto& a, const auto& b) {
            return a.first == b.first && a.second.value == b.second.value;
        });
    if (!same) why = "was changed by another program while this run could not save";
    return same;
}

// Opens the file for writing, creating it (and its table) when there is none. The file was
// inspected before, so it is ours or new.
bool SqliteSettingsStore::OpenForWriting(std::string& why) {
    CloseDatabase();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_file.c_str(), &m_db, flags,
                        m_fileSystem.empty() ? nullptr : m_fileSystem.c_str()) != SQLITE_OK) {
        why = std::string("cannot be opened for writing (") +
              (m_db ? sqlite3_errmsg(m_db) : "out of memory") + ")";
        CloseDatabase();
        return false;
    }
    sqlite3_busy_timeout(m_db, m_opened ? 0 : kBusyWaitMs);
    // Before the first read, so that the write-ahead journal keeps its index in memory and a
    // save takes and drops no lock: the file belongs to this game while it runs.
    sqlite3_exec(m_db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        why = "is read-only";
        CloseDatabase();
        return false;
    }
    int64_t objects = 0;
    if (!QueryInt(m_db, "SELECT count(*) FROM sqlite_schema", objects) ||
        (objects == 0 && sqlite3_exec(m_db, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK)) {
        why = std::string("cannot be written (") + sqlite3_errmsg(m_db) + ")";
        CloseDatabase();
        return false;
    }
    m_fileIsNew = objects == 0;
    if (m_fileIsNew) MarkAllDirty(); // a new file holds nothing yet
    if (!Prepare(why)) {
        CloseDatabase();
        return false;
    }
    // The lock is taken now and kept until the file closes, so that no other program comes to
    // hold the file between now and the first save.
    if (sqlite3_exec(m_db, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("cannot be locked for this game (") + sqlite3_errmsg(m_db) + ")";
        CloseDatabase();
        return false;
    }
    return true;
}

// The browser build copies the file to IndexedDB between frames, one file after another: with
// a rollback journal the database file alone is complete between two saves, where a
// write-ahead journal would need both files copied at the same moment (docs/web.md).
#ifdef __EMSCRIPTEN__
constexpr const char* kJournalMode = "delete";
#else
constexpr const char* kJournalMode = "wal";
#endif

bool SqliteSettingsStore::Prepare(std::string& why) {
    Query journal(m_db, (std::string("PRAGMA journal_mode = ") + kJournalMode).c_str());
    if (journal.Prepared() && journal.Step() == SQLITE_ROW && ColumnText(journal.Get(), 0) != kJournalMode) {
        Log::Info("stored settings: " + Quoted(m_file) +
                  " cannot use a write-ahead journal here; saves are slower");
    }
    sqlite3_wal_autocheckpoint(m_db, kJournalMostPages);
    if (sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        !PrepareKept(m_db, "BEGIN IMMEDIATE", m_begin) ||
        !PrepareKept(m_db,
                     "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     m_upsert) ||
        !PrepareKept(m_db, "COMMIT", m_commit) || !PrepareKept(m_db, "ROLLBACK", m_rollback)) {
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
        SavingFails(problem + "; found no free name to move it aside, so it stays untouched");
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
            SavingFails(text);
            return false;
        }
        moved.append(" ").append(Quoted(from));
    }
    const std::string text = problem + "; moved it to " + Quoted(aside) + " and started from defaults";
    m_openProblem          = m_openProblem.empty() ? text : m_openProblem + "; " + text;
    Log::Error("stored settings: " + text);
    return true;
}

// What the file holds goes under what was set in this session (which is newer).
void SqliteSettingsStore::Merge(Values& fromFile) {
    for (auto& [key, entry] : fromFile) {
        const auto it = m_values.find(key);
        if (it == m_values.end()) {
            m_values.emplace(key, entry);
        } else if (!it->second.dirty) {
            it->second.value = entry.value;
        }
    }
}

void SqliteSettingsStore::MarkAllDirty() {
    for (auto& item : m_values) {
        if (item.second.dirty) continue;
        item.second.dirty = true;
        m_dirty.push_back(&item);
    }
}

void SqliteSettingsStore::CloseDatabase() {
    for (sqlite3_stmt** stmt : {&m_begin, &m_upsert, &m_commit, &m_rollback}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (m_db == nullptr) return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// For the rest of the run nothing is written: said once, and every save returns false.
void SqliteSettingsStore::KeepInMemory(const std::string& why) {
    m_keptInMemory = true;
    m_saveProblem  = why + "; this run keeps its progress in memory only and never writes over that file";
    Log::Error("stored settings: " + m_saveProblem);
}

// Said once per run of failures, since the game saves after every coin.
void SqliteSettingsStore::SavingFails(const std::string& why) {
    if (m_saveProblem.empty()) {
        Log::Error("stored settings: " + why +
                   "; progress is kept in memory and saved as soon as the file can be written");
    }
    m_saveProblem = why;
}

void SqliteSettingsStore::SavingWorks() {
    if (m_saveProblem.empty()) return;
    Log::Info("stored settings: saving to " + Quoted(m_file) + " works again");
    m_saveProblem.clear();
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

// The values stay marked until a save succeeds, so a failed save loses nothing: the next one
// writes them again.
bool SqliteSettingsStore::Save() {
    if (m_keptInMemory) return false;
    if (m_db == nullptr && !Attach()) return false;
    if (m_dirty.empty()) {
        SavingWorks();
        return true;
    }
    sqlite3_busy_timeout(m_db, m_saveProblem.empty() ? kBusyWaitMs : 0);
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
        const std::string message = sqlite3_errmsg(m_db);
        if (sqlite3_get_autocommit(m_db) == 0) {
            sqlite3_step(m_rollback);
            sqlite3_reset(m_rollback);
        }
        SavingFails("cannot save to " + Quoted(m_file) + " (" + message + ")");
        return false;
    }
    for (Values::value_type* item : m_dirty) item->second.dirty = false;
    m_dirty.clear();
    SavingWorks();
    return true;
}

// A passive checkpoint: SQLite copies the journal's pages into the file and flushes both, and
// the next save starts the journal over from its beginning. Nothing is lost when it fails: the
// pages stay in the journal, and the next open plays them back.
void SqliteSettingsStore::Settle() {
    if (m_db == nullptr) return;
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK) {
        Log::Error("stored settings: cannot fold the journal into " + Quoted(m_file) + " (" +
                   sqlite3_errmsg(m_db) + "); the saves stay in the journal beside it");
    }
}

} // namespace gym
