// The sysop console's messages between a door and its watcher, on the
// node's Unix-domain socket. Every message is a frame: a type byte, the
// payload's length (16 bits, little-endian) and the payload. Numbers are
// little-endian; a text is its bytes (a text that ends a payload) or a length
// byte and its bytes.
//
// Door to watcher: a hello with the node's facts when a watcher connects (or
// a refusal), then, once it attaches, the screen's rows (whole on attach,
// the changed cells after), the cursor, the request to run the shell, and
// the end with its reason. Watcher to door: the attach (taking over from
// another watcher or not), PC key codes, the shell's end.
#pragma once
#include <cstdint>
#include <string>

#include "platform/screen.h"

enum ConsoleMessageType : uint8_t {
    kMsgHello = 1,
    kMsgRefused = 2,
    kMsgRow = 3,
    kMsgCursor = 4,
    kMsgShell = 5,
    kMsgEnd = 6,
    kMsgAttach = 16,
    kMsgKey = 17,
    kMsgShellDone = 18,
};

constexpr uint8_t kConsoleWireVersion = 1;

struct ConsoleFrame {
    uint8_t type = 0;
    std::string payload;
};

enum class FrameStatus {
    kIncomplete,  // more bytes are needed
    kFrame,       // a whole frame was taken off the buffer
    kBad,         // an unknown type or a length no message of that type has
};

// Takes the first whole frame off the front of `buffer`.
FrameStatus TakeFrame(std::string& buffer, ConsoleFrame& frame);
std::string EncodeFrame(uint8_t type, const std::string& payload);

struct HelloMessage {
    uint8_t version = kConsoleWireVersion;
    int16_t node = 0;
    int32_t doorPid = 0;
    uint32_t doorUid = 0;
    int16_t timeOn = 0;    // minutes
    int16_t timeLeft = 0;  // minutes
    int64_t since = 0;     // when the visit began, seconds since the epoch
    int32_t watcherPid = 0;  // the watcher attached now, 0 for none
    uint32_t watcherUid = 0;
    std::string caller;    // at most 255 bytes
};

// The status line folded into one row (platform/screen.h) travels as the
// row after the screen's last.
constexpr uint8_t kFoldedStatusRow = kScreenRows + 1;

// Cells of one screen row from column `col` on (1-based).
struct RowMessage {
    uint8_t row = 1;
    uint8_t col = 1;
    uint8_t count = 0;
    ScreenCell cells[kScreenCols] = {};
};

struct CursorMessage {
    uint8_t col = 1, row = 1;
};

struct KeyMessage {
    uint8_t ch = 0;    // an ordinary key, or 0 for an extended one
    uint8_t scan = 0;  // the extended key's scan code
};

struct AttachMessage {
    bool takeOver = false;  // replace the watcher attached now
};

struct EndMessage {
    int16_t code = 0;    // the door's exit code
    std::string reason;  // at most 255 bytes
};

std::string EncodeHello(const HelloMessage& m);
std::string EncodeRow(const RowMessage& m);
std::string EncodeCursor(const CursorMessage& m);
std::string EncodeKey(const KeyMessage& m);
std::string EncodeAttach(const AttachMessage& m);
std::string EncodeEnd(const EndMessage& m);
// A refusal's text is its whole payload.
std::string EncodeRefused(const std::string& text);

// Each false for a payload that is not a whole message of its type (cells
// past column 80, a row outside 1..26, a text longer than its room, bytes
// left over).
bool DecodeHello(const std::string& payload, HelloMessage& m);
bool DecodeRow(const std::string& payload, RowMessage& m);
bool DecodeCursor(const std::string& payload, CursorMessage& m);
bool DecodeKey(const std::string& payload, KeyMessage& m);
bool DecodeAttach(const std::string& payload, AttachMessage& m);
bool DecodeEnd(const std::string& payload, EndMessage& m);
