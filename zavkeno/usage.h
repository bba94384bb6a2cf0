// What zavkeno answers to --help and --version, on standard output.
#pragma once

void ShowUsage();
void ShowVersion();
