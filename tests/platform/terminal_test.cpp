// The ncursesw presenter, run for real: term_probe in a pseudo-terminal, its
// screen read back through libvterm, its keys fed as a terminal sends them.
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Runs term_probe with its own directory and report file. The order of the members matters: report
// is built from dir, and program's initialiser calls Options, which reads report. Members are
// destroyed in reverse, so program goes before the directory it writes into.
struct Probe {
    e2e::GameDir dir;
    std::string report = dir.File("report");
    e2e::Program program;

    Probe(const std::string& mode, const std::string& term,
          std::vector<std::pair<std::string, std::string>> env = {})
        : program(TERM_PROBE_PATH, Options(mode, term, env)) {}

    e2e::RunOptions Options(const std::string& mode, const std::string& term,
                            const std::vector<std::pair<std::string, std::string>>& env) {
        e2e::RunOptions o;
        // Mode first, then the report path: the probe's main takes exactly these two arguments.
        o.args = {mode, report};
        o.term = term;
        o.env = env;
        return o;
    }

    // The probe creates the file itself, so until then a missing file counts as an empty report.
    std::string Report() const { return dir.Exists("report") ? dir.Read("report") : ""; }

    // Waits until the report ends with `tail`. Because the report only grows, a token that others
    // have followed no longer matches, so callers wait for the last token they expect. The size
    // test comes first to keep the unsigned subtraction from wrapping on a short report.
    bool WaitReport(const std::string& tail, double seconds = 5) {
        return program.WaitUntil([&] {
            std::string r = Report();
            return r.size() >= tail.size() && r.compare(r.size() - tail.size(), tail.size(), tail) == 0;
        }, seconds);
    }

    // "R " is written once the presenter runs and, in the drawing modes, after the fixture was
    // shown. A headless probe writes "H " instead, so this then times out and gives false.
    bool Ready() { return WaitReport("R "); }
};

// ---- keys ----

struct KeyCase {
    // An extended key is reported as two tokens, 0 and its scan code, and each token ends in a
    // space: F1 gives "0 59 ".
    const char* what;
    std::string bytes;
    std::string decoded;  // the door's byte stream, as the probe reports it
};

// Each case is followed by a "." so a key that decodes to nothing shows.
void RunKeyCases(const std::string& term, const std::vector<KeyCase>& cases) {
    Probe probe("keys", term);
    ASSERT_TRUE(probe.Ready()) << probe.Report() << probe.program.sysop.Dump();
    for (const KeyCase& k : cases) {
        // One probe serves all the cases, so the report's length marks where this case's tokens
        // begin.
        size_t before = probe.Report().size();
        probe.program.TypeSysop(k.bytes);
        // A condition that stays false makes this a plain pause. Without it, ESC and the "." typed
        // next could be decoded together as an Alt key.
        probe.program.WaitUntil([] { return false; }, 0.1);  // past ESCDELAY: a lone ESC is ESC
        probe.program.TypeSysop(".");
        // The report still ends in the "46 " of the case before, so it has to grow first;
        // otherwise the wait below would succeed at once on old text.
        ASSERT_TRUE(probe.program.WaitUntil([&] { return probe.Report().size() > before; }, 5)) << k.what;
        ASSERT_TRUE(probe.WaitReport("46 ")) << k.what << ": " << probe.Report();
        std::string got = probe.Report().substr(before);
        EXPECT_EQ(got, k.decoded + "46 ") << term << " " << k.what;
    }
    // Byte 29 (Ctrl-]) makes the probe return 0 from its key loop.
    probe.program.TypeSysop("\x1d");
    EXPECT_TRUE(probe.program.ExitsWith(0));
    EXPECT_TRUE(probe.program.TerminalRestored());
}

