// The title screen, the main menu and the two paging views.
#pragma once
#include <string>

void ShowTitleScreen();
// Sets Game.MenuChoice to P, H, I or Q.
void MainMenu();
void ViewHighScores();
void ViewInstructions();

// The block-letter pictures, three rows each (39 and 43 characters).
extern const char* const kProductPicture[3];
extern const char* const kMainMenuPicture[3];
// The instructions file, looked up in the current directory.
constexpr const char* kInstructionsFile = "ZAVKENO.HLP";
