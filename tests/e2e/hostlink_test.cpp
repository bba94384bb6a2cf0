// The door started the ways Linux BBS packages start it: with the caller on
// standard I/O under a pseudo-terminal, or on an inherited connected socket
// (raw or carrying telnet), named on the command line or in DOOR32.SYS.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/text.h"

namespace {

const char* kWhen = "@2026-05-14 10:00:00";  // day 14: make-up days are offered

void PrepareGame(const e2e::GameDir& dir, const std::string& bbsType) {
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
    cfg[0] = bbsType;
    cfg[7] = "1";  // one game a day: a visit is one game
    dir.WriteConfig(cfg);
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));
}

// What a visit needs from the caller's end, whatever carries it.
struct CallerEnd {
    std::function<bool(const std::string&, size_t, double)> waitFor;  // text, nth showing, seconds
    std::function<void()> quiet;
    std::function<void(const std::string&)> type;
};

void Answer(CallerEnd& c, const std::string& prompt, const std::string& key, size_t nth = 1) {
    ASSERT_TRUE(c.waitFor(prompt, nth, 20)) << "waiting for \"" << prompt << "\"";
    c.quiet();
    c.type(key);
}

// Title, menu, one computer-picked game, no make-up days, no scores.
void PlayOneGame(CallerEnd& c, const std::string& enter = "\r") {
    Answer(c, "Press a key to continue", enter);
    Answer(c, "Please Choose P, H, I, or Q", "p");
    Answer(c, "using the 2,4,6,8 keys", "c");
    Answer(c, "Press a key to continue", " ", 2);
    Answer(c, "Would You Like To Play Make Up Days?", "n");
    Answer(c, "Would You Like To View The Scores?", "n");
}

void ExpectOneGameSaved(const e2e::GameDir& dir) {
    std::string players = dir.Read("KENOUSER.DAT");
    ASSERT_EQ(players.size(), 2u * 106) << "header and John's record";
    EXPECT_EQ(players.substr(107, 4), "JOHN");
    EXPECT_EQ(static_cast<uint8_t>(players[106 + 38]), 1) << "one game played";
    EXPECT_NE(dir.Read("ZAVKENO.1").find("User John Caller exited ZAV Keno normally"), std::string::npos);
}

// --- standard I/O ---------------------------------------------------------

e2e::RunOptions StdioRun(const e2e::GameDir& dir, std::vector<std::string> extra) {
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG", "--stdio", "--seed=0"};
    for (auto& e : extra) o.args.push_back(e);
    o.cwd = dir.path;
    o.faketime = kWhen;
    return o;
}

CallerEnd OnTerminal(e2e::Program& p) {
    return {[&p](const std::string& text, size_t nth, double s) {
                return p.WaitUntil([&] { return CountOf(p.sysopRaw, text) >= nth; }, s);
            },
            [&p] { p.WaitQuiet(250); }, [&p](const std::string& k) { p.TypeSysop(k); }};
}

TEST(HostStdio, PlaysAWholeVisitAndConvertsToUtf8) {
    e2e::GameDir dir;
    PrepareGame(dir, "GAP");
    e2e::Program p(e2e::ZavkenoPath(), StdioRun(dir, {"--cp437-to-utf8", "--drop=" + dir.File("node1/DOOR.SYS")}));
    CallerEnd c = OnTerminal(p);
    // A UTF-8 terminal does not home on a clear, so the door homes it: the
    // board's corner is in the corner.
    Answer(c, "Press a key to continue", "\r");
    Answer(c, "Please Choose P, H, I, or Q", "p");
    ASSERT_TRUE(c.waitFor("using the 2,4,6,8 keys", 1, 20));
    c.quiet();
    EXPECT_EQ(p.sysop.Text(1, 1, 2), "\xDB\xDF") << p.sysop.Dump();
    EXPECT_NE(p.sysopRaw.find("\x1b[2J\x1b[H"), std::string::npos);
    Answer(c, "using the 2,4,6,8 keys", "c");
    Answer(c, "Press a key to continue", " ", 2);
    Answer(c, "Would You Like To Play Make Up Days?", "n");
    Answer(c, "Would You Like To View The Scores?", "n");
    ASSERT_TRUE(p.ExitsWith(0, 20));
    ExpectOneGameSaved(dir);
    // The board's frame came as UTF-8 (U+2550) and no raw CP437 byte went out.
    EXPECT_NE(p.sysopRaw.find("\xE2\x95\x90"), std::string::npos);
    EXPECT_EQ(p.sysopRaw.find('\xCD'), std::string::npos);
    EXPECT_TRUE(p.TerminalRestored());
    EXPECT_TRUE(p.NoProcessLeft());
}