// Several sequences may lead to one key: Home arrives in two forms and gives 71 for both, and DEL
// and BS both give 8. Typed UTF-8 comes out as a single CP437 byte, so the two bytes of e acute
// become 130, while the euro yields no token and leaves only the "46 " of the full stop. The burst
// checks that sequences and plain letters in one write are split correctly and stay in order.
TEST(TerminalKeys, DecodesPcKeysFromXterm) {
    RunKeyCases("xterm-256color", {
        {"F1", "\033OP", "0 59 "},
        {"F6", "\033[17~", "0 64 "},
        {"F7", "\033[18~", "0 65 "},
        {"F9", "\033[20~", "0 67 "},
        {"F10", "\033[21~", "0 68 "},
        {"Home (keypad mode)", "\033OH", "0 71 "},
        {"Home (cursor mode)", "\033[H", "0 71 "},
        {"End", "\033OF", "0 79 "},
        {"PgUp PgDn", "\033[5~\033[6~", "0 73 0 81 "},
        {"Ins Del", "\033[2~\033[3~", "0 82 0 83 "},
        {"arrows", "\033OA\033OB\033OD\033OC", "0 72 0 80 0 75 0 77 "},
        {"arrows (cursor mode)", "\033[A\033[B", "0 72 0 80 "},
        {"Ctrl-Left Ctrl-Right", "\033[1;5D\033[1;5C", "0 115 0 116 "},
        {"Shift-Tab", "\033[Z", "0 15 "},
        {"Alt-D", "\033d", "0 32 "},
        {"Alt-E Alt-Q Alt-M Alt-L", "\033e\033q\033m\033L", "0 18 0 16 0 50 0 38 "},
        {"Enter Tab", "\r\t", "13 9 "},
        {"Backspace as DEL and BS", "\x7f\b", "8 8 "},
        {"lone ESC", "\033", "27 "},
        {"ESC ESC", "\033\033", "27 27 "},
        {"e acute", "\xc3\xa9", "130 "},
        {"box glyph typed", "\xe2\x95\x90", "205 "},
        {"no CP437 glyph (euro) is dropped", "\xe2\x82\xac", ""},
        {"a burst read in one go", "ab\033[17~c\033d", "97 98 0 64 99 0 32 "},
    });
}

// The Linux console sends other bytes for some keys, such as ESC [[A for F1 and ESC [1~ for Home,
// yet the scan codes must equal those from xterm.
TEST(TerminalKeys, DecodesPcKeysFromLinuxConsole) {
    RunKeyCases("linux", {
        {"F1", "\033[[A", "0 59 "},
        {"F6", "\033[17~", "0 64 "},
        {"Home", "\033[1~", "0 71 "},
        {"Shift-Tab", "\033[Z", "0 15 "},
        {"Ctrl-Left", "\033[1;5D", "0 115 "},
        {"Alt-D", "\033d", "0 32 "},
    });
}

TEST(TerminalKeys, MouseClickGivesItsCell) {
    Probe probe("mouse", "xterm-256color");
    ASSERT_TRUE(probe.Ready());
    // Press and release in one read, then apart (SGR reporting): one click each.
    probe.program.TypeSysop("\033[<0;12;7M\033[<0;12;7mx");
    // The 'x' typed right after the release is the end marker: once its 120 is in the report, the
    // tokens of the click are there too.
    ASSERT_TRUE(probe.WaitReport("120 ")) << probe.Report();
    probe.program.TypeSysop("\033[<0;80;25M");
    // Lets the press be read alone, so that the release comes in a later read and must not count
    // as a second click.
    probe.program.WaitUntil([] { return false; }, 0.1);
    probe.program.TypeSysop("\033[<0;80;25my");
    ASSERT_TRUE(probe.WaitReport("121 ")) << probe.Report();
    EXPECT_EQ(probe.Report(), "R M12,7 120 M80,25 121 ");
    // The right button, and the pointer moving with no button held.
    probe.program.TypeSysop("\033[<2;5;6M\033[<2;5;6m");
    probe.program.WaitUntil([] { return false; }, 0.1);
    // In SGR reports 32 marks motion and 3 means no button, hence 35. The position follows as
    // column, then row.
    probe.program.TypeSysop("\033[<35;9;3Mz");
    ASSERT_TRUE(probe.WaitReport("122 ")) << probe.Report();
    EXPECT_EQ(probe.Report(), "R M12,7 120 M80,25 121 R5,6 P9,3 122 ");
    EXPECT_NE(probe.program.sysopRaw.find("\033[?1003h"), std::string::npos) << "any-event tracking asked for";
    probe.program.TypeSysop("\x1d");
    EXPECT_TRUE(probe.program.ExitsWith(0));
    EXPECT_TRUE(probe.program.TerminalRestored());
}

// ---- drawing ----

struct Expected {
    // What the terminal should show for a cell. The colours come from the attribute: the low four
    // bits are the foreground, the next three the background and the top bit is blink, so 0x8A
    // means foreground 10 on 0, blinking.
    int col, row;
    uint8_t ch;
    int fg, bg;
    bool blink;
};

// Mirrors the probe's DrawFixture, so a change to one needs the same change in the other. Cell
// (40,10) is not drawn there and must show the blank of the reset, 7 on 0.
const Expected kFixture[] = {
    {1, 1, 201, 14, 1, false}, {2, 1, 205, 14, 1, false}, {5, 1, 187, 14, 1, false},
    {1, 2, 186, 12, 0, false}, {2, 2, 219, 10, 0, true},  {3, 2, 176, 7, 0, false},
    {4, 2, 1, 15, 4, false},   {1, 3, 'd', 8, 0, false},  {70, 20, 178, 14, 2, false},
    {2, 24, 'S', 0, 7, false}, {80, 25, 'Z', 0, 7, false}, {40, 10, ' ', 7, 0, false},
};

