// Preloaded into a program to count its write calls to two devices: the
// serial line named by its --port= option and its terminal (standard output
// at start). The counts are written to $ZAV_COUNT_OUT when the program ends:
// "<serial calls> <serial bytes> <terminal calls> <terminal bytes>".
#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using WritevFn = ssize_t (*)(int, const iovec*, int);

struct Counter {
    // Atomic, since threads of the program may be writing at the same moment.
    std::atomic<long> calls{0};
    std::atomic<long> bytes{0};
};

struct CounterState {
    char serial[512] = "";
    char terminal[512] = "";
    Counter serialCount;
    Counter terminalCount;
};

// Built from constants alone, so both paths are empty and the counts zero before FindDevices runs.
CounterState C;

bool FdPath(int fd, char* path, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator, so one byte is kept back for the zero stored below.
    ssize_t n = readlink(link, path, size - 1);
    if (n < 0) return false;
    path[n] = 0;
    return true;
}

// The descriptor is looked up afresh at each call, so one that is closed and opened on another
// device is counted under the new device. A failed write still adds a call, but no bytes.
void Count(int fd, ssize_t result) {
    char path[512];
    if (!FdPath(fd, path, sizeof path)) return;
    Counter* c = nullptr;
    if (C.serial[0] && std::strcmp(path, C.serial) == 0) c = &C.serialCount;
    else if (C.terminal[0] && std::strcmp(path, C.terminal) == 0) c = &C.terminalCount;
    if (!c) return;
    c->calls++;
    if (result > 0) c->bytes += result;
}

__attribute__((constructor)) void FindDevices() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < cmdline.size(); at = cmdline.find('\0', at) + 1) {
        if (cmdline.compare(at, 7, "--port=") == 0) {
            // The arguments lie in the file separated by zero bytes, so c_str() ends the copy at
            // the end of this argument. A later --port= replaces an earlier one.
            std::string device = cmdline.c_str() + at + 7;
            std::snprintf(C.serial, sizeof C.serial, "%s", device.c_str());
        }
        // With no further zero byte, npos + 1 would wrap to 0 and the loop would start again from
        // the first argument.
        if (cmdline.find('\0', at) == std::string::npos) break;
    }
    FdPath(1, C.terminal, sizeof C.terminal);
}

__attribute__((destructor)) void Report() {
    const char* out = std::getenv("ZAV_COUNT_OUT");
    if (!out) return;
    if (FILE* f = std::fopen(out, "w")) {
        std::fprintf(f, "%ld %ld %ld %ld\n", C.serialCount.calls.load(), C.serialCount.bytes.load(),
                     C.terminalCount.calls.load(), C.terminalCount.bytes.load());
        std::fclose(f);
    }
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t length) {
    // RTLD_NEXT finds the definition behind this library; a plain call to write would come back
    // here without end.
    static WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    ssize_t r = real(fd, data, length);
    Count(fd, r);
    return r;
}

extern "C" ssize_t writev(int fd, const iovec* iov, int count) {
    static WritevFn real = reinterpret_cast<WritevFn>(dlsym(RTLD_NEXT, "writev"));
    ssize_t r = real(fd, iov, count);
    // One writev counts as one call, however many pieces it gathers.
    Count(fd, r);
    return r;
}
