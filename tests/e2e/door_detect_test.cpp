// The caller's terminal tested for RIPscrip and ANSI at the start of a
// visit, for each kind of line, on a serial line (a pseudo-terminal) and on
// a socket pair: what the door decides, what the caller then sees, and that
// a line that answers nothing gets the full waits, no more (the waits of
// every kind, on a fake clock, are in tests/door/detect_test.cpp).
//
// The door asks "ESC[!" (RIPscrip) and "ESC[6n" (the cursor position) and
// waits 3 s for each answer, 6 s below 2400 bit/s. What each line comes to:
//
//   line                                   RIP  ANSI  caller sees
//   ANSI terminal                          no   yes   the title
//   RIPscrip terminal (answers both)       yes  yes   RIPscrip start text, title
//   answers only the RIPscrip query        yes  no    RIPscrip start text, title
//   answers nothing                        no   no    the refusal, after 3 s + 3 s
//   echoes what it receives                no   yes   the title (the echoed
//                                                     ESC[6n begins with ESC)
//   echoes, with an ANSI terminal behind   no   yes   the title
//   2400 bit/s, late answers               as its terminal
//   caller types before the answers        no   yes   the title (the key is taken
//                                                     for the RIPscrip answer)
//   caller types between the answers       yes  yes   the title (the key is thrown
//                                                     away with the RIPscrip answer)
//   caller types behind the answers        no   yes   the menu: the key is kept
//                                                     and passes the title
//   answers cut in two                     as its terminal
#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/caller_line.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::CallerLine;
using e2e::LineKind;

constexpr std::string_view kCursorQueryText = "\x1b[6n\b \b\b \b\b \b\b \b";
constexpr std::string_view kRipStart = "!|1K|w0000000000|w0000270O12|#|#|#";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The door with its caller on a pseudo-terminal serial line or on a socket.
std::unique_ptr<e2e::Program> StartDoor(bool socket, const e2e::GameDir& dir, const std::vector<std::string>& extra) {
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG"};
    o.args.insert(o.args.end(), extra.begin(), extra.end());
    o.cwd = dir.path;
    o.callerLine = !socket;
    o.callerSocket = socket;
    auto p = std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
    p->caller.answerQueries = false;  // the scripted line answers
    return p;
}

// The caller's end of a visit: the scripted line, and when each piece of the
// door's output arrived.
struct Visit {
    Visit(bool socket, const LineKind& kind, const std::string& baud = "38400",
          const std::vector<std::string>& extra = {})
        : line(kind) {
        dir.WriteConfig(e2e::DefaultConfig(dir));
        e2e::DoorSys drop;
        drop.baud = baud;
        dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(drop));
        door = StartDoor(socket, dir, extra);
        onSocket = socket;
    }
    // Plays the caller's end until `done` or `seconds` pass.
    bool Run(const std::function<bool()>& done, double seconds) {
        double end = Now() + seconds;
        for (;;) {
            door->Pump(2);
            double now = Now();
            if (std::string due = line.Step(door->callerRaw, now); !due.empty()) door->TypeCaller(due);
            if (arrivals.empty() || arrivals.back().first < line.raw.size())
                arrivals.emplace_back(line.raw.size(), now);
            if (done()) return true;
            if (Now() > end) return false;
        }
    }
    bool Shows(std::string_view text, double seconds = 20) {
        return Run([&] { return line.screen.Contains(text) || line.raw.find(text) != std::string::npos; }, seconds);
    }
    // When the byte at `offset` of the door's output arrived, -1 if it has not.
    double ArrivalOf(size_t offset) const {
        for (const auto& [size, at] : arrivals)
            if (size > offset) return at;
        return -1;
    }
    // From the RIPscrip query to the door's first byte behind the cursor
    // query: the time the terminal test took.
    double DetectionSeconds() const {
        size_t query = line.raw.find(kCursorQueryText);
        if (query == std::string::npos || line.firstQueryAt < 0) return -1;
        double next = ArrivalOf(query + kCursorQueryText.size());
        return next < 0 ? -1 : next - line.firstQueryAt;
    }
    std::string Where() const {
        return std::string(line.kind.name) + (onSocket ? " on a socket" : " on a serial line");
    }

    e2e::GameDir dir;
    CallerLine line;
    std::unique_ptr<e2e::Program> door;
    bool onSocket = false;
    std::vector<std::pair<size_t, double>> arrivals;
};

