/*
 * Turns ordinary ends and run-time faults alike into a thrown ProgramEnd, so destructors run as
 * the stack unwinds to the handler.
 */
#include "platform/fatal.h"

#include <cerrno>

void EndProgram(int code) { throw ProgramEnd{code, false}; }

void RunTimeError(int code) { throw ProgramEnd{code, true}; }

int DosErrorFromErrno(int err, int fallback) {
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case EBADF: return 6;
    case EROFS: return 150;
    // A used-up quota or an oversized file counts as a full disk, whatever the fallback.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
    default: return fallback;
    }
}

void RunTimeErrorFromErrno(int err, int fallback) { RunTimeError(DosErrorFromErrno(err, fallback)); }