TEST(HostStdio, HangUpEndsTheDoorAtOnce) {
    e2e::GameDir dir;
    PrepareGame(dir, "GAP");
    e2e::Program p(e2e::ZavkenoPath(), StdioRun(dir, {}));
    CallerEnd c = OnTerminal(p);
    ASSERT_TRUE(c.waitFor("Press a key to continue", 1, 20));
    auto start = std::chrono::steady_clock::now();
    p.CloseSysopTerminal();
    e2e::ExitResult r = p.WaitExit(10);
    EXPECT_TRUE(r.exited && r.code == 0) << "code " << r.code << " signal " << r.signal;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(p.NoProcessLeft());
}

// --- inherited sockets ----------------------------------------------------

constexpr int kChildFd = 3;

// The door on one end of a socket pair; this end is the caller's (a minimal
// telnet client when `telnet` is set). Standard input and output are not a
// terminal, so the door runs without a sysop screen; standard error is kept.
struct SocketDoor {
    SocketDoor(const e2e::GameDir& dir, std::vector<std::string> args, bool telnet, bool passSocket = true)
        : telnet(telnet), screen(25, 80, e2e::ScreenMode::kAnsiBbs) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        std::string errPath = dir.File("stderr.txt");
        std::string lib = e2e::FakeTimeLibrary();
        pid = fork();
        if (pid == 0) {
            setsid();
            if (chdir(dir.path.c_str()) != 0) _exit(127);
            int null = open("/dev/null", O_RDWR);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(null, 0);
            dup2(null, 1);
            dup2(err, 2);
            if (passSocket) dup2(sv[1], kChildFd);
            else close(kChildFd);
            for (int fd = kChildFd + 1; fd < 256; ++fd) close(fd);
            if (!lib.empty()) {
                setenv("LD_PRELOAD", lib.c_str(), 1);
                setenv("FAKETIME", kWhen, 1);
                setenv("FAKETIME_NO_CACHE", "1", 1);
            }
            std::vector<char*> argv;
            std::string path = e2e::ZavkenoPath();
            argv.push_back(path.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(sv[1]);
        fd = sv[0];
        screen.output = [this](const char* s, size_t n) { Send(std::string(s, n)); };
    }
    ~SocketDoor() {
        if (fd >= 0) close(fd);
        if (!reaped) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void Send(const std::string& bytes) {
        if (fd < 0) return;
        std::string out;
        for (char ch : bytes) {
            out += ch;
            if (telnet && static_cast<unsigned char>(ch) == 255) out += ch;
        }
        ssize_t ignored = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        (void)ignored;
    }
    void SendRaw(const std::string& bytes) {
        ssize_t ignored = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        (void)ignored;
    }

    // Telnet commands go to `commands`; the door's text to `raw` and the screen.
    void Receive(const unsigned char* b, size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = b[i];
            if (!telnet) {
                text += static_cast<char>(c);
                continue;
            }
            if (state == 0) {
                if (c == 255) state = 1;
                else text += static_cast<char>(c);
            } else if (state == 1) {
                if (c == 255) {
                    text += static_cast<char>(c);
                    state = 0;
                } else if (c >= 251 && c <= 254) {
                    verb = c;
                    state = 2;
                } else {
                    commands += "\xff" + std::string(1, static_cast<char>(c));
                    state = 0;
                }
            } else {
                commands += "\xff" + std::string(1, static_cast<char>(verb)) + std::string(1, static_cast<char>(c));
                state = 0;
            }
        }
        raw += text;
        screen.Feed(text);
    }

    void Pump(int ms) {
        struct pollfd p {fd, POLLIN, 0};
        if (fd < 0 || poll(&p, 1, ms) <= 0) return;
        unsigned char buf[8192];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) Receive(buf, static_cast<size_t>(n));
        else if (n == 0) hungUp = true;
    }
    bool WaitUntil(const std::function<bool()>& done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (hungUp) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            else Pump(50);
        }
        return true;
    }
    void WaitQuiet(int ms) {
        for (size_t before = SIZE_MAX; before != raw.size();) {
            before = raw.size();
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < end && !hungUp) Pump(20);
        }
    }
    // Exit code, or -1 when it had to be killed.
    int WaitExit(double seconds) {
        int status = 0;
        bool done = WaitUntil(
            [&] {
                if (reaped) return true;
                if (waitpid(pid, &status, WNOHANG) == pid) reaped = true;
                return reaped;
            },
            seconds);
        if (!done) return -1;
        while (!hungUp && fd >= 0) Pump(100);  // what the door wrote last
        return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
    }
    void HangUp() {
        close(fd);
        fd = -1;
        hungUp = true;
    }

    CallerEnd End() {
        return {[this](const std::string& text, size_t nth, double s) {
                    return WaitUntil([&] { return CountOf(raw, text) >= nth; }, s);
                },
                [this] { WaitQuiet(250); }, [this](const std::string& k) { Send(k); }};
    }

    bool telnet;
    e2e::Screen screen;
    pid_t pid = -1;
    int fd = -1;
    bool reaped = false;
    bool hungUp = false;
    std::string raw;
    std::string commands;
    int state = 0;
    unsigned char verb = 0;
};

