// packager_fuzz.cpp: libFuzzer target for the archive reader. Each input becomes an archive file that
// is opened in both modes and read entry by entry; the same bytes also go through the block
// decompressor the client uses for avatars. Nothing may crash, leak or read out of bounds.
#include "packager.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One in-memory file for the whole run, reached through its /proc path like any archive.
struct s_fuzz_file {
    int fd = -1;
    char path[64] = {};
    s_fuzz_file() {
        fd = memfd_create("fuzz.zpk", 0);
        if (fd < 0) std::abort();
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
};

void read_everything(const char* path, int32_t mode) {
    packager_handle h;
    if (packager_open(&h, path, PACKAGER_DEFAULT_KEY, mode) != PACKAGER_SUCCESS) return;
    for (uint32_t i = 0; i < h.count; ++i) {
        packager_memory m;
        if (packager_get_to_memory(&h, int32_t(i), &m) == PACKAGER_SUCCESS && m.size && !m.data) std::abort();
        packager_free_in_memory(&m);
        if (packager_find(&h, h.entries[i].name) < 0) std::abort(); // every listed name is findable
    }
    packager_close(&h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static s_fuzz_file file;
    if (ftruncate(file.fd, 0) != 0 || pwrite(file.fd, data, size, 0) != ssize_t(size)) std::abort();
    read_everything(file.path, PACKAGER_MODE_ARCHIVE);
    read_everything(file.path, PACKAGER_MODE_PACKAGE);

    static uint8_t avatar[65544];
    packager_decompress(data, uint32_t(size), avatar, sizeof avatar);
    return 0;
}
