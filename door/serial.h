// The serial link on a host serial device, as a link backend.
#pragma once
#include <cstdint>
#include <string>

void SerialOpen(int port);
void SerialClose();
void SerialSetLine(int32_t speed, int dataBits, int parity, int stopBits);
void SerialSetSpeed(int32_t speed);
void SerialSetFormat(int dataBits, int parity, int stopBits);
void SerialSetFifo(int trigger);
bool SerialCharReady();
int SerialReadChar();
bool SerialCarrier();
void SerialSendChar(uint8_t byte);
void SerialSendText(const std::string& text);
