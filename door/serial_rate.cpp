// Line speeds that have no B-constant (14400, 28800, ...) go through the
// kernel's termios2 interface. It cannot share a file with <termios.h>, whose
// struct termios has another layout.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "door/serial_rate.h"

bool SerialSetCustomRate(int fd, int32_t rate) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = t.c_ospeed = static_cast<speed_t>(rate);
    return ioctl(fd, TCSETS2, &t) == 0;
}

int32_t SerialRateOf(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    return static_cast<int32_t>(t.c_ospeed);
}
