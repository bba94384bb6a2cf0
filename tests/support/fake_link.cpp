/*
 * Plays a remote caller from one shared state, `F`. Scripted input waits in `pending` until the
 * pump hands it to the link through LinkStore, while bytes going out pile up in `sent` until a
 * test takes them. FakeLinkStart has to come before typing or answering, because it resets the
 * state.
 */
#include "tests/support/fake_link.h"

#include "door/caller.h"
#include "door/link.h"

namespace {

struct FakeState {
    std::string pending;
    std::string sent;
    std::string answer;
    bool carrier = true;
    bool hangUpWhenDone = true;
};

FakeState F;

void FakeSend(const uint8_t* data, size_t length) {
    F.sent.append(reinterpret_cast<const char*>(data), length);
    // The reply joins the input on the first send after it was scripted, and only then: the next
    // send finds `answer` empty.
    F.pending += F.answer;
    F.answer.clear();
}

void FakePump() {
    while (!F.pending.empty()) {
        LinkStore(static_cast<uint8_t>(F.pending[0]));
        F.pending.erase(0, 1);
    }
}

// The caller hangs up once everything scripted has been read.
bool FakeCarrier() {
    if (!F.carrier) return false;
    return !F.hangUpWhenDone || !F.pending.empty() || !F.answer.empty() || LinkCharReady();
}
int FakePollFd() { return -1; }
void FakeClose() {}

const LinkOps kFakeOps{FakeSend, FakePump, FakeCarrier, FakePollFd, FakeClose};

}  // namespace

void FakeLinkStart(const std::string& input) {
    F = FakeState{};
    F.pending = input;
    if (CallerInfo.BaudRate == 0) CallerInfo.BaudRate = 38400;
    LinkAttach(&kFakeOps);
}

void FakeLinkType(const std::string& input) { F.pending += input; }

std::string FakeLinkTakeSent() {
    std::string s;
    s.swap(F.sent);
    return s;
}

void FakeLinkAnswer(const std::string& reply) { F.answer += reply; }

void FakeLinkHangUpWhenDone(bool on) { F.hangUpWhenDone = on; }

void FakeLinkSetCarrier(bool on) { F.carrier = on; }

void FakeLinkStop() {
    LinkAttach(nullptr);
    CallerInfo.BaudRate = 0;
    F = FakeState{};
}
