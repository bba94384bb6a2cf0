#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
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

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/zavfilesXXXXXX";
        path = mkdtemp(tmpl);
        path += "/";
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

std::string Read(const std::string& p) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(p, s));
    return s;
}

TEST(Files, ReplaceKeepsModeAndFollowsLinks) {
    TempDir d;
    std::string real = d.path + "real.txt";
    { int fd = open(real.c_str(), O_WRONLY | O_CREAT, 0640); ASSERT_GE(fd, 0); close(fd); }
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), (d.path + "link.txt").c_str()), 0);
    ReplaceFileWhole(d.path + "link.txt", "new text");
    struct stat st {};
    ASSERT_EQ(lstat((d.path + "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(Read(real), "new text");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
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
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ReplaceFileWhole(path, std::string(1000, 'n'));
        } catch (const ProgramEnd& e) {
            _exit(e.code);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator{}), 1) << "no temporary left";
}

TEST(Files, TextLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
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
    int b = open(p.c_str(), O_RDWR);
    ASSERT_TRUE(TryLockRange(a, 106, 106));
    EXPECT_FALSE(TryLockRange(b, 106, 106)) << "another open file of the same process is refused";
    EXPECT_TRUE(TryLockRange(b, 212, 106)) << "the next record is free";
    UnlockRange(a, 106, 106);
    EXPECT_TRUE(TryLockRange(b, 106, 106));
    close(a);
    close(b);
}

}  // namespace
