// Unix-domain stream sockets named by a path: the door's console listens on
// one in the game directory, the watcher connects to it. Every descriptor is
// non-blocking and closed on exec, so a shell started from the door never
// holds one.
#pragma once
#include <sys/types.h>

#include <string>

// Binds `path` and listens on it, with the socket file readable and writable
// by its owner only. Returns the descriptor, or -errno (-EADDRINUSE when the
// name exists, -ENAMETOOLONG when it does not fit a socket address).
int LocalListen(const std::string& path);
// Connects to the socket at `path`. Returns the descriptor, or -errno
// (-ECONNREFUSED when nothing listens there, -EACCES when its permissions
// keep this user out, -ENOENT when there is none).
int LocalConnect(const std::string& path);
// The next waiting connection, -1 when none (or on an error).
int LocalAccept(int listenFd);
// The user and process at the other end of a connected socket.
bool LocalPeer(int fd, uid_t& uid, pid_t& pid);
// The device and inode of the socket file, so its owner removes only its own.
bool LocalSocketFileId(const std::string& path, dev_t& dev, ino_t& ino);
