#include "tests/e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

#ifndef ZAV_BUILD_DIR
#error "ZAV_BUILD_DIR must name the build tree"
#endif

namespace e2e {

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kSocketInProgram = 3;  // the caller's socket, RunOptions::callerSocket

// ANSI colour index order (black red green yellow blue magenta cyan white)
// to PC order (black blue green cyan red magenta brown grey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Readable form of CP437 bytes for messages.
std::string Readable(std::string_view cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        if (c == 27) out += "\\e";
        else if (c < 32 && c != ' ') out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else out += Cp437ToUtf8(c);
    }
    return out;
}

void SetCloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void SetNonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void WriteFully(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return;  // the other end is gone
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// libvterm callbacks.
int OnBell(void* user) {
    static_cast<Screen*>(user)->bells_++;
    return 1;
}

int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* s = static_cast<Screen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible_ = val->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) s->altScreen_ = val->boolean;
    return 1;
}

void OnVtermOutput(const char* s, size_t len, void* user) { static_cast<Screen*>(user)->OnOutput(s, len); }

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,     // damage
    nullptr,     // moverect
    nullptr,     // movecursor
    OnTermProp,  // settermprop
    OnBell,      // bell
    nullptr,     // resize
    nullptr,     // sb_pushline
    nullptr,     // sb_popline
};

// Session id of a process from /proc/PID/stat, -1 when it is gone.
pid_t SessionOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    long ppid, pgrp, session;
    if (!(rest >> state >> ppid >> pgrp >> session)) return -1;
    if (state == "Z" || state == "X") return -1;  // already ended
    return static_cast<pid_t>(session);
}

std::vector<pid_t> SessionMembers(pid_t sid) {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char* end;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end != 0 || pid <= 0) continue;
        if (SessionOf(static_cast<pid_t>(pid)) == sid) out.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    return out;
}

}  // namespace

std::string ZavkenoPath() { return std::string(ZAV_BUILD_DIR) + "/zavkeno"; }
std::string ZavsetupPath() { return std::string(ZAV_BUILD_DIR) + "/zavsetup"; }

std::string FakeTimeLibrary() {
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/faketime/libfaketime.so.1"})
        if (access(p, R_OK) == 0) return p;
    return "";
}

std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(ZAV_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// Screen

uint8_t Cell::Attr() const {
    bool blinking = blink || bg >= 8;
    return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | (blinking ? 0x80 : 0));
}

Screen::Screen(int rows, int cols, ScreenMode mode) : rows_(rows), cols_(cols), mode_(mode) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, OnVtermOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    if (mode == ScreenMode::kUtf8Terminal) vterm_screen_enable_altscreen(screen_, 1);
    vterm_state_set_bold_highbright(state_, 1);
    vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(vt_); }

void Screen::OnOutput(const char* s, size_t len) {
    if (!output) return;
    if (sendingKey_ || answerQueries) output(s, len);
}

void Screen::Key(VTermKey key, VTermModifier mod) {
    sendingKey_ = true;
    vterm_keyboard_key(vt_, key, mod);
    sendingKey_ = false;
}

void Screen::Char(uint32_t ch, VTermModifier mod) {
    sendingKey_ = true;
    vterm_keyboard_unichar(vt_, ch, mod);
    sendingKey_ = false;
}

