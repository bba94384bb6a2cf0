// A sysop's terminal of another size than 80 x 25, read through libvterm:
// on 24 rows the status line's facts are folded into the last row under the
// whole game; a terminal too small for 80 x 24 says so on one row; the
// caller plays on either way.
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/games.h"
#include "tests/support/text.h"

namespace {

struct RemoteOnTerminal {
    RemoteOnTerminal(int rows, int cols, std::vector<std::pair<std::string, std::string>> env = {}) {
        dir.WriteConfig(e2e::DefaultConfig(dir));
        dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));  // John Caller, level 50, 38400
        e2e::RunOptions o = e2e::CallerRun(dir);
        o.args.push_back("--seed=0");
        o.terminalRows = rows;
        o.terminalCols = cols;
        o.env = std::move(env);
        p = std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
    }
    // Waits for the caller to see a text and the door to settle.
    ::testing::AssertionResult CallerSees(std::string_view text) {
        auto r = p->WaitCaller(text, 20);
        if (r) p->WaitQuiet(300);
        return r;
    }
    // The title, the menu, the board, a computer pick and its draw.
    void PlayOneGame() {
        ASSERT_TRUE(CallerSees("Press a key to continue"));
        p->TypeCaller(" ");
        ASSERT_TRUE(CallerSees("Please Choose P, H, I, or Q"));
        p->TypeCaller("p");
        ASSERT_TRUE(CallerSees("using the 2,4,6,8 keys"));
        p->TypeCaller("c");
        ASSERT_TRUE(p->WaitUntil([&] { return CountOf(p->callerRaw, "Press a key to continue") >= 2; }, 20))
            << p->caller.Dump();
        p->WaitQuiet(300);
    }
    // The game's rows as the caller sees them, `cols` wide.
    ::testing::AssertionResult GameRowsAsTheCallersUpTo(int lastRow, int cols) {
        for (int row = 1; row <= lastRow; ++row)
            if (p->caller.Text(1, row, cols) != p->sysop.Text(1, row, cols))
                return ::testing::AssertionFailure() << "row " << row << " differs\ncaller:\n"
                                                     << p->caller.Dump() << "\nsysop:\n" << p->sysop.Dump();
        return ::testing::AssertionSuccess();
    }

    e2e::GameDir dir;
    std::unique_ptr<e2e::Program> p;
};

const char* const kFoldedFacts = "Security: 50  (38400)  Time On:  0  Time Left: 60 ";

TEST(SysopTerminal, TwentyFourRowsFoldTheStatusLineUnderTheWholeGame) {
    RemoteOnTerminal t(24, 80);
    t.PlayOneGame();
    const e2e::Screen& s = t.p->sysop;
    std::printf("%s\n", s.Dump().c_str());
    EXPECT_TRUE(t.GameRowsAsTheCallersUpTo(23, 80));
    EXPECT_EQ(s.Text(1, 24, 13), " John Caller ") << s.Dump();
    EXPECT_EQ(s.Text(81 - std::string(kFoldedFacts).size(), 24, 80), kFoldedFacts) << s.Dump();
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.CellAt(col, 24).Attr(), 0x70) << col << ": " << s.AttrDump(24);
    EXPECT_FALSE(t.p->sysopRaw.find("Terminal too small") != std::string::npos);

    // Home folds the key help the same way, and back.
    t.p->SysopKey(VTERM_KEY_HOME);
    ASSERT_TRUE(t.p->WaitUntil([&] { return s.Row(24).find("[F9] Quit") != std::string::npos; }, 5)) << s.Dump();
    EXPECT_EQ(s.Row(24), " [F6] Take 5  [F7] Give 5  [F9] Quit  [F10] Chat Mode  [ALT]+[D] Drop To DOS    ");
    t.p->SysopKey(VTERM_KEY_HOME);
    ASSERT_TRUE(t.p->WaitUntil([&] { return s.Row(24).find("Time Left") != std::string::npos; }, 5)) << s.Dump();
    EXPECT_TRUE(t.GameRowsAsTheCallersUpTo(23, 80));

    t.p->DropCarrier();
    EXPECT_TRUE(t.p->ExitsWith(0, 20));
    EXPECT_TRUE(t.p->TerminalRestored());
}

