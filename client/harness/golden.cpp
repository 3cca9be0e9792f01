// Golden-image comparison for the screen tests (see golden.h): PNG reading and writing with stb.
#include "client/harness/golden.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// VLM_UPDATE_GOLDEN=1 (any value but empty or 0) asks for the stored images to be rewritten.
bool golden_rewrite_asked() {
    const char* value = std::getenv("VLM_UPDATE_GOLDEN");
    // An unset variable gives a null pointer, so that is tested before the text is read.
    return value && *value && std::string(value) != "0";
}

} // namespace

// An empty picture is refused before stb is called, so a failed frame read leaves no file. The
// pixels must number width times height, because stb reads as many as the two sizes announce.
bool golden_write_png(const s_golden_picture& picture, const std::string& path) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    std::vector<uint8_t> rgba(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); i++) {
        const uint32_t c = picture.pixels[i];
        // Turns a 0xAARRGGBB value into the byte order stb wants: 0xFF102030 is stored as 10 20 30
        // FF. Each cast keeps the low eight bits.
        rgba[4 * i + 0] = uint8_t(c >> 16);
        rgba[4 * i + 1] = uint8_t(c >> 8);
        rgba[4 * i + 2] = uint8_t(c);
        rgba[4 * i + 3] = 255; // screens are opaque
    }
    return stbi_write_png(path.c_str(), picture.width, picture.height, 4, rgba.data(), picture.width * 4) !=
           0;
}

bool golden_read_png(const std::string& path, s_golden_picture& picture) {
    // Cleared first, so a failed read leaves an empty picture and not the caller's earlier one.
    picture = {};
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb deliver four bytes a pixel whatever the file holds; `channels` only
    // receives the file's own count.
    uint8_t* rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!rgba) return false;
    picture.width = w;
    picture.height = h;
    picture.pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < picture.pixels.size(); i++)
        picture.pixels[i] = uint32_t(rgba[4 * i + 3]) << 24 | uint32_t(rgba[4 * i]) << 16 |
                            uint32_t(rgba[4 * i + 1]) << 8 | uint32_t(rgba[4 * i + 2]);
    // The buffer belongs to stb and is released once copied; the early return above has nothing to
    // release.
    stbi_image_free(rgba);
    return true;
}

bool golden_matches(const s_golden_picture& picture, const std::string& golden_path,
                    s_golden_tolerance tolerance, std::string& why) {
    // The stem drops the folder and the extension: "screens/login.png" gives "login.actual.png".
    // Two golden images of the same name in different folders therefore share one output file.
    const std::string actual = std::filesystem::path(golden_path).stem().string() + ".actual.png";
    if (golden_rewrite_asked()) {
        why = golden_write_png(picture, golden_path) ? "golden image rewritten: " + golden_path
                                                     : "cannot write " + golden_path;
        return false;
    }
    s_golden_picture golden;
    if (!golden_read_png(golden_path, golden)) {
        golden_write_png(picture, actual);
        why = "no golden image " + golden_path + " (VLM_UPDATE_GOLDEN=1 writes it); wrote " + actual;
        return false;
    }
    // The pixel loop uses one index for both pictures, so their sizes must agree before it runs.
    if (golden.width != picture.width || golden.height != picture.height) {
        golden_write_png(picture, actual);
        why = "the picture is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
              ", the golden image " + std::to_string(golden.width) + "x" + std::to_string(golden.height) +
              "; wrote " + actual;
        return false;
    }
    int outliers = 0, worst = 0;
    for (size_t i = 0; i < picture.pixels.size(); i++) {
        int difference = 0;
        // Shifts 0, 8 and 16 pick blue, green and red; alpha, at 24, is left out. The largest of
        // the three counts, not their sum: 0xFF102030 against 0xFF122031 gives 2.
        for (int shift = 0; shift < 24; shift += 8)
            difference = std::max(difference, std::abs(int(picture.pixels[i] >> shift & 255) -
                                                       int(golden.pixels[i] >> shift & 255)));
        worst = std::max(worst, difference);
        // Adds one when the test holds. With a tolerance of 2, a difference of 2 is accepted and 3
        // is an outlier.
        outliers += difference > tolerance.channel;
    }
    // On a match `why` is left as the caller passed it.
    if (outliers <= tolerance.outliers) return true;
    golden_write_png(picture, actual);
    why = std::to_string(outliers) + " pixels differ by more than " + std::to_string(tolerance.channel) +
          " (at most " + std::to_string(tolerance.outliers) + " may; the largest difference is " +
          std::to_string(worst) + "); wrote " + actual;
    return false;
}
