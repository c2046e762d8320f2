/*
 * Puts a SQLite VFS in front of the default one and makes chosen operations fail, to imitate a
 * full, read-only or unreadable disk. The constructor registers it; SQLite then calls Open(),
 * which opens the real file and installs kMethods, so that later calls on the file pass through
 * the wrappers here to the real methods. The switches on FaultyDisk are looked up during each
 * affected call, so changing one also affects files already open, except that readOnlyFiles acts
 * on opening and on access checks.
 */
#include "FaultyDisk.h"

#include <new>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace gym {

namespace {

// SQLite allocates szOsFile bytes per file: this struct, with the real VFS's file object right
// behind it, where Real() points. base must stay the first member, because Of() casts SQLite's
// pointer straight back to this type.
struct FaultyFile {
    sqlite3_file base;
    FaultyDisk*  disk;
    std::string* path; // null for SQLite's nameless temporary files
    int          flags;

    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultyFile& Of(sqlite3_file* file) { return *reinterpret_cast<FaultyFile*>(file); }

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

int Close(sqlite3_file* file) {
    FaultyFile& f  = Of(file);
    const int   rc = f.Real()->pMethods->xClose(f.Real());
    delete f.path;
    f.path = nullptr;
    return rc;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    FaultyFile& f = Of(file);
    // Hits the main database alone; journal and WAL files can still be read.
    if (f.disk->failReads && (f.flags & SQLITE_OPEN_MAIN_DB) != 0) return SQLITE_IOERR_READ;
    return f.Real()->pMethods->xRead(f.Real(), out, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    FaultyFile& f = Of(file);
    if (f.disk->full) {
        sqlite3_int64 size = 0;
        f.Real()->pMethods->xFileSize(f.Real(), &size);
        // A full disk still takes writes within the present size. In a 4096-byte file, 4096 bytes
        // at offset 0 pass, but at offset 4096 they would end at 8192 and are refused.
        if (offset + amount > size) return SQLITE_FULL;
    }
    return f.Real()->pMethods->xWrite(f.Real(), data, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    FaultyFile& f = Of(file);
    if (f.disk->full) {
        sqlite3_int64 now = 0;
        f.Real()->pMethods->xFileSize(f.Real(), &now);
        // Shrinking needs no space and goes through.
        if (size > now) return SQLITE_FULL;
    }
    return f.Real()->pMethods->xTruncate(f.Real(), size);
}

int Sync(sqlite3_file* file, int flags) {
    FaultyFile& f = Of(file);
    // Counted before the real call, so a sync that fails counts too.
    ++f.disk->syncs;
    return f.Real()->pMethods->xSync(f.Real(), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Of(file).Real()->pMethods->xFileSize(Of(file).Real(), size);
}
int Lock(sqlite3_file* file, int level) { return Of(file).Real()->pMethods->xLock(Of(file).Real(), level); }
int Unlock(sqlite3_file* file, int level) {
    return Of(file).Real()->pMethods->xUnlock(Of(file).Real(), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Of(file).Real()->pMethods->xCheckReservedLock(Of(file).Real(), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Of(file).Real()->pMethods->xFileControl(Of(file).Real(), op, arg);
}
int SectorSize(sqlite3_file* file) { return Of(file).Real()->pMethods->xSectorSize(Of(file).Real()); }
int DeviceCharacteristics(sqlite3_file* file) {
    return Of(file).Real()->pMethods->xDeviceCharacteristics(Of(file).Real());
}

// The index beside a database in WAL mode: it has to be created and grown like any file.
int ShmMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** out) {
    FaultyFile& f = Of(file);
    if (f.path != nullptr && (f.disk->full || f.disk->readOnlyFolder)) {
        const std::string shm = *f.path + "-shm";
        // An index that exists can still be mapped; a missing one would have to be created in the
        // folder.
        if (f.disk->readOnlyFolder && !Exists(shm)) return SQLITE_CANTOPEN;
        if (f.disk->full && extend != 0) {
            // Regions count from 0, so region 1 of 32768 bytes needs a file of 65536. If the file
            // is already that long, mapping takes no new space and is allowed.
            const auto  needed = static_cast<sqlite3_int64>(region + 1) * regionSize;
            struct stat info {};
            if (::stat(shm.c_str(), &info) != 0 || info.st_size < needed) return SQLITE_IOERR_SHMSIZE;
        }
    }
    return f.Real()->pMethods->xShmMap(f.Real(), region, regionSize, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Of(file).Real()->pMethods->xShmLock(Of(file).Real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Of(file).Real()->pMethods->xShmBarrier(Of(file).Real()); }
int  ShmUnmap(sqlite3_file* file, int deleteFlag) {
     return Of(file).Real()->pMethods->xShmUnmap(Of(file).Real(), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Of(file).Real()->pMethods->xFetch(Of(file).Real(), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Of(file).Real()->pMethods->xUnfetch(Of(file).Real(), offset, page);
}

// Version 3 promises SQLite the shared-memory and xFetch entries, so they must be filled in, in
// the order of its struct.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

// Slot 1 of pAppData holds the real VFS and slot 0 the FaultyDisk, an order shared with the
// constructor.
sqlite3_vfs* RealOf(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(static_cast<void**>(vfs->pAppData)[1]);
}
FaultyDisk* DiskOf(sqlite3_vfs* vfs) {
    return static_cast<FaultyDisk*>(static_cast<void**>(vfs->pAppData)[0]);
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyDisk* disk  = DiskOf(vfs);
    FaultyFile& f     = Of(file);
    // SQLite calls xClose only if pMethods is set. It stays null until the real open succeeds, and
    // path is allocated after that too, so a failed open leaves nothing for Close() to free.
    f.base.pMethods   = nullptr;
    f.disk            = disk;
    f.path            = nullptr;
    const bool exists = name != nullptr && Exists(name);
    if (name != nullptr && disk->readOnlyFolder && !exists && (flags & SQLITE_OPEN_CREATE) != 0) {
        return SQLITE_CANTOPEN;
    }
    if (exists && (disk->readOnlyFiles && (flags & SQLITE_OPEN_MAIN_DB) != 0) &&
        (flags & SQLITE_OPEN_READWRITE) != 0) {
        // The main database still opens, but for reading only, and outFlags passes on the mode the
        // real open reports. The MAIN_DB bit survives, which Read() relies on.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    f.flags             = flags;
    int       realFlags = 0;
    const int rc        = RealOf(vfs)->xOpen(RealOf(vfs), name, f.Real(), flags, &realFlags);
    if (outFlags != nullptr) *outFlags = realFlags;
    if (rc != SQLITE_OK) return rc;
    if (name != nullptr) f.path = new std::string(name);
    f.base.pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    if (DiskOf(vfs)->readOnlyFolder) return SQLITE_IOERR_DELETE;
    return RealOf(vfs)->xDelete(RealOf(vfs), name, syncDir);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    const int rc = RealOf(vfs)->xAccess(RealOf(vfs), name, flags, out);
    // Changes the answer about write access alone; a check for existence keeps the real result.
    if (rc == SQLITE_OK && flags == SQLITE_ACCESS_READWRITE && DiskOf(vfs)->readOnlyFiles) *out = 0;
    return rc;
}

// Forwarded so that the real function receives its own VFS and not the altered copy.
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return RealOf(vfs)->xFullPathname(RealOf(vfs), name, size, out);
}

} // namespace

FaultyDisk::FaultyDisk() : m_real(sqlite3_vfs_find(nullptr)) {
    static void* context[2];
    context[0]          = this;
    context[1]          = m_real;
    // Copying first keeps the real entries for whatever is not replaced below, such as xSleep.
    m_vfs               = *m_real;
    m_vfs.pNext         = nullptr;
    m_vfs.zName         = Name();
    m_vfs.pAppData      = context;
    m_vfs.szOsFile      = static_cast<int>(sizeof(FaultyFile)) + m_real->szOsFile;
    m_vfs.xOpen         = Open;
    m_vfs.xDelete       = Delete;
    m_vfs.xAccess       = Access;
    m_vfs.xFullPathname = FullPathname;
    // The 0 leaves the default VFS in place, so a connection gets this one only by asking for its
    // name.
    sqlite3_vfs_register(&m_vfs, 0);
}

// Connections opened through this VFS must be closed before, as their files point to this object.
FaultyDisk::~FaultyDisk() { sqlite3_vfs_unregister(&m_vfs); }

} // namespace gym
