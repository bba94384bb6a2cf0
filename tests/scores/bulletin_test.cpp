/*
 * Compares the two high score bulletins with texts spelled out by hand, and checks what a score
 * update leaves on disk when it succeeds and when it fails. The layout tests fill the global
 * HighScores and call WriteTableBulletin directly. The update tests set CallerInfo and
 * Player.Record, call UpdateScores, then read the score file and the bulletins back from disk.
 * Updates expected to fail run through EndCode, which gives the program's end code as a number to
 * compare.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <vector>

#include "game/log.h"
#include "platform/files.h"
#include "players/player.h"
#include "scores/bulletin.h"
#include "tests/scores/scores_fixture.h"

namespace {

// A macro and not a constant, so that the compiler can join it with the string literals beside it.
#define ESC "\x1b"

// Takes plain ints and narrows them to the stored widths: days must fit 0 to 255 and games a
// signed 16-bit number, or the value changes on the way in.
ScoreEntry Entry(const std::string& name, const std::string& date, int days, int games, int32_t money) {
    ScoreEntry e;
    e.EntryName = name;
    e.EntryDate = date;
    e.EntryDays = static_cast<uint8_t>(days);
    e.EntryGames = static_cast<int16_t>(games);
    e.EntryMoney = money;
    return e;
}

// A small table that exercises every field rule: proper casing after the
// cut to 25, widths that overflow, both blank-line rules, a bad date.
void SetFixtureTable() {
    // Starts from a fresh table so that slots 6 to 10 hold nothing from an earlier step; both
    // layouts expect them as blank lines.
    HighScores = HighScoreTable{};
    HighScores.MonthStamp = "05/01/26";
    HighScores.DayStamp = "05/14/26";
    HighScores.AllTimeName = "JOHN SMITH";
    HighScores.AllTimeMoney = 12345;
    HighScores.LastMonthName = "NO ONE";
    HighScores.LastMonthMoney = 0;
    HighScores.Entries[1] = Entry("MARY-JO O'NEIL", "12/07/94", 3, 12, 1500);
    // Overflowing values lose their right end: 100 days in two columns gives "10", 1234 games in
    // three gives "123", and "$12,345,678" in ten gives "$12,345,67".
    HighScores.Entries[2] = Entry("3RD BASE", "12/21/94", 100, 1234, 12345678);
    // No games played makes the line blank, even with 900 in money.
    HighScores.Entries[3] = Entry("BOB", "12/21/94", 1, 0, 900);
    // The name ZZZ marks an empty slot, so this line is blank in spite of its games and money.
    HighScores.Entries[4] = Entry("ZZZ", "12/21/94", 1, 5, 9);
    // The name is cut after 25 characters, at "Ove". The date lacks the two-digit month and day of
    // the other entries, and its day is expected as "0" padded to four columns.
    HighScores.Entries[5] = Entry("A VERY LONG NAME THAT OVERFLOW", "1/2/94", 0, 1, 0);
}

// The last line gets its line end too, so the number of strings passed in equals what LineCount
// finds.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// An unused slot is 70 blanks in both layouts, with no slot number and no colour sequence.
const std::string kBlank(70, ' ');

// Written by hand from the layout tables.
std::string ExpectedAscii() {
    // The headlines are centred in 79 columns: the all-time text has 43 characters, which leaves
    // 18 blanks on each side. Names there keep their stored upper case; only the names in the rows
    // are proper-cased.
    return Lines({
        "\x0c",
        "                        \xfe  ZAV Keno High Scores \xfe                      ",
        std::string(78, '\xc4'),
        "                  All Time Hi Scorer: JOHN SMITH with $12,345                  ",
        "     " + std::string(70, '\xc4'),
        "                     Last Months Hi Scorer: NO ONE with $0                     ",
        std::string(79, '\xcd'),
        "           Player                      Days   Games",
        "   Number  Name                       Played  Played  Last Date    Total Money",
        std::string(79, '\xcd'),
        "    " " 1" ".    " "Mary-jo O'neil           " "    " " 3" "     " " 12" "       " "7th " "       " "    $1,500",
        "    " " 2" ".    " "3Rd Base                 " "    " "10" "     " "123" "       " "21st" "       " "$12,345,67",
        kBlank,
        kBlank,
        "    " " 5" ".    " "A Very Long Name That Ove" "    " " 0" "     " "  1" "       " "0   " "       " "        $0",
        kBlank, kBlank, kBlank, kBlank, kBlank,
        std::string(79, '\xdf'),
        "                    ZAV Keno v1.0 - Another Game By ZAV Software",
    });
}

std::string ExpectedAnsi() {
    // This is not the ASCII text with colours added: the first rule is 79 wide instead of 78, and
    // the column title reads "Last Day" instead of "Last Date". Centring counts the colour bytes
    // as well. The all-time headline has 43 visible characters and four sequences of 7 bytes,
    // which makes the 71.
    return Lines({
        "\x0c",
        "                        " ESC "[1;37m\xfe  " ESC "[1;33mZAV Keno High Scores " ESC "[1;37m\xfe    ",
        ESC "[0;31m" + std::string(79, '\xc4'),
        // 71 bytes centred in 106: 17 blanks before, 18 after.
        "                 " ESC "[1;32mAll Time Hi Scorer: " ESC "[1;37mJOHN SMITH " ESC "[1;32mwith " ESC
        "[1;37m$12,345                  ",
        "     " ESC "[1;37m" + std::string(70, '\xc4'),
        // 65 bytes: 20 before, 21 after.
        "                    " ESC "[1;32mLast Months Hi Scorer: " ESC "[1;37mNO ONE " ESC "[1;32mwith " ESC
        "[1;37m$0                     ",
        ESC "[0;31m" + std::string(79, '\xcd'),
        ESC "[1;36m           Player                      Days   Games",
        ESC "[1;36m   Number  Name                       Played  Played   Last Day    Total Money",
        ESC "[0;31m" + std::string(79, '\xcd'),
        "    " ESC "[1;33m" " 1" ".    " ESC "[1;37m" "Mary-jo O'neil           " ESC "[1;33m" "    " " 3" "     " ESC
        "[1;33m" " 12" "       " ESC "[1;32m" "7th " "       " ESC "[1;32m" "    $1,500",
        "    " ESC "[1;33m" " 2" ".    " ESC "[1;37m" "3Rd Base                 " ESC "[1;33m" "    " "10" "     " ESC
        "[1;33m" "123" "       " ESC "[1;32m" "21st" "       " ESC "[1;32m" "$12,345,67",
        kBlank,
        kBlank,
        "    " ESC "[1;33m" " 5" ".    " ESC "[1;37m" "A Very Long Name That Ove" ESC "[1;33m" "    " " 0" "     " ESC
        "[1;33m" "  1" "       " ESC "[1;32m" "0   " "       " ESC "[1;32m" "        $0",
        kBlank, kBlank, kBlank, kBlank, kBlank,
        ESC "[0;31m" + std::string(79, '\xdf'),
        "                    " ESC "[1;37mZAV Keno v1.0 " ESC "[1;33m- Another Game By ZAV Software",
    });
}

int LineCount(const std::string& text) {
    int n = 0;
    // Comparing i + 1 with the size, and not i with size - 1, keeps an empty text from wrapping
    // the unsigned number around.
    for (size_t i = 0; i + 1 < text.size(); ++i) n += text[i] == '\r' && text[i + 1] == '\n';
    return n;
}

}  // namespace

TEST_F(ScoresDir, BothLayoutsByteForByte) {
    SetFixtureTable();
    WriteTableBulletin(Game.AsciiBulletinPath, "ASCII");
    WriteTableBulletin(Game.AnsiBulletinPath, "ANSI");
    EXPECT_EQ(Read(Game.AsciiBulletinPath), ExpectedAscii());
    EXPECT_EQ(Read(Game.AnsiBulletinPath), ExpectedAnsi());
    EXPECT_EQ(LineCount(ExpectedAscii()), 22);
    // The table writer neither merges nor saves nor marks the bulletins written.
    EXPECT_FALSE(FileExists(kHighScoreFileName));
    EXPECT_FALSE(Game.BulletinsWritten);
}

// A second merge is not a no-op: with debts in a full table the empty
// slot it brings in ranks above them. Both bulletins and the saved table come
// from the one merge.
TEST_F(ScoresDir, UpdateScoresMergesOnceAndWritesBothBulletinsFromThatTable) {
    HighScores = HighScoreTable{};
    HighScores.MonthStamp = HighScores.DayStamp = "05/14/26";
    // Three players have 100, three have 0 and four owe 5. The first merge adds EVE with 100 and
    // pushes out one debtor. The second finds her already there, so the eleventh place is an empty
    // slot with 0, and that pushes out another debtor.
    const std::pair<const char*, int32_t> slots[10] = {{"IDA", 100}, {"DAVE", 0},   {"KIM", -5}, {"HAL", 0},
                                                       {"JO", -5},   {"ALICE", 100}, {"CAROL", -5}, {"BOB", 100},
                                                       {"LEE", 0},   {"GIL", -5}};
    for (int k = 1; k <= 10; ++k) HighScores.Entries[k] = Entry(slots[k - 1].first, "05/14/26", 1, 4, slots[k - 1].second);
    CallerInfo.UserName = "Eve";
    Player.Record.LastPlayDate = "05/14/26";
    Player.Record.DaysPlayed = 1;
    Player.Record.TotalGames = 4;
    Player.Record.Money = 100;
    // MergeCaller changes the global table in place, so the starting point is copied for the real
    // run further down.
    const HighScoreTable before = HighScores;
    auto order = [] {
        std::vector<std::string> names;
        for (int k = 1; k <= 10; ++k) names.push_back(HighScores.Entries[k].EntryName);
        return names;
    };
    MergeCaller();
    const std::vector<std::string> once = order();
    MergeCaller();
    ASSERT_NE(order(), once) << "the fixture must tell one merge from two";

    HighScores = before;
    // UpdateScores works from the table on disk, so the restored one has to be saved first.
    SaveHighScores();
    UpdateScores("NOUSERUPDATE");
    // Clearing the memory copy makes the comparison depend on what the file holds.
    HighScores = HighScoreTable{};
    LoadHighScores();
    EXPECT_EQ(order(), once);
    for (const std::string& path : {Game.AsciiBulletinPath, Game.AnsiBulletinPath}) {
        std::string b = Read(path);
        std::vector<size_t> at;
        // The blank after the name keeps it from matching the start of a longer word. Searching
        // for the proper-cased form passes over the headlines, which print names in upper case.
        for (const std::string& name : once) at.push_back(b.find(ProperCase(name) + " "));
        for (size_t k = 0; k < at.size(); ++k) {
            EXPECT_NE(at[k], std::string::npos) << path << " " << once[k];
            if (k > 0) {
                // Rising positions mean that the rows stand in the order of a single merge.
                EXPECT_LT(at[k - 1], at[k]) << path << " " << once[k];
            }
        }
    }
    EXPECT_TRUE(Game.BulletinsWritten);
}

// Only the control bytes themselves are dropped. The printable rest of a sequence stays as plain
// text, so ESC "[2J" comes out as "[2J".
TEST_F(ScoresDir, ControlBytesInStoredNamesNeverReachTheBulletin) {
    SetFixtureTable();
    HighScores.AllTimeName = "EVIL" ESC "[2J" "\x07" "X";
    HighScores.Entries[1].EntryName = "MALLORY" ESC "]0;pwned" "\x07";
    WriteTableBulletin(Game.AnsiBulletinPath, "ANSI");
    WriteTableBulletin(Game.AsciiBulletinPath, "ASCII");
    std::string ansi = Read(Game.AnsiBulletinPath);
    EXPECT_NE(ansi.find("EVIL[2JX"), std::string::npos);
    EXPECT_NE(ansi.find("Mallory]0;pwned"), std::string::npos);
    for (size_t at = ansi.find(ESC); at != std::string::npos; at = ansi.find(ESC, at + 1)) {
        // The layout's own colour sequences are 7 bytes long: either the exact rule colour, or
        // "[1;3", one digit and "m". An escape that came from a name would not fit.
        std::string seq = ansi.substr(at, 7);
        EXPECT_TRUE(seq == ESC "[0;31m" || (seq.substr(0, 5) == ESC "[1;3" && seq[6] == 'm')) << at;
    }
    for (const std::string& text : {ansi, Read(Game.AsciiBulletinPath)})
        for (char c : text) {
            // Box-drawing bytes such as 0xC4 are negative where char is signed and would fail the
            // test against 32. The bulletin's opening form feed is 12, and 27 starts a colour
            // sequence.
            unsigned char u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u >= 32 || u == '\r' || u == '\n' || u == 12 || u == 27) << int(u);
        }
}

TEST_F(ScoresDir, UpdateScoresSavesTheTableAndBothBulletins) {
    CallerInfo.UserName = "Jo Caller";
    Player.Record.LastPlayDate = "05/14/26";
    Player.Record.TotalGames = 3;
    Player.Record.Money = 115;
    UpdateScores("NOUSERUPDATE");
    std::string table = Read(kHighScoreFileName);
    // 92 bytes before the slots plus 10 slots of 47 bytes.
    ASSERT_EQ(table.size(), 562u);
    HighScoreTable t = DecodeHighScoreTable(reinterpret_cast<const uint8_t*>(table.data()));
    EXPECT_EQ(t.Entries[1].EntryName, "JO CALLER");
    EXPECT_EQ(t.Entries[1].EntryMoney, 115);
    for (const std::string& path : {Game.AsciiBulletinPath, Game.AnsiBulletinPath}) {
        std::string b = Read(path);
        EXPECT_EQ(LineCount(b), 22) << path;
        EXPECT_NE(b.find("Jo Caller"), std::string::npos) << path;
        // Money ends a row, while the headlines have blanks after theirs, so the line end ties
        // this match to the table row.
        EXPECT_NE(b.find("$115\r\n"), std::string::npos) << path;
    }
    EXPECT_TRUE(Game.BulletinsWritten);
}

// A bulletin that cannot be replaced is the termination report's error; the
// old bulletin and the high score file stay whole, and the lock is released.
TEST_F(ScoresDir, BulletinFailuresEndWithTheirErrorAndLeaveFilesWhole) {
    CallerInfo.UserName = "Jo Caller";
    Player.Record.TotalGames = 1;
    Player.Record.Money = 50;
    UpdateScores("NOUSERUPDATE");
    std::string table = Read(kHighScoreFileName);
    std::string oldAnsi = Read(Game.AnsiBulletinPath);
    // With a new amount, a file written by a failing update would differ from the copy kept above.
    Player.Record.Money = 75;

    std::string goodAscii = Game.AsciiBulletinPath;
    std::filesystem::create_directory(dir + "/gone");
    Game.AsciiBulletinPath = dir + "/gone/KENO.ASC";
    // With the directory removed again the bulletin path leads nowhere, which is expected to end
    // with code 2.
    std::filesystem::remove(dir + "/gone");
    bool fault = false;
    EXPECT_EQ(EndCode([] { UpdateScores("NOUSERUPDATE"); }, &fault), 2);
    EXPECT_TRUE(fault);
    // The caller's slot would hold 75 had the table been saved, so a failing bulletin must also
    // keep the new scores from reaching the file.
    EXPECT_EQ(Read(kHighScoreFileName), table);

    Game.AsciiBulletinPath = goodAscii;
    chmod(Game.AnsiBulletinPath.c_str(), 0444);
    EXPECT_EQ(EndCode([] { UpdateScores("NOUSERUPDATE"); }), 5);
    EXPECT_EQ(Read(Game.AnsiBulletinPath), oldAnsi);

    chmod(Game.AnsiBulletinPath.c_str(), 0644);
    EXPECT_EQ(EndCode([] { UpdateScores("NOUSERUPDATE"); }), -1);  // not left locked
    EXPECT_NE(Read(Game.AnsiBulletinPath).find("$75\r\n"), std::string::npos);
}

// A disk that fills up while the bulletin is written (a file size limit
// stands in for it): write error 101, and the old files stay whole.
TEST_F(ScoresDir, FullDiskEndsWithWriteErrorAndLeavesFilesWhole) {
    CallerInfo.UserName = "Jo Caller";
    Player.Record.TotalGames = 1;
    Player.Record.Money = 50;
    UpdateScores("NOUSERUPDATE");
    std::string table = Read(kHighScoreFileName);
    std::string oldAscii = Read(Game.AsciiBulletinPath);
    // The size limit and the ignored signal apply to a whole process, and a lowered hard limit
    // cannot normally be raised again, so they are set in a child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ kills the process. When it is ignored, the write fails with an error
        // that the program can report.
        signal(SIGXFSZ, SIG_IGN);
        // The 562-byte score file fits into 1000 bytes, but a bulletin does not: its ten rows need
        // at least 720 and its five rules about 400 more.
        struct rlimit limit {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        Player.Record.Money = 75;
        // _exit skips the test framework's cleanup in the child, which would otherwise remove the
        // directory that the parent still reads. An exit status has 8 bits, hence the mask.
        _exit(EndCode([] { UpdateScores("NOUSERUPDATE"); }) & 0xFF);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_EQ(Read(Game.AsciiBulletinPath), oldAscii);
    EXPECT_EQ(Read(kHighScoreFileName), table);
    for (auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}
