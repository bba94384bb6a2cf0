/*
 * Defines the single caller state shared by lookup, calendar, saving and debugging.
 */
#include "players/player.h"

PlayerState Player;

void PlayerReset() { Player = PlayerState{}; }
