// Whether the caller may play today, and the date arithmetic behind it.
#pragma once
#include <string>

void CheckAllowance();
[[noreturn]] void ShowDailyLimit();
[[noreturn]] void ShowOutOfMoney();
// Today's date as MM/DD/YY.
std::string DateText();
