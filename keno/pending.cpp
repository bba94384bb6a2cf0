// Placeholders until the real operations land; each goes when its owner's does.
#include "keno/board.h"
#include "keno/play.h"

void DrawBoard() {}
void ClearMessageArea() {}
void PlayGames() {}
