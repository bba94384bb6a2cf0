#include <gtest/gtest.h>

#include <random>
#include <string>

#include "game/state.h"
#include "keno/board.h"
#include "keno/pick.h"
#include "keno/random.h"
#include "tests/keno/keno_fixture.h"

namespace {

using keno_test::KenoTest;

int PickedCount() {
    int count = 0;
    for (int n = 0; n <= 80; ++n) count += Game.PickedSpots[n];
    return count;
}

class Picking : public KenoTest {
protected:
    void SetUp() override {
        KenoTest::SetUp();
        NoMoneyEvents();
    }
    // From 1000 to 5000 dollars no money event can happen, so the keys alone
    // decide what the picking does.
    static void NoMoneyEvents() { Game.CurrentMoney = 2000; }
    void Pick(const std::string& keys) {
        keno_test::PacedCallerStart(keys);
        DrawBoard();
        PickSpots();
    }
};

TEST(SpotCursor, MovesAndWraps) {
    const struct {
        int from;
        char key;
        int to;
    } cases[] = {
        {3, '8', 75}, {75, '2', 3}, {1, '8', 73}, {80, '2', 8}, {40, '8', 32}, {40, '2', 48},
        {9, '4', 8},  {1, '4', 80}, {80, '6', 1}, {8, '6', 9},  {41, '6', 42}, {41, 'X', 41},
    };
    for (const auto& c : cases) EXPECT_EQ(NextSpotCursor(c.from, c.key), c.to) << c.from << " key " << c.key;
}

TEST_F(Picking, EightDifferentSpotsByHand) {
    // Enter twice on 1 marks it once; then 2..8 with every mark key.
    Pick("\r\r6 6060656 6\r6 ");
    EXPECT_FALSE(Game.Done);
    EXPECT_EQ(PickedCount(), 8);
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(Game.PickedSpots[n]) << n;
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(At(SpotColumn(n), SpotRow(n)).attr, 0x0F) << n << " shows picked";
    EXPECT_EQ(TextAt(49, 9, 29), std::string(29, ' ')) << "the hint is gone";
}

TEST_F(Picking, JustMarkedSpotBlinksUntilTheCursorLeaves) {
    keno_test::PacedCallerStart("\r6");
    DrawBoard();
    EXPECT_TRUE(EndsWith(0, [] { PickSpots(); })) << "the caller hangs up after the script";
    EXPECT_EQ(keno_test::CellAtHangUp(SpotColumn(1), 3).attr, 0x0F);
    EXPECT_EQ(keno_test::CellAtHangUp(SpotColumn(2), 3).attr, 0x7F);

    keno_test::PacedCallerStart("\r");
    DrawBoard();
    EXPECT_TRUE(EndsWith(0, [] { PickSpots(); }));
    EXPECT_EQ(keno_test::CellAtHangUp(SpotColumn(1), 3).attr, 0xBF) << "white on cyan, blinking";
}

TEST_F(Picking, ComputerPickEndsAtOnce) {
    const struct {
        const char* name;
        std::string keys;
        int cursor;  // where the C finds it
    } cases[] = {
        {"C", "C", 1},
        {"lower-case c", "c", 1},
        {"the C of a right-arrow key moves first", "\x1b[CC", 2},
        {"up, down and left arrows move first", "\x1b[A\x1b[B\x1b[DC", 80},
        {"hand-marked spots are discarded", "\r6\r6\r6\rC", 4},
    };
    for (const auto& c : cases) {
        ResetGame();
        NoMoneyEvents();
        Pick(c.keys + "Q");
        EXPECT_FALSE(Game.Done) << c.name << ": the Q after it is never read";
        EXPECT_EQ(PickedCount(), 8) << c.name;
        EXPECT_FALSE(Game.PickedSpots[0]) << c.name;
        // The cursor stayed where it was and shows normal even when picked.
        int cursor = c.cursor;
        EXPECT_EQ(At(SpotColumn(cursor), SpotRow(cursor)).attr, 0x09) << c.name;
        for (int n = 1; n <= 80; ++n)
            if (Game.PickedSpots[n] && n != cursor) {
                EXPECT_EQ(At(SpotColumn(n), SpotRow(n)).attr, 0x0F) << c.name << " spot " << n;
            }
    }
}

TEST_F(Picking, QuitStopsAtOnceAndKeepsWhatWasMarked) {
    Pick("6\rq\r\r");
    EXPECT_TRUE(Game.Done);
    EXPECT_EQ(PickedCount(), 1);
    EXPECT_TRUE(Game.PickedSpots[2]);
}

TEST_F(Picking, RedrawKeepsSpotsAndCursor) {
    ScreenSetCell(60, 12, {'X', 0x4E});
    // After R the cursor is still on 2: six more "6, mark" pairs end on 8.
    Pick("\r6\rR6\r6\r6\r6\r6\r6\r");
    EXPECT_FALSE(Game.Done);
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(Game.PickedSpots[n]) << n;
    EXPECT_EQ(At(60, 12).ch, ' ') << "the board was drawn again";
    EXPECT_EQ(TextAt(58, 3, 2), " 1") << "with its header fields";
    EXPECT_EQ(At(SpotColumn(1), 3).attr, 0x0F) << "spots marked before the redraw still show";
}

TEST_F(Picking, TypeAheadIsThrownAway) {
    std::string burst;
    std::mt19937 gen(7);
    for (int i = 0; i < 1000; ++i) burst += static_cast<char>(gen() % 256);
    keno_test::PacedCallerStart("C");
    keno_test::PacedCallerTypeAhead(burst + "Q");
    DrawBoard();
    PickSpots();
    EXPECT_FALSE(Game.Done) << "the Q typed ahead was never read";
    EXPECT_EQ(PickedCount(), 8);
}

// Any byte a terminal can send, one key at a time: never more than eight
// spots, never one outside the board, and the loop only ends as it may.
TEST_F(Picking, EveryByteIsHandledOrIgnored) {
    std::mt19937 gen(11);
    for (int round = 0; round < 20; ++round) {
        ResetGame();
        NoMoneyEvents();
        std::string keys;
        while (keys.size() < 400) {
            int b = static_cast<int>(gen() % 256);
            // The views need their files; they are tried end to end.
            if (b == 'H' || b == 'h' || b == 'I' || b == 'i') continue;
            keys += static_cast<char>(b);
        }
        keno_test::PacedCallerStart(keys);
        DrawBoard();
        bool hungUp = EndsWith(0, [] { PickSpots(); });
        EXPECT_FALSE(Game.PickedSpots[0]);
        EXPECT_LE(PickedCount(), 8);
        if (!hungUp && !Game.Done) {
            EXPECT_EQ(PickedCount(), 8) << "round " << round;
        }
    }
}

TEST_F(Picking, MoneyEventIsTriedBeforeEveryKeyRead) {
    // From 1000 to 5000 dollars a try takes one draw and shows nothing:
    // three keys and the read that finds the caller gone make four tries.
    SetRandomState(12345);
    keno_test::PacedCallerStart("6\r8");
    DrawBoard();
    EXPECT_TRUE(EndsWith(0, [] { PickSpots(); }));
    uint32_t after = RandomState();
    SetRandomState(12345);
    for (int i = 0; i < 4; ++i) RandomDraw(3);
    EXPECT_EQ(after, RandomState());

    // Below 100 dollars found money can come before the first key.
    ResetGame();
    Game.CurrentMoney = 50;
    uint32_t lucky = 0;
    for (;; ++lucky) {
        SetRandomState(lucky);
        if (RandomDraw(3) == 1 && RandomDraw(4) == 1) break;
    }
    SetRandomState(lucky);
    keno_test::PacedCallerStart("");
    DrawBoard();
    EXPECT_TRUE(EndsWith(0, [] { PickSpots(); }));
    EXPECT_GT(Game.CurrentMoney, 50);
}

}  // namespace
