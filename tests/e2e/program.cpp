/*
 * Runs a program on a pseudo-terminal, optionally with a caller line on a second one or on a
 * socket, and lets a test type, wait for output and check how it ended. The constructor opens the
 * lines, builds arguments and environment, then forks. From there Pump is the one place that reads
 * output: it appends the bytes to the raw logs and feeds the screens, so the waiting methods all
 * work by calling it and testing again. Running and Kill collect the exit status once and record
 * it in reaped_ and exit_. Descriptors at -1 and a pid_ of -1 mean closed or not started.
 */
#include "tests/e2e/program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

#ifndef ZAV_BUILD_DIR
#error "ZAV_BUILD_DIR must name the build tree"
#endif

namespace e2e {

namespace {

// Size of the caller's line. The sysop's terminal takes its size from RunOptions instead.
constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kSocketInProgram = 3;  // the caller's socket, RunOptions::callerSocket

// Seconds on the steady clock, so a change of the system's time during a test neither shortens nor
// stretches a deadline. Only differences between two calls mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Readable form of CP437 bytes for messages.
std::string Readable(std::string_view cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        // Control bytes become two hex digits, high half first: 13 gives \x0d.
        if (c == 27) out += "\\e";
        else if (c < 32 && c != ' ') out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else out += Cp437ToUtf8(c);
    }
    return out;
}

void SetCloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void SetNonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Handles short writes and full non-blocking descriptors, so callers need not check how much went
// out. A closed descriptor (-1) makes write fail with EBADF, and the call then ends quietly.
void WriteFully(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // The program has not read its input yet: wait up to 100 ms for room, then try the
                // same bytes again.
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return;  // the other end is gone
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Session id of a process from /proc/PID/stat, -1 when it is gone.
pid_t SessionOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The command name stands in parentheses and may itself hold spaces or ')', so parsing starts
    // after the last one. "42 (a) b) S 1 42 42" leaves "S 1 42 42": state, parent, group and
    // session 42.
    size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    long ppid, pgrp, session;
    if (!(rest >> state >> ppid >> pgrp >> session)) return -1;
    if (state == "Z" || state == "X") return -1;  // already ended
    return static_cast<pid_t>(session);
}

// Scans /proc for processes whose session is sid. A process that ends during the scan makes
// SessionOf return -1, which matches no real session, so it drops out.
std::vector<pid_t> SessionMembers(pid_t sid) {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char* end;
        long pid = std::strtol(e->d_name, &end, 10);
        // Entries that are not plain numbers, such as "self", stop strtol early and are skipped.
        if (*end != 0 || pid <= 0) continue;
        if (SessionOf(static_cast<pid_t>(pid)) == sid) out.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    return out;
}

}  // namespace

std::string ZavkenoPath() { return std::string(ZAV_BUILD_DIR) + "/zavkeno"; }
std::string ZavsetupPath() { return std::string(ZAV_BUILD_DIR) + "/zavsetup"; }

// Returns the first candidate that exists and is readable; an empty result tells the constructor
// to report a test failure.
std::string FakeTimeLibrary() {
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/faketime/libfaketime.so.1"})
        if (access(p, R_OK) == 0) return p;
    return "";
}