std::vector<std::string> SocketArgs(std::vector<std::string> extra) {
    std::vector<std::string> args{"ZAVKENO.CFG", "--seed=0"};
    for (auto& e : extra) args.push_back(e);
    return args;
}

TEST(HostSocket, PlaysAWholeVisitAndHangUpIsEndOfFile) {
    e2e::GameDir dir;
    PrepareGame(dir, "GAP");
    SocketDoor door(dir, SocketArgs({"--socket=3"}), false);
    CallerEnd c = door.End();
    PlayOneGame(c);
    EXPECT_EQ(door.WaitExit(20), 0) << door.screen.Dump();
    ExpectOneGameSaved(dir);
    EXPECT_TRUE(door.screen.Contains("Returning you to Test BBS")) << door.screen.Dump();
}

TEST(HostSocket, CallerHangingUpOnTheMenuEndsTheDoor) {
    e2e::GameDir dir;
    PrepareGame(dir, "GAP");
    SocketDoor door(dir, SocketArgs({"--socket=3"}), false);
    CallerEnd c = door.End();
    Answer(c, "Press a key to continue", "x");
    ASSERT_TRUE(c.waitFor("Please Choose P, H, I, or Q", 1, 20));
    door.HangUp();
    EXPECT_EQ(door.WaitExit(5), 0);
}

TEST(HostSocket, TelnetNegotiatesAndCarriesDoubledBytes) {
    e2e::GameDir dir;
    PrepareGame(dir, "GAP");
    SocketDoor door(dir, SocketArgs({"--socket=3", "--telnet"}), true);
    ASSERT_TRUE(door.WaitUntil([&] { return door.commands.size() >= 15; }, 10));
    const std::string asked("\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01", 15);
    EXPECT_EQ(door.commands.substr(0, 15), asked);
    // The client offers window size (refused) and answers the door's asks,
    // with a subnegotiation and a NOP thrown in before the first key.
    door.SendRaw(std::string("\xff\xfb\x1f\xff\xfd\x00\xff\xfb\x00\xff\xfd\x03\xff\xfd\x01", 15));
    door.SendRaw(std::string("\xff\xfa\x18\x00xterm\xff\xf0\xff\xf1", 11));
    ASSERT_TRUE(door.WaitUntil([&] { return door.commands.find("\xff\xfe\x1f") != std::string::npos; }, 10))
        << "DONT NAWS expected";
    CallerEnd c = door.End();
    // Enter as a telnet client sends it: CR NUL.
    PlayOneGame(c, std::string("\r\0", 2));
    EXPECT_EQ(door.WaitExit(20), 0) << door.screen.Dump();
    ExpectOneGameSaved(dir);
    EXPECT_EQ(door.commands.find("\xff\xfb\x1f"), std::string::npos) << "nothing stray in the stream";
}