TEST(SysopTerminal, TooNarrowSaysSoAndTheCallerPlaysOn) {
    RemoteOnTerminal t(25, 79, {{"COMSPEC", "/bin/true"}});
    const char* notice = "Terminal too small (79 x 25, needs 80 x 24): the game goes on for the caller";
    ASSERT_TRUE(t.p->WaitSysop(notice)) << t.p->sysop.Dump();
    t.PlayOneGame();
    const e2e::Screen& s = t.p->sysop;
    // The notice keeps its row through the game and a shell's repaint.
    for (bool shell : {false, true}) {
        SCOPED_TRACE(shell ? "after the shell" : "after the game");
        if (shell) {
            t.p->SysopAlt('d');
            ASSERT_TRUE(t.p->WaitCallerRaw("Your sysop has dropped to DOS"));
            t.p->WaitQuiet(500);
        }
        EXPECT_EQ(s.Row(23), std::string(notice) + "   ") << s.Dump();
        EXPECT_EQ(s.CellAt(1, 23).Attr(), 0x4F);
        EXPECT_TRUE(t.GameRowsAsTheCallersUpTo(22, 79));
    }
    // Both status rows fit but for their last, empty, column.
    EXPECT_EQ(s.Text(2, 24, 11), "John Caller") << s.Dump();
    EXPECT_EQ(s.Text(66, 24, 14), "Time On  :   0");
    EXPECT_EQ(s.Text(2, 25, 18), "Security Level: 50");
    EXPECT_EQ(s.Text(52, 25, 7), "(38400)");
    EXPECT_EQ(s.Text(66, 25, 14), "Time Left : 60");
    t.p->DropCarrier();
    EXPECT_TRUE(t.p->ExitsWith(0, 20));
    EXPECT_TRUE(t.p->TerminalRestored());
}

// A window resized while the door runs: each size is followed as it comes.
TEST(SysopTerminal, ResizedWhilePlaying) {
    RemoteOnTerminal t(25, 80);
    ASSERT_TRUE(t.CallerSees("Press a key to continue"));
    const e2e::Screen& s = t.p->sysop;

    t.p->ResizeTerminal(24, 80);
    ASSERT_TRUE(t.p->WaitUntil([&] { return s.Row(24).find(kFoldedFacts) != std::string::npos; }, 5)) << s.Dump();
    EXPECT_TRUE(t.GameRowsAsTheCallersUpTo(23, 80));

    t.p->ResizeTerminal(20, 70);
    const char* notice = "Terminal too small (70 x 20, needs 80 x 24): the game goes on for the ";
    ASSERT_TRUE(t.p->WaitUntil([&] { return s.Contains(notice); }, 5)) << s.Dump();
    EXPECT_EQ(s.Text(1, 20, 12), " John Caller") << "the folded facts on the last row\n" << s.Dump();
    EXPECT_TRUE(t.GameRowsAsTheCallersUpTo(18, 70));

    t.p->ResizeTerminal(25, 80);
    ASSERT_TRUE(t.p->WaitUntil([&] { return s.Text(66, 25, 14) == "Time Left : 60"; }, 5)) << s.Dump();
    EXPECT_FALSE(s.Contains("Terminal too small"));
    EXPECT_TRUE(t.GameRowsAsTheCallersUpTo(23, 80));

    t.p->TypeCaller(" ");
    ASSERT_TRUE(t.CallerSees("Please Choose P, H, I, or Q"));
    t.p->DropCarrier();
    EXPECT_TRUE(t.p->ExitsWith(0, 20));
}

}  // namespace
