/*
 * Connects to the console socket of one or more doors in the current directory, then lists them or
 * shows one on this terminal. Greet opens a link and takes the hello. Attach copies that link into
 * the shared Watch state, and WatchAttached loops there: draw, wait, read, apply the door's
 * frames, queue keys, send. Frames change the screen model, which the next TermShow draws.
 * Whatever ends the watch goes through Finish, which records an outcome that the loops test. The
 * closing words wait until TermStop has given the terminal back.
 */
#include "door/watch.h"

#include <dirent.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "door/console.h"
#include "door/consolewire.h"
#include "door/options.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/localsocket.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/terminal.h"

namespace {

constexpr uint8_t kDetachKey = 29;  // Ctrl-]
constexpr int kHelloMs = 2000;      // a door answers at its next wait, within a second

// The connection to one node's door.
struct NodeLink {
    // Plain data without a destructor: copies share one descriptor, so exactly one of them may go
    // on to use and close it.
    int node = 0;
    int fd = -1;
    int error = 0;  // errno of a failed connect
    HelloMessage hello;
    // Bytes received but not yet taken as frames; a frame cut between two reads waits here for its
    // rest.
    std::string in;
    // Encoded frames not yet accepted by the socket.
    std::string out;
};

// Anything but kGoOn stops the loops. Only kFailed gives exit code 1 after a watch; a detach and
// the door's end both give 0.
enum class Outcome { kGoOn, kDetached, kEnded, kFailed };

struct WatchState {
    NodeLink link;
    std::string lastWords;  // printed once the terminal is restored
    Outcome outcome = Outcome::kGoOn;
};

// The one attached link and how its watch ended, shared by the functions below; set up by Attach.
WatchState Watch;

void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }

void SayError(const std::string& line) { std::fprintf(stderr, "zavkeno: %s\n", line.c_str()); }

// The door's texts are CP437 and may be anything: controls are left out.
std::string Printable(const std::string& cp437) {
    std::string out;
    for (char c : WithoutControlBytes(cp437)) out += Cp437ToUtf8(static_cast<uint8_t>(c));
    return out;
}

std::string UserName(uid_t uid) {
    if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
    return "uid " + std::to_string(uid);
}

// Shows the time alone for today and the date with it otherwise, both in local time: a call begun
// at 23:50 yesterday reads like "12/31 23:50", 11 characters, the width of the Since column.
std::string SinceText(int64_t since) {
    time_t t = static_cast<time_t>(since);
    struct tm then {}, today {};
    time_t now = std::time(nullptr);
    localtime_r(&t, &then);
    localtime_r(&now, &today);
    bool sameDay = then.tm_year == today.tm_year && then.tm_yday == today.tm_yday;
    char buffer[32];
    std::strftime(buffer, sizeof buffer, sameDay ? "%H:%M:%S" : "%m/%d %H:%M", &then);
    return buffer;
}

// Resets the descriptor, so a second call does nothing.
void CloseLink(NodeLink& l) {
    if (l.fd >= 0) close(l.fd);
    l.fd = -1;
}

