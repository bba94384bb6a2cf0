// The game's main sequence, its menu loop and its play loop.
#pragma once

// Runs the whole visit after DoorInit; returns only through the termination
// chain (EndProgram).
[[noreturn]] void GameMain();
// Clears the per-visit flags and counters, takes today's date and the log's
// name, loads the high score file and the jackpot.
void BeginVisit();
// The refusal screen for a terminal with neither ANSI nor RIP; exit code 2.
[[noreturn]] void ShowNoAnsiScreen();
// Whether the host's files support the record locks the player file needs.
bool FileSharingInstalled();
void MainMenuLoop();
void PlayLoop();

// The RIPscrip texts sent at the start and at the exit in RIP mode.
constexpr const char* kRipStartText = "!|1K|w0000000000|w0000270O12|#|#|#";
constexpr const char* kRipExitText = "!|1K|w0000000000|w0000271610|#|#|#";
