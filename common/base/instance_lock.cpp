// Single-instance lock: an advisory flock on a lock file named after the lock, in a folder private to the
// user: $XDG_RUNTIME_DIR (one per user session), else "velmora-<uid>" in the temp folder, made 0700. The
// temp folder is shared: another user could make that folder first and hold our lock file forever (the
// updater would quietly believe another instance runs), so it is used only when it is a real folder
// owned by us and closed to others; else "velmora" in the user's cache folder, checked the same way.
// The lock belongs to the open file description, so it ends with the process, crash included.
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

// Opens `path` as a folder that only this user can enter, making it (0700) when missing: refused (-1)
// when it is a link, not a folder, someone else's, or open to group or others. Nothing is changed on a
// refused folder: it may not be ours to change.
int instance_lock_private_folder(const std::string& path) {
    mkdir(path.c_str(), 0700);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens the folder of the lock files; -1 when no fit folder can be had (then no lock is taken).
int instance_lock_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        int fd = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) return fd;
    }
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    int fd = instance_lock_private_folder((temp / ("velmora-" + std::to_string(geteuid()))).string());
    if (fd >= 0) return fd;
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        cache = std::string(home) + "/.cache";
    else
        return -1;
    mkdir(cache.c_str(), 0700);
    return instance_lock_private_folder(cache + "/velmora");
}

// Opens the lock file; -1 when it is missing (create false) or cannot be made.
// O_NOFOLLOW: a link planted in the folder must not redirect the open.
int instance_lock_open(const std::string& name, bool create) {
    std::string file;
    for (char c : name)
        file += (c == '/' || c == '\0') ? '_' : c;
    file += ".lock";
    int folder = instance_lock_folder();
    if (folder < 0) return -1;
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd = openat(folder, file.c_str(), flags, 0600);
    close(folder);
    return fd;
}

} // namespace

bool utils_lock_instance(const std::string& name) {
    int fd = instance_lock_open(name, true);
    if (fd < 0) return false; // no lock can be made: run rather than be stopped by it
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
    int fd = instance_lock_open(name, false);
    if (fd < 0) return false; // missing: never taken
    // A shared probe conflicts with the holder's exclusive lock but not with other probes.
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}
