// The sysop's status line on rows 24-25 of the local screen: the caller's
// name, the title, time on and left, security level and speed, or (after
// Home) the sysop's keys. Nothing of it goes to the caller.
#pragma once

// On: the key help is shown instead of the caller's data.
extern bool StatusHelp;

// Draws rows 24-25; `full` clears them first.
void DoorStatusLine(bool full);
