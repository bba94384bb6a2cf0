// What the caller's terminal can do, asked over the line: a local caller
// is ANSI-capable and not RIP-capable without a query.
#pragma once

// Sends the cursor-position query; true when the answer begins with ESC.
bool DoorDetectAnsi();
// Sends the RIPscrip query; true when the answer begins with "R".
bool DoorDetectRip();
