/*
 * Lets a second terminal attach to a running door over a Unix-domain socket, mirrors the screen to
 * it and takes its keys along with the local keyboard's. All state sits in the one `Console`
 * object, and nothing is served until ConsoleOpen has a listening socket. Each ConsoleService
 * round accepts connections, moves a candidate that sends an attach into the watcher slot, and
 * turns the watcher's frames into queued keys or the end of its shell. Screen output runs the
 * other way: SendScreen compares the screen with a shadow copy and queues only the differences.
 */
#include "door/console.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>

#include "door/caller.h"
#include "door/consolewire.h"
#include "platform/clock.h"
#include "platform/localsocket.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

// ConsolePollFds may fill one entry for the listening socket, one for the watcher and one per
// candidate: 1 + 1 + 4 = 6, which is kConsolePollFds. Raise both together, or a caller's array
// overflows.
constexpr int kMaxCandidates = 4;
constexpr int64_t kCandidateMs = 10000;   // to attach after the hello, or be closed
// A full screen is 26 rows of 3 + 2 + 160 bytes and a 5-byte cursor frame, 4295 bytes, so this
// holds about fifteen of them.
constexpr size_t kMaxQueuedBytes = 65536;  // past this a watcher has stopped reading
// Keys past this are discarded; the watcher stays attached.
constexpr size_t kMaxQueuedKeys = 1024;

// One connection: a watcher attached, or one that has had its hello and may
// attach (or only wanted the node's facts for a list).
struct Peer {
    // Below 0 the slot is free. Peers are copied by value and have no destructor, so just one copy
    // may go on owning the descriptor, and dropping a Peer without ClosePeer leaks it.
    int fd = -1;
    uid_t uid = 0;
    pid_t pid = 0;
    int64_t acceptedMs = 0;
    // Received bytes that do not yet make a whole frame.
    std::string in;
    // Encoded bytes the socket has not taken yet.
    std::string out;
};

struct ConsoleState {
    std::string name;
    int listenFd = -1;
    // Device and inode of the socket file ConsoleOpen made, by which RemoveOwnSocket knows it
    // again.
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t since = 0;
    Peer watcher;
    unsigned watcherSerial = 0;  // a new number for every attach
    Peer candidates[kMaxCandidates];
    ScreenCell shadow[kFoldedStatusRow][kScreenCols] = {};  // the screen as the watcher has it
    int shadowCol = 0, shadowRow = 0;
    std::deque<KeyMessage> keys;
    int watcherScan = -1;          // the second byte of a watcher's extended key
    bool terminalScanPending = false;  // the terminal owes the second byte of its key
    bool lastFromWatcher = false;
    unsigned shellSerial = 0;  // the watcher the shell runs on
    bool shellDone = false;
    std::string endReason;
    std::deque<std::string> notes;
    void (*logWriter)(const std::string&) = nullptr;
};

ConsoleState Console;

void WriteNotes() {
    while (Console.logWriter && !Console.notes.empty()) {
        // The line leaves the queue before the writer runs, so a writer that causes another note
        // does not get the same line twice.
        std::string next = Console.notes.front();
        Console.notes.pop_front();
        Console.logWriter(next);
    }
}

void Note(const std::string& line) {
    Console.notes.push_back("Sysop console: " + line);
    WriteNotes();
}

std::string UserName(uid_t uid) {
    if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
    return "uid " + std::to_string(uid);
}

std::string Who(const Peer& p) { return UserName(p.uid) + " (pid " + std::to_string(p.pid) + ")"; }

std::string NodeText() { return "node " + std::to_string(CallerInfo.NodeNumber); }

// Unread input and unsent output go with the connection. A free slot may be passed too; it is just
// reset.
void ClosePeer(Peer& p) {
    if (p.fd >= 0) close(p.fd);
    p = Peer{};
}

