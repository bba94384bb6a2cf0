/*
 * Builds the help and version texts around the name from DoorProgramName and prints them; main
 * calls in here after DoorParseCommandLine but before DoorInit, so nothing may depend on a started
 * door.
 */
#include "zavkeno/usage.h"

#include <cstdio>
#include <string>

#include "door/options.h"

void ShowUsage() {
    const std::string& name = DoorProgramName();
    std::string text = "Usage: " + name + " CONFIG-FILE [/L | IRQ] [OPTION]...\n";
    text += "   or: " + name + " [CONFIG-FILE] --watch[=NODE]\n";
    text +=
        "Runs the ZAV Keno door for one caller on one node of a BBS; the game's\n"
        "shared files are in the current directory; --watch shows the sysop a node.\n"
        "\n"
        "  /L                log a caller on at the local keyboard (no drop file)\n"
        "  IRQ               a number 0 to 15, for old batch files; changes nothing\n";
    text += DoorOptionsHelp();
    // Keep in step with main, which ends with 203 when memory runs out and 216 on other standard
    // exceptions.
    text +=
        "\n"
        "Options may stand anywhere on the line; \"--\" ends them.\n"
        "Exit codes: 0 a normal end, also carrier loss, time used up, inactivity,\n"
        "the sysop's quit key and every start-up error; 2 the caller turned away or\n"
        "a fatal game error; 64 a bad command line; any other code is the run-time\n"
        "error number shown on the sysop's screen. More in " + name + "(6).\n";
    // fputs takes the text literally, so a percent sign in it is harmless, and adds no newline of
    // its own.
    std::fputs(text.c_str(), stdout);
}

// ZAV_VERSION must be a C string, since %s reads it.
void ShowVersion() { std::printf("%s (ZAV Keno) %s\n", DoorProgramName().c_str(), ZAV_VERSION); }
