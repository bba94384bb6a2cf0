// Callers a BBS hands over on standard input and output, or on an inherited
// connected socket (raw, or carrying telnet), as link backends.
#pragma once

// Opens the link the options (or DOOR32.SYS) ask for; ends the program with a
// start-up message when the descriptor is unusable.
void HostLinkOpen();
// The open line DOOR32.SYS hands over: a socket, or (comm type 1) the
// descriptor of a serial device. Options on the command line win.
void SetDropFileHandle(int fd, bool socket);
// Async-signal-safe, for the crash path: a terminal line made raw gets its
// settings back, nothing else.
void HostLinkRestoreFromSignal();
