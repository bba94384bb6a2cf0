// The game's main sequence, its menu loop and its play loop.
#pragma once

// Runs the whole visit after DoorInit; returns only through the termination
// chain (EndProgram).
[[noreturn]] void GameMain();
void BeginVisit();
[[noreturn]] void ShowNoAnsiScreen();
