// Terminal detection on a fake clock: for each kind of line, the outcome and
// the waiting of asking the two queries one at a time (first the RIPscrip
// query, 3 s for an answer beginning with "R" and a swallow of what follows
// until a quiet second, then throwing away what is waiting, the cursor query,
// 3 s for an answer beginning with ESC and the same swallow; 6 s below 2400
// bit/s), worked out by a model of that sequence, beside what the door does
// with both queries sent at once: the same outcome, never more waiting, the
// same waits where nothing answers, and no key lost that the sequence keeps.
//
//   line                                      RIP  ANSI  one at a time   door
//   ANSI terminal                             no   yes      3956 ms       0 ms
//   RIPscrip terminal (answers both)          yes  yes      1978          0
//   answers only the RIPscrip query           yes  no       3956       2967
//   answers nothing                           no   no       5934       5934
//   answers nothing, 1200 bit/s               no   no      11868      11868
//   echoes what it receives                   no   yes       989        989
//   echoes, ANSI terminal behind              no   yes      1019       1019
//   1200 bit/s, answers after 4 s             no   yes     10923       4000
//   2400 bit/s RIPscrip terminal, late        yes  yes      2850        476
//   caller types before the answers           no   yes      1010         20
//   caller types between the answers          yes  yes      2052         76
//   caller types behind the answers           no   yes      1089          0 (key kept)
//   answers cut in two                        yes  yes      2578        600
//   keys flood behind an answer of one ESC    no   yes     20989       2000
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "door/answers.h"
#include "door/detect.h"
#include "door/link.h"
#include "platform/fatal.h"
#include "tests/support/door_reset.h"
#include "tests/support/fake_link.h"

namespace {

const std::string kRipQuery = "\x1b[!\b \b\b \b\b \b";
const std::string kCursorQuery = "\x1b[6n\b \b\b \b\b \b\b \b";

// A caller's terminal and line on the fake clock (milliseconds).
struct Line {
    std::string ripAnswer;     // to ESC[!, "" for none
    std::string cursorAnswer;  // to ESC[6n
    bool echoes = false;
    int delayMs = 0;           // an answer leaves this long after its query
    int msPerByte = 0;         // the caller's bytes in a row, 4 at 2400 bit/s
    int splitMs = 0;           // each answer in two halves this far apart
    std::vector<std::pair<int64_t, std::string>> typed;  // keys, at their times
    int baud = 38400;
};

// What comes back from the line, byte by byte in time order, as the queries
// go out.
struct LineBytes {
    explicit LineBytes(const Line& l) : line(l) {
        for (const auto& [at, keys] : l.typed)
            for (char k : keys) Add(at, k);
    }
    void Add(int64_t at, char c) {
        auto after = std::upper_bound(bytes.begin(), bytes.end(), at,
                                      [](int64_t t, const auto& b) { return t < b.first; });
        bytes.insert(after, {at, static_cast<uint8_t>(c)});
    }
    // Answers and echoes share the line: each byte after the one before.
    void Send(const std::string& text, int64_t at) {
        for (char c : text) {
            lastSent = std::max(at, lastSent + line.msPerByte);
            Add(lastSent, c);
        }
    }
    void Answer(const std::string& answer, int64_t at) {
        if (answer.empty()) return;
        size_t half = line.splitMs > 0 ? answer.size() / 2 : answer.size();
        Send(answer.substr(0, half), at + line.delayMs);
        Send(answer.substr(half), lastSent + line.splitMs);
    }
    void Asked(const std::string& query, int64_t at) {
        if (line.echoes) Send(query, at);
        Answer(query == kRipQuery ? line.ripAnswer : line.cursorAnswer, at);
    }
    // The next byte not yet read, if it came by `until`.
    bool Ready(int64_t until) const { return next < bytes.size() && bytes[next].first <= until; }
    std::string Left() const {
        std::string s;
        for (size_t i = next; i < bytes.size(); ++i) s += static_cast<char>(bytes[i].second);
        return s;
    }

