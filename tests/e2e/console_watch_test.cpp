// The sysop's console on the node's socket: a door that the BBS runs without
// a terminal (the caller on standard I/O, a pseudo-terminal here) watched
// from another terminal with `zavkeno --watch`; both screens read through
// libvterm. Also a door with its own terminal and a watcher beside it, other
// users, stale and busy sockets, garbage on the socket, and watchers that
// vanish or stop reading.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/text.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using e2e::RunOptions;

const char* kWhen = "@2026-05-14 10:00:00";

std::string SocketName(int node) { return "ZAVKENO." + std::to_string(node) + ".sock"; }

void PrepareGame(const GameDir& dir) { dir.WriteConfig(e2e::DefaultConfig(dir)); }

void WriteDropFile(const GameDir& dir, int node, const std::string& caller) {
    e2e::DoorSys d;
    d.node = node;
    d.userName = caller;
    std::string nodeDir = "node" + std::to_string(node);
    if (!dir.Exists(nodeDir)) dir.MakeDir(nodeDir);
    dir.WriteLines(nodeDir + "/DOOR.SYS", e2e::DoorSysLines(d));
}

// A door as Linux BBS packages run it: the caller on standard I/O, no sysop
// terminal. Its `sysop` screen in the harness is therefore the caller's.
std::unique_ptr<Program> StartHeadless(const GameDir& dir, int node = 1, const std::string& caller = "John Caller") {
    WriteDropFile(dir, node, caller);
    RunOptions o;
    o.args = {"ZAVKENO.CFG", "--stdio", "--seed=0", "--cp437-to-utf8",
              "--drop=" + dir.File("node" + std::to_string(node))};
    o.cwd = dir.path;
    o.faketime = kWhen;
    return std::make_unique<Program>(e2e::ZavkenoPath(), o);
}

std::unique_ptr<Program> StartWatcher(const GameDir& dir, const std::string& watch = "--watch",
                                      std::vector<std::pair<std::string, std::string>> env = {}) {
    RunOptions o;
    o.args = {"ZAVKENO.CFG", watch};
    o.cwd = dir.path;
    o.env = std::move(env);
    return std::make_unique<Program>(e2e::ZavkenoPath(), o);
}

