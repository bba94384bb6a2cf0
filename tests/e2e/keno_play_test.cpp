// Keno played by the real program: the board read back cell by cell on the
// caller's terminal and on the sysop's screen, a scripted game with a fixed
// seed, and the end when the money is gone.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/games.h"
#include "tests/e2e/scores_files.h"
#include "tests/keno/board_picture.h"
#include "tests/support/text.h"

using namespace scores_e2e;
namespace bp = board_picture;

namespace {

const char* kWhen = "@2026-05-14 10:00:00";  // day 14, a Thursday
constexpr int kDay = 14;

using e2e::Answer;

e2e::RunOptions CallerRun(const e2e::GameDir& dir, const std::string& seed) {
    e2e::RunOptions o = e2e::CallerRun(dir);
    o.args.push_back("--seed=" + seed);
    o.faketime = kWhen;
    return o;
}

void SetUpGame(const e2e::GameDir& dir, int32_t money, int gamesLeft, int32_t jackpot) {
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));  // John Caller
    Player john{"JOHN", "CALLER", "05/13/26", 2, 1, 4, money, gamesLeft};
    dir.Write("KENOUSER.DAT", PlayerFile({john}));
    Table t;
    t.monthStamp = t.dayStamp = "05/14/26";
    t.jackpot = jackpot;
    dir.Write("HISCORE.DAT", HighScoreFile(t));
}

void ToTheBoard(e2e::Program& p) {
    Answer(p, "Press a key to continue", "x");
    Answer(p, "Please Choose P, H, I, or Q", "p");
    ASSERT_TRUE(p.WaitCallerRaw("using the 2,4,6,8 keys", 20));
    p.WaitQuiet(300);
}

// The generator as its formula defines it, apart from the program's.
struct Formula {
    uint32_t state;
    int Draw(int k) {
        state = state * 134775813u + 1u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(k));
    }
    std::set<int> Distinct(size_t count) {
        std::set<int> s;
        while (s.size() < count) s.insert(Draw(80) + 1);
        return s;
    }
};

int Column(int n) { return 5 + 5 * ((n - 1) % 8); }
int Row(int n) { return 3 + 2 * ((n - 1) / 8); }

std::string Dollars(int32_t v) {
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return "$" + out;
}

std::string Cell2(int n) { return n < 10 ? " " + std::to_string(n) : std::to_string(n); }

struct Seen {
    uint8_t ch;
    int fg, bg;
};

void ExpectScreen(const bp::Board& expected, const e2e::Screen& screen, const char* where) {
    int mismatches = 0;
    for (int row = 1; row <= 23; ++row)
        for (int col = 1; col <= 80; ++col) {
            e2e::Cell c = screen.CellAt(col, row);
            bool ok;
            std::string want;
            if (row == 23 && col >= 50 && col <= 77) {
                ok = bp::CreditsCellOk(c.ch, c.fg, c.bg);
                want = "a credits cell";
            } else {
                const bp::Expected& e = expected[row - 1][col - 1];
                ok = c.ch == e.ch && c.bg == e.bg && (e.fg < 0 || c.fg == e.fg);
                want = bp::Describe(e.ch, e.fg, e.bg);
            }
            if (!ok && ++mismatches <= 8)
                ADD_FAILURE() << where << ": column " << col << ", row " << row << ": want " << want << ", saw "
                              << bp::Describe(c.ch, c.fg, c.bg);
        }
    EXPECT_EQ(mismatches, 0) << where << "\n" << screen.Dump();
}

}  // namespace