void Screen::FeedTerm(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

void Screen::SnapshotAltScreen() {
    lastAlt_.clear();
    lastAltCells_.clear();
    for (int r = 1; r <= rows_; ++r) {
        lastAlt_.push_back(Row(r));
        for (int c = 1; c <= cols_; ++c) lastAltCells_.push_back(CellAt(c, r));
    }
}

Cell Screen::LastAltCellAt(int col, int row) const {
    if (col < 1 || col > cols_ || row < 1 || row > rows_ || lastAltCells_.empty()) return Cell{' ', 7, 0, false};
    return lastAltCells_[static_cast<size_t>((row - 1) * cols_ + (col - 1))];
}

std::string Screen::LastAltRow(int row) const {
    if (row < 1 || row > static_cast<int>(lastAlt_.size())) return std::string(static_cast<size_t>(cols_), ' ');
    return lastAlt_[static_cast<size_t>(row - 1)];
}

bool Screen::LastAltContains(std::string_view text) const {
    for (const std::string& row : lastAlt_)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

void Screen::Feed(const char* data, size_t length) {
    if (mode_ == ScreenMode::kUtf8Terminal) {
        // The alternate screen is photographed just before it is left.
        static const std::string_view kLeave[] = {"\x1b[?1049l", "\x1b[?1047l", "\x1b[?47l"};
        std::string text = carry_ + std::string(data, length);
        carry_.clear();
        size_t done = 0;
        for (size_t esc = text.find('\x1b'); esc != std::string::npos; esc = text.find('\x1b', esc + 1)) {
            std::string_view rest(text.data() + esc, text.size() - esc);
            for (std::string_view leave : kLeave) {
                if (rest.size() < leave.size() && leave.substr(0, rest.size()) == rest) {
                    FeedTerm(std::string_view(text.data() + done, esc - done));
                    carry_ = std::string(rest);
                    return;
                }
                if (rest.substr(0, leave.size()) == leave) {
                    FeedTerm(std::string_view(text.data() + done, esc - done));
                    done = esc;
                    if (altScreen_) SnapshotAltScreen();
                    break;
                }
            }
        }
        FeedTerm(std::string_view(text.data() + done, text.size() - done));
        return;
    }
    if (mode_ == ScreenMode::kCp437Xterm) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            uint8_t b = static_cast<uint8_t>(data[i]);
            if (b >= 128) text += Cp437ToUtf8(b);
            else text += static_cast<char>(b);
        }
        FeedTerm(text);
        return;
    }
    for (size_t i = 0; i < length; ++i) FeedBbsByte(static_cast<uint8_t>(data[i]));
}

// The caller's terminal speaks CP437 and the ANSI.SYS dialect; libvterm
// speaks UTF-8 and VT100, so the few differences are bridged here.
void Screen::FeedBbsByte(uint8_t b) {
    if (seq_.empty()) {
        if (b == 27) {
            seq_ = "\x1b";
        } else if (b == 12) {
            FeedTerm("\x1b[2J\x1b[H");
        } else if (b >= 128) {
            FeedGlyph(Cp437ToUtf8(b));
        } else {
            char c = static_cast<char>(b);
            if (b >= 32 && b != 127) FeedGlyph(std::string_view(&c, 1));
            else FeedTerm(std::string_view(&c, 1));
        }
        return;
    }
    if (seq_.size() == 1) {
        if (b == '[') {
            seq_ += '[';
            return;
        }
        std::string pass = seq_;
        seq_.clear();
        if (b >= 128) {
            FeedBbsByte(b);  // a lone ESC before a glyph is dropped, the glyph kept
        } else {
            pass += static_cast<char>(b);
            FeedTerm(pass);
        }
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        FinishBbsSequence(b);
        return;
    }
    if (b >= 0x20 && b <= 0x3F && seq_.size() < 255) {
        seq_ += static_cast<char>(b);
        return;
    }
    // A control or high byte inside a sequence: give up on the sequence.
    std::string pass = seq_;
    seq_.clear();
    FeedTerm(pass);
    FeedBbsByte(b);
}

// A PC moves to the next row as soon as column 80 is written (scrolling at
// the bottom); libvterm keeps the cursor in column 80 until the next glyph.
void Screen::FeedGlyph(std::string_view glyph) {
    VTermPos at;
    vterm_state_get_cursorpos(state_, &at);
    FeedTerm(glyph);
    if (wrapAtOnce && at.col == cols_ - 1) FeedTerm("\r\n");
}

void Screen::FinishBbsSequence(uint8_t final) {
    std::string params = seq_.substr(2);
    std::string whole = seq_ + static_cast<char>(final);
    seq_.clear();
    if (final == 's' && params.empty()) {
        vterm_state_get_cursorpos(state_, &saved_);
        return;
    }
    if (final == 'u' && params.empty()) {
        FeedTerm("\x1b[" + std::to_string(saved_.row + 1) + ";" + std::to_string(saved_.col + 1) + "H");
        return;
    }
    FeedTerm(whole);
    if (final == 'J' && params == "2") FeedTerm("\x1b[H");
}

