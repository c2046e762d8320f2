// FaultyDisk: an SQLite file system for tests that passes everything to the real one except
// the faults switched on, so that a store can meet a full disk, a read-only file or folder and
// failing reads deterministically, whoever runs the tests (file permissions do not stop root).
// Give its Name() to SqliteSettingsStore::Open. One at a time.
#pragma once

#include <sqlite3.h>

namespace gym {

class FaultyDisk {
public:
    FaultyDisk();  // registers the file system (not as the default)
    ~FaultyDisk(); // unregisters it
    FaultyDisk(const FaultyDisk&)            = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    static const char* Name() { return "gym-faulty-disk"; }

    bool full           = false; // writing past a file's end fails as on a full disk
    bool readOnlyFiles  = false; // existing databases open read-only, as for a file without write permission
    bool readOnlyFolder = false; // no file can be created or deleted beside the database
    bool failReads      = false; // reading a database fails with an input/output error
    int  syncs          = 0;     // flushes to the disk asked for so far (not a fault: counted)

    void Heal() { full = readOnlyFiles = readOnlyFolder = failReads = false; }

private:
    sqlite3_vfs  m_vfs{};
    sqlite3_vfs* m_real = nullptr;
};

} // namespace gym
