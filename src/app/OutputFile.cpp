/*
 * Tells whether an output path would hit a file the game keeps, and replaces a file's content in
 * one step. The checks only look at the disk and all rest on NamesFile, which compares files by
 * identity first and by resolved path second. WriteOutputFile does not call them, so a caller has
 * to ask before it writes.
 */
#include "app/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace gym {

namespace {

// The journal files SQLite keeps beside a database belong to it.
constexpr const char* kStoreFiles[] = {"", "-wal", "-shm", "-journal"};

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// write may take only part of the bytes, so the rest is offered again: of 10 bytes with 4 taken, 6
// remain. On false, errno holds the reason for the caller's message, which is why a write of 0
// bytes sets one.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool NamesFile(const fs::path& output, const fs::path& file) {
    std::error_code same;
    // Identity catches hard links but needs files that exist; an output not yet written is left to
    // the comparison of resolved paths below.
    if (fs::equivalent(output, file, same) && !same) return true;
    std::error_code ec;
    const fs::path  out = fs::weakly_canonical(fs::absolute(output, ec), ec);
    std::error_code canon;
    const fs::path  real = fs::weakly_canonical(fs::absolute(file, canon), canon);
    return !ec && !canon && out == real;
}

bool NamesStoredProgress(const fs::path& output, const fs::path& store) {
    for (const char* suffix : kStoreFiles) {
        if (NamesFile(output, store.string() + suffix)) return true;
    }
    return false;
}

bool NamesKeptAsideStore(const fs::path& output, const fs::path& store) {
    // The store's folder is searched, so that any name of a kept copy is found, links included.
    const std::string prefix = store.filename().string() + ".damaged-";
    const fs::path    folder = store.has_parent_path() ? store.parent_path() : fs::path(".");
    std::error_code   ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const size_t digits = name.find_first_not_of("0123456789", prefix.size());
        if (digits == prefix.size()) continue; // no number
        // For progress.db.damaged-12-wal the rest is -wal, a known suffix. When the digits run to
        // the end of the name the search gives npos, which min turns into the name's length, so
        // the rest is empty and matches the first suffix.
        const std::string_view rest = std::string_view(name).substr(std::min(digits, name.size()));
        bool                   kept = false;
        for (const char* suffix : kStoreFiles) kept = kept || rest == suffix;
        if (kept && NamesFile(output, it->path())) return true;
    }
    return false;
}

bool WriteOutputFile(const fs::path& path, std::string_view bytes, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = Quoted(path) + ": " + why;
        return false;
    };
    std::error_code       ec;
    const fs::file_status status = fs::status(path, ec); // through links
    const bool            exists = !ec && fs::exists(status);
    if (exists && fs::is_directory(status)) return fail("is a folder");

    if (exists && !fs::is_regular_file(status)) {
        // A device or a pipe: nothing to rename into place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail(std::strerror(errno));
        const bool written = WriteAll(fd, bytes);
        // close may overwrite errno, so the write's own reason is kept first.
        const int  saved   = errno;
        if (::close(fd) != 0 && written) return fail(std::strerror(errno));
        return written ? true : fail(std::strerror(saved));
    }

    // The new file goes beside the one it replaces (a link's target), so the rename stays on
    // one file system and is all or nothing.
    std::error_code linkError;
    const fs::path  target = exists ? fs::canonical(path, linkError) : path;
    if (linkError) return fail(linkError.message());
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string    temp   = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the XXXXXX inside `temp` itself, which from here on holds the real name
    // that rename and unlink need.
    const int      fd     = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(std::string("cannot create a file in ") + Quoted(folder) + " (" + std::strerror(errno) +
                    ")");
    // The permissions a plain create would give, or the replaced file's own.
    mode_t mode = 0;
    if (exists) {
        mode = static_cast<mode_t>(status.permissions() & fs::perms::mask);
    } else {
        // umask can be read only by setting it, so the old value is put back at once. A mask of
        // 022 gives the new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp opens the file to its owner alone, hence the fchmod. `why` has a meaning only when
    // `ok` is false.
    bool ok  = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    int  why = errno;
    // A write error may show up only at close, so a failed close also stops the rename and the old
    // file stays.
    if (::close(fd) != 0 && ok) {
        ok  = false;
        why = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok  = false;
        why = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(std::strerror(why));
    }
    return true;
}

} // namespace gym
