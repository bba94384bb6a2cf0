// zavsetup run in a pseudo-terminal, its screen read through libvterm, and
// the file it writes read back by the game's own configuration reader.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "game/config.h"
#include "game/state.h"
#include "platform/fatal.h"
#include "tests/e2e/harness.h"

namespace {

// Twelve lines, one for each form field in order, each ended by CR LF: what saving the untouched
// form must write.
const std::string kDefaultsFile =
    "GAP\r\nC:\\WC30\\WCWORK\\NODE1\r\nYour BBS name\r\nYour Name\r\n0\r\nC:\\WC30\\BULL\r\n"
    "C:\\WC30\\BULL\r\n4\r\n2\r\n5\r\nYES\r\nAnother Game By ZAV Software\r\n";

constexpr int kFieldCol = 27;
// Field n stands on row 9 + n - 1, so the form runs from row 9 to row 20 for field 12.
constexpr int kFirstRow = 9;
// White on red marks the field being edited, light cyan on blue the others; the tests find the
// current field by this colour.
constexpr uint8_t kEditAttr = 0x4F, kIdleAttr = 0x1B;

// zavsetup reads and writes ZAVKENO.CFG in its current directory, so each test runs it inside its
// own directory.
e2e::RunOptions InDir(const e2e::GameDir& dir) {
    e2e::RunOptions o;
    o.cwd = dir.path;
    return o;
}

// Waits until the form is up and fully drawn.
::testing::AssertionResult FormShown(e2e::Program& p) {
    ::testing::AssertionResult shown = p.WaitSysop("[ Enter Config File Values ]");
    // The heading can arrive before the rest of the form, so the output must also fall quiet
    // before keys are sent or cells compared.
    if (shown) p.WaitQuiet(200);
    return shown;
}

// Waits until field `n` (1-based) shows `text` in the given colour.
::testing::AssertionResult FieldShows(e2e::Program& p, int n, const std::string& text, uint8_t attr) {
    int row = kFirstRow + n - 1;
    // Just as many characters as text has are compared, so "GAP" also matches a longer value
    // starting that way; trailing blanks in text demand that nothing follows. The colour is taken
    // from the first cell. Polling is needed because the redraw arrives some time after the key.
    bool ok = p.WaitUntil(
        [&] { return p.sysop.Text(kFieldCol, row, static_cast<int>(text.size())) == text &&
                     p.sysop.CellAt(kFieldCol, row).Attr() == attr; },
        5);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "field " << n << " does not show \"" << text << "\" in "
                                         << static_cast<int>(attr) << "\n" << p.sysop.Dump() << p.sysop.AttrDump(row);
}

void Type(e2e::Program& p, const std::string& text) { p.TypeSysop(text); }
void Down(e2e::Program& p, int times = 1) {
    for (int i = 0; i < times; ++i) p.SysopKey(VTERM_KEY_DOWN);
}

// Reads lines 6 to 12 as the game does, from inside `dir` (a bulletin path
// without a directory is tested against the current one).
::testing::AssertionResult GameReads(const e2e::GameDir& dir) {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here) || chdir(dir.path.c_str()) != 0) return ::testing::AssertionFailure() << "chdir";
    // The game's state is global, so values left by an earlier read are cleared first; otherwise
    // they could satisfy the checks that follow.
    GameStateReset();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // The reader reports a bad file by throwing ProgramEnd. Catching it turns that into a failed
    // assertion and lets the old directory be restored below.
    try {
        ReadGameConfigFrom("ZAVKENO.CFG");
    } catch (const ProgramEnd& e) {
        result = ::testing::AssertionFailure() << "the game's reader ended with " << e.code;
    }
    if (chdir(here) != 0) return ::testing::AssertionFailure() << "chdir back";
    return result;
}

