// The local ANSI interpreter and the colour sequences the door sends. The
// interpreter draws into the screen model (platform/screen.h): cursor moves
// (ESC[A B C D H F s u), clears (ESC[2J, ESC[K, form feed), colours (ESC[m),
// a destructive backspace and tab stops every eight columns; anything it
// does not know is dropped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr char kEsc = 27;

// Feeds text to the interpreter: the local screen only.
void LocalInterpret(std::string_view text);
// Back to no sequence open and the saved cursor at 1, 1 (tests).
void AnsiReset();

// Only ANSI-BBS terminals home the cursor on ESC[2J; xterm-type terminals
// (and the converting layers of BBS packages) clear in place, so every ANSI
// clear names the home position too.
inline constexpr std::string_view kAnsiClear = "\x1b[2J\x1b[H";

// The colour sequence for an attribute byte: ESC[0 [;5] [;1] ;3x ;4x m.
std::string ColorSequence(uint8_t attr);
