// The one console the game talks through: every text goes to the local screen
// (through a small ANSI interpreter) and, for a remote caller, to the link.
// Input comes from the local keyboard or the caller, with carrier, time-left
// and inactivity checks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void DoorWrite(std::string_view text);
void DoorWriteLn(std::string_view text);
void DoorBell();
void DoorSetColor(int foreground, int background);
int DoorForeground();
int DoorBackground();
// ESC[2J then ESC[H, or a form feed without ANSI; then the status line.
void DoorClearScreen();
void DoorGotoXY(int col, int row);

int DoorReadKey();  // 0..255
bool DoorKeyPressed();
std::string DoorReadLine();

bool DoorDetectAnsi();
bool DoorDetectRip();
// Remote only: a received character within `seconds`, or -1. Ends the
// program (exit 0, no message) when carrier drops.
int WaitSerialChar(int seconds);

int ElapsedMinutes();
int TimeLeft();

void SaveScreen(int left, int top, int right, int bottom, uint8_t* buffer);
void RestoreScreen(int left, int top, int right, int bottom, const uint8_t* buffer);

// Blocks until local or caller input may be waiting, a signal arrives or
// `ms` pass. Shows the local screen first.
void DoorWaitInput(int ms);