enum class Seen { kTitle, kRipTitle, kMenu, kRefusal };

struct LineCase {
    LineKind kind;
    Seen seen;
    std::string baud = "38400";
    // A line that leaves a query unanswered: the waiting that is kept (the
    // 3 s of each query unanswered), and what asking one query at a time
    // takes, which is not exceeded. 0: an answer ends the waits early.
    double keptSeconds = 0;
    double oneAtATimeSeconds = 0;
};

const std::string kCentredTitle = std::string(20, ' ') + "ZAV Keno v1.0" + std::string(21, ' ');

void ExpectTitle(const Visit& v) {
    const e2e::Screen& s = v.line.screen;
    EXPECT_EQ(s.Text(14, 11, 54), kCentredTitle) << v.Where() << "\n" << s.Dump();
    EXPECT_EQ(s.Text(1, 1, 65), std::string(9, ' ') + "ZAV Keno is in its early developmental stages right now.")
        << v.Where() << ": nothing of the queries or their echo shows";
    EXPECT_EQ(s.Text(28, 23, 27), "* Press a key to continue *") << v.Where();
}

void Check(bool socket, const LineCase& c) {
    // An xterm-type terminal: set to CP437 on the serial line, UTF-8 behind
    // the door's conversion on the socket.
    LineKind kind = c.kind;
    std::vector<std::string> extra;
    if (kind.mode != e2e::ScreenMode::kAnsiBbs) {
        kind.mode = socket ? e2e::ScreenMode::kUtf8Terminal : e2e::ScreenMode::kCp437Xterm;
        if (socket) extra.push_back("--cp437-to-utf8");
    }
    Visit v(socket, kind, c.baud, extra);
    const char* awaited = c.seen == Seen::kRefusal ? "Returning you to Test BBS" : " Press a key to continue ";
    ASSERT_TRUE(v.Shows(awaited, 30)) << v.Where() << "\n" << v.line.screen.Dump();
    // The title's key wait: anything kept from detection arrives at it now.
    v.Run([] { return false; }, 0.4);
    bool rip = v.line.raw.find(kRipStart) != std::string::npos;
    EXPECT_EQ(rip, c.seen == Seen::kRipTitle) << v.Where();
    const e2e::Screen& s = v.line.screen;
    switch (c.seen) {
    case Seen::kTitle:
    case Seen::kRipTitle:
        if (c.kind.echoes) {
            // The echo of the title comes back as keys and plays on; the
            // title was shown whole first.
            EXPECT_NE(v.line.raw.find("ZAV Keno v1.0"), std::string::npos) << v.Where();
            EXPECT_EQ(v.line.raw.find("does not support ANSI"), std::string::npos) << v.Where();
        } else {
            ExpectTitle(v);
        }
        break;
    case Seen::kMenu:
        EXPECT_TRUE(s.Contains("Please Choose P, H, I, or Q")) << v.Where() << "\n" << s.Dump();
        break;
    case Seen::kRefusal:
        EXPECT_EQ(s.Row(3).substr(0, 69),
                  std::string(10, ' ') + "Your communications program does not support ANSI controls.")
            << v.Where() << "\n" << s.Dump();
        EXPECT_TRUE(s.Contains("for the sysop, Test Sysop")) << v.Where();
        break;
    }
    double took = v.DetectionSeconds();
    if (c.keptSeconds > 0) {
        EXPECT_GT(took, c.keptSeconds - 0.05) << v.Where() << ": the waits for an answer that never comes are kept";
        EXPECT_LT(took, c.oneAtATimeSeconds + 0.5) << v.Where() << ": and no longer than asked one at a time";
    }
    v.door->DropCarrier();
    EXPECT_TRUE(v.door->ExitsWith(c.seen == Seen::kRefusal ? 2 : 0)) << v.Where();
}

LineKind Kind(const char* name, bool rip, bool cursor) {
    LineKind k;
    k.name = name;
    k.answersRip = rip;
    k.answersCursor = cursor;
    return k;
}

