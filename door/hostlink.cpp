/*
 * Carries the caller's bytes over descriptors the door inherits, as a table of operations for the
 * link layer. Opening chooses and checks the descriptors, then attaches the table. Output is
 * converted to UTF-8, telnet-encoded and written, each step only if its mode is on; input is
 * undone in the opposite order and stored in the link's buffer. One shared state holds the
 * descriptors, the modes and a hang-up flag that, once set, stays set and stops reading and
 * writing. A drop file's handle has to be noted before the link is opened.
 */
#include "door/hostlink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "door/caller.h"
#include "door/codecs.h"
#include "door/link.h"
#include "door/messages.h"
#include "door/options.h"
#include "platform/clock.h"
#include "platform/fatal.h"

namespace {

// Covers a whole WriteRaw call: the deadline is set once, so partial writes do not extend it.
constexpr int kSendBudgetMs = 120000;

struct HostLinkState {
    int inFd = -1;
    int outFd = -1;
    bool socket = false;
    bool telnet = false;
    bool utf8 = false;
    bool hungUp = false;
    // True only while savedTermios holds settings that must be put back on inFd.
    bool rawSet = false;
    struct termios savedTermios {};
    int dropFileHandle = -1;
    bool dropFileSocket = false;
    // Filter and decoder live across reads, so their state carries over when a sequence is split
    // between two of them.
    TelnetFilter filter;
    Utf8Decoder decoder;
};

HostLinkState HostLink;

// Other errors leave the link up; only the rest of that write is lost.
void NoteHangUp(int err) {
    if (err == EPIPE || err == ECONNRESET || err == EIO || err == ENOTCONN || err == EBADF) HostLink.hungUp = true;
}

// Writes bytes within the budget; what cannot go in time is dropped.
void WriteRaw(const std::string& bytes) {
    size_t done = 0;
    int64_t deadline = MonotonicMs() + kSendBudgetMs;
    while (done < bytes.size() && !HostLink.hungUp) {
        struct pollfd p {HostLink.outFd, POLLOUT, 0};
        int64_t left = deadline - MonotonicMs();
        if (left <= 0) return;
        // Waits in slices of at most a second; a slice that runs out or is interrupted comes back
        // to the deadline test above.
        int r = poll(&p, 1, static_cast<int>(left > 1000 ? 1000 : left));
        if (r < 0 && errno != EINTR) return;
        if (r <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            HostLink.hungUp = true;
            return;
        }
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the
        // program. With MSG_DONTWAIT a full socket gives EAGAIN, which goes back to poll.
        ssize_t n = HostLink.socket
                        ? send(HostLink.outFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                        : write(HostLink.outFd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            NoteHangUp(errno);
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void HostSend(const uint8_t* data, size_t length) {
    std::string bytes(reinterpret_cast<const char*>(data), length);
    if (HostLink.utf8) bytes = Cp437TextToUtf8(bytes);
    // Telnet encoding comes last because it must see the bytes that really go on the wire.
    if (HostLink.telnet) bytes = TelnetEncode(bytes);
    WriteRaw(bytes);
}

void StoreIncoming(const unsigned char* data, size_t length) {
    std::string bytes;
    if (HostLink.telnet) {
        TelnetDecode(HostLink.filter, data, length, bytes);
        if (!HostLink.filter.replies.empty()) {
            std::string replies;
            // The swap empties the queue, so no reply goes out twice. WriteRaw is used because
            // replies are protocol bytes that HostSend would convert and encode again.
            replies.swap(HostLink.filter.replies);
            WriteRaw(replies);
        }
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), length);
    }
    if (HostLink.utf8) {
        std::string decoded;
        Utf8ToCp437(HostLink.decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), decoded);
        bytes.swap(decoded);
    }
    for (char c : bytes) LinkStore(static_cast<uint8_t>(c));
}

void HostPump() {
    if (HostLink.hungUp || HostLink.inFd < 0) return;
    // At most 4 reads of 4096 bytes, 16384 in all, so a caller who keeps sending cannot hold the
    // door here.
    for (int rounds = 0; rounds < 4; ++rounds) {
        struct pollfd p {HostLink.inFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        // Input is looked at before the hang-up bits: bytes sent just before the caller left are
        // still read, and the hang-up is noted once none remain.
        if (!(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) HostLink.hungUp = true;
            return;
        }
        unsigned char buf[4096];
        ssize_t n =
            HostLink.socket ? recv(HostLink.inFd, buf, sizeof buf, MSG_DONTWAIT) : read(HostLink.inFd, buf, sizeof buf);
        // Readable with zero bytes means end of stream.
        if (n == 0) {
            HostLink.hungUp = true;
            return;
        }
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN) HostLink.hungUp = true;
            return;
        }
        StoreIncoming(buf, static_cast<size_t>(n));
    }
}

bool HostCarrier() { return !HostLink.hungUp; }
int HostPollFd() { return HostLink.inFd; }

void HostClose() {
    // Needs inFd, so it comes before the descriptors are forgotten.
    if (HostLink.rawSet) tcsetattr(HostLink.inFd, TCSAFLUSH, &HostLink.savedTermios);
    HostLink.rawSet = false;
    // A socket is only left, never shut down: the BBS takes the caller back.
    if (HostLink.socket && HostLink.inFd >= 0) close(HostLink.inFd);
    HostLink.inFd = HostLink.outFd = -1;
}

const LinkOps kHostOps{HostSend, HostPump, HostCarrier, HostPollFd, HostClose};

void MakeRaw(int fd) {
    // A pipe or other non-terminal is left as it is, and rawSet stays false so nothing is restored
    // later.
    if (!isatty(fd) || tcgetattr(fd, &HostLink.savedTermios) != 0) return;
    struct termios raw = HostLink.savedTermios;
    cfmakeraw(&raw);
    if (tcsetattr(fd, TCSAFLUSH, &raw) == 0) HostLink.rawSet = true;
}

[[noreturn]] void RefuseHandle(const std::string& text) {
    DoorStartupMessage(text);
    EndProgram(0);
}

void CheckSocket(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) RefuseHandle("ERROR: Socket handle " + std::to_string(fd) + " is not open!");
    if (!S_ISSOCK(st.st_mode)) RefuseHandle("ERROR: Handle " + std::to_string(fd) + " is not a socket!");
}