TEST(SetupE2e, DefaultsSavedWithF10AreReadByTheGame) {
    e2e::GameDir dir;
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));

    // Title, form frame, labels and fields where they belong.
    const e2e::Screen& s = p.sysop;
    // The numbers are CP437 frame pieces: 201 and 188 are opposite corners of the double title
    // box, 214 and 189 those of the form, and 176 is the light shade behind it.
    EXPECT_EQ(s.CellAt(1, 1).ch, 201);
    EXPECT_EQ(s.CellAt(80, 4).ch, 188);
    EXPECT_EQ(s.CellAt(1, 1).Attr(), 0x3F);
    EXPECT_EQ(s.Text(34, 2, 13), "ZAV Keno v1.0");
    EXPECT_EQ(s.Text(34, 3, 13), "Setup Program");
    EXPECT_EQ(s.CellAt(2, 6).ch, 176);
    EXPECT_EQ(s.CellAt(2, 6).Attr(), 0x1F);
    EXPECT_EQ(s.CellAt(1, 25).Attr(), 0x0E);
    EXPECT_EQ(s.CellAt(3, 8).ch, 214);
    EXPECT_EQ(s.CellAt(78, 21).ch, 189);
    EXPECT_EQ(s.Text(26, 8, 28), "[ Enter Config File Values ]");
    EXPECT_EQ(s.CellAt(26, 8).Attr(), 0x3E);
    EXPECT_EQ(s.Text(21, 21, 38), " Press [ESC] to quit or [F10] to save ");
    EXPECT_EQ(s.Text(8, 9, 18), "BBS Type         :");
    EXPECT_EQ(s.Text(8, 20, 18), "Donated By Line  :");
    EXPECT_TRUE(FieldShows(p, 1, "GAP       ", kEditAttr));
    EXPECT_TRUE(FieldShows(p, 2, "C:\\WC30\\WCWORK\\NODE1", kIdleAttr));
    EXPECT_TRUE(FieldShows(p, 5, "0     ", kIdleAttr));
    EXPECT_TRUE(FieldShows(p, 12, "Another Game By ZAV Software", kIdleAttr));
    // The cursor waits after the last character of the value: "GAP" from column 27 puts it in
    // column 30.
    EXPECT_EQ(s.CursorCol(), kFieldCol + 3);
    EXPECT_EQ(s.CursorRow(), kFirstRow);

    p.SysopFunctionKey(10);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(dir.Read("ZAVKENO.CFG"), kDefaultsFile);
    EXPECT_TRUE(p.sysop.Contains("Thank you for trying ZAV Keno!"));
    EXPECT_TRUE(p.sysop.Contains("The config file just created is a plain ASCII file that can be"));
    EXPECT_TRUE(p.TerminalRestored());

    ASSERT_TRUE(GameReads(dir));
    EXPECT_EQ(Game.AsciiBulletinPath, "C:\\WC30\\BULL");
    EXPECT_EQ(Game.AnsiBulletinPath, "C:\\WC30\\BULL");
    EXPECT_EQ(Game.GamesPerDayText, "4");
    EXPECT_EQ(Game.TotalExtraDays, 2);
    EXPECT_EQ(Game.ExtraStartDay, 5);
    EXPECT_TRUE(Game.LogEnabled);
    EXPECT_FALSE(Game.DebugEnabled);
    EXPECT_EQ(Game.DonatedByLine, "Another Game By ZAV Software");
}

TEST(SetupE2e, EscWritesNothing) {
    e2e::GameDir dir;
    {
        // The inner block ends the first program before the second one starts in the same
        // directory.
        e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
        ASSERT_TRUE(FormShown(p));
        Type(p, "\x1b");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_FALSE(dir.Exists("ZAVKENO.CFG"));
        EXPECT_TRUE(p.sysop.Contains("The config file just created is a plain ASCII file that can be"));
        EXPECT_TRUE(p.TerminalRestored());
    }
    // An existing file, edited and left with ESC, keeps every byte.
    const std::string old = "WC\nd\nb\ns\n 2400\na\nb\n4\n2\n5\nNO\nx\n";
    dir.Write("ZAVKENO.CFG", old);
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    ASSERT_TRUE(FieldShows(p, 5, "2400", kIdleAttr));
    // Alt-D empties the field, so the typed text replaces the old value instead of joining it.
    p.SysopAlt('d');
    Type(p, "PCB");
    // Moving off the field makes the edit complete before ESC discards it. PCB is a known type, so
    // no pick list gets in the way.
    Down(p);
    ASSERT_TRUE(FieldShows(p, 1, "PCB", kIdleAttr));
    Type(p, "\x1b");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(dir.Read("ZAVKENO.CFG"), old);
}

