// A program under test, run in pseudo-terminals:
//   - the sysop's: the program's standard input, output and error are the
//     slave of an 80 x 25 pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8;
//     RunOptions::terminalRows and terminalCols give another size), shown on
//     Program::sysop (RunOptions::terminal says which kind; under --stdio it
//     is the caller's);
//   - the caller's (RunOptions::callerLine): a second pseudo-terminal whose
//     slave is passed to the program as --port=/dev/pts/N; the master is the
//     caller's terminal, Program::caller (RunOptions::callerTerminal, an
//     ANSI-BBS one unless told). Closing the master (DropCarrier) is a
//     carrier drop. RunOptions::callerSocket carries the line on a connected
//     socket instead, as a BBS hands one over. Every byte the caller received
//     is kept (Program::callerRaw).
//
// Time (libfaketime, Debian package "faketime"):
//   - RunOptions::faketime = "@2026-05-01 10:00:00" starts the program's
//     clock there; "+0 x60" runs it 60 times faster from now, so the three
//     idle minutes take three real seconds ("@2026-05-01 23:59:00 x60" both);
//   - RunOptions::movableTime = true keeps the setting in a file instead, so
//     a test can move the clock of the running program with SetFakeTime
//     ("+3660 x60" jumps an hour and a minute ahead).
//   FAKETIME_NO_CACHE=1 is always set, so a change is seen at once. The
//   harness itself keeps real time: every timeout below is in real seconds.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/screen.h"

namespace e2e {

// Paths of the programs under test, in the build tree.
std::string ZavkenoPath();
std::string ZavsetupPath();
// The libfaketime preload library, "" when it is not installed.
std::string FakeTimeLibrary();

struct RunOptions {
    std::vector<std::string> args;  // argv[1...]
    std::string cwd;                // working directory ("" keeps the harness's)
    // Added or replaced; an LD_PRELOAD is loaded beside libfaketime.
    std::vector<std::pair<std::string, std::string>> env;
    std::string term = "xterm-256color";
    // Give the program a caller line: --port=<slave> is appended to args.
    bool callerLine = false;
    bool addPortOption = true;
    // The caller line is a connected socket instead, descriptor 3 in the
    // program, and --socket=3 is appended.
    bool callerSocket = false;
    // The program's own terminal (the caller's under --stdio) and the
    // caller's at the other end of the line.
    ScreenMode terminal = ScreenMode::kUtf8Terminal;
    ScreenMode callerTerminal = ScreenMode::kAnsiBbs;
    // The size of the program's own terminal (the caller's line stays 80 x 25).
    int terminalRows = 25, terminalCols = 80;
    // libfaketime setting (see the top of this file); "" runs on real time.
    std::string faketime;
    bool movableTime = false;
};

struct ExitResult {
    bool exited = false;    // ended by itself (exit or signal)
    bool timedOut = false;  // killed by the harness
    int code = -1;          // exit code when it exited normally
    int signal = 0;         // signal that ended it, 0 for none
};

struct Program {
    Program(const std::string& path, const RunOptions& options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // The caller line's slave device, "" without a caller line.
    const std::string& portPath() const { return portPath_; }

    // Typing: raw bytes on the sysop's keyboard or the caller's.
    void TypeSysop(std::string_view bytes);
    void TypeCaller(std::string_view bytes);
    // Keys as the sysop's terminal encodes them.
    void SysopKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void SysopFunctionKey(int n) { SysopKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n))); }
    void SysopAlt(char ch);

    // Reads whatever the program wrote, waiting at most `ms` for something.
    void Pump(int ms);
    // Pumps until `done` is true or `seconds` pass; the result says which.
    bool WaitUntil(const std::function<bool()>& done, double seconds);
    // Waits for a CP437 text to appear on the screen (Screen::Seen for the
    // sysop's, so a message shown just before the end counts), or in the raw
    // bytes the caller received; a failure carries the screen dump.
    ::testing::AssertionResult WaitSysop(std::string_view text, double seconds = 10);
    ::testing::AssertionResult WaitCaller(std::string_view text, double seconds = 10);
    ::testing::AssertionResult WaitCallerRaw(std::string_view bytes, double seconds = 10);
    // Pumps until nothing has been written for `quietMs`, at most `seconds`.
    void WaitQuiet(int quietMs, double seconds = 10);

    // Waits for the program to end; after `seconds` it is killed (with its
    // whole session) and the result says so. Output is drained either way.
    ExitResult WaitExit(double seconds = 10);
    // WaitExit with a check of the exit code; the failure shows the screen.
    ::testing::AssertionResult ExitsWith(int code, double seconds = 10);
    bool Running();

    void Signal(int sig);
    // The caller hangs up.
    void DropCarrier();
    // The sysop's terminal goes away (window closed).
    void CloseSysopTerminal();
    // The program's own terminal takes another size, as a window resized.
    void ResizeTerminal(int rows, int cols);
    // Moves the program's clock (RunOptions::movableTime).
    void SetFakeTime(const std::string& setting);

    // No process of the program's session is left.
    ::testing::AssertionResult NoProcessLeft();
    // The sysop's terminal is as it was before the program started: same
    // line settings, main screen, cursor shown.
    ::testing::AssertionResult TerminalRestored();

    // CPU seconds (user + system, /proc/PID/stat, in clock ticks of 10 ms)
    // the program used so far; -1 when gone.
    double CpuSeconds() const;
    // The same to the nanosecond, as the scheduler counts it
    // (/proc/PID/schedstat); -1 when gone or not counted.
    double RunSeconds() const;

    Screen sysop;
    Screen caller;
    std::string sysopRaw;   // every byte the program wrote to its terminal
    std::string callerRaw;  // every byte the caller received

private:
    void Kill();

    pid_t pid_ = -1;
    bool reaped_ = false;
    ExitResult exit_;
    int sysopMaster_ = -1;
    int sysopSlave_ = -1;  // kept open: its settings can be read after the end
    int callerMaster_ = -1;
    int callerSlave_ = -1;
    std::string portPath_;
    std::string timeFile_;
    termios startTermios_{};
};

}  // namespace e2e
