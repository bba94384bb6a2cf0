/*
 * Paints the title screen and the main menu at fixed coordinates and runs the two paged text
 * views. The screens are drawn piece by piece through ShowAt, so the widths of neighbouring pieces
 * have to add up. MainMenu leaves its answer in Game.MenuChoice, while the views log the visit,
 * page a file through ShowTextFile and then wait for a key. The donor line and bulletin paths in
 * Game must be filled in beforehand.
 */
#include "game/menus.h"

#include "door/caller.h"
#include "door/input.h"
#include "door/output.h"
#include "game/log.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/files.h"

// A hex escape takes in each hex digit that follows it, so a digit or a letter A to F placed
// directly after one would change the byte.
const char* const kProductPicture[3] = {
    " \xCD\xCD\xCD\xBB \xC9\xCD\xCD\xBB \xD2  \xD2    \xD2 \xDA\xD9 \xC9\xCD\xCD\xB8 \xD2\xB7 \xD2 \xC9\xCD\xCD\xBB ",
    " \xC9\xCD\xCD\xBC \xCC\xCD\xCD\xB9 \xD3\xB7\xD6\xBD    \xC7\xC4\xB4  \xCC\xCD   \xBA\xD3\xB7\xBA \xBA  \xBA ",
    " \xC8\xCD\xCD\xCD \xD0  \xD0  \xD3\xBD     \xD0 \xC0\xBF \xC8\xCD\xCD\xBE \xD0 \xD3\xBD \xC8\xCD\xCD\xBC ",
};
const char* const kMainMenuPicture[3] = {
    "\xC9\xCD\xCB\xCD\xBB \xC9\xCD\xCD\xBB \xCD\xCB\xCD \xD2\xB7 \xD2    \xC9\xCD\xCB\xCD\xBB \xC9\xCD\xCD\xB8 \xD2\xB7 \xD2 \xD2  \xD2",
    "\xBA \xBA \xBA \xCC\xCD\xCD\xB9  \xBA  \xBA\xD3\xB7\xBA    \xBA \xBA \xBA \xCC\xCD   \xBA\xD3\xB7\xBA \xBA  \xBA",
    "\xD0 \xD0 \xD0 \xD0  \xD0 \xCD\xCA\xCD \xD0 \xD3\xBD    \xD0 \xD0 \xD0 \xC8\xCD\xCD\xBE \xD0 \xD3\xBD \xC8\xCD\xCD\xBC",
};

namespace {

const char* const kTitleNotice[5] = {
    "ZAV Keno is in its early developmental stages right now.",
    "What you are seeing is an early version that will change",
    "quickly as features are added and bugs fixed.  It is basically",
    "functional, but you may encounter some problems.  If you have any",
    "comments, problems or questions, please leave a comment to the sysop",
};

constexpr const char* kCredits = "Written by ZAV Software for BBS callers";

// Each label is split after its key letter so that MainMenu can give the letter its own colour.
// The trailing blanks carry the background colour across to the right border.
const char* const kMenuLabels[4][2] = {
    {"P", "] lay ZAV Keno                    "},
    {"H", "] igh Scores                      "},
    {"I", "] nstructions                     "},
    {"Q", "] uit ZAV Keno                    "},
};

// Taking an unsigned char lets callers write codes above 127 as plain numbers; the cast is done
// here once.
std::string Ch(unsigned char c, int count = 1) { return Repeat(static_cast<char>(c), count); }

// The flush keeps a key typed during paging from dismissing the last page before it has been read.
void WaitKeyAfterFlush() {
    FlushKeys();
    DoorReadKey();
}

}  // namespace

