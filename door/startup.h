// Door start-up and shutdown: the command line, configuration lines 1 to 5,
// the local logon or the drop file, the caller's line and the local screen's
// two parts (rows 1-23 for the game, 24-25 for the status line).
#pragma once
#include <cstdint>
#include <string>

// Reads the command line, configuration lines 1 to 5 and the drop file, opens
// the link, starts the clock of the call and prepares the local screen. Ends
// the program itself on a start-up error.
void DoorInit(int argc, char** argv);

// Configuration lines 1 to 5 as the door kit takes them from the file's text.
struct DoorConfigLines {
    std::string BbsType;  // as written; compared upper-cased
    std::string DropPath;
    std::string BbsName;
    std::string SysopName;
    int32_t LockedBaud = 0;
};
// False when the locked speed is not a whole 32-bit number.
bool ParseDoorConfig(const std::string& text, DoorConfigLines& lines);
void DoorShutdown();
