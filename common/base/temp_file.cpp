// Temporary files for replacing a file in one step (see temp_file.h).
// A crash at any moment leaves either the old file or the complete new one under the target's name.
#include "common/base/temp_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

namespace {

unsigned temp_counter = 0;

} // namespace

int temp_file_create(const std::string& path, std::string& temp_path) {
    size_t slash = path.rfind('/');
    std::string folder = (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
    std::string base = (slash == std::string::npos) ? path : path.substr(slash + 1);
    if (base.empty()) return -1;
    // O_EXCL with a fresh name: never reuses or follows something already there; the mode leaves the
    // umask to decide the final permissions, as a plain create would.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            folder + "." + base + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(temp_counter++);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp_path = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool temp_file_write(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool temp_file_commit(int fd, const std::string& temp_path, const std::string& path) {
    // Without the flush, a power cut after the rename can leave an empty file under the new name.
    bool ok = fdatasync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp_path.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp_path.c_str());
    return ok;
}

void temp_file_discard(int fd, const std::string& temp_path) {
    close(fd);
    unlink(temp_path.c_str());
}
