// The Keno board screen: the static picture, the cell geometry, the cell
// state colours and the panel fields.
#pragma once
#include <string>
#include <vector>

constexpr int kCostPerGame = 5;

// The picture, cleared first, then sent line by line; ends at column 1 of
// row 23 in white on green.
void DrawBoard();
// The picture with the header fields, the picking hint and the picked spots
// (no cursor).
void RedrawBoard();

// Screen column and row of board number n (1..80).
int SpotColumn(int n);
int SpotRow(int n);

// Writes number n's two-character cell in a colour.
void ShowSpot(int n, int foreground, int background);

void ShowMoney();
void ShowGameNumber();
void ShowCostPerGame();
void ShowPlayDay();
// Game number, cost per game, money and play day.
void ShowHeaderFields();

void ShowPickedSpots();
void MoveSpotCursor(int oldSpot, int newSpot);
void ClearSpotMarks();
void ClearMessageArea();
void ShowDrawResult();
// Two centred lines in the message area, the bell, a pause of up to two
// seconds that a key cuts short, then the two lines blanked.
void ShowEventMessage(const std::string& first, const std::string& second);

// The lines DrawBoard sends with DoorWriteLn (benchmarks and tests).
const std::vector<std::string>& BoardLines();
