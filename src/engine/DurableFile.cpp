/*
 * Replaces, sets aside and reads files, arranged so that a crash during a write leaves the old
 * content or the new, not a mix. WriteAtomically fills and flushes a temporary file, renames it
 * over the target and then flushes the folder; MoveAside keeps an existing file under a free name.
 * Failures in these come back as false with a message in error. WriteAtomically refuses symbolic
 * links, so a path that may be one goes through ResolveLinks first.
 */
#include "engine/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace engine::durable {

namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    // A bare file name has an empty parent, which could not be opened as a folder.
    return parent.empty() ? "." : parent.string();
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

bool WriteAll(int fd, std::string_view content) {
    size_t written = 0;
    while (written < content.size()) {
        // write may take fewer bytes than asked, so the loop continues behind them; a signal that
        // arrives before any were taken repeats the call.
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}

}  // namespace

std::string SizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string ErrnoText(int error) { return std::strerror(error); }

// A rename is sure to outlast a power cut only once the folder holding the name is flushed. A
// folder that cannot be opened is passed over without an error.
void SyncFolder(const std::string& file) {
    const int dirFd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// Follows symbolic links from path to the file they finally name, which may not exist yet (a link made
// before the first save). Whatever stops the walk (no such file, no permission) is for the caller's
// own look at the result to report.
bool ResolveLinks(const std::string& path, std::string& target, std::string& error) {
    fs::path current = path;
    // The limit ends a circle of links, such as a to b to a.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            // The folders on the way are resolved too (a link's ".." is taken in the folder the link
            // sits in), so messages and the kept-aside name show the file's real place.
            std::error_code ec;
            const fs::path real = fs::weakly_canonical(current, ec);
            target = ec ? current.string() : real.string();
            return true;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            error = "cannot follow the link " + current.string() + ": " + ec.message();
            return false;
        }
        // A relative link counts from the folder it sits in: /a/save pointing to ../b/save gives
        // /a/../b/save.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = "too many symbolic links from " + path;
    return false;
}

std::string KindName(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}


bool MoveAside(const std::string& file, const std::string& label, std::string& aside, std::string& error) {
    const std::string base = file + "." + label + "-" + TimeStamp();
    // The stamp has one-second steps, so a second file in the same second takes "-2", and so on up
    // to "-100".
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // The test and the rename are one step, so a name taken meanwhile gives EEXIST instead of
        // being overwritten.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            aside = candidate;
            SyncFolder(file);
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without a no-replace rename: a hard link cannot replace anything either.
            if (::link(file.c_str(), candidate.c_str()) == 0) {
                ::unlink(file.c_str());
                aside = candidate;
                SyncFolder(file);
                return true;
            }
            if (errno == EEXIST) continue;
        }
        error = ErrnoText();
        return false;
    }
    error = "every name for it is taken";
    return false;
}


bool WriteAtomically(const std::string& path, std::string_view content, std::string& error) {
    struct stat existing {};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = path + " is " + KindName(existing.st_mode) + ", which is not replaced";
        return false;
    }
    const fs::path target(path);
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot create its folder: " + ec.message();
            return false;
        }
    }
    // Placed beside the target, because a rename replaces a file in one step only within one file
    // system. mkostemp fills in the six X's in place.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file beside " + path + ": " + ErrnoText();
        return false;
    }
    // From here a failure only clears ok, so the descriptor is still closed and the temporary file
    // removed.
    bool ok = true;
    // The new file keeps the old one's permissions.
    if (::fchmod(fd, exists ? (existing.st_mode & 07777) : 0644) != 0) {
        error = "cannot set the permissions of " + temporary + ": " + ErrnoText();
        ok = false;
    }
    if (ok && !WriteAll(fd, content)) {
        error = "cannot write " + temporary + ": " + ErrnoText();
        ok = false;
    }
    // Comes before the rename: otherwise a crash could leave the final name on a file whose bytes
    // had not reached the disk.
    if (ok && ::fsync(fd) != 0) {
        error = "cannot flush " + temporary + ": " + ErrnoText();
        ok = false;
    }
    // close stands first so that it runs after a failure too; testing ok keeps the earlier
    // message.
    if (::close(fd) != 0 && ok) {
        error = "cannot close " + temporary + ": " + ErrnoText();
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace the file: " + ErrnoText();
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(path);
    return true;
}

bool ReadRegularFile(const std::string& file, size_t maxBytes, const std::string& what, std::string& text,
                     std::string& error, bool& notRegular) {
    notRegular = false;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; O_NOCTTY keeps a terminal
    // from becoming the process's controlling one.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be read: " + ErrnoText();
        return false;
    }
    struct stat st {};
    // Asks the open descriptor, so the file tested is the one read even if the name changes
    // meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notRegular = true;
        error = "is " + KindName(st.st_mode) + ", not " + what;
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot be read: " + ErrnoText();
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        // Tested after each read, so text passes the limit by at most one buffer, and a file of
        // exactly maxBytes is accepted.
        if (text.size() > maxBytes) {
            error = "is larger than " + SizeText(maxBytes);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace engine::durable
