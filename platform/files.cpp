#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    struct stat st {};
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking writer (ENXIO), a
        // directory any writer (EISDIR): both are refused as what they are.
        int err = errno;
        errno = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? EACCES : err;
        return -1;
    }
    int err = 0;
    if (fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = EACCES;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
    if (err == 0) return fd;
    close(fd);
    errno = err;
    return -1;
}

bool ReadWholeFd(int fd, std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    bool read = ReadWholeFd(fd, out);
    int err = errno;
    close(fd);
    errno = err;
    return read;
}

namespace {

struct FilesState {
    // The tag naming this process's temporaries (see SplitTag); worked out
    // once per process (a forked child names its own).
    std::string ownerTag;
    pid_t taggedPid = 0;
};
FilesState Files;

// The first 8 hex digits of this boot's id, "" when it cannot be read.
std::string BootId() {
    std::string id;
    int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return id;
    bool read = ReadWholeFd(fd, id);
    close(fd);
    std::string hex;
    for (char c : read ? id : std::string())
        if (std::isxdigit(static_cast<unsigned char>(c)) && hex.size() < 8) hex += c;
    return hex.size() == 8 ? hex : std::string();
}

struct ProcessStat {
    char state;
    unsigned long long startTicks;  // clock ticks after boot
};

// From /proc/PID/stat; false with errno set when it cannot be read.
bool ReadProcessStat(pid_t pid, ProcessStat& out) {
    std::string text;
    if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", text)) return false;
    // The command name in parentheses may hold anything: fields are counted
    // from after its last ")". State is field 3, the start time field 22.
    size_t paren = text.rfind(')');
    if (paren == std::string::npos) {
        errno = EINVAL;
        return false;
    }
    const char* p = text.c_str() + paren + 1;
    char* end = nullptr;
    while (*p == ' ') ++p;
    out.state = *p;
    for (int field = 3; field < 22 && *p; ++field) {
        p = std::strchr(p, ' ');
        if (!p) break;
        ++p;
    }
    out.startTicks = p ? std::strtoull(p, &end, 10) : 0;
    if (!p || end == p) {
        errno = EINVAL;
        return false;
    }
    return true;
}

// The process id namespace's number: ids mean something only inside it.
std::string PidNamespace() {
    struct stat st {};
    return stat("/proc/self/ns/pid", &st) == 0 ? std::to_string(st.st_ino) : std::string("0");
}

const std::string& OwnerTag() {
    if (Files.taggedPid != getpid()) {
        Files.taggedPid = getpid();
        ProcessStat self{};
        std::string boot = BootId();
        if (boot.empty() || !ReadProcessStat(getpid(), self)) boot = "0", self.startTicks = 0;
        Files.ownerTag = boot + "-" + PidNamespace() + "-" + std::to_string(getpid()) + "-" +
                         std::to_string(self.startTicks);
    }
    return Files.ownerTag;
}

// The parts of a tag: "<boot>-<pid namespace>-<pid>-<start>", the boot
// as 8 hex digits or "0" (unknown), the rest in decimal; false for any
// other text.
bool SplitTag(std::string_view tag, std::string_view (&parts)[4]) {
    for (int i = 0; i < 4; ++i) {
        size_t dash = i < 3 ? tag.find('-') : tag.size();
        if (dash == std::string_view::npos) return false;
        parts[i] = tag.substr(0, dash);
        tag.remove_prefix(i < 3 ? dash + 1 : dash);
        bool digits = !parts[i].empty() && parts[i].size() <= 19 &&
                      parts[i].find_first_not_of("0123456789") == std::string_view::npos;
        bool boot = parts[i] == "0" || (parts[i].size() == 8 && parts[i].find_first_not_of(
                                                                    "0123456789abcdef") == std::string_view::npos);
        if (i == 0 ? !boot : !digits) return false;
    }
    return true;
}

unsigned long long Decimal(std::string_view digits) { return std::strtoull(std::string(digits).c_str(), nullptr, 10); }

// Whether the owner named by a temporary's tag is certainly gone: written in
// an earlier boot, no such process, a process of that id started at another
// moment (the id was used again), or a zombie. Anything that cannot be
// decided (a tag without a boot, another process id namespace, a process
// that cannot be looked at) counts as alive.
bool OwnerGone(std::string_view tag) {
    std::string_view parts[4];
    if (!SplitTag(tag, parts)) return false;
    std::string myBoot = BootId();
    if (myBoot.empty() || parts[0] == "0") return false;
    if (parts[0] != myBoot) return true;
    if (parts[1] != PidNamespace()) return false;
    unsigned long long pid = Decimal(parts[2]);
    if (pid == 0 || pid > INT32_MAX) return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    ProcessStat owner{};
    if (!ReadProcessStat(static_cast<pid_t>(pid), owner)) return false;
    return owner.startTicks != Decimal(parts[3]) || owner.state == 'Z' || owner.state == 'X';
}

// What a replacement replaces: the file a link points at, not the link, so
// a sysop's layout survives the rename.
std::string ReplacedPath(const std::string& given) {
    struct stat st {};
    if (lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(given.c_str(), nullptr)) {
            std::string path = real;
            free(real);
            return path;
        }
    }
    return given;
}

size_t NameStart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string DirectoryOf(const std::string& path) {
    size_t start = NameStart(path);
    return start == 0 ? "." : path.substr(0, start);
}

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

bool SyncDirectoryOf(const std::string& path) {
    int fd = open(DirectoryOf(ReplacedPath(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a directory (EINVAL); theirs is done.
    bool synced = fsync(fd) == 0 || errno == EINVAL;
    int err = errno;
    close(fd);
    errno = err;
    return synced;
}

std::string TemporaryPathFor(const std::string& path) { return ReplacedPath(path) + ".tmp-" + OwnerTag(); }

void ReplaceFileWhole(const std::string& given, std::string_view data) {
    // Keep the old file's permissions. A directory in the way fails at the
    // rename, as writing it in place would.
    std::string path = ReplacedPath(given);
    mode_t mode = 0644;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) RunTimeErrorFromErrno(EACCES, 101);
        mode = st.st_mode & 07777;
    }
    std::string dir = DirectoryOf(path);
    std::string tmp = TemporaryPathFor(path);
    if (!WriteUnnamed(dir, tmp, mode, data)) {
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) RunTimeErrorFromErrno(errno, 101);
        if (!FillFile(fd, mode, data)) FailReplacing(tmp, errno);
        if (close(fd) != 0) FailReplacing(tmp, errno);
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) FailReplacing(tmp, errno);
    if (!SyncDirectoryOf(path)) RunTimeErrorFromErrno(errno, 101);
}

int RemoveDeadTemporaries(const std::string& given) {
    std::string path = ReplacedPath(given);
    std::string prefix = path.substr(NameStart(path)) + ".tmp-";
    DIR* d = opendir(DirectoryOf(path).c_str());
    if (!d) return 0;
    int removed = 0;
    while (struct dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        if (!name.starts_with(prefix) || !OwnerGone(name.substr(prefix.size()))) continue;
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    closedir(d);
    return removed;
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