bool SocketAppears(const GameDir& dir, int node) {
    for (int i = 0; i < 200; ++i) {
        struct stat st {};
        if (lstat(dir.File(SocketName(node)).c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A raw connection to a node's socket, as a broken or hostile watcher has.
int RawConnect(const GameDir& dir, int node) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string path = dir.File(SocketName(node));
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the door closed the connection within `seconds` (reading and
// dropping whatever it sent first).
bool ClosedByDoor(int fd, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return false;
}

// Every cell of two screens drawn by the same presenter, and the cursor.
::testing::AssertionResult SameCells(const e2e::Screen& a, const e2e::Screen& b) {
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            e2e::Cell x = a.CellAt(col, row), y = b.CellAt(col, row);
            if (x.ch != y.ch || x.Attr() != y.Attr())
                return ::testing::AssertionFailure() << "cell " << col << "," << row << " differs\n"
                                                     << a.Dump() << "\n" << b.Dump();
        }
    if (a.CursorCol() != b.CursorCol() || a.CursorRow() != b.CursorRow())
        return ::testing::AssertionFailure() << "cursor " << a.CursorCol() << "," << a.CursorRow() << " and "
                                             << b.CursorCol() << "," << b.CursorRow();
    return ::testing::AssertionSuccess();
}

// Rows 1-23 of the caller's screen and the watcher's agree.
::testing::AssertionResult SameGameRows(const e2e::Screen& caller, const e2e::Screen& watcher) {
    for (int row = 1; row <= 23; ++row)
        if (caller.Row(row) != watcher.Row(row))
            return ::testing::AssertionFailure() << "row " << row << " differs\ncaller:\n"
                                                 << caller.Dump() << "\nwatcher:\n" << watcher.Dump();
    return ::testing::AssertionSuccess();
}

void Settle(Program& a, Program& b) {
    a.WaitQuiet(300);
    b.WaitQuiet(300);
}

// A shell script for COMSPEC, in a directory of its own.
std::string ShellScript(const GameDir& dir, const std::string& body) {
    dir.Write("shell.sh", "#!/bin/sh\n" + body);
    chmod(dir.File("shell.sh").c_str(), 0755);
    return dir.File("shell.sh");
}

// A headless door on node 1 at its title screen, and a watcher attached
// (with `env`, a COMSPEC for instance).
struct Watched {
    explicit Watched(std::vector<std::pair<std::string, std::string>> env = {}) {
        PrepareGame(dir);
        door = StartHeadless(dir);
        ok = door->WaitSysop("Press a key to continue", 20) && SocketAppears(dir, 1);
        if (ok) ok = Attach(env);
    }
    bool Attach(std::vector<std::pair<std::string, std::string>> env = {}) {
        watcher = StartWatcher(dir, "--watch=1", std::move(env));
        if (!watcher->WaitSysop("Press a key to continue")) return false;
        Settle(*door, *watcher);
        return true;
    }
    // The caller's next step shows on both ends.
    ::testing::AssertionResult BothSee(std::string_view text) {
        if (auto r = door->WaitSysop(text, 20); !r) return r;
        if (auto r = watcher->WaitSysop(text, 20); !r) return r;
        Settle(*door, *watcher);
        return ::testing::AssertionSuccess();
    }

    GameDir dir;
    std::unique_ptr<Program> door, watcher;
    bool ok = false;
};

TEST(ConsoleWatch, WatcherShowsWhatTheDoorsOwnTerminalShows) {
    GameDir dir;
    PrepareGame(dir);
    WriteDropFile(dir, 1, "John Caller");
    RunOptions o;
    o.args = {"ZAVKENO.CFG", "--seed=0"};
    o.cwd = dir.path;
    o.callerLine = true;
    o.faketime = kWhen;
    Program door(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(door.WaitCaller("Press a key to continue", 20));
    ASSERT_TRUE(SocketAppears(dir, 1));
    // Without a node number it lists the one node and attaches.
    auto watcher = StartWatcher(dir);
    ASSERT_TRUE(watcher->WaitSysop("Press a key to continue"));
    Settle(door, *watcher);
    EXPECT_TRUE(SameCells(door.sysop, watcher->sysop)) << "title";

    door.TypeCaller(" ");
    ASSERT_TRUE(door.WaitCaller("Please Choose P, H, I, or Q"));
    door.WaitQuiet(300);  // keys typed before the prompt are thrown away
    door.TypeCaller("p");
    ASSERT_TRUE(watcher->WaitSysop("using the 2,4,6,8 keys", 20));
    Settle(door, *watcher);
    EXPECT_TRUE(SameCells(door.sysop, watcher->sysop)) << "board";

    door.TypeCaller("c");
    ASSERT_TRUE(door.WaitUntil([&] { return CountOf(door.callerRaw, "Press a key to continue") >= 2; }, 30));
    Settle(door, *watcher);
    EXPECT_TRUE(SameCells(door.sysop, watcher->sysop)) << "after a game";

    // Both keyboards are the sysop's: F7 from the door's own terminal shows
    // on the watcher's status line.
    door.SysopFunctionKey(7);
    EXPECT_TRUE(watcher->WaitSysop("Time Left : 65"));
    watcher->TypeSysop("\x1d");
    EXPECT_TRUE(watcher->ExitsWith(0));
    door.SysopFunctionKey(9);
    EXPECT_TRUE(door.ExitsWith(0));
}

TEST(ConsoleWatch, HeadlessDoorGetsTimeAndChatAndEndsFromTheWatcher) {
    Watched w;
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(SameGameRows(w.door->sysop, w.watcher->sysop));
    EXPECT_NE(w.watcher->sysop.Row(24).find("John Caller"), std::string::npos) << w.watcher->sysop.Dump();
    EXPECT_NE(w.watcher->sysop.Row(25).find("Time Left : 60"), std::string::npos) << w.watcher->sysop.Dump();

    w.watcher->SysopFunctionKey(7);
    EXPECT_TRUE(w.watcher->WaitSysop("Time Left : 65"));

    w.watcher->SysopFunctionKey(10);
    ASSERT_TRUE(w.BothSee(" Chat Mode "));
    w.watcher->TypeSysop("hello from the sysop");
    EXPECT_TRUE(w.door->WaitSysop("hello from the sysop"));
    w.door->TypeSysop("hi sysop");
    EXPECT_TRUE(w.watcher->WaitSysop("hi sysop"));
    w.watcher->TypeSysop("\x1b");
    // The chat ends and the title comes back on both ends.
    ASSERT_TRUE(w.door->WaitUntil([&] { return !w.door->sysop.Contains(" Chat Mode "); }, 10));
    ASSERT_TRUE(w.BothSee("Press a key to continue"));
    EXPECT_TRUE(SameGameRows(w.door->sysop, w.watcher->sysop));

    w.watcher->SysopFunctionKey(9);
    EXPECT_TRUE(w.door->ExitsWith(0));
    EXPECT_TRUE(w.watcher->ExitsWith(0));
    EXPECT_TRUE(w.watcher->sysop.Contains("Node 1: The sysop ended the visit. (exit code 0)"))
        << w.watcher->sysop.Dump();
    EXPECT_FALSE(w.dir.Exists(SocketName(1))) << "the door removes its socket";
    EXPECT_TRUE(w.watcher->TerminalRestored());
}

// A watcher on xterm's 80 x 24 gets the status line folded into its last
// row, as the door's own terminal of that size does.
TEST(ConsoleWatch, WatcherOnTwentyFourRowsGetsTheFoldedStatusLine) {
    GameDir dir;
    PrepareGame(dir);
    auto door = StartHeadless(dir);
    ASSERT_TRUE(door->WaitSysop("Press a key to continue", 20) && SocketAppears(dir, 1));
    RunOptions o;
    o.args = {"ZAVKENO.CFG", "--watch=1"};
    o.cwd = dir.path;
    o.terminalRows = 24;
    Program watcher(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(watcher.WaitSysop("Press a key to continue"));
    Settle(*door, watcher);
    EXPECT_TRUE(SameGameRows(door->sysop, watcher.sysop));
    const e2e::Screen& s = watcher.sysop;
    EXPECT_EQ(s.Text(1, 24, 13), " John Caller ") << s.Dump();
    EXPECT_NE(s.Row(24).find("Security: 50  (38400)  Time On:  0  Time Left: 60"), std::string::npos) << s.Dump();
    watcher.SysopFunctionKey(7);
    EXPECT_TRUE(watcher.WaitUntil([&] { return s.Row(24).find("Time Left: 65") != std::string::npos; }, 5))
        << s.Dump();
    watcher.SysopFunctionKey(9);
    EXPECT_TRUE(door->ExitsWith(0));
    EXPECT_TRUE(watcher.ExitsWith(0));
}

TEST(ConsoleWatch, ShellRunsOnTheWatchersTerminalAndBothEndsAreRepainted) {
    GameDir scripts;
    std::string shell = ShellScript(scripts, "echo \"SHELL OF $(id -un) HERE\"\nread answer\necho \"$answer\" > \"$0.ran\"\n");
    Watched w({{"COMSPEC", shell}});
    ASSERT_TRUE(w.ok);
    auto& door = w.door;
    auto& watcher = w.watcher;

    watcher->SysopAlt('d');
    EXPECT_TRUE(door->WaitSysop("Your sysop has dropped to DOS....."));
    ASSERT_TRUE(watcher->WaitSysop("SHELL OF " + std::string(getpwuid(geteuid())->pw_name) + " HERE"));
    EXPECT_TRUE(watcher->sysop.Contains("Type EXIT to return to the door....."));
    EXPECT_EQ(door->sysopRaw.find("SHELL OF"), std::string::npos) << "the shell is never on the caller's line";
    watcher->TypeSysop("done\r");
    ASSERT_TRUE(watcher->WaitUntil([&] { return scripts.Exists("shell.sh.ran"); }, 10));
    // Both ends get the title back.
    ASSERT_TRUE(door->WaitUntil([&] { return CountOf(door->sysopRaw, "Press a key to continue") >= 2; }, 10));
    ASSERT_TRUE(watcher->WaitUntil([&] { return watcher->sysop.AltScreen() && watcher->sysop.Contains("Press a key to continue"); }, 10));
    Settle(*door, *watcher);
    EXPECT_TRUE(SameGameRows(door->sysop, watcher->sysop));
    // The game goes on.
    door->TypeSysop(" ");
    EXPECT_TRUE(watcher->WaitSysop("Please Choose P, H, I, or Q"));
    door->Signal(SIGTERM);
    EXPECT_TRUE(door->ExitsWith(0));
    EXPECT_TRUE(watcher->ExitsWith(0));
}

TEST(ConsoleWatch, DetachingLeavesTheGamePlayingAndAnotherSysopMayTakeOver) {
    Watched w;
    ASSERT_TRUE(w.ok);
    w.watcher->TypeSysop("\x1d");
    EXPECT_TRUE(w.watcher->ExitsWith(0));
    EXPECT_TRUE(w.watcher->sysop.Contains("Detached from node 1; its door plays on.")) << w.watcher->sysop.Dump();
    EXPECT_TRUE(w.watcher->TerminalRestored());
    w.door->TypeSysop(" ");
    ASSERT_TRUE(w.door->WaitSysop("Please Choose P, H, I, or Q"));

    // Attach again; a third watcher is told who watches and takes over.
    auto second = StartWatcher(w.dir, "--watch=1");
    ASSERT_TRUE(second->WaitSysop("Please Choose P, H, I, or Q"));
    auto third = StartWatcher(w.dir, "--watch=1");
    ASSERT_TRUE(third->WaitSysop("Node 1 is watched by root (pid "));
    third->TypeSysop("y\r");
    ASSERT_TRUE(third->WaitSysop("Please Choose P, H, I, or Q"));
    EXPECT_TRUE(second->ExitsWith(0));
    EXPECT_TRUE(second->sysop.Contains("took over watching node 1")) << second->sysop.Dump();
    // The one who took over has the keyboard.
    third->SysopFunctionKey(7);
    EXPECT_TRUE(third->WaitSysop("Time Left : 65"));
    third->CloseSysopTerminal();
    third->WaitExit(5);
    w.door->TypeSysop("i");
    EXPECT_TRUE(w.door->WaitSysop("[C]ontinue, [S]top, [N]onstop", 20));
    w.door->Signal(SIGTERM);
    EXPECT_TRUE(w.door->ExitsWith(0));
    std::string log = w.dir.Read("ZAVKENO.1");
    EXPECT_NE(log.find("Sysop console: root (pid "), std::string::npos) << log;
    EXPECT_NE(log.find(" was replaced by root (pid "), std::string::npos) << log;
}

TEST(ConsoleWatch, ListsEveryNodeInPlay) {
    GameDir dir;
    PrepareGame(dir);
    auto one = StartHeadless(dir, 1, "John Caller");
    auto two = StartHeadless(dir, 2, "Mary Player");
    ASSERT_TRUE(one->WaitSysop("Press a key to continue", 20));
    ASSERT_TRUE(two->WaitSysop("Press a key to continue", 20));
    ASSERT_TRUE(SocketAppears(dir, 1) && SocketAppears(dir, 2));
    auto list = StartWatcher(dir);
    ASSERT_TRUE(list->ExitsWith(0));
    auto line = [&](int node) { return list->sysop.Row(list->sysop.Find(std::to_string(node) + "  ")->second); };
    ASSERT_TRUE(list->sysop.Contains("Node  Caller")) << list->sysop.Dump();
    ASSERT_TRUE(list->sysop.Contains("John Caller") && list->sysop.Contains("Mary Player")) << list->sysop.Dump();
    EXPECT_NE(line(1).find("John Caller"), std::string::npos) << list->sysop.Dump();
    // Time on, time left, and since when (the door's clock is faked to 10:00).
    EXPECT_NE(line(1).find("      0        60  "), std::string::npos) << list->sysop.Dump();
    EXPECT_NE(line(1).find(" 10:00"), std::string::npos) << list->sysop.Dump();
    EXPECT_NE(line(2).find("Mary Player"), std::string::npos) << list->sysop.Dump();
    EXPECT_TRUE(list->sysop.Contains("Attach to one with: zavkeno --watch=NODE"));
    // A node that is not in play.
    auto none = StartWatcher(dir, "--watch=3");
    EXPECT_TRUE(none->ExitsWith(1));
    EXPECT_TRUE(none->sysop.Contains("Node 3 is not in play here")) << none->sysop.Dump();
    one->Signal(SIGTERM);
    two->Signal(SIGTERM);
    EXPECT_TRUE(one->ExitsWith(0));
    EXPECT_TRUE(two->ExitsWith(0));
}

TEST(ConsoleWatch, AnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the watcher as another user (nobody)";
    GameDir dir;
    PrepareGame(dir);
    chmod(dir.path.c_str(), 0755);
    auto door = StartHeadless(dir);
    ASSERT_TRUE(door->WaitSysop("Press a key to continue", 20));
    ASSERT_TRUE(SocketAppears(dir, 1));
    struct stat st {};
    ASSERT_EQ(stat(dir.File(SocketName(1)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only";

    auto asNobody = [&] {
        RunOptions o;
        o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", e2e::ZavkenoPath(), "ZAVKENO.CFG", "--watch=1"};
        o.cwd = dir.path;
        return std::make_unique<Program>("/usr/bin/setpriv", o);
    };
    // The socket's permissions keep nobody out...
    auto first = asNobody();
    EXPECT_TRUE(first->ExitsWith(1));
    EXPECT_TRUE(first->sysop.Contains("Only the user the door runs as, or root, may watch node 1."))
        << first->sysop.Dump();
    // ...and where they do not (a sysop's chmod), the door checks who is
    // connecting and says no.
    chmod(dir.File(SocketName(1)).c_str(), 0666);
    auto second = asNobody();
    EXPECT_TRUE(second->ExitsWith(1));
    EXPECT_TRUE(second->sysop.Contains("Only root may watch node 1.")) << second->sysop.Dump();
    // The caller plays on; the refusal is in the log.
    door->TypeSysop(" ");
    EXPECT_TRUE(door->WaitSysop("Please Choose P, H, I, or Q"));
    door->Signal(SIGTERM);
    EXPECT_TRUE(door->ExitsWith(0));
    std::string log = dir.Read("ZAVKENO.1");
    EXPECT_NE(log.find("Sysop console: refused nobody (pid "), std::string::npos) << log;
}

TEST(ConsoleWatch, KilledDoorsSocketIsReplacedAndALiveOneIsLeftAlone) {
    GameDir dir;
    PrepareGame(dir);
    auto killed = StartHeadless(dir);
    ASSERT_TRUE(killed->WaitSysop("Press a key to continue", 20));
    ASSERT_TRUE(SocketAppears(dir, 1));
    killed->Signal(SIGKILL);
    killed->WaitExit(5);
    ASSERT_TRUE(dir.Exists(SocketName(1))) << "a killed door cannot remove its socket";

    auto next = StartHeadless(dir);
    ASSERT_TRUE(next->WaitSysop("Press a key to continue", 20));
    // A second live door on the same node plays, without a console.
    auto busy = StartHeadless(dir, 1, "Mary Player");
    ASSERT_TRUE(busy->WaitSysop("Press a key to continue", 20));
    auto watcher = StartWatcher(dir, "--watch=1");
    ASSERT_TRUE(watcher->WaitSysop("Press a key to continue"));
    EXPECT_TRUE(watcher->sysop.Contains("John Caller")) << "the watcher is on the door that holds the socket";
    busy->TypeSysop(" ");
    EXPECT_TRUE(busy->WaitSysop("Please Choose P, H, I, or Q"));
    busy->Signal(SIGTERM);
    EXPECT_TRUE(busy->ExitsWith(0));
    EXPECT_TRUE(dir.Exists(SocketName(1))) << "the second door leaves the first one's socket alone";
    next->Signal(SIGTERM);
    EXPECT_TRUE(next->ExitsWith(0));
    EXPECT_TRUE(watcher->ExitsWith(0));
    std::string log = dir.Read("ZAVKENO.1");
    EXPECT_EQ(CountOf(log, "Sysop console: another door of node 1 holds ZAVKENO.1.sock; this door offers no console"), 1u)
        << log;
}

TEST(ConsoleWatch, GarbageAndHalfMessagesCloseTheConnectionOnly) {
    GameDir dir;
    PrepareGame(dir);
    auto door = StartHeadless(dir);
    ASSERT_TRUE(door->WaitSysop("Press a key to continue", 20));
    ASSERT_TRUE(SocketAppears(dir, 1));
    const std::string garbage[] = {
        std::string("\xFF\xFF\xFF\xFF", 4),                  // no such message
        std::string("\x10\x00\x10", 3) + std::string(16, 'x'),  // an attach far too long
        std::string("\x11\x02\x00\x00\x00", 5),              // a key that is neither kind
        std::string("\x10\x01\x00\x00\x11\x02\x00\x00\x00", 9),  // attached, then a bad key
    };
    for (const std::string& g : garbage) {
        int fd = RawConnect(dir, 1);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, g.data(), g.size(), MSG_NOSIGNAL), static_cast<ssize_t>(g.size()));
        EXPECT_TRUE(ClosedByDoor(fd, 5)) << "the door closes a connection that sends garbage";
        close(fd);
    }
    // Half a message, then silence, then gone: the door never waits for the rest.
    int half = RawConnect(dir, 1);
    ASSERT_GE(half, 0);
    ASSERT_EQ(send(half, "\x10\x01", 2, MSG_NOSIGNAL), 2);
    door->TypeSysop(" ");
    ASSERT_TRUE(door->WaitSysop("Please Choose P, H, I, or Q", 5));
    close(half);
    // A proper watcher still attaches.
    auto watcher = StartWatcher(dir, "--watch=1");
    ASSERT_TRUE(watcher->WaitSysop("Please Choose P, H, I, or Q"));
    door->Signal(SIGTERM);
    EXPECT_TRUE(door->ExitsWith(0));
    EXPECT_TRUE(watcher->ExitsWith(0));
}

TEST(ConsoleWatch, WatcherKilledMidChatOrMidShellLeavesTheDoorPlaying) {
    GameDir scripts;
    std::string shell = ShellScript(scripts, "echo SHELL HERE\nexec sleep 60\n");
    Watched w;
    ASSERT_TRUE(w.ok);
    auto& door = w.door;
    auto& chatting = w.watcher;
    chatting->SysopFunctionKey(10);
    ASSERT_TRUE(door->WaitSysop(" Chat Mode "));
    chatting->Signal(SIGKILL);
    chatting->WaitExit(5);
    // The chat ends as if the sysop had pressed ESC; the caller's screen
    // comes back whole.
    ASSERT_TRUE(door->WaitUntil([&] { return CountOf(door->sysopRaw, "Press a key to continue") >= 2; }, 10));
    door->WaitQuiet(300);
    EXPECT_FALSE(door->sysop.Contains(" Chat Mode ")) << door->sysop.Dump();

    ASSERT_TRUE(w.Attach({{"COMSPEC", shell}}));
    auto& shelling = w.watcher;
    shelling->SysopAlt('d');
    ASSERT_TRUE(shelling->WaitSysop("SHELL HERE"));
    ASSERT_TRUE(door->WaitSysop("Your sysop has dropped to DOS....."));
    shelling->CloseSysopTerminal();
    shelling->Signal(SIGKILL);
    shelling->WaitExit(5);
    ASSERT_TRUE(door->WaitUntil([&] { return CountOf(door->sysopRaw, "Press a key to continue") >= 3; }, 10));
    door->TypeSysop(" ");
    EXPECT_TRUE(door->WaitSysop("Please Choose P, H, I, or Q"));
    door->Signal(SIGTERM);
    EXPECT_TRUE(door->ExitsWith(0));
}

TEST(ConsoleWatch, WatcherThatStopsReadingIsDroppedAndTheCallerNeverWaits) {
    GameDir dir;
    PrepareGame(dir);
    auto door = StartHeadless(dir);
    ASSERT_TRUE(door->WaitSysop("Press a key to continue", 20));
    ASSERT_TRUE(SocketAppears(dir, 1));
    int fd = RawConnect(dir, 1);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "\x10\x01\x00\x00", 4, MSG_NOSIGNAL), 4);
    // Home again and again redraws the status line for a watcher that reads
    // nothing; the door drops it once its queue is full.
    const std::string home("\x11\x02\x00\x00\x47", 5);
    bool dropped = false;
    for (int i = 0; i < 20000 && !dropped; ++i) {
        dropped = send(fd, home.data(), home.size(), MSG_NOSIGNAL) < 0;
        // One key at a time, so each redraw is sent before the next key.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(dropped);
    close(fd);
    auto start = std::chrono::steady_clock::now();
    door->TypeSysop(" ");
    ASSERT_TRUE(door->WaitSysop("Please Choose P, H, I, or Q", 5));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    door->Signal(SIGTERM);
    EXPECT_TRUE(door->ExitsWith(0));
    EXPECT_NE(dir.Read("ZAVKENO.1").find("stopped reading and was dropped"), std::string::npos);
}

}  // namespace
