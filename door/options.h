// The command line: "--name[=value]" options may stand anywhere and are
// taken out first; what is left are the positional arguments (the
// configuration file, then "/L" or the interrupt line). A lone "--" ends
// the options. Every option the program knows stands in one table
// (options.cpp), which also gives the lines of --help.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Exit code of a command line the program cannot take (sysexits' EX_USAGE);
// the door's other codes are 0, 2 and the run-time error numbers.
constexpr int kUsageExitCode = 64;

// Splits the command line into options and positional arguments, forgetting
// any earlier one, and checks every option against the table.
void DoorParseCommandLine(int argc, char** argv);
// The program's name as started, without its directory ("zavkeno").
const std::string& DoorProgramName();
// The first option the table refuses, as one line that names it
// ("zavkeno: unknown option '--sockt=3' ..."); "" when every option is good.
const std::string& DoorCommandLineFault();
// The value of an option as given ("" for a bare "--name"); nullptr when it
// was not given. The last one counts when an option is given twice.
const char* DoorOption(const char* name);
// A number option's value (checked against its range by the parse); false
// when it was not given or has no value.
bool DoorNumberOption(const char* name, uint32_t& value);
// Positional argument `index` (0 is the first after the program's name);
// nullptr past the last.
const char* DoorArgument(size_t index);
// The configuration file's name as given on the command line ("" when none).
const std::string& DoorConfigFileName();
// One line per option of the table for --help, each under 80 columns.
std::string DoorOptionsHelp();
