// Avatars: the player pictures the server sends, kept in a cache folder (one file per avatar number,
// Cache/Avatars/<number>.ava: the 32-character key, then the compressed picture as received), the
// check whether a picture must be fetched again, and showing one on an avatar picture element.
// Called by the screens that show players (character choice, seats, player information box).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/userinterface.h"

constexpr uint32_t AVATAR_KEY_LENGTH = 32;
constexpr uint32_t AVATAR_SIDE = 128;  // the unpacked picture is 128x128
constexpr uint32_t AVATAR_SHOWN = 100; // of which the top-left 100x100 is shown
constexpr uint32_t AVATAR_BLOCK_SIZE = 8 + 4 * AVATAR_SIDE * AVATAR_SIDE; // image block, 65544 bytes

// One avatar, for the length of one operation.
struct s_avatar {
    uint32_t avatar_number = 0;  // names the cache file; 0: the player has no avatar
    std::vector<uint8_t> pixels; // AVATAR_BLOCK_SIZE bytes that receive the unpacked image block
    std::vector<uint8_t> data;   // the compressed picture
    char avatar_key[AVATAR_KEY_LENGTH + 1] = {}; // always zero-terminated
};

// An image element (100x100) with a texture of its own for avatars, -1 until the first avatar is
// shown; later avatars reuse that texture.
struct c_avatar_picture {
    c_userinterface_image image;
    int32_t texture = -1;
};

// The cache file of an avatar number: avatars_dir + the number in decimal + ".ava".
std::string avatar_path(uint32_t avatar_number);

// Whether the picture must be requested from the server: number 0, a key shorter than 32
// characters, no usable cache file (missing, shorter than 32 bytes, or a picture that does not
// unpack to exactly the 128x128 block), or a stored key that differs from `avatar_key` (case
// included).
bool avatar_needs_download(uint32_t avatar_number, const std::string& avatar_key);

// Fills a record from received bytes: the key (at most 32 characters), a pixel buffer, a copy of
// the data.
void avatar_from_data(s_avatar& avatar, uint32_t avatar_number, const std::string& avatar_key, uint32_t size,
                      const void* data);
// Writes the cache file (key, then data) through a temporary file and a rename.
void avatar_save(const s_avatar& avatar);
// Reads the cache file of `avatar_number` into the record; false (record emptied) when the file is
// missing, shorter than the 32-byte key or larger than any picture can be.
bool avatar_load(s_avatar& avatar, uint32_t avatar_number);
// Splits the bytes of a cache file into key and data (what avatar_load does after reading).
bool avatar_parse_file(s_avatar& avatar, const uint8_t* bytes, size_t size);
// Unpacks the data into the pixel buffer; true only when it gives exactly a 128x128 image block.
bool avatar_decompress(s_avatar& avatar);
// The key up to its first zero byte.
std::string avatar_key_text(const s_avatar& avatar);
// Releases the pixel buffer and the data.
void avatar_free(s_avatar& avatar);

// Creates the avatar picture at (x, y), showing the default picture.
void avatar_picture_create(c_avatar_picture& picture, int32_t x, int32_t y);
// Frees the element and its avatar texture.
void avatar_picture_free(c_avatar_picture& picture);
// Puts an avatar on the picture. Number 0: the default picture from the skin. Otherwise received
// bytes (cached false) are stored in the cache first, or the cache file is read (cached true); a
// picture that does not unpack to the 128x128 block is not stored and shows the default picture.
void avatar_show(c_avatar_picture& picture, const std::string& avatar_key, const void* data, bool cached,
                 uint32_t avatar_number, uint32_t size);
