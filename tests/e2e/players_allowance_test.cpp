// The allowance and the make-up days as a caller meets them, on dates set
// with libfaketime: the daily limit up to the extra start day, the make-up
// offer after it, the calendar, and a make-up day played and saved.
#include <regex>

#include "platform/cp437.h"

#include "tests/e2e/players_e2e.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using players_e2e::Player;
using players_e2e::Shows;

// JOHN SMITH, who has used up the games of `day` (and played that day).
Player UsedUp(const std::string& date, int day) {
    // Slots not set here keep the constructor's values of four games left and not played, so a
    // test gets a month of open days with one day used up.
    Player p;
    p.first = "JOHN";
    p.last = "SMITH";
    p.date = date;
    p.daysLeft = 2;
    p.daysPlayed = 1;
    p.totalGames = 4;
    p.money = 2000;  // no bonus event happens between 1000 and 5000
    p.gamesLeft[day] = 0;
    p.dayPlayed[day] = 1;
    return p;
}

// The second and third cases differ only in the record's last-played date, 05/06 against 05/04.
// That shows an empty slot for today is not enough for the make-up offer; the caller must also
// have played today.
TEST(PlayersAllowance, UsedUpTodayGivesTheLimitOrTheMakeUpOffer) {
    struct Case {
        const char* what;
        const char* now;
        Player player;
        bool offer;
    };
    const Case cases[] = {
        {"on the extra start day", "2026-05-05 10:00:00", UsedUp("05/05/26", 5), false},
        {"the day after it", "2026-05-06 10:00:00", UsedUp("05/06/26", 6), true},
        {"slot used up but last played another day", "2026-05-06 10:00:00", UsedUp("05/04/26", 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDir dir;
        // These bytes are kept so that the whole file can be compared after the visit, which
        // catches a change in any field.
        std::string before = players_e2e::PlayerFile({c.player});
        dir.Write("KENOUSER.DAT", before);
        Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, c.now));
        ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
        p.TypeSysop("p");
        const e2e::Screen& s = p.sysop;
        if (c.offer) {
            ASSERT_TRUE(Shows(p, "Would You Like To Play Make Up Days? [Y]es / [N]o"));
            // Find is dereferenced without a check, which relies on the wait just above having
            // seen the text.
            EXPECT_EQ(s.Find("Would You Like")->second, 23);
            p.TypeSysop("n");
            ASSERT_TRUE(Shows(p, "Would You Like To View The Scores?"));
            p.TypeSysop("n");
            EXPECT_TRUE(p.ExitsWith(0));
        } else {
            ASSERT_TRUE(Shows(p, "Returning you to Test BBS"));
            // Centring in 79 columns puts 23 blanks on each side of this 33-character line. The
            // 48-character line below it gets 15 on the left and 16 on the right.
            EXPECT_EQ(s.Text(1, 3, 79), players_e2e::Centred("You can only play 4 Games per day", 79)) << s.Dump();
            EXPECT_EQ(s.Text(1, 4, 79), players_e2e::Centred("and play 2 extra days after the 5th of the month", 79));
            EXPECT_EQ(s.Text(1, 7, 79), players_e2e::Centred("Returning you to Test BBS", 79));
            // The 25 characters on row 7 start at column 28, so column 40 is a letter in their
            // middle and not a blank.
            EXPECT_EQ(s.CellAt(40, 7).fg, 14);
            // Being sent back at the limit ends with code 2, while turning down the offer above is
            // an ordinary end with code 0.
            EXPECT_TRUE(p.ExitsWith(2));
        }
        EXPECT_EQ(dir.Read("KENOUSER.DAT"), before);  // nothing played, nothing saved
        std::string log = dir.Read("ZAVKENO.1");
        // The line end belongs to the search text. Without the full stop after "today", the
        // offer's line cannot be mistaken for the one that ends in "Exiting...".
        EXPECT_NE(log.find(c.offer ? "User John Smith has used up all plays for today\r\n"
                                   : "User John Smith has used up all plays for today.  Exiting...\r\n"),
                  std::string::npos)
            << log;
    }
}

