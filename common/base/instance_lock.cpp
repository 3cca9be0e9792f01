// Single-instance lock: an advisory flock on a lock file named after the lock, in $XDG_RUNTIME_DIR (one
// per user session) or else the temp folder (with the user id in the name, so users do not block each
// other). The lock belongs to the open file description, so it ends with the process, crash included.
// Called by the client's start-up ("VLMCLIENT") and the updater ("VLMUPDATER", and the client test).
#include "common/base/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct s_instance_lock_state {
    int fd = -1;
};

s_instance_lock_state instance_lock;

std::string instance_lock_path(const std::string& name) {
    std::string file;
    for (char c : name)
        file += (c == '/' || c == '\0') ? '_' : c;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime != nullptr && runtime[0] == '/' && std::filesystem::is_directory(runtime, ec))
        return std::string(runtime) + "/" + file + ".lock";
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return (temp / (file + "." + std::to_string(getuid()) + ".lock")).string();
}

// Opens the lock file; on failure returns -1 and sets `error` to the open's errno.
// O_NOFOLLOW: the temp folder is shared, a planted link must not redirect the open.
int instance_lock_open(const std::string& name, bool create, int& error) {
    std::string path = instance_lock_path(name);
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd = open(path.c_str(), flags, 0600);
    error = errno;
    return fd;
}

} // namespace

bool utils_lock_instance(const std::string& name) {
    int error = 0;
    int fd = instance_lock_open(name, true, error);
    if (fd < 0) return error == EACCES; // someone else's lock file: another instance
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        close(fd);
        return held;
    }
    utils_unlock_instance();
    instance_lock.fd = fd;
    return false;
}

void utils_unlock_instance() {
    if (instance_lock.fd < 0) return;
    flock(instance_lock.fd, LOCK_UN);
    close(instance_lock.fd);
    instance_lock.fd = -1;
}

bool utils_instance_running(const std::string& name) {
    int error = 0;
    int fd = instance_lock_open(name, false, error);
    if (fd < 0) return error == EACCES; // missing: never taken; unreadable: someone else's lock
    // A shared probe conflicts with the holder's exclusive lock but not with other probes.
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}
