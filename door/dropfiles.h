// The drop files of the BBS packages the door understands.
#pragma once
#include <string>

// True when `type` (upper-cased already) names a known BBS type.
bool IsDropFileType(const std::string& type);
// True when `name` is one of the drop files' names, in any letter case.
bool IsDropFileName(const std::string& name);
// Reads the drop file of that type from CallerInfo.DropPath into CallerInfo
// and ComPort, or ends the program with its message (exit 0).
void ReadDropFile(const std::string& type);
