// The door's side of the sysop console in one process, in a directory of its
// own: what it does with whatever stands at the node's socket name, the log
// lines it keeps until the log is ready, and a watcher's keys as local keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/caller.h"
#include "door/console.h"
#include "door/consolewire.h"
#include "tests/support/door_reset.h"
#include "tests/support/files.h"

namespace {

std::vector<std::string> Logged;

void KeepLine(const std::string& line) { Logged.push_back(line); }

// A socket bound at `name`, listening or not.
int BoundSocket(const std::string& name, bool listening) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", name.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && listen(fd, 1) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

int Connect(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", name.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The door's next frame to a client, served as a wait would serve it.
bool ReadFrame(int fd, std::string& buffer, ConsoleFrame& frame) {
    for (int i = 0; i < 100; ++i) {
        if (TakeFrame(buffer, frame) == FrameStatus::kFrame) return true;
        ConsoleService();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            char chunk[8192];
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    return false;
}

bool IsSocket(const std::string& name) {
    struct stat st {};
    return lstat(name.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

class SysopConsole : public ::testing::Test {
protected:
    void SetUp() override {
        DoorTestReset();
        ConsoleReset();
        Logged.clear();
        char pattern[] = "/tmp/zav-console-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        ConsoleReset();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::filesystem::path previous;
    const std::string name = "ZAVKENO.1.sock";
};

TEST_F(SysopConsole, TakesTheNameOnlyFromADoorThatDied) {
    // Free: the console is offered, owner-only, and removed at the end.
    ConsoleOpen();
    ASSERT_TRUE(IsSocket(name));
    struct stat st {};
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ConsoleClose(0);
    EXPECT_FALSE(std::filesystem::exists(name));

    // A killed door's socket: nobody answers, so it is replaced.
    close(BoundSocket(name, false));
    ConsoleOpen();
    int client = Connect(name);
    EXPECT_GE(client, 0) << "the door listens on the name again";
    if (client >= 0) close(client);
    ConsoleClose(0);

    // A live door's socket and a file that is no socket are left alone.
    int live = BoundSocket(name, true);
    ASSERT_GE(live, 0);
    ConsoleOpen();
    ConsoleClose(0);
    EXPECT_TRUE(IsSocket(name)) << "the other door's socket stays";
    close(live);
    std::filesystem::remove(name);
    WriteWholeFile(name, "the sysop's notes");
    ConsoleOpen();
    ConsoleClose(0);
    EXPECT_EQ(ReadWholeFile(name), "the sysop's notes");

    // One line each, kept until the log is ready.
    EXPECT_TRUE(Logged.empty());
    ConsoleSetLogWriter(KeepLine);
    ASSERT_EQ(Logged.size(), 2u);
    EXPECT_EQ(Logged[0], "Sysop console: another door of node 1 holds ZAVKENO.1.sock; this door offers no console");
    EXPECT_EQ(Logged[1], "Sysop console: ZAVKENO.1.sock is there and is no socket; the door plays on without a console");
}

TEST_F(SysopConsole, WatchersKeysAreLocalKeysAndItGetsTheWholeScreen) {
    ConsoleSetLogWriter(KeepLine);
    CallerInfo.UserName = "Jo Caller";
    ConsoleOpen();
    int fd = Connect(name);
    ASSERT_GE(fd, 0);
    std::string in;
    ConsoleFrame frame;
    ASSERT_TRUE(ReadFrame(fd, in, frame));
    HelloMessage hello;
    ASSERT_EQ(frame.type, kMsgHello);
    ASSERT_TRUE(DecodeHello(frame.payload, hello));
    EXPECT_EQ(hello.caller, "Jo Caller");
    EXPECT_EQ(hello.doorPid, getpid());
    EXPECT_EQ(hello.watcherPid, 0);

    std::string out = EncodeAttach({false}) + EncodeKey({0, 0x41}) + EncodeKey({'x', 0});
    ASSERT_EQ(send(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
    int rows = 0;
    while (ReadFrame(fd, in, frame) && frame.type == kMsgRow) ++rows;
    EXPECT_EQ(rows, 26) << "the whole screen on attach, and the folded status row";
    EXPECT_EQ(frame.type, kMsgCursor);
    EXPECT_TRUE(WatcherAttached());
    ASSERT_TRUE(LocalKeyWaiting());
    EXPECT_EQ(LocalReadKeyByte(), 0);
    EXPECT_EQ(LocalReadKeyByte(), 0x41);
    EXPECT_TRUE(LastKeyFromWatcher());
    EXPECT_EQ(LocalReadKeyByte(), 'x');
    EXPECT_EQ(LocalReadKeyByte(), -1);

    close(fd);
    ConsoleService();
    EXPECT_FALSE(WatcherAttached());
    ASSERT_EQ(Logged.size(), 2u);
    EXPECT_NE(Logged[0].find(" attached"), std::string::npos) << Logged[0];
    EXPECT_NE(Logged[1].find(" detached"), std::string::npos) << Logged[1];
}

}  // namespace