std::vector<LineCase> LineCases() {
    std::vector<LineCase> cases;
    cases.push_back({Kind("ANSI terminal", false, true), Seen::kTitle});
    cases.push_back({Kind("RIPscrip terminal", true, true), Seen::kRipTitle});
    cases.push_back(
        {Kind("terminal that answers only the RIPscrip query", true, false), Seen::kRipTitle, "38400", 2.967, 3.956});
    cases.push_back({Kind("terminal that answers nothing", false, false), Seen::kRefusal, "38400", 5.934, 5.934});
    LineKind echo = Kind("line that echoes what it receives", false, false);
    echo.echoes = true;
    cases.push_back({echo, Seen::kTitle});
    LineKind echoAnsi = Kind("echoing line with an ANSI terminal behind", false, true);
    echoAnsi.echoes = true;
    echoAnsi.answerDelayMs = 30;
    cases.push_back({echoAnsi, Seen::kTitle});
    LineKind slow = Kind("RIPscrip terminal at 2400 bit/s, answering late", true, true);
    slow.bytesPerSecond = 240;
    slow.answerDelayMs = 400;
    cases.push_back({slow, Seen::kRipTitle, "2400"});
    LineKind before = Kind("caller types before the answers", false, true);
    before.typedBefore = "x";
    cases.push_back({before, Seen::kTitle});
    LineKind between = Kind("caller types between the answers", true, true);
    between.typedBetween = "x";
    cases.push_back({between, Seen::kRipTitle});
    LineKind after = Kind("caller types behind the answers", false, true);
    after.typedAfter = "\r";
    cases.push_back({after, Seen::kMenu});
    LineKind split = Kind("answers cut in two", true, true);
    split.splitMs = 300;
    cases.push_back({split, Seen::kRipTitle});
    LineKind xterm = Kind("xterm-type terminal", false, true);
    xterm.mode = e2e::ScreenMode::kCp437Xterm;
    cases.push_back({xterm, Seen::kTitle});
    return cases;
}

const std::vector<LineCase>& AllLines() {
    static const std::vector<LineCase> cases = LineCases();
    return cases;
}

class LineKinds : public ::testing::TestWithParam<std::tuple<bool, size_t>> {};

TEST_P(LineKinds, DetectedAsBeforeAndSeesItsScreen) {
    auto [socket, index] = GetParam();
    Check(socket, AllLines()[index]);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<bool, size_t>>& info) {
    std::string name = std::get<0>(info.param) ? "Socket_" : "SerialLine_";
    for (char c : std::string(AllLines()[std::get<1>(info.param)].kind.name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

// A caller who keeps sending after an answer that is no cursor report (a
// terminal that sends a lone ESC, then someone tapping Enter at the blank
// screen): the swallow of the answer ends within two seconds and the visit
// goes on; a hang-up in the middle of it ends the door at once.
class Flood : public ::testing::TestWithParam<bool> {};

LineKind Flooding() {
    LineKind k = Kind("caller who keeps sending behind an answer", false, false);
    k.typedAfter = "\x1b\r";
    k.floodMs = 100;
    return k;
}

TEST_P(Flood, TheSwallowEndsAndTheVisitGoesOn) {
    Visit v(GetParam(), Flooding());
    ASSERT_TRUE(v.Shows(" Press a key to continue ", 10)) << v.Where() << "\n" << v.line.screen.Dump();
    double took = v.DetectionSeconds();
    EXPECT_LT(took, 4.0) << v.Where() << ": two seconds of swallowing at most";
    // Enter passes the title; the menu ignores the rest.
    EXPECT_TRUE(v.Shows("Please Choose P, H, I, or Q", 10)) << v.Where();
    v.door->DropCarrier();
    EXPECT_TRUE(v.door->ExitsWith(0)) << v.Where();
}

TEST_P(Flood, HangingUpInTheSwallowEndsTheDoorAtOnce) {
    Visit v(GetParam(), Flooding());
    ASSERT_TRUE(v.Run([&] { return v.line.cursorQueryAt > 0 && Now() > v.line.cursorQueryAt + 0.5; }, 10));
    v.door->DropCarrier();
    double hungUp = Now();
    EXPECT_TRUE(v.door->ExitsWith(0)) << v.Where();
    EXPECT_LT(Now() - hungUp, 1.0) << v.Where();
    EXPECT_EQ(v.line.raw.find("Press a key"), std::string::npos) << v.Where() << ": it ended inside the swallow";
}

INSTANTIATE_TEST_SUITE_P(Carriers, Flood, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Socket" : "SerialLine"; });

INSTANTIATE_TEST_SUITE_P(Carriers, LineKinds,
                         ::testing::Combine(::testing::Bool(), ::testing::Range<size_t>(0, AllLines().size())),
                         CaseName);

}  // namespace
