// The door kit's own lines on the local screen: the start-up errors and the
// local logon's prompts. They go to the local screen only (the caller's line
// is not open yet), and the errors are kept as last words, written again on
// standard error once the terminal is restored, so the sysop can still read
// them after the end.
#pragma once
#include <string>
#include <vector>

// The text and a line end, shown at once.
void DoorLocalLine(const std::string& text);
// Writes a start-up message: two bells, character 254, a blank, the text and
// a line end, on the local screen only.
void DoorStartupMessage(const std::string& text);

// Lines shown on the local screen at the end (start-up errors, the report),
// written again on standard error once the terminal is restored.
void RememberLastWords(const std::string& line);
const std::vector<std::string>& LastWords();
void ForgetLastWords();
