// A caller's keys at the Keno board: the bytes after a small header are typed
// one at a time, each when the game waits, until the day's games are played,
// the money is gone or the caller hangs up. The header: the money the caller
// starts with and the jackpot (4 bytes each, little-endian, as damaged files
// may hold them), the games left today, and the random state (4 bytes).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "door/caller.h"
#include "fuzz/fuzz_support.h"
#include "game/dates.h"
#include "game/state.h"
#include "keno/board.h"
#include "keno/play.h"
#include "keno/random.h"
#include "platform/files.h"
#include "players/player.h"
#include "players/playerfile.h"
#include "players/record.h"
#include "scores/bulletin.h"
#include "scores/hiscore.h"

namespace {

uint32_t Take32(FuzzBytes& in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in.Byte()) << (8 * i);
    return v;
}

void PrepareVisit(int32_t money, int32_t jackpot, uint8_t gamesLeft) {
    const std::string& dir = FuzzScratchDir();
    std::filesystem::create_directory(dir + "bull");
    std::string pages;
    for (int i = 1; i <= 30; ++i) pages += "Line " + std::to_string(i) + "\r\n";
    FuzzWriteFile(dir + "ZAVKENO.HLP", "How to play\r\nPick eight spots.\r\n" + pages);
    FuzzWriteFile(dir + "bull/KENO.ANS", "\x1b[1;33mHigh scores\r\n" + pages);
    CallerInfo.UserName = "Jo Player";
    CallerInfo.FirstName = "Jo";
    CallerInfo.BbsName = "Fuzz BBS";
    Game.TodayText = DateText();
    Game.PlayDay = DayOfDateText(Game.TodayText);
    Game.GamesPerDayText = "4";
    Game.TotalExtraDays = 2;
    Game.ExtraStartDay = 5;
    Game.AsciiBulletinPath = "bull/KENO.ASC";
    Game.AnsiBulletinPath = "bull/KENO.ANS";
    Game.LogEnabled = true;
    Game.LogFileName = "ZAVKENO.1";

    LoadHighScores();
    HighScores.Jackpot = jackpot;
    SaveHighScores();
    Game.CurrentJackpot = jackpot;

    OpenPlayerFileAt(dir + kPlayerFileName);
    FindOrCreatePlayer("JO", "PLAYER");
    Player.Record.Money = money;
    Player.Record.Days[Game.PlayDay].GamesLeft = gamesLeft;
    WritePlayerRecord(Player.RecordNumber);
    Player.SavedMoney = Game.CurrentMoney = money;
    Game.GameNumber = 1;
}

int Count(const bool (&set)[81]) {
    int n = 0;
    for (int i = 1; i <= 80; ++i) n += set[i];
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzResetAll();
    FuzzBytes in{data, size};
    int32_t money = static_cast<int32_t>(Take32(in));
    int32_t jackpot = static_cast<int32_t>(Take32(in));
    uint8_t gamesLeft = in.Byte();
    uint32_t seed = Take32(in);

    std::optional<ProgramEnd> setup = FuzzRun([&] { PrepareVisit(money, jackpot, gamesLeft); });
    FUZZ_CHECK(!setup);
    PlayerRecord start = Player.Record;
    SetRandomState(seed);
    FuzzCallerStart(in.Rest());

    bool saved = false;
    std::optional<ProgramEnd> end = FuzzRun([&] {
        DrawBoard();
        PlayGames();
        UpdateScores("");
        saved = true;
    });
    FuzzCallerStop();
    // Out of money is exit 2 after saving; a hang-up exit 0; nothing else.
    if (end) FUZZ_CHECK(!end->fault && (end->code == 0 || end->code == 2));
    if (end && end->code == 2) {
        FUZZ_CHECK(Game.CurrentMoney <= 0);
        saved = true;
    }
    FuzzCheckScreen();
    if ((!end || end->code == 2) && !Game.Done) {
        FUZZ_CHECK(Count(Game.PickedSpots) == 8);
        FUZZ_CHECK(Count(Game.DrawnNumbers) == 20);
    }

    if (saved) {
        // What the file holds is what was played.
        ReadPlayerRecord(Player.RecordNumber);
        const PlayerRecord& r = Player.Record;
        int played = Game.GameNumber - 1;
        FUZZ_CHECK(r.Money == Game.CurrentMoney);
        FUZZ_CHECK(r.TotalGames == static_cast<int16_t>(start.TotalGames + played));
        int left = start.Days[Game.PlayDay].GamesLeft - played;
        FUZZ_CHECK(r.Days[Game.PlayDay].GamesLeft == (left > 0 ? left : 0));
        FUZZ_CHECK(r.Days[Game.PlayDay].DayPlayed == 1);
        // Every node plays for the pot the file holds.
        std::string table;
        FUZZ_CHECK(ReadWholeFile(kHighScoreFileName, table) && table.size() == kHighScoreFileSize);
        FUZZ_CHECK(DecodeHighScoreTable(reinterpret_cast<const uint8_t*>(table.data())).Jackpot == Game.CurrentJackpot);
    }
    ClosePlayerFile();
    return 0;
}
