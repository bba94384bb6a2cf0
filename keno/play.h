// A run of Keno games: picking, the draw, payouts, jackpot and money events.
#pragma once

void PlayGames();
