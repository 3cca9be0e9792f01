// The golden-image comparator of every screen test: the client's (through the harness) and the
// updater's forms. A picture is compared with a stored PNG channel by channel; a pixel whose red,
// green or blue differs from the stored one by more than the tolerance is an outlier, and the picture
// matches when there are no more outliers than the budget (a font rasteriser may move an edge pixel).
// Rules shared by every golden test:
//   - VLM_UPDATE_GOLDEN=1 rewrites the stored PNG with the picture, and the comparison still fails, so
//     a rewrite is never taken for a pass; look at every rewritten image before committing it.
//   - On a mismatch, or when the stored PNG is missing, the picture is written as <name>.actual.png in
//     the working folder (under CTest: the test program's build folder).
// PNG files only (stb): no SDL and no Qt, so the updater's tests link it without either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct s_golden_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, rows from the top; alpha is neither compared nor stored
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct s_golden_tolerance {
    int channel;  // largest difference of a red, green or blue value that still counts as equal
    int outliers; // pixels allowed past `channel`
};

// True when `picture` matches the PNG at `golden_path`; otherwise false with the reason in `why`.
bool golden_matches(const s_golden_picture& picture, const std::string& golden_path,
                    s_golden_tolerance tolerance, std::string& why);
// Writes the picture as an opaque RGBA PNG; false when the file cannot be written.
bool golden_write_png(const s_golden_picture& picture, const std::string& path);
// Reads a PNG; false (and an empty picture) when it is missing or not a PNG.
bool golden_read_png(const std::string& path, s_golden_picture& picture);
