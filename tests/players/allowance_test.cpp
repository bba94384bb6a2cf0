/*
 * Checks whether a caller may play today, is offered a make-up game or is turned away, and what
 * the two turning-away screens look like. The tests fill the global Game, CallerInfo and Player
 * state, run the allowance code and then read back the screen, the flags and the log file. Turning
 * a caller away throws ProgramEnd, so the fixture catches it and tells the reason from the screen
 * text; a normal return is told apart by Game.NoPlayToday. That state outlives a table row, so the
 * loop over the cases sets it afresh each time.
 */
#include "game/dates.h"
#include "players/allowance.h"

#include "platform/cp437.h"
#include "platform/fatal.h"
#include "players/player.h"
#include "players_fixture.h"

using players_test::PlayersTest;

namespace {

// The first two let CheckAllowance return; the last two end the program.
enum class Outcome { kPlayToday, kMakeUpOffer, kDailyLimit, kOutOfMoney };

class AllowanceTest : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        // The outcome test reads both the play status lines and the debug lines from the log.
        Game.LogEnabled = true;
        Game.DebugEnabled = true;
        CallerInfo.UserName = "JOHN SMITH";
        // Odd capitals on purpose: the screen must greet the caller as "John".
        CallerInfo.FirstName = "jOHN";
    }

    // Runs CheckAllowance and tells which way it went.
    Outcome Check() {
        try {
            CheckAllowance();
        } catch (const ProgramEnd& end) {
            EXPECT_FALSE(end.fault);
            EXPECT_EQ(end.code, 2);
            // The daily limit text stands on row 3 and the money text on row 2. Anything else on
            // the screen fails the check after this one.
            if (ScreenRow(3).find("You can only play") != std::string::npos) return Outcome::kDailyLimit;
            EXPECT_NE(ScreenRow(2).find("Sorry, John..."), std::string::npos) << ScreenRow(2);
            return Outcome::kOutOfMoney;
        }
        return Game.NoPlayToday ? Outcome::kMakeUpOffer : Outcome::kPlayToday;
    }

    std::string Log() const { return ReadWholeFile(Game.LogFileName); }

    // `text` centred in 79 columns from column 1 of `row`.
    static void ExpectCentred(int row, const std::string& text) {
        // Compares all 79 columns, so stray text beside the centred words fails as well.
        EXPECT_EQ(ScreenText(1, row, 79), Centre(text, 79)) << "row " << row;
    }
};

}  // namespace

