/*
 * Tests the high score file and the rules that change it: the byte layout, loading and saving, the
 * ranking of a caller, and the jackpot that several nodes share. Layout tests build the file by
 * hand and pass it through the decoder and encoder. Ranking tests fill HighScores and the caller's
 * globals, run MergeCaller and compare names and money. Jackpot tests go through UpdateScores and
 * rewrite the file between calls to play another node; the last test does this with real
 * processes. The in-memory table, the pot in Game and the file are separate states, so the order
 * of loading, changing and saving matters throughout.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

#include "players/player.h"
#include "scores/bulletin.h"
#include "tests/scores/scores_fixture.h"

namespace {

using Slots = std::vector<std::pair<std::string, int32_t>>;

// Bytes at the offsets of the file's layout, set by hand.
void PutText(std::string& b, size_t at, const std::string& text) {
    // Writes the length byte and the characters but no padding, so the rest of the room keeps the
    // zeros it was filled with.
    b[at] = static_cast<char>(text.size());
    b.replace(at + 1, text.size(), text);
}
// Lowest byte first: 1735 is 0x06C7 and is stored as C7 06 00 00.
void PutLE(std::string& b, size_t at, uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string HandMadeFile() {
    // The fields before the slots take 92 bytes. A slot takes 47: name with length byte 31, date
    // 9, days 1, games 2 and money 4, which puts the end at 92 + 470 = 562.
    std::string b(kHighScoreFileSize, '\0');
    PutText(b, 0, "04/30/26");
    PutText(b, 9, "05/13/26");
    PutText(b, 18, "ALL TIMER");
    PutLE(b, 49, 250000, 4);
    PutText(b, 53, "LAST MONTHER");
    PutLE(b, 84, 0xFFFFFFF6u, 4);  // -10
    PutLE(b, 88, 1735, 4);
    // Slot 1 at 92, slot 10 at 92 + 9 x 47 = 515.
    PutText(b, 92, "JOHN SMITH");
    PutText(b, 92 + 31, "05/07/26");
    // Above 127, so a decoder that reads the days as a signed byte would return -56.
    b[92 + 40] = static_cast<char>(200);
    PutLE(b, 92 + 41, 0xFFFE, 2);  // -2
    PutLE(b, 92 + 43, 123456, 4);
    PutText(b, 515, "LAST SLOT");
    PutText(b, 515 + 31, "05/01/26");
    b[515 + 40] = 3;
    PutLE(b, 515 + 41, 300, 2);
    PutLE(b, 515 + 43, 7, 4);
    // Slots 2 to 9 are empty ones: the name ZZZ and a date of eight blanks, with zeros in the
    // number fields.
    for (int k = 2; k <= 9; ++k) {
        size_t at = 92 + 47 * (k - 1);
        PutText(b, at, "ZZZ");
        PutText(b, at + 31, "        ");
    }
    return b;
}

// Slots count from 1, so the first pair goes to Entries[1]. At most kScoreSlots pairs may be
// passed. Clearing first makes the slots after the given ones empty.
void SetSlots(const Slots& slots) {
    ClearScoreEntries();
    for (size_t i = 0; i < slots.size(); ++i) {
        ScoreEntry& e = HighScores.Entries[i + 1];
        e.EntryName = slots[i].first;
        e.EntryMoney = slots[i].second;
        e.EntryGames = 1;
        e.EntryDate = "05/01/26";
    }
}

// Compares by name and money alone; the other fields of a slot are checked in
// MergedSlotTakesTheRecordsValues.
Slots TableSlots() {
    Slots s;
    for (int k = 1; k <= kScoreSlots; ++k) s.emplace_back(HighScores.Entries[k].EntryName, HighScores.Entries[k].EntryMoney);
    return s;
}

// Lets a case list just its players: a merged table has ten slots, and the unused ones read as ZZZ
// with 0.
Slots Padded(Slots s) {
    while (s.size() < static_cast<size_t>(kScoreSlots)) s.emplace_back("ZZZ", 0);
    return s;
}

// The fixed games, days and date differ from what SetSlots stores, so a merged slot can be told
// from an untouched one.
void SetCaller(const std::string& name, int32_t money) {
    CallerInfo.UserName = name;
    Player.Record.Money = money;
    Player.Record.TotalGames = 9;
    Player.Record.DaysPlayed = 2;
    Player.Record.LastPlayDate = "05/14/26";
}

}  // namespace

TEST_F(ScoresDir, RecordDecodesAtTheTabledOffsetsAndEncodesBack) {
    std::string bytes = HandMadeFile();
    HighScoreTable t = DecodeHighScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(t.MonthStamp, "04/30/26");
    EXPECT_EQ(t.DayStamp, "05/13/26");
    EXPECT_EQ(t.AllTimeName, "ALL TIMER");
    EXPECT_EQ(t.AllTimeMoney, 250000);
    EXPECT_EQ(t.LastMonthName, "LAST MONTHER");
    EXPECT_EQ(t.LastMonthMoney, -10);
    EXPECT_EQ(t.Jackpot, 1735);
    EXPECT_EQ(t.Entries[1].EntryName, "JOHN SMITH");
    EXPECT_EQ(t.Entries[1].EntryDate, "05/07/26");
    EXPECT_EQ(t.Entries[1].EntryDays, 200);
    EXPECT_EQ(t.Entries[1].EntryGames, -2);
    EXPECT_EQ(t.Entries[1].EntryMoney, 123456);
    EXPECT_EQ(t.Entries[5].EntryName, "ZZZ");
    EXPECT_EQ(t.Entries[10].EntryName, "LAST SLOT");
    EXPECT_EQ(t.Entries[10].EntryGames, 300);
    EXPECT_EQ(t.Entries[10].EntryMoney, 7);

    // The buffer starts with a value other than zero, so a byte that the encoder skips shows up as
    // a difference.
    std::string again(kHighScoreFileSize, '\x55');
    EncodeHighScoreTable(t, reinterpret_cast<uint8_t*>(again.data()));
    EXPECT_EQ(again, bytes);  // bytes past each length are written as zeros
}

TEST_F(ScoresDir, LengthBytesBeyondTheirRoomAreCut) {
    std::string bytes = HandMadeFile();
    bytes[18] = static_cast<char>(255);          // AllTimeName, room 30
    bytes[0] = static_cast<char>(40);            // MonthStamp, room 8
    // A ninth character would come from the days byte that follows the date.
    bytes[92 + 31] = static_cast<char>(9);       // slot 1 date, room 8
    HighScoreTable t = DecodeHighScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()));
    // A length of 255 is cut to 30, and all 30 bytes then count as text: the 9 letters and the 21
    // zeros behind them.
    EXPECT_EQ(t.AllTimeName, std::string("ALL TIMER") + std::string(21, '\0'));
    EXPECT_EQ(t.MonthStamp, "04/30/26");
    EXPECT_EQ(t.Entries[1].EntryDate, "05/07/26");
}

TEST_F(ScoresDir, MissingFileIsCreatedWithInitialValues) {
    LoadHighScores();
    // The file itself is decoded here, which shows that the load wrote the initial table to disk
    // and did not just set it in memory.
    std::string bytes = Read(kHighScoreFileName);
    ASSERT_EQ(bytes.size(), 562u);
    HighScoreTable t = DecodeHighScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(t.MonthStamp, "05/14/26");
    EXPECT_EQ(t.DayStamp, "05/14/26");
    EXPECT_EQ(t.AllTimeName, "NO ONE");
    EXPECT_EQ(t.LastMonthName, "NO ONE");
    EXPECT_EQ(t.AllTimeMoney, 0);
    EXPECT_EQ(t.LastMonthMoney, 0);
    EXPECT_EQ(t.Jackpot, 1000);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(t.Entries[k].EntryName, "ZZZ");
        EXPECT_EQ(t.Entries[k].EntryDate, "        ");
        EXPECT_EQ(t.Entries[k].EntryMoney, 0);
    }
    EXPECT_EQ(HighScores.Jackpot, 1000);
    EXPECT_EQ(Game.SharingMode, 2);
}

TEST_F(ScoresDir, DamagedFileSizes) {
    std::string bytes = HandMadeFile();
    // Longer: the one record is read, the rest ignored.
    ReplaceFileWhole(kHighScoreFileName, bytes + "trailing junk");
    LoadHighScores();
    EXPECT_EQ(HighScores.Jackpot, 1735);
    EXPECT_EQ(HighScores.Entries[10].EntryName, "LAST SLOT");

    // Shorter (and empty): run-time error 100, the file left as it was.
    for (size_t size : {size_t{0}, size_t{91}, size_t{561}}) {
        ReplaceFileWhole(kHighScoreFileName, bytes.substr(0, size));
        bool fault = false;
        EXPECT_EQ(EndCode([] { LoadHighScores(); }, &fault), 100) << size;
        EXPECT_TRUE(fault);
        EXPECT_EQ(Read(kHighScoreFileName).size(), size);
    }
}

TEST_F(ScoresDir, SaveReplacesTheFileWholeAndRefusesAReadOnlyOne) {
    LoadHighScores();
    HighScores.Jackpot = 4321;
    SaveHighScores();
    LoadHighScores();
    EXPECT_EQ(HighScores.Jackpot, 4321);
    EXPECT_EQ(Read(kHighScoreFileName).size(), 562u);

    std::string before = Read(kHighScoreFileName);
    chmod(kHighScoreFileName, 0444);
    // The changed pot makes sure that a save which got through would alter the file.
    HighScores.Jackpot = 9;
    EXPECT_EQ(EndCode([] { SaveHighScores(); }), 5);
    EXPECT_EQ(Read(kHighScoreFileName), before);
    // No temporary file is left behind.
    int entries = 0;
    // The lock file may stay in the directory, so it is left out of the count; the score file is
    // then the one entry expected.
    for (auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() != kHighScoreLockName;
    EXPECT_EQ(entries, 1);
}

// One ranking case: the table before, the caller who is merged in, and the players expected
// afterwards in order. Empty slots are left out of both lists.
struct MergeCase {
    const char* what;
    Slots slots;
    std::string caller;
    int32_t money;
    Slots expected;
};

// The expected orders pin down how ties fall. In the first case a stable sort by money would give
// ALICE, BOB, CAROL, EVE after DAVE, but CAROL, BOB, EVE, ALICE is required. Changing the sort
// method can therefore fail this test even though the money order is right.
TEST_F(ScoresDir, MergeCallerRanksAsTheTwoPassesDo) {
    // 26 letters, a blank and 8 more letters. The stored name ends after "ABC", so the caller's
    // name must be cut before it is looked up, or each further merge would add a second slot for
    // the same player.
    const std::string long35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGH";
    const std::string cut30 = long35.substr(0, 30);
    const MergeCase cases[] = {
        {"equal money keeps what the money pass makes of name order",
         {{"CAROL", 150}, {"ALICE", 150}, {"BOB", 150}, {"DAVE", 200}}, "EVE", 150,
         {{"DAVE", 200}, {"CAROL", 150}, {"BOB", 150}, {"EVE", 150}, {"ALICE", 150}}},
        {"eleven equal players: names ascending, the last one dropped",
         {{"KATE", 100}, {"BEN", 100}, {"JIM", 100}, {"CID", 100}, {"IDA", 100},
          {"DAN", 100}, {"HAL", 100}, {"EVA", 100}, {"GUS", 100}, {"FAY", 100}},
         "AMY", 100,
         {{"AMY", 100}, {"BEN", 100}, {"CID", 100}, {"DAN", 100}, {"EVA", 100},
          {"FAY", 100}, {"GUS", 100}, {"HAL", 100}, {"IDA", 100}, {"JIM", 100}}},
        {"name differing in case and blanks updates the slot, name unchanged",
         {{"BOB", 500}, {"ALICE SMITH", 50}}, "  alice smith  ", 700,
         {{"ALICE SMITH", 700}, {"BOB", 500}}},
        {"a caller named zzz takes over the first empty slot",
         {{"BOB", 50}}, "zzz", 80,
         {{"ZZZ", 80}, {"BOB", 50}}},
        {"a new caller is stored upper-cased, not stripped",
         {{"BOB", 50}}, " new guy", 60,
         {{" NEW GUY", 60}, {"BOB", 50}}},
        {"a name over 30 is stored cut and, merged again, finds its cut slot",
         {{cut30, 50}}, long35, 60,
         {{cut30, 60}}},
        {"a name over 30 enters cut to 30",
         {{"BOB", 50}}, long35, 60,
         {{cut30, 60}, {"BOB", 50}}},
        {"with two identical names only the first is updated",
         {{"AL", 10}, {"AL", 20}}, "al", 30,
         {{"AL", 30}, {"AL", 20}}},
        {"a caller poorer than ten players falls out",
         {{"A", 1000}, {"B", 900}, {"C", 800}, {"D", 700}, {"E", 600},
          {"F", 500}, {"G", 400}, {"H", 300}, {"I", 200}, {"J", 100}},
         "POOR", 50,
         {{"A", 1000}, {"B", 900}, {"C", 800}, {"D", 700}, {"E", 600},
          {"F", 500}, {"G", 400}, {"H", 300}, {"I", 200}, {"J", 100}}},
        {"money compares signed: a debt sinks below the empty slots",
         {{"RICH", 5}}, "DEBTOR", -5,
         {{"RICH", 5}}},
    };
    // SetSlots clears the table for each case, so none depends on the one before. In the last case
    // RICH and nine empty slots at 0 rank above -5, which makes DEBTOR eleventh, and ten places
    // are kept.
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetSlots(c.slots);
        SetCaller(c.caller, c.money);
        MergeCaller();
        EXPECT_EQ(TableSlots(), Padded(c.expected));
    }
}

TEST_F(ScoresDir, MergedSlotTakesTheRecordsValues) {
    SetSlots({{"JO CALLER", 10}});
    // Set apart from the caller's 2 days, so that the check below can see the field being updated.
    HighScores.Entries[1].EntryDays = 1;
    SetCaller("Jo Caller", 345);
    MergeCaller();
    const ScoreEntry& e = HighScores.Entries[1];
    EXPECT_EQ(e.EntryName, "JO CALLER");
    EXPECT_EQ(e.EntryDate, "05/14/26");
    EXPECT_EQ(e.EntryDays, 2);
    EXPECT_EQ(e.EntryGames, 9);
    EXPECT_EQ(e.EntryMoney, 345);
    // Merging the same standing again changes nothing.
    MergeCaller();
    EXPECT_EQ(TableSlots(), Padded({{"JO CALLER", 345}}));
}

// The shared pot: this run's growth is added to what the file holds now; a
// hit resets the stored pot to 1000 plus the growth after the hit (and what
// other nodes added that the hit never paid out).
TEST_F(ScoresDir, JackpotGrowthAndHitsAreSettledIntoTheSharedPot) {
    Game.AsciiBulletinPath = dir + "/B.ASC";
    Game.AnsiBulletinPath = dir + "/B.ANS";
    CallerInfo.UserName = "JO CALLER";
    LoadHighScores();
    // The running pot starts at the stored value; what it gains from here on is this node's
    // growth.
    Game.CurrentJackpot = HighScores.Jackpot;  // as the visit begins

    Game.CurrentJackpot += 15;  // three games here
    UpdateScores("NOUSERUPDATE");
    EXPECT_EQ(HighScores.Jackpot, 1015);

    // Another node stored its own growth meanwhile; ours adds to it.
    HighScoreTable other = HighScores;
    // The file goes from 1015 to 1100 behind this node's back. Writing the local pot of 1025 would
    // lose that; adding the growth of 10 gives 1110.
    other.Jackpot = 1100;
    std::string bytes(kHighScoreFileSize, '\0');
    EncodeHighScoreTable(other, reinterpret_cast<uint8_t*>(bytes.data()));
    ReplaceFileWhole(kHighScoreFileName, bytes);
    Game.CurrentJackpot += 10;
    UpdateScores("NOUSERUPDATE");
    EXPECT_EQ(HighScores.Jackpot, 1110);
    // After a save the running pot takes over the shared total, so the same growth is not added a
    // second time.
    EXPECT_EQ(Game.CurrentJackpot, 1110);

    // A save without games adds nothing.
    UpdateScores("NOUSERUPDATE");
    EXPECT_EQ(HighScores.Jackpot, 1110);

    // A hit: paid in full, then two more games before the save.
    NoteJackpotPaid();
    Game.CurrentJackpot += 10;
    UpdateScores("NOUSERUPDATE");
    EXPECT_EQ(HighScores.Jackpot, 1010);
    EXPECT_EQ(Game.CurrentJackpot, 1010);
    LoadHighScores();
    EXPECT_EQ(HighScores.Jackpot, 1010);

    // A hit while another node stored 20 of growth: that growth was never
    // paid out, so the new pot keeps it.
    auto storeElsewhere = [&](int32_t pot) {
        HighScoreTable t = HighScores;
        t.Jackpot = pot;
        EncodeHighScoreTable(t, reinterpret_cast<uint8_t*>(bytes.data()));
        ReplaceFileWhole(kHighScoreFileName, bytes);
    };
    // The last save left 1010, so 1030 means 20 added elsewhere.
    storeElsewhere(1030);
    NoteJackpotPaid();
    Game.CurrentJackpot += 5;
    UpdateScores("NOUSERUPDATE");
    EXPECT_EQ(HighScores.Jackpot, 1000 + 5 + 20);

    // Both nodes hit: one reseed, both nodes' growth after their hits.
    storeElsewhere(1000 + 15);
    NoteJackpotPaid();
    Game.CurrentJackpot += 5;
    UpdateScores("NOUSERUPDATE");
    EXPECT_EQ(HighScores.Jackpot, 1015 + 5);
}

// Eight nodes updating at once: no merge and no jackpot growth is lost.
TEST_F(ScoresDir, ConcurrentUpdatesLoseNoMergeAndNoGrowth) {
    // Creates the file before the children start, so all of them begin with the same pot of 1000.
    LoadHighScores();
    constexpr int kNodes = 8, kRuns = 12;
    std::vector<pid_t> kids;
    for (int n = 0; n < kNodes; ++n) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            try {
                // A forked child inherits the parent's jackpot state; clearing it leaves just the
                // child's own growth to be settled.
                JackpotReset();
                LoadHighScores();
                Game.CurrentJackpot = HighScores.Jackpot;
                CallerInfo.UserName = "NODE " + std::to_string(n);
                for (int r = 1; r <= kRuns; ++r) {
                    // The amount rises with each run, so the last update of node 7 leaves 1207 and
                    // an older one in the table can be recognised.
                    Player.Record.Money = 100 * r + n;
                    Player.Record.TotalGames = static_cast<int16_t>(r);
                    Game.CurrentJackpot += 5;
                    UpdateScores("NOUSERUPDATE");
                }
            } catch (const ProgramEnd& e) {
                // Adding 10 keeps the status apart from success even for code 0, and the remainder
                // keeps it within the 8 bits of an exit status.
                code = 10 + e.code % 100;
            }
            _exit(code);
        }
        kids.push_back(pid);
    }
    // The children are waited for after all have been started, so that their updates overlap.
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    LoadHighScores();
    // 8 nodes x 12 updates x 5 make 480, so the pot must be exactly 1480; a lost update would
    // leave it lower.
    EXPECT_EQ(HighScores.Jackpot, 1000 + kNodes * kRuns * 5);
    // Eight names fit into the ten slots, so no node can be pushed out, and a name that is not
    // found means a lost merge.
    for (int n = 0; n < kNodes; ++n) {
        bool found = false;
        for (int k = 1; k <= 10; ++k)
            if (HighScores.Entries[k].EntryName == "NODE " + std::to_string(n)) {
                found = true;
                EXPECT_EQ(HighScores.Entries[k].EntryMoney, 100 * kRuns + n);
            }
        EXPECT_TRUE(found) << n;
    }
}
