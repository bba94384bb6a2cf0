// The command line: "--name=value" options may stand anywhere after the
// program's name and are taken out first; what is left are the positional
// arguments (the configuration file, then "/L" or the interrupt line).
#pragma once
#include <cstddef>
#include <string>

// Splits the command line into options and positional arguments, forgetting
// any earlier one.
void DoorParseCommandLine(int argc, char** argv);
// The value of a "--name=value" option ("" for a bare "--name"); nullptr when
// it was not given.
const char* DoorOption(const char* name);
// Positional argument `index` (0 is the first after the program's name);
// nullptr past the last.
const char* DoorArgument(size_t index);
// The configuration file's name as given on the command line ("" when none).
const std::string& DoorConfigFileName();
