// A whole visit driven by the caller's keys: title, menu, allowance, games,
// the make-up offer and calendar, the score view and the closing screen, on
// a game directory holding the caller's record as a damaged or edited file
// may hold it. Header: one flag byte (1 RIP mode, 2 the day's maintenance is
// due, 4 the month's), then the caller's 106-byte record; the rest is typed
// one key at a time. The terminal queries are taken as answered.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "door/caller.h"
#include "fuzz/fuzz_support.h"
#include "game/config.h"
#include "game/dates.h"
#include "game/menus.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/files.h"
#include "players/allowance.h"
#include "players/player.h"
#include "players/playerfile.h"
#include "players/record.h"
#include "scores/bulletin.h"
#include "scores/hiscore.h"
#include "scores/maintenance.h"
#include "zavkeno/flow.h"

namespace {

constexpr const char* kConfig =
    "GAP\r\nnode1\r\nFuzz BBS\r\nSysop\r\n0\r\nbull/KENO.ASC\r\nbull/KENO.ANS\r\n4\r\n2\r\n5\r\nYES DEBUG\r\n"
    "Another Game\r\n";

void PrepareDirectory(uint8_t flags, const uint8_t* record) {
    const std::string& dir = FuzzScratchDir();
    std::filesystem::create_directory(dir + "bull");
    FuzzWriteFile(dir + "ZAVKENO.CFG", kConfig);
    FuzzWriteFile(dir + "ZAVKENO.HLP", "Pick eight spots.\r\nTwenty are drawn.\r\n");
    uint8_t bytes[2 * kPlayerRecordSize];
    EncodePlayerRecord(PlayerFileHeader(), bytes);
    std::memcpy(bytes + kPlayerRecordSize, record, kPlayerRecordSize);
    FuzzWriteFile(dir + kPlayerFileName, std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
    if (flags & 6) {
        // Stamps from an earlier day or month: the visit runs the maintenance.
        HighScoreTable t;
        std::string today = DateText();
        t.DayStamp = (flags & 2) ? today.substr(0, 3) + (today.substr(3, 2) == "01" ? "02" : "01") + today.substr(5)
                                 : today;
        t.MonthStamp = (flags & 4) ? (today.substr(0, 2) == "01" ? "02" : "01") + today.substr(2) : today;
        t.AllTimeName = t.LastMonthName = "NO ONE";
        uint8_t table[kHighScoreFileSize];
        EncodeHighScoreTable(t, table);
        FuzzWriteFile(dir + kHighScoreFileName, std::string_view(reinterpret_cast<char*>(table), sizeof table));
    }
    CallerInfo.UserName = "Jo Player";
    CallerInfo.FirstName = "Jo";
    CallerInfo.BbsName = "Fuzz BBS";
    CallerInfo.SysopName = "Sysop";
}

// What GameMain does once the terminal has answered its queries.
void Visit(bool rip) {
    CallerInfo.ProgramTitle = "ZAV Keno v1.0";
    BeginVisit();
    Game.RipMode = rip;
    Game.AnsiMode = true;
    OpenPlayerFile();
    ReadGameConfigFrom("ZAVKENO.CFG");
    RunMaintenance();
    FindOrCreatePlayer(CallerInfo.FirstName, Words(CallerInfo.UserName, 2, 1));
    if (!MarkPlayerInPlay()) ShowAlreadyPlaying();
    ShowTitleScreen();
    MainMenuLoop();
    PlayLoop();
    if (AskYesNo(RightJustify("Would You Like To View The Scores?", 45), 2, 23, 5, 15, 0)) {
        UpdateScores("NOUSERUPDATE");
        ViewHighScores();
    }
    ShowExitScreen();
    ClosePlayerFile();
}

long FileSize(const char* name) {
    struct stat st {};
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void CheckBulletin(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text)) return;  // not written on this visit
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    FUZZ_CHECK(lines == 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzResetAll();
    FuzzBytes in{data, size};
    uint8_t flags = in.Byte();
    uint8_t record[kPlayerRecordSize];
    for (uint8_t& b : record) b = in.Byte();
    PrepareDirectory(flags, record);
    FuzzCallerStart(in.Rest());

    std::optional<ProgramEnd> end = FuzzRun([&] { Visit(flags & 1); });
    FuzzCallerStop();
    ClosePlayerFile();
    // A visit ends normally, by a hang-up or a refusal screen (exit 2).
    if (end) FUZZ_CHECK(!end->fault && (end->code == 0 || end->code == 2));
    FuzzCheckScreen();

    // Whole records only, the caller's at most once more than it was.
    long players = FileSize(kPlayerFileName);
    FUZZ_CHECK(players % kPlayerRecordSize == 0);
    FUZZ_CHECK(players == 2 * kPlayerRecordSize || players == 3 * kPlayerRecordSize);
    long scores = FileSize(kHighScoreFileName);
    FUZZ_CHECK(scores == kHighScoreFileSize);
    CheckBulletin("bull/KENO.ASC");
    CheckBulletin("bull/KENO.ANS");
    return 0;
}