TEST(KenoPlay, BoardMatchesTheTablesOnBothScreens) {
    e2e::GameDir dir;
    SetUpGame(dir, 100, 4, 1000);
    e2e::Program p(e2e::ZavkenoPath(), CallerRun(dir, "0"));
    ToTheBoard(p);

    // The picture with what the first game writes over it.
    bp::Board expected = bp::Build();
    bp::Text(expected, 3, 58, " 1", 0, 3);
    bp::Text(expected, 3, 74, "14th", 0, 3);
    bp::Text(expected, 6, 50, "        $100", 15, 1);
    bp::Text(expected, 6, 66, "     $5     ", 15, 1);
    bp::Text(expected, 9, 49, "Please choose your spots", 15, 1);
    bp::Text(expected, 11, 49, "using the 2,4,6,8 keys", 15, 1);
    bp::Text(expected, 3, 5, " 1", 15, 7);  // the picking cursor
    ExpectScreen(expected, p.caller, "caller's terminal");
    ExpectScreen(expected, p.sysop, "sysop's screen");

    // R draws it all again, cursor included.
    p.TypeCaller("r");
    p.WaitQuiet(300);
    ExpectScreen(expected, p.caller, "caller's terminal after R");

    // Mark 2, move on to 3, look at the high scores: back on the board the
    // spot is still marked and the cursor still on 3.
    for (const char* key : {"6", "\r", "6"}) {
        p.TypeCaller(key);
        p.WaitQuiet(250);
    }
    p.TypeCaller("h");
    ASSERT_TRUE(p.WaitCallerRaw("Press a key to continue...", 20));
    p.WaitQuiet(250);
    p.TypeCaller("x");
    p.WaitQuiet(300);
    bp::Text(expected, 3, 5, " 1", 9, 0);
    bp::Text(expected, 3, 10, " 2", 15, 0);
    bp::Text(expected, 3, 15, " 3", 15, 7);
    ExpectScreen(expected, p.caller, "caller's terminal after H");
    ExpectScreen(expected, p.sysop, "sysop's screen after H");
    p.DropCarrier();
    EXPECT_TRUE(p.ExitsWith(0, 20));
}

TEST(KenoPlay, ScriptedGameWithSeedZero) {
    // Money 100: no money event can come before the one key read, but its
    // first draw is taken all the same.
    Formula f{0};
    ASSERT_NE(f.Draw(3), 1);
    std::set<int> picked = f.Distinct(8);
    std::set<int> drawn = f.Distinct(20);
    int matches = 0;
    for (int n : picked) matches += drawn.count(n);
    const int32_t wins[] = {-5, -5, 10, 100, 500, 1000, 5000, 10000, 1375};
    int32_t change = wins[matches];
    ASSERT_LT(matches, 8);

    e2e::GameDir dir;
    SetUpGame(dir, 100, 1, 1375);
    e2e::Program p(e2e::ZavkenoPath(), CallerRun(dir, "0"));
    ToTheBoard(p);
    p.TypeCaller("C");
    ASSERT_TRUE(p.WaitUntil([&] { return CountOf(p.callerRaw, "Press a key to continue") >= 2; }, 20));
    p.WaitQuiet(300);

    for (int n = 1; n <= 80; ++n) {
        e2e::Cell c = p.caller.CellAt(Column(n), Row(n));
        std::string text = p.caller.Text(Column(n), Row(n), 2);
        EXPECT_EQ(text, Cell2(n));
        bool isPicked = picked.count(n), isDrawn = drawn.count(n);
        if (isPicked && isDrawn) {
            EXPECT_EQ(c.Attr(), 0x8B) << n << ": a hit, light cyan blinking";
        } else if (isDrawn) {
            EXPECT_EQ(c.Attr(), 0x0E) << n << ": drawn, yellow";
        } else if (isPicked && n != 1) {
            EXPECT_EQ(c.Attr(), 0x0F) << n << ": picked, white";
        } else if (!isPicked) {
            EXPECT_EQ(c.Attr(), 0x09) << n << ": neither, light blue";
        }
    }
    const char* messages[] = {"You didn't match any!",    "You matched one number",  "You matched two numbers",
                              "You matched three numbers", "You matched four numbers", "You matched five numbers",
                              "You matched six numbers",   "You matched seven numbers"};
    EXPECT_TRUE(p.caller.Text(49, 9, 29).starts_with(messages[matches])) << p.caller.Dump();
    std::string result = change < 0 ? "You lost $5" : "You won " + Dollars(change);
    EXPECT_TRUE(p.caller.Text(49, 11, 29).starts_with(result)) << p.caller.Dump();
    EXPECT_EQ(p.caller.CellAt(49, 11).fg, 14);

    p.TypeCaller(" ");
    Answer(p, "Would You Like To Play Make Up Days?", "n");
    Answer(p, "Would You Like To View The Scores?", "n");
    ASSERT_TRUE(p.ExitsWith(0, 20));

    EXPECT_EQ(ReadPlayer(dir.Read("KENOUSER.DAT"), 1).money, 100 + change);
    std::string player = dir.Read("KENOUSER.DAT");
    EXPECT_EQ(static_cast<uint8_t>(player[106 + 44 + 2 * (kDay - 1)]), 0) << "the day's one game is used";
    EXPECT_EQ(ReadTable(dir.Read("HISCORE.DAT")).jackpot, 1380) << "the stored pot grew by this game";
    std::string log = dir.Read("ZAVKENO.1");
    std::string line = change < 0 ? "John lost $5" : "John won " + Dollars(change);
    EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << log;
}

