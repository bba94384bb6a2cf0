// How zavkeno ends while a local caller is waiting at a key: idle and time
// limits (on libfaketime's clock) and the wall clock changing under them,
// run-time faults with their report, files that are not files, and the
// signals and hang-ups of the host.
#include <signal.h>
#include <sys/stat.h>

#include <ctime>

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

// The wall clock changing under a visit: summer time ending and starting
// (the local time goes back or ahead an hour), an NTP step back of five
// minutes, midnight. The door counts time on and left on the monotonic
// clock, which libfaketime is told to leave alone here, while the local
// clock (what the log shows) jumps: the time left stays, no one is thrown
// out.
struct ClockCase {
    const char* name;
    int year, month, day, hour, minute;  // UTC of the change
    int after;                           // seconds from the change the clock is set to once logged on
    const char* stamp;                   // the log's local time of day just after it
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

// libfaketime's setting for a moment given as seconds from a UTC time.
std::string FakeAt(const ClockCase& c, int seconds) {
    std::tm tm{};
    tm.tm_year = c.year - 1900, tm.tm_mon = c.month - 1, tm.tm_mday = c.day, tm.tm_hour = c.hour, tm.tm_min = c.minute;
    long offset = static_cast<long>(timegm(&tm) + seconds - std::time(nullptr));
    return (offset < 0 ? "" : "+") + std::to_string(offset);
}

class ClockChange : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockChange, LeavesTheTimeLeftAndThrowsNoOneOut) {
    const ClockCase& c = GetParam();
    RunOptions o;
    o.movableTime = true;
    o.faketime = FakeAt(c, -5);
    o.env = {{"TZ", "Europe/Berlin"}, {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
    LocalGame g(o);
    ASSERT_TRUE(g.LogOn());
    ASSERT_TRUE(g.p->sysop.Contains("Time Left : 60")) << g.p->sysop.Dump();
    // The change comes a second later (or at once, for a step).
    g.p->SetFakeTime(FakeAt(c, c.after));
    g.p->WaitUntil([] { return false; }, 3);
    ASSERT_TRUE(g.p->Running()) << g.p->sysop.Dump();
    EXPECT_FALSE(g.p->sysop.Seen("expired")) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->sysop.Contains("Time On  :   0")) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->sysop.Contains("Time Left : 60")) << g.p->sysop.Dump();
    // The log still tells the local time, after the change.
    g.p->TypeSysop(" ");
    ASSERT_TRUE(e2e::Shows(*g.p, "Please Choose P, H, I, or Q"));
    std::string log = g.dir.Read("ZAVKENO.1");
    size_t entered = log.find(" User Jo Caller entered ZAV Keno");
    ASSERT_NE(entered, std::string::npos) << log;
    std::string line = log.substr(log.rfind('\n', entered) + 1, entered - log.rfind('\n', entered) - 1);
    EXPECT_NE(line.find(" " + std::string(c.stamp)), std::string::npos) << line;
    g.p->Signal(SIGTERM);
    EXPECT_TRUE(g.p->ExitsWith(0));
}

INSTANTIATE_TEST_SUITE_P(
    WallClock, ClockChange,
    ::testing::Values(ClockCase{"SummerTimeEnds", 2026, 10, 25, 1, 0, -1, "2:00:0"},
                      ClockCase{"SummerTimeStarts", 2026, 3, 29, 1, 0, -1, "3:00:0"},
                      ClockCase{"NtpStepBack", 2026, 5, 14, 10, 0, -300, "11:55:0"},
                      ClockCase{"Midnight", 2026, 5, 14, 22, 0, -1, "24:00:0"}),
    [](const auto& info) { return std::string(info.param.name); });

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
