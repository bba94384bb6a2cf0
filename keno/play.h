// A run of Keno games: the draw, payouts and the jackpot.
#pragma once
#include <cstdint>
#include <string>

// Plays games of PlayDay's allowance (at least one) until they are used up,
// the caller quits or the money is gone; the last ends the program (exit 2)
// after saving.
void PlayGames();
// Fills Game.DrawnNumbers with twenty distinct numbers 1..80.
void DrawNumbers();
// Numbers both picked and drawn, 0..8.
int CountMatches();
// Shows the result, pays or charges, logs it, waits for a key.
void SettleGame();

// The payout table: the message for a number of matches, and what it wins
// (0 for a loss; eight matches win the jackpot instead).
std::string MatchMessage(int matches);
int32_t MatchWinnings(int matches);
