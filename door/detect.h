// What the caller's terminal can do, asked over the line: a local caller
// is ANSI-capable and not RIP-capable without a query.
#pragma once

// Sends the RIPscrip query with the cursor-position query right behind it;
// true when the answer begins with "R". The cursor report ends the wait
// early: no RIPscrip answer comes after it.
bool DoorDetectRip();
// True when the answer to the cursor-position query begins with ESC. Right
// after DoorDetectRip it reads the answer to the query sent there; otherwise
// it sends the query itself.
bool DoorDetectAnsi();
