// Files for every module: whole-file reads and replacement, byte-range locks,
// name lookups. Failures raise run-time errors (platform/fatal.h) unless a
// function says it returns them.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when a directory entry of that name exists (any kind of entry).
bool FileExists(const std::string& path);

// Looks `name` up in `dir` (which ends in "/" or is empty for the current
// directory): the exact name first, then case-insensitively. Returns the path
// to open, or dir + name when nothing matches.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// The directory test of a configured file path: the text up to and including
// its last "/" (the current directory when there is none) is a directory,
// empty or not. (A DOS search of "*.*" there always found "." and "..".)
bool DirectoryOfPathExists(const std::string& path);

// Opens a file by name as open(2) does (`flags` without O_NONBLOCK), but never
// waits in open: a FIFO, a device, a socket or a directory there is refused
// with EACCES, as DOS refused what it could not open as a file. The
// descriptor is close-on-exec, blocking again, never a controlling terminal;
// -1 with errno set when refused or when the open fails.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0644);

// Reads a whole regular file (by name, or from an open descriptor to its
// end); false with errno set when it cannot.
bool ReadWholeFile(const std::string& path, std::string& out);
bool ReadWholeFd(int fd, std::string& out);

// Writes `data` to a temporary file beside `path`, flushes it to the disk,
// renames it over `path` and flushes the directory, so readers see the old
// file or the new one, never a half-written one, and a save that returned
// survives a power cut. A FIFO, device or socket at `path` is refused
// (run-time error 5). Raises the run-time error of the failing step; the old
// file stays whole.
void ReplaceFileWhole(const std::string& path, std::string_view data);

// Flushes the directory holding `path` (what a link points at) to the disk,
// so a file created or renamed there survives a power cut; false with errno
// set.
bool SyncDirectoryOf(const std::string& path);

// The name ReplaceFileWhole gives its temporary for `path` in this process:
// beside the file it replaces, "<name>.tmp-<boot>-<pid namespace>-<pid>-
// <process start>".
std::string TemporaryPathFor(const std::string& path);

// Removes the temporaries that ReplaceFileWhole left beside `path` in
// processes that are gone (killed between writing and renaming). Their names
// carry the owner's boot, process id and process start time, so a process id
// used again by a live process never keeps a dead one's file, and a live
// writer's file is never taken. Returns how many were removed.
int RemoveDeadTemporaries(const std::string& path);

// Splits text into lines ended by CR LF or LF; a byte 26 ends the text.
// A final line without an end is kept when it is not empty.
std::vector<std::string> SplitTextLines(std::string_view text);

// Open-file-description byte-range locks (shared between processes, not
// released by another descriptor of the same process closing).
// Non-blocking: true when the lock was taken.
bool TryLockRange(int fd, int64_t start, int64_t length, bool exclusive = true);
// Blocking.
void LockRangeWait(int fd, int64_t start, int64_t length, bool exclusive = true);
void UnlockRange(int fd, int64_t start, int64_t length);

// Full write of a buffer at an offset; false with errno set on failure.
bool WriteAllAt(int fd, const void* data, size_t length, int64_t offset);
// Full write at the current position. Async-signal-safe (write only), so
// crash handlers use it too.
bool WriteAll(int fd, const void* data, size_t length);
// Read up to `length` bytes at an offset; returns the bytes read or -1.
long ReadAt(int fd, void* data, size_t length, int64_t offset);
