// The two score bulletins and the closing screen.
#pragma once
#include <string>

// Saves the caller's results (unless the argument is "NOUSERUPDATE"), merges
// the caller into the high score table and rewrites both bulletins.
void UpdateScores(const std::string& argument);
void ShowExitScreen();