// Reads what has arrived; false at the end of the connection.
bool ReadArrived(NodeLink& l) {
    // Drains the socket without blocking until it would block. Bytes that came before the end of
    // the connection stay in `in` even when the result is false, so callers should look for frames
    // there before giving up.
    char buffer[8192];
    for (;;) {
        ssize_t n = recv(l.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            l.in.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The next frame within `ms`; false on silence, the end or garbage.
bool NextFrame(NodeLink& l, ConsoleFrame& frame, int ms) {
    int64_t deadline = MonotonicMs() + ms;
    for (;;) {
        // The buffer is tried before the wait, since an earlier read may have brought more than
        // one frame; bytes after the taken frame stay for the next call.
        FrameStatus status = TakeFrame(l.in, frame);
        if (status == FrameStatus::kFrame) return true;
        if (status == FrameStatus::kBad) return false;
        // Worked out anew on each pass, so a signal or a partial frame does not lengthen the wait.
        int64_t left = deadline - MonotonicMs();
        if (left <= 0) return false;
        pollfd p{l.fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
        // With bytes still buffered the loop goes round once more: a door may send its refusal and
        // close at once, and that frame must still be taken.
        if (!ReadArrived(l) && l.in.empty()) return false;
    }
}

// Sends as much as the socket takes now. A full socket is still true, with the rest left in `out`
// for a later call; false means the connection is lost.
bool SendAll(NodeLink& l) {
    while (!l.out.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error here; a SIGPIPE would by default end the
        // program with the terminal not restored.
        ssize_t n = send(l.fd, l.out.data(), l.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) l.out.erase(0, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Connects and takes the door's hello (or its refusal, kept as the error text).
bool Greet(NodeLink& l, std::string& refusal) {
    // A failure comes back as a negative errno, so -ECONNREFUSED is stored as ECONNREFUSED. After
    // a false result, a nonzero `error` means the connect failed and zero means `refusal` holds
    // the reason.
    l.fd = LocalConnect(ConsoleSocketName(l.node));
    if (l.fd < 0) {
        l.error = -l.fd;
        l.fd = -1;
        return false;
    }
    ConsoleFrame frame;
    if (NextFrame(l, frame, kHelloMs)) {
        if (frame.type == kMsgHello && DecodeHello(frame.payload, l.hello)) return true;
        if (frame.type == kMsgRefused) refusal = Printable(frame.payload);
    }
    if (refusal.empty()) refusal = "Node " + std::to_string(l.node) + " did not answer as a door does.";
    CloseLink(l);
    return false;
}

std::string ConnectError(const NodeLink& l) {
    std::string node = "Node " + std::to_string(l.node);
    switch (l.error) {
    case ENOENT: return node + " is not in play here (no " + ConsoleSocketName(l.node) + ").";
    case ECONNREFUSED: return node + " is not in play: nothing answers on " + ConsoleSocketName(l.node) + ".";
    case EACCES:
    case EPERM: return "Only the user the door runs as, or root, may watch " + std::string("node ") + std::to_string(l.node) + ".";
    default: return node + ": " + std::strerror(l.error) + ".";
    }
}

// The nodes with a console socket in the current directory, in order.
std::vector<int> SocketNodes() {
    std::vector<int> nodes;
    DIR* dir = opendir(".");
    if (!dir) return nodes;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        const std::string prefix = "ZAVKENO.", suffix = ".sock";
        // At least one character must stand between prefix and suffix: "ZAVKENO.12.sock" has 15
        // characters against 13 for the two, leaving "12".
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        int32_t node = 0;
        // The name must also be the very one ConsoleSocketName builds for the number, so another
        // spelling of the same number cannot list a node twice.
        if (digits.find_first_not_of("0123456789") == std::string::npos && ParseDecimal32(digits, node) &&
            ConsoleSocketName(node) == name)
            nodes.push_back(node);
    }
    closedir(dir);
    // readdir gives no useful order.
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

void PrintNodes(const std::vector<NodeLink>& links) {
    char line[160];
    std::snprintf(line, sizeof line, "%4s  %-30s %7s %9s  %-11s  %s", "Node", "Caller", "Time on", "Time left",
                  "Since", "Watched by");
    Say(line);
    for (const NodeLink& l : links) {
        const HelloMessage& h = l.hello;
        std::string watched = h.watcherPid != 0 ? UserName(h.watcherUid) + " (pid " + std::to_string(h.watcherPid) + ")" : "";
        std::snprintf(line, sizeof line, "%4d  %-30s %7d %9d  %-11s  %s", h.node, Printable(h.caller).c_str(), h.timeOn,
                      h.timeLeft, SinceText(h.since).c_str(), watched.c_str());
        Say(line);
    }
}

// Asks on the sysop's terminal, before the screen is taken over.
bool AskTakeOver(const HelloMessage& h) {
    std::printf("Node %d is watched by %s (pid %d). Take over? [y/N] ", h.node, UserName(h.watcherUid).c_str(),
                h.watcherPid);
    std::fflush(stdout);
    char answer[64] = {};
    // End of input counts as no, like any answer not starting with y or Y.
    if (!std::fgets(answer, sizeof answer, stdin)) return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

// Only records the end; the loops stop at their next test. A later call replaces an earlier one,
// so a send that fails right after a detach is what gets reported.
void Finish(Outcome outcome, const std::string& words) {
    Watch.outcome = outcome;
    Watch.lastWords = words;
}

// --- attached ---------------------------------------------------------------

void RunShellHere() {
    const char* notice = "Type EXIT to return to the door.....\r\n";
    // The terminal is given back before the notice and the shell, and taken again after. The shell
    // has written over the display, hence the full redraw instead of changed cells.
    TermSuspend();
    ssize_t ignored = write(STDOUT_FILENO, notice, std::strlen(notice));
    (void)ignored;
    RunCommandInterpreter();
    TermResume();
    TermRedrawAll();
}

// Applies one frame. A payload its decoder rejects falls through to the last branch and ends the
// watch as failed, as does a type not expected after the hello.
void TakeFrameFromDoor(const ConsoleFrame& frame) {
    NodeLink& l = Watch.link;
    RowMessage row;
    CursorMessage cursor;
    EndMessage end;
    if (frame.type == kMsgRow && DecodeRow(frame.payload, row)) {
        // Cells go to consecutive columns from row.col: col 5 with count 3 fills 5, 6 and 7. The
        // folded status line is kept apart from the ordinary rows.
        for (int i = 0; i < row.count; ++i) {
            if (row.row == kFoldedStatusRow) ScreenSetFoldedStatus(row.col + i, row.cells[i]);
            else ScreenSetCell(row.col + i, row.row, row.cells[i]);
        }
    } else if (frame.type == kMsgCursor && DecodeCursor(frame.payload, cursor)) {
        ScreenGotoXY(cursor.col, cursor.row);
    } else if (frame.type == kMsgShell && frame.payload.empty()) {
        // Draws what earlier frames changed before the shell takes the terminal. The shell then
        // blocks this loop, and the door is told when it is over.
        TermShow();
        RunShellHere();
        l.out += EncodeFrame(kMsgShellDone, "");
    } else if (frame.type == kMsgEnd && DecodeEnd(frame.payload, end)) {
        Finish(Outcome::kEnded, "Node " + std::to_string(l.node) + ": " + Printable(end.reason) + " (exit code " +
                                    std::to_string(end.code) + ")");
    } else if (frame.type == kMsgRefused) {
        Finish(Outcome::kDetached, Printable(frame.payload));
    } else {
        Finish(Outcome::kFailed, "Node " + std::to_string(l.node) + " sent what the watcher does not take; detached.");
    }
}

// Takes every whole frame in the buffer, stopping early once one of them ends the watch.
void TakeFramesFromDoor() {
    ConsoleFrame frame;
    while (Watch.outcome == Outcome::kGoOn) {
        FrameStatus status = TakeFrame(Watch.link.in, frame);
        if (status == FrameStatus::kIncomplete) return;
        if (status == FrameStatus::kBad) {
            Finish(Outcome::kFailed, "Node " + std::to_string(Watch.link.node) + " sent what the watcher does not take; detached.");
            return;
        }
        TakeFrameFromDoor(frame);
    }
}

void SendKeys() {
    PcKey key{};
    while (Watch.outcome == Outcome::kGoOn && TermTakeKey(key)) {
        // Keys queued before this one are still offered to the socket; those typed after it are
        // not taken.
        if (key.scan == 0 && key.ch == kDetachKey) {
            Finish(Outcome::kDetached, "Detached from node " + std::to_string(Watch.link.node) + "; its door plays on.");
            return;
        }
        // Codes from kScanMouseMove up are dropped here and never reach the door.
        if (key.scan >= kScanMouseMove) continue;
        Watch.link.out += EncodeKey({key.ch, key.scan});
    }
}

void WatchAttached() {
    NodeLink& l = Watch.link;
    while (Watch.outcome == Outcome::kGoOn) {
        TermShow();
        pollfd fds[2];
        int n = 0;
        // POLLOUT is asked for only with bytes to send; a socket is writable most of the time, so
        // poll would otherwise return at once and the loop would spin.
        fds[n++] = {l.fd, static_cast<short>(POLLIN | (l.out.empty() ? 0 : POLLOUT)), 0};
        if (TermInputFd() >= 0) fds[n++] = {TermInputFd(), POLLIN, 0};
        // The result is not needed, as the read below does not block. The one-second limit makes
        // sure TermGone is looked at even when nothing arrives.
        poll(fds, n, 1000);
        bool open = ReadArrived(l);
        // Frames come before the test for a closed connection, so an end message sent just before
        // closing gives its own reason and exit code.
        TakeFramesFromDoor();
        if (Watch.outcome != Outcome::kGoOn) break;
        if (!open) {
            Finish(Outcome::kEnded, "The door on node " + std::to_string(l.node) + " closed the connection.");
            break;
        }
        SendKeys();
        if (TermGone()) Finish(Outcome::kDetached, "");
        if (!SendAll(l)) Finish(Outcome::kEnded, "The door on node " + std::to_string(l.node) + " closed the connection.");
    }
    // A last try for bytes still queued, without waiting for a full socket.
    SendAll(l);
    CloseLink(l);
}

int Attach(NodeLink& l) {
    // Must come before TermStart, since the question uses ordinary terminal input and output.
    // Declining is not an error: exit code 0.
    if (l.hello.watcherPid != 0 && !AskTakeOver(l.hello)) {
        CloseLink(l);
        return 0;
    }
    if (!TermStart()) {
        CloseLink(l);
        SayError("--watch needs a terminal to show the node on.");
        return 1;
    }
    // The copy takes over the descriptor and any bytes that came after the hello; `l` must not be
    // closed from here on.
    Watch.link = l;
    // True asks to replace the present watcher, which the sysop has agreed to above. The first
    // pass of the loop sends it.
    Watch.link.out = EncodeAttach({l.hello.watcherPid != 0});
    ScreenReset();
    WatchAttached();
    TermStop();
    if (!Watch.lastWords.empty()) Say(Watch.lastWords);
    return Watch.outcome == Outcome::kFailed ? 1 : 0;
}

}  // namespace

int WatchMain() {
    if (!DoorCommandLineFault().empty()) {
        std::fprintf(stderr, "%s\n", DoorCommandLineFault().c_str());
        return kUsageExitCode;
    }
    // The configuration file is read as the door reads it, so a start script
    // that names it works for both; the game directory is the current one.
    if (const char* config = DoorArgument(0)) {
        // Only whether the file can be read matters here; its text is not used.
        std::string text;
        if (!ReadWholeFile(config, text)) {
            SayError(std::string("cannot read the configuration file '") + config + "': " + std::strerror(errno));
            return 1;
        }
    }
    uint32_t node = 0;
    if (DoorNumberOption("watch", node)) {
        NodeLink l;
        l.node = static_cast<int>(node);
        std::string refusal;
        if (!Greet(l, refusal)) {
            SayError(l.error != 0 ? ConnectError(l) : refusal);
            return 1;
        }
        return Attach(l);
    }
    std::vector<NodeLink> links;
    for (int node : SocketNodes()) {
        NodeLink l;
        l.node = node;
        std::string refusal;
        if (Greet(l, refusal)) links.push_back(l);
        else if (l.error != ECONNREFUSED) SayError(l.error != 0 ? ConnectError(l) : refusal);
    }
    if (links.empty()) {
        SayError("no node is in play in this directory.");
        return 1;
    }
    PrintNodes(links);
    // A single node is attached to directly over the link already open. With more, the links
    // served just for the table and are closed.
    if (links.size() == 1) return Attach(links[0]);
    for (NodeLink& l : links) CloseLink(l);
    Say("Attach to one with: zavkeno --watch=NODE");
    return 0;
}