TEST(SetupE2e, ExistingFileEditedAndSaved) {
    e2e::GameDir dir;
    // The same lines are kept and changed below along with the form, so the expected file follows
    // from the original one.
    e2e::ConfigLines lines = e2e::DefaultConfig(dir);
    dir.WriteConfig(lines);
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    ASSERT_TRUE(FieldShows(p, 3, "Test BBS", kIdleAttr));

    Down(p, 2);
    ASSERT_TRUE(FieldShows(p, 3, "Test BBS", kEditAttr));
    p.SysopAlt('d');
    Type(p, "Setup Test BBS");
    Down(p, 5);  // Max # Games/Day
    ASSERT_TRUE(FieldShows(p, 8, "4 ", kEditAttr));
    p.SysopKey(VTERM_KEY_BACKSPACE);
    Type(p, "7");
    p.SysopKey(VTERM_KEY_TAB);
    p.SysopAlt('d');
    Type(p, "-1");  // Total Extra Days
    // Going back to field 8 shows that its 7 was kept when Tab left it.
    p.SysopKey(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
    ASSERT_TRUE(FieldShows(p, 8, "7 ", kEditAttr));
    p.SysopFunctionKey(10);
    ASSERT_TRUE(p.ExitsWith(0));

    // The vector counts from 0, so field 3 is lines[2] and field 8 is lines[7].
    lines[2] = "Setup Test BBS";
    lines[7] = "7";
    lines[8] = "-1";
    std::string expected;
    for (const std::string& l : lines) expected += l + "\r\n";
    EXPECT_EQ(dir.Read("ZAVKENO.CFG"), expected);

    ASSERT_TRUE(GameReads(dir));
    EXPECT_EQ(Game.AsciiBulletinPath, dir.File("bull/KENO.ASC"));
    EXPECT_EQ(Game.GamesPerDayText, "7");
    EXPECT_EQ(Game.TotalExtraDays, -1);

    // The game starts from it: a local logon reaches the title screen.
    e2e::RunOptions o = InDir(dir);
    // The last step uses the saved file for real: the game is started with it and must get past
    // the name prompt to a screen with the donated-by line.
    o.args = {"ZAVKENO.CFG", "/L"};
    e2e::Program game(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(game.WaitSysop("Please enter your name:"));
    game.WaitQuiet(150);
    game.TypeSysop("JOHN SMITH\r");
    EXPECT_TRUE(game.WaitSysop("Another Game By ZAV Software"));
}

TEST(SetupE2e, MouseClickPicksAField) {
    e2e::GameDir dir;
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    auto click = [&](int col, int row) {
        std::string at = std::to_string(col) + ";" + std::to_string(row);
        // A click in xterm's SGR mouse format: button 0, column and row, with M for the press and
        // m for the release.
        p.TypeSysop("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    };
    // Row 9 + 3 = 12 is field 4, and the click falls inside its text, not on its first column.
    click(kFieldCol + 3, kFirstRow + 3);  // Sysop Name
    ASSERT_TRUE(FieldShows(p, 4, "Your Name", kEditAttr));
    EXPECT_TRUE(FieldShows(p, 1, "GAP", kIdleAttr));
    // The title box holds no field, so this click acts like a step forward, from field 4 to field
    // 5.
    click(5, 3);  // outside every field: on to the next one
    ASSERT_TRUE(FieldShows(p, 5, "0", kEditAttr));
    Type(p, "\x1b");
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(SetupE2e, PickListChosenWithALetterAndEnter) {
    e2e::GameDir dir;
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    p.SysopAlt('d');
    // The Tab leaves the field, and leaving it is what starts the check of the type.
    Type(p, "gap\t");  // letter case counts: not a known type
    ASSERT_TRUE(p.WaitSysop("Please choose your BBS type from those above"));
    const e2e::Screen& s = p.sysop;
    EXPECT_EQ(s.Find("  Please choose your BBS type from those above  ")->second, 22);
    // The mask drops the blink bit, so the test asks just for yellow on red.
    EXPECT_EQ(s.CellAt(40, 22).Attr() & 0x7F, 0x4E);
    EXPECT_EQ(s.CellAt(40, 8).ch, 218);
    EXPECT_EQ(s.CellAt(61, 8).ch, 191);
    EXPECT_EQ(s.Text(41, 9, 20), "PCB    - PCBoard    ");
    EXPECT_EQ(s.Text(41, 15, 20), "WWIV   - WWIV       ");
    uint8_t highlight = s.CellAt(41, 9).Attr();
    // If the highlight had the same colour as an ordinary entry, the waits for it further down
    // would prove nothing.
    EXPECT_NE(highlight, s.CellAt(41, 10).Attr());

    // A letter moves to the next entry beginning with it: the first w reaches row 13, the second
    // goes on to row 15, WWIV.
    Type(p, "w");
    ASSERT_TRUE(p.WaitUntil([&] { return s.CellAt(41, 13).Attr() == highlight; }, 5)) << s.Dump();
    Type(p, "w");
    ASSERT_TRUE(p.WaitUntil([&] { return s.CellAt(41, 15).Attr() == highlight; }, 5)) << s.Dump();
    Type(p, "\r");
    ASSERT_TRUE(FieldShows(p, 1, "WWIV      ", kIdleAttr));
    ASSERT_TRUE(p.WaitUntil([&] { return !s.Contains("Please choose"); }, 5)) << s.Dump();
    EXPECT_EQ(s.CellAt(40, 22).ch, 176);  // the screen under the list is back
    EXPECT_EQ(s.CellAt(61, 8).ch, 196);  // the form's frame again
    // The Tab that opened the list has taken effect as well: field 2 is now being edited.
    EXPECT_TRUE(FieldShows(p, 2, "C:\\WC30\\WCWORK\\NODE1", kEditAttr));

    p.SysopFunctionKey(10);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(dir.Read("ZAVKENO.CFG").substr(0, 6), "WWIV\r\n");
}

TEST(SetupE2e, InvalidNumberIsRefusedUntilCorrected) {
    e2e::GameDir dir;
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    // Up from field 1 goes round to field 12, so three presses reach field 10.
    p.SysopKey(VTERM_KEY_UP);
    p.SysopKey(VTERM_KEY_UP);
    p.SysopKey(VTERM_KEY_UP);  // Extra Start Day
    p.SysopAlt('d');
    p.WaitQuiet(200);
    // Counted once the output is quiet, so that the bell checked below can be told from any
    // earlier one.
    int bells = p.sysop.Bells();
    p.SysopKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(p.WaitSysop("Invalid number - press any key ... and make correction!"));
    auto at = p.sysop.Find("Invalid number");
    EXPECT_EQ(at->second, 24);
    // Blink is masked out here too, leaving yellow on red.
    EXPECT_EQ(p.sysop.CellAt(at->first, 24).Attr() & 0x7F, 0x4E);
    // The bell may reach the terminal just after the message is drawn.
    EXPECT_TRUE(p.WaitUntil([&] { return p.sysop.Bells() > bells; }, 5)) << "no bell";
    Type(p, "\x1b");  // takes the old value back
    // ESC answered the message without closing the form: field 10 shows its old 5 and is still
    // being edited.
    ASSERT_TRUE(FieldShows(p, 10, "5 ", kEditAttr));
    // The message row is wiped after the field is drawn again, maybe in a later write.
    EXPECT_TRUE(p.WaitUntil([&] { return !p.sysop.Contains("Invalid number"); }, 5)) << p.sysop.Dump();
    p.SysopAlt('d');
    Type(p, "12");
    p.SysopFunctionKey(10);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_NE(dir.Read("ZAVKENO.CFG").find("\r\n4\r\n2\r\n12\r\nYES\r\n"), std::string::npos);
}

// Waits until the current field `n` shows `text` whole with the cursor
// `cursor` columns from its start.
::testing::AssertionResult EditedFieldShows(e2e::Program& p, int n, const std::string& text, int cursor) {
    ::testing::AssertionResult shown = FieldShows(p, n, text, kEditAttr);
    if (!shown) return shown;
    int row = kFirstRow + n - 1;
    // The cursor is awaited separately, because its move can reach the terminal after the text has
    // been drawn.
    if (p.WaitUntil([&] { return p.sysop.CursorCol() == kFieldCol + cursor && p.sysop.CursorRow() == row; }, 5))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "field " << n << ": cursor not at offset " << cursor << "\n"
                                         << p.sysop.Dump();
}

// A leaving BBS Type that is not a known code opens the pick list: ESC keeps it.
void KeepUnknownBbsType(e2e::Program& p) {
    ASSERT_TRUE(p.WaitSysop("Please choose your BBS type from those above"));
    // With the list open, ESC closes the list alone; the form stays up and the unknown type stays
    // in its field.
    Type(p, "\x1b");
    ASSERT_TRUE(p.WaitUntil([&] { return !p.sysop.Contains("Please choose"); }, 5)) << p.sysop.Dump();
}

// Each text fills its field exactly: field 2 has 5 + 43 + 1 = 49 characters and field 12 has 30 +
// 20 + 1 = 51. These two end in a character unlike the one before it, so a last column that is cut
// off or drawn twice shows up.
TEST(SetupE2e, FullFieldsShowEveryCharacter) {
    // One full value for each width the form has: 10, 49, 6, 2, 3 and 51.
    const std::pair<int, std::string> full[] = {
        {1, "ABCDEFGHIJ"},
        {2, "/srv/" + std::string(43, 'n') + "1"},
        {5, "115200"},
        {8, "12"},
        {11, "NO!"},
        {12, "Another Game By ZAV Software, " + std::string(20, '-') + "!"},
    };
    e2e::GameDir dir;
    {
        e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
        ASSERT_TRUE(FormShown(p));
        int at = 1;
        for (const auto& [n, text] : full) {
            SCOPED_TRACE(text);
            int width = static_cast<int>(text.size());
            // at is the field the form is on, so n - at is the number of steps down: 0 for the
            // first entry, then 1, 3, 3, 3 and 1.
            Down(p, n - at);
            // Field 1 holds ABCDEFGHIJ, which is no known type, so the single step from it to
            // field 2 opens the pick list.
            if (at == 1 && n > 1) KeepUnknownBbsType(p);
            at = n;
            p.SysopAlt('d');
            Type(p, text);
            // In a full field the cursor stands one column past the last character, at offset
            // width.
            ASSERT_TRUE(EditedFieldShows(p, n, text, width));
            p.SysopKey(VTERM_KEY_BACKSPACE);
            // Backspace must blank the last place and step back onto it; typing that character
            // again then has to fill the field once more.
            ASSERT_TRUE(EditedFieldShows(p, n, text.substr(0, text.size() - 1) + " ", width - 1));
            Type(p, text.substr(text.size() - 1));
            ASSERT_TRUE(EditedFieldShows(p, n, text, width));
            p.SysopKey(VTERM_KEY_HOME);
            ASSERT_TRUE(EditedFieldShows(p, n, text, 0));
            p.SysopKey(VTERM_KEY_END);
            ASSERT_TRUE(EditedFieldShows(p, n, text, width));
        }
        p.SysopFunctionKey(10);
        ASSERT_TRUE(p.ExitsWith(0));
    }
    std::string saved = dir.Read("ZAVKENO.CFG");
    // The line end is part of the search, so a value cut short or followed by anything else is not
    // accepted.
    for (const auto& [n, text] : full) EXPECT_NE(saved.find(text + "\r\n"), std::string::npos) << text;

    // Read back from the file, each full field is whole when entered.
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    int at = 1;
    for (const auto& [n, text] : full) {
        SCOPED_TRACE(text);
        Down(p, n - at);
        if (at == 1 && n > 1) KeepUnknownBbsType(p);
        at = n;
        // Entering a field puts the cursor after its value, so the offset is again the full
        // length, now for text read from the file.
        ASSERT_TRUE(EditedFieldShows(p, n, text, static_cast<int>(text.size())));
    }
    Type(p, "\x1b");
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(SetupE2e, BadNumberLineStopsBeforeTheTitle) {
    e2e::GameDir dir;
    const std::string bad = "GAP\r\nd\r\nb\r\ns\r\n\r\nC:\\BULL\r\n";  // empty line 5: the path is read as its number
    dir.Write("ZAVKENO.CFG", bad);
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    // The number of the run-time error is also the exit code, here and in the tests below.
    ASSERT_TRUE(p.ExitsWith(106));
    EXPECT_TRUE(p.sysop.Contains("run-time error 106")) << p.sysop.Dump();
    // The raw output is searched, not the screen, since a title that was drawn and then cleared
    // would no longer be visible there.
    EXPECT_EQ(p.sysopRaw.find("Setup Program"), std::string::npos);
    EXPECT_EQ(dir.Read("ZAVKENO.CFG"), bad);
    EXPECT_TRUE(p.TerminalRestored());
}

// A FIFO no one writes to would hold the read forever: refused at once.
TEST(SetupE2e, FifoInTheFilesPlaceIsAccessDenied) {
    e2e::GameDir dir;
    ASSERT_EQ(mkfifo(dir.File("ZAVKENO.CFG").c_str(), 0644), 0);
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(p.ExitsWith(5));
    EXPECT_TRUE(p.sysop.Contains("run-time error 5 reading ZAVKENO.CFG")) << p.sysop.Dump();
    EXPECT_TRUE(p.TerminalRestored());
}

TEST(SetupE2e, FileThatCannotBeWrittenIsARunTimeError) {
    e2e::GameDir dir;
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    // Made after the form is up, so the start finds no file and just the write on F10 fails.
    dir.MakeDir("ZAVKENO.CFG");  // a directory took the file's place meanwhile
    p.SysopFunctionKey(10);
    ASSERT_TRUE(p.ExitsWith(101));
    EXPECT_TRUE(p.sysop.Contains("run-time error 101 writing ZAVKENO.CFG")) << p.sysop.Dump();
    EXPECT_FALSE(p.sysop.Contains("Thank you for trying"));
    EXPECT_TRUE(p.TerminalRestored());
    // The directory must still be there: the failed save has not removed it or put a file in its
    // place.
    struct stat st {};
    ASSERT_EQ(stat(dir.File("ZAVKENO.CFG").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(SetupE2e, VanishedTerminalEndsWithoutWriting) {
    e2e::GameDir dir;
    e2e::Program p(e2e::ZavsetupPath(), InDir(dir));
    ASSERT_TRUE(FormShown(p));
    // The field is emptied first, so an unsaved change is pending when the terminal goes; the
    // missing file shows that it was not saved.
    p.SysopAlt('d');
    p.CloseSysopTerminal();
    e2e::ExitResult r = p.WaitExit(10);
    EXPECT_TRUE(r.exited) << "still running after its terminal went away";
    EXPECT_FALSE(dir.Exists("ZAVKENO.CFG"));
    EXPECT_TRUE(p.NoProcessLeft());
}

// Runs zavsetup on a terminal of the given size (or with no terminal at
// all when cols is 0); returns its exit code and what it wrote.
int RunOn(int cols, int rows, const std::string& cwd, std::string& output) {
    // Exit codes come back as 0 or more and failures of this helper as negative numbers, so a
    // caller asking for a code above 0 rejects both success and a broken run.
    int master = -1;
    pid_t pid;
    int pipeFds[2] = {-1, -1};
    if (cols > 0) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        pid = forkpty(&master, nullptr, nullptr, &ws);
    } else {
        if (pipe(pipeFds) != 0) return -1;
        pid = fork();
    }
    if (pid == 0) {
        if (cols == 0) {
            // Input comes from /dev/null, and both output streams go to the pipe, so the message
            // is caught on whichever one it is written.
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(pipeFds[1], 1);
            dup2(pipeFds[1], 2);
        }
        // _exit leaves without running the exit handlers or flushing the buffers that the child
        // has copied from the test process.
        if (chdir(cwd.c_str()) != 0) _exit(98);
        setenv("TERM", "xterm-256color", 1);
        std::string path = e2e::ZavsetupPath();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(97);
    }
    int fd = cols > 0 ? master : pipeFds[0];
    // While the parent held the writing end open, read would not report the end of the output
    // after the child has gone.
    if (cols == 0) close(pipeFds[1]);
    char buf[4096];
    // Just polls without data are counted, 100 of 100 ms each, so a program that keeps writing
    // does not use up the time.
    for (int waited = 0; waited < 100;) {  // at most 10 s
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0) {
            ++waited;
            if (waitpid(pid, nullptr, WNOHANG) == pid) return -2;  // lost the status: should not happen
            continue;
        }
        ssize_t n = read(fd, buf, sizeof buf);
        // A pipe ends with 0; on Linux the master of a pseudo-terminal ends with an error once the
        // other side is closed. Both mean that the output is complete.
        if (n <= 0) break;
        output.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    // The program gets up to 50 * 0.1 s = 5 s to end after its output has closed. Once the loop
    // has collected the status, the next waitpid returns -1, not 0, so the kill is skipped and
    // status keeps its value.
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(100000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        close(fd);
        return -3;  // hung
    }
    close(fd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -4;
}

TEST(SetupE2e, NoTerminalOrTooSmallOneIsRefused) {
    e2e::GameDir dir;
    std::string out;
    // A width of 0 selects the run through a pipe, where no terminal exists.
    int code = RunOn(0, 0, dir.path, out);
    EXPECT_GT(code, 0) << out;
    EXPECT_NE(out.find("needs a terminal"), std::string::npos) << out;

    // Each size is one short of 80 by 25 in a single direction, so the two limits are tested
    // separately.
    for (auto [cols, rows] : {std::pair{79, 25}, std::pair{80, 24}}) {
        // RunOn appends to the string, so the message of the previous run has to be removed or it
        // would satisfy the search.
        out.clear();
        code = RunOn(cols, rows, dir.path, out);
        EXPECT_GT(code, 0) << cols << "x" << rows << ": " << out;
        EXPECT_NE(out.find("at least 80 columns and 25 rows"), std::string::npos) << out;
    }
    EXPECT_FALSE(dir.Exists("ZAVKENO.CFG"));
}

}  // namespace
