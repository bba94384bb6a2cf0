// A whole visit by a remote caller: the high score file and both bulletins
// it leaves, and the closing screen.
#include <filesystem>
#include <regex>

#include "tests/e2e/games.h"
#include "tests/e2e/scores_files.h"

using namespace scores_e2e;

namespace {

// Writes the two files a visit starts from: the configuration, and a DOOR.SYS under node1 in which
// the fields other than the user name keep the defaults of DoorSys.
void SetUpGame(const e2e::GameDir& dir, const std::string& userName) {
    dir.WriteConfig(e2e::DefaultConfig(dir));
    e2e::DoorSys d;
    d.userName = userName;
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(d));
}

using e2e::Answer;

// From the title screen through Quit, no scores view, to the end.
void QuitVisit(e2e::Program& p) {
    // The answers follow the order of the program's prompts: a key leaves the title, q leaves the
    // menu, y confirms, and n declines the score view, after which the program should end by
    // itself.
    Answer(p, "Press a key to continue", "x");
    Answer(p, "Please Choose P, H, I, or Q", "q");
    Answer(p, "Quit Now?", "y");
    Answer(p, "Would You Like To View The Scores?", "n");
}

}  // namespace

TEST(ScoresVisit, LeavesTheTableAndBothBulletinsAndShowsTheMinutesLeft) {
    e2e::GameDir dir;
    SetUpGame(dir, "John Caller");
    // No game is played in this visit, so this one record is the source of the first table slot
    // and of the first bulletin row: 1345 dollars, 6 games, 05/13/26, the day before the run.
    dir.Write("KENOUSER.DAT", PlayerFile({{"JOHN", "CALLER", "05/13/26", 2, 1, 6, 1345, 4}}));
    ASSERT_TRUE(std::filesystem::is_empty(dir.File("bull"))) << "an empty bulletin directory is a good one";

    e2e::Program p(e2e::ZavkenoPath(), CallerRunAt(dir, "@2026-05-14 10:00:00"));
    QuitVisit(p);
    ASSERT_TRUE(p.ExitsWith(0, 20));

    // The minutes depend on how long the visit took, so a small range is accepted, and the
    // captured number goes into the closing line expected below.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(p.callerRaw, m, std::regex("You have (\\d+) Minutes Left")));
    int minutes = std::stoi(m[1]);
    EXPECT_GE(minutes, 58);
    EXPECT_LE(minutes, 60);
    EXPECT_NE(p.callerRaw.find("Thanks for Playing ZAV Keno, John"), std::string::npos);
    EXPECT_NE(p.callerRaw.find("Please wait... Writing High Score Bulletins"), std::string::npos);
    EXPECT_NE(p.callerRaw.find("Returning you to Test BBS"), std::string::npos);
    // The closing screen as the caller's terminal shows it: each line centred
    // in 79 columns on its row, in its colour.
    struct Line {
        std::string text;
        int row, fg;
    };
    const Line lines[] = {{"Thanks for Playing ZAV Keno, John", 3, 15},
                          {"Please wait... Writing High Score Bulletins", 5, 2},
                          {"You have " + std::to_string(minutes) + " Minutes Left", 7, 2},
                          {"Returning you to Test BBS", 10, 11}};
    for (const Line& l : lines) {
        SCOPED_TRACE(l.text);
        // The division drops the half: 33 characters start at 1 + 46 / 2 = 24, and 24 characters
        // at 1 + 55 / 2 = 28.
        int col = 1 + (79 - static_cast<int>(l.text.size())) / 2;
        EXPECT_EQ(p.caller.Text(col, l.row, static_cast<int>(l.text.size())), l.text) << p.caller.Dump();
        EXPECT_EQ(p.caller.CellAt(col, l.row).fg, l.fg);
        EXPECT_EQ(p.caller.CellAt(col, l.row).bg, 0);
    }

    std::string file = dir.Read("HISCORE.DAT");
    // The length is asserted first, so the test stops here rather than parse a file of another
    // size.
    ASSERT_EQ(file.size(), 562u);
    Table t = ReadTable(file);
    EXPECT_EQ(t.monthStamp, "05/14/26");
    EXPECT_EQ(t.dayStamp, "05/14/26");
    EXPECT_EQ(t.allTimeName, "NO ONE");
    EXPECT_EQ(t.jackpot, 1000);
    EXPECT_EQ(t.slots[0].name, "JOHN CALLER");
    EXPECT_EQ(t.slots[0].money, 1345);
    EXPECT_EQ(t.slots[0].games, 6);
    EXPECT_EQ(t.slots[0].date, "05/13/26");  // the record was not saved again
    for (int k = 1; k < 10; ++k) EXPECT_EQ(t.slots[k].name, "ZZZ");

    std::vector<std::string> ascii = BulletinLines(dir.Read("bull/KENO.ASC"));
    std::vector<std::string> ansi = BulletinLines(dir.Read("bull/KENO.ANS"));
    // Lines up to index 19 are read below, so a shorter bulletin must end the test here.
    ASSERT_EQ(ascii.size(), 22u);
    ASSERT_EQ(ansi.size(), 22u);
    // Adjacent literals join into one line, one piece for each column or gap; the date 05/13/26
    // appears as its day, "13th".
    EXPECT_EQ(ascii[10], "    " " 1" ".    " "John Caller              " "    " " 1" "     " "  6" "       " "13th"
                         "       " "    $1,345");
    EXPECT_EQ(ansi[10],
              "    \x1b[1;33m 1.    \x1b[1;37mJohn Caller              \x1b[1;33m     1     \x1b[1;33m  6       "
              "\x1b[1;32m13th       \x1b[1;32m    $1,345");
    // Index 10 holds rank 1, so 11 to 19 are the nine slots named ZZZ: plain blanks, without
    // colour codes even in the ANSI bulletin.
    for (int line = 11; line < 20; ++line) {
        EXPECT_EQ(ascii[line], std::string(70, ' '));
        EXPECT_EQ(ansi[line], std::string(70, ' '));
    }
    // Centred in 79 columns: the text has 34 characters, leaving 22 blanks before it and 23 after.
    EXPECT_EQ(ascii[3], std::string(22, ' ') + "All Time Hi Scorer: NO ONE with $0" + std::string(23, ' '));
}