int Screen::PcColour(VTermColor colour, bool foreground) const {
    if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return 7;
    if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        int idx = colour.indexed.idx;
        return kAnsiToPc[idx & 7] + (idx & 8);
    }
    // Any other colour: the nearest of the sixteen.
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    int best = 0;
    long bestDistance = -1;
    for (int idx = 0; idx < 16; ++idx) {
        VTermColor p;
        vterm_state_get_palette_color(state_, idx, &p);
        long dr = p.rgb.red - colour.rgb.red, dg = p.rgb.green - colour.rgb.green, db = p.rgb.blue - colour.rgb.blue;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = kAnsiToPc[idx & 7] + (idx & 8);
        }
    }
    return best;
}

Cell Screen::CellAt(int col, int row) const {
    Cell out{' ', 7, 0, false};
    if (col < 1 || col > cols_ || row < 1 || row > rows_) return out;
    VTermScreenCell c;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c)) return out;
    uint32_t cp = c.chars[0];
    if (cp == 0 || cp == 0xFFFFFFFFu) {
        out.ch = ' ';
    } else {
        int byte = UnicodeToCp437(cp);
        out.ch = byte < 0 ? '?' : static_cast<uint8_t>(byte);
    }
    int fg = PcColour(c.fg, true);
    int bg = PcColour(c.bg, false);
    if (c.attrs.bold && fg < 8) fg += 8;
    if (c.attrs.reverse) std::swap(fg, bg);
    out.fg = fg;
    out.bg = bg;
    out.blink = c.attrs.blink;
    return out;
}

std::string Screen::Row(int row) const { return Text(1, row, cols_); }

std::string Screen::Text(int col, int row, int length) const {
    std::string out;
    for (int c = col; c < col + length && c <= cols_; ++c) out += static_cast<char>(CellAt(c, row).ch);
    return out;
}

std::optional<std::pair<int, int>> Screen::Find(std::string_view text) const {
    if (text.empty()) return std::make_pair(1, 1);
    for (int r = 1; r <= rows_; ++r) {
        size_t at = Row(r).find(text);
        if (at != std::string::npos) return std::make_pair(static_cast<int>(at) + 1, r);
    }
    return std::nullopt;
}

int Screen::CursorCol() const {
    VTermPos p;
    vterm_state_get_cursorpos(state_, &p);
    return p.col + 1;
}

int Screen::CursorRow() const {
    VTermPos p;
    vterm_state_get_cursorpos(state_, &p);
    return p.row + 1;
}

std::string Screen::Dump() const {
    std::string out = "cursor at column " + std::to_string(CursorCol()) + ", row " + std::to_string(CursorRow()) +
                      (altScreen_ ? " (alternate screen)" : "") + "\n";
    for (int r = 1; r <= rows_; ++r) {
        char label[16];
        std::snprintf(label, sizeof label, "%2d|", r);
        out += label;
        std::string row = Row(r);
        for (unsigned char c : row) out += Cp437ToUtf8(c);
        out += "|\n";
    }
    if (!altScreen_ && !lastAlt_.empty()) {
        out += "alternate screen when it was left:\n";
        for (int r = 1; r <= rows_; ++r) {
            char label[16];
            std::snprintf(label, sizeof label, "%2d|", r);
            out += label;
            for (unsigned char c : LastAltRow(r)) out += Cp437ToUtf8(c);
            out += "|\n";
        }
    }
    return out;
}

