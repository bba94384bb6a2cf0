// The serial link on a host serial device (termios), as a link backend: once
// open, the console reaches the caller through door/link.h.
#pragma once
#include <cstdint>
#include <string>

// Port 1..4 opens /dev/ttyS{port-1}, or the device named by --port=DEVICE.
// Nothing happens when a port is open already or the number is outside 1..4.
// A device that cannot be opened or set up ends the program (exit 0) with a
// line on the local screen; the caller's line stays up.
void SerialOpen(int port);
// Opens `device` as the caller's line (SerialOpen chooses the device).
void SerialOpenDevice(const std::string& device);
// Waits briefly for queued output, gives the device back as it was found,
// with DTR left raised so the modem keeps the call. Nothing when closed.
void SerialClose();
bool SerialIsOpen();
// Async-signal-safe, for the crash path: the device's settings as it was
// found (DTR kept), nothing else.
void SerialRestoreFromSignal();

// Only while open. SerialSetSpeed(0) leaves the speed alone; a speed the
// device refuses ends the program with a line on the local screen.
void SerialSetLine(int32_t speed, int dataBits, int parity, int stopBits);
void SerialSetSpeed(int32_t speed);
// Data bits 5..8, parity 0 none / 1 even / 2 odd, stop bits 1 or 2; any value
// out of range changes nothing.
void SerialSetFormat(int dataBits, int parity, int stopBits);
void SerialSetFifo(int trigger);
// The speed the open line runs at, -1 when closed.
int32_t SerialLineRate();

bool SerialCharReady();
int SerialReadChar();  // 255 when nothing waits
bool SerialCarrier();
void SerialSendChar(uint8_t byte);
void SerialSendText(const std::string& text);
