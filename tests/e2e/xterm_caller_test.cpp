// Callers on xterm-type terminals, which clear without homing the cursor,
// wrap late (the cursor waits in column 80 for the next character) and take a
// form feed as a line feed: each visit is played twice in step, once on an
// ANSI-BBS terminal that wraps at once like a PC (the reference), once on
// the terminal tried, and the two screens must agree cell by cell at every
// prompt.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/scores_files.h"
#include "tests/support/text.h"

using namespace scores_e2e;

namespace {

const char* kWhen = "@2026-05-14 10:00:00";  // day 14: make-up days are offered

// One game a day and $2000, so no money event ever interrupts a pick.
void SetUpGame(const e2e::GameDir& dir) {
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);  // an empty bulletin directory
    cfg[7] = "1";
    dir.WriteConfig(cfg);
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));
    dir.Write("KENOUSER.DAT", PlayerFile({{"JOHN", "CALLER", "05/13/26", 3, 1, 4, 2000, 1}}));
    Table t;
    t.monthStamp = t.dayStamp = "05/14/26";
    dir.Write("HISCORE.DAT", HighScoreFile(t));
}

// A caller's end of a running door: its screen, the bytes it got, its keys.
struct CallerEnd {
    e2e::Program& program;
    bool ownTerminal;  // under --stdio the program's terminal is the caller's
    const e2e::Screen& Screen() const { return ownTerminal ? program.sysop : program.caller; }
    const std::string& Received() const { return ownTerminal ? program.sysopRaw : program.callerRaw; }
    void Type(const std::string& keys) { ownTerminal ? program.TypeSysop(keys) : program.TypeCaller(keys); }
};

e2e::RunOptions DoorRun(const e2e::GameDir& dir, std::vector<std::string> extra) {
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG", "--seed=0"};
    o.args.insert(o.args.end(), extra.begin(), extra.end());
    o.cwd = dir.path;
    o.faketime = kWhen;
    return o;
}

::testing::AssertionResult SameScreens(const CallerEnd& reference, const CallerEnd& tried, const std::string& where) {
    const e2e::Screen& a = reference.Screen();
    const e2e::Screen& b = tried.Screen();
    int mismatches = 0;
    std::string report;
    for (int row = 1; row <= a.rows(); ++row)
        for (int col = 1; col <= a.cols(); ++col) {
            e2e::Cell x = a.CellAt(col, row), y = b.CellAt(col, row);
            if (x.ch == y.ch && x.Attr() == y.Attr()) continue;
            if (++mismatches <= 8)
                report += "column " + std::to_string(col) + ", row " + std::to_string(row) + ": char " +
                          std::to_string(x.ch) + " attr " + std::to_string(x.Attr()) + " on the reference, char " +
                          std::to_string(y.ch) + " attr " + std::to_string(y.Attr()) + " here\n";
        }
    if (mismatches == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where << ": " << mismatches << " cells differ\n"
                                         << report << "reference:\n"
                                         << a.Dump() << "tried:\n"
                                         << b.Dump();
}

// What a step does on each end once its prompt is out.
using Act = std::function<void(CallerEnd&)>;
Act Caller(std::string keys) {
    return [keys](CallerEnd& end) { end.Type(keys); };
}
Act Sysop(std::string keys) {
    return [keys](CallerEnd& end) { end.program.TypeSysop(keys); };
}
Act SysopFunctionKey(int n) {
    return [n](CallerEnd& end) { end.program.SysopFunctionKey(n); };
}

struct Step {
    std::string prompt;  // waited for on both ends, its `nth` showing
    size_t nth;
    Act act;
};

// Each step: the prompt on both ends, both quiet, the screens compared, then
// the same act on both.
void PlayInStep(CallerEnd& reference, CallerEnd& tried, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        std::string where = "at \"" + step.prompt + "\" (" + std::to_string(step.nth) + ")";
        for (CallerEnd* end : {&reference, &tried}) {
            ASSERT_TRUE(end->program.WaitUntil([&] { return CountOf(end->Received(), step.prompt) >= step.nth; }, 20))
                << "waiting " << where << "\n"
                << end->Screen().Dump();
            end->program.WaitQuiet(250);
        }
        ASSERT_TRUE(SameScreens(reference, tried, where));
        step.act(reference);
        step.act(tried);
    }
}

struct Terminal {
    const char* name;
    e2e::ScreenMode mode;
    std::vector<std::string> options;
};

void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }

