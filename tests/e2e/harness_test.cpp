// The harness itself: every end-to-end test trusts what it reads, so the
// terminal shims, colours, pseudo-terminal plumbing and process checks are
// checked here against plain shell commands.
#include "tests/e2e/harness.h"

#include <signal.h>

#include <ctime>

namespace {

using e2e::Program;
using e2e::RunOptions;
using e2e::Screen;
using e2e::ScreenMode;

TEST(HarnessScreen, AnsiBbsShimsActLikeACallersTerminal) {
    Screen s(25, 80, ScreenMode::kAnsiBbs);
    // CP437 box glyphs arrive as single high bytes.
    s.Feed("\xC9\xCD\xBB\xFE");
    EXPECT_EQ(s.Text(1, 1, 4), "\xC9\xCD\xBB\xFE");
    // ESC[2J clears and homes, as ANSI.SYS does.
    s.Feed("\x1b[10;20Hxyz\x1b[2J");
    EXPECT_EQ(s.CursorCol(), 1);
    EXPECT_EQ(s.CursorRow(), 1);
    EXPECT_FALSE(s.Contains("xyz"));
    // Save and restore of the cursor, the save split over two feeds.
    s.Feed("AB\x1b[");
    s.Feed("s\x1b[5;10HX\x1b[uC");
    EXPECT_EQ(s.Text(1, 1, 3), "ABC");
    EXPECT_EQ(s.CellAt(10, 5).ch, 'X');
    // A form feed clears the screen too.
    s.Feed("\x0c");
    EXPECT_EQ(s.Row(1), std::string(80, ' '));
    EXPECT_EQ(s.CursorRow(), 1);
    // A lone ESC followed by a high byte: the glyph is not lost.
    s.Feed("\x1b\xB0");
    EXPECT_EQ(s.CellAt(1, 1).ch, 0xB0);
}

// The xterm-type caller that shows CP437: the glyphs and nothing else.
TEST(HarnessScreen, Cp437XtermBridgesOnlyTheGlyphs) {
    Screen s(25, 80, ScreenMode::kCp437Xterm);
    s.Feed("\xC9\xCD\xBB\xFE");
    EXPECT_EQ(s.Text(1, 1, 4), "\xC9\xCD\xBB\xFE");
    // ESC[2J clears where the cursor stands.
    s.Feed("\x1b[10;20Hxyz\x1b[2J");
    EXPECT_FALSE(s.Contains("xyz"));
    EXPECT_EQ(s.CursorCol(), 23);
    EXPECT_EQ(s.CursorRow(), 10);
    // A form feed moves down a line and clears nothing.
    s.Feed("Q\x0c");
    EXPECT_EQ(s.CellAt(23, 10).ch, 'Q');
    EXPECT_EQ(s.CursorCol(), 24);
    EXPECT_EQ(s.CursorRow(), 11);
    // Late wrap: column 80 written, the cursor waits there.
    s.Feed("\x1b[12;1H" + std::string(79, '-') + "\xDB");
    EXPECT_EQ(s.CursorRow(), 12);
}

// A full row then CR LF: a PC has already gone to the next row when the CR
// LF comes, xterm has not; a glyph high in CP437 wraps the same way.
TEST(HarnessScreen, WrapsLateOrAtOnce) {
    for (bool atOnce : {false, true}) {
        Screen s(25, 80, ScreenMode::kAnsiBbs);
        s.wrapAtOnce = atOnce;
        s.Feed(std::string(79, '-') + "\xDB");
        EXPECT_EQ(s.CursorRow(), atOnce ? 2 : 1) << atOnce;
        s.Feed("\r\nX");
        EXPECT_EQ(s.CellAt(1, atOnce ? 3 : 2).ch, 'X') << atOnce;
        EXPECT_EQ(s.CellAt(80, 1).ch, 0xDB) << atOnce;
        // Written in the bottom right corner, a PC scrolls at once.
        s.Feed("\x1b[25;80HZ");
        EXPECT_EQ(s.CellAt(80, atOnce ? 24 : 25).ch, 'Z') << atOnce;
    }
}

TEST(HarnessScreen, ColoursReadAsPcColours) {
    struct Case {
        const char* sequence;
        int fg, bg;
        uint8_t attr;
    } cases[] = {
        {"\x1b[0;37;40m", 7, 0, 0x07},
        {"\x1b[0;1;33;44m", 14, 1, 0x1E},  // bold brightens: yellow on blue
        {"\x1b[0;1;37;44m", 15, 1, 0x1F},
        {"\x1b[0;31;46m", 4, 3, 0x34},     // red is 4 and cyan 3 in PC order
        {"\x1b[0;5;32;40m", 2, 0, 0x82},   // blink is bit 7
        {"\x1b[0;30;47m", 0, 7, 0x70},
        {"\x1b[0m\x1b[1m", 15, 0, 0x0F},   // bold on the default colour
    };
    for (ScreenMode mode : {ScreenMode::kAnsiBbs, ScreenMode::kUtf8Terminal, ScreenMode::kCp437Xterm}) {
        for (const Case& c : cases) {
            Screen s(25, 80, mode);
            s.Feed(c.sequence);
            s.Feed("Q");
            e2e::Cell cell = s.CellAt(1, 1);
            EXPECT_EQ(cell.ch, 'Q');
            EXPECT_EQ(cell.fg, c.fg) << c.sequence + 1;
            EXPECT_EQ(cell.bg, c.bg) << c.sequence + 1;
            EXPECT_EQ(cell.Attr(), c.attr) << c.sequence + 1;
        }
    }
    // The 16-colour forms ncurses uses on a 256-colour terminal.
    Screen s(25, 80, ScreenMode::kUtf8Terminal);
    s.Feed("\x1b[93;104mQ\x1b[38;5;9;48;5;2mR");
    EXPECT_EQ(s.CellAt(1, 1).fg, 14);
    EXPECT_EQ(s.CellAt(1, 1).bg, 9);
    EXPECT_EQ(s.CellAt(2, 1).fg, 12);
    EXPECT_EQ(s.CellAt(2, 1).bg, 2);
}

TEST(HarnessScreen, SysopTerminalReadsUtf8AndTracksModes) {
    Screen s(25, 80, ScreenMode::kUtf8Terminal);
    s.Feed("\xE2\x96\xA0 \xE2\x95\x94");  // U+25A0 and U+2554
    EXPECT_EQ(s.Text(1, 1, 3), "\xFE \xC9");
    s.Feed("\x1b[?1049h\x1b[?25l");
    EXPECT_TRUE(s.AltScreen());
    EXPECT_FALSE(s.CursorVisible());
    EXPECT_FALSE(s.Contains("\xFE"));  // the alternate screen starts blank
    s.Feed("\x1b[?1049l\x1b[?25h\a\a");
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.Bells(), 2);
    EXPECT_EQ(s.Text(1, 1, 3), "\xFE \xC9");

