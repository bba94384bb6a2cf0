// The screen and prompt helpers every game screen is built from. In RIP mode
// the game builds its own cursor and colour sequences; otherwise the door kit
// does (and sends nothing while the caller's ANSI is off).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void GameGotoXY(int col, int row);
void GameSetColor(int foreground, int background);
// The sequence GameSetColor sends in RIP mode.
std::string RipColorSequence(int foreground, int background);
void ShowAt(int col, int row, int foreground, int background, std::string_view text);
// Writes the prompt with its [Y]es / [N]o, flushes type-ahead, waits for Y or N.
bool AskYesNo(std::string_view prompt, int col, int row, int promptColour, int keyColour, int background);
char AskContinue();  // 'C' (also for Enter), 'S' or 'N'
// Waits without looking at keys, carrier or time.
void WaitMs(uint16_t ms);
// Flushes type-ahead, then waits until `ms` pass or a key arrives; that key
// is left waiting for the next reader.
void WaitMsOrKey(int16_t ms);
// Pages a text file: `linesPerPage` lines, then [C]ontinue, [S]top, [N]onstop.
// A missing file shows only the prompt.
void ShowTextFile(const std::string& name, int16_t linesPerPage);
std::string WithCommas(int32_t value);
std::string OrdinalSuffix(int16_t day);
// The boxed message for a fatal condition of the game's own; ends with exit 2.
[[noreturn]] void ShowErrorBox(std::string_view message);
void ShowReturningLine();
// Throws away every key already waiting.
void FlushKeys();
// Reads keys (flushing type-ahead first) until one of `accepted` comes,
// upper-cased; returns it.
char AskKey(std::string_view accepted);

// The clock and the two waits behind WaitMs and WaitMsOrKey, replaceable so
// tests need not sleep. `sleep` ignores input; `waitInput` may return early
// when input may be waiting. nullptr restores the host's.
struct GameWaitOps {
    int64_t (*now)();
    void (*sleep)(int ms);
    void (*waitInput)(int ms);
};
void SetGameWaitOps(const GameWaitOps* ops);
