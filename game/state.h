// The game-wide values: one of each for the whole run of zavkeno.
#pragma once
#include <cstdint>
#include <string>

struct GameState {
    std::string TodayText;      // MM/DD/YY, taken when the visit begins
    int16_t PlayDay = 0;        // day of the month whose allowance is played
    int16_t GameNumber = 0;     // next game of the current run; 1 when a run starts
    int32_t CurrentMoney = 0;
    int16_t PlayedDaysCount = 0;

    // Configuration lines 6 to 12.
    std::string GamesPerDayText;
    int16_t TotalExtraDays = 0;
    int16_t ExtraStartDay = 0;
    std::string AsciiBulletinPath;
    std::string AnsiBulletinPath;
    bool LogEnabled = false;
    bool DebugEnabled = false;
    std::string DonatedByLine;

    bool SharingAvailable = false;
    bool Done = false;
    bool NoPlayToday = false;
    bool LeaveMenu = false;
    bool LeavePlay = false;
    bool BulletinsWritten = false;
    bool RipMode = false;
    bool AnsiMode = false;

    char MenuChoice = 0;
    std::string LogFileName;
    uint8_t SharingMode = 2;
    int32_t CurrentJackpot = 0;

    // The caller's eight spots and the twenty drawn numbers of this game:
    // index 1..80 true when the number is in the set.
    bool PickedSpots[81] = {};
    bool DrawnNumbers[81] = {};
};

extern GameState Game;

// Back to the initial values (tests).
void GameStateReset();
