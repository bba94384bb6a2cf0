// Console output, the one way the game writes: every text goes to the local
// screen (through the ANSI interpreter) and, for a remote caller, to the
// link, bytes unchanged and in order. Colour and cursor moves are ANSI
// sequences, sent only while the caller has ANSI on.
#pragma once
#include <cstdint>
#include <string_view>

void DoorWrite(std::string_view text);
// The text, then CR LF in light grey on black, then the colour before.
void DoorWriteLn(std::string_view text);
// A remote caller's terminal rings; a local caller's screen does.
void DoorBell();
void DoorSetColor(int foreground, int background);
int DoorForeground();
int DoorBackground();
// Clears both ends (rows 1-23 locally) and redraws the status line.
void DoorClearScreen();
void DoorGotoXY(int col, int row);

// The local screen's cells in the 4000-byte snapshot layout
// (platform/screen.h); restoring shows them at once.
void SaveScreen(int left, int top, int right, int bottom, uint8_t* buffer);
void RestoreScreen(int left, int top, int right, int bottom, const uint8_t* buffer);
