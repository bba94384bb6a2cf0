// The sysop's side of the local screen: the status line, the function keys,
// chat and the shell.
#pragma once

extern bool StatusHelp;
extern bool InChat;

// Draws rows 24-25; `full` clears them first.
void DoorStatusLine(bool full);
// Reads one local key: an ordinary key is returned; an extended key runs its
// sysop command (if any) and gives 0.
int SysopKey();
void DoorChat();
void DoorShell();
