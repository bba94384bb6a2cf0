// The sysop's console: the door's own terminal, where it has one, and a
// watcher (`zavkeno --watch`) attached over the node's Unix-domain socket,
// ZAVKENO.<node>.sock in the game directory. Only the user the door runs as,
// or root, may attach; the watcher sees the local screen, status line
// included, and its keys act exactly as the local keyboard's. Nothing the
// caller sends reaches the socket. The door never waits on a watcher: one
// that stops reading is dropped.
#pragma once
#include <poll.h>

#include <string>

// The socket's name for a node, relative to the game directory.
std::string ConsoleSocketName(int node);

// Offers the console on the node's socket. A socket left by a door that died
// is replaced; when a live door holds the name, or the directory cannot take
// a socket, the door plays on without one and logs why.
void ConsoleOpen();
// Tells the watcher the end (exit code and the reason set last), closes every
// connection and removes the socket.
void ConsoleClose(int code);
// The reason the watcher is told when the door ends.
void ConsoleSetEndReason(const std::string& reason);

// Sends the watcher the screen's changes since the last call: the changed
// cells of each row and the cursor.
void ConsoleFlush();
// The descriptors a wait adds to its poll (the socket, the connections):
// fills at most kConsolePollFds entries and returns how many.
constexpr int kConsolePollFds = 6;
int ConsolePollFds(pollfd* fds);
// Accepts, reads and sends whatever is waiting, never blocking.
void ConsoleService();

// The sysop's keys, from the door's own terminal or from the watcher: the
// byte stream of TermReadKeyByte (an ordinary character, or 0 followed by the
// scan code; -1 when nothing waits).
bool LocalKeyWaiting();
int LocalReadKeyByte();
// The last key came from the watcher (so its chat or shell belongs there).
bool LastKeyFromWatcher();
bool WatcherAttached();
// Asks the watcher to run the shell on its terminal; false when no watcher
// is attached. The shell runs until it ends there or that watcher goes.
bool ConsoleStartShell();
bool ConsoleShellRunning();

// Where the console's log lines go once the log is ready; lines from before
// wait until then. nullptr drops them.
void ConsoleSetLogWriter(void (*write)(const std::string& line));
// Closes everything without a word to the watcher and forgets the state (tests).
void ConsoleReset();