std::string Screen::AttrDump(int row) const {
    std::string out;
    int runStart = 1;
    uint8_t runAttr = CellAt(1, row).Attr();
    for (int c = 2; c <= cols_ + 1; ++c) {
        uint8_t a = c <= cols_ ? CellAt(c, row).Attr() : static_cast<uint8_t>(~runAttr);
        if (a != runAttr) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%d-%d:%02Xh ", runStart, c - 1, runAttr);
            out += buf;
            runStart = c;
            runAttr = a;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Program

Program::Program(const std::string& path, const RunOptions& options)
    : sysop(kRows, kCols, options.terminal), caller(kRows, kCols, options.callerTerminal) {
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    if (openpty(&sysopMaster_, &sysopSlave_, nullptr, nullptr, &ws) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    SetCloexec(sysopMaster_);
    SetCloexec(sysopSlave_);
    SetNonblock(sysopMaster_);
    tcgetattr(sysopSlave_, &startTermios_);

    std::vector<std::string> args = options.args;
    if (options.callerLine) {
        if (openpty(&callerMaster_, &callerSlave_, nullptr, nullptr, &ws) != 0) {
            ADD_FAILURE() << "openpty (caller line): " << std::strerror(errno);
            return;
        }
        SetCloexec(callerMaster_);
        SetCloexec(callerSlave_);
        SetNonblock(callerMaster_);
        // A serial line is raw: no echo or line editing before the program
        // sets it up itself.
        termios raw{};
        tcgetattr(callerSlave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(callerSlave_, TCSANOW, &raw);
        char name[256];
        if (int err = ttyname_r(callerSlave_, name, sizeof name); err != 0) {
            ADD_FAILURE() << "ttyname (caller line): " << std::strerror(err);
            return;
        }
        portPath_ = name;
        if (options.addPortOption) args.push_back("--port=" + portPath_);
    } else if (options.callerSocket) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
            ADD_FAILURE() << "socketpair (caller line): " << std::strerror(errno);
            return;
        }
        callerMaster_ = sv[0];
        callerSlave_ = sv[1];
        SetCloexec(callerMaster_);
        SetCloexec(callerSlave_);
        SetNonblock(callerMaster_);
        args.push_back("--socket=" + std::to_string(kSocketInProgram));
    }

    std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", options.term}, {"LANG", "C.UTF-8"}, {"COLUMNS", "80"}, {"LINES", "25"}};
    if (!options.faketime.empty() || options.movableTime) {
        std::string lib = FakeTimeLibrary();
        if (lib.empty()) ADD_FAILURE() << "libfaketime is not installed (Debian package faketime)";
        env.emplace_back("LD_PRELOAD", lib);
        env.emplace_back("FAKETIME_NO_CACHE", "1");
        if (options.movableTime) {
            char tmpl[] = "/tmp/zav-faketime-XXXXXX";
            int fd = mkstemp(tmpl);
            if (fd >= 0) close(fd);
            timeFile_ = tmpl;
            SetFakeTime(options.faketime.empty() ? "+0" : options.faketime);
            env.emplace_back("FAKETIME_TIMESTAMP_FILE", timeFile_);
        } else {
            env.emplace_back("FAKETIME", options.faketime);
        }
    }
    for (const auto& [key, value] : options.env) {
        auto same = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == key; });
        if (same == env.end()) env.emplace_back(key, value);
        else if (key == "LD_PRELOAD") same->second += ":" + value;  // both libraries load
        else same->second = value;
    }

    // Everything the child needs is prepared before the fork.
    std::vector<std::string> argStore;
    argStore.push_back(path);
    for (const auto& a : args) argStore.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        if (key == "LC_ALL" || key == "LC_CTYPE" || key == "LD_PRELOAD" || key.rfind("FAKETIME", 0) == 0) continue;
        bool replaced = false;
        for (const auto& [k, v] : env) replaced = replaced || k == key;
        if (!replaced) envStore.push_back(entry);
    }
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int slave = sysopSlave_;
    int socket = options.callerSocket ? callerSlave_ : -1;
    std::string cwd = options.cwd;
    pid_ = fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return;
    }
    if (pid_ == 0) {
        // New session with the pty as controlling terminal and standard I/O.
        if (login_tty(dup(slave)) != 0) _exit(126);
        if (socket >= 0) {
            // dup2 clears close-on-exec, except onto itself.
            if (socket == kSocketInProgram) fcntl(socket, F_SETFD, 0);
            else if (dup2(socket, kSocketInProgram) < 0) _exit(126);
        }
        // Nothing else of the harness leaks into the program.
        close_range(socket >= 0 ? kSocketInProgram + 1 : 3, ~0U, 0);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execve(path.c_str(), argv.data(), envp.data());
        const char msg[] = "e2e harness: cannot start the program\n";
        ssize_t ignored = write(2, msg, sizeof msg - 1);
        (void)ignored;
        _exit(127);
    }
    sysop.output = [this](const char* s, size_t n) { WriteFully(sysopMaster_, s, n); };
    caller.output = [this](const char* s, size_t n) {
        if (callerMaster_ >= 0) WriteFully(callerMaster_, s, n);
    };
}

