/*
 * Runs a caller's Keno games one after another: spots are picked, twenty numbers are drawn, and
 * their overlap decides whether money is paid or charged. The steps share the Game state, so their
 * order matters: PickSpots leaves PickedSpots, DrawNumbers fills DrawnNumbers, and SettleGame then
 * compares the two. When Game.Done is set during picking, the draw and the settlement are skipped
 * and the loop ends.
 */
#include "keno/play.h"

#include <cstdint>

#include "door/caller.h"
#include "door/input.h"
#include "game/log.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "keno/board.h"
#include "keno/pick.h"
#include "keno/random.h"
#include "platform/numbers.h"
#include "players/allowance.h"
#include "players/player.h"
#include "scores/bulletin.h"
#include "scores/hiscore.h"

namespace {

constexpr int kNumbersDrawn = 20;
constexpr int kJackpotMatches = 8;
constexpr int32_t kJackpotGrowth = 5;

struct PayoutLine {
    const char* message;
    int32_t winnings;  // 0: the game is lost
};

// Indexed by the number of matches, 0..8, so the order of the entries matters. The last entry's 0
// is not what gets paid, as SettleGame puts the jackpot in its place.
const PayoutLine kPayouts[9] = {
    {"You didn't match any!", 0},         {"You matched one number", 0},
    {"You matched two numbers", 10},      {"You matched three numbers", 100},
    {"You matched four numbers", 500},    {"You matched five numbers", 1000},
    {"You matched six numbers", 5000},    {"You matched seven numbers", 10000},
    {"You matched all eight!", 0},
};

int GamesLeftToday() {
    // PlayDay indexes Days as a day of the month; outside 1..31 there is no allowance, which ends
    // the loop in PlayGames after its first pass.
    if (Game.PlayDay < 1 || Game.PlayDay > 31) return 0;
    return Player.Record.Days[Game.PlayDay].GamesLeft;
}

// Money only moves in steps of five from a multiple of five, so it meets 0
// exactly; a damaged record could still start it elsewhere, and a caller must
// never play on below nothing.
bool OutOfMoney() { return Game.CurrentMoney <= 0; }

}  // namespace

std::string MatchMessage(int matches) { return kPayouts[matches].message; }
int32_t MatchWinnings(int matches) { return kPayouts[matches].winnings; }

void DrawNumbers() { DrawDistinctNumbers(Game.DrawnNumbers, kNumbersDrawn); }

int CountMatches() {
    int matches = 0;
    for (int n = 1; n <= 80; ++n)
        if (Game.PickedSpots[n] && Game.DrawnNumbers[n]) ++matches;
    return matches;
}

void SettleGame() {
    ShowMoney();
    int matches = CountMatches();
    ShowAt(49, 9, 15, 1, MatchMessage(matches));
    // The payout is taken before the jackpot grows. Any other result adds 5, so a jackpot of 1000
    // stands at 1005 for the next game.
    int32_t payout = matches == kJackpotMatches ? Game.CurrentJackpot : MatchWinnings(matches);
    if (matches != kJackpotMatches) Game.CurrentJackpot = AddDollars(Game.CurrentJackpot, kJackpotGrowth);
    // A winning game is not charged its cost: two matches add the full 10 dollars, while none or
    // one takes kCostPerGame away.
    if (matches >= 2) {
        ShowAt(49, 11, 14, 1, "You won $" + WithCommas(payout));
        WriteLog(true, CallerInfo.FirstName + " won $" + WithCommas(payout));
        Game.CurrentMoney = AddDollars(Game.CurrentMoney, payout);
        if (matches == kJackpotMatches) NoteJackpotPaid();
    } else {
        ShowAt(49, 11, 14, 1, "You lost $" + NumberText(kCostPerGame));
        WriteLog(true, CallerInfo.FirstName + " lost $" + NumberText(kCostPerGame));
        Game.CurrentMoney = AddDollars(Game.CurrentMoney, -kCostPerGame);
    }
    ShowAt(49, 13, 15, 1, "Press a key to continue");
    FlushKeys();
    DoorReadKey();
}

void PlayGames() {
    // GameNumber goes up before the test at the bottom, so with GamesLeft at 3 and GameNumber
    // starting at 1, games 1, 2 and 3 are played and 4 stops the loop.
    do {
        ShowMoney();
        if (Game.GameNumber > 1) ClearSpotMarks();
        ShowGameNumber();
        ShowCostPerGame();
        ShowPlayDay();
        if (!Game.Done) {
            PickSpots();
            if (!Game.Done) {
                DrawNumbers();
                ShowDrawResult();
                SettleGame();
            }
        }
        // A game abandoned with Q counts as played.
        ++Game.GameNumber;
        if (OutOfMoney()) {
            UpdateScores("");
            ShowOutOfMoney();
        }
        if (!Game.Done) ClearMessageArea();
    } while (GamesLeftToday() >= Game.GameNumber && !Game.Done && !OutOfMoney());
    ShowMoney();
    ClearSpotMarks();
}
