#include "door/link.h"

namespace {

struct LinkState {
    const LinkOps* ops = nullptr;
    uint8_t buffer[1024];
    uint16_t readIndex = 0;
    uint16_t writeIndex = 0;
};

LinkState L;

}  // namespace

void LinkAttach(const LinkOps* ops) {
    L.ops = ops;
    L.readIndex = L.writeIndex = 0;
}

bool LinkAttached() { return L.ops != nullptr; }

void LinkSend(const uint8_t* data, size_t length) {
    if (L.ops && length > 0) L.ops->send(data, length);
}

bool LinkCarrier() {
    if (!L.ops) return true;
    L.ops->pump();
    return L.ops->carrier();
}

int LinkPollFd() { return L.ops ? L.ops->pollFd() : -1; }

void LinkClose() {
    if (L.ops) L.ops->close();
    L.ops = nullptr;
}

void LinkStore(uint8_t byte) {
    uint16_t next = (L.writeIndex + 1) % 1024;
    if (next == L.readIndex) return;
    L.buffer[L.writeIndex] = byte;
    L.writeIndex = next;
}

void LinkPump() {
    if (L.ops) L.ops->pump();
}

bool LinkCharReady() {
    LinkPump();
    return L.readIndex != L.writeIndex;
}

int LinkReadChar() {
    if (L.readIndex == L.writeIndex) LinkPump();
    if (L.readIndex == L.writeIndex) return 255;
    uint8_t b = L.buffer[L.readIndex];
    L.readIndex = (L.readIndex + 1) % 1024;
    return b;
}

void LinkFlushInput() {
    LinkPump();
    L.readIndex = L.writeIndex;
}
