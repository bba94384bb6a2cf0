// The termination chain: the error report first, then DoorShutdown, then the
// terminal is restored. Every way out of zavkeno ends here.
#pragma once
#include "platform/fatal.h"

// Shows the report for a run-time fault (local screen only).
void ErrorReport(const ProgramEnd& end);
// "Program terminated with error number ..." lines for a code.
const char* ErrorText(int code);
const char* ErrorPrefix(int code);
// Runs the whole chain once and returns the exit code.
int RunTerminationChain(const ProgramEnd& end);
// Installs the signal handlers: SIGHUP is carrier loss, SIGTERM the sysop's
// quit (both only set PendingSignal); a crash signal gives the caller's line
// and the terminal back, writes the report on standard error and ends with
// its error number at once, with async-signal-safe calls only.
void InstallSignalHandlers();
// Back to the state before any end (tests and fuzz targets).
void TerminationReset();
