// Key input, the one way the game reads: a key from the local keyboard
// (where extended keys are the sysop's commands) or from the caller, with
// the checks every key wait makes: carrier, the time left, three minutes
// without a key.
#pragma once
#include <string>

// The next key, 0..255; sysop commands run inside and give no key.
int DoorReadKey();
// The next key as DoorReadKey gives it, but the cursor keys of either end
// come as the digits of a numeric keypad (Up 8, Down 2, Left 4, Right 6),
// and an ESC and the rest of an escape sequence give nothing, however the
// sequence's bytes are spaced.
int DoorReadKeypadKey();
// A key is waiting at either end; no other checks.
bool DoorKeyPressed();
// Throws away the keys waiting at either end, the caller's in bulk (one read
// for a buffer full); the sysop's extended keys still run their commands.
// Every byte still passes the ends' key trackers.
void DoorDiscardKeys();
// A line of at most 255 characters, echoed to both ends; Enter ends it.
std::string DoorReadLine();
// The line editor of DoorReadLine with keys from `nextKey` (ordinary keys
// only) instead.
std::string DoorEditLine(int (*nextKey)());
