// Avatar pictures (see avatars.h). Pictures are decoded with stb_image and scaled with
// stb_image_resize (Debian's libstb).
#include "login/avatars.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "packager.h"

namespace vlm {

namespace {

// Builds avatar blocks, either drawn from a formula or read from a picture file, and compresses
// them for storage. Both sources start from the zeroed block with its size header made here and
// fill the shown corner through put_pixel, so the rest stays zero. Compression is a separate step
// that the caller runs on the finished block. Failures come back as an empty vector.
std::vector<uint8_t> empty_block() {
    std::vector<uint8_t> block(AVATAR_BLOCK_SIZE, 0);
    // Width, then height, lowest byte first: 128 becomes 80 00 00 00 in hexadecimal, twice.
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            block[size_t(4 * i + b)] = uint8_t(AVATAR_BLOCK_SIDE >> (8 * b));
    return block;
}

// Takes R, G, B, A and stores B, G, R, A. Both coordinates must be below 128, which is not
// checked; x 1, y 2 lands at byte 8 + 4 * 257 = 1036.
void put_pixel(std::vector<uint8_t>& block, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b,
               uint8_t a) {
    uint8_t* p = block.data() + 8 + 4 * (y * AVATAR_BLOCK_SIDE + x);
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

} // namespace

std::vector<uint8_t> avatar_compress(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> packed(packager_compress_bound(uint32_t(block.size())));
    uint32_t size = 0;
    if (packager_compress(block.data(), uint32_t(block.size()), packed.data(), uint32_t(packed.size()), 0,
                          &size) != 0)
        return {};
    // The buffer was sized for the worst case, so it is cut to the bytes really produced.
    packed.resize(size);
    return packed;
}

std::vector<uint8_t> avatar_demo_block(int variant) {
    std::vector<uint8_t> block = empty_block();
    const uint8_t palette[][3] = {{52, 92, 168}, {168, 64, 72}, {60, 140, 84}, {150, 120, 40}};
    const uint8_t* base = palette[size_t(variant) % 4];
    const double c = (AVATAR_SHOWN_SIDE - 1) / 2.0;
    for (uint32_t y = 0; y < AVATAR_SHOWN_SIDE; ++y)
        for (uint32_t x = 0; x < AVATAR_SHOWN_SIDE; ++x) {
            double d = std::hypot(x - c, y - c) / c; // 0 at the centre, 1 at the edge's middle
            // A bright disc, a dark ring, then a background that fades from 0.75 at the top to
            // about 0.5 at the bottom. Red 52 gives 112 in the disc and 18 in the ring.
            double shade = d < 0.55 ? 1.0 : d < 0.7 ? 0.35 : 0.75 - 0.25 * double(y) / AVATAR_SHOWN_SIDE;
            auto channel = [&](int i) {
                return uint8_t(std::min(255.0, base[i] * shade + (d < 0.55 ? 60 : 0)));
            };
            put_pixel(block, x, y, channel(0), channel(1), channel(2), 255);
        }
    return block;
}

std::vector<uint8_t> avatar_block_from_picture(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The last, short read fails but still delivers bytes, hence the gcount test. Checking the
    // size after each chunk stops an oversized file early.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > AVATAR_PICTURE_MAX_BYTES) {
            error = path + " is larger than 16 MiB";
            return {};
        }
    }
    int w = 0, h = 0, channels = 0;
    // stb_image can recognise other formats too, so the leading bytes are tested first to admit
    // only these two.
    const bool png =
        bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    if ((!png && !jpeg) || !stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) {
        error = path + " is not a PNG or JPEG picture";
        return {};
    }
    if (w <= 0 || h <= 0 || w > AVATAR_PICTURE_MAX_SIDE || h > AVATAR_PICTURE_MAX_SIDE) {
        error =
            path + " is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than 4096 a side";
        return {};
    }
    // The final 4 forces RGBA whatever the file holds, which the 4-byte pixel arithmetic below
    // relies on.
    unsigned char* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!rgba) {
        error = path + ": " + stbi_failure_reason();
        return {};
    }
    // The centred square, scaled to the shown part.
    int side = std::min(w, h), x0 = (w - side) / 2, y0 = (h - side) / 2;
    std::vector<uint8_t> scaled(4 * AVATAR_SHOWN_SIDE * AVATAR_SHOWN_SIDE);
    // Starts at the square's first pixel and steps by the full picture row. For 300 x 200 pixels,
    // side is 200, x0 is 50, the start is byte 200 and the stride 1200.
    int ok = stbir_resize_uint8(rgba + 4 * (size_t(y0) * size_t(w) + size_t(x0)), side, side, 4 * w,
                                scaled.data(), int(AVATAR_SHOWN_SIDE), int(AVATAR_SHOWN_SIDE), 0, 4);
    // Freed before the result is tested, so the failure path releases it too.
    stbi_image_free(rgba);
    if (!ok) {
        error = "cannot scale " + path;
        return {};
    }
    std::vector<uint8_t> block = empty_block();
    for (uint32_t y = 0; y < AVATAR_SHOWN_SIDE; ++y)
        for (uint32_t x = 0; x < AVATAR_SHOWN_SIDE; ++x) {
            const uint8_t* p = scaled.data() + 4 * (y * AVATAR_SHOWN_SIDE + x);
            put_pixel(block, x, y, p[0], p[1], p[2], p[3]);
        }
    return block;
}

} // namespace vlm
