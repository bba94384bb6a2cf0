// Text files other nodes may use at the same moment: opened with the game's
// current SharingMode, read line by line through a 128-byte buffer (lines end
// with CR LF or LF alone, a byte 26 ends the text), written with CR LF.
// Every operation returns 0 or the DOS-style error number of its failure;
// IoCheck turns a failure into the run-time error that ends the program.
#pragma once
#include <string>
#include <string_view>

constexpr size_t kTextBufferSize = 128;
constexpr size_t kMaxTextLine = 255;

struct SharedTextFile {
    std::string Name;
    int Fd = -1;
    bool Writing = false;
    bool AtEnd = false;        // end of file or byte 26 reached
    char Buffer[kTextBufferSize];
    size_t BufferLength = 0;   // bytes held (reading) or waiting (writing)
    size_t BufferPos = 0;      // next byte to read

    SharedTextFile() = default;
    SharedTextFile(const SharedTextFile&) = delete;
    SharedTextFile& operator=(const SharedTextFile&) = delete;
    // A file left open by an error is closed.
    ~SharedTextFile();
};

// Names the file. The whole name is kept: host paths are longer than DOS's
// 79 characters, and a cut name would open or create a different file.
void SharedAssign(SharedTextFile& f, std::string_view name);
// Opens for reading with Game.SharingMode (64 read-only, else read/write).
int SharedOpenRead(SharedTextFile& f);
// Creates (or empties) the file for writing.
int SharedCreate(SharedTextFile& f);
// Opens an existing file for adding lines at its end; a byte 26 among its
// last 128 bytes is cut off first (with everything after it).
int SharedAppend(SharedTextFile& f);
// True at the end of the file or at a byte 26 (may read ahead).
bool SharedEof(SharedTextFile& f);
// Reads the next line without its end; a longer line than 255 characters
// keeps its first 255 and the rest is skipped.
int SharedReadLine(SharedTextFile& f, std::string& line);
int SharedWrite(SharedTextFile& f, std::string_view text);
int SharedWriteLn(SharedTextFile& f, std::string_view text);
int SharedFlush(SharedTextFile& f);
int SharedClose(SharedTextFile& f);

// Ends the program with the run-time error `code` when it is not 0.
void IoCheck(int code);
