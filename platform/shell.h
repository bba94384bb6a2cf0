// The sysop's command interpreter: COMSPEC when it is set, else SHELL, else
// /bin/sh, run on this process's terminal with an empty command line.
#pragma once

const char* CommandInterpreter();
// Runs it and waits for it to end. This process ignores the terminal's
// interrupt keys meanwhile (the child gets them) and takes the terminal back
// afterwards. Returns at once when it cannot be started.
void RunCommandInterpreter();
