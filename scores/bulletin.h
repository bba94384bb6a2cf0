// The two score bulletins and the closing screen.
#pragma once
#include <string>

// Saves the caller's results (unless the argument is "NOUSERUPDATE", which
// reads the caller's record again instead), merges the caller into the high
// score table once, rewrites both bulletins from that table, sets
// BulletinsWritten and saves the table, all under the high score lock.
void UpdateScores(const std::string& argument);

// The table as it stands, no merge, no save: ASCII layout for "ASCII", ANSI
// for "ANSI" (anything else writes nothing).
void WriteTableBulletin(const std::string& path, const std::string& type);

// The 22 lines of a bulletin for HighScores, CR LF after each.
std::string BulletinText(bool ansi);

void ShowExitScreen();
