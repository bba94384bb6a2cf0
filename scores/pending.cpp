// Placeholders until the real operations land; each goes when its owner's does.
#include "scores/bulletin.h"
#include "scores/hiscore.h"
#include "scores/maintenance.h"

HighScoreTable HighScores;
void LoadHighScores() {}
void UpdateScores(const std::string&) {}
void ShowExitScreen() {}
void RunMaintenance() {}
