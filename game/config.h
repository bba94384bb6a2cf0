// Configuration lines 6 to 12: the game's own settings.
#pragma once
#include <string>

// Reads lines 6 to 12 of the configuration file named on the command line
// into Game; the first bad line in file order ends the program through
// ShowErrorBox with its "Config File Error! - " message.
void ReadGameConfig();
// Same, from a given file (tests).
void ReadGameConfigFrom(const std::string& path);
