// A fresh door for a unit test: initial caller data, no escape sequence
// open (neither in the local interpreter nor in the keys of either end), a
// blank screen with the game's 23-row window.
#pragma once
#include "door/ansi.h"
#include "door/caller.h"
#include "door/cursorkeys.h"
#include "platform/screen.h"

inline void DoorTestReset() {
    CallerReset();
    AnsiReset();
    CursorKeysReset();
    ScreenReset();
    ScreenSetWindow(1, 1, 80, 23);
}
