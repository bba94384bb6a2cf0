/*
 * Checks the make-up day calendar in two ways: by drawing a month directly and comparing screen
 * text and colours, and by running the whole dialogue against scripted keystrokes. The dialogue
 * tests count messages in the text sent over the fake link, then look at the Game fields left
 * behind. Game.TodayText and Player.Record.Days decide which days are open, so they are set before
 * the calendar runs.
 */
#include "players/makeup.h"

#include "game/dates.h"
#include "platform/fatal.h"
#include "players/player.h"
#include "players_fixture.h"
#include "tests/support/fake_link.h"
#include "tests/support/text.h"

using players_test::PlayersTest;

namespace {

class MakeUpTest : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        // Needed for the log line that the entry test looks for; that line reads John Smith
        // although the name is stored in capitals.
        Game.LogEnabled = true;
        CallerInfo.UserName = "JOHN SMITH";
        CallerInfo.FirstName = "JOHN";
        Player.Record = RecordOf("JOHN", "SMITH");
    }
    void TearDown() override {
        // Also runs after the drawing tests, which never start a link.
        FakeLinkStop();
        PlayersTest::TearDown();
    }

    // A week row as drawn: the vertical line, then a cell per day (nullptr
    // entries are blank cells).
    static std::string WeekRow(std::initializer_list<const char*> cells) {
        // Each cell is four characters plus a line, so a full week is 1 + 7 * 5 = 36 wide; callers
        // must pass all seven cells, blanks included.
        std::string row = "\xB3";
        for (const char* c : cells) row += std::string(c ? c : "    ") + "\xB3";
        return row;
    }
    static std::string Border(char left, char joint, char right) {
        std::string row(1, left);
        for (int i = 0; i < 7; ++i) row += std::string(4, '\xC4') + (i < 6 ? joint : right);
        return row;
    }
};

}  // namespace

TEST_F(MakeUpTest, CalendarOfAMonthWhoseFirstIsASunday) {
    // With the 10th as today, days 1 to 10 are open except the played 3 and 7, and later days are
    // closed.
    Game.TodayText = "02/10/26";
    Player.Record.Days[3].DayPlayed = 1;
    Player.Record.Days[7].DayPlayed = 1;
    // Weekdays run from 1 for Sunday to 7 for Saturday.
    ASSERT_EQ(DayOfWeek(2026, 2, 1), 1);
    DrawMonthCalendar(2, 2026, 28, 1);

    EXPECT_EQ(ScreenText(23, 2, 36), std::string(14, ' ') + "Feb 2026" + std::string(14, ' '));
    EXPECT_EQ(ScreenText(23, 3, 36), "\xDA" + std::string(34, '\xC4') + "\xBF");
    EXPECT_EQ(ScreenText(23, 4, 36), "\xB3 S    M    Tu   W    Th   F    S  \xB3");
    EXPECT_EQ(ScreenText(23, 5, 36), Border('\xC3', '\xC2', '\xB4'));
    EXPECT_EQ(ScreenText(23, 6, 36), WeekRow({" 1 o", " 2 o", " 3 x", " 4 o", " 5 o", " 6 o", " 7 x"}));
    EXPECT_EQ(ScreenText(23, 7, 36), Border('\xC3', '\xC5', '\xB4'));
    EXPECT_EQ(ScreenText(23, 8, 36), WeekRow({" 8 o", " 9 o", "10 o", "11 x", "12 x", "13 x", "14 x"}));
    EXPECT_EQ(ScreenText(23, 12, 36), WeekRow({"22 x", "23 x", "24 x", "25 x", "26 x", "27 x", "28 x"}));
    // 28 days from a Sunday fill exactly four weeks, on rows 6, 8, 10 and 12, so the closing
    // border falls on row 13.
    EXPECT_EQ(ScreenText(23, 13, 36), Border('\xC0', '\xC1', '\xD9'));
    EXPECT_EQ(ScreenText(1, 14, 80), std::string(80, ' '));
    EXPECT_EQ(ScreenText(1, 6, 22), std::string(22, ' '));
    EXPECT_EQ(ScreenText(26, 18, 31), "x means the day is not playable");
    EXPECT_EQ(ScreenText(21, 19, 41), "o means the day is available to be played");

    struct Colour { int col, row; uint8_t attr; };
    // Day cells start at column 24 + 5 * k, with k = 0 for Sunday, so Tuesday's begins at 34.
    // Number and mark share one colour.
    const Colour colours[] = {
        {30, 2, 0x0F}, {23, 3, 0x0B}, {25, 4, 0x0F}, {58, 4, 0x0B}, {23, 6, 0x0B},
        {24, 6, 0x0A}, {27, 6, 0x0A}, {28, 6, 0x0B}, {34, 6, 0x0C}, {37, 6, 0x0C},  // " 1 o", " 3 x"
        {34, 8, 0x0A}, {39, 8, 0x0C},                                               // "10 o", "11 x"
        {26, 18, 0x0C}, {21, 19, 0x0A},
    };
    for (const Colour& c : colours) EXPECT_EQ(ScreenCellAt(c.col, c.row).attr, c.attr) << c.col << "," << c.row;
}

