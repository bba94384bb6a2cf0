// The per-node activity log. The file is opened and closed around every
// line, so an abrupt end loses nothing already logged. Text files other
// nodes may share are in game/textfile.h.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// One line (stamped with the date and time when `stamped`), only while
// LogEnabled. A failure to write ends the program with its run-time error.
void WriteLog(bool stamped, std::string_view message);
// Lines as they stand, unstamped, in one opening of the file, whether or not
// LogEnabled is set (the debug records). A failure to write ends the program.
void WriteLogLines(const std::vector<std::string>& lines);

// Time of day as the log stamps it: "24:07:09 a.m." at midnight, " 1:00:00 p.m."
// in the afternoon.
std::string TimeText();
std::string TimeTextAt(int hour, int minute, int second);
std::string ProperCase(std::string_view text);
// "User " + proper-cased UserName + " " + rest, as most log lines begin.
std::string UserLogLine(std::string_view rest);
