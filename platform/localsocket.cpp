#include "platform/localsocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

int NewSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

int FailWith(int fd, int err) {
    if (fd >= 0) close(fd);
    return -err;
}

}  // namespace

int LocalListen(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return -ENAMETOOLONG;
    int fd = NewSocket();
    if (fd < 0) return -errno;
    // Owner-only from the start: nobody else can connect between bind and chmod.
    mode_t oldMask = umask(077);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int bindErr = errno;
    umask(oldMask);
    if (bound != 0) return FailWith(fd, bindErr);
    if (chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        int err = errno;
        unlink(path.c_str());
        return FailWith(fd, err);
    }
    return fd;
}

int LocalConnect(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return -ENAMETOOLONG;
    int fd = NewSocket();
    if (fd < 0) return -errno;
    // A Unix-domain connect completes at once or fails; it never waits for
    // the other end to accept.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
        return FailWith(fd, errno);
    return fd;
}

int LocalAccept(int listenFd) {
    // accept4 builds a whole socket before it finds nobody waiting, and the
    // door asks on every pass of a key wait: a poll asks first.
    pollfd p{listenFd, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) {
        errno = EAGAIN;
        return -1;
    }
    return accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

bool LocalPeer(int fd, uid_t& uid, pid_t& pid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
    uid = cred.uid;
    pid = cred.pid;
    return true;
}

bool LocalSocketFileId(const std::string& path, dev_t& dev, ino_t& ino) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}
