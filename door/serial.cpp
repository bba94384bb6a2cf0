// The caller's serial line. The kernel's driver owns the UART and its
// interrupt: termios gives the speed and format, raw mode, CTS flow control
// (CRTSCTS) and XON/XOFF (IXON|IXANY: the kernel holds output after an XOFF
// until an XON or any other byte, and keeps both bytes out of the input).
// Received bytes move from the device into the link's 1024-byte buffer.
#include "door/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/caller.h"
#include "door/link.h"
#include "door/messages.h"
#include "door/options.h"
#include "door/serial_rate.h"
#include "door/signals.h"
#include "platform/clock.h"
#include "platform/fatal.h"

namespace {

struct SerialState {
    int fd = -1;
    bool open = false;
    bool modemLines = false;  // the device answers TIOCMGET (a real UART)
    bool hungUp = false;      // end of file, EIO or POLLHUP seen
    std::string device;
    struct termios original {};
    struct termios handBack {};  // `original` without hang-up on close
};

SerialState Serial;

// 2160 ticks of the PC clock (18.2 a second): about two minutes.
constexpr int64_t kSendBudgetMs = 2160 * 10000 / 182;
// How long the close waits for queued output to reach the caller.
constexpr int64_t kDrainMs = 2000;

void CloseDevice();

// The device goes back as it was found (DTR kept), then the program ends.
[[noreturn]] void SerialFail(const std::string& text) {
    if (Serial.open) {
        CloseDevice();
        LinkAttach(nullptr);
    } else if (Serial.fd >= 0) {
        close(Serial.fd);
    }
    Serial = SerialState{};
    DoorStartupMessage(text);
    EndProgram(0);
}

std::string ErrnoText(int err) { return std::strerror(err); }

bool ModemBits(int& bits) { return Serial.modemLines && ioctl(Serial.fd, TIOCMGET, &bits) == 0; }

// Output is held by the modem (CTS low); only then does the budget run.
bool CtsHeld() {
    int bits = 0;
    return ModemBits(bits) && !(bits & TIOCM_CTS);
}

bool PollHangUp() {
    struct pollfd p {Serial.fd, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) Serial.hungUp = true;
    return Serial.hungUp;
}

bool CarrierNow() {
    if (!Serial.open || Serial.hungUp) return false;
    if (PollHangUp()) return false;
    int bits = 0;
    if (Serial.modemLines) {
        if (ModemBits(bits)) return (bits & TIOCM_CD) != 0;
        if (errno == EIO) Serial.hungUp = true;
        return !Serial.hungUp;
    }
    return true;
}

void Pump() {
    if (!Serial.open || Serial.hungUp) return;
    uint8_t chunk[4096];
    // Bounded, so a flooding caller cannot keep the door in here.
    for (int round = 0; round < 16; ++round) {
        ssize_t n = read(Serial.fd, chunk, sizeof chunk);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) LinkStore(chunk[i]);
            continue;
        }
        if (n == 0) {
            Serial.hungUp = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Serial.hungUp = true;
        }
        break;
    }
}

// Waits up to a second for room in the device. False when the caller is
// gone or a signal wants the program to end: the rest is not sent then.
bool WaitForRoom() {
    struct pollfd p {Serial.fd, POLLOUT, 0};
    int r = poll(&p, 1, 1000);
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        Serial.hungUp = true;
        return false;
    }
    if (PendingSignal != 0) return false;
    return CarrierNow();
}

void Send(const uint8_t* data, size_t length) {
    if (!Serial.open || Serial.hungUp) return;
    size_t pos = 0;
    int64_t heldSince = -1;  // when CTS began holding the byte at `pos`
    while (pos < length) {
        ssize_t n = write(Serial.fd, data + pos, length - pos);
        if (n > 0) {
            pos += static_cast<size_t>(n);
            heldSince = -1;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Serial.hungUp = true;  // EIO: the other end has gone
            return;
        }
        // Held by XOFF (no time limit while carrier lasts) or by CTS (the
        // byte is dropped when the budget is spent; the next gets a new one).
        if (!WaitForRoom()) return;
        if (!CtsHeld()) {
            heldSince = -1;
        } else if (heldSince < 0) {
            heldSince = MonotonicMs();
        } else if (MonotonicMs() - heldSince >= kSendBudgetMs) {
            ++pos;
            heldSince = -1;
        }
    }
}

int PollFd() { return Serial.open && !Serial.hungUp ? Serial.fd : -1; }

void CloseDevice() {
    if (!Serial.open) return;
    // Let what is queued (the closing screen) reach the caller, within reason.
    int64_t until = MonotonicMs() + kDrainMs;
    int queued = 0;
    while (!Serial.hungUp && ioctl(Serial.fd, TIOCOUTQ, &queued) == 0 && queued > 0 && MonotonicMs() < until) {
        if (!CarrierNow()) break;
        SleepMs(20);
    }
    // Output a caller still holds with XOFF would make the close itself wait.
    if (ioctl(Serial.fd, TIOCOUTQ, &queued) != 0 || queued > 0) tcflush(Serial.fd, TCOFLUSH);
    tcsetattr(Serial.fd, TCSANOW, &Serial.handBack);
    close(Serial.fd);
    Serial = SerialState{};
}

const LinkOps kSerialOps{Send, Pump, CarrierNow, PollFd, CloseDevice};

