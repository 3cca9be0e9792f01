// Avatars: the avatar cache on disk (avatars_show.cpp puts the pictures on screen).
// A cache file is the 32-byte key followed by the compressed picture exactly as the server sent it.
// Nothing here reports an error: a file that cannot be read, or a picture that does not unpack to
// the 128x128 block, only makes the picture count as missing, so it is fetched again.
#include "client/resources/avatars.h"

#include <algorithm>
#include <cstring>

#include "client/resources/resources.h"
#include "common/base/utils.h"
#include "libs/packager/packager.h"

namespace {

// No picture that unpacks to the 128x128 block packs into more than this, so a longer file is
// damaged and is not read into memory.
uint32_t largest_file() {
    return AVATAR_KEY_LENGTH + packager_compress_bound(AVATAR_BLOCK_SIZE);
}

} // namespace

std::string avatar_path(uint32_t avatar_number) {
    return avatars_dir + std::to_string(avatar_number) + ".ava";
}

bool avatar_needs_download(uint32_t avatar_number, const std::string& avatar_key) {
    if (avatar_number == 0 || avatar_key.size() < AVATAR_KEY_LENGTH) return true;
    s_avatar avatar;
    bool needed = !avatar_load(avatar, avatar_number) || avatar_key_text(avatar) != avatar_key ||
                  !avatar_decompress(avatar);
    avatar_free(avatar);
    return needed;
}

void avatar_from_data(s_avatar& avatar, uint32_t avatar_number, const std::string& avatar_key, uint32_t size,
                      const void* data) {
    avatar.avatar_number = avatar_number;
    size_t key_length = std::min<size_t>(avatar_key.size(), AVATAR_KEY_LENGTH);
    std::memset(avatar.avatar_key, 0, sizeof avatar.avatar_key);
    std::memcpy(avatar.avatar_key, avatar_key.data(), key_length);
    avatar.pixels.assign(AVATAR_BLOCK_SIZE, 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes)
        avatar.data.assign(bytes, bytes + size);
    else
        avatar.data.clear();
}

void avatar_save(const s_avatar& avatar) {
    if (avatar.avatar_number == 0 || avatar.data.size() > largest_file() - AVATAR_KEY_LENGTH) return;
    std::vector<uint8_t> file(AVATAR_KEY_LENGTH + avatar.data.size());
    std::memcpy(file.data(), avatar.avatar_key, AVATAR_KEY_LENGTH);
    if (!avatar.data.empty())
        std::memcpy(file.data() + AVATAR_KEY_LENGTH, avatar.data.data(), avatar.data.size());
    utils_write_file(avatar_path(avatar.avatar_number), file.data(), uint32_t(file.size()));
}

bool avatar_parse_file(s_avatar& avatar, const uint8_t* bytes, size_t size) {
    avatar_free(avatar);
    std::memset(avatar.avatar_key, 0, sizeof avatar.avatar_key);
    // Shorter than the key: there is no key to compare, so the file counts as missing.
    if (!bytes || size < AVATAR_KEY_LENGTH || size > largest_file()) return false;
    std::memcpy(avatar.avatar_key, bytes, AVATAR_KEY_LENGTH);
    avatar.data.assign(bytes + AVATAR_KEY_LENGTH, bytes + size);
    avatar.pixels.assign(AVATAR_BLOCK_SIZE, 0);
    return true;
}

bool avatar_load(s_avatar& avatar, uint32_t avatar_number) {
    avatar.avatar_number = avatar_number;
    std::string path = avatar_path(avatar_number);
    uint32_t size = utils_file_size(path);
    std::vector<uint8_t> file;
    if (size >= AVATAR_KEY_LENGTH && size <= largest_file()) {
        file.resize(size);
        // A file that changed size under us is not trusted either.
        if (utils_read_file(path, file.data(), size) != size) file.clear();
    }
    return avatar_parse_file(avatar, file.data(), file.size());
}

bool avatar_decompress(s_avatar& avatar) {
    if (avatar.data.empty()) return false;
    avatar.pixels.assign(AVATAR_BLOCK_SIZE, 0);
    uint32_t unpacked = 0;
    int32_t result = packager_decompress_ex(avatar.data.data(), uint32_t(avatar.data.size()),
                                            avatar.pixels.data(), AVATAR_BLOCK_SIZE, &unpacked);
    if (result != PACKAGER_SUCCESS || unpacked != AVATAR_BLOCK_SIZE) return false;
    uint32_t width, height;
    std::memcpy(&width, avatar.pixels.data(), 4);
    std::memcpy(&height, avatar.pixels.data() + 4, 4);
    return width == AVATAR_SIDE && height == AVATAR_SIDE;
}

std::string avatar_key_text(const s_avatar& avatar) {
    return std::string(avatar.avatar_key, strnlen(avatar.avatar_key, AVATAR_KEY_LENGTH));
}

void avatar_free(s_avatar& avatar) {
    std::vector<uint8_t>().swap(avatar.pixels);
    std::vector<uint8_t>().swap(avatar.data);
}