void ExpectFixture(const e2e::Screen& s, const std::string& term) {
    for (const Expected& e : kFixture) {
        e2e::Cell c = s.CellAt(e.col, e.row);
        EXPECT_EQ(c.ch, e.ch) << term << " glyph at " << e.col << "," << e.row << "\n" << s.Dump();
        EXPECT_EQ(c.fg, e.fg) << term << " foreground at " << e.col << "," << e.row;
        EXPECT_EQ(c.bg, e.bg) << term << " background at " << e.col << "," << e.row;
        EXPECT_EQ(c.blink, e.blink) << term << " blink at " << e.col << "," << e.row;
    }
    // DrawFixture parks the cursor at (10,5) after its last cell; drawing must not leave it where
    // the output ended.
    EXPECT_EQ(s.CursorCol(), 10) << term;
    EXPECT_EQ(s.CursorRow(), 5) << term;
}

// Sixteen colours directly, eight with bold for the bright ones; the glyphs
// also when the environment names no UTF-8 locale.
TEST(TerminalDrawing, ShowsGlyphsAndColoursOfTheModel) {
    struct DrawCase {
        const char* term;
        std::vector<std::pair<std::string, std::string>> env;
    };
    const DrawCase cases[] = {
        {"xterm-256color", {}}, {"xterm", {}}, {"linux", {}}, {"xterm-256color", {{"LC_ALL", "C"}}}};
    for (const DrawCase& d : cases) {
        std::string what = std::string(d.term) + (d.env.empty() ? "" : " LC_ALL=C");
        Probe probe("draw", d.term, d.env);
        ASSERT_TRUE(probe.Ready()) << what;
        // The report and the screen output travel separately, so "R " can be read before the
        // drawing has come through the pseudo-terminal.
        probe.program.WaitQuiet(150);
        ExpectFixture(probe.program.sysop, what);
        probe.program.TypeSysop("q");
        EXPECT_TRUE(probe.program.ExitsWith(0)) << what;
    }
}

// Without colours the status line's grey background still stands out.
TEST(TerminalDrawing, MonochromeTerminalShowsGlyphsAndReverse) {
    Probe probe("draw", "vt100");
    ASSERT_TRUE(probe.Ready());
    probe.program.WaitQuiet(150);
    const e2e::Screen& s = probe.program.sysop;
    EXPECT_EQ(s.CellAt(2, 1).ch, 205);
    EXPECT_EQ(s.CellAt(2, 2).ch, 219);
    // The status line has attribute 0x70; shown in reverse, it reads back as 0 on 7, just as on a
    // colour terminal.
    e2e::Cell status = s.CellAt(2, 24);
    EXPECT_EQ(status.ch, 'S');
    EXPECT_EQ(status.fg, 0);
    EXPECT_EQ(status.bg, 7);
    probe.program.TypeSysop("q");
    EXPECT_TRUE(probe.program.ExitsWith(0));
}

// A small terminal shows what fits; growing it redraws everything.
TEST(TerminalDrawing, SmallTerminalThenResize) {
    Probe probe("small", "xterm-256color");
    ASSERT_TRUE(probe.Ready());
    probe.program.WaitQuiet(150);
    // A reference to the live screen, so the checks after the resize see the new contents.
    const e2e::Screen& s = probe.program.sysop;
    EXPECT_EQ(s.CellAt(2, 2).ch, 219);
    // The fixture has a glyph at (70,20) and an 'S' at (2,24), both beyond 40 x 10, so they must
    // be missing for now.
    EXPECT_EQ(s.CellAt(70, 20).ch, ' ');
    EXPECT_EQ(s.CellAt(2, 24).ch, ' ');
    EXPECT_EQ(s.CellAt(10, 5).ch, ' ');
    // The probe sets its window to 80 x 25; the kernel tells it so.
    probe.program.TypeSysop("g");
    // The bottom right 'Z' fits only at the full 80 x 25, so its arrival shows that the presenter
    // has taken up the new size.
    EXPECT_TRUE(probe.program.WaitUntil([&] { return s.CellAt(80, 25).ch == 'Z'; }, 5)) << s.Dump();
    probe.program.WaitQuiet(100);
    ExpectFixture(s, "after resize");
    probe.program.TypeSysop("q");
    EXPECT_TRUE(probe.program.ExitsWith(0));
}

