/*
 * Decides at the start of play whether the player may go on, and shows the refusal screens that
 * end the program. A player with games and money left passes, and one whose games are used up may
 * still get in without playing. Everyone else is sent to the daily limit or the out-of-money
 * screen. Each refusal clears the screen, writes its text and finishes in EndRefusalScreen, which
 * never returns, so logging and state changes have to come first.
 */
#include "players/allowance.h"

#include "door/caller.h"
#include "door/output.h"
#include "game/dates.h"
#include "game/log.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/fatal.h"
#include "players/debug.h"
#include "players/player.h"

namespace {

// YOU BUSTED!! in CP437 line-drawing characters, three rows of 56.
const std::string kBustedRows[3] = {
    "  \xD2  \xC2 \xD6\xC4\xC4\xBF \xD2  \xC2    \xD2\xC4\xBF  \xD2  \xC2  \xD6\xC4\xBF "
    "\xD6\xC4\xD2\xC4\xBF \xD2\xC4\xC4\xBF \xD2\xC4\xC4\xBF \xD2 \xD2  ",
    "  \xD3\xC4\xC4\xB4 \xBA  \xB3 \xBA  \xB3    \xC7\xC4\xC1\xBF \xBA  \xB3  \xD3\xC4\xBF   "
    "\xBA   \xC7\xC4   \xBA  \xB3 \xBA \xBA  ",
    "  \xD3\xC4\xC4\xD9 \xD3\xC4\xC4\xD9 \xD3\xC4\xC4\xD9    \xD0\xC4\xC4\xD9 \xD3\xC4\xC4\xD9 "
    "\xD3\xC4\xC4\xD9   \xD0   \xD0\xC4\xC4\xD9 \xD0\xC4\xC4\xD9 o o  ",
};

void ShowCentred(int row, int foreground, const std::string& text) {
    ShowAt(1, row, foreground, 0, Centre(text, 79));
}

void BeginRefusalScreen() {
    GameSetColor(15, 0);
    DoorClearScreen();
    DoorBell();
}

// The last line, a pause to read the screen, and the way back to the BBS.
[[noreturn]] void EndRefusalScreen(int returningRow, uint16_t pauseMs) {
    ShowCentred(returningRow, 14, "Returning you to " + CallerInfo.BbsName);
    GameGotoXY(1, 13);
    WaitMs(pauseMs);
    EndProgram(2);
}

}  // namespace

void CheckAllowance() {
    GameState& g = Game;
    int day = g.PlayDay;
    // A day outside 1 to 31 counts as no games left, which also keeps the index within the month.
    int gamesLeft = day >= 1 && day <= 31 ? Player.Record.Days[day].GamesLeft : 0;
    if (gamesLeft > 0 && g.CurrentMoney > 0) {
        DebugPlayStatus();
        return;
    }
    // The day must be past ExtraStartDay, not on it: with 20, the 21st qualifies and the 20th does
    // not.
    if (Player.Record.LastPlayDate == g.TodayText && Player.Record.DaysLeft > 0 &&
        DayOfDateText(g.TodayText) > g.ExtraStartDay && g.CurrentMoney > 0) {
        g.NoPlayToday = true;
        WriteLog(true, UserLogLine("has used up all plays for today"));
        DebugPlayStatus();
        return;
    }
    // Set before the screens below, because control does not come back from them.
    g.Done = g.NoPlayToday = g.LeavePlay = true;
    WriteLog(true, UserLogLine("has used up all plays for today.  Exiting..."));
    DebugPlayStatus();
    // Money below nothing (a damaged record) is money gone, not a used-up day.
    if (g.CurrentMoney > 0) ShowDailyLimit();
    // Reached only with money at zero or less, since ShowDailyLimit ends the program.
    ShowOutOfMoney();
}

void ShowDailyLimit() {
    BeginRefusalScreen();
    ShowCentred(3, 15, "You can only play " + Game.GamesPerDayText + " Games per day");
    ShowCentred(4, 15,
                "and play " + NumberText(Game.TotalExtraDays) + " extra days after the " +
                    NumberText(Game.ExtraStartDay) + OrdinalSuffix(Game.ExtraStartDay) + " of the month");
    ShowCentred(5, 15, "Please try again tomorrow...");
    EndRefusalScreen(7, 1000);
}

void ShowOutOfMoney() {
    BeginRefusalScreen();
    ShowCentred(2, 15, "Sorry, " + ProperCase(CallerInfo.FirstName) + "...");
    // As wide as the banner rows, so the blank rows 4 and 8 close a solid block around rows 5 to
    // 7.
    const std::string blanks(56, ' ');
    ShowAt(12, 4, 15, 12, blanks);
    for (int i = 0; i < 3; ++i) ShowAt(12, 5 + i, 15, 12, kBustedRows[i]);
    ShowAt(12, 8, 15, 12, blanks);
    ShowCentred(10, 15, "Please try again tomorrow...");
    EndRefusalScreen(12, 2000);
}

void ShowAlreadyPlaying() {
    WriteLog(true, UserLogLine("is already playing on another node"));
    BeginRefusalScreen();
    ShowCentred(3, 15, "You are already playing ZAV Keno on another node.");
    EndRefusalScreen(5, 1500);
}