// A failed setup step records a test failure and returns early. pid_ then stays -1, so Running,
// WaitExit, Signal and the destructor know there is no process to deal with.
Program::Program(const std::string& path, const RunOptions& options)
    : sysop(options.terminalRows, options.terminalCols, options.terminal),
      caller(kRows, kCols, options.callerTerminal) {
    winsize own{};
    own.ws_row = static_cast<unsigned short>(options.terminalRows);
    own.ws_col = static_cast<unsigned short>(options.terminalCols);
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    if (openpty(&sysopMaster_, &sysopSlave_, nullptr, nullptr, &own) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    SetCloexec(sysopMaster_);
    SetCloexec(sysopSlave_);
    // Pump reads until nothing is left; on a blocking master that last read would hang the test.
    SetNonblock(sysopMaster_);
    // Taken before the fork, while the program cannot have changed anything yet. TerminalRestored
    // compares against it.
    tcgetattr(sysopSlave_, &startTermios_);

    std::vector<std::string> args = options.args;
    if (options.callerLine) {
        if (openpty(&callerMaster_, &callerSlave_, nullptr, nullptr, &ws) != 0) {
            ADD_FAILURE() << "openpty (caller line): " << std::strerror(errno);
            return;
        }
        SetCloexec(callerMaster_);
        SetCloexec(callerSlave_);
        SetNonblock(callerMaster_);
        // A serial line is raw: no echo or line editing before the program
        // sets it up itself.
        termios raw{};
        tcgetattr(callerSlave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(callerSlave_, TCSANOW, &raw);
        char name[256];
        if (int err = ttyname_r(callerSlave_, name, sizeof name); err != 0) {
            ADD_FAILURE() << "ttyname (caller line): " << std::strerror(err);
            return;
        }
        portPath_ = name;
        // Without the option the device still exists and portPath() names it, so a test can hand
        // it to the program in some other way.
        if (options.addPortOption) args.push_back("--port=" + portPath_);
    } else if (options.callerSocket) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
            ADD_FAILURE() << "socketpair (caller line): " << std::strerror(errno);
            return;
        }
        callerMaster_ = sv[0];
        callerSlave_ = sv[1];
        SetCloexec(callerMaster_);
        SetCloexec(callerSlave_);
        SetNonblock(callerMaster_);
        // The number is fixed here because the arguments are built before the fork; the child
        // moves its end of the pair to that descriptor.
        args.push_back("--socket=" + std::to_string(kSocketInProgram));
    }

    std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", options.term},
        {"LANG", "C.UTF-8"},
        {"COLUMNS", std::to_string(options.terminalCols)},
        {"LINES", std::to_string(options.terminalRows)}};
    if (!options.faketime.empty() || options.movableTime) {
        std::string lib = FakeTimeLibrary();
        if (lib.empty()) ADD_FAILURE() << "libfaketime is not installed (Debian package faketime)";
        env.emplace_back("LD_PRELOAD", lib);
        env.emplace_back("FAKETIME_NO_CACHE", "1");
        if (options.movableTime) {
            char tmpl[] = "/tmp/zav-faketime-XXXXXX";
            int fd = mkstemp(tmpl);
            if (fd >= 0) close(fd);
            // Must be set before SetFakeTime, which refuses to work without a file name. With no
            // starting setting, "+0" means no shift until the test moves the clock.
            timeFile_ = tmpl;
            SetFakeTime(options.faketime.empty() ? "+0" : options.faketime);
            env.emplace_back("FAKETIME_TIMESTAMP_FILE", timeFile_);
        } else {
            env.emplace_back("FAKETIME", options.faketime);
        }
    }
    for (const auto& [key, value] : options.env) {
        // A test's own setting replaces the default of the same name, so each name is in the list
        // once: TERM=vt100 in options.env overrides options.term.
        auto same = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == key; });
        if (same == env.end()) env.emplace_back(key, value);
        else if (key == "LD_PRELOAD") same->second += ":" + value;  // both libraries load
        else same->second = value;
    }

    // Everything the child needs is prepared before the fork.
    std::vector<std::string> argStore;
    argStore.push_back(path);
    for (const auto& a : args) argStore.push_back(a);
    std::vector<char*> argv;
    // Pointers are taken only once argStore is complete, because adding a string could move the
    // others and leave argv dangling. envStore and envp follow the same order.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        // LC_ALL and LC_CTYPE would override the LANG set above, and an inherited preload or
        // FAKETIME setting would change the clock of a run meant for real time.
        if (key == "LC_ALL" || key == "LC_CTYPE" || key == "LD_PRELOAD" || key.rfind("FAKETIME", 0) == 0) continue;
        bool replaced = false;
        for (const auto& [k, v] : env) replaced = replaced || k == key;
        if (!replaced) envStore.push_back(entry);
    }
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int slave = sysopSlave_;
    int socket = options.callerSocket ? callerSlave_ : -1;
    std::string cwd = options.cwd;
    pid_ = fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return;
    }
    if (pid_ == 0) {
        // New session with the pty as controlling terminal and standard I/O.
        if (login_tty(dup(slave)) != 0) _exit(126);
        // The pseudo-terminal is already on descriptors 0 to 2 by now, so overwriting descriptor 3
        // does no harm even if the harness had the slave there.
        if (socket >= 0) {
            // dup2 clears close-on-exec, except onto itself.
            if (socket == kSocketInProgram) fcntl(socket, F_SETFD, 0);
            else if (dup2(socket, kSocketInProgram) < 0) _exit(126);
        }
        // Nothing else of the harness leaks into the program.
        close_range(socket >= 0 ? kSocketInProgram + 1 : 3, ~0U, 0);
        // Ignored signals and the blocked mask survive execve, so both are reset; otherwise the
        // program would inherit whatever the test runner had set.
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Comes before execve, so a relative program path is looked up from the new directory.
        // Exit code 126 means the child's setup failed, 127 that the program could not be started.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execve(path.c_str(), argv.data(), envp.data());
        const char msg[] = "e2e harness: cannot start the program\n";
        // Descriptor 2 is the pseudo-terminal, so this text turns up in the sysop's screen dump of
        // the failing test.
        ssize_t ignored = write(2, msg, sizeof msg - 1);
        (void)ignored;
        // _exit rather than exit: the forked copy must not run the test runner's exit handlers or
        // flush its buffered output a second time.
        _exit(127);
    }
    // What the emulated terminal sends, such as encoded keys, goes to the program as input. The
    // callbacks hold this, so the object must stay where it is; copying is deleted in the class.
    sysop.output = [this](const char* s, size_t n) { WriteFully(sysopMaster_, s, n); };
    caller.output = [this](const char* s, size_t n) {
        if (callerMaster_ >= 0) WriteFully(callerMaster_, s, n);
    };
}

