// Placeholder until the serial link lands: no port ever opens.
#include "door/serial.h"

void SerialOpen(int) {}
void SerialClose() {}
void SerialSetLine(int32_t, int, int, int) {}
void SerialSetSpeed(int32_t) {}
void SerialSetFormat(int, int, int) {}
void SerialSetFifo(int) {}
bool SerialCharReady() { return false; }
int SerialReadChar() { return 255; }
bool SerialCarrier() { return true; }
void SerialSendChar(uint8_t) {}
void SerialSendText(const std::string&) {}
