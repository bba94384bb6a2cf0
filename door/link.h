// The caller's end of the line, behind a small interface so the serial port,
// standard I/O and an inherited socket can all carry it. The 1024-byte receive
// buffer is shared: backends move arrived bytes into it with LinkStore.
#pragma once
#include <cstddef>
#include <cstdint>

struct LinkOps {
    // Sends bytes in order, as few write calls as the device takes; a byte that
    // cannot go within the two-minute budget is dropped.
    void (*send)(const uint8_t* data, size_t length);
    // Moves whatever has arrived into the receive buffer without blocking.
    // Notices hang-up (end of file, EIO, POLLHUP) for carrier().
    void (*pump)();
    // Carrier present.
    bool (*carrier)();
    // Descriptor to poll for input, -1 when there is none.
    int (*pollFd)();
    // Leaves the line (DTR stays raised; a socket is not shut down).
    void (*close)();
};

// Attaches a backend (nullptr detaches). Only remote callers have one.
void LinkAttach(const LinkOps* ops);
bool LinkAttached();
void LinkSend(const uint8_t* data, size_t length);
bool LinkCarrier();
int LinkPollFd();
void LinkClose();

// Receive buffer (1024 bytes, holds 1023; when full the newest byte is dropped).
void LinkStore(uint8_t byte);
bool LinkCharReady();   // pumps, then tests the buffer
int LinkReadChar();     // next byte, 255 when empty
void LinkFlushInput();  // empties the buffer
// Pumps once, then moves up to `room` bytes from the buffer to `out`; the
// number moved.
size_t LinkTakeInput(uint8_t* out, size_t room);
void LinkPump();
