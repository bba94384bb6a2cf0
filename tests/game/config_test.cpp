/*
 * Runs ReadGameConfigFrom on twelve-line configuration files, most of them a good file with one
 * line altered, and checks what comes back. An accepted file is judged by the values left in the
 * global Game, a refused one by the message shown on the screen. Read ties this together: it
 * writes the file, calls the reader and turns either outcome into a string, so a test compares one
 * value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/config.h"
#include "game/text.h"
#include "platform/fatal.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;

class Config : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Both bulletin paths in the good file point into this directory, so it must exist before
        // the reader runs.
        std::filesystem::create_directory(Path("bull"));  // empty
        // A plain file where a path wants a directory: "/file/KENO.ASC" must be refused although
        // "/file" exists.
        WriteWholeFile(Path("file"), "x");
    }
    // Twelve good lines, with line `n` (1-based) replaced.
    std::vector<std::string> Lines() const {
        return {"GAP",         dir + "/node1",      "Test BBS", "Sysop", "0",   dir + "/bull/KENO.ASC",
                dir + "/bull/KENO.ANS", "4", "2", "5", "YES", "Another Game By ZAV Software"};
    }
    std::string Write(const std::vector<std::string>& lines, const char* end = "\r\n") {
        std::string text;
        for (const std::string& l : lines) text += l + end;
        WriteWholeFile(Path("ZAVKENO.CFG"), text);
        return Path("ZAVKENO.CFG");
    }
    // The message of the error box, or "" when the file was accepted.
    std::string Read(const std::vector<std::string>& lines, const char* end = "\r\n") {
        std::string path = Write(lines, end);
        try {
            ReadGameConfigFrom(path);
        } catch (const ProgramEnd& e) {
            // A refused file ends the program by exception, with exit code 2 and not marked as a
            // fault.
            EXPECT_EQ(e.code, 2);
            EXPECT_FALSE(e.fault);
            return StripBoth(RowText(11, 14, 67), ' ');
        }
        // The screen is not read here, so a message left by an earlier case cannot show up as this
        // one's.
        return "";
    }
};

TEST_F(Config, GoodFileSetsEveryValue) {
    EXPECT_EQ(Read(Lines()), "");
    EXPECT_EQ(Game.AsciiBulletinPath, dir + "/bull/KENO.ASC");
    EXPECT_EQ(Game.AnsiBulletinPath, dir + "/bull/KENO.ANS");
    EXPECT_EQ(Game.GamesPerDayText, "4");
    EXPECT_EQ(Game.TotalExtraDays, 2);
    EXPECT_EQ(Game.ExtraStartDay, 5);
    EXPECT_TRUE(Game.LogEnabled);
    EXPECT_FALSE(Game.DebugEnabled);
    EXPECT_EQ(Game.DonatedByLine, "Another Game By ZAV Software");
    EXPECT_EQ(Game.SharingMode, 64);
}

TEST_F(Config, LineFeedsAloneAndLinesAfterTwelveAreFine) {
    std::vector<std::string> lines = Lines();
    lines.push_back("ignored");
    EXPECT_EQ(Read(lines, "\n"), "");
    EXPECT_EQ(Game.DonatedByLine, "Another Game By ZAV Software");
}

TEST_F(Config, EachBadLineHasItsOwnMessage) {
    struct Case {
        int line;
        std::string value;
        const char* message;  // "" when accepted
    } cases[] = {
        {6, "", "ASCII Bulletin Name"},
        {6, "/nonexistent-dir/KENO.ASC", "ASCII Bulletin Name"},
        {6, "KENO.ASC", ""},  // no directory part: the current directory
        {6, dir + "/file/KENO.ASC", "ASCII Bulletin Name"},
        {7, "", "ANSI Bulletin Name"},
        {7, "/nonexistent-dir/x/KENO.ANS", "ANSI Bulletin Name"},
        {7, dir + "/file/KENO.ANS", "ANSI Bulletin Name"},
        {8, "", "Questions Per Day"},
        {8, "abc", ""},
        {9, "0", "Total Extra Days"},
        {9, "x", "Total Extra Days"},
        {9, "7 ", "Total Extra Days"},
        {9, "", "Total Extra Days"},
        {9, " 7", ""},
        {9, "+7", ""},
        {10, "0", "Extra Start Day"},
        {10, "5x", "Extra Start Day"},
        {10, "-1", ""},
        {11, "", "Log File"},
        {12, "", "Donated By"},
        {12, "   ", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Lines();
        lines[c.line - 1] = c.value;
        std::string want = *c.message ? std::string("Config File Error! - ") + c.message : "";
        EXPECT_EQ(Read(lines), want) << "line " << c.line << " = '" << c.value << "'";
    }
}

TEST_F(Config, FirstBadLineInFileOrderIsReported) {
    std::vector<std::string> lines = Lines();
    lines[10] = "";  // line 11
    lines[6] = "";   // line 7
    EXPECT_EQ(Read(lines), "Config File Error! - ANSI Bulletin Name");

    lines = Lines();
    lines.resize(8);  // the file ends after line 8
    EXPECT_EQ(Read(lines), "Config File Error! - Total Extra Days");
}

// Only a number above 99 is replaced, so "abc" and "-5" keep their own text. 40000 does not fit a
// signed 16-bit integer, where it would turn negative and slip under the limit; it must still
// become 99.
TEST_F(Config, GamesPerDayAbove99Becomes99) {
    struct Case {
        const char* value;
        const char* text;
    } cases[] = {{"150", "99"}, {"99", "99"}, {"5", "5"}, {" 100", "99"}, {"40000", "99"}, {"abc", "abc"}, {"-5", "-5"}};
    for (const Case& c : cases) {
        std::vector<std::string> lines = Lines();
        lines[7] = c.value;
        ASSERT_EQ(Read(lines), "");
        EXPECT_EQ(Game.GamesPerDayText, c.text) << c.value;
    }
}

// Case, outer blanks and a doubled inner blank do not matter. Any other wording, such as
// "YESDEBUG", is accepted without an error and leaves both settings off.
TEST_F(Config, LogSetting) {
    struct Case {
        const char* value;
        bool log, debug;
    } cases[] = {
        {"YES", true, false},        {"yes debug", true, true}, {"NO DEBUG", false, true},
        {"YES DEBUG NOW", false, false}, {"  YES  ", true, false}, {"NO", false, false},
        {"YES  DEBUG", true, true},  {"YESDEBUG", false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Lines();
        lines[10] = c.value;
        // Both start as true, so an expected false shows that this read cleared it.
        Game.LogEnabled = Game.DebugEnabled = true;
        ASSERT_EQ(Read(lines), "");
        EXPECT_EQ(Game.LogEnabled, c.log) << c.value;
        EXPECT_EQ(Game.DebugEnabled, c.debug) << c.value;
    }
}

// Of 300 characters the first 255 are kept, and the file is still accepted.
TEST_F(Config, LongLineIsCutAt255) {
    std::vector<std::string> lines = Lines();
    lines[11] = std::string(300, 'd');
    ASSERT_EQ(Read(lines), "");
    EXPECT_EQ(Game.DonatedByLine, std::string(255, 'd'));
}

}  // namespace