TEST(KenoPlay, LosingTheLastDollarsSavesAndEndsWithCodeTwo) {
    // A seed whose first game is lost with no money event before its key.
    uint32_t seed = 0;
    for (;; ++seed) {
        Formula f{seed};
        if (f.Draw(3) == 1) continue;
        std::set<int> picked = f.Distinct(8), drawn = f.Distinct(20);
        int matches = 0;
        for (int n : picked) matches += drawn.count(n);
        if (matches < 2) break;
    }
    const struct {
        int32_t money, saved;
    } cases[] = {
        {5, 0},
        {3, -2},  // a damaged record: below nothing is out of money too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.money);
        e2e::GameDir dir;
        SetUpGame(dir, c.money, 4, 1000);
        e2e::Program p(e2e::ZavkenoPath(), CallerRun(dir, std::to_string(seed)));
        ToTheBoard(p);
        p.TypeCaller("c");
        Answer(p, "Press a key to continue", " ", 2);
        ASSERT_TRUE(p.WaitCallerRaw("Please try again tomorrow...", 20));
        ASSERT_TRUE(p.ExitsWith(2, 20));

        std::string player = dir.Read("KENOUSER.DAT");
        EXPECT_EQ(ReadPlayer(player, 1).money, c.saved);
        EXPECT_EQ(static_cast<uint8_t>(player[106 + 44 + 2 * (kDay - 1)]), 3) << "one of four games used";
        if (c.saved == 0) {
            Table t = ReadTable(dir.Read("HISCORE.DAT"));
            EXPECT_EQ(t.slots[0].name, "JOHN CALLER") << "the scores were refreshed before the end";
        }
        EXPECT_NE(dir.Read("ZAVKENO.1").find("John lost $5\r\n"), std::string::npos);
    }
}

namespace {

// The spot under the picking cursor (15 on 7), 0 when none or several; and
// how many spots show as picked.
int CursorSpot(const e2e::Screen& s) {
    int found = 0;
    for (int n = 1; n <= 80; ++n)
        if (s.CellAt(Column(n), Row(n)).Attr() == 0x7F) found = found == 0 ? n : -1;
    return std::max(found, 0);
}

int PickedSpots(const e2e::Screen& s) {
    int picked = 0;
    for (int n = 1; n <= 80; ++n) {
        uint8_t attr = s.CellAt(Column(n), Row(n)).Attr();
        picked += attr != 0x09 && attr != 0x7F;
    }
    return picked;
}

// Key bytes as a terminal on a slow or laggy line may deliver them: in
// pieces, each `gapMs` after the one before (the program's output read
// meanwhile).
struct ArrowStep {
    const char* name;
    std::vector<std::string> pieces;
    int gapMs;
    int cursor;  // the spot under the cursor afterwards
};

const ArrowStep kArrowSteps[] = {
    {"right, in one piece", {"\x1b[C"}, 0, 2},
    {"right, 50 ms apart", {"\x1b", "[", "C"}, 50, 3},
    {"right in application mode, 400 ms apart", {"\x1b", "O", "C"}, 400, 4},
    {"down, 400 ms apart", {"\x1b", "[", "B"}, 400, 12},
    {"up", {"\x1b[A"}, 0, 4},
    {"left, its letter 400 ms after the rest", {"\x1b[", "D"}, 400, 3},
    {"up in application mode, its letter 400 ms late", {"\x1bO", "A"}, 400, 75},
    {"a lone ESC does nothing", {"\x1b"}, 0, 75},
    {"Home, 400 ms apart, shows no high scores", {"\x1b", "[", "H"}, 400, 75},
    {"Ctrl+Right, 100 ms apart", {"\x1b", "[", "1", ";", "5", "C"}, 100, 76},
    {"the digit keys as before", {"4"}, 0, 75},
};

void TypeSpaced(e2e::Program& p, bool caller, const std::vector<std::string>& pieces, int gapMs) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && gapMs > 0) p.WaitUntil([] { return false; }, gapMs / 1000.0);
        if (caller) p.TypeCaller(pieces[i]);
        else p.TypeSysop(pieces[i]);
    }
    p.WaitQuiet(300);
}

