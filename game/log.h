// The per-node activity log, the debug records, and the shared text-file
// access other nodes may be reading at the same moment.
#pragma once
#include <string>
#include <string_view>

void WriteLog(bool stamped, std::string_view message);
void DebugPlayStatus();
void DebugSaveTime();
std::string TimeText();
std::string ProperCase(std::string_view text);
// "User " + proper-cased UserName + " " + rest, as most log lines begin.
std::string UserLogLine(std::string_view rest);
