// The Keno board screen.
#pragma once

void DrawBoard();
void ClearMessageArea();
