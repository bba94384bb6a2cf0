/*
 * Checks the game log, the debug records and the shared text-file routines, mostly against real
 * files in the fixture's temporary directory. The Log tests set Game and Player fields by hand,
 * call a writer and compare what the file then holds; a failed write arrives as a ProgramEnd
 * exception, which ErrorOf turns into a number. The TextFile tests go through SharedAssign, an
 * open or create, line calls and SharedClose in that order, and read the error from each return
 * value instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "game/log.h"
#include "game/textfile.h"
#include "platform/fatal.h"
#include "players/debug.h"
#include "players/player.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;

class Log : public GameTest {
protected:
    // The base SetUp has to run first: it resets Game and creates the directory that Path builds
    // on, and C++ does not call an overridden method by itself.
    void SetUp() override {
        GameTest::SetUp();
        Game.LogFileName = Path("ZAVKENO.1");
        CallerInfo.UserName = "JOHN Q SMITH";
    }
    std::string LogText() { return ReadWholeFile(Game.LogFileName); }
    // The run-time error a call ends with, 0 when it returns.
    template <typename F>
    int ErrorOf(F call) {
        try {
            call();
        } catch (const ProgramEnd& e) {
            // A log error must be marked as a fault, unlike the planned end in ShowErrorBox, which
            // carries fault false.
            EXPECT_TRUE(e.fault);
            return e.code;
        }
        return 0;
    }
    // Days 1 and 31 are set after the loop, so they replace its {4, 0}. With both ends of the
    // table different from the middle, a dump that starts or stops one day off no longer matches.
    void FillRecord() {
        PlayerRecord& r = Player.Record;
        r.FirstNameKey = "JOHN";
        r.LastNameKey = "SMITH";
        r.LastPlayDate = "05/01/26";
        r.DaysLeft = 3;
        r.DaysPlayed = 1;
        r.TotalGames = 12;
        r.Money = 12345;
        for (int d = 1; d <= 31; ++d) r.Days[d] = {4, 0};
        r.Days[1] = {0, 1};
        r.Days[31] = {2, 1};
        Game.TodayText = "05/02/26";
        Game.PlayDay = 2;
        Game.PlayedDaysCount = 1;
        Game.ExtraStartDay = 5;
        Game.TotalExtraDays = 2;
    }
};

TEST_F(Log, StampedAndPlainLinesAreAppended) {
    Game.LogEnabled = true;
    WriteLog(false, std::string(63, '-'));
    WriteLog(true, UserLogLine("entered ZAV Keno"));
    std::string text = LogText();
    // The clock is real, so only its shape is checked. The hour may be a blank and a digit, a bare
    // digit, 10, 11, 12, or 24 for midnight. The name is expected in proper case although
    // CallerInfo holds capitals.
    std::regex shape(std::string(63, '-') +
                     "\r\n\\d\\d/\\d\\d/\\d\\d ( \\d|\\d|1[01]|24|12):\\d\\d:\\d\\d [ap]\\.m\\. "
                     "User John Q Smith entered ZAV Keno\r\n");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST_F(Log, NothingWithoutLogEnabled) {
    WriteLog(true, "x");
    DebugSaveTime();
    EXPECT_FALSE(std::filesystem::exists(Game.LogFileName));
}

TEST_F(Log, AnEndOfFileMarkNearTheEndIsCutFirst) {
    Game.LogEnabled = true;
    WriteWholeFile(Game.LogFileName, "old\r\n\x1a\x1a tail");
    WriteLog(false, "new");
    // The cut is made at the first of the two marks, so the second one and " tail" go with it.
    EXPECT_EQ(LogText(), "old\r\nnew\r\n");

    // A mark further back than the last 128 bytes stays.
    std::string early = "\x1a" + std::string(200, 'a');
    // The file is 201 bytes long, so its last 128 start at offset 73 and the mark at offset 0 lies
    // outside them. The new text follows the last 'a' directly, with no line end put between.
    WriteWholeFile(Game.LogFileName, early);
    WriteLog(false, "new");
    EXPECT_EQ(LogText(), early + "new\r\n");
}

TEST_F(Log, DebugRecordsWithoutTheLog) {
    Game.DebugEnabled = true;  // configuration line 11 "NO DEBUG"
    FillRecord();
    WriteLog(true, "not written");
    Game.NoPlayToday = true;
    DebugPlayStatus();
    std::string days, slots;
    // A day number takes three columns and its pair of values five, so the two rows do not line up
    // under each other.
    for (int d = 1; d <= 31; ++d) {
        days += (d < 10 ? "  " : " ") + std::to_string(d);
        slots += d == 1 ? "  0 1" : d == 31 ? "  2 1" : "  4 0";
    }
    std::string player = std::string(67, '-') + "\r\n"
                         "          User Name : JOHN SMITH\r\n"
                         "       Last Date On : 05/01/26\r\n"
                         "  Days Left Last On : 3\r\n"
                         "  Total Days Played : 1\r\n"
                         "        Total Games : 12\r\n"
                         "        Total Money : 12345\r\n" +
                         days + "\r\n" + slots + "\r\n";
    std::string text = LogText();
    std::string head = std::string(67, '-') + "\r\nDebug Info for Determining Play Status:\r\n" + player +
                       "       Current Date : 05/02/26\r\n               Date : ";
    ASSERT_EQ(text.substr(0, head.size()), head);
    std::string tail = "\r\n      Ext Start Day : 5\r\n      Total Ext Day : 2\r\n"
                       "      No Play Today : TRUE\r\n               Done : FALSE\r\n";
    // Without this guard a short text would make the unsigned subtraction below wrap, and substr
    // would throw instead of reporting a failed check.
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The date comes from the real clock, so only its length of 8 is checked, between a fixed head
    // and a fixed tail.
    EXPECT_EQ(text.size(), head.size() + 8 + tail.size());  // today's date, MM/DD/YY

    // Records are appended, so the first one is removed to let the second be compared as a whole
    // file.
    std::filesystem::remove(Game.LogFileName);
    DebugSaveTime();
    EXPECT_EQ(LogText(), std::string(67, '-') + "\r\nDebug Info at User Record Save Time:\r\n" + player +
                             "     Current Date : 05/02/26\r\n"
                             "Current Play Date : 2\r\n"
                             "Total Days Played : 1\r\n"
                             "    Ext Start Day : 5\r\n"
                             "    Total Ext Day : 2\r\n");
}

TEST_F(Log, ALogThatCannotBeWrittenEndsWithItsErrorNumber) {
    Game.LogEnabled = true;
    std::filesystem::create_directory(Game.LogFileName);
    EXPECT_EQ(ErrorOf([] { WriteLog(true, "x"); }), 5);
    std::filesystem::remove(Game.LogFileName);

    // What is not a file is refused before a byte goes to it (a FIFO
    // without a reader would hold the open forever).
    ASSERT_EQ(mkfifo(Game.LogFileName.c_str(), 0644), 0);
    EXPECT_EQ(ErrorOf([] { WriteLog(true, "x"); }), 5);
    std::filesystem::remove(Game.LogFileName);
    Game.LogFileName = "/dev/full";
    EXPECT_EQ(ErrorOf([] { WriteLog(true, "x"); }), 5);

    Game.LogFileName = Path("missing/ZAVKENO.1");
    // A missing directory gives 2, while a path that exists but cannot be written gives 5.
    EXPECT_EQ(ErrorOf([] { WriteLog(true, "x"); }), 2);

    if (geteuid() != 0) {  // root writes through file permissions
        Game.LogFileName = Path("ZAVKENO.1");
        WriteWholeFile(Game.LogFileName, "");
        chmod(Game.LogFileName.c_str(), 0444);
        EXPECT_EQ(ErrorOf([] { WriteLog(true, "x"); }), 5);
    }
}

class TextFile : public GameTest {
protected:
    // End of file is tested before each read, so an empty file gives no lines, and a last line
    // without a line end still counts.
    std::vector<std::string> ReadAll(const std::string& bytes) {
        WriteWholeFile(Path("t.txt"), bytes);
        Game.SharingMode = 64;
        SharedTextFile f;
        SharedAssign(f, Path("t.txt"));
        EXPECT_EQ(SharedOpenRead(f), 0);
        std::vector<std::string> lines;
        while (!SharedEof(f)) {
            std::string line;
            EXPECT_EQ(SharedReadLine(f, line), 0);
            lines.push_back(line);
        }
        EXPECT_EQ(SharedClose(f), 0);
        return lines;
    }
};

TEST_F(TextFile, LineEnds) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ReadAll("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(ReadAll("a\nb"), (V{"a", "b"}));
    // A CR without an LF is kept as text, and two line ends in a row give an empty line.
    EXPECT_EQ(ReadAll("a\rb\r\n\r\n"), (V{"a\rb", ""}));
    // The literal is split because "\x1aaf" would be read as one longer hex escape.
    EXPECT_EQ(ReadAll("a\r\n\x1a" "after\r\n"), (V{"a"}));
    EXPECT_EQ(ReadAll(""), (V{}));
    // Lines across the 128-byte buffer, and one too long.
    std::string longLine(300, 'x');
    // The 127 letters and the CR fill the buffer exactly, which leaves the LF to the next one. Of
    // the 300 letters 255 are kept, the rest is dropped, and "z" still starts a line of its own.
    EXPECT_EQ(ReadAll(std::string(127, 'y') + "\r\n" + longLine + "\r\nz"),
              (V{std::string(127, 'y'), std::string(255, 'x'), "z"}));
}

TEST_F(TextFile, OpenErrors) {
    SharedTextFile f;
    SharedAssign(f, Path("none"));
    EXPECT_EQ(SharedOpenRead(f), 2);
    SharedAssign(f, dir);
    EXPECT_EQ(SharedOpenRead(f), 5);
    SharedAssign(f, Path("none/x"));
    EXPECT_EQ(SharedCreate(f), 2);
}

TEST_F(TextFile, WritesCrLfThroughTheBuffer) {
    SharedTextFile f;
    SharedAssign(f, Path("out.txt"));
    ASSERT_EQ(SharedCreate(f), 0);
    std::string expected;
    // Ten lines of 8 bytes and ninety of 9 make 890 bytes, so the 128-byte buffer is filled
    // several times. The file is compared only after SharedClose.
    for (int i = 0; i < 100; ++i) {
        std::string line = "line " + std::to_string(i);
        ASSERT_EQ(SharedWriteLn(f, line), 0);
        expected += line + "\r\n";
    }
    std::string line;
    EXPECT_NE(SharedReadLine(f, line), 0);  // not open for reading
    ASSERT_EQ(SharedClose(f), 0);
    EXPECT_EQ(ReadWholeFile(Path("out.txt")), expected);
    EXPECT_NE(SharedClose(f), 0);  // closed already
}

}  // namespace
