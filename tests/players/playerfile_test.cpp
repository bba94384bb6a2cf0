/*
 * Checks how callers are looked up in, added to and saved into the player file, mostly by
 * comparing the bytes on disk with encoded records. A typical test opens the file, lets Visit find
 * or append the caller, sets the run's day, game number and money in Game, calls SavePlayerResults
 * and reads the file back. Slot 0 holds a header, so record n begins at byte n * 106. Other tests
 * plant damaged or changed files, run the maintenance passes over more than one block, or provoke
 * open and write errors, which arrive as a thrown ProgramEnd.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <climits>
#include <csignal>
#include <functional>
#include <random>

#include "players/player.h"
#include "players_fixture.h"
#include "platform/fatal.h"

using players_test::PlayersTest;

namespace {

// Adds nothing to the shared fixture; the separate class gives these tests their own suite name.
class PlayerFileTest : public PlayersTest {};

}  // namespace

TEST_F(PlayerFileTest, FirstStartCreatesHeaderAndTheFirstCallerIsRecordOne) {
    OpenPlayerFileAt(PlayerPath());
    Visit("John Smith", "John");
    EXPECT_EQ(Player.RecordNumber, 1);

    std::string file = ReadWholeFile(PlayerPath());
    // The header and one record: the lookup itself has already appended the new caller, before any
    // run is saved.
    ASSERT_EQ(file.size(), 2u * 106);
    EXPECT_EQ(file.substr(0, 106), Encoded(PlayerFileHeader()));
    PlayerRecord r = RecordAt(file, 1);
    EXPECT_EQ(r.FirstNameKey, "JOHN");
    EXPECT_EQ(r.LastNameKey, "SMITH");
    EXPECT_EQ(r.LastPlayDate, "05/10/94");
    EXPECT_EQ(r.DaysLeft, 3);
    EXPECT_EQ(r.DaysPlayed, 0);
    EXPECT_EQ(r.TotalGames, 0);
    EXPECT_EQ(r.Money, 100);
    // Days is indexed by day of the month, so entries 1 to 31 are the ones in use.
    for (int d = 1; d <= 31; ++d) {
        EXPECT_EQ(r.Days[d].GamesLeft, 4) << d;
        EXPECT_EQ(r.Days[d].DayPlayed, 0) << d;
    }
    EXPECT_EQ(Game.PlayedDaysCount, 0);
}

TEST_F(PlayerFileTest, CallersAreKeyedByCutUpperCasedFirstAndSecondWords) {
    OpenPlayerFileAt(PlayerPath());
    struct Case {
        const char* userName;
        const char* firstName;
        int record;
        const char* firstKey;
        const char* lastKey;
    };
    const std::string longName(255, 'q');
    // The cases share one file and run in order, so a repeated record number means the caller was
    // found again and a higher one means a record was appended. Keys are cut to 10 and 15
    // characters, and words after the second are ignored, which is why Mary Ann Jones and Mary Ann
    // Smith share record 4. Only ASCII letters are raised: the byte E9 stays as it is. An empty
    // name is a caller like the others, with its own record.
    const Case cases[] = {
        {"John Smith", "John", 1, "JOHN", "SMITH"},
        {"john smith", "john", 1, "JOHN", "SMITH"},
        {"JOHN SMITH", "JOHN", 1, "JOHN", "SMITH"},
        {"Maximilianus Featherstonehaugh", "Maximilianus", 2, "MAXIMILIAN", "FEATHERSTONEHAU"},
        {"maximilianusXY featherstonehaughXY", "maximilianusXY", 2, "MAXIMILIAN", "FEATHERSTONEHAU"},
        {"Cher", "Cher", 3, "CHER", ""},
        {"CHER", "cher", 3, "CHER", ""},
        {"Mary Ann Jones", "Mary", 4, "MARY", "ANN"},
        {"Mary Ann Smith", "Mary", 4, "MARY", "ANN"},
        {"Mary Jones", "Mary", 5, "MARY", "JONES"},
        {"  mary   jones  ", "mary", 5, "MARY", "JONES"},
        {"J\xE9r\xF4me M\x7F\x01ller", "J\xE9r\xF4me", 6, "J\xE9R\xF4ME", "M\x7F\x01LLER"},
        {longName.c_str(), longName.c_str(), 7, "QQQQQQQQQQ", ""},
        {"", "", 8, "", ""},
        {"", "", 8, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userName);
        Visit(c.userName, c.firstName);
        EXPECT_EQ(Player.RecordNumber, c.record);
        EXPECT_EQ(Player.Record.FirstNameKey, c.firstKey);
        EXPECT_EQ(Player.Record.LastNameKey, c.lastKey);
    }
    // Fifteen visits leave eight records behind the header.
    EXPECT_EQ(ReadWholeFile(PlayerPath()).size(), 9u * 106);
}

TEST_F(PlayerFileTest, FirstMatchWinsAndItsCountersAreTaken) {
    PlayerRecord first = RecordOf("JOHN", "SMITH", 555);
    first.DaysPlayed = 2;
    std::string stored = Encoded(first);
    // Byte 0 is the first name's length and bytes 1 to 10 its room, so JOHN ends at byte 4 and
    // bytes 5 to 10 are leftovers. The last name has its length at byte 11 and its text from 12,
    // so after SMITH the leftovers start at 17.
    stored.replace(5, 6, "SMYTHE");     // bytes past the keys' lengths do not count
    stored.replace(17, 10, "SONQWERTYU");
    WriteWholeFile(PlayerPath(), Encoded(PlayerFileHeader()) + Encoded(RecordOf("JOHN", "SMYTHE")) + stored +
                                Encoded(RecordOf("JOHN", "SMITH", 777)));
    OpenPlayerFileAt(PlayerPath());
    Visit("John Smith", "John");
    // Record 1 differs in its last name and record 3 has the same keys as record 2, so the search
    // must compare both keys and stop at the first hit.
    EXPECT_EQ(Player.RecordNumber, 2);
    EXPECT_EQ(Player.Record.Money, 555);
    EXPECT_EQ(Game.PlayedDaysCount, 2);
}

TEST_F(PlayerFileTest, DamagedFileStillFindsOrCreatesWithoutTouchingOtherBytes) {
    std::string garbageHeader(106, '\xEE');
    std::string overlong = Encoded(RecordOf("", "SMITH"));
    overlong[0] = static_cast<char>(200);  // first-name length far past its room
    overlong.replace(1, 10, "JOHNATHANQ");
    // 50 of 106 bytes, as an interrupted append would leave them; the slot does not count as a
    // record.
    std::string partial = Encoded(RecordOf("HALF", "WRITTEN")).substr(0, 50);
    WriteWholeFile(PlayerPath(), garbageHeader + overlong + partial);

    OpenPlayerFileAt(PlayerPath());
    Visit("Johnathanqrs Smith", "Johnathanqrs");  // keyed JOHNATHANQ, as the cut field reads
    EXPECT_EQ(Player.RecordNumber, 1);
    // Finding a caller writes nothing: the unreadable header, the bad length byte and the partial
    // record all stay.
    EXPECT_EQ(ReadWholeFile(PlayerPath()), garbageHeader + overlong + partial);

    Visit("Zed Zulu", "Zed");  // new: overwrites the partial record
    EXPECT_EQ(Player.RecordNumber, 2);
    std::string file = ReadWholeFile(PlayerPath());
    // The new record takes slot 2, over the 50 partial bytes, instead of being added after them at
    // an odd offset.
    ASSERT_EQ(file.size(), 3u * 106);
    EXPECT_EQ(file.substr(0, 212), garbageHeader + overlong);
    EXPECT_EQ(RecordAt(file, 2).FirstNameKey, "ZED");

    ClosePlayerFile();
    // The length decides: the garbage header above was kept because it filled its 106 bytes, while
    // this single byte is replaced.
    WriteWholeFile(PlayerPath(), "x");  // shorter than a header: it gets one
    OpenPlayerFileAt(PlayerPath());
    Visit("Zed Zulu", "Zed");
    EXPECT_EQ(Player.RecordNumber, 1);
    EXPECT_EQ(ReadWholeFile(PlayerPath()).substr(0, 106), Encoded(PlayerFileHeader()));
}

TEST_F(PlayerFileTest, SavingARunFollowsTheCountingRules) {
    OpenPlayerFileAt(PlayerPath());
    Visit("John Smith", "John");
    struct Run {
        int playDay, gameNumber;
        int32_t money;
        // expected afterwards
        int gamesLeft, totalGames, daysPlayed, daysLeft;
    };
    // The rows build on one another in the same record, so their order matters. GameNumber is one
    // more than the games played: 5 means four games, 1 means none. The first row takes day 10
    // from 4 games left to 0, TotalGames to 4 and DaysLeft from 3 to 2. The second adds 2 games,
    // giving 6, but leaves the day counters alone because day 10 is already marked.
    const Run runs[] = {
        {10, 5, 120, 0, 4, 1, 2},   // all four of today's games
        {10, 3, 130, 0, 6, 1, 2},   // the same day again: counted once, never below 0
        {3, 2, 125, 3, 7, 2, 1},    // a make-up day
        {4, 1, 125, 4, 7, 3, 0},    // a run with no game begun still marks the day
        {5, 2, 120, 3, 8, 4, 0},    // DaysLeft stays at 0
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.playDay);
        Game.PlayDay = static_cast<int16_t>(r.playDay);
        Game.GameNumber = static_cast<int16_t>(r.gameNumber);
        Game.CurrentMoney = r.money;
        SavePlayerResults();
        PlayerRecord saved = RecordAt(ReadWholeFile(PlayerPath()), 1);
        EXPECT_EQ(saved.Days[r.playDay].GamesLeft, r.gamesLeft);
        EXPECT_EQ(saved.Days[r.playDay].DayPlayed, 1);
        EXPECT_EQ(saved.TotalGames, r.totalGames);
        EXPECT_EQ(saved.DaysPlayed, r.daysPlayed);
        EXPECT_EQ(saved.DaysLeft, r.daysLeft);
        EXPECT_EQ(saved.Money, r.money);
        // A run on a make-up day still carries the visit's date, not the day played.
        EXPECT_EQ(saved.LastPlayDate, "05/10/94");
        // The record in memory must match the one on disk after each save, since the next row
        // starts from it.
        EXPECT_EQ(Encoded(saved), Encoded(Player.Record));
    }
    PlayerRecord saved = RecordAt(ReadWholeFile(PlayerPath()), 1);
    // A day without a run keeps its fresh values, so a save touches only the entry of its own day.
    EXPECT_EQ(saved.Days[11].DayPlayed, 0);
    EXPECT_EQ(saved.Days[11].GamesLeft, 4);

    // The next visit (same day, another node or later) sees the same counters.
    ClosePlayerFile();
    OpenPlayerFileAt(PlayerPath());
    Visit("JOHN SMITH", "JOHN");
    EXPECT_EQ(Player.RecordNumber, 1);
    EXPECT_EQ(Game.PlayedDaysCount, 4);
    EXPECT_EQ(Player.Record.Money, 120);
}

// Another node changes the record between this visit's lookup and its save:
// the save applies the run to the record as it stands, so that change stays.
TEST_F(PlayerFileTest, SavingAppliesTheRunToTheRecordAsItStandsNow) {
    struct Case {
        const char* what;
        // atLookup shapes the record that Visit reads; meanwhile changes it before the save.
        std::function<void(PlayerRecord&)> atLookup, meanwhile;
        int playDay, games;
        // The gain or loss of this run alone, not a balance.
        int32_t won;
        std::function<void(const PlayerRecord&)> check;
    };
    auto monthsOfPlay = [](PlayerRecord& r) {
        r.TotalGames = 20, r.Money = 3000, r.DaysPlayed = 5, r.DaysLeft = 0;
        r.Days[3] = {0, 1};
    };
    const Case cases[] = {
        {"the month rolled over: the new month plus this run", monthsOfPlay,
         [](PlayerRecord& r) { r = RecordOf("JOHN", "SMITH"); }, 31, 2, 45,
         [](const PlayerRecord& r) {
             EXPECT_EQ(r.TotalGames, 2);
             // The run moved the balance from 3000 to 3045; only the difference of 45 goes onto
             // the new month's 100.
             EXPECT_EQ(r.Money, 145);
             EXPECT_EQ(r.DaysPlayed, 1);
             // The fresh record's 3 days less the one this run uses; the 0 seen at lookup plays no
             // part.
             EXPECT_EQ(r.DaysLeft, 2);
             EXPECT_EQ(r.Days[31].GamesLeft, 2);
             EXPECT_EQ(r.Days[31].DayPlayed, 1);
             EXPECT_EQ(r.Days[3].DayPlayed, 0);
         }},
        {"the day's refill of a broke record stays", [](PlayerRecord& r) { r.Money = 0; },
         [](PlayerRecord& r) { r.Money = 100; }, 10, 0, 0,
         [](const PlayerRecord& r) { EXPECT_EQ(r.Money, 100); }},
        {"a save of the same caller from elsewhere is kept", [](PlayerRecord&) {},
         [](PlayerRecord& r) {
             r.TotalGames = 4, r.Money = 805, r.DaysPlayed = 1, r.DaysLeft = 2;
             r.Days[10] = {0, 1};
         },
         10, 4, -20,
         [](const PlayerRecord& r) {
             EXPECT_EQ(r.TotalGames, 8);
             // 805 from the other save less the 20 lost here; the balance seen at lookup is not
             // written back.
             EXPECT_EQ(r.Money, 785);
             EXPECT_EQ(r.DaysPlayed, 1);  // the day counted once
             EXPECT_EQ(r.DaysLeft, 2);
             EXPECT_EQ(r.Days[10].GamesLeft, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRecord r = RecordOf("JOHN", "SMITH");
        c.atLookup(r);
        WriteWholeFile(PlayerPath(), Encoded(PlayerFileHeader()) + Encoded(r));
        OpenPlayerFileAt(PlayerPath());
        Visit("John Smith", "John");
        ASSERT_EQ(Player.RecordNumber, 1);
        c.meanwhile(r);
        // Rewritten while the player file is still open, so the save has to read the record again
        // rather than rely on what Visit loaded.
        WriteWholeFile(PlayerPath(), Encoded(PlayerFileHeader()) + Encoded(r));
        Game.PlayDay = static_cast<int16_t>(c.playDay);
        Game.GameNumber = static_cast<int16_t>(c.games + 1);
        // Added to the balance that Visit set, because the save works from the difference between
        // the two.
        Game.CurrentMoney += c.won;
        SavePlayerResults();
        PlayerRecord saved = RecordAt(ReadWholeFile(PlayerPath()), 1);
        c.check(saved);
        EXPECT_EQ(saved.LastPlayDate, "05/10/94");
        EXPECT_EQ(Encoded(saved), Encoded(Player.Record));
        // The balance in play follows the saved one: in the first case it drops from 3045 to 145.
        EXPECT_EQ(Game.CurrentMoney, saved.Money);
        ClosePlayerFile();
    }
}

TEST_F(PlayerFileTest, DebugRecordsShowTheNewRecordAndTheResultsAboutToBeSaved) {
    Game.DebugEnabled = true;
    OpenPlayerFileAt(PlayerPath());
    Visit("John Smith", "John");
    Game.GameNumber = 4;
    Game.CurrentMoney = 135;
    SavePlayerResults();
    std::string log = ReadWholeFile(Game.LogFileName);
    const std::string title = "Debug Info at User Record Save Time:";
    // The first and the last title in the log; were there only one, both searches would give the
    // same position and the second assertion would stop the test.
    size_t created = log.find(title), saved = log.rfind(title);
    ASSERT_NE(created, std::string::npos) << log;
    ASSERT_NE(saved, created) << "one record after the append, one before the save";
    std::string first = log.substr(created, saved - created), second = log.substr(saved);
    EXPECT_NE(first.find("          User Name : JOHN SMITH\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("        Total Games : 0\r\n"), std::string::npos) << first;
    // GameNumber 4 means three games played, so this record already shows the totals the save is
    // about to write.
    EXPECT_NE(second.find("        Total Games : 3\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("        Total Money : 135\r\n"), std::string::npos) << second;
}

// The maintenance passes copy their fields into the records' bytes. Each
// record must come out as decoding it, changing it as the pass says and
// encoding it again would make it, with its keys and date byte for byte as
// they were, for records of every kind (random bytes: any money, damaged
// length bytes), over more than one block, and a partial record at the end
// left alone.
TEST_F(PlayerFileTest, MaintenancePassesChangeOnlyTheirFieldsInEveryRecord) {
    const int players = kPlayerBlockRecords + 700;
    // The fixed seed gives the same bytes on every run, so a failing record number can be found
    // again.
    std::mt19937 random(17);
    std::string file = Encoded(PlayerFileHeader());
    for (int i = 0; i < players * kPlayerRecordSize; ++i) file += static_cast<char>(random());
    // Both sides of the refill's limit and both ends of the range: 0, -1 and INT32_MIN are
    // refilled, 1 and INT32_MAX are not.
    const int32_t edges[] = {0, -1, 1, INT32_MIN, INT32_MAX};
    for (int k = 0; k < 5; ++k) {
        int n = kPlayerBlockRecords - 2 + k;  // either side of the first block's end
        PlayerRecord r = RecordAt(file, n);
        r.Money = edges[k];
        file.replace(static_cast<size_t>(n) * kPlayerRecordSize, kPlayerRecordSize, Encoded(r));
    }
    // Seven bytes, too few for a record; the check at the end reads back the same seven.
    file += "partial";
    // Set before the passes run because the reset takes its standing from these: 7 games for each
    // day, and DaysLeft 5, one more than the 4 extra days.
    Game.GamesPerDayText = "7";
    Game.TotalExtraDays = 4;

    const struct {
        const char* name;
        void (*run)();
        // The record path: the record as decoding, changing and encoding
        // gives it; false when the pass leaves the record alone.
        bool (*change)(PlayerRecord& r);
    } passes[] = {
        {"refill",
         [] {
             PlayerRecord image;
             // Only the money is set in the image; the comparison below shows that no other field
             // of it reaches a record.
             image.Money = 100;
             RefillBrokePlayerRecords(image);
         },
         [](PlayerRecord& r) {
             if (r.Money > 0) return false;
             r.Money = 100;
             return true;
         }},
        {"reset", [] { ResetEveryPlayerRecord(FreshStanding()); },
         [](PlayerRecord& r) {
             r.TotalGames = 0;
             r.Money = 100;
             r.DaysLeft = 5;
             r.DaysPlayed = 0;
             for (int d = 1; d <= 31; ++d) r.Days[d] = {7, 0};
             return true;
         }},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.name);
        WriteWholeFile(PlayerPath(), file);
        OpenPlayerFileAt(PlayerPath());
        pass.run();
        ClosePlayerFile();
        std::string after = ReadWholeFile(PlayerPath());
        ASSERT_EQ(after.size(), file.size());
        int changed = 0;
        for (int n = 1; n <= players; ++n) {
            std::string was = file.substr(static_cast<size_t>(n) * kPlayerRecordSize, kPlayerRecordSize);
            std::string now = after.substr(static_cast<size_t>(n) * kPlayerRecordSize, kPlayerRecordSize);
            PlayerRecord expected = RecordAt(file, n);
            if (!pass.change(expected)) {
                // Compared as raw bytes, since even decoding and encoding a random record could
                // alter a damaged length byte.
                ASSERT_EQ(now, was) << "record " << n << " is not the pass's to change";
                continue;
            }
            ++changed;
            // Both sides are decoded and encoded again, which evens out length bytes that are out
            // of range; the next check then compares the keys and date as raw bytes, so a pass
            // that repaired them would still fail.
            ASSERT_EQ(Encoded(RecordAt(after, n)), Encoded(expected)) << "record " << n;
            ASSERT_EQ(now.substr(0, kStandingAt), was.substr(0, kStandingAt)) << "keys and date of record " << n;
        }
        // Guards against a loop that passes only because no record was due to change.
        EXPECT_GT(changed, 0);
        EXPECT_EQ(after.substr(after.size() - 7), "partial");
        EXPECT_EQ(after.substr(0, kPlayerRecordSize), file.substr(0, kPlayerRecordSize)) << "the header";
    }
}

TEST_F(PlayerFileTest, AFileThatCannotBeOpenedIsARunTimeError) {
    // A directory in the file's place cannot be opened for writing even by root, whom file
    // permissions would not stop.
    std::filesystem::create_directory(PlayerPath());
    try {
        OpenPlayerFileAt(PlayerPath());
        FAIL() << "opened a directory";
    } catch (const ProgramEnd& end) {
        // fault marks a run-time error, as opposed to an ordinary end of the program with an exit
        // code.
        EXPECT_TRUE(end.fault);
        EXPECT_EQ(end.code, 5);
    }
}

// A full disk (a file-size limit in a child process): the append fails with
// the write error and leaves no half record behind.
TEST_F(PlayerFileTest, AFullDiskEndsWithTheWriteErrorAndNoHalfRecord) {
    OpenPlayerFileAt(PlayerPath());
    Visit("John Smith", "John");
    // Closed before the fork, so the child opens the file for itself and shares no descriptor or
    // position with the parent.
    ClosePlayerFile();
    // The limit holds for a whole process and, once lowered, cannot be raised again without
    // privileges, so it is set in a child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills the process at the limit; ignored, it lets the write fail
        // with an error the program can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {};
        // The file holds 212 bytes, so an append gets 40 of its 106 bytes out before the limit of
        // 252 stops it.
        lim.rlim_cur = lim.rlim_max = 2 * 106 + 40;  // room for 40 bytes of a third record
        setrlimit(RLIMIT_FSIZE, &lim);
        int code = 0;
        try {
            OpenPlayerFileAt(PlayerPath());
            Visit("Mary Jones", "Mary");
        } catch (const ProgramEnd& end) {
            code = end.fault ? end.code : 200 + end.code;
        }
        // _exit skips the test framework's cleanup in the child. Only the low eight bits of a
        // status survive, so a larger code is capped; 256 would otherwise read as 0.
        _exit(code > 255 ? 255 : code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    std::string file = ReadWholeFile(PlayerPath());
    // Back to the header and one record: the 40 bytes that did fit have been cut off again.
    EXPECT_EQ(file.size(), 2u * 106);
    EXPECT_EQ(RecordAt(file, 1).FirstNameKey, "JOHN");
}
