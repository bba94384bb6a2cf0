// How zavkeno ends while a local caller is waiting at a key: idle and time
// limits (on libfaketime's clock), run-time faults with their report, and
// the signals and hang-ups of the host.
#include <signal.h>
#include <sys/stat.h>

#include "tests/e2e/games.h"

namespace {

using e2e::GameDir;
using e2e::LocalGame;
using e2e::Program;
using e2e::RunOptions;

// The row holding `text` on the screen the sysop saw last (the alternate
// screen the program left, else the screen now), and its colour.
struct Shown {
    bool found = false;
    std::string row;
    e2e::Cell first{};
};

Shown LastShown(const e2e::Screen& s, const std::string& text) {
    for (int r = 1; r <= s.rows(); ++r) {
        std::string row = s.LastAltRow(r);
        size_t at = row.find(text);
        if (at != std::string::npos) return {true, row, s.LastAltCellAt(static_cast<int>(at) + 1, r)};
    }
    if (auto at = s.Find(text)) return {true, s.Row(at->second), s.CellAt(at->first, at->second)};
    return {};
}

TEST(DoorEnding, IdleForThreeMinutesEndsTheCall) {
    RunOptions o;
    o.faketime = "+0 x60";
    LocalGame g(o);
    ASSERT_TRUE(g.LogOn());
    // Two of the three minutes are not enough.
    g.p->WaitUntil([] { return false; }, 1.5);
    ASSERT_TRUE(g.p->Running()) << g.p->sysop.Dump();
    ASSERT_TRUE(g.p->WaitSysop("Keyboard input time has expired!", 30));
    ASSERT_TRUE(g.p->ExitsWith(0));
    Shown m = LastShown(g.p->sysop, "Keyboard input time has expired!");
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.first.fg, 14);  // yellow on black
    EXPECT_EQ(m.first.bg, 0);
    EXPECT_FALSE(g.p->sysop.Seen("Program terminated"));
    EXPECT_TRUE(g.p->TerminalRestored());
    EXPECT_TRUE(g.p->NoProcessLeft());
}

TEST(DoorEnding, UsedUpTimeEndsTheCall) {
    RunOptions o;
    o.movableTime = true;
    LocalGame g(o);
    ASSERT_TRUE(g.LogOn());
    // 59 of the 60 minutes: one minute is left, the call goes on.
    g.p->SetFakeTime("+3540");
    g.p->WaitUntil([] { return false; }, 1.5);
    ASSERT_TRUE(g.p->Running()) << g.p->sysop.Dump();
    EXPECT_FALSE(g.p->sysop.Seen("expired"));
    g.p->SetFakeTime("+3600");
    ASSERT_TRUE(g.p->WaitSysop("Sorry, your time has expired!", 15));
    ASSERT_TRUE(g.p->ExitsWith(0));
    Shown m = LastShown(g.p->sysop, "Sorry, your time has expired!");
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.first.fg, 14);
    EXPECT_FALSE(g.p->sysop.Seen("Keyboard input time"));
    EXPECT_FALSE(g.p->sysop.Seen("Program terminated"));
    EXPECT_TRUE(g.p->TerminalRestored());
}

struct FaultCase {
    const char* name;
    int signal;
    int code;
    const char* second;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DoorFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DoorFault, CrashSignalIsReportedWithItsNumber) {
    LocalGame g;
    ASSERT_TRUE(g.LogOn());
    g.p->Signal(GetParam().signal);
    ASSERT_TRUE(g.p->ExitsWith(GetParam().code));
    char first[64];
    std::snprintf(first, sizeof first, "Program terminated with error number %3d.", GetParam().code);
    // The report stays readable on the sysop's screen after the end.
    EXPECT_TRUE(g.p->sysop.Contains(first)) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->sysop.Contains(GetParam().second)) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->TerminalRestored());
    EXPECT_TRUE(g.p->NoProcessLeft());
}