void ShowTitleScreen() {
    GameSetColor(15, 0);
    DoorClearScreen();
    for (int i = 0; i < 5; ++i) ShowAt(10, 1 + i, 15, 0, kTitleNotice[i]);
    for (int i = 0; i < 3; ++i) ShowAt(13, 7 + i, 11, 0, Repeat(' ', 8) + kProductPicture[i]);
    // One edge, 54 fill characters and one edge make 56 columns, 13 to 68, which is why the right
    // edges below stand at column 68.
    ShowAt(13, 10, 11, 0, Ch(222) + Ch(223, 54) + Ch(221));
    // Row 16 is left out because it is the dividing line, drawn whole after the loop.
    for (int row : {11, 12, 13, 14, 15, 17}) {
        ShowAt(13, row, 11, 0, Ch(222));
        ShowAt(68, row, 11, 0, Ch(221));
    }
    ShowAt(13, 16, 11, 0, Ch(222) + Ch(196, 54) + Ch(221));
    ShowAt(13, 18, 11, 0, Ch(222) + Ch(220, 54) + Ch(221));
    ShowAt(14, 11, 10, 0, Centre("ZAV Keno v1.0", 54));
    ShowAt(22, 17, 15, 0, kCredits);
    // Outer blanks in the configured line would shift it off centre, so they go first; 56 is the
    // full width of the frame.
    ShowAt(13, 20, 9, 0, Centre(StripBoth(Game.DonatedByLine, ' '), 56));
    ShowAt(14, 22, 11, 0, Ch(223, 54));
    ShowAt(28, 23, 15, 0, "*");
    ShowAt(29, 23, 11, 0, " Press a key to continue ");
    ShowAt(54, 23, 15, 0, "*");
    // Any key will do, one typed ahead included.
    DoorReadKey();
}

void MainMenu() {
    GameSetColor(15, 0);
    DoorClearScreen();
    for (int i = 0; i < 3; ++i) ShowAt(17, 4 + i, 15, 0, Repeat(' ', 3) + kProductPicture[i]);

    ShowAt(17, 8, 15, 3, Ch(218) + Ch(196, 45));
    ShowAt(63, 8, 0, 3, Ch(191));
    // `inside` must be 45 characters, columns 18 to 62. The right border is a separate write
    // because its colour differs from the left one.
    auto boxRow = [](int row, const std::string& inside) {
        ShowAt(17, row, 15, 3, Ch(179) + inside);
        ShowAt(63, row, 0, 3, Ch(179));
    };
    for (int i = 0; i < 3; ++i) boxRow(9 + i, " " + std::string(kMainMenuPicture[i]) + " ");
    boxRow(12, " " + Ch(223, 43) + " ");
    for (int i = 0; i < 4; ++i) {
        int row = 13 + i;
        ShowAt(17, row, 15, 3, Ch(179) + Repeat(' ', 9) + "[");
        ShowAt(28, row, 14, 3, kMenuLabels[i][0]);
        ShowAt(29, row, 15, 3, kMenuLabels[i][1]);
        ShowAt(63, row, 0, 3, Ch(179));
    }
    boxRow(17, Repeat(' ', 45));
    boxRow(18, " " + Ch(205, 6) + "  Please Choose P, H, I, or Q  " + Ch(205, 6) + " ");
    ShowAt(17, 19, 15, 3, Ch(192));
    ShowAt(18, 19, 0, 3, Ch(196, 45) + Ch(217));

    // These letters must match the keys in kMenuLabels, since AskKey ignores anything else.
    Game.MenuChoice = AskKey("PHIQ");
}

void ViewHighScores() {
    WriteLog(true, UserLogLine("viewed high scores"));
    DoorSetColor(15, 0);
    // The ANSI bulletin wins when both files exist. With neither, the log line is still written
    // and just the prompt below appears.
    if (FileExists(Game.AnsiBulletinPath))
        ShowTextFile(Game.AnsiBulletinPath, 23);
    else if (FileExists(Game.AsciiBulletinPath))
        ShowTextFile(Game.AsciiBulletinPath, 23);
    DoorWrite(Centre("Press a key to continue...", 79));
    WaitKeyAfterFlush();
}

void ViewInstructions() {
    WriteLog(true, UserLogLine("viewed instructions"));
    GameSetColor(15, 0);
    // ShowTextFile does not pause after a short last page, so the prompt and key wait below are
    // what keep it on the screen.
    ShowTextFile(FindFileNoCase("", kInstructionsFile), 21);
    DoorWriteLn("");
    DoorWrite(Centre(" Press a key to continue...", 79));
    WaitKeyAfterFlush();
}