// The sysop's shell gets the terminal as it was; afterwards everything is
// drawn again.
TEST(TerminalDrawing, SuspendHandsTheTerminalOverAndResumeRedraws) {
    Probe probe("shell", "xterm-256color");
    ASSERT_TRUE(probe.Ready());
    probe.program.WaitQuiet(150);
    probe.program.TypeSysop("s");
    ASSERT_TRUE(probe.WaitReport("S "));
    probe.program.WaitQuiet(100);
    EXPECT_TRUE(probe.program.TerminalRestored());
    // RunShell reads this line straight from the terminal before it resumes, so none of its
    // letters may turn up as keys in the report.
    probe.program.TypeSysop("exit\n");  // read as a line, as a shell would
    ASSERT_TRUE(probe.WaitReport("B ")) << probe.Report();
    probe.program.WaitQuiet(200);
    EXPECT_TRUE(probe.program.sysop.AltScreen());
    ExpectFixture(probe.program.sysop, "after the shell");
    // F6 proves that escape sequences are decoded again after the resume. The 'q' ends the probe
    // before it is reported, so the report stops at "0 64 ".
    probe.program.TypeSysop("\033[17~q");
    EXPECT_TRUE(probe.program.ExitsWith(0));
    EXPECT_EQ(probe.Report(), "R S B 0 64 ");
    EXPECT_TRUE(probe.program.TerminalRestored());
}

// ---- restoring the terminal ----

TEST(TerminalGuard, RestoresTheTerminalOnEveryWayOut) {
    // `endedBy` is the signal the process must die from, with 0 for a normal exit. A signal
    // therefore has to restore the terminal and still end the process as that signal. The "wait"
    // mode has no key that ends it.
    struct WayOut {
        const char* mode;
        int signal;  // sent by the test, 0 for none
        int endedBy;
    };
    const WayOut ways[] = {{"draw", 0, 0}, {"wait", SIGTERM, SIGTERM}, {"wait", SIGHUP, SIGHUP},
                           {"segv", 0, SIGSEGV}};
    for (const WayOut& w : ways) {
        // Under the address sanitizer the crash must still reach our handler.
        Probe probe(w.mode, "xterm-256color", {{"ASAN_OPTIONS", "handle_segv=0"}});
        ASSERT_TRUE(probe.Ready()) << w.mode;
        probe.program.WaitQuiet(100);
        // The alternate screen must have been entered, or finding the terminal restored would
        // prove nothing.
        EXPECT_NE(probe.program.sysopRaw.find("\033[?1049h"), std::string::npos) << w.mode;
        // The "segv" mode needs neither a signal nor a key: it faults by itself after reporting "R
        // ".
        if (w.signal) probe.program.Signal(w.signal);
        else if (std::string(w.mode) == "draw") probe.program.TypeSysop("q");
        e2e::ExitResult r = probe.program.WaitExit(5);
        EXPECT_TRUE(r.exited) << w.mode;
        EXPECT_EQ(r.signal, w.endedBy) << w.mode << " " << w.signal;
        if (w.endedBy == 0) {
            EXPECT_EQ(r.code, 0);
        }
        EXPECT_TRUE(probe.program.TerminalRestored()) << w.mode << " " << w.signal;
    }
}

// The window closed: the presenter notices, the program ends, nothing spins.
TEST(TerminalGuard, VanishedTerminalIsGone) {
    // This mode ignores SIGHUP, so closing the terminal doesn't kill the probe. It has to learn of
    // the loss through TermGone, which makes it report "G" and return 0.
    Probe probe("hangup", "xterm-256color");
    ASSERT_TRUE(probe.Ready());
    probe.program.CloseSysopTerminal();
    e2e::ExitResult r = probe.program.WaitExit(3);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(probe.Report(), "R G ");
    EXPECT_TRUE(probe.program.NoProcessLeft());
}

// When TermStart fails, the probe reports "H", tries a few calls, reports "quiet" and returns 3.
// The empty raw output shows that not a single byte was sent to a terminal that can't be driven.
TEST(TerminalGuard, TerminalsNcursesCannotDriveRunHeadless) {
    for (const char* term : {"dumb", "no-such-terminal"}) {
        Probe probe("keys", term);
        e2e::ExitResult r = probe.program.WaitExit(5);
        EXPECT_EQ(r.code, 3) << term;
        EXPECT_EQ(probe.Report(), "H quiet ") << term;
        EXPECT_EQ(probe.program.sysopRaw, "") << term;
        EXPECT_TRUE(probe.program.TerminalRestored()) << term;
    }
}

}  // namespace
