// A fresh door for a unit test: initial caller data, no escape sequence
// open (neither in the local interpreter nor in the keys of either end), the
// status line's caller view with no drawing remembered, a blank screen with
// the game's 23-row window.
#pragma once
#include "door/ansi.h"
#include "door/caller.h"
#include "door/cursorkeys.h"
#include "door/status.h"
#include "platform/screen.h"

inline void DoorTestReset() {
    CallerReset();
    DoorStatusLineReset();
    AnsiReset();
    CursorKeysReset();
    ScreenReset();
    ScreenSetWindow(1, 1, 80, 23);
}
