// A scripted caller for unit tests: attaches a link whose input is a given
// byte string and which records every byte sent. When the script runs out,
// the caller "hangs up" (carrier drops), which ends a key wait with exit 0.
#pragma once
#include <string>

// Makes the caller remote (BaudRate 38400 unless already set) and attaches
// the fake link with `input` waiting.
void FakeLinkStart(const std::string& input);
// Queues more caller input.
void FakeLinkType(const std::string& input);
// Everything sent to the caller since start (or the last take).
std::string FakeLinkTakeSent();
// Bytes the caller's terminal sends back after the next thing it receives
// (the answer to a query).
void FakeLinkAnswer(const std::string& reply);
// Whether the caller hangs up once the script is read (on by default).
void FakeLinkHangUpWhenDone(bool on);
// Carrier on or off.
void FakeLinkSetCarrier(bool on);
// Detaches and makes the caller local again.
void FakeLinkStop();
