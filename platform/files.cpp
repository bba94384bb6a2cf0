#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fatal.h"

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
    std::string exact = dir + name;
    if (FileExists(exact)) return exact;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return exact;
    std::string found = exact;
    while (struct dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = dir + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

bool DirectoryOfPathExists(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            close(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

namespace {

// Writes the new contents into a file of its own and fsyncs it; false with
// errno set on failure (the descriptor is closed then).
bool FillFile(int fd, mode_t mode, std::string_view data) {
    if (fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) && fsync(fd) == 0) return true;
    int e = errno;
    close(fd);
    errno = e;
    return false;
}

// The new contents as an unnamed file in `dir`, given the name `tmp` only
// once it is whole, so a door killed while writing leaves nothing behind.
// False where the file system has no unnamed files (or /proc is missing).
bool WriteUnnamed(const std::string& dir, const std::string& tmp, mode_t mode, std::string_view data) {
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 || !FillFile(fd, mode, data)) return false;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    bool linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
    close(fd);
    return linked;
}

[[noreturn]] void FailReplacing(const std::string& tmp, int err) {
    unlink(tmp.c_str());
    RunTimeErrorFromErrno(err, 101);
}

}  // namespace

void ReplaceFileWhole(const std::string& given, std::string_view data) {
    // Replace what a link points at, not the link, and keep the old file's
    // permissions, so a sysop's layout survives the rename.
    std::string path = given;
    mode_t mode = 0644;
    struct stat st {};
    if (lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(given.c_str(), nullptr)) {
            path = real;
            free(real);
        }
    }
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    if (!WriteUnnamed(dir, tmp, mode, data)) {
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) RunTimeErrorFromErrno(errno, 101);
        if (!FillFile(fd, mode, data)) FailReplacing(tmp, errno);
        if (close(fd) != 0) FailReplacing(tmp, errno);
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) FailReplacing(tmp, errno);
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    size_t eof = text.find('\x1a');
    if (eof != std::string_view::npos) text = text.substr(0, eof);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        size_t end = nl;
        if (end > start && text[end - 1] == '\r') --end;
        lines.emplace_back(text.substr(start, end - start));
        start = nl + 1;
    }
    return lines;
}

namespace {

bool SetLock(int fd, short type, int64_t start, int64_t length, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        return false;
    }
}

}  // namespace

bool TryLockRange(int fd, int64_t start, int64_t length, bool exclusive) {
    return SetLock(fd, exclusive ? F_WRLCK : F_RDLCK, start, length, false);
}

void LockRangeWait(int fd, int64_t start, int64_t length, bool exclusive) {
    if (!SetLock(fd, exclusive ? F_WRLCK : F_RDLCK, start, length, true)) RunTimeErrorFromErrno(errno, 101);
}

void UnlockRange(int fd, int64_t start, int64_t length) { SetLock(fd, F_UNLCK, start, length, false); }

bool WriteAllAt(int fd, const void* data, size_t length, int64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = pwrite(fd, p, length, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n, length -= static_cast<size_t>(n), offset += n;
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n, length -= static_cast<size_t>(n);
    }
    return true;
}

long ReadAt(int fd, void* data, size_t length, int64_t offset) {
    for (;;) {
        ssize_t n = pread(fd, data, length, offset);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}
