// The one way out of a program: every end, ordinary or not, is thrown as a
// ProgramEnd and caught in main, which runs the termination chain.
#pragma once

struct ProgramEnd {
    int code;    // exit code; for a run-time fault, the DOS-style error number
    bool fault;  // true for a run-time fault (the termination report is shown)
};

// Ordinary end with an exit code (0 or 2); no report.
[[noreturn]] void EndProgram(int code);

// Run-time fault with a DOS-style error number; the report is shown.
[[noreturn]] void RunTimeError(int code);

// Run-time fault for a failed host call: maps errno to the DOS-style number
// (ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM 5, EBADF 6, EROFS 150,
// ENOSPC 101, otherwise `fallback`, which is 100 for reads and 101 for writes).
[[noreturn]] void RunTimeErrorFromErrno(int err, int fallback);
int DosErrorFromErrno(int err, int fallback);