    Line line;
    std::vector<std::pair<int64_t, uint8_t>> bytes;
    size_t next = 0;
    int64_t lastSent = -1000000;
};

struct Result {
    bool rip = false, ansi = false;
    int64_t ripAt = 0, doneAt = 0;  // when each query's answer was read
    std::string left;               // what the game gets
};

int WaitMs(const Line& l) { return l.baud < 2400 ? 5934 : 2967; }

// The two queries one at a time, each as asked alone.
Result OneAtATime(const Line& l) {
    LineBytes in(l);
    int64_t now = 0;
    // A character within `ms`, or -1 when the time runs out.
    auto waitChar = [&](int64_t ms) -> int {
        if (in.Ready(now + ms)) {
            now = std::max(now, in.bytes[in.next].first);
            return in.bytes[in.next++].second;
        }
        now += ms;
        return -1;
    };
    auto ask = [&](const std::string& query, int first) {
        while (in.Ready(now)) ++in.next;  // thrown away
        in.Asked(query, now);
        if (waitChar(WaitMs(l)) != first) return false;
        while (waitChar(989) != -1) {
        }
        return true;
    };
    Result r;
    r.rip = ask(kRipQuery, 'R');
    r.ripAt = now;
    r.ansi = ask(kCursorQuery, 27);
    r.doneAt = now;
    r.left = in.Left();
    return r;
}

// Both queries at once, read as the door reads them.
Result BothAtOnce(const Line& l) {
    LineBytes in(l);
    in.Asked(kRipQuery, 0);
    in.Asked(kCursorQuery, 0);
    TerminalAnswers a;
    AnswersAskBoth(a, 0, l.baud < 2400 ? 108 : 54);
    int64_t now = 0;
    Result r;
    bool ripRead = false;
    while (a.step != AnswerStep::kIdle) {
        int64_t deadline = AnswersDeadline(a);
        if (in.Ready(deadline)) {
            now = std::max(now, in.bytes[in.next].first);
            AnswersByte(a, in.bytes[in.next++].second, now);
        } else {
            now = std::max(now, deadline);
            AnswersTimeout(a, now);
        }
        if (!ripRead && AnswersRipRead(a)) {
            ripRead = true;
            r.ripAt = now;
        }
        if (now > 60000) break;
    }
    r.rip = a.rip;
    r.ansi = a.ansi;
    r.doneAt = now;
    r.left = in.Left();
    return r;
}

const std::string kReport = "\x1b[1;1R";

Line Answering(const std::string& rip, const std::string& cursor) {
    Line l;
    l.ripAnswer = rip;
    l.cursorAnswer = cursor;
    return l;
}
const std::string kRip = "RIPSCRIP015400";

struct LineCase {
    const char* name;
    Line line;
    bool rip, ansi;
    int64_t oneAtATimeMs, doorMs;
    std::string left = "";  // kept for the game
};

std::vector<std::pair<int64_t, std::string>> Flood(int64_t from, int64_t to, int every, const std::string& key) {
    std::vector<std::pair<int64_t, std::string>> keys;
    for (int64_t t = from; t <= to; t += every) keys.emplace_back(t, key);
    return keys;
}

TEST(Detection, EachKindOfLineComesOutAsAskingOneQueryAtATimeWithNoMoreWaiting) {
    Line slowAnsi = Answering("", kReport);
    slowAnsi.baud = 1200;
    slowAnsi.delayMs = 4000;
    Line slowRip = Answering(kRip, kReport);
    slowRip.baud = 2400;
    slowRip.msPerByte = 4;
    slowRip.delayMs = 400;
    Line before = Answering("", kReport);
    before.delayMs = 20;
    before.typed = {{1, "x"}};
    Line between = Answering(kRip, kReport);
    between.msPerByte = 4;
    between.typed = {{54, "x"}};
    Line behind = Answering("", kReport);
    behind.typed = {{100, "\r"}};
    Line split = Answering(kRip, kReport);
    split.splitMs = 300;
    Line flood = Answering("", "\x1b");
    flood.typed = Flood(100, 20000, 100, "\r");
    Line echo;
    echo.echoes = true;
    Line echoAnsi = Answering("", kReport);
    echoAnsi.echoes = true;
    echoAnsi.delayMs = 30;
    Line silentSlow;
    silentSlow.baud = 1200;

    const LineCase cases[] = {
        {"ANSI terminal", Answering("", kReport), false, true, 3956, 0},
        {"RIPscrip terminal", Answering(kRip, kReport), true, true, 1978, 0},
        {"answers only the RIPscrip query", Answering(kRip, ""), true, false, 3956, 2967},
        {"answers nothing", Line{}, false, false, 5934, 5934},
        {"answers nothing, 1200 bit/s", silentSlow, false, false, 11868, 11868},
        {"echoes what it receives", echo, false, true, 989, 989},
        {"echoes, ANSI terminal behind", echoAnsi, false, true, 1019, 1019},
        {"1200 bit/s, answers after 4 s", slowAnsi, false, true, 10923, 4000},
        {"2400 bit/s RIPscrip terminal, late", slowRip, true, true, 2850, 476},
        {"caller types before the answers", before, false, true, 1010, 20},
        {"caller types between the answers", between, true, true, 2052, 76},
        {"caller types behind the answers", behind, false, true, 1089, 0, "\r"},
        {"answers cut in two", split, true, true, 2578, 600},
        {"keys flood behind an answer of one ESC", flood, false, true, 20989, 2000, std::string(180, '\r')},
    };
    for (const LineCase& c : cases) {
        Result part = OneAtATime(c.line);
        Result door = BothAtOnce(c.line);
        EXPECT_EQ(part.rip, c.rip) << c.name;
        EXPECT_EQ(part.ansi, c.ansi) << c.name;
        EXPECT_EQ(part.doneAt, c.oneAtATimeMs) << c.name;
        EXPECT_EQ(door.rip, c.rip) << c.name;
        EXPECT_EQ(door.ansi, c.ansi) << c.name;
        EXPECT_EQ(door.doneAt, c.doorMs) << c.name;
        EXPECT_LE(door.ripAt, part.ripAt) << c.name;
        EXPECT_EQ(door.left, c.left) << c.name;
        // Only what asking one at a time also throws away is lost.
        EXPECT_TRUE(door.left.size() >= part.left.size() &&
                    door.left.compare(door.left.size() - part.left.size(), part.left.size(), part.left) == 0)
            << c.name;
    }
}

// An echo that trickles in (2400 bit/s) is still taken as an ANSI terminal:
// asked one at a time, the rest of the RIPscrip query's echo would arrive
// after the flush and be taken for the cursor query's answer, which the fast
// echo of a pseudo-terminal or a socket never shows.
TEST(Detection, AnEchoThatTricklesInIsAnAnsiTerminalAsAFastEcho) {
    Line echo;
    echo.echoes = true;
    echo.msPerByte = 4;
    echo.baud = 2400;
    Result door = BothAtOnce(echo);
    EXPECT_FALSE(door.rip);
    EXPECT_TRUE(door.ansi);
    EXPECT_EQ(door.left, "");
    EXPECT_FALSE(OneAtATime(echo).ansi);
}

// Answers that fit neither shape: the swallow keeps to a quiet second and
// to two seconds at most; a report of the wrong shape is no report.
TEST(Detection, AnswersOfOtherShapesAreSwallowedToAQuietSecondAtMostTwo) {
    struct Case {
        const char* name;
        Line line;
        bool rip, ansi;
        int64_t doneAt;
    } cases[] = {
        {"an R that is no RIPscrip answer, then silence", Answering("Rx", ""), true, false, 989 + 2967},
        {"a report without a column", Answering("", "\x1b[24R"), false, true, 989},
        {"a report in two parts 900 ms apart", Answering("", kReport), false, true, 900},
        {"a byte every 900 ms behind an ESC", Answering("", "\x1b"), false, true, 2000},
    };
    cases[2].line.splitMs = 900;
    cases[3].line.typed = Flood(900, 5000, 900, "y");
    for (const Case& c : cases) {
        Result door = BothAtOnce(c.line);
        EXPECT_EQ(door.rip, c.rip) << c.name;
        EXPECT_EQ(door.ansi, c.ansi) << c.name;
        EXPECT_EQ(door.doneAt, c.doneAt) << c.name;
    }
}

class DetectOnTheLine : public ::testing::Test {
protected:
    void SetUp() override { DoorTestReset(); }
    void TearDown() override { FakeLinkStop(); }
};

TEST_F(DetectOnTheLine, BothQueriesGoTogetherAndTheReportLeavesNothingBehind) {
    FakeLinkStart("typed before");
    FakeLinkHangUpWhenDone(false);
    FakeLinkAnswer(kRip + "\x1b[24;80R" + "k");
    EXPECT_TRUE(DoorDetectRip());
    EXPECT_EQ(FakeLinkTakeSent(), kRipQuery + kCursorQuery);
    EXPECT_TRUE(DoorDetectAnsi());
    EXPECT_EQ(FakeLinkTakeSent(), "") << "the cursor query is not asked again";
    // The key typed behind the report is the game's.
    ASSERT_TRUE(LinkCharReady());
    EXPECT_EQ(LinkReadChar(), 'k');
    EXPECT_FALSE(LinkCharReady());
}

TEST_F(DetectOnTheLine, AskedAloneTheCursorQueryGoesByItself) {
    FakeLinkStart("junk");
    FakeLinkHangUpWhenDone(false);
    FakeLinkAnswer("\x1b[24;80R");
    EXPECT_TRUE(DoorDetectAnsi());
    EXPECT_EQ(FakeLinkTakeSent(), kCursorQuery);
    EXPECT_FALSE(LinkCharReady());
}

TEST_F(DetectOnTheLine, CarrierLossWhileWaitingEndsSilently) {
    FakeLinkStart("");
    try {
        DoorDetectRip();
        FAIL() << "no end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 0);
    }
    EXPECT_EQ(FakeLinkTakeSent().find("Loss of Carrier"), std::string::npos);
}

TEST_F(DetectOnTheLine, CarrierLossInsideAnAnswerEndsAtOnce) {
    FakeLinkStart("");
    FakeLinkAnswer("\x1b[24;");
    try {
        DoorDetectRip();
        DoorDetectAnsi();
        FAIL() << "no end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 0);
    }
}

TEST_F(DetectOnTheLine, LocalCallerIsAnsiNotRipWithoutAQuery) {
    EXPECT_FALSE(DoorDetectRip());
    EXPECT_TRUE(DoorDetectAnsi());
    EXPECT_FALSE(LinkAttached());
}

}  // namespace
