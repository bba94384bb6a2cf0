// The sysop's keys on the local keyboard: time for the caller, the end of
// the door, the status line's help, chat and the shell.
#pragma once
#include <cstdint>

// On while a chat runs (a second F10 is ignored then).
extern bool InChat;

// Reads one local key: an ordinary key is returned; an extended key runs its
// sysop command (if any) and gives 0. One that is no sysop command leaves
// its scan code in `otherScan` when that is given.
int SysopKey(uint8_t* otherScan = nullptr);
void DoorChat();
void DoorShell();