TEST(PlayersAllowance, NoMoneyLeftShowsTheBustedScreen) {
    GameDir dir;
    // The used-up slot is day 1 while the visit is on day 3, which still has four games. Only the
    // empty purse can turn this caller away.
    Player broke = UsedUp("05/03/26", 1);
    broke.money = 0;
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({broke}));
    // Day 3 with a high score file stamped today: no refill runs first.
    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-03 10:00:00"));
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "john smith"));
    p.TypeSysop("P");
    ASSERT_TRUE(Shows(p, "Returning you to Test BBS"));
    const e2e::Screen& s = p.sysop;
    EXPECT_EQ(s.Text(1, 2, 79), players_e2e::Centred("Sorry, John...", 79));
    // The banner is written in Unicode to stay readable here; the loop below turns each character
    // into its one CP437 byte, the form in which the screen text is compared.
    const char32_t* banner[3] = {
        U"  ╥  ┬ ╓──┐ ╥  ┬    ╥─┐  ╥  ┬  ╓─┐ ╓─╥─┐ ╥──┐ ╥──┐ ╥ ╥  ",
        U"  ╙──┤ ║  │ ║  │    ╟─┴┐ ║  │  ╙─┐   ║   ╟─   ║  │ ║ ║  ",
        U"  ╙──┘ ╙──┘ ╙──┘    ╨──┘ ╙──┘ ╙──┘   ╨   ╨──┘ ╨──┘ o o  ",
    };
    for (int row = 5; row <= 7; ++row) {
        std::string expected;
        for (const char32_t* g = banner[row - 5]; *g; ++g) expected += static_cast<char>(UnicodeToCp437(*g));
        EXPECT_EQ(s.Text(12, row, 56), expected) << s.Dump();
    }
    EXPECT_EQ(s.Text(12, 4, 56), std::string(56, ' '));
    // Column 12 is one of the banner's leading blanks, so this checks the colours of a cell
    // without a glyph.
    EXPECT_EQ(s.CellAt(12, 6).Attr(), 0xCF) << s.AttrDump(6);
    EXPECT_TRUE(p.ExitsWith(2));
}

