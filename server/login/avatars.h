// Avatar pictures as the server keeps and sends them: an image block of 128 x 128 pixels (width and
// height as 32-bit little-endian, then B, G, R, A bytes, rows from the top) whose top-left 100 x 100
// pixels show, compressed with the packager library's block scheme (packager_compress) so that the
// client unpacks it with packager_decompress. Used by the admin command "avatar set", the demo
// account, and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlm {

inline constexpr uint32_t AVATAR_BLOCK_SIDE = 128;
inline constexpr uint32_t AVATAR_SHOWN_SIDE = 100;
inline constexpr uint32_t AVATAR_BLOCK_SIZE = 8 + 4 * AVATAR_BLOCK_SIDE * AVATAR_BLOCK_SIDE; // 65544
// Picture files larger than this, or wider or taller than AVATAR_PICTURE_MAX_SIDE, are refused
// before they are decoded.
inline constexpr size_t AVATAR_PICTURE_MAX_BYTES = 16u << 20;
inline constexpr int AVATAR_PICTURE_MAX_SIDE = 4096;

// The compressed block; empty on failure.
std::vector<uint8_t> avatar_compress(const std::vector<uint8_t>& block);
// A generated picture for demo character `variant`: a coloured medallion, different per variant.
std::vector<uint8_t> avatar_demo_block(int variant);
// Reads a PNG or JPEG file, crops it to a centred square and scales it to the shown 100 x 100 pixels
// of a block. Empty with `error` on failure.
std::vector<uint8_t> avatar_block_from_picture(const std::string& path, std::string& error);

} // namespace vlm
