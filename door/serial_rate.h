// Line speeds through the kernel's termios2 interface, for the serial link
// only. A file of their own: the kernel's struct termios clashes with the one
// of <termios.h>.
#pragma once
#include <cstdint>

// Sets any rate the driver takes (14400, 28800, ...); false when it refuses.
bool SerialSetCustomRate(int fd, int32_t rate);
// The rate the line runs at, -1 when it cannot be read.
int32_t SerialRateOf(int fd);
