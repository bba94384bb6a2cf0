/*
 * Lets the player mark eight spots with a cursor, or has the computer choose them. Each pass of
 * the loop gives BonusEvent its chance, then reads one key and acts on it. The choice is left in
 * Game.PickedSpots, and the loop ends on the eighth mark, a computer pick or Game.Done.
 */
#include "keno/pick.h"

#include "door/input.h"
#include "game/menus.h"
#include "game/prompts.h"
#include "game/state.h"
#include "keno/board.h"
#include "keno/money.h"
#include "keno/random.h"

namespace {

constexpr int kSpotsToPick = 8;
// A computer pick sets the count past eight, which ends the loop.
constexpr int kComputerPicked = 9;

int UpperKey(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

void ClearPickedSpots() {
    for (bool& picked : Game.PickedSpots) picked = false;
}

}  // namespace

// Up and down wrap within a column of the 8-wide grid: 3 goes up to 75, and 75 down to 3. Left and
// right follow number order, so 8 steps right to 9 on the next row.
int NextSpotCursor(int cursor, int key) {
    switch (key) {
    case '8': return cursor <= 8 ? cursor + 72 : cursor - 8;
    case '2': return cursor >= 73 ? cursor - 72 : cursor + 8;
    case '4': return cursor == 1 ? 80 : cursor - 1;
    case '6': return cursor == 80 ? 1 : cursor + 1;
    default: return cursor;
    }
}

void ComputerPick() { DrawDistinctNumbers(Game.PickedSpots, kSpotsToPick); }

void PickSpots() {
    ShowAt(49, 9, 15, 1, "Please choose your spots");
    ShowAt(49, 11, 15, 1, "using the 2,4,6,8 keys");
    int count = 0;
    int cursor = 1;
    ShowSpot(cursor, 15, 7);
    ClearPickedSpots();
    int lastKey = 0;
    while (count < kSpotsToPick && !Game.Done) {
        BonusEvent();
        int previous = cursor;
        FlushKeys();
        // The arrow keys move the cursor as the keypad's digits do.
        lastKey = UpperKey(DoorReadKeypadKey());
        switch (lastKey) {
        case '8':
        case '2':
        case '4':
        case '6':
            cursor = NextSpotCursor(cursor, lastKey);
            MoveSpotCursor(previous, cursor);
            break;
        case 'C':
            // Finds the cells to repaint by their flags, so it must run before ComputerPick
            // changes them.
            ClearSpotMarks();
            ComputerPick();
            ShowPickedSpots();
            count = kComputerPicked;
            break;
        case 'H':
            ViewHighScores();
            RedrawBoard();
            // RedrawBoard leaves the cursor out, so it is painted again here.
            ShowSpot(cursor, 15, 7);
            break;
        case 'I':
            ViewInstructions();
            RedrawBoard();
            ShowSpot(cursor, 15, 7);
            break;
        case 'R':
            RedrawBoard();
            ShowSpot(cursor, 15, 7);
            break;
        case 13:
        case ' ':
        case '0':
        case '5':
            // A picked spot cannot be taken back; marking it again does nothing.
            if (!Game.PickedSpots[cursor]) {
                Game.PickedSpots[cursor] = true;
                ++count;
                // This colour lasts until the cursor leaves; MoveSpotCursor then repaints the cell
                // as a plain picked spot.
                ShowSpot(cursor, 15, 11);
            }
            break;
        case 'Q': Game.Done = true; break;
        default: break;
        }
    }
    // After a computer pick the cursor's cell looks unpicked even when picked.
    if (lastKey == 'C') ShowSpot(cursor, 9, 0);
    else ShowSpot(cursor, 15, 0);
    ClearMessageArea();
}