Program::~Program() {
    if (pid_ > 0 && !reaped_) Kill();
    if (pid_ > 0)
        for (pid_t p : SessionMembers(pid_)) kill(p, SIGKILL);
    for (int fd : {sysopMaster_, sysopSlave_, callerMaster_, callerSlave_})
        if (fd >= 0) close(fd);
    if (!timeFile_.empty()) unlink(timeFile_.c_str());
}

void Program::TypeSysop(std::string_view bytes) {
    if (sysopMaster_ >= 0) WriteFully(sysopMaster_, bytes.data(), bytes.size());
}

void Program::TypeCaller(std::string_view bytes) {
    if (callerMaster_ >= 0) WriteFully(callerMaster_, bytes.data(), bytes.size());
}

void Program::SysopKey(VTermKey key, VTermModifier mod) { sysop.Key(key, mod); }

void Program::SysopAlt(char ch) { sysop.Char(static_cast<unsigned char>(ch), VTERM_MOD_ALT); }

void Program::Pump(int ms) {
    pollfd fds[2];
    int n = 0;
    if (sysopMaster_ >= 0) fds[n++] = {sysopMaster_, POLLIN, 0};
    if (callerMaster_ >= 0) fds[n++] = {callerMaster_, POLLIN, 0};
    if (n == 0) {
        if (ms > 0) poll(nullptr, 0, ms);
        return;
    }
    if (poll(fds, n, ms) <= 0) return;
    char buf[8192];
    for (int i = 0; i < n; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (;;) {
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) break;
            if (fds[i].fd == sysopMaster_) {
                sysopRaw.append(buf, static_cast<size_t>(got));
                sysop.Feed(buf, static_cast<size_t>(got));
            } else {
                callerRaw.append(buf, static_cast<size_t>(got));
                caller.Feed(buf, static_cast<size_t>(got));
            }
        }
    }
}

bool Program::WaitUntil(const std::function<bool()>& done, double seconds) {
    double deadline = Now() + seconds;
    for (;;) {
        Pump(0);
        if (done()) return true;
        double left = deadline - Now();
        if (left <= 0) return false;
        Pump(static_cast<int>(std::min(left, 0.05) * 1000) + 1);
    }
}

