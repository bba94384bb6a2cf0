// Preloaded into a program to stop it for good in the middle of a file
// replacement: the first rename of a temporary ("<file>.tmp-...") writes the
// temporary's name to $ZAV_STALL_RENAME and then waits until the program is
// killed, its new file whole under the temporary's name and not yet renamed.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
    using RenameFn = int (*)(const char*, const char*);
    static RenameFn real = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
    const char* marker = std::getenv("ZAV_STALL_RENAME");
    if (marker && *marker && std::strstr(from, ".tmp-")) {
        int fd = open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ssize_t ignored = write(fd, from, std::strlen(from));
            (void)ignored;
            close(fd);
        }
        for (;;) pause();
    }
    return real(from, to);
}