// Sends what the queue holds as far as the socket takes it now.
bool SendQueued(Peer& p) {
    while (!p.out.empty()) {
        // MSG_NOSIGNAL turns a vanished reader into an error return; without it SIGPIPE would by
        // default end the door.
        ssize_t n = send(p.fd, p.out.data(), p.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p.out.erase(0, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A full socket is no failure: the rest stays in `out` for the next try. Other errors
            // mean the connection is lost.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    return true;
}

void DropWatcher(const std::string& why) {
    // The note comes first because ClosePeer wipes the uid and pid it names.
    Note(Who(Console.watcher) + " " + why);
    ClosePeer(Console.watcher);
    Console.keys.clear();
    Console.watcherScan = -1;
}

// Sends what is queued; a watcher whose queue overflows stopped reading.
void Deliver(Peer& p) {
    if (p.fd < 0) return;
    bool ok = SendQueued(p);
    if (ok && p.out.size() <= kMaxQueuedBytes) return;
    // The address tells the watcher from a candidate, so the watcher must be passed as
    // Console.watcher itself, not as a copy. Either branch leaves `p` closed, and callers have to
    // look at `fd` again after sending.
    if (&p == &Console.watcher) DropWatcher(ok ? "stopped reading and was dropped" : "went away");
    else ClosePeer(p);
}

void SendTo(Peer& p, const std::string& bytes) {
    if (p.fd < 0) return;
    // New bytes go behind those still queued, so frames never overtake or split one another.
    p.out += bytes;
    Deliver(p);
}

HelloMessage Hello() {
    HelloMessage m;
    m.node = CallerInfo.NodeNumber;
    m.doorPid = static_cast<int32_t>(getpid());
    m.doorUid = geteuid();
    m.timeOn = static_cast<int16_t>(ElapsedMinutes());
    m.timeLeft = static_cast<int16_t>(TimeLeft());
    m.since = Console.since;
    if (Console.watcher.fd >= 0) {
        m.watcherPid = static_cast<int32_t>(Console.watcher.pid);
        m.watcherUid = Console.watcher.uid;
    }
    m.caller = CallerInfo.UserName;
    return m;
}

// Rows whose cells differ from what the watcher has, as spans from the first
// to the last changed cell; every row when `all`.
void SendScreen(bool all) {
    std::string bytes;
    for (int row = 1; row <= kFoldedStatusRow; ++row) {
        int first = 0, last = 0;
        for (int col = 1; col <= kScreenCols; ++col) {
            ScreenCell now = row == kFoldedStatusRow ? ScreenFoldedStatusAt(col) : ScreenCellAt(col, row);
            ScreenCell& had = Console.shadow[row - 1][col - 1];
            if (all || now.ch != had.ch || now.attr != had.attr) {
                if (first == 0) first = col;
                last = col;
                // The shadow is updated before the bytes are sent. That holds because queued bytes
                // either go out in order or the watcher is dropped, and the next one gets every
                // cell.
                had = now;
            }
        }
        if (first == 0) continue;
        RowMessage m;
        m.row = static_cast<uint8_t>(row);
        m.col = static_cast<uint8_t>(first);
        m.count = static_cast<uint8_t>(last - first + 1);
        // Unchanged cells inside the span travel too: changes in columns 10 and 14 give first =
        // 10, last = 14 and a count of 5.
        for (int i = 0; i < m.count; ++i) m.cells[i] = Console.shadow[row - 1][first - 1 + i];
        bytes += EncodeRow(m);
    }
    int col = ScreenCursorCol(), row = ScreenCursorRow();
    if (all || col != Console.shadowCol || row != Console.shadowRow) {
        bytes += EncodeCursor({static_cast<uint8_t>(col), static_cast<uint8_t>(row)});
        Console.shadowCol = col;
        Console.shadowRow = row;
    }
    if (!bytes.empty()) SendTo(Console.watcher, bytes);
}

void Refuse(Peer& p, const std::string& text) {
    // There is one attempt to send; what the socket does not take at once is lost with the close.
    SendTo(p, EncodeRefused(text));
    ClosePeer(p);
}

void Attach(Peer& candidate, const AttachMessage& m) {
    if (Console.watcher.fd >= 0) {
        if (!m.takeOver) {
            Refuse(candidate, "Node " + std::to_string(CallerInfo.NodeNumber) + " is watched by " + Who(Console.watcher) + ".");
            return;
        }
        SendTo(Console.watcher, EncodeRefused(Who(candidate) + " took over watching " + NodeText() + "."));
        DropWatcher("was replaced by " + Who(candidate));
    }
    // The copy carries over the descriptor and also input that arrived behind the attach. Clearing
    // the candidate leaves the watcher slot as the only owner, so the sweep over the candidates
    // cannot close the descriptor.
    Console.watcher = candidate;
    candidate = Peer{};
    ++Console.watcherSerial;
    Console.keys.clear();
    Console.watcherScan = -1;
    Note(Who(Console.watcher) + " attached");
    // The shadow still describes an earlier watcher's screen or none, so every row has to go out.
    SendScreen(true);
}

// Whole frames off a connection's input; false when it sent something that
// is no message for the door.
bool TakeFrames(Peer& p, bool isWatcher) {
    ConsoleFrame frame;
    for (;;) {
        FrameStatus status = TakeFrame(p.in, frame);
        if (status == FrameStatus::kIncomplete) return true;
        if (status == FrameStatus::kBad) return false;
        if (!isWatcher) {
            AttachMessage m;
            // A candidate may send nothing but an attach as its first message; anything else
            // closes it.
            if (frame.type != kMsgAttach || !DecodeAttach(frame.payload, m)) return false;
            Attach(p, m);
            return true;  // the connection is the watcher now, or closed
        }
        if (frame.type == kMsgKey) {
            KeyMessage k;
            if (!DecodeKey(frame.payload, k)) return false;
            if (Console.keys.size() < kMaxQueuedKeys) Console.keys.push_back(k);
        } else if (frame.type == kMsgShellDone && frame.payload.empty()) {
            Console.shellDone = true;
        } else {
            return false;
        }
    }
}

// Reads what arrived; false at the end of the connection or on an error.
bool ReadWaiting(Peer& p, bool isWatcher) {
    // Bytes that came behind the attach are the watcher's first messages.
    if (!p.in.empty() && !TakeFrames(p, isWatcher)) return false;
    // The frames just taken may have closed this connection or moved it to the watcher slot.
    if (p.fd < 0) return true;
    char buffer[4096];
    for (;;) {
        ssize_t n = recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            p.in.append(buffer, static_cast<size_t>(n));
            if (!TakeFrames(p, isWatcher)) return false;
            if (p.fd < 0) return true;  // attached (moved) or refused
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void AcceptWaiting() {
    for (;;) {
        int fd = LocalAccept(Console.listenFd);
        if (fd < 0) return;
        Peer p;
        p.fd = fd;
        p.acceptedMs = MonotonicMs();
        // Without the peer's credentials there is nothing to check the user against, so the
        // connection is closed unanswered.
        if (!LocalPeer(fd, p.uid, p.pid)) {
            ClosePeer(p);
            continue;
        }
        // Compared with the effective uid: a door running as uid 1000 admits 1000 and 0, one
        // running as root just 0.
        if (p.uid != geteuid() && p.uid != 0) {
            std::string allowed = geteuid() == 0 ? "root" : UserName(geteuid()) + " (the user the door runs as) or root";
            Note("refused " + Who(p) + ": only " + allowed + " may watch");
            Refuse(p, "Only " + allowed + " may watch " + NodeText() + ".");
            continue;
        }
        Peer* slot = nullptr;
        for (Peer& c : Console.candidates)
            if (c.fd < 0) slot = &c;
        if (!slot) {
            ClosePeer(p);
            continue;
        }
        *slot = p;
        // Sent through the slot rather than `p`, so that unsent bytes stay queued there and a
        // failed send closes the stored connection.
        SendTo(*slot, EncodeHello(Hello()));
    }
}

void ServiceCandidates() {
    int64_t now = MonotonicMs();
    for (Peer& c : Console.candidates) {
        if (c.fd < 0) continue;
        // ReadWaiting may have made this candidate the watcher; `fd` is then -1, the time limit no
        // longer applies and Deliver returns at once.
        if (!ReadWaiting(c, false) || (c.fd >= 0 && now - c.acceptedMs > kCandidateMs)) ClosePeer(c);
        else Deliver(c);
    }
}

void ServiceWatcher() {
    if (Console.watcher.fd < 0) return;
    if (!ReadWaiting(Console.watcher, true)) {
        bool bad = !Console.watcher.in.empty();
        DropWatcher(bad ? "sent what the door does not take and was closed" : "detached");
        return;
    }
    Deliver(Console.watcher);
}

void AddPoll(pollfd* fds, int& n, const Peer& p) {
    if (p.fd < 0) return;
    short events = POLLIN;
    // Asked for just while output waits: a socket with room is always writable, and the poll would
    // return at once every time.
    if (!p.out.empty()) events |= POLLOUT;
    fds[n++] = {p.fd, events, 0};
}

void RemoveOwnSocket() {
    dev_t dev;
    ino_t ino;
    // Only the socket this door made: never a file someone put there since.
    if (LocalSocketFileId(Console.name, dev, ino) && dev == Console.dev && ino == Console.ino)
        unlink(Console.name.c_str());
}

}  // namespace

std::string ConsoleSocketName(int node) { return "ZAVKENO." + std::to_string(node) + ".sock"; }

void ConsoleOpen() {
    if (Console.listenFd >= 0) return;
    Console.name = ConsoleSocketName(CallerInfo.NodeNumber);
    Console.since = static_cast<int64_t>(std::time(nullptr));
    int fd = LocalListen(Console.name);
    if (fd == -EADDRINUSE) {
        // The name being taken does not show whether a door still listens there; a connection
        // attempt does.
        int probe = LocalConnect(Console.name);
        if (probe >= 0) {
            close(probe);
            Note("another door of " + NodeText() + " holds " + Console.name + "; this door offers no console");
            return;
        }
        dev_t dev;
        ino_t ino;
        // Anything by that name but a socket is left alone.
        if (!LocalSocketFileId(Console.name, dev, ino)) {
            Note(Console.name + " is there and is no socket; the door plays on without a console");
            return;
        }
        // Nobody answers: the socket of a door that died.
        if (probe == -ECONNREFUSED) {
            unlink(Console.name.c_str());
            fd = LocalListen(Console.name);
        } else {
            // Any other connect error leaves the file in place and is reported below as the
            // reason, since both calls return negative errno values.
            fd = probe;
        }
    }
    if (fd < 0) {
        Note("cannot offer " + Console.name + " (" + std::strerror(-fd) + "); the door plays on without one");
        return;
    }
    Console.listenFd = fd;
    LocalSocketFileId(Console.name, Console.dev, Console.ino);
}

void ConsoleSetEndReason(const std::string& reason) { Console.endReason = reason; }

void ConsoleClose(int code) {
    if (Console.watcher.fd >= 0) {
        // The last screen changes go ahead of the end message. Either send may drop the watcher,
        // which SendTo and the check after it allow for.
        ConsoleFlush();
        EndMessage m;
        m.code = static_cast<int16_t>(code);
        m.reason = Console.endReason.empty() ? "The door ended." : Console.endReason;
        SendTo(Console.watcher, EncodeEnd(m));
        if (Console.watcher.fd >= 0) ClosePeer(Console.watcher);
    }
    for (Peer& c : Console.candidates) ClosePeer(c);
    if (Console.listenFd >= 0) {
        close(Console.listenFd);
        Console.listenFd = -1;
        RemoveOwnSocket();
    }
}

void ConsoleFlush() {
    if (Console.watcher.fd >= 0) SendScreen(false);
}

int ConsolePollFds(pollfd* fds) {
    int n = 0;
    if (Console.listenFd < 0) return 0;
    fds[n++] = {Console.listenFd, POLLIN, 0};
    AddPoll(fds, n, Console.watcher);
    for (const Peer& c : Console.candidates) AddPoll(fds, n, c);
    return n;
}

void ConsoleService() {
    if (Console.listenFd < 0) return;
    // Accepting comes first and the watcher last, so a connection whose attach and first keys have
    // already arrived can be accepted, attached and read in one round.
    AcceptWaiting();
    ServiceCandidates();
    ServiceWatcher();
}

bool LocalKeyWaiting() {
    if (TermKeyWaiting()) return true;
    ConsoleService();
    return !Console.keys.empty();
}

int LocalReadKeyByte() {
    // A pending second byte is served before any new key, so the two bytes of an extended key are
    // never parted by the other keyboard. If a watcher sends ch 0 and scan 72, this call returns 0
    // and the next 72, even when a terminal key came in between.
    if (Console.terminalScanPending) {
        Console.terminalScanPending = false;
        return TermReadKeyByte();
    }
    if (Console.watcherScan >= 0) {
        int scan = Console.watcherScan;
        Console.watcherScan = -1;
        return scan;
    }
    if (TermKeyWaiting()) {
        int key = TermReadKeyByte();
        if (key >= 0) {
            Console.lastFromWatcher = false;
            Console.terminalScanPending = key == 0;
            return key;
        }
    }
    ConsoleService();
    if (Console.keys.empty()) return -1;
    KeyMessage k = Console.keys.front();
    Console.keys.pop_front();
    Console.lastFromWatcher = true;
    if (k.ch != 0) return k.ch;
    Console.watcherScan = k.scan;
    return 0;
}

bool LastKeyFromWatcher() { return Console.lastFromWatcher; }

bool WatcherAttached() { return Console.watcher.fd >= 0; }

bool ConsoleStartShell() {
    if (Console.watcher.fd < 0) return false;
    Console.shellSerial = Console.watcherSerial;
    // Cleared before the request goes out, so the end of an earlier shell does not count for this
    // one.
    Console.shellDone = false;
    ConsoleFlush();
    SendTo(Console.watcher, EncodeFrame(kMsgShell, ""));
    return true;
}

bool ConsoleShellRunning() {
    // The shell's end arrives as a frame, so this call must read the socket itself. A takeover
    // ends the wait as well: a shell started on watcher 3 no longer matches once the serial is 4.
    ConsoleService();
    return Console.watcher.fd >= 0 && Console.watcherSerial == Console.shellSerial && !Console.shellDone;
}

void ConsoleSetLogWriter(void (*write)(const std::string& line)) {
    Console.logWriter = write;
    WriteNotes();
}

void ConsoleReset() {
    // Descriptors and the socket file go first: the assignment at the end closes nothing and wipes
    // the name and file identity RemoveOwnSocket needs.
    ClosePeer(Console.watcher);
    for (Peer& c : Console.candidates) ClosePeer(c);
    if (Console.listenFd >= 0) {
        close(Console.listenFd);
        RemoveOwnSocket();
    }
    Console = ConsoleState{};
}