// The rate a PC UART gives for a speed: the divisor is 115200 / speed, so
// 33600 runs at 38400. Faster adapters take their speed as it is.
int32_t UartRate(int32_t speed) {
    if (speed <= 0 || speed > 115200) return speed;
    return 115200 / (115200 / speed);
}

speed_t StandardRate(int32_t rate) {
    static const struct {
        int32_t rate;
        speed_t code;
    } kRates[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
                  {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                  {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                  {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                  {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (const auto& r : kRates)
        if (r.rate == rate) return r.code;
    return B0;
}

}  // namespace

void SerialOpen(int port) {
    // A local caller (speed 0, as a drop file writes for a sysop logged on
    // at the console) never opens the port, so a missing device cannot keep
    // the sysop out.
    if (Serial.open || port < 1 || port > 4 || !CallerIsRemote()) return;
    const char* named = DoorOption("port");
    std::string device = named && *named ? named : "/dev/ttyS" + std::to_string(port - 1);
    SerialOpenDevice(device);
}

void SerialOpenDevice(const std::string& device) {
    if (Serial.open) return;
    Serial = SerialState{};
    Serial.device = device;
    Serial.fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Serial.fd < 0) SerialFail("ERROR: Cannot open " + device + ": " + ErrnoText(errno) + "!");
    if (!isatty(Serial.fd)) SerialFail("ERROR: " + device + " is not a serial port!");
    if (tcgetattr(Serial.fd, &Serial.original) != 0)
        SerialFail("ERROR: Cannot set up " + device + ": " + ErrnoText(errno) + "!");

    // The BBS gets its settings back, but never with hang-up on close: DTR
    // stays raised and the modem keeps the call.
    Serial.handBack = Serial.original;
    Serial.handBack.c_cflag &= ~HUPCL;

    struct termios t = Serial.original;
    cfmakeraw(&t);
    t.c_iflag |= IXON | IXANY;
    t.c_iflag &= ~IXOFF;
    t.c_cflag |= CREAD | CRTSCTS;
    t.c_cflag &= ~(HUPCL | CLOCAL | CSTOPB | PARENB);
    // VMIN 1: with O_NONBLOCK an empty line reads as EAGAIN, so a read of 0
    // bytes can only mean the line hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(Serial.fd, TCSANOW, &t) != 0)
        SerialFail("ERROR: Cannot set up " + device + ": " + ErrnoText(errno) + "!");

    int bits = 0;
    Serial.modemLines = ioctl(Serial.fd, TIOCMGET, &bits) == 0;
    if (Serial.modemLines) {
        int raise = TIOCM_DTR | TIOCM_RTS;
        ioctl(Serial.fd, TIOCMBIS, &raise);
    }
    Serial.open = true;
    LinkAttach(&kSerialOps);
}

void SerialClose() {
    if (!Serial.open) return;
    CloseDevice();
    LinkAttach(nullptr);
}

bool SerialIsOpen() { return Serial.open; }

void SerialSetLine(int32_t speed, int dataBits, int parity, int stopBits) {
    if (!Serial.open) return;
    SerialSetSpeed(speed);
    SerialSetFormat(dataBits, parity, stopBits);
}

void SerialSetSpeed(int32_t speed) {
    if (!Serial.open || speed == 0) return;
    int32_t rate = UartRate(speed);
    speed_t code = StandardRate(rate);
    bool done = false;
    if (code != B0) {
        struct termios t {};
        done = tcgetattr(Serial.fd, &t) == 0 && cfsetispeed(&t, code) == 0 && cfsetospeed(&t, code) == 0 &&
               tcsetattr(Serial.fd, TCSANOW, &t) == 0;
    } else if (rate > 0) {
        done = SerialSetCustomRate(Serial.fd, rate);
    }
    if (!done) SerialFail("ERROR: Serial port " + Serial.device + " cannot run at " + std::to_string(speed) + " bps!");
}

void SerialSetFormat(int dataBits, int parity, int stopBits) {
    if (!Serial.open || dataBits < 5 || dataBits > 8 || parity < 0 || parity > 2 || stopBits < 1 || stopBits > 2)
        return;
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    struct termios t {};
    if (tcgetattr(Serial.fd, &t) != 0) SerialFail("ERROR: Cannot set up " + Serial.device + "!");
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= kSizes[dataBits - 5];
    if (parity == 1) t.c_cflag |= PARENB;
    if (parity == 2) t.c_cflag |= PARENB | PARODD;
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    if (tcsetattr(Serial.fd, TCSANOW, &t) != 0)
        SerialFail("ERROR: Cannot set up " + Serial.device + ": " + ErrnoText(errno) + "!");
}

// The kernel's UART driver programs the FIFO and its trigger level itself;
// there is nothing for a program to set.
void SerialSetFifo(int) {}

int32_t SerialLineRate() { return Serial.open ? SerialRateOf(Serial.fd) : -1; }

bool SerialCharReady() { return Serial.open && LinkCharReady(); }

int SerialReadChar() { return Serial.open ? LinkReadChar() : 255; }

bool SerialCarrier() {
    Pump();
    return CarrierNow();
}

void SerialSendChar(uint8_t byte) { Send(&byte, 1); }

void SerialSendText(const std::string& text) {
    Send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void SerialRestoreFromSignal() {
    if (Serial.open) tcsetattr(Serial.fd, TCSANOW, &Serial.handBack);
}