    // Last words on the alternate screen are kept when it is left, even
    // with the leaving sequence split over two reads.
    s.Feed("\x1b[?1049h\x1b[5;1HGoodbye");
    s.Feed("\x1b[?10");
    s.Feed("49l");
    EXPECT_FALSE(s.AltScreen());
    EXPECT_FALSE(s.Contains("Goodbye"));
    EXPECT_TRUE(s.LastAltContains("Goodbye"));
    EXPECT_EQ(s.LastAltRow(5).substr(0, 7), "Goodbye");
    EXPECT_TRUE(s.Seen("Goodbye"));
}

RunOptions Shell(const std::string& script) {
    RunOptions o;
    o.args = {"-c", script, "sh"};
    return o;
}

TEST(HarnessProgram, ReadsTheScreenAndTheExitCode) {
    Program p("/bin/sh", Shell("printf 'hello \\342\\226\\240\\n'; exit 3"));
    EXPECT_TRUE(p.WaitSysop("hello \xFE"));
    EXPECT_TRUE(p.ExitsWith(3));
    EXPECT_FALSE(p.ExitsWith(0));
    EXPECT_TRUE(p.NoProcessLeft());
}

TEST(HarnessProgram, KillsAProgramThatOverstaysAndFindsLeftovers) {
    Program p("/bin/sh", Shell("set -m; nohup sleep 30 >/dev/null 2>&1 & echo started; exec sleep 30"));
    ASSERT_TRUE(p.WaitSysop("started"));
    e2e::ExitResult r = p.WaitExit(0.5);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.exited);
    // The killed session leader is gone; the detached sleep is found.
    EXPECT_FALSE(p.NoProcessLeft());
}

TEST(HarnessProgram, MeasuresProcessorTime) {
    Program idle("/bin/sh", Shell("echo ready; exec sleep 30"));
    ASSERT_TRUE(idle.WaitSysop("ready"));
    Program busy("/bin/sh", Shell("i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done; echo done; exec sleep 30"));
    ASSERT_TRUE(busy.WaitSysop("done", 60));
    EXPECT_GT(busy.CpuSeconds(), 0.05);
    EXPECT_GT(busy.RunSeconds(), 0.05);
    EXPECT_LT(idle.CpuSeconds(), 0.05);
    EXPECT_LT(idle.RunSeconds(), 0.05);
    EXPECT_GE(idle.RunSeconds(), 0);
}