::testing::AssertionResult Program::WaitSysop(std::string_view text, double seconds) {
    std::string wanted(text);
    if (WaitUntil([&] { return sysop.Seen(wanted); }, seconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << Readable(wanted) << "\" did not appear on the sysop's screen within "
                                         << seconds << " s:\n"
                                         << sysop.Dump();
}

::testing::AssertionResult Program::WaitCaller(std::string_view text, double seconds) {
    std::string wanted(text);
    if (WaitUntil([&] { return caller.Contains(wanted); }, seconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << Readable(wanted) << "\" did not appear on the caller's screen within "
                                         << seconds << " s:\n"
                                         << caller.Dump();
}

::testing::AssertionResult Program::WaitCallerRaw(std::string_view bytes, double seconds) {
    std::string wanted(bytes);
    if (WaitUntil([&] { return callerRaw.find(wanted) != std::string::npos; }, seconds))
        return ::testing::AssertionSuccess();
    std::string tail = callerRaw.size() > 600 ? callerRaw.substr(callerRaw.size() - 600) : callerRaw;
    return ::testing::AssertionFailure() << "the caller did not receive \"" << Readable(wanted) << "\" within "
                                         << seconds << " s; last bytes received: \"" << Readable(tail) << "\"";
}

void Program::WaitQuiet(int quietMs, double seconds) {
    double deadline = Now() + seconds;
    size_t seen = sysopRaw.size() + callerRaw.size();
    double lastChange = Now();
    while (Now() < deadline) {
        Pump(10);
        size_t now = sysopRaw.size() + callerRaw.size();
        if (now != seen) {
            seen = now;
            lastChange = Now();
        } else if ((Now() - lastChange) * 1000 >= quietMs) {
            return;
        }
    }
}

bool Program::Running() {
    if (pid_ <= 0 || reaped_) return false;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        exit_.exited = true;
        if (WIFEXITED(status)) exit_.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
        return false;
    }
    return r == 0;
}

void Program::Kill() {
    if (pid_ <= 0 || reaped_) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    exit_.exited = false;
    exit_.timedOut = true;
    if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
}

ExitResult Program::WaitExit(double seconds) {
    if (pid_ <= 0) return exit_;
    double deadline = Now() + seconds;
    while (Running()) {
        if (Now() >= deadline) {
            Kill();
            break;
        }
        Pump(20);
    }
    // The output it left in the terminals.
    for (int i = 0; i < 20; ++i) {
        size_t before = sysopRaw.size() + callerRaw.size();
        Pump(i == 0 ? 50 : 10);
        if (sysopRaw.size() + callerRaw.size() == before) break;
    }
    return exit_;
}

::testing::AssertionResult Program::ExitsWith(int code, double seconds) {
    ExitResult r = WaitExit(seconds);
    if (r.exited && r.signal == 0 && r.code == code) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    if (r.timedOut) failure << "still running after " << seconds << " s (killed)";
    else if (r.signal) failure << "ended by signal " << r.signal;
    else failure << "exit code " << r.code;
    return failure << ", expected exit code " << code << "; sysop's screen:\n" << sysop.Dump();
}

void Program::Signal(int sig) {
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

void Program::DropCarrier() {
    if (callerMaster_ >= 0) {
        close(callerMaster_);
        callerMaster_ = -1;
    }
}

void Program::CloseSysopTerminal() {
    // Both ends go, as when the window is closed: the program gets SIGHUP
    // and end of input.
    if (sysopMaster_ >= 0) {
        close(sysopMaster_);
        sysopMaster_ = -1;
    }
}

void Program::SetFakeTime(const std::string& setting) {
    if (timeFile_.empty()) {
        ADD_FAILURE() << "SetFakeTime needs RunOptions::movableTime";
        return;
    }
    // Written whole and renamed, so the program never reads half a setting.
    std::string tmp = timeFile_ + ".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << setting << "\n";
    }
    std::rename(tmp.c_str(), timeFile_.c_str());
}

::testing::AssertionResult Program::NoProcessLeft() {
    if (pid_ <= 0) return ::testing::AssertionSuccess();
    std::vector<pid_t> left;
    // Children may take a moment to go after the leader ended.
    WaitUntil([&] {
        left = SessionMembers(pid_);
        return left.empty();
    }, 2);
    if (left.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "processes of the program's session still running:";
    for (pid_t p : left) failure << " " << p;
    return failure;
}

::testing::AssertionResult Program::TerminalRestored() {
    termios now{};
    if (tcgetattr(sysopSlave_, &now) != 0)
        return ::testing::AssertionFailure() << "cannot read the terminal's settings: " << std::strerror(errno);
    auto failure = ::testing::AssertionFailure();
    bool ok = true;
    auto compare = [&](const char* what, tcflag_t is, tcflag_t was) {
        if (is == was) return;
        ok = false;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %#o (were %#o) ", what, static_cast<unsigned>(is), static_cast<unsigned>(was));
        failure << buf;
    };
    compare("local modes", now.c_lflag, startTermios_.c_lflag);
    compare("input modes", now.c_iflag, startTermios_.c_iflag);
    compare("output modes", now.c_oflag, startTermios_.c_oflag);
    if (sysop.AltScreen()) {
        ok = false;
        failure << "still on the alternate screen ";
    }
    if (!sysop.CursorVisible()) {
        ok = false;
        failure << "cursor hidden ";
    }
    if (ok) return ::testing::AssertionSuccess();
    return failure << "\n" << sysop.Dump();
}

double Program::CpuSeconds() const {
    if (pid_ <= 0 || reaped_) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3.. after the name: utime and stime are fields 14 and 15.
    unsigned long long utime = 0, stime = 0;
    for (int f = 3; f <= 15 && rest >> field; ++f) {
        if (f == 14) utime = std::stoull(field);
        if (f == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Program::RunSeconds() const {
    if (pid_ <= 0 || reaped_) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    unsigned long long ns = 0;
    if (!(in >> ns)) return -1;
    return static_cast<double>(ns) / 1e9;
}

// ---------------------------------------------------------------------------
// Game directories

GameDir::GameDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zav-e2e-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    path = buf.data();
}

GameDir::~GameDir() {
    if (path.empty()) return;
    if (std::getenv("ZAV_KEEP_TMP")) {
        std::fprintf(stderr, "kept %s\n", path.c_str());
        return;
    }
    std::error_code ignored;
    // Make everything removable again (tests take rights away).
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
    }
    chmod(path.c_str(), 0700);
    std::filesystem::remove_all(path, ignored);
}

void GameDir::Write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << File(name);
}

void GameDir::WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    Write(name, text);
}

std::string GameDir::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool GameDir::Exists(const std::string& name) const { return access(File(name).c_str(), F_OK) == 0; }

void GameDir::MakeDir(const std::string& name) const {
    std::error_code ignored;
    std::filesystem::create_directories(File(name), ignored);
}

std::string GameDir::WriteConfig(const ConfigLines& lines, const std::string& name) const {
    WriteLines(name, std::vector<std::string>(lines.begin(), lines.end()));
    return name;
}

ConfigLines DefaultConfig(const GameDir& dir) {
    dir.MakeDir("bull");
    dir.MakeDir("node1");
    return ConfigLines{"GAP",
                       dir.File("node1"),
                       "Test BBS",
                       "Test Sysop",
                       "0",
                       dir.File("bull/KENO.ASC"),
                       dir.File("bull/KENO.ANS"),
                       "4",
                       "2",
                       "5",
                       "YES",
                       "Another Game By ZAV Software"};
}

std::vector<std::string> DoorSysLines(const DoorSys& d) {
    return {
        d.port,                           // 1 port
        d.baud,                           // 2 speed
        "8",                              // 3 data bits
        std::to_string(d.node),           // 4 node
        d.baud,                           // 5 locked speed
        "Y", "N", "Y", "Y",               // 6-9 screen, printer, page bell, caller alarm
        d.userName,                       // 10
        d.city,                           // 11
        d.phone,                          // 12 home phone
        d.phone,                          // 13 data phone
        "SECRET",                         // 14 password
        std::to_string(d.security),       // 15
        "12",                             // 16 times on
        "04/30/26",                       // 17 last call
        std::to_string(d.minutesLeft * 60),  // 18 seconds left
        std::to_string(d.minutesLeft),    // 19 minutes left
        d.graphics,                       // 20
        "24",                             // 21 page length
        "N",                              // 22 expert mode
        "1,2,3",                          // 23 conferences
        "1",                              // 24 conference exited from
        "12/31/99",                       // 25 expiration
        "7",                              // 26 user record number
        "Z",                              // 27 protocol
        "0", "0", "0", "9999",            // 28-31 uploads, downloads, daily K
        "01/01/70",                       // 32 birth date
        "/bbs/main",                      // 33
        "/bbs/gen",                       // 34
        "Test Sysop",                     // 35
        d.alias,                          // 36
        "00:00",                          // 37 event time
        d.errorCorrecting,                // 38
        "N",                              // 39
        "Y",                              // 40 record locking
        "7",                              // 41 default colour
        "0",                              // 42 time credits
        "04/30/26",                       // 43 last new files scan
        "10:00",                          // 44 time of this call
        "09:00",                          // 45 time of last call
        "9999", "0", "0", "0",            // 46-49
        "",                               // 50 comment
        "0", "0",                         // 51-52 doors opened, messages left
    };
}

}  // namespace e2e
