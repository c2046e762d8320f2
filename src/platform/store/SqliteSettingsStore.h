// SqliteSettingsStore: stored settings in one SQLite file, the store of a real install.
// Every value is read into memory when the file opens; Set only touches memory and marks the
// key, and Save writes the marked keys in one short transaction (WAL journal, normal sync, the
// file locked to this game while it is open), so a save after every coin stays cheap.
//
// Failures are told apart from damage. A file is checked through a read-only connection, so
// checking never changes it; only a file proven damaged or not ours (another program's
// database, or ours changed in its layout) is moved aside, untouched, and the game starts from
// defaults in a fresh file. A file that cannot be read or written right now (a full disk, a
// read-only file or folder, another program holding it) is read as far as it can be and left
// where it is: the game plays on in memory, says so once, and every later save tries the file
// again, writing everything set meanwhile once it can. A run writes only over what it read: a
// file it could not read at launch (another copy of the game holds it) or that another program
// wrote meanwhile is never written by it; that run keeps its progress in memory to the end.
// Used from the main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gym {

class SqliteSettingsStore final : public SettingsStore {
public:
    // Never null. Problems are logged as errors and described by OpenProblem() and
    // SaveProblem(). `fileSystem` names a registered SQLite file system to go through instead
    // of the default one (tests use it to make a disk fail on purpose).
    static std::unique_ptr<SqliteSettingsStore> Open(const std::filesystem::path& file,
                                                     const char*                  fileSystem = nullptr);

    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&)            = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    std::optional<int32_t> Find(std::string_view key) const override;
    void                   Set(std::string_view key, int32_t value) override;
    bool                   Save() override;
    void                   Settle() override;
    const std::string&     SaveProblem() const override { return m_saveProblem; }

    const std::filesystem::path& File() const { return m_file; }
    // True while the file is open for writing; false while values last only in memory.
    bool IsFileBacked() const { return m_db != nullptr; }
    // What opening found wrong (for telling the player); empty after a clean open.
    const std::string& OpenProblem() const { return m_openProblem; }

private:
    struct Entry {
        int32_t value = 0;
        bool    dirty = false;
    };
    using Values = std::map<std::string, Entry, std::less<>>;

    // What looking at the file found.
    enum class Verdict {
        Ready,   // a settings file of ours, read
        Empty,   // nothing there yet
        Damaged, // proven damaged or not ours: to be moved aside
        Busy,    // held by another program
        Failing, // could not be read (input/output failure); nothing proven about its content
        Recover, // a journal of an interrupted write has to be played back first
    };
    struct Finding {
        Verdict     verdict = Verdict::Ready;
        std::string why;
        Values      values;
    };

    SqliteSettingsStore(std::filesystem::path file, const char* fileSystem);

    bool    Attach();
    bool    EnsureFolder(std::string& why);
    Finding Inspect() const;
    Finding InspectWith(bool immutable) const;
    bool    MayWrite() const;
    bool    OpenForWriting(std::string& why);
    bool    Prepare(std::string& why);
    bool    MoveAside(const std::string& why);
    int     ReadRows(sqlite3* db, bool report, Values& out) const;
    bool    HoldsWhatWasRead(std::string& why) const;
    void    Merge(Values& fromFile);
    void    MarkAllDirty();
    void    CloseDatabase();
    void    SavingFails(const std::string& why);
    void    KeepInMemory(const std::string& why);
    void    SavingWorks();

    std::filesystem::path            m_file;
    std::string                      m_fileSystem; // empty: SQLite's default
    std::string                      m_openProblem;
    std::string                      m_saveProblem; // set while values are not reaching the file
    sqlite3*                         m_db       = nullptr;
    sqlite3_stmt*                    m_begin    = nullptr;
    sqlite3_stmt*                    m_upsert   = nullptr;
    sqlite3_stmt*                    m_commit   = nullptr;
    sqlite3_stmt*                    m_rollback = nullptr;
    Values                           m_values;
    std::vector<Values::value_type*> m_dirty;          // set since the last successful save
    bool                             m_loaded = false; // the file's values are read (or there were none)
    bool                             m_opened = false; // the first attempt is over
    Values                           m_base;           // what the file held when this run read it
    bool                             m_fileIsNew    = false; // the file was created by this run's open
    bool                             m_keptInMemory = false; // the file could not be read: never written
};

} // namespace gym
