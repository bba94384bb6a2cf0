// The restore guard: whatever way the program ends (a normal end, exit,
// SIGTERM, SIGHUP, a crash), the sysop's terminal gets its settings, its
// main screen and its cursor back. What a signal handler uses is prepared
// beforehand, so the handler itself makes async-signal-safe calls only.
#include <curses.h>
#include <signal.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/terminal_internal.h"

namespace {

void AppendSeq(char* buffer, size_t room, size_t& length, const char* s) {
    if (!TermValidString(s)) return;
    size_t n = std::strlen(s);
    if (length + n >= room) return;
    std::memcpy(buffer + length, s, n);
    length += n;
}

void OnGuardSignal(int sig) {
    int savedErrno = errno;
    TermRestoreFromSignal();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    errno = savedErrno;
}

void OnWindowChange(int) { Terminal.resized = 1; }

bool SignalIsDefault(int sig) {
    struct sigaction current {};
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

void InstallHandler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a wait wakes and the caller redraws or ends
    sigaction(sig, &sa, nullptr);
}

}  // namespace

bool TermValidString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// Signals someone else already handles (zavkeno's own handlers) restore the
// terminal themselves; only the ones left at their default get the guard.
void TermInstallGuard() {
    if (Terminal.guardInstalled) return;
    Terminal.guardInstalled = true;
    std::atexit(TermStop);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGINT, SIGTERM, SIGHUP})
        if (SignalIsDefault(sig)) InstallHandler(sig, OnGuardSignal);
    if (SignalIsDefault(SIGWINCH)) InstallHandler(SIGWINCH, OnWindowChange);
}

void TermBuildRestoreSequences() {
    Terminal.restoreLen = 0;
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("sgr0"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("cnorm"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("rmkx"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("rmcup"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, "\r\n");
    Terminal.mouseOffLen = 0;
    if (TermValidString(tigetstr("kmous")))
        AppendSeq(Terminal.mouseOffSeq, sizeof Terminal.mouseOffSeq, Terminal.mouseOffLen,
                  "\033[?1006l\033[?1003l\033[?1002l\033[?1000l");
}

void TermStop() {
    if (!Terminal.active) return;
    Terminal.active = 0;
    if (!Terminal.suspended) {
        if (Terminal.mouseOn) mousemask(0, nullptr);
        endwin();
    }
    Terminal.mouseOn = false;
    Terminal.suspended = false;
    // The screen is not freed: TermStop may run from the exit hook, and the
    // presenter does not start twice.
    tcsetattr(Terminal.inFd, TCSANOW, &Terminal.saved);
    TermForgetKeys();
}

// Only async-signal-safe calls: it runs inside a crash handler.
void TermRestoreFromSignal() {
    if (!Terminal.active) return;
    Terminal.active = 0;
    if (Terminal.mouseOn) WriteAll(Terminal.outFd, Terminal.mouseOffSeq, Terminal.mouseOffLen);
    WriteAll(Terminal.outFd, Terminal.restoreSeq, Terminal.restoreLen);
    tcsetattr(Terminal.inFd, TCSANOW, &Terminal.saved);
}
