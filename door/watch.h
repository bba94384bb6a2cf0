// `zavkeno --watch[=NODE]`: the sysop's view of a node, for doors that a BBS
// runs without a terminal (or beside the door's own). Run from the game
// directory, it lists the nodes in play there (node, caller, time on, time
// left, since when) and attaches to one: the node's screen, status line
// included, drawn by the same presenter as the door's own local screen, and
// the sysop's keys sent to the door as local keys. Ctrl-] detaches and
// leaves the door playing; so does closing the watcher's terminal.
#pragma once

// Runs the watcher for a command line with --watch or --watch=NODE, already
// parsed; the exit code: 0 after a detach or the door's end, 1 when there
// is nothing to watch or the node refuses this user, 64 for a command line
// it cannot take.
int WatchMain();