void Attach() {
    HostLink.utf8 = DoorOption("cp437-to-utf8") != nullptr;
    // The drop file readers use rate 0 for a local caller, so a line handed over without a speed
    // gets a nonzero one.
    if (CallerInfo.BaudRate == 0) CallerInfo.BaudRate = 38400;
    LinkAttach(&kHostOps);
    // Sent past HostSend, since these are telnet commands and not text to encode.
    if (HostLink.telnet) WriteRaw(TelnetOpening());
}

}  // namespace

void SetDropFileHandle(int fd, bool socket) {
    HostLink.dropFileHandle = fd;
    HostLink.dropFileSocket = socket;
}

void HostLinkOpen() {
    HostLink.telnet = DoorOption("telnet") != nullptr;
    // Standard input and output win over any socket or drop file handle, and telnet is off even if
    // asked for.
    if (DoorOption("stdio")) {
        HostLink.inFd = 0, HostLink.outFd = 1, HostLink.socket = false, HostLink.telnet = false;
        MakeRaw(0);
        Attach();
        return;
    }
    int fd = HostLink.dropFileHandle;
    bool socket = HostLink.dropFileSocket;
    // The command line's check has taken the number already.
    if (uint32_t given = 0; DoorNumberOption("socket", given)) {
        fd = static_cast<int>(given);
        socket = true;
    }
    // No handle from either source is no error: the link just stays unattached.
    if (fd < 0) return;
    if (socket) {
        CheckSocket(fd);
    } else {
        struct stat st {};
        if (fstat(fd, &st) != 0) RefuseHandle("ERROR: Line handle " + std::to_string(fd) + " is not open!");
        // A serial line carries plain bytes, whatever the telnet option says.
        HostLink.telnet = false;
        MakeRaw(fd);
    }
    // Set before Attach, which may already write to outFd.
    HostLink.inFd = HostLink.outFd = fd, HostLink.socket = socket;
    Attach();
}

void HostLinkRestoreFromSignal() {
    if (HostLink.rawSet) tcsetattr(HostLink.inFd, TCSAFLUSH, &HostLink.savedTermios);
}