Program::~Program() {
    if (pid_ > 0 && !reaped_) Kill();
    // login_tty made the child a session leader, so its pid is also the session id. This catches
    // members that left the leader's process group.
    if (pid_ > 0)
        for (pid_t p : SessionMembers(pid_)) kill(p, SIGKILL);
    for (int fd : {sysopMaster_, sysopSlave_, callerMaster_, callerSlave_})
        if (fd >= 0) close(fd);
    if (!timeFile_.empty()) unlink(timeFile_.c_str());
}

void Program::TypeSysop(std::string_view bytes) {
    if (sysopMaster_ >= 0) WriteFully(sysopMaster_, bytes.data(), bytes.size());
}

void Program::TypeCaller(std::string_view bytes) {
    if (callerMaster_ >= 0) WriteFully(callerMaster_, bytes.data(), bytes.size());
}

void Program::SysopKey(VTermKey key, VTermModifier mod) { sysop.Key(key, mod); }

// The cast keeps a byte above 127 from turning negative: '\x84' is passed as 132.
void Program::SysopAlt(char ch) { sysop.Char(static_cast<unsigned char>(ch), VTERM_MOD_ALT); }

void Program::Pump(int ms) {
    pollfd fds[2];
    int n = 0;
    if (sysopMaster_ >= 0) fds[n++] = {sysopMaster_, POLLIN, 0};
    if (callerMaster_ >= 0) fds[n++] = {callerMaster_, POLLIN, 0};
    if (n == 0) {
        // With both lines closed there is nothing to poll; sleeping keeps the loops that call Pump
        // from spinning.
        if (ms > 0) poll(nullptr, 0, ms);
        return;
    }
    if (poll(fds, n, ms) <= 0) return;
    char buf[8192];
    for (int i = 0; i < n; ++i) {
        // A hangup or error is read as well, since bytes written before it may still be waiting.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (;;) {
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) break;
            // Compared by descriptor, not by index: once the sysop's master is closed, the
            // caller's sits at index 0.
            if (fds[i].fd == sysopMaster_) {
                sysopRaw.append(buf, static_cast<size_t>(got));
                sysop.Feed(buf, static_cast<size_t>(got));
            } else {
                callerRaw.append(buf, static_cast<size_t>(got));
                caller.Feed(buf, static_cast<size_t>(got));
            }
        }
    }
}

bool Program::WaitUntil(const std::function<bool()>& done, double seconds) {
    double deadline = Now() + seconds;
    for (;;) {
        // Takes in output that is already waiting, so `done` is tested at least once on current
        // data even with a limit of 0 seconds.
        Pump(0);
        if (done()) return true;
        double left = deadline - Now();
        if (left <= 0) return false;
        // Wakes after at most 51 ms, for conditions that no output announces, such as a process
        // ending. The added 1 keeps the wait above zero: with 0.0004 s left it is 0 + 1 ms, not a
        // busy loop.
        Pump(static_cast<int>(std::min(left, 0.05) * 1000) + 1);
    }
}