TEST(PlayersAllowance, MakeUpCalendarOfAMonthStartingOnSundayAndADayPlayedAndSaved) {
    GameDir dir;
    Player john = UsedUp("02/10/26", 10);
    // Day 3 keeps its four games and is only marked as played, so its x in the calendar comes from
    // that mark and not from a lack of games. DaysPlayed goes to 2 to agree with the two marked
    // days.
    john.dayPlayed[3] = 1;
    john.daysPlayed = 2;
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({john}));
    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-02-10 10:00:00"));
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
    p.TypeSysop("p");
    ASSERT_TRUE(Shows(p, "Would You Like To Play Make Up Days?"));
    p.TypeSysop("y");
    ASSERT_TRUE(Shows(p, "Enter 99 to exit"));

    const e2e::Screen& s = p.sysop;
    // The box is 36 columns wide, seven cells of four and eight bars, so 14 blanks centre the
    // 8-character title over it.
    EXPECT_EQ(s.Text(23, 2, 22), std::string(14, ' ') + "Feb 2026") << s.Dump();
    EXPECT_EQ(s.Text(23, 3, 36), "\xDA" + std::string(34, '\xC4') + "\xBF");
    EXPECT_EQ(s.Text(23, 4, 36), "\xB3 S    M    Tu   W    Th   F    S  \xB3");
    // The 1st opens the first week row; no empty row above it.
    EXPECT_EQ(s.Text(23, 6, 36), "\xB3 1 o\xB3 2 o\xB3 3 x\xB3 4 o\xB3 5 o\xB3 6 o\xB3 7 o\xB3");
    // The literals are split because a hex escape takes in every hex digit after it: "\xB310"
    // would be read as one number. Where a blank follows the bar no split is needed.
    EXPECT_EQ(s.Text(23, 8, 36), "\xB3 8 o\xB3 9 o\xB3" "10 x\xB3" "11 x\xB3" "12 x\xB3" "13 x\xB3" "14 x\xB3");
    EXPECT_EQ(s.Text(23, 12, 36), "\xB3" "22 x\xB3" "23 x\xB3" "24 x\xB3" "25 x\xB3" "26 x\xB3" "27 x\xB3" "28 x\xB3");
    // February 2026 fills exactly four weeks, on rows 6, 8, 10 and 12, so the bottom edge follows
    // at once on row 13.
    std::string bottom = "\xC0";
    for (int i = 0; i < 7; ++i) bottom += std::string(4, '\xC4') + (i < 6 ? "\xC1" : "\xD9");
    EXPECT_EQ(s.Text(23, 13, 36), bottom);
    // Day cells start at column 24 and repeat every five columns, so day 3 is at 24 + 2 * 5 = 34.
    // Playable, unplayable and frame cells each have their own colour.
    EXPECT_EQ(s.CellAt(24, 6).fg, 10);
    EXPECT_EQ(s.CellAt(34, 6).fg, 12);
    EXPECT_EQ(s.CellAt(23, 6).fg, 11);
    EXPECT_EQ(s.Text(26, 18, 31), "x means the day is not playable");
    EXPECT_EQ(s.Text(30, 20, 20), "Enter Make Up Day > ");

    p.TypeSysop("3\r");
    ASSERT_TRUE(p.WaitSysop("You cannot play that day!"));
    // The refusal has to be gone and the output quiet before the next number is typed, so that the
    // keys meet a fresh prompt.
    ASSERT_TRUE(p.WaitUntil([&] { return !s.Contains("You cannot play that day!"); }, 10));
    p.WaitQuiet(150);
    // A leading zero does not make this the 99 that exits: it is refused as a day, and the
    // calendar stays open for the next entry.
    p.TypeSysop("099\r");
    ASSERT_TRUE(p.WaitSysop("Invalid day entered!"));
    ASSERT_TRUE(p.WaitUntil([&] { return !s.Contains("Invalid day entered!"); }, 10));
    p.WaitQuiet(150);
    p.TypeSysop("4\r");
    ASSERT_TRUE(Shows(p, "Please choose your spots"));

    // One game by computer pick, then quit at the next pick.
    bool settled = false;
    // The draw decides between winning and losing, so either message settles the game; the key is
    // repeated if neither has come in time.
    for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
        p.TypeSysop("c");
        settled = p.WaitUntil([&] { return s.Contains("You won $") || s.Contains("You lost $5"); }, 8);
    }
    ASSERT_TRUE(settled) << s.Dump();
    ASSERT_TRUE(Shows(p, "Press a key to continue", 20));
    p.TypeSysop(" ");
    ASSERT_TRUE(Shows(p, "Please choose your spots", 20));
    p.TypeSysop("q");
    // DaysPlayed is now 3, more than the 2 extra days: no second offer.
    ASSERT_TRUE(Shows(p, "Would You Like To View The Scores?"));
    EXPECT_FALSE(s.Contains("Make Up Days"));
    p.TypeSysop("n");
    ASSERT_TRUE(p.ExitsWith(0));

    std::string log = dir.Read("ZAVKENO.1");
    EXPECT_NE(log.find("User John Smith displayed make up days calendar\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("User John Smith played Games for day 4\r\n"), std::string::npos) << log;
    std::smatch m;
    int32_t money = 2000;
    // The expected money is taken from the log because the draw is random. On a loss the group did
    // not take part and is empty, giving 2000 - 5 = 1995; a win of "1,250" loses its comma and
    // gives 3250.
    if (std::regex_search(log, m, std::regex("John won \\$([0-9,]+)|John lost \\$5", std::regex::icase))) {
        std::string won = m[1].str();
        std::erase(won, ',');
        money = won.empty() ? money - 5 : money + std::stoi(won);
    } else {
        ADD_FAILURE() << "no game in the log: " << log;
    }

    std::string file = dir.Read("KENOUSER.DAT");
    // Record 0 is the header, so one player makes two records and John is record 1.
    ASSERT_EQ(file.size(), 2 * players_e2e::kRecord);
    Player saved = players_e2e::Decode(file, 1);
    EXPECT_EQ(saved.dayPlayed[4], 1);
    EXPECT_EQ(saved.gamesLeft[4], 2);  // the game played and the one quit
    // Both games count, 4 + 2 = 6, but the one that was quit costs no money.
    EXPECT_EQ(saved.totalGames, 6);
    EXPECT_EQ(saved.daysPlayed, 3);
    EXPECT_EQ(saved.daysLeft, 1);
    EXPECT_EQ(saved.money, money);
    // The date stays that of the visit, not of the day made up, and today's own slot is left at
    // zero.
    EXPECT_EQ(saved.date, "02/10/26");
    EXPECT_EQ(saved.gamesLeft[10], 0);
    EXPECT_EQ(saved.dayPlayed[5], 0);
}

// A visit begun on March 31 that opens the calendar after midnight: March,
// with the days playable as the visit's day gives them, and a March day
// played and saved.
TEST(PlayersAllowance, MakeUpCalendarOpenedAfterMidnightShowsTheVisitsMonth) {
    GameDir dir;
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({UsedUp("03/31/26", 31)}));
    e2e::RunOptions o = players_e2e::LocalRun(dir, "2026-03-31 23:59:30");
    // This must be set before the program starts, since its clock is moved while it runs.
    o.movableTime = true;
    Program p(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
    // The clock moves only once the menu is up, so the visit's day is already settled as March 31.
    // The @ is written out here, whereas LocalRun adds it itself.
    p.SetFakeTime("@2026-04-01 00:00:20");
    p.TypeSysop("p");
    ASSERT_TRUE(Shows(p, "Would You Like To Play Make Up Days?"));
    p.TypeSysop("y");
    ASSERT_TRUE(Shows(p, "Enter 99 to exit"));
    const e2e::Screen& s = p.sysop;
    EXPECT_EQ(s.Text(23, 2, 22), std::string(14, ' ') + "Mar 2026") << s.Dump();
    EXPECT_EQ(s.Text(23, 12, 36), "\xB3" "22 o\xB3" "23 o\xB3" "24 o\xB3" "25 o\xB3" "26 o\xB3" "27 o\xB3" "28 o\xB3");
    // March has 31 days and also starts on a Sunday, so a fifth week appears on row 14 with four
    // empty cells after the 31st.
    EXPECT_EQ(s.Text(23, 14, 36), "\xB3" "29 o\xB3" "30 o\xB3" "31 x\xB3" "    \xB3    \xB3    \xB3    \xB3");
    // The 31st is refused as used up, not as an invalid day, which it would be in April.
    p.TypeSysop("31\r");
    ASSERT_TRUE(p.WaitSysop("You cannot play that day!"));
    ASSERT_TRUE(p.WaitUntil([&] { return !s.Contains("You cannot play that day!"); }, 10));
    p.WaitQuiet(150);
    p.TypeSysop("30\r");
    ASSERT_TRUE(Shows(p, "Please choose your spots"));
    p.TypeSysop("q");
    // DaysPlayed has gone from 1 to 2, which is not yet more than the 2 extra days, so the offer
    // comes again.
    ASSERT_TRUE(Shows(p, "Would You Like To Play Make Up Days?"));
    p.TypeSysop("n");
    ASSERT_TRUE(Shows(p, "Would You Like To View The Scores?"));
    p.TypeSysop("n");
    ASSERT_TRUE(p.ExitsWith(0));
    Player saved = players_e2e::Decode(dir.Read("KENOUSER.DAT"), 1);
    EXPECT_EQ(saved.dayPlayed[30], 1);
    // Quitting at the first pick still uses up one of the day's four games.
    EXPECT_EQ(saved.gamesLeft[30], 3);
    EXPECT_EQ(saved.date, "03/31/26");
}

}  // namespace
