/*
 * Reads and writes text files through one fixed buffer per SharedTextFile and returns DOS-style
 * error codes, 0 for success. A file is named with SharedAssign, opened for reading, creating or
 * appending, used, and closed with SharedClose. The buffer serves one direction at a time, chosen
 * by Writing: when reading, the bytes from BufferPos to BufferLength are still to be taken; when
 * writing, the first BufferLength bytes are still to be sent. Byte 26 ends the text for both
 * reading and appending.
 */
#include "game/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "game/state.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace {

int FillBuffer(SharedTextFile& f) {
    f.BufferPos = 0;
    f.BufferLength = 0;
    for (;;) {
        ssize_t n = read(f.Fd, f.Buffer, kTextBufferSize);
        if (n < 0) {
            // A signal can interrupt a read before any data arrives; that is neither an error nor
            // the end, so the read is repeated.
            if (errno == EINTR) continue;
            // Marking the end on failure too stops loops on SharedEof from trying the same read
            // again and again.
            f.AtEnd = true;
            return DosErrorFromErrno(errno, 100);
        }
        if (n == 0) f.AtEnd = true;
        f.BufferLength = static_cast<size_t>(n);
        return 0;
    }
}

// The next byte without taking it; -1 at the end of the text.
int PeekByte(SharedTextFile& f, int& error) {
    error = 0;
    if (f.AtEnd) return -1;
    if (f.BufferPos >= f.BufferLength) {
        error = FillBuffer(f);
        if (error != 0 || f.AtEnd) return -1;
    }
    unsigned char c = static_cast<unsigned char>(f.Buffer[f.BufferPos]);
    // 26 is the DOS end-of-file character. AtEnd stays set until the file is reopened, so nothing
    // behind the mark is read.
    if (c == 26) {
        f.AtEnd = true;
        return -1;
    }
    return c;
}

int WriteBuffer(SharedTextFile& f) {
    if (f.BufferLength == 0) return 0;
    size_t length = f.BufferLength;
    // Emptied before the write, so after a failure a later flush or close does not send the same
    // bytes twice; they are dropped.
    f.BufferLength = 0;
    if (!WriteAll(f.Fd, f.Buffer, length)) return DosErrorFromErrno(errno, 101);
    return 0;
}

void ResetBuffer(SharedTextFile& f, bool writing) {
    f.Writing = writing;
    f.AtEnd = false;
    f.BufferLength = 0;
    f.BufferPos = 0;
}

}  // namespace

// Closes the descriptor without sending buffered bytes, so a writer must call SharedFlush or
// SharedClose first. It does nothing after SharedClose, which sets Fd to -1.
SharedTextFile::~SharedTextFile() {
    if (Fd >= 0) close(Fd);
}

void SharedAssign(SharedTextFile& f, std::string_view name) {
    f.Name = std::string(name);
}

int SharedOpenRead(SharedTextFile& f) {
    // An open file is closed first, so one SharedTextFile can be reused without leaking its
    // descriptor. If the new open fails, Fd stays -1.
    if (f.Fd >= 0) SharedClose(f);
    int fd = OpenRegularFile(f.Name, Game.SharingMode == 64 ? O_RDONLY : O_RDWR);
    if (fd < 0) return DosErrorFromErrno(errno, 2);
    f.Fd = fd;
    ResetBuffer(f, false);
    return 0;
}

