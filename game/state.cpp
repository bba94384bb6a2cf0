/*
 * Defines the single Game object that the game code shares.
 */
#include "game/state.h"

GameState Game;

void GameStateReset() { Game = GameState{}; }
