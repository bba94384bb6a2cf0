/*
 * Checks the draw generator, the payouts, the money events and a whole run of games against
 * figures worked out by hand. Payout tests fill the picked and drawn sets directly, then let
 * SettleGame pay while the paced caller supplies the key it waits for. Event tests first search
 * for a generator state that yields the wanted draws, then start the event from it. The game,
 * player, score and generator states are globals, so a table case resets the game first and sets
 * its own values afterwards, or the reset would overwrite them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "door/caller.h"
#include "game/dates.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "keno/board.h"
#include "keno/money.h"
#include "keno/pick.h"
#include "keno/play.h"
#include "keno/random.h"
#include "players/allowance.h"
#include "players/player.h"
#include "scores/hiscore.h"
#include "tests/keno/keno_fixture.h"

namespace {

using keno_test::KenoTest;

// Index 0 is counted although it is no spot, so a stray mark there shows up as a wrong total.
int Members(const bool (&set)[81]) {
    int count = 0;
    for (int n = 0; n <= 80; ++n) count += set[n];
    return count;
}

// Clears the whole set first, so nothing is left from an earlier game and a repeated number counts
// once. The numbers are used as indexes and must lie within 0 to 80.
void SetOf(bool (&set)[81], const std::vector<int>& numbers) {
    for (bool& b : set) b = false;
    for (int n : numbers) set[n] = true;
}

// The first state from which the draws `fits` makes come out as it wants.
uint32_t StateWhere(const std::function<bool()>& fits) {
    // The search has no upper end: `fits` must be satisfiable or the test hangs. It leaves the
    // generator past the draws it tried, so a caller has to set the returned state again before
    // using it.
    for (uint32_t s = 0;; ++s) {
        SetRandomState(s);
        if (fits()) return s;
    }
}

// The state `draws` draws after `start`.
uint32_t StateAfter(uint32_t start, int draws) {
    // The limit passed to a draw only reduces the result; the state takes the same step for any
    // limit. Drawing with 1 therefore stands in for draws of any kind.
    SetRandomState(start);
    for (int i = 0; i < draws; ++i) RandomDraw(1);
    return RandomState();
}

// Reads back the log through the same path that ResetGame stores in Game.LogFileName; the two must
// change together.
class Play : public KenoTest {
protected:
    std::vector<std::string> LogLines() const {
        // A log that was never written fails to open and gives an empty list, which callers can
        // tell from a wrong line.
        std::ifstream in(dir + "/ZAVKENO.1", std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the line feed. Without dropping the carriage return too,
            // comparisons with the end of a line would be off by one character.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

// state := state * 134775813 + 1 (mod 2^32); the draw is (state div 65536) mod k.
//   1: state 1, 1 div 65536 = 0
//   2: 134775813 + 1 = 134775814, div 65536 = 2056 (2056 * 65536 = 134742016)
//   3: 134775814 * 134775813 + 1 = 18164520712153583 = 4229202 * 2^32 + 3698175007,
//      3698175007 div 65536 = 56429
TEST(RandomDraw, FollowsItsFormulaFromStateZero) {
    SetRandomState(0);
    EXPECT_EQ(RandomDraw(80), 0);
    EXPECT_EQ(RandomState(), 1u);
    // 2056 = 25 * 80 + 56, so this draw gives 56.
    EXPECT_EQ(RandomDraw(80), 2056 % 80);
    EXPECT_EQ(RandomState(), 134775814u);
    EXPECT_EQ(RandomDraw(1000), 56429 % 1000);
    EXPECT_EQ(RandomState(), 3698175007u);
    // The same states under other limits give other results: 2056 mod 3 = 1 and 56429 mod 7 = 2.
    SetRandomState(0);
    EXPECT_EQ(RandomDraw(3), 0);
    EXPECT_EQ(RandomDraw(3), 2056 % 3);
    EXPECT_EQ(RandomDraw(7), 56429 % 7);
}

TEST(RandomDraw, DrawsAndComputerPicksAreDistinctAndCoverTheBoard) {
    bool seenDrawn[81] = {}, seenPicked[81] = {};
    for (uint32_t seed = 0; seed < 300; ++seed) {
        // Fixed, spaced-out starting states make a failure repeat. With 8 picks of 80, a number is
        // missed by one pick in 9 of 10 cases, so 300 rounds leave practically no chance of a gap
        // in the coverage check.
        SetRandomState(seed * 7919u);
        // Nothing here empties the sets between rounds, so a count of exactly 20 from the second
        // round on also shows that the old draw was discarded.
        DrawNumbers();
        ASSERT_EQ(Members(Game.DrawnNumbers), 20) << seed;
        ComputerPick();
        ASSERT_EQ(Members(Game.PickedSpots), 8) << seed;
        // Members counts index 0 as well; this check makes sure the 20 and the 8 are all real
        // spots.
        ASSERT_FALSE(Game.DrawnNumbers[0] || Game.PickedSpots[0]);
        for (int n = 1; n <= 80; ++n) {
            seenDrawn[n] |= Game.DrawnNumbers[n];
            seenPicked[n] |= Game.PickedSpots[n];
        }
    }
    for (int n = 1; n <= 80; ++n) {
        EXPECT_TRUE(seenDrawn[n]) << n << " is never drawn";
        EXPECT_TRUE(seenPicked[n]) << n << " is never picked";
    }
}

TEST_F(Play, PayoutTable) {
    // `growth` is what the game adds to the pot. Eight matches pay the pot itself, 1234 here, and
    // add nothing to it.
    const struct {
        int matches;
        int32_t change;
        std::string message, result, log;
        int32_t growth;
    } cases[] = {
        {0, -5, "You didn't match any!", "You lost $5", "JO lost $5", 5},
        {1, -5, "You matched one number", "You lost $5", "JO lost $5", 5},
        {2, 10, "You matched two numbers", "You won $10", "JO won $10", 5},
        {3, 100, "You matched three numbers", "You won $100", "JO won $100", 5},
        {4, 500, "You matched four numbers", "You won $500", "JO won $500", 5},
        {5, 1000, "You matched five numbers", "You won $1,000", "JO won $1,000", 5},
        {6, 5000, "You matched six numbers", "You won $5,000", "JO won $5,000", 5},
        {7, 10000, "You matched seven numbers", "You won $10,000", "JO won $10,000", 5},
        {8, 1234, "You matched all eight!", "You won $1,234", "JO won $1,234", 0},
    };
    for (const auto& c : cases) {
        ResetGame();
        CallerInfo.FirstName = "JO";  // as the door kit holds it, not re-cased
        Game.CurrentMoney = 100;
        Game.CurrentJackpot = 1234;
        SetOf(Game.PickedSpots, {1, 2, 3, 4, 5, 6, 7, 8});
        // Matches come from 1 upward and the rest from 41 upward, where nothing is picked. For 3
        // matches the draw is 1 to 3 and 41 to 57, which makes 20.
        std::vector<int> drawn;
        for (int n = 1; n <= c.matches; ++n) drawn.push_back(n);
        for (int n = 41; static_cast<int>(drawn.size()) < 20; ++n) drawn.push_back(n);
        SetOf(Game.DrawnNumbers, drawn);
        // One key answers the wait at the end of the game. A second wait would find the caller
        // gone and end the program.
        keno_test::PacedCallerStart(" ");
        DrawBoard();
        SettleGame();
        EXPECT_EQ(CountMatches(), c.matches);
        EXPECT_EQ(Game.CurrentMoney, 100 + c.change) << c.matches;
        EXPECT_EQ(Game.CurrentJackpot, 1234 + c.growth) << c.matches;
        EXPECT_EQ(TextAt(49, 9, static_cast<int>(c.message.size())), c.message);
        EXPECT_EQ(At(49, 9).attr, 0x1F);
        EXPECT_EQ(TextAt(49, 11, static_cast<int>(c.result.size())), c.result);
        EXPECT_EQ(At(49, 11).attr, 0x1E) << "the result in yellow on blue";
        EXPECT_EQ(TextAt(49, 13, 23), "Press a key to continue");
        EXPECT_EQ(TextAt(50, 6, 12), "        $100") << "the money box still shows the amount before";
        std::vector<std::string> log = LogLines();
        ASSERT_FALSE(log.empty());
        const std::string& last = log.back();
        // The space is part of the comparison, so the name must start right there: for "JO lost
        // $5" the last 11 characters are checked.
        EXPECT_EQ(last.substr(last.size() - c.log.size() - 1), " " + c.log);
        EXPECT_EQ(last.substr(0, 9), DateText() + " ") << "stamped: " << last;
    }
}

TEST_F(Play, JackpotGrowsUntilHitAndTheHitIsShared) {
    Game.CurrentJackpot = 1000;
    HighScores.Jackpot = 1000;
    Game.CurrentMoney = 100;
    SetOf(Game.PickedSpots, {1, 2, 3, 4, 5, 6, 7, 8});
    // One key for each of the five games settled below.
    keno_test::PacedCallerStart("12345");
    DrawBoard();
    std::vector<int> none{41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60};
    std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};
    for (int game = 1; game <= 3; ++game) {
        SetOf(Game.DrawnNumbers, none);
        SettleGame();
    }
    // Three lost games add 5 each: 1000 + 15.
    EXPECT_EQ(Game.CurrentJackpot, 1015);
    SetOf(Game.DrawnNumbers, all);
    SettleGame();
    EXPECT_EQ(Game.CurrentMoney, 100 - 15 + 1015) << "the fourth game pays 15 more";
    EXPECT_EQ(Game.CurrentJackpot, 1015) << "the hit neither grows nor empties this run's pot";
    SetOf(Game.DrawnNumbers, none);
    SettleGame();
    EXPECT_EQ(Game.CurrentJackpot, 1020);
    // The save after the run stores a fresh pot plus what grew since the hit.
    SettleSharedJackpot();
    // Only the one lost game after the hit counts on top of the fresh pot, 1000 + 5. The 15 from
    // before the hit were paid out with it.
    EXPECT_EQ(HighScores.Jackpot, 1005);
    EXPECT_EQ(Game.CurrentJackpot, 1005);
}

// Money and the pot read from damaged files can sit at the ends of 32 bits;
// a game there stops at the end instead of wrapping to the other sign.
TEST_F(Play, MoneyAndPotStopAtTheEndsOf32Bits) {
    // The rows push each end in turn: a 10000 win with 3 left to the top, a pot at the top added
    // to 100, a pot that grows by 5 with room for 2, and a loss of 5 with room for 2 above the
    // bottom.
    const struct {
        int matches;
        int32_t money, jackpot, moneyAfter, jackpotAfter;
    } cases[] = {
        {7, INT32_MAX - 3, 1000, INT32_MAX, 1005},
        {8, 100, INT32_MAX, INT32_MAX, INT32_MAX},
        {0, 100, INT32_MAX - 2, 95, INT32_MAX},
        {0, INT32_MIN + 2, 1000, INT32_MIN, 1005},
    };
    for (const auto& c : cases) {
        ResetGame();
        Game.CurrentMoney = c.money;
        Game.CurrentJackpot = c.jackpot;
        SetOf(Game.PickedSpots, {1, 2, 3, 4, 5, 6, 7, 8});
        std::vector<int> drawn;
        for (int n = 1; n <= c.matches; ++n) drawn.push_back(n);
        for (int n = 41; static_cast<int>(drawn.size()) < 20; ++n) drawn.push_back(n);
        SetOf(Game.DrawnNumbers, drawn);
        keno_test::PacedCallerStart(" ");
        DrawBoard();
        SettleGame();
        EXPECT_EQ(Game.CurrentMoney, c.moneyAfter) << c.matches << " matches from " << c.money;
        EXPECT_EQ(Game.CurrentJackpot, c.jackpotAfter) << c.matches << " matches, pot " << c.jackpot;
    }
}

TEST_F(Play, MoneyEventsAtTheirBoundaries) {
    // Draws after the first: found money when the second is 1 of 4 (and the
    // third picks $500), pickpocket when it is 1 of 8, theft when 1 of 7.
    uint32_t found = StateWhere([] { return RandomDraw(3) == 1 && RandomDraw(8) == 1 && RandomDraw(4) == 3; });
    uint32_t theft = StateWhere([] { return RandomDraw(3) == 1 && RandomDraw(7) == 1; });
    // The first draw fails while the next two would fit, so an event that ignored the first draw
    // would show.
    uint32_t quiet = StateWhere([] { return RandomDraw(3) != 1 && RandomDraw(4) == 1 && RandomDraw(4) == 1; });
    const struct {
        const char* name;
        int32_t money;
        uint32_t state;
        int32_t after;
        std::string first, second;
        int draws;
    } cases[] = {
        {"found money below 100", 99, found, 599, "This is your lucky day!", "You found $500!!", 3},
        // No found-money draw at 100: the pickpocket draw takes that value.
        {"no found money at 100", 100, found, 600, "You pickpocketed", "someone and got $500!!", 2},
        {"pickpocket below 1000", 999, found, 1499, "You pickpocketed", "someone and got $500!!", 2},
        {"nothing from 1000", 1000, found, 1000, "", "", 1},
        {"no theft at 5000", 5000, theft, 5000, "", "", 1},
        {"theft above 5000", 5001, theft, 4001, "Bummer dude!  Someone", "stole $1000 from you!", 2},
        {"no event unless the first draw is 1", 50, quiet, 50, "", "", 1},
    };
    for (const auto& c : cases) {
        ResetGame();
        Game.CurrentMoney = c.money;
        // With no keys scripted, an event that waited for one would end the program.
        keno_test::PacedCallerStart("");
        DrawBoard();
        // Throws away the bytes of the board, so that what is taken later comes from the event
        // alone.
        keno_test::PacedCallerTakeSent();
        // Set last, because the search moved the generator and ResetGame put it back to 0.
        SetRandomState(c.state);
        BonusEvent();
        std::string sent = keno_test::PacedCallerTakeSent();
        EXPECT_EQ(Game.CurrentMoney, c.after) << c.name;
        EXPECT_EQ(RandomState(), StateAfter(c.state, c.draws)) << c.name << ": draws taken";
        if (c.first.empty()) {
            EXPECT_EQ(sent, "") << c.name << ": no screen change";
            continue;
        }
        EXPECT_NE(sent.find(c.first), std::string::npos) << c.name;
        EXPECT_NE(sent.find(c.second), std::string::npos) << c.name;
        // The message comes before the money changes on the screen.
        EXPECT_LT(sent.find(c.second), sent.rfind("$" + WithCommas(c.after))) << c.name;
        EXPECT_EQ(TextAt(50, 6, 12), RightJustify("$" + WithCommas(c.after), 12)) << c.name;
    }
}

TEST_F(Play, RunPlaysEveryGameLeftAndAtLeastOne) {
    // Each played game takes two keys: C lets the computer pick, the space answers the wait after
    // the result. In the last row Q comes in the second game, so the number goes from 1 to 3 with
    // one log line.
    const struct {
        int gamesLeft;
        std::string keys;
        int16_t gameNumberAfter;
        size_t logLines;
        bool done;
    } cases[] = {
        {0, "C ", 2, 1, false},
        {3, "C C C ", 4, 3, false},
        {3, "C Q", 3, 1, true},  // Q counts as a game, without a draw
    };
    for (const auto& c : cases) {
        ResetGame();
        // ResetGame keeps the directory, so lines from the case before would be counted too.
        std::remove((dir + "/ZAVKENO.1").c_str());
        Game.CurrentMoney = 2000;
        // Has to follow ResetGame, which resets the player and chooses the play day used as index
        // here.
        Player.Record.Days[Game.PlayDay].GamesLeft = static_cast<uint8_t>(c.gamesLeft);
        keno_test::PacedCallerStart(c.keys);
        DrawBoard();
        PlayGames();  // one game too many would wait for a key and hang up
        EXPECT_EQ(Game.GameNumber, c.gameNumberAfter) << c.keys;
        EXPECT_EQ(Game.Done, c.done) << c.keys;
        EXPECT_EQ(LogLines().size(), c.logLines) << c.keys;
        // The game number is already one ahead when the run ends, while the header still shows the
        // game last played.
        EXPECT_EQ(TextAt(58, 3, 2), RightJustify(NumberText(c.gameNumberAfter - 1), 2)) << "the last game's number";
        EXPECT_EQ(TextAt(50, 6, 12), RightJustify("$" + WithCommas(Game.CurrentMoney), 12)) << "money after the run";
        // 0x09 is the normal look of a spot, so a number still in a mark's colours fails.
        for (int n = 1; n <= 80; ++n)
            if (Game.PickedSpots[n] || Game.DrawnNumbers[n]) {
                EXPECT_EQ(At(SpotColumn(n), SpotRow(n)).attr, 0x09) << "marks cleared after the run: " << n;
            }
    }
}

}  // namespace