int SharedCreate(SharedTextFile& f) {
    if (f.Fd >= 0) SharedClose(f);
    int fd = OpenRegularFile(f.Name, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return DosErrorFromErrno(errno, 101);
    f.Fd = fd;
    ResetBuffer(f, true);
    return 0;
}

int SharedAppend(SharedTextFile& f) {
    if (f.Fd >= 0) SharedClose(f);
    int fd = OpenRegularFile(f.Name, O_RDWR);
    if (fd < 0) return DosErrorFromErrno(errno, 2);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // close may change errno, so the code of the real failure is saved first.
        int e = errno;
        close(fd);
        return DosErrorFromErrno(e, 100);
    }
    off_t size = st.st_size;
    // The end mark is looked for in the last buffer's worth of the file. If kTextBufferSize were
    // 128, a 300-byte file would be read from offset 172.
    off_t tailStart = size > static_cast<off_t>(kTextBufferSize) ? size - static_cast<off_t>(kTextBufferSize) : 0;
    char tail[kTextBufferSize];
    long n = ReadAt(fd, tail, static_cast<size_t>(size - tailStart), tailStart);
    if (n < 0) {
        int e = errno;
        close(fd);
        return DosErrorFromErrno(e, 100);
    }
    off_t end = size;
    // The file is cut at the first mark in the tail, since text added behind it would not be seen
    // by a reader that stops there. With a tail from 172 and the mark at index 100, the new end is
    // 272.
    if (const void* eof = std::memchr(tail, 26, static_cast<size_t>(n))) {
        end = tailStart + (static_cast<const char*>(eof) - tail);
        if (ftruncate(fd, end) != 0) {
            int e = errno;
            close(fd);
            return DosErrorFromErrno(e, 101);
        }
    }
    // The file is not opened with O_APPEND, so the position must be moved to the end or writing
    // would start over the oldest lines.
    if (lseek(fd, end, SEEK_SET) < 0) {
        int e = errno;
        close(fd);
        return DosErrorFromErrno(e, 101);
    }
    f.Fd = fd;
    ResetBuffer(f, true);
    return 0;
}

// Looks one byte ahead and so may read from the file. A failed read also answers true, as does a
// file that is closed or open for writing.
bool SharedEof(SharedTextFile& f) {
    if (f.Fd < 0 || f.Writing) return true;
    int error = 0;
    return PeekByte(f, error) < 0;
}

int SharedReadLine(SharedTextFile& f, std::string& line) {
    line.clear();
    if (f.Fd < 0 || f.Writing) return 104;  // not open for input
    int error = 0;
    for (;;) {
        int c = PeekByte(f, error);
        // At the end of the text the error is 0, so a last line without a line end is still
        // delivered as a normal line.
        if (c < 0) return error;
        ++f.BufferPos;
        if (c == '\n') break;
        if (c == '\r') {
            // CR LF ends the line; a CR alone is part of it.
            int next = PeekByte(f, error);
            // The peek refills the buffer when needed, so a CR at the end of one buffer still
            // pairs with an LF at the start of the next.
            if (next == '\n') {
                ++f.BufferPos;
                break;
            }
            if (error != 0) return error;
        }
        // Characters beyond kMaxTextLine are taken but not kept, so the next call starts at the
        // next line and not in the middle of this one.
        if (line.size() < kMaxTextLine) line += static_cast<char>(c);
    }
    return 0;
}

int SharedWrite(SharedTextFile& f, std::string_view text) {
    if (f.Fd < 0 || !f.Writing) return 105;  // not open for output
    for (char c : text) {
        // A full buffer is sent when one more byte needs room, so up to a whole buffer can wait
        // for the flush or close.
        if (f.BufferLength == kTextBufferSize) {
            if (int e = WriteBuffer(f)) return e;
        }
        f.Buffer[f.BufferLength++] = c;
    }
    return 0;
}

int SharedWriteLn(SharedTextFile& f, std::string_view text) {
    if (int e = SharedWrite(f, text)) return e;
    return SharedWrite(f, "\r\n");
}

int SharedFlush(SharedTextFile& f) {
    if (f.Fd < 0 || !f.Writing) return 0;
    return WriteBuffer(f);
}

int SharedClose(SharedTextFile& f) {
    if (f.Fd < 0) return 103;  // file not open
    // Pending bytes go out before the descriptor closes. The first failure is the one reported: an
    // error from close counts only if the write went well.
    int result = f.Writing ? WriteBuffer(f) : 0;
    if (close(f.Fd) != 0 && result == 0) result = DosErrorFromErrno(errno, f.Writing ? 101 : 100);
    // Cleared even when close fails; otherwise the destructor would close the same number again,
    // which might by then belong to another file.
    f.Fd = -1;
    return result;
}

void IoCheck(int code) {
    if (code != 0) RunTimeError(code);
}
