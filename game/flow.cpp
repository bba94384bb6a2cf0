// First main line: shows the kit works until the game's sequence lands.
#include "game/flow.h"

#include "door/caller.h"
#include "door/console.h"
#include "platform/fatal.h"

void BeginVisit() {}

void ShowNoAnsiScreen() { EndProgram(2); }

void GameMain() {
    CallerInfo.ProgramTitle = "ZAV Keno v1.0";
    DoorClearScreen();
    DoorWriteLn("Welcome, " + CallerInfo.FirstName + ". Press a key.");
    DoorReadKey();
    EndProgram(0);
}
