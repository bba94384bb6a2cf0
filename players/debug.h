// The debug records of the activity log: the caller's record with the values
// that decide play, written only while DebugEnabled (independently of
// LogEnabled).
#pragma once

// Before the allowance decision returns or turns the caller away.
void DebugPlayStatus();
// Whenever the caller's record is about to be saved.
void DebugSaveTime();