::testing::AssertionResult Program::WaitSysop(std::string_view text, double seconds) {
    std::string wanted(text);
    if (WaitUntil([&] { return sysop.Seen(wanted); }, seconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << Readable(wanted) << "\" did not appear on the sysop's screen within "
                                         << seconds << " s:\n"
                                         << sysop.Dump();
}

::testing::AssertionResult Program::WaitCaller(std::string_view text, double seconds) {
    std::string wanted(text);
    if (WaitUntil([&] { return caller.Contains(wanted); }, seconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << Readable(wanted) << "\" did not appear on the caller's screen within "
                                         << seconds << " s:\n"
                                         << caller.Dump();
}

::testing::AssertionResult Program::WaitCallerRaw(std::string_view bytes, double seconds) {
    std::string wanted(bytes);
    // Searches everything in callerRaw, so bytes that arrived before this call count too.
    if (WaitUntil([&] { return callerRaw.find(wanted) != std::string::npos; }, seconds))
        return ::testing::AssertionSuccess();
    // Keeps the message short: of 1000 bytes received, the last 600 are shown, from offset 400.
    std::string tail = callerRaw.size() > 600 ? callerRaw.substr(callerRaw.size() - 600) : callerRaw;
    return ::testing::AssertionFailure() << "the caller did not receive \"" << Readable(wanted) << "\" within "
                                         << seconds << " s; last bytes received: \"" << Readable(tail) << "\"";
}

void Program::WaitQuiet(int quietMs, double seconds) {
    double deadline = Now() + seconds;
    // The combined length of both logs serves as the sign of activity, so output on either line
    // restarts the quiet period.
    size_t seen = sysopRaw.size() + callerRaw.size();
    double lastChange = Now();
    while (Now() < deadline) {
        Pump(10);
        size_t now = sysopRaw.size() + callerRaw.size();
        if (now != seen) {
            seen = now;
            lastChange = Now();
        } else if ((Now() - lastChange) * 1000 >= quietMs) {
            return;
        }
    }
}

// Also collects the exit status, which the system hands out only once; reaped_ keeps later calls
// from asking again. waitpid gives 0 while the program still runs.
bool Program::Running() {
    if (pid_ <= 0 || reaped_) return false;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        // Set for death by a signal as well, so ExitsWith has to look at the signal besides the
        // code.
        exit_.exited = true;
        if (WIFEXITED(status)) exit_.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
        return false;
    }
    return r == 0;
}

void Program::Kill() {
    if (pid_ <= 0 || reaped_) return;
    // The negative pid reaches the whole process group. The second kill covers a child so young
    // that it has not yet become a group leader.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status;
    // Blocks until the status is collected, so no zombie is left behind; SIGKILL cannot be caught
    // or ignored.
    waitpid(pid_, &status, 0);
    reaped_ = true;
    exit_.exited = false;
    exit_.timedOut = true;
    if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
}

ExitResult Program::WaitExit(double seconds) {
    if (pid_ <= 0) return exit_;
    double deadline = Now() + seconds;
    while (Running()) {
        if (Now() >= deadline) {
            Kill();
            break;
        }
        // Output is read while waiting, because a program blocked on a full terminal buffer would
        // never get to its exit.
        Pump(20);
    }
    // The output it left in the terminals.
    for (int i = 0; i < 20; ++i) {
        size_t before = sysopRaw.size() + callerRaw.size();
        // Waits longer in the first round for late output, then 10 ms a round. The first round
        // that adds nothing ends the loop, and 20 rounds bound it when a surviving child keeps
        // writing.
        Pump(i == 0 ? 50 : 10);
        if (sysopRaw.size() + callerRaw.size() == before) break;
    }
    return exit_;
}

::testing::AssertionResult Program::ExitsWith(int code, double seconds) {
    ExitResult r = WaitExit(seconds);
    if (r.exited && r.signal == 0 && r.code == code) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    if (r.timedOut) failure << "still running after " << seconds << " s (killed)";
    else if (r.signal) failure << "ended by signal " << r.signal;
    else failure << "exit code " << r.code;
    return failure << ", expected exit code " << code << "; sysop's screen:\n" << sysop.Dump();
}

void Program::Signal(int sig) {
    // Once the program is reaped its pid may belong to another process, so nothing is sent then.
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

void Program::DropCarrier() {
    if (callerMaster_ >= 0) {
        close(callerMaster_);
        // From here on Pump, TypeCaller and the caller's output callback skip the line; what was
        // received so far stays in callerRaw.
        callerMaster_ = -1;
    }
}

void Program::ResizeTerminal(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The emulator and the kernel each hold a size, and both must change, or a redraw for the new
    // size would be laid out on the old grid. The caller's line keeps its own size.
    sysop.Resize(rows, cols);
    // The kernel tells the program's process group with SIGWINCH.
    if (sysopMaster_ >= 0) ioctl(sysopMaster_, TIOCSWINSZ, &ws);
}

void Program::CloseSysopTerminal() {
    // Both ends go, as when the window is closed: the program gets SIGHUP
    // and end of input.
    if (sysopMaster_ >= 0) {
        close(sysopMaster_);
        sysopMaster_ = -1;
    }
}

void Program::SetFakeTime(const std::string& setting) {
    if (timeFile_.empty()) {
        ADD_FAILURE() << "SetFakeTime needs RunOptions::movableTime";
        return;
    }
    // Written whole and renamed, so the program never reads half a setting.
    std::string tmp = timeFile_ + ".new";
    {
        // The inner block closes the stream, and so flushes it, before the rename. The temporary
        // name is beside the target, on the same file system, which lets rename replace it in one
        // step.
        std::ofstream out(tmp, std::ios::trunc);
        out << setting << "\n";
    }
    std::rename(tmp.c_str(), timeFile_.c_str());
}

::testing::AssertionResult Program::NoProcessLeft() {
    if (pid_ <= 0) return ::testing::AssertionSuccess();
    std::vector<pid_t> left;
    // Children may take a moment to go after the leader ended.
    WaitUntil([&] {
        // Filled on each try and kept outside the lambda, so the last list tells both the verdict
        // and the pids to report. Zombies are not counted, nor are processes that began a session
        // of their own.
        left = SessionMembers(pid_);
        return left.empty();
    }, 2);
    if (left.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "processes of the program's session still running:";
    for (pid_t p : left) failure << " " << p;
    return failure;
}

::testing::AssertionResult Program::TerminalRestored() {
    termios now{};
    // Works after the program has ended because the harness keeps its own slave descriptor open.
    if (tcgetattr(sysopSlave_, &now) != 0)
        return ::testing::AssertionFailure() << "cannot read the terminal's settings: " << std::strerror(errno);
    auto failure = ::testing::AssertionFailure();
    bool ok = true;
    // Gathers every difference into one message instead of stopping at the first. Values are
    // octal: 8 against 10 prints as "local modes 010 (were 012)".
    auto compare = [&](const char* what, tcflag_t is, tcflag_t was) {
        if (is == was) return;
        ok = false;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %#o (were %#o) ", what, static_cast<unsigned>(is), static_cast<unsigned>(was));
        failure << buf;
    };
    compare("local modes", now.c_lflag, startTermios_.c_lflag);
    compare("input modes", now.c_iflag, startTermios_.c_iflag);
    compare("output modes", now.c_oflag, startTermios_.c_oflag);
    // The screen knows only output that was already pumped, so this check belongs after WaitExit,
    // which drains the rest.
    if (sysop.AltScreen()) {
        ok = false;
        failure << "still on the alternate screen ";
    }
    if (!sysop.CursorVisible()) {
        ok = false;
        failure << "cursor hidden ";
    }
    if (ok) return ::testing::AssertionSuccess();
    return failure << "\n" << sysop.Dump();
}

double Program::CpuSeconds() const {
    if (pid_ <= 0 || reaped_) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3.. after the name: utime and stime are fields 14 and 15.
    unsigned long long utime = 0, stime = 0;
    // The text after the name begins with the state, which is field 3, so counting starts there.
    for (int f = 3; f <= 15 && rest >> field; ++f) {
        if (f == 14) utime = std::stoull(field);
        if (f == 15) stime = std::stoull(field);
    }
    // Converts ticks to seconds: 150 user and 50 system ticks at 100 per second give 2.0.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Program::RunSeconds() const {
    if (pid_ <= 0 || reaped_) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    // The first number in the file is the time spent on a CPU, in nanoseconds: 1500000000 gives
    // 1.5.
    unsigned long long ns = 0;
    if (!(in >> ns)) return -1;
    return static_cast<double>(ns) / 1e9;
}

}  // namespace e2e
