// End-to-end harness: runs the real programs in pseudo-terminals and reads
// their screens through libvterm, an emulator independent of the program's
// own screen model.
//
//   e2e::GameDir dir;                              // temporary game directory
//   dir.WriteConfig(e2e::DefaultConfig(dir));      // ZAVKENO.CFG, 12 lines CR LF
//   e2e::RunOptions o;
//   o.args = {"ZAVKENO.CFG", "/L"};
//   o.cwd = dir.path;
//   e2e::Program p(e2e::ZavkenoPath(), o);
//   ASSERT_TRUE(p.WaitSysop("Please enter your name:"));
//   p.TypeSysop("Jo Caller\r");
//   ...
//   ASSERT_TRUE(p.ExitsWith(0));
//   EXPECT_TRUE(p.NoProcessLeft());
//
// Two screens:
//   - the sysop's: the program's standard input, output and error are the
//     slave of an 80 x 25 pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8);
//     ncurses writes UTF-8 there, which libvterm takes as it is;
//   - the caller's (RunOptions::callerLine): a second pseudo-terminal whose
//     slave is passed to the program as --port=/dev/pts/N; the master is the
//     caller's terminal, an "ANSI-BBS" libvterm screen: bytes 128-255 are
//     shown as their CP437 glyphs, ESC[2J also homes the cursor, ESC[s and
//     ESC[u save and restore the cursor, a form feed clears the screen, and
//     bold brightens colours 0-7. Closing the master (DropCarrier) is a
//     carrier drop. Every byte the caller received is kept (Program::callerRaw).
//     libvterm wraps like xterm (after column 80 the cursor waits for the
//     next character), where a PC wraps at once, so a row of exactly 80
//     characters followed by CR LF leaves no blank row here; set
//     Screen::wrapAtOnce for a terminal that wraps like a PC.
//     RunOptions::callerTerminal picks an xterm-type caller instead (a CP437
//     one or a UTF-8 one, ScreenMode), and RunOptions::callerSocket carries
//     the line on a connected socket, as a BBS hands one over.
//   Under --stdio the program's own terminal is the caller's:
//     RunOptions::terminal says which kind it is.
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
#include <vterm.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// Paths of the programs under test, in the build tree.
std::string ZavkenoPath();
std::string ZavsetupPath();
// The libfaketime preload library, "" when it is not installed.
std::string FakeTimeLibrary();
// A file of the source tree (relative to its top), whole; "" when missing.
std::string SourceFile(const std::string& relative);

// ---------------------------------------------------------------------------
// A screen: libvterm fed with a program's output.

struct Cell {
    uint8_t ch;   // CP437 byte of the glyph shown ('?' for one CP437 lacks)
    int fg;       // PC colour 0..15 as shown (bold brightens 0..7)
    int bg;       // PC colour 0..15 as shown
    bool blink;
    // PC text attribute: fg | (bg & 7) << 4, bit 7 for blink (or a bright
    // background, which is how a PC shows blink).
    uint8_t Attr() const;
};

enum class ScreenMode {
    kUtf8Terminal,  // an xterm: UTF-8 text, alternate screen (the sysop's)
    kAnsiBbs,       // the caller's ANSI-BBS terminal: CP437 bytes
    // An xterm-type terminal set to CP437: bytes 128-255 are its glyphs and
    // nothing else is bridged, so it clears without homing, wraps late and
    // takes a form feed as a line feed.
    kCp437Xterm,
};

struct Screen {
    Screen(int rows, int cols, ScreenMode mode);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void Feed(const char* data, size_t length);
    void Feed(std::string_view data) { Feed(data.data(), data.size()); }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // 1-based column and row, as the programs count them.
    Cell CellAt(int col, int row) const;
    // The row's CP437 bytes, all columns (blanks kept).
    std::string Row(int row) const;
    // `length` CP437 bytes from (col, row).
    std::string Text(int col, int row, int length) const;
    // Position (col, row) of the first occurrence of a CP437 text on one row.
    std::optional<std::pair<int, int>> Find(std::string_view text) const;
    bool Contains(std::string_view text) const { return Find(text).has_value(); }

