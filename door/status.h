// The sysop's status line on rows 24-25 of the local screen: the caller's
// name, the title, time on and left, security level and speed, or (after
// Home) the sysop's keys. Nothing of it goes to the caller.
#pragma once

// On: the key help is shown instead of the caller's data.
extern bool StatusHelp;

// Draws rows 24-25, and the same facts folded into one row for a sysop's
// terminal of fewer than 25 rows; `full` clears the two rows first.
void DoorStatusLine(bool full);
// Blanks the folded row, as the end blanks rows 24-25.
void DoorEraseFoldedStatus();
// The redraw of a key wait (not in full): skipped when the line was drawn
// less than a second ago, since its figures change by the minute and a
// caller flooding keys would otherwise have it drawn for every key.
void DoorStatusLineRefresh();
// The caller's view, and no drawing remembered (tests).
void DoorStatusLineReset();