// Runs the steps on the board, from the cursor on 1, on every screen given;
// then ESC and, 400 ms later, a C: the computer's pick and the draw.
void PlayArrowSteps(e2e::Program& p, bool caller, std::vector<const e2e::Screen*> screens) {
    for (const ArrowStep& step : kArrowSteps) {
        SCOPED_TRACE(step.name);
        TypeSpaced(p, caller, step.pieces, step.gapMs);
        for (const e2e::Screen* s : screens) {
            EXPECT_EQ(CursorSpot(*s), step.cursor) << s->Dump();
            EXPECT_EQ(PickedSpots(*s), 0) << s->Dump();
        }
    }
    EXPECT_FALSE(p.sysop.Seen("Press a key to continue...")) << "no high scores were shown";
    size_t prompts = CountOf(p.sysopRaw, "Press a key to continue");
    TypeSpaced(p, caller, {"\x1b", "C"}, 400);
    EXPECT_TRUE(p.WaitUntil([&] { return CountOf(p.sysopRaw, "Press a key to continue") > prompts; }, 20))
        << "the computer picked and the numbers were drawn\n"
        << p.sysop.Dump();
}

}  // namespace

// Money of 2,000 leaves no money event that could hold a key back.
TEST(KenoPlay, CallersArrowKeysMoveTheCursorHoweverTheirBytesAreSpaced) {
    e2e::GameDir dir;
    SetUpGame(dir, 2000, 4, 1000);
    e2e::Program p(e2e::ZavkenoPath(), CallerRun(dir, "0"));
    ToTheBoard(p);
    PlayArrowSteps(p, true, {&p.caller, &p.sysop});
    p.DropCarrier();
    EXPECT_TRUE(p.ExitsWith(0, 20));
}

// The sysop's own arrows: decoded by the terminal's key table when they come
// whole, taken byte by byte like the caller's when they are spaced past it.
TEST(KenoPlay, LocalArrowKeysMoveTheCursorHoweverTheirBytesAreSpaced) {
    e2e::GameDir dir;
    SetUpGame(dir, 2000, 4, 1000);
    e2e::RunOptions o = e2e::LocalRun(dir);
    o.args.push_back("--seed=0");
    o.faketime = kWhen;
    e2e::Program p(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(e2e::Shows(p, "Please enter your name: "));
    p.TypeSysop("John Caller\r");
    ASSERT_TRUE(e2e::Shows(p, "Press a key to continue"));
    p.TypeSysop("x");
    ASSERT_TRUE(e2e::Shows(p, "Please Choose P, H, I, or Q"));
    p.TypeSysop("p");
    ASSERT_TRUE(e2e::Shows(p, "using the 2,4,6,8 keys", 20));
    p.WaitQuiet(300);

    // As the terminal sends its keys (application mode, as the door set it).
    const struct {
        VTermKey key;
        int cursor;
    } keys[] = {{VTERM_KEY_RIGHT, 2}, {VTERM_KEY_DOWN, 10}, {VTERM_KEY_LEFT, 9}, {VTERM_KEY_UP, 1}};
    for (const auto& k : keys) {
        p.SysopKey(k.key);
        p.WaitQuiet(300);
        EXPECT_EQ(CursorSpot(p.sysop), k.cursor) << p.sysop.Dump();
    }
    PlayArrowSteps(p, false, {&p.sysop});
    p.Signal(SIGTERM);
    EXPECT_TRUE(p.ExitsWith(0, 20));
}
