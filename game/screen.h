// The screen and prompt helpers every game screen is built from.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void GameGotoXY(int col, int row);
void GameSetColor(int foreground, int background);
void ShowAt(int col, int row, int foreground, int background, std::string_view text);
bool AskYesNo(std::string_view prompt, int col, int row, int promptColour, int keyColour, int background);
char AskContinue();  // 'C', 'S' or 'N'
void WaitMs(uint16_t ms);
void WaitMsOrKey(int16_t ms);
void ShowTextFile(const std::string& name, int16_t linesPerPage);
std::string WithCommas(int32_t value);
std::string OrdinalSuffix(int16_t day);
[[noreturn]] void ShowErrorBox(std::string_view message);
void ShowReturningLine();
// Throws away every key already waiting.
void FlushKeys();
