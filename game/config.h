// Configuration lines 6 to 12.
#pragma once
#include <string>

// Reads lines 6 to 12 of the configuration file named on the command line
// into Game; a bad line ends the program through ShowErrorBox.
void ReadGameConfig();
// Same, from a given file (tests).
void ReadGameConfigFrom(const std::string& path);