// The reference visit starts with each test: a caller on the serial line,
// on the harness's ANSI-BBS terminal (it homes on ESC[2J and clears on a
// form feed) set to wrap as soon as column 80 is written.
class XtermCaller : public ::testing::TestWithParam<Terminal> {
protected:
    void SetUp() override {
        SetUpGame(refDir);
        SetUpGame(dir);
        e2e::RunOptions o = DoorRun(refDir, {});
        o.callerLine = true;
        ref = std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
        ref->caller.wrapAtOnce = true;
    }

    e2e::GameDir refDir, dir;  // the reference's and the tried door's
    std::unique_ptr<e2e::Program> ref;
};

// The board, a redraw, a game, the make-up calendar and a second game, the
// scores and the closing screen, with the caller on the door's standard I/O.
TEST_P(XtermCaller, WholeVisitOnStandardIoLooksAsOnAnAnsiBbsTerminal) {
    std::vector<std::string> options{"--stdio"};
    options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
    e2e::RunOptions o = DoorRun(dir, options);
    o.terminal = GetParam().mode;
    e2e::Program p(e2e::ZavkenoPath(), o);
    CallerEnd a{*ref, false}, b{p, true};

    PlayInStep(a, b,
               {{"Press a key to continue", 1, Caller(" ")},
                {"Please Choose P, H, I, or Q", 1, Caller("p")},
                {"using the 2,4,6,8 keys", 1, Caller("r")},
                {"using the 2,4,6,8 keys", 2, Caller("c")},
                {"Press a key to continue", 2, Caller(" ")},
                {"Would You Like To Play Make Up Days?", 1, Caller("y")},
                {"Enter 99 to exit", 1, Caller("13\r")},
                {"using the 2,4,6,8 keys", 3, Caller("c")},
                {"Press a key to continue", 3, Caller(" ")},
                {"Would You Like To Play Make Up Days?", 2, Caller("n")},
                {"Would You Like To View The Scores?", 1, Caller("y")},
                {"Press a key to continue...", 1, Caller(" ")}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ref->ExitsWith(0, 20));
    ASSERT_TRUE(p.ExitsWith(0, 20));
    EXPECT_TRUE(SameScreens(a, b, "the closing screen"));
    for (const char* bulletin : {"bull/KENO.ASC", "bull/KENO.ANS"})
        EXPECT_EQ(CountOf(dir.Read(bulletin), "\r\n"), 22u) << bulletin << ", written into the empty directory";
}

// The split-screen chat on the board and the board given back, with the
// caller on a socket so the sysop has a terminal for the chat key: typing on
// both halves, a word carried over at column 80, the caller's half scrolled.
TEST_P(XtermCaller, ChatOnASocketLooksAsOnAnAnsiBbsTerminal) {
    e2e::RunOptions o = DoorRun(dir, GetParam().options);
    o.callerSocket = true;
    o.callerTerminal = GetParam().mode;
    e2e::Program p(e2e::ZavkenoPath(), o);
    CallerEnd a{*ref, false}, b{p, false};

    std::string words;
    for (int i = 1; i <= 16; ++i) words += "word" + std::to_string(i) + " ";
    std::string rows;
    for (int i = 1; i <= 11; ++i) rows += "row " + std::to_string(i) + "\r";
    PlayInStep(a, b,
               {{"Press a key to continue", 1, Caller(" ")},
                {"Please Choose P, H, I, or Q", 1, Caller("p")},
                {"using the 2,4,6,8 keys", 1, SysopFunctionKey(10)},
                {" Chat Mode ", 1, Sysop("Hello from the sysop")},
                {"Hello from the sysop", 1, Caller(words)},
                {"word16", 1, Caller(rows)},
                {"row 11", 1, Sysop("\x1b")},
                {"Please choose your spots", 2, Caller("c")},
                {"Press a key to continue", 2, Caller(" ")}});
    if (HasFatalFailure()) return;
    ref->DropCarrier();
    p.DropCarrier();
    EXPECT_TRUE(ref->ExitsWith(0, 20));
    EXPECT_TRUE(p.ExitsWith(0, 20));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, XtermCaller,
    ::testing::Values(Terminal{"Cp437", e2e::ScreenMode::kCp437Xterm, {}},
                      Terminal{"Utf8", e2e::ScreenMode::kUtf8Terminal, {"--cp437-to-utf8"}}),
    [](const ::testing::TestParamInfo<Terminal>& info) { return std::string(info.param.name); });

}  // namespace
