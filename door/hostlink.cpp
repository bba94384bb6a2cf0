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

constexpr int kSendBudgetMs = 120000;

struct HostLinkState {
    int inFd = -1;
    int outFd = -1;
    bool socket = false;
    bool telnet = false;
    bool utf8 = false;
    bool hungUp = false;
    bool rawSet = false;
    struct termios savedTermios {};
    int dropFileHandle = -1;
    bool dropFileSocket = false;
    TelnetFilter filter;
    Utf8Decoder decoder;
};

HostLinkState H;

void NoteHangUp(int err) {
    if (err == EPIPE || err == ECONNRESET || err == EIO || err == ENOTCONN || err == EBADF) H.hungUp = true;
}

// Writes bytes within the budget; what cannot go in time is dropped.
void WriteRaw(const std::string& bytes) {
    size_t done = 0;
    int64_t deadline = MonotonicMs() + kSendBudgetMs;
    while (done < bytes.size() && !H.hungUp) {
        struct pollfd p {H.outFd, POLLOUT, 0};
        int64_t left = deadline - MonotonicMs();
        if (left <= 0) return;
        int r = poll(&p, 1, static_cast<int>(left > 1000 ? 1000 : left));
        if (r < 0 && errno != EINTR) return;
        if (r <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            H.hungUp = true;
            return;
        }
        ssize_t n = H.socket ? send(H.outFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : write(H.outFd, bytes.data() + done, bytes.size() - done);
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
    if (H.utf8) bytes = Cp437TextToUtf8(bytes);
    if (H.telnet) bytes = TelnetEncode(bytes);
    WriteRaw(bytes);
}

void StoreIncoming(const unsigned char* data, size_t length) {
    std::string bytes;
    if (H.telnet) {
        TelnetDecode(H.filter, data, length, bytes);
        if (!H.filter.replies.empty()) {
            std::string replies;
            replies.swap(H.filter.replies);
            WriteRaw(replies);
        }
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), length);
    }
    if (H.utf8) {
        std::string decoded;
        Utf8ToCp437(H.decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), decoded);
        bytes.swap(decoded);
    }
    for (char c : bytes) LinkStore(static_cast<uint8_t>(c));
}

void HostPump() {
    if (H.hungUp || H.inFd < 0) return;
    for (int rounds = 0; rounds < 4; ++rounds) {
        struct pollfd p {H.inFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        if (!(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) H.hungUp = true;
            return;
        }
        unsigned char buf[4096];
        ssize_t n = H.socket ? recv(H.inFd, buf, sizeof buf, MSG_DONTWAIT) : read(H.inFd, buf, sizeof buf);
        if (n == 0) {
            H.hungUp = true;
            return;
        }
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN) H.hungUp = true;
            return;
        }
        StoreIncoming(buf, static_cast<size_t>(n));
    }
}

bool HostCarrier() { return !H.hungUp; }
int HostPollFd() { return H.inFd; }

void HostClose() {
    if (H.rawSet) tcsetattr(H.inFd, TCSAFLUSH, &H.savedTermios);
    H.rawSet = false;
    // A socket is only left, never shut down: the BBS takes the caller back.
    if (H.socket && H.inFd >= 0) close(H.inFd);
    H.inFd = H.outFd = -1;
}

const LinkOps kHostOps{HostSend, HostPump, HostCarrier, HostPollFd, HostClose};

void MakeRaw(int fd) {
    if (!isatty(fd) || tcgetattr(fd, &H.savedTermios) != 0) return;
    struct termios raw = H.savedTermios;
    cfmakeraw(&raw);
    if (tcsetattr(fd, TCSAFLUSH, &raw) == 0) H.rawSet = true;
}

bool ParseDescriptor(const char* text, int& fd) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 1000000) return false;
    fd = static_cast<int>(v);
    return true;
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
    H.utf8 = DoorOption("cp437-to-utf8") != nullptr;
    if (CallerInfo.BaudRate == 0) CallerInfo.BaudRate = 38400;
    LinkAttach(&kHostOps);
    if (H.telnet) WriteRaw(TelnetOpening());
}

}  // namespace

void SetDropFileHandle(int fd, bool socket) {
    H.dropFileHandle = fd;
    H.dropFileSocket = socket;
}

void HostLinkOpen() {
    H.telnet = DoorOption("telnet") != nullptr;
    if (DoorOption("stdio")) {
        H.inFd = 0, H.outFd = 1, H.socket = false, H.telnet = false;
        MakeRaw(0);
        Attach();
        return;
    }
    int fd = H.dropFileHandle;
    bool socket = H.dropFileSocket;
    if (const char* text = DoorOption("socket")) {
        if (!ParseDescriptor(text, fd)) RefuseHandle(std::string("ERROR: Invalid socket handle '") + text + "'!");
        socket = true;
    }
    if (fd < 0) return;
    if (socket) {
        CheckSocket(fd);
    } else {
        struct stat st {};
        if (fstat(fd, &st) != 0) RefuseHandle("ERROR: Line handle " + std::to_string(fd) + " is not open!");
        H.telnet = false;
        MakeRaw(fd);
    }
    H.inFd = H.outFd = fd, H.socket = socket;
    Attach();
}
