/*
 * Stands between the game and whichever backend carries the caller, holding received bytes in a
 * ring buffer. Pumping makes the backend read its line and put bytes in through LinkStore; the
 * reading functions take them out. With no backend, sends do nothing and carrier counts as
 * present.
 */
#include "door/link.h"

namespace {

struct LinkState {
    // Not owned: the table must outlive the attachment.
    const LinkOps* ops = nullptr;
    uint8_t buffer[1024];
    uint16_t readIndex = 0;
    uint16_t writeIndex = 0;
};

LinkState Link;

}  // namespace

void LinkAttach(const LinkOps* ops) {
    Link.ops = ops;
    Link.readIndex = Link.writeIndex = 0;
}

bool LinkAttached() { return Link.ops != nullptr; }

void LinkSend(const uint8_t* data, size_t length) {
    if (Link.ops && length > 0) Link.ops->send(data, length);
}

bool LinkCarrier() {
    if (!Link.ops) return true;
    // Pumped first, so a hang-up that is only now visible counts.
    Link.ops->pump();
    return Link.ops->carrier();
}

int LinkPollFd() { return Link.ops ? Link.ops->pollFd() : -1; }

void LinkClose() {
    if (Link.ops) Link.ops->close();
    Link.ops = nullptr;
}

void LinkStore(uint8_t byte) {
    // One slot stays free so that equal indices always mean empty: 1023 bytes fit, and further
    // ones are dropped.
    uint16_t next = (Link.writeIndex + 1) % 1024;
    if (next == Link.readIndex) return;
    Link.buffer[Link.writeIndex] = byte;
    Link.writeIndex = next;
}

void LinkPump() {
    if (Link.ops) Link.ops->pump();
}

bool LinkCharReady() {
    LinkPump();
    return Link.readIndex != Link.writeIndex;
}

int LinkReadChar() {
    if (Link.readIndex == Link.writeIndex) LinkPump();
    // A real byte 255 looks the same, so ask LinkCharReady first.
    if (Link.readIndex == Link.writeIndex) return 255;
    uint8_t b = Link.buffer[Link.readIndex];
    Link.readIndex = (Link.readIndex + 1) % 1024;
    return b;
}

void LinkFlushInput() {
    LinkPump();
    Link.readIndex = Link.writeIndex;
}

size_t LinkTakeInput(uint8_t* out, size_t room) {
    LinkPump();
    size_t n = 0;
    for (; n < room && Link.readIndex != Link.writeIndex; ++n) {
        out[n] = Link.buffer[Link.readIndex];
        Link.readIndex = (Link.readIndex + 1) % 1024;
    }
    return n;
}
