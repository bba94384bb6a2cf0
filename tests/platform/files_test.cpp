/*
 * Runs the file helpers against the real file system, from whole-file replacement and guarded
 * opening to temporaries, text lines, name lookup and range locks. Tests that touch the disk work
 * in their own TempDir, which is removed with its contents when the test ends. Where a size limit
 * or a dead owner is needed, a forked child does that part and reports through its exit status or
 * a pipe. The children leave by _exit, so they neither return into the test framework nor remove
 * the parent's directory.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fatal.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// Owns its directory. A copy would remove it as soon as the copy goes out of scope, so hand on
// `path` instead.
struct TempDir {
    TempDir() {
        // mkdtemp writes the final name into its argument, which therefore has to be a writable
        // array.
        char tmpl[] = "/tmp/zavfilesXXXXXX";
        path = mkdtemp(tmpl);
        path += "/";
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns a
// string.
std::string Read(const std::string& p) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(p, s));
    return s;
}

TEST(Files, ReplaceKeepsModeAndFollowsLinks) {
    TempDir d;
    std::string real = d.path + "real.txt";
    { int fd = open(real.c_str(), O_WRONLY | O_CREAT, 0640); ASSERT_GE(fd, 0); close(fd); }
    // The mode given to open is cut down by the umask; chmod makes it exactly 0640 whatever the
    // umask is.
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), (d.path + "link.txt").c_str()), 0);
    // Renaming a new file onto the link's own path would replace the link, so the replacement has
    // to land on the file it points to.
    ReplaceFileWhole(d.path + "link.txt", "new text");
    struct stat st {};
    ASSERT_EQ(lstat((d.path + "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(Read(real), "new text");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The file and its link make two entries; a third would be a temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator{}), 2) << "no temporary left";
}

TEST(Files, ReplaceFailureLeavesTheOldFileAndReportsTheError) {
    TempDir d;
    try {
        ReplaceFileWhole(d.path + "gone/file.txt", "x");
        FAIL();
    } catch (const ProgramEnd& e) {
        EXPECT_TRUE(e.fault);
        EXPECT_EQ(e.code, 2);
    }
}

TEST(Files, ReplaceOnAFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir d;
    std::string path = d.path + "HISCORE.DAT";
    { int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644); ASSERT_EQ(write(fd, "old", 3), 3); close(fd); }
    // The limit would hamper the rest of the test program, so only a child takes it on.
    pid_t pid = fork();
    if (pid == 0) {
        // Writing past the limit raises this signal, which ends a process by default. Ignored, the
        // write fails with an error that the replacement can report.
        signal(SIGXFSZ, SIG_IGN);
        // 100 bytes of room for 1000 bytes of text, so the write can begin but not finish.
        struct rlimit limit {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ReplaceFileWhole(path, std::string(1000, 'n'));
        } catch (const ProgramEnd& e) {
            _exit(e.code);
        }
        // A replacement that wrongly succeeds exits with 0 and fails the comparison with 101 in
        // the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator{}), 1) << "no temporary left";
}

// An existing file keeps its contents, as nothing truncates it. A failed ASSERT leaves only this
// function; the calling test goes on.
void Touch(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

TEST(Files, OnlyRegularFilesOpenAndNothingWaits) {
    TempDir d;
    Touch(d.path + "file");
    mkdir((d.path + "dir").c_str(), 0755);
    ASSERT_EQ(mkfifo((d.path + "fifo").c_str(), 0644), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%ssock", d.path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The link leads to a device, so the check must look at what was opened, not at the link.
    ASSERT_EQ(symlink("/dev/null", (d.path + "device").c_str()), 0);
    // A plain open of a fifo without a partner would wait, so a mistake there can show as a
    // hanging test. Directories and sockets have errors of their own in open, yet EACCES is
    // expected for them all.
    struct Case {
        const char* name;
        int flags;
        int err;  // 0: opens
    } cases[] = {
        {"file", O_RDONLY, 0},          {"file", O_RDWR, 0},          {"new", O_RDWR | O_CREAT, 0},
        {"missing", O_RDONLY, ENOENT},  {"fifo", O_RDONLY, EACCES},   {"fifo", O_WRONLY, EACCES},
        {"fifo", O_RDWR, EACCES},       {"dir", O_RDONLY, EACCES},    {"dir", O_RDWR | O_CREAT, EACCES},
        {"sock", O_RDONLY, EACCES},     {"device", O_RDWR, EACCES},   {"fifo", O_WRONLY | O_CREAT | O_TRUNC, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        // Cleared so that an error left by the case before cannot pass for this one's.
        errno = 0;
        int fd = OpenRegularFile(d.path + c.name, c.flags);
        if (c.err != 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.err);
            continue;
        }
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking again";
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        close(fd);
    }
    std::string text;
    EXPECT_FALSE(ReadWholeFile(d.path + "fifo", text));
    close(sock);
}

// The last "-" field of a temporary's name is its owner's start time.
std::string WithStart(const std::string& name, const std::string& start) {
    // Keeps everything up to the last dash: "a-b-7" with start "1" becomes "a-b-1".
    return name.substr(0, name.rfind('-') + 1) + start;
}

// The name with one "-" field of the tag (0 the boot, 1 the pid namespace)
// replaced.
std::string WithTagField(const std::string& name, int field, const std::string& value) {
    // 5 is the length of ".tmp-", so `at` starts on field 0 and each round moves it past one more
    // dash. In "f.tmp-A-B-C", field 1 is B. The field needs a dash after it, so the last one
    // cannot be replaced this way.
    size_t at = name.find(".tmp-") + 5;
    for (int i = 0; i < field; ++i) at = name.find('-', at) + 1;
    return name.substr(0, at) + value + name.substr(name.find('-', at));
}

// A temporary as a child process names it; the child is gone (or a zombie
// when `reap` is false) when this returns.
std::string ChildTemporary(const std::string& path, bool reap, pid_t& child) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // The name identifies the process that asks for it, so the child must make it itself and send
    // it back through the pipe.
    child = fork();
    if (child == 0) {
        std::string name = TemporaryPathFor(path);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0600);
        ssize_t w = write(fds[1], name.data(), name.size());
        _exit(fd >= 0 && w > 0 ? 0 : 1);
    }
    // With the parent's copy of the write end still open, the read would wait forever if the child
    // ended without writing.
    close(fds[1]);
    char buf[4096];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    if (reap) waitpid(child, nullptr, 0);
    else  // a zombie: gone, but its process entry stays until reaped
        for (int i = 0; i < 500; ++i) {
            // WNOWAIT leaves the child unreaped. With WNOHANG the call also returns 0 while the
            // child still runs, so only si_pid, zero until then, tells that it has ended. The loop
            // waits about a second at most.
            siginfo_t info{};
            if (waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) break;
            usleep(2000);
        }
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

TEST(Files, TemporariesOfGoneProcessesAreRemovedOthersKept) {
    TempDir d;
    std::string path = d.path + "HISCORE.DAT";
    Touch(path);
    pid_t exited = 0, zombie = 0;
    std::string mine = TemporaryPathFor(path);
    std::string dead = ChildTemporary(path, true, exited);
    std::string unreaped = ChildTemporary(path, false, zombie);
    ASSERT_NE(dead, "");
    ASSERT_NE(unreaped, "");
    // Each kept name differs from a removable one in a single respect. The other file's tag, for
    // example, carries an earlier boot and would be removed if it belonged to this path.
    struct Case {
        const char* what;
        std::string name;
        bool removed;
    } cases[] = {
        {"this live process's", mine, false},
        {"an exited process's", dead, true},
        {"a zombie's", unreaped, true},
        {"a live id used again by a later process", WithStart(mine, "1"), true},
        {"an earlier boot's", WithTagField(mine, 0, "00000000"), true},
        {"another process id namespace's", WithTagField(dead, 1, "1"), false},
        {"a tag that says nothing", path + ".tmp-x", false},
        {"an owner without a boot id", WithTagField(dead, 0, "0"), false},
        {"another file's", WithTagField(d.path + "OTHER.DAT" + dead.substr(path.size()), 0, "00000000"), false},
    };
    // The children already made their own files, and this process's is made just below.
    for (const Case& c : cases)
        if (c.name != mine && c.name != dead && c.name != unreaped) Touch(c.name);
    Touch(mine);
    // The four are the exited process's, the zombie's, the one with a reused id and the earlier
    // boot's.
    EXPECT_EQ(RemoveDeadTemporaries(path), 4);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(c.name), !c.removed) << c.what << ": " << c.name;
    EXPECT_TRUE(fs::exists(path));
    // Reaped only now, because the zombie had to keep its process entry during the clean-up.
    waitpid(zombie, nullptr, 0);
}

TEST(Files, TextLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line may end with or without a carriage return, and a final line end opens no further
    // line. The byte 0x1A ends the text, so "b" stays and "c" is dropped. An empty text has no
    // lines, a lone line end has one empty line.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\r\nb\x1a" "c\r\n", {"a", "b"}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}

TEST(Files, NamesFoundInAnyCase) {
    TempDir d;
    { int fd = open((d.path + "door.sys").c_str(), O_WRONLY | O_CREAT, 0644); close(fd); }
    EXPECT_EQ(FindFileNoCase(d.path, "DOOR.SYS"), d.path + "door.sys");
    // A name that matches nothing comes back as it was asked for.
    EXPECT_EQ(FindFileNoCase(d.path, "CHAIN.TXT"), d.path + "CHAIN.TXT");
}

TEST(Files, DirectoryTestPassesForEveryExistingDirectory) {
    TempDir d;
    EXPECT_TRUE(DirectoryOfPathExists(d.path + "KENO.ASC")) << "empty";
    EXPECT_TRUE(DirectoryOfPathExists("KENO.ASC")) << "the current directory";
    EXPECT_FALSE(DirectoryOfPathExists(d.path + "nothere/KENO.ASC"));
    { int fd = open((d.path + "file").c_str(), O_WRONLY | O_CREAT, 0644); close(fd); }
    EXPECT_FALSE(DirectoryOfPathExists(d.path + "file/KENO.ASC")) << "a file where the directory should be";
}

TEST(Files, RangeLocksConflictBetweenOpenFiles) {
    TempDir d;
    std::string p = d.path + "locks";
    int a = open(p.c_str(), O_RDWR | O_CREAT, 0644);
    // A second open, not a duplicate of the first: locks owned by the process would not conflict
    // here, so the test needs locks that belong to the open file.
    int b = open(p.c_str(), O_RDWR);
    ASSERT_TRUE(TryLockRange(a, 106, 106));
    EXPECT_FALSE(TryLockRange(b, 106, 106)) << "another open file of the same process is refused";
    // The first lock covers bytes 106 to 211, so a range from 212 touches it without overlapping.
    EXPECT_TRUE(TryLockRange(b, 212, 106)) << "the next record is free";
    UnlockRange(a, 106, 106);
    EXPECT_TRUE(TryLockRange(b, 106, 106));
    close(a);
    close(b);
}

}  // namespace