TEST(HostSocket, Door32SysHandsOverTheSocket) {
    e2e::GameDir dir;
    PrepareGame(dir, "DOOR32");
    // A BBS that writes the name in lower case.
    dir.WriteLines("node1/door32.sys", {"2", "3", "38400", "Test BBS 1.0", "7", "John Caller", "Johnny", "50", "45",
                                        "1", "1"});
    SocketDoor door(dir, SocketArgs({}), false);
    CallerEnd c = door.End();
    PlayOneGame(c);
    EXPECT_EQ(door.WaitExit(20), 0) << door.screen.Dump();
    ExpectOneGameSaved(dir);
}

TEST(HostSocket, OnlyTelnetCommandsThenHangUp) {
    e2e::GameDir dir;
    PrepareGame(dir, "GAP");
    SocketDoor door(dir, SocketArgs({"--socket=3", "--telnet"}), true);
    ASSERT_TRUE(door.WaitUntil([&] { return door.commands.size() >= 15; }, 10));
    for (int i = 0; i < 200; ++i) door.SendRaw(std::string("\xff\xfb\x18\xff\xf1\xff\xfa\x1f\x00\x50\xff\xf0", 12));
    door.SendRaw("\xff\xfa");  // cut in the middle of a subnegotiation
    door.WaitQuiet(300);
    door.HangUp();
    EXPECT_EQ(door.WaitExit(5), 0);
}

struct BadHandleCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> door32;  // empty: DOOR.SYS is used
    bool passSocket;
    const char* message;
};

TEST(HostSocket, UnusableHandlesAreRefusedWithAMessage) {
    const BadHandleCase cases[] = {
        {"closed descriptor", {"--socket=200"}, {}, false, "ERROR: Socket handle 200 is not open!"},
        {"not a socket", {"--socket=0"}, {}, true, "ERROR: Handle 0 is not a socket!"},
        {"DOOR32 handle -1", {}, {"2", "-1", "38400", "BBS", "1", "John Caller", "J", "10", "30", "1", "1"}, true,
         "ERROR: No line handle in "},
        {"DOOR32 comm type 7", {}, {"7", "3", "38400", "BBS", "1", "John Caller", "J", "10", "30", "1", "1"}, true,
         "ERROR: Invalid comm type 7 in "},
    };
    for (const BadHandleCase& bc : cases) {
        e2e::GameDir dir;
        PrepareGame(dir, bc.door32.empty() ? "GAP" : "DOOR32");
        if (!bc.door32.empty()) dir.WriteLines("node1/DOOR32.SYS", bc.door32);
        SocketDoor door(dir, SocketArgs(bc.args), false, bc.passSocket);
        EXPECT_EQ(door.WaitExit(10), 0) << bc.name;
        EXPECT_NE(dir.Read("stderr.txt").find(bc.message), std::string::npos)
            << bc.name << ": " << dir.Read("stderr.txt");
    }
}

TEST(HostStdio, InputClosedAtOnceEndsTheDoor) {
    e2e::GameDir dir;
    PrepareGame(dir, "GAP");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);  // end of input at once
        dup2(null, 1);
        dup2(null, 2);
        std::string path = e2e::ZavkenoPath();
        execl(path.c_str(), path.c_str(), "ZAVKENO.CFG", "--stdio", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the door must not wait for a caller who is gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
