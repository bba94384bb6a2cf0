// The two score bulletins and the closing screen.
#pragma once
#include <string>

// Saves the caller's results (unless the argument is "NOUSERUPDATE"), merges
// the caller into the high score table and rewrites both bulletins, all under
// the high score lock.
void UpdateScores(const std::string& argument);

// Merges the caller and replaces the bulletin at `path` whole: the ASCII
// layout when `type` is exactly "ASCII", the ANSI one otherwise. Sets
// BulletinsWritten and saves the high score file.
void WriteBulletin(const std::string& path, const std::string& type);

// The table as it stands, no merge, no save: ASCII layout for "ASCII", ANSI
// for "ANSI" (anything else writes nothing).
void WriteTableBulletin(const std::string& path, const std::string& type);

// The 22 lines of a bulletin for HighScores, CR LF after each.
std::string BulletinText(bool ansi);

void ShowExitScreen();