TEST(HarnessProgram, SysopKeysFollowTheTerminalsEncoding) {
    Program p("/bin/sh", Shell("stty raw -echo; echo ready; head -c 10 | od -An -tx1; stty sane"));
    ASSERT_TRUE(p.WaitSysop("ready"));
    p.SysopFunctionKey(9);        // ESC [ 2 0 ~
    p.SysopAlt('d');              // ESC d
    p.SysopKey(VTERM_KEY_HOME);   // ESC [ H (normal cursor mode)
    EXPECT_TRUE(p.WaitSysop("1b 5b 32 30 7e 1b 64 1b 5b 48"));
    EXPECT_TRUE(p.ExitsWith(0));
}

TEST(HarnessProgram, CallerLineCarriesBytesBothWaysAndDropsCarrier) {
    RunOptions o = Shell(
        "p=${1#--port=}; printf '\\311\\315OK\\033[6n' > \"$p\"; head -c 6 \"$p\" | od -An -c; "
        "read line < \"$p\"; echo \"got $line\"; cat \"$p\" > /dev/null; echo \"hangup $?\"");
    o.callerLine = true;
    Program p("/bin/sh", o);
    ASSERT_FALSE(p.portPath().empty());
    EXPECT_TRUE(p.WaitCaller("\xC9\xCDOK"));
    EXPECT_TRUE(p.WaitCallerRaw("OK\x1b[6n"));
    // The caller's terminal answered the position query by itself.
    EXPECT_TRUE(p.WaitSysop("033   [   1   ;   5   R"));
    p.TypeCaller("hi there\n");
    EXPECT_TRUE(p.WaitSysop("got hi there"));
    p.DropCarrier();
    EXPECT_TRUE(p.WaitSysop("hangup 1"));
    EXPECT_TRUE(p.ExitsWith(0));
}

TEST(HarnessProgram, FakeTimeSetsAndMovesTheProgramsClock) {
    RunOptions fixed = Shell("date '+%Y-%m-%d %H:%M'");
    fixed.faketime = "@2026-05-01 10:00:00";
    Program a("/bin/sh", fixed);
    EXPECT_TRUE(a.WaitSysop("2026-05-01 10:00"));
    EXPECT_TRUE(a.ExitsWith(0));

    // One process reads its clock twice, before and after the move.
    RunOptions movable;
    movable.args = {"-e", "printf 'year %d\\n', 1900 + (localtime)[5]; <STDIN>; printf 'then %d\\n', 1900 + (localtime)[5]"};
    movable.movableTime = true;
    Program b("/usr/bin/perl", movable);
    time_t now = time(nullptr);
    int year = localtime(&now)->tm_year + 1900;
    ASSERT_TRUE(b.WaitSysop("year " + std::to_string(year)));
    b.SetFakeTime("+3660d");
    b.TypeSysop("\r");
    EXPECT_TRUE(b.WaitSysop("then " + std::to_string(year + 10)));
    EXPECT_TRUE(b.ExitsWith(0));
}

TEST(HarnessProgram, TerminalRestoredSeesALeftoverRawMode) {
    Program ok("/bin/sh", Shell("old=$(stty -g); stty raw; printf '\\033[?1049h\\033[?25l'; stty \"$old\"; "
                                "printf '\\033[?25h\\033[?1049l'"));
    EXPECT_TRUE(ok.ExitsWith(0));
    EXPECT_TRUE(ok.TerminalRestored());

    Program bad("/bin/sh", Shell("stty raw -echo; printf '\\033[?1049h'"));
    EXPECT_TRUE(bad.ExitsWith(0));
    EXPECT_FALSE(bad.TerminalRestored());
}

TEST(HarnessGameDir, WritesConfigurationWithCrLf) {
    std::string path;
    {
        e2e::GameDir dir;
        path = dir.path;
        e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
        EXPECT_EQ(dir.WriteConfig(cfg), "ZAVKENO.CFG");
        std::string text = dir.Read("ZAVKENO.CFG");
        EXPECT_EQ(text.substr(0, 5), "GAP\r\n");
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 12);
        EXPECT_TRUE(dir.Exists("bull"));
        std::vector<std::string> door = e2e::DoorSysLines({});
        ASSERT_EQ(door.size(), 52u);
        EXPECT_EQ(door[9], "John Caller");
        EXPECT_EQ(door[19], "GR");
        EXPECT_EQ(door[35], "Johnny");
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);  // removed with the object
}

}  // namespace
