// Whether the caller may play today, and the screens that turn a caller
// away.
#pragma once
#include <string>

// Three outcomes: returns with NoPlayToday clear (play today), returns with
// it set (today used up, make-up days may follow), or ends the program
// (exit code 2) through ShowDailyLimit or ShowOutOfMoney.
void CheckAllowance();
[[noreturn]] void ShowDailyLimit();
[[noreturn]] void ShowOutOfMoney();
// The caller is in play on another node: one line, back to the BBS with
// exit code 2, and a log line.
[[noreturn]] void ShowAlreadyPlaying();
