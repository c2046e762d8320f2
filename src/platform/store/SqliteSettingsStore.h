// SqliteSettingsStore: stored settings in one SQLite file, the store of a real install.
// Every value is read into memory when the file opens; Set only touches memory and marks the
// key, and Save writes the marked keys in one short transaction (WAL journal, normal sync), so
// a save after every coin stays cheap. A file that is damaged, unreadable or not ours is moved
// aside untouched and the game starts from defaults in a fresh file; when no file can be made
// at all the store keeps working in memory for the session. Used from the main thread only.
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
    // Never null. Problems are logged as errors and described by OpenProblem().
    static std::unique_ptr<SqliteSettingsStore> Open(const std::filesystem::path& file);

    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&)            = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    std::optional<int32_t> Find(std::string_view key) const override;
    void                   Set(std::string_view key, int32_t value) override;
    bool                   Save() override;

    const std::filesystem::path& File() const { return m_file; }
    // False when no file could be opened or created: values last only for this session.
    bool IsFileBacked() const { return m_db != nullptr; }
    // What went wrong while opening (for telling the player); empty after a clean open.
    const std::string& OpenProblem() const { return m_openProblem; }

private:
    struct Entry {
        int32_t value = 0;
        bool    dirty = false;
    };
    using Values = std::map<std::string, Entry, std::less<>>;

    // What opening an existing file found.
    enum class Probe { Ready, Missing, Unusable, InUse };

    explicit SqliteSettingsStore(std::filesystem::path file);

    void  OpenOrRecover();
    bool  EnsureFolder();
    Probe OpenExisting(std::string& why);
    Probe Verify(std::string& why);
    Probe LoadValues(std::string& why);
    Probe Failed(const char* what, std::string& why) const;
    bool  CreateFresh(std::string& why);
    bool  Configure(std::string& why);
    bool  MoveAside(const std::string& why);
    void  CloseDatabase(bool checkpoint);
    void  WorkInMemory(const std::string& why);
    void  ReportSaveFailure();

    std::filesystem::path            m_file;
    std::string                      m_openProblem;
    sqlite3*                         m_db       = nullptr;
    sqlite3_stmt*                    m_begin    = nullptr;
    sqlite3_stmt*                    m_upsert   = nullptr;
    sqlite3_stmt*                    m_commit   = nullptr;
    sqlite3_stmt*                    m_rollback = nullptr;
    Values                           m_values;
    std::vector<Values::value_type*> m_dirty;                  // set since the last successful save
    bool                             m_saveFailing    = false; // said once per run of failures
    bool                             m_reportedNoFile = false; // said once per session
};

} // namespace gym