    // The alternate screen as it was when the program last left it (ncurses
    // leaves it at its end, so the last words of a program that has ended
    // are found here). Empty rows until it was left once.
    std::string LastAltRow(int row) const;
    Cell LastAltCellAt(int col, int row) const;
    bool LastAltContains(std::string_view text) const;
    // On the screen now, or on the alternate screen the program just left.
    bool Seen(std::string_view text) const { return Contains(text) || LastAltContains(text); }
    // Whole screen as readable UTF-8 with row numbers and the cursor, for
    // failure messages.
    std::string Dump() const;
    // Every colour on a row, as "fg/bg" runs, for failure messages.
    std::string AttrDump(int row) const;

    int CursorCol() const;
    int CursorRow() const;
    bool CursorVisible() const { return cursorVisible_; }
    bool AltScreen() const { return altScreen_; }
    int Bells() const { return bells_; }

    // Keys as the terminal would send them (the sysop's side: arrows, Home
    // and function keys follow the modes the program set).
    void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void Char(uint32_t ch, VTermModifier mod = VTERM_MOD_NONE);

    // Where the terminal's answers and keys go (the pty master).
    std::function<void(const char*, size_t)> output;
    // Answer queries such as ESC[6n (a real terminal does). On by default.
    bool answerQueries = true;
    // ANSI-BBS mode: go to the next row as soon as column 80 is written, as a
    // PC does, instead of at the next character as xterm does.
    bool wrapAtOnce = false;

    // Internal, for the callbacks.
    void OnOutput(const char* s, size_t len);
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int bells_ = 0;

private:
    void FeedTerm(std::string_view bytes);
    void FeedBbsByte(uint8_t b);
    void FeedGlyph(std::string_view glyph);
    void FinishBbsSequence(uint8_t final);
    int PcColour(VTermColor colour, bool foreground) const;

    int rows_, cols_;
    ScreenMode mode_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
    bool sendingKey_ = false;
    void SnapshotAltScreen();
    // Bytes held back because they may begin a sequence that leaves the
    // alternate screen.
    std::string carry_;
    std::vector<std::string> lastAlt_;
    std::vector<Cell> lastAltCells_;
    // ANSI-BBS shim state: the escape sequence being collected.
    std::string seq_;
    VTermPos saved_{0, 0};
};

// ---------------------------------------------------------------------------
// A running program.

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

// ---------------------------------------------------------------------------
// Game directories and their files.

// The twelve configuration lines.
using ConfigLines = std::array<std::string, 12>;

struct GameDir {
    GameDir();   // a new empty directory under $TMPDIR or /tmp
    ~GameDir();  // removed with everything in it (kept when ZAV_KEEP_TMP is set)
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }
    void Write(const std::string& name, std::string_view bytes) const;
    // Lines each ended by CR LF.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void MakeDir(const std::string& name) const;
    // Writes ZAVKENO.CFG (or `name`) and returns its name.
    std::string WriteConfig(const ConfigLines& lines, const std::string& name = "ZAVKENO.CFG") const;

    std::string path;
};

// A valid configuration for a game in `dir`: BBS type GAP, drop files in
// dir/node1, bulletins in dir/bull (created empty), 4 games a day, 2 extra
// days from day 5, log on.
ConfigLines DefaultConfig(const GameDir& dir);

// The fields of a DOOR.SYS that the door reads; the other lines are filled
// as a BBS would.
struct DoorSys {
    std::string port = "COM1:";
    std::string baud = "38400";
    int node = 1;
    std::string userName = "John Caller";
    std::string city = "Springfield, IL";
    std::string phone = "555-123-4567";
    int security = 50;
    int minutesLeft = 60;
    std::string graphics = "GR";
    std::string alias = "Johnny";
    std::string errorCorrecting = "Y";
};
std::vector<std::string> DoorSysLines(const DoorSys& d);

}  // namespace e2e
