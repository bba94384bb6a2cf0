// Spot picking: the caller's eight spots, by hand or by the computer.
#pragma once

// Returns with eight spots in Game.PickedSpots, or with Game.Done set when
// the caller quit.
void PickSpots();
// Replaces Game.PickedSpots with eight distinct random numbers 1..80.
void ComputerPick();
// The cursor after a movement key: 8 up, 2 down (both wrap between the top
// and bottom rows in the same column), 4 left, 6 right (both run through the
// numbers and wrap between 1 and 80). Other keys leave it where it is.
int NextSpotCursor(int cursor, int key);
