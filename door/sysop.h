// The sysop's keys on the local keyboard: time for the caller, the end of
// the door, the status line's help, chat and the shell.
#pragma once

// On while a chat runs (a second F10 is ignored then).
extern bool InChat;

// Reads one local key: an ordinary key is returned; an extended key runs its
// sysop command (if any) and gives 0.
int SysopKey();
void DoorChat();
void DoorShell();
