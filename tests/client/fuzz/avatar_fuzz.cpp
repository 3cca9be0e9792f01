// avatar_fuzz.cpp: libFuzzer target for the avatar cache. Each input is read as a cache file, both
// from memory and from disk through the avatar check, and its picture is unpacked; the same bytes
// also go through the path of a received avatar. Nothing may crash, leak or read out of bounds, and
// a picture accepted as sound must be exactly the 128x128 block.
#include "client/resources/avatars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

// The cache folder; the client's resources module defines it, this target only needs the name.
std::string avatars_dir;

namespace {

void check_picture(s_avatar& avatar) {
    if (!avatar_decompress(avatar)) return;
    uint32_t width, height;
    std::memcpy(&width, avatar.pixels.data(), 4);
    std::memcpy(&height, avatar.pixels.data() + 4, 4);
    if (avatar.pixels.size() != AVATAR_BLOCK_SIZE || width != AVATAR_SIDE || height != AVATAR_SIDE)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (avatars_dir.empty()) {
        char folder[] = "/tmp/vlm_avatar_fuzz_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        avatars_dir = std::string(folder) + "/";
        std::atexit([] { std::filesystem::remove_all(avatars_dir); });
    }

    s_avatar avatar;
    if (avatar_parse_file(avatar, data, size)) {
        if (avatar_key_text(avatar).size() > AVATAR_KEY_LENGTH) std::abort();
        check_picture(avatar);
    }
    avatar_free(avatar);

    // The same bytes as a file on disk, checked against the key they start with.
    // A plain write: the cache's own atomic write syncs to disk, too slow for every input.
    FILE* file = std::fopen(avatar_path(1).c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
    std::string key(reinterpret_cast<const char*>(data), std::min<size_t>(size, AVATAR_KEY_LENGTH));
    avatar_needs_download(1, key);

    // As a received picture: the whole input is the data, with a fixed key.
    avatar_from_data(avatar, 2, "0123456789abcdef0123456789abcdef", uint32_t(size), data);
    check_picture(avatar);
    avatar_free(avatar);
    return 0;
}