INSTANTIATE_TEST_SUITE_P(Signals, DoorFault,
                         ::testing::Values(FaultCase{"Segv", SIGSEGV, 216, "CRITICAL ERROR: General Protection fault."},
                                           FaultCase{"Bus", SIGBUS, 216, "CRITICAL ERROR: General Protection fault."},
                                           FaultCase{"Fpe", SIGFPE, 200, "CRITICAL ERROR: Division by zero."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DoorEnding, LogThatCannotBeWrittenIsARunTimeError) {
    LocalGame g;
    // The log's name is taken by a directory: the configuration was fine at
    // start, the first log line fails.
    g.dir.MakeDir("ZAVKENO.1");
    ASSERT_TRUE(g.LogOn());
    g.p->TypeSysop(" ");
    ASSERT_TRUE(g.p->ExitsWith(5));
    const e2e::Screen& s = g.p->sysop;
    auto at = s.Find("Program terminated with error number   5.");
    ASSERT_TRUE(at) << s.Dump();
    EXPECT_EQ(s.Text(1, at->second + 1, 30), "DOS ERROR: File access denied.");
    EXPECT_TRUE(g.p->TerminalRestored());
}

class DoorSignal : public ::testing::TestWithParam<int> {};

TEST_P(DoorSignal, EndsAtOnceWithZeroAndNoReport) {
    LocalGame g;
    ASSERT_TRUE(g.LogOn());
    g.p->Signal(GetParam());
    ASSERT_TRUE(g.p->ExitsWith(0, 1.0));
    EXPECT_FALSE(g.p->sysop.Seen("Program terminated"));
    EXPECT_TRUE(g.p->TerminalRestored());
    EXPECT_TRUE(g.p->NoProcessLeft());
}

INSTANTIATE_TEST_SUITE_P(HangUpAndTerminate, DoorSignal, ::testing::Values(SIGHUP, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGHUP ? "Hup" : "Term"); });

TEST(DoorEnding, VanishedTerminalEndsTheProgram) {
    LocalGame g;
    ASSERT_TRUE(g.LogOn());
    g.p->CloseSysopTerminal();
    e2e::ExitResult r = g.p->WaitExit(1.0);
    EXPECT_FALSE(r.timedOut) << "still running a second after its terminal went away";
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(g.p->NoProcessLeft());
}

// What is not a file where the game opens one by name (a FIFO no one writes
// to would hold open() forever) is refused as access denied, with the
// report, whichever file it is and whenever it is opened.
struct NotAFileCase {
    const char* name;
    const char* file;
    const char* keys;  // after the name: the title's key, the menu's choices
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFile, IsRefusedWithAccessDeniedAndNothingWaits) {
    const NotAFileCase& c = GetParam();
    LocalGame g;
    ASSERT_EQ(mkfifo(g.dir.File(c.file).c_str(), 0644), 0);
    ASSERT_TRUE(g.p->WaitSysop("Please enter your name: "));
    g.p->TypeSysop("Jo Caller\r");
    const char* waits[] = {"Press a key to continue", "Please Choose P, H, I, or Q", "Quit Now?",
                           "Would You Like To View The Scores?"};
    for (size_t i = 0; c.keys[i]; ++i) {
        ASSERT_TRUE(e2e::Shows(*g.p, waits[i])) << "before key " << i;
        g.p->TypeSysop(std::string(1, c.keys[i]));
    }
    ASSERT_TRUE(g.p->ExitsWith(5));
    EXPECT_TRUE(g.p->sysop.Seen("Program terminated with error number   5.")) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->sysop.Seen("DOS ERROR: File access denied.")) << g.p->sysop.Dump();
    struct stat st {};
    ASSERT_EQ(lstat(g.dir.File(c.file).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still the FIFO, never replaced";
    EXPECT_TRUE(g.p->TerminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Fifos, NotAFile,
                         ::testing::Values(NotAFileCase{"HighScoreFile", "HISCORE.DAT", ""},
                                           NotAFileCase{"HighScoreLock", "HISCORE.LCK", ""},
                                           NotAFileCase{"PlayerFile", "KENOUSER.DAT", ""},
                                           NotAFileCase{"Log", "ZAVKENO.1", " "},
                                           NotAFileCase{"Instructions", "ZAVKENO.HLP", " i"},
                                           NotAFileCase{"AsciiBulletin", "bull/KENO.ASC", " qyn"},
                                           NotAFileCase{"AnsiBulletin", "bull/KENO.ANS", " qyn"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