TEST_F(MakeUpTest, CalendarOfASixWeekMonth) {
    Game.TodayText = "08/31/26";
    ASSERT_EQ(DayOfWeek(2026, 8, 1), 7);
    DrawMonthCalendar(8, 2026, 31, 7);
    EXPECT_EQ(ScreenText(23, 6, 36), WeekRow({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " 1 o"}));
    EXPECT_EQ(ScreenText(23, 8, 36), WeekRow({" 2 o", " 3 o", " 4 o", " 5 o", " 6 o", " 7 o", " 8 o"}));
    // Six blanks plus 31 days need 37 cells, more than five weeks hold, so a sixth week lands on
    // row 16, leaving just row 17 for the border above the legend.
    EXPECT_EQ(ScreenText(23, 16, 36), WeekRow({"30 o", "31 o", nullptr, nullptr, nullptr, nullptr, nullptr}));
    EXPECT_EQ(ScreenText(23, 17, 36), Border('\xC0', '\xC1', '\xD9'));
    EXPECT_EQ(ScreenText(26, 18, 31), "x means the day is not playable");
}

TEST_F(MakeUpTest, EntriesAreCheckedUntilAPlayableDayIsChosen) {
    const int days = 31;  // May, the visit's month
    Game.TodayText = "05/15/94";
    Player.Record.Days[3].DayPlayed = 1;
    // All start true so that the check at the end proves a chosen day clears them.
    Game.LeavePlay = Game.Done = Game.NoPlayToday = Game.BulletinsWritten = true;
    Game.PlayedDaysCount = 2;
    // Only the bare text 99 leaves the dialogue; 099 and 99 with a trailing space are invalid
    // entries.
    const std::string invalid[] = {"abc", "099", "99 ", std::string(300, '1'), "\x01\x02", "0", "-3", "+0",
                                   std::to_string(days + 1), "32", "1x"};
    // Real dates of the month, refused for another reason: 16 and 31 lie after today, the 15th,
    // and 3 is already played.
    const std::string unplayable[] = {"16", std::to_string(days), "3"};
    std::string script;
    for (const std::string& e : invalid) script += e + "\r";
    for (const std::string& e : unplayable) script += e + "\r";
    script += " 4\r";
    FakeLinkStart(script);

    MakeUpDayCalendar();

    std::string sent = FakeLinkTakeSent();
    EXPECT_EQ(CountOf(sent, "Invalid day entered!"), static_cast<int>(std::size(invalid)));
    EXPECT_EQ(CountOf(sent, "You cannot play that day!"), static_cast<int>(std::size(unplayable)));
    // Eleven invalid and three unplayable entries each cost a prompt, and the accepted 4 needs one
    // more: 15.
    EXPECT_EQ(CountOf(sent, "Enter Make Up Day > "), static_cast<int>(std::size(invalid) + std::size(unplayable)) + 1);
    EXPECT_EQ(Game.PlayDay, 4);
    EXPECT_EQ(Game.PlayedDaysCount, 3);
    EXPECT_FALSE(Game.LeavePlay || Game.Done || Game.NoPlayToday || Game.BulletinsWritten);
    EXPECT_EQ(ScreenText(30, 22, 25), std::string(25, ' '));  // the error line is wiped again
    EXPECT_NE(ReadWholeFile(Game.LogFileName).find("User John Smith displayed make up days calendar\r\n"),
              std::string::npos);
}

TEST_F(MakeUpTest, NinetyNineLeavesPlayAndChangesNothingElse) {
    Game.TodayText = "05/15/94";
    Game.PlayDay = 15;
    Game.PlayedDaysCount = 2;
    FakeLinkStart("99\r");
    MakeUpDayCalendar();
    EXPECT_TRUE(Game.LeavePlay);
    EXPECT_TRUE(Game.Done);
    EXPECT_EQ(Game.PlayDay, 15);
    EXPECT_EQ(Game.PlayedDaysCount, 2);
    EXPECT_EQ(CountOf(FakeLinkTakeSent(), "Invalid day entered!"), 0);
}

// The clock is never in March 1994: the calendar and the entry check follow
// the visit's date, as after a midnight passed since the visit began.
TEST_F(MakeUpTest, CalendarAndEntryFollowTheVisitsDateNotTheClock) {
    Game.TodayText = "03/31/94";
    Player.Record.Days[30].DayPlayed = 1;
    // 32 is past the end of March, 30 is already played and 31 is today, so the entries give one
    // error of each kind and then a choice.
    FakeLinkStart("32\r30\r31\r");
    MakeUpDayCalendar();
    ASSERT_EQ(DayOfWeek(1994, 3, 1), 3);
    EXPECT_EQ(ScreenText(23, 2, 22), std::string(14, ' ') + "Mar 1994");
    EXPECT_EQ(ScreenText(23, 6, 36), WeekRow({nullptr, nullptr, " 1 o", " 2 o", " 3 o", " 4 o", " 5 o"}));
    EXPECT_EQ(ScreenText(23, 14, 36), WeekRow({"27 o", "28 o", "29 o", "30 x", "31 o", nullptr, nullptr}));
    std::string sent = FakeLinkTakeSent();
    EXPECT_EQ(CountOf(sent, "Invalid day entered!"), 1);
    EXPECT_EQ(CountOf(sent, "You cannot play that day!"), 1);
    EXPECT_EQ(Game.PlayDay, 31);
}
