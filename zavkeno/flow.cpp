/*
 * Runs one caller's visit from start to exit. GameMain resets the visit's state, detects the
 * terminal, opens the player file and marks the player in play, then runs the main menu loop and
 * after it the play loop. The two loops are steered by flags in the global `Game`: LeaveMenu and
 * LeavePlay end them, and NoPlayToday skips a day's games. Quitting at the menu sets both leave
 * flags, so the play loop is passed over.
 */
#include "zavkeno/flow.h"

#include "door/caller.h"
#include "door/console.h"
#include "door/detect.h"
#include "door/output.h"
#include "game/config.h"
#include "game/dates.h"
#include "game/log.h"
#include "game/menus.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "keno/board.h"
#include "keno/play.h"
#include "platform/fatal.h"
#include "players/allowance.h"
#include "players/makeup.h"
#include "players/player.h"
#include "players/playerfile.h"
#include "scores/bulletin.h"
#include "scores/hiscore.h"
#include "scores/maintenance.h"

namespace {

void ClearRow23() { ShowAt(1, 23, 15, 0, Repeat(' ', 79)); }

// Takes the two characters at offset 3, so "03-17" gives 17. TodayText must be set first: substr
// throws on a text shorter than three characters.
int TodayDay() { return TextToNumber(Game.TodayText.substr(3, 2)); }

void SendRipText(const char* text) {
    DoorClearScreen();
    DoorWriteLn(text);
    DoorClearScreen();
}

bool MakeUpOffered() {
    // The count may equal the total: with a start day of 5 and a total of 3, day 6 still gets the
    // offer at 3 played days but not at 4.
    return TodayDay() > Game.ExtraStartDay && Game.PlayedDaysCount <= Game.TotalExtraDays &&
           Player.Record.DaysLeft > 0;
}

void PlayADay() {
    DrawBoard();
    WriteLog(true, UserLogLine("played Games for day " + NumberText(Game.PlayDay)));
    PlayGames();
    UpdateScores("");
    Game.NoPlayToday = false;
}

}  // namespace

// Linux files always take the byte-range locks the player file uses.
bool FileSharingInstalled() { return true; }

void BeginVisit() {
    Game.Done = false;
    Game.LeaveMenu = false;
    Game.LeavePlay = false;
    Game.NoPlayToday = false;
    Game.GameNumber = 0;
    // Order matters here: TodayDay reads TodayText, and the jackpot further down is copied from
    // the scores just loaded.
    Game.TodayText = DateText();
    Game.PlayDay = TodayDay();
    Game.LogFileName = "ZAVKENO." + NumberText(CallerInfo.NodeNumber);
    LoadHighScores();
    Game.CurrentJackpot = HighScores.Jackpot;
}

void ShowNoAnsiScreen() {
    GameSetColor(15, 0);
    DoorClearScreen();
    DoorBell();
    ShowAt(1, 3, 15, 0, Centre("Your communications program does not support ANSI controls.", 79));
    ShowAt(1, 4, 15, 0, Centre("ZAV Keno needs ANSI control in order to work.", 79));
    ShowAt(1, 5, 15, 0, Centre("If you have questions about this, please leave a message", 79));
    ShowAt(1, 6, 15, 0, Centre("for the sysop, " + CallerInfo.SysopName, 79));
    ShowAt(1, 9, 14, 0, Centre("Returning you to " + CallerInfo.BbsName, 79));
    GameGotoXY(1, 13);
    WaitMs(1500);
    // GameMain does not return after calling this, so it relies on EndProgram not coming back.
    EndProgram(2);
}

void MainMenuLoop() {
    while (!Game.LeaveMenu) {
        MainMenu();
        switch (Game.MenuChoice) {
        case 'P':
            CheckAllowance();
            // Without play today the menu is left all the same, since PlayLoop still has make-up
            // days to offer.
            if (!Game.NoPlayToday) Game.GameNumber = 1;
            Game.LeaveMenu = true;
            break;
        case 'H':
            ViewHighScores();
            break;
        case 'I':
            ViewInstructions();
            break;
        case 'Q':
            if (AskYesNo("Quit Now?", 30, 21, 4, 15, 0)) {
                ShowAt(30, 21, 15, 0, Repeat(' ', 23));
                Game.Done = Game.LeavePlay = Game.LeaveMenu = true;
            }
            break;
        }
    }
}

void PlayLoop() {
    while (!Game.LeavePlay) {
        if (!Game.NoPlayToday) PlayADay();
        if (Game.GameNumber > 1) ClearMessageArea();
        ClearRow23();
        if (MakeUpOffered()) {
            if (AskYesNo(RightJustify("Would You Like To Play Make Up Days?", 45), 2, 23, 2, 15, 0)) {
                Game.GameNumber = 1;
                MakeUpDayCalendar();
                // Skips the line that sets LeavePlay, so another pass plays a day unless
                // NoPlayToday is set.
                continue;
            }
            ClearRow23();
        }
        Game.Done = Game.LeavePlay = true;
    }
}

void GameMain() {
    CallerInfo.ProgramTitle = "ZAV Keno v1.0";
    Game.SharingAvailable = FileSharingInstalled();
    if (!Game.SharingAvailable) ShowErrorBox("DOS Share must be installed for Multi-User Mode");
    BeginVisit();

    Game.RipMode = DoorDetectRip();
    Game.AnsiMode = DoorDetectAnsi();
    if (!Game.RipMode && !Game.AnsiMode) ShowNoAnsiScreen();
    if (Game.RipMode) SendRipText(kRipStartText);

    OpenPlayerFile();
    ReadGameConfig();
    // The log's name and switch are known now: the console's lines go there.
    ConsoleSetLogWriter([](const std::string& line) { WriteLog(true, line); });
    RemoveKilledSavesTemporaries();
    RunMaintenance();
    FindOrCreatePlayer(CallerInfo.FirstName, Words(CallerInfo.UserName, 2, 1));
    // The record must be found or created before it can be marked.
    if (!MarkPlayerInPlay()) ShowAlreadyPlaying();

    ShowTitleScreen();
    WriteLog(false, Repeat('-', 63));
    WriteLog(true, UserLogLine("entered ZAV Keno"));

    MainMenuLoop();
    PlayLoop();

    ClearRow23();
    if (AskYesNo(RightJustify("Would You Like To View The Scores?", 45), 2, 23, 5, 15, 0)) {
        UpdateScores("NOUSERUPDATE");
        ViewHighScores();
    }
    ShowExitScreen();
    WriteLog(true, UserLogLine("exited ZAV Keno normally"));
    if (Game.RipMode) SendRipText(kRipExitText);
    // Closed before EndProgram, whose 0 marks a normal end, against 2 from the no-ANSI screen.
    ClosePlayerFile();
    EndProgram(0);
}