TEST_F(AllowanceTest, OutcomesFollowGamesMoneyAndMakeUpRules) {
    struct Case {
        const char* what;
        int gamesLeft;
        int32_t money;
        bool playedToday;
        int daysLeft;
        const char* today;
        int extraStartDay;
        Outcome outcome;
    };
    // Lack of money decides first, even with games left. With the games used up, the offer needs a
    // last play date of today, a day left and a date past the extra start day: the 10th is past 5,
    // the 5th is not. With a start day of 31 no date can be later, so the limit applies.
    const Case cases[] = {
        {"games and money", 4, 100, false, 3, "05/10/94", 5, Outcome::kPlayToday},
        {"one game left", 1, 5, true, 0, "05/02/94", 5, Outcome::kPlayToday},
        {"games but no money", 4, 0, false, 3, "05/10/94", 5, Outcome::kOutOfMoney},
        {"games but money below nothing", 4, -5, false, 3, "05/10/94", 5, Outcome::kOutOfMoney},
        {"used up after the extra start day", 0, 100, true, 1, "05/10/94", 5, Outcome::kMakeUpOffer},
        {"used up on the extra start day", 0, 100, true, 1, "05/05/94", 5, Outcome::kDailyLimit},
        {"used up on another day", 0, 100, false, 1, "05/10/94", 5, Outcome::kDailyLimit},
        {"no days left", 0, 100, true, 0, "05/10/94", 5, Outcome::kDailyLimit},
        {"used up and broke", 0, 0, true, 1, "05/10/94", 5, Outcome::kOutOfMoney},
        {"extra start day 31", 0, 100, true, 1, "05/31/94", 31, Outcome::kDailyLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CheckAllowance sets these flags, and Game keeps them from one case to the next.
        Game.Done = Game.NoPlayToday = Game.LeavePlay = false;
        Game.TodayText = c.today;
        Game.PlayDay = DayOfDateText(c.today);
        Game.ExtraStartDay = static_cast<int16_t>(c.extraStartDay);
        Game.CurrentMoney = c.money;
        // Replaces the whole record, so the fields below must be set after it. PlayDay must be
        // known by then too, as it picks the entry in Days.
        Player.Record = RecordOf("JOHN", "SMITH", c.money);
        Player.Record.Days[Game.PlayDay].GamesLeft = static_cast<uint8_t>(c.gamesLeft);
        Player.Record.DaysLeft = static_cast<uint8_t>(c.daysLeft);
        Player.Record.LastPlayDate = c.playedToday ? c.today : "05/01/94";
        // The log grows from case to case; only what this case adds is examined.
        size_t logBefore = Log().size();

        EXPECT_EQ(Check(), c.outcome);

        std::string added = Log().substr(logBefore);
        EXPECT_NE(added.find("Debug Info for Determining Play Status:"), std::string::npos);
        bool turnedAway = c.outcome == Outcome::kDailyLimit || c.outcome == Outcome::kOutOfMoney;
        EXPECT_EQ(Game.Done, turnedAway);
        EXPECT_EQ(Game.LeavePlay, turnedAway);
        // Also set for a caller without money who still has games, so this flag alone doesn't tell
        // an offer from a refusal.
        EXPECT_EQ(Game.NoPlayToday, c.outcome != Outcome::kPlayToday);
        const std::string usedUp = "User John Smith has used up all plays for today";
        if (c.outcome == Outcome::kPlayToday) {
            EXPECT_EQ(added.find(usedUp), std::string::npos);
        } else if (c.outcome == Outcome::kMakeUpOffer) {
            // The line end directly after the text sets this message apart from the one that goes
            // on with "Exiting...".
            EXPECT_NE(added.find(usedUp + "\r\n"), std::string::npos) << added;
        } else {
            EXPECT_NE(added.find(usedUp + ".  Exiting...\r\n"), std::string::npos) << added;
        }
    }
}

TEST_F(AllowanceTest, DailyLimitScreen) {
    struct Case {
        int extraDays, startDay;
        const char* line4;
    };
    // The ending follows the number, 5th but 22nd, and 32, which is no day of a month, gets none.
    const Case cases[] = {
        {2, 5, "and play 2 extra days after the 5th of the month"},
        {0, 22, "and play 0 extra days after the 22nd of the month"},
        {3, 32, "and play 3 extra days after the 32 of the month"},
    };
    for (const Case& c : cases) {
        ScreenReset();
        Game.TotalExtraDays = static_cast<int16_t>(c.extraDays);
        Game.ExtraStartDay = static_cast<int16_t>(c.startDay);
        // The screen stays readable after the exception. The colour and cursor checks below the
        // loop look at the last case.
        EXPECT_THROW(ShowDailyLimit(), ProgramEnd);
        ExpectCentred(3, "You can only play 4 Games per day");
        ExpectCentred(4, c.line4);
        ExpectCentred(5, "Please try again tomorrow...");
        ExpectCentred(7, "Returning you to Test BBS");
    }
    EXPECT_EQ(ScreenCellAt(40, 5).attr, 0x0F);
    EXPECT_EQ(ScreenCellAt(40, 7).attr, 0x0E);
    EXPECT_EQ(ScreenCursorRow(), 13);
    EXPECT_EQ(ScreenCursorCol(), 1);
}

TEST_F(AllowanceTest, OutOfMoneyScreenShowsTheBustedBanner) {
    // The banner as the caller sees it; stored and sent as CP437 bytes.
    const char32_t* banner[3] = {
        U"  ╥  ┬ ╓──┐ ╥  ┬    ╥─┐  ╥  ┬  ╓─┐ ╓─╥─┐ ╥──┐ ╥──┐ ╥ ╥  ",
        U"  ╙──┤ ║  │ ║  │    ╟─┴┐ ║  │  ╙─┐   ║   ╟─   ║  │ ║ ║  ",
        U"  ╙──┘ ╙──┘ ╙──┘    ╨──┘ ╙──┘ ╙──┘   ╨   ╨──┘ ╨──┘ o o  ",
    };
    EXPECT_THROW(ShowOutOfMoney(), ProgramEnd);
    ExpectCentred(2, "Sorry, John...");
    // Rows 4 and 8 are blank but coloured, a border above and below the three banner rows. Columns
    // 12 to 67 make up the 56 columns of the banner.
    for (int row = 4; row <= 8; ++row) {
        std::string expected(56, ' ');
        if (row >= 5 && row <= 7) {
            std::u32string glyphs = banner[row - 5];
            ASSERT_EQ(glyphs.size(), 56u);
            // A char32_t string has one element per glyph, so index i is also the screen column;
            // in UTF-8 the line glyphs would take several bytes each.
            for (size_t i = 0; i < 56; ++i) expected[i] = static_cast<char>(UnicodeToCp437(glyphs[i]));
        }
        EXPECT_EQ(ScreenText(12, row, 56), expected) << "row " << row;
        EXPECT_EQ(ScreenCellAt(12, row).attr, 0xCF) << "row " << row;  // white on blinking red
        EXPECT_EQ(ScreenCellAt(67, row).attr, 0xCF) << "row " << row;
    }
    EXPECT_EQ(ScreenText(11, 5, 1), " ");
    ExpectCentred(10, "Please try again tomorrow...");
    ExpectCentred(12, "Returning you to Test BBS");
    EXPECT_EQ(ScreenCellAt(40, 12).attr, 0x0E);
}
