// The window's pictures and the sound levels of the Data.zpk the build made, and the game folder's
// desktop entry: the "Pointer" cursor and the application icons at their catalogue numbers, the
// loudness of the effects (event effects alike, the frequent interface effects under them, nothing at
// full scale), the entry's program and icon.
#include "built_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string GAME_DIR = VLM_GAME_DIR;

using built_archive::u32;
using ContentAssets = built_archive::ContentArchive;

// Picture of an image block at `at`: width, height and how many pixels are seen at all, and fully.
struct picture {
    uint32_t w = 0, h = 0;
    size_t seen = 0, opaque = 0;
    std::vector<uint32_t> pixels;
};
picture read_picture(const std::vector<uint8_t>& b, size_t at) {
    picture p;
    if (b.size() < at + 8) return p;
    p.w = u32(b, at);
    p.h = u32(b, at + 4);
    if (b.size() != at + 8 + 4ull * p.w * p.h) return {};
    for (size_t i = 0; i < size_t(p.w) * p.h; ++i) {
        const uint32_t v = u32(b, at + 8 + 4 * i);
        p.pixels.push_back(v);
        p.seen += (v >> 24) > 0;
        p.opaque += (v >> 24) == 255;
    }
    return p;
}

TEST_F(ContentAssets, IconsAtEverySizeDesktopsAskFor) {
    const uint32_t sizes[] = {16, 32, 48, 64, 128, 256}; // texture entries 28 to 33
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const picture p = read_picture(numbered(cat.tex, 28 + i), 0);
        EXPECT_EQ(p.w, sizes[i]) << "texture entry " << 28 + i;
        EXPECT_EQ(p.h, sizes[i]) << "texture entry " << 28 + i;
        const size_t area = size_t(p.w) * p.h;
        EXPECT_GT(p.opaque, area / 3) << sizes[i]; // a picture, not a blank
        EXPECT_LT(p.seen, area) << sizes[i];       // on a transparent ground, as icons are
    }
}

TEST_F(ContentAssets, PointerCursorHasItsPictureAndAHotSpotOnIt) {
    const std::vector<uint8_t> b = numbered(cat.dat, 16);
    ASSERT_GE(b.size(), 16u);
    const uint32_t hot_x = u32(b, 0), hot_y = u32(b, 4);
    const picture p = read_picture(b, 8);
    EXPECT_EQ(p.w, 32u);
    EXPECT_EQ(p.h, 32u);
    ASSERT_LT(hot_x, p.w);
    ASSERT_LT(hot_y, p.h);
    EXPECT_GT(p.opaque, 60u);
    EXPECT_LT(p.seen, size_t(p.w) * p.h / 2); // an arrow, not a square
    // The hot spot is the arrow's tip: drawn pixels touch it.
    size_t near = 0;
    for (uint32_t y = hot_y; y < std::min(p.h, hot_y + 2); ++y)
        for (uint32_t x = hot_x; x < std::min(p.w, hot_x + 2); ++x)
            near += (p.pixels[size_t(y) * p.w + x] >> 24) > 128;
    EXPECT_GE(near, 2u);
}

// Loudness of an effect: the RMS of its 10 ms blocks within 30 dB of its loudest block, in dB of full
// scale; and its sample peak.
struct level {
    double loudness_db = -200, peak_db = -200;
};
level measure(const std::vector<uint8_t>& wav) {
    level l;
    if (wav.size() < 44) return l;
    std::vector<double> x;
    for (size_t at = 44; at + 1 < wav.size(); at += 2)
        x.push_back(double(int16_t(uint16_t(wav[at] | wav[at + 1] << 8))) / 32768.0);
    std::vector<double> blocks;
    for (size_t at = 0; at < x.size(); at += 441) {
        double sum = 0;
        const size_t end = std::min(x.size(), at + 441);
        for (size_t k = at; k < end; ++k)
            sum += x[k] * x[k];
        blocks.push_back(sum / double(end - at));
    }
    const double top = *std::max_element(blocks.begin(), blocks.end());
    double sum = 0;
    int count = 0;
    for (double e : blocks)
        if (e >= top * 1e-3) sum += e, count++;
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    l.loudness_db = 10 * std::log10(sum / count);
    l.peak_db = 20 * std::log10(peak);
    return l;
}

TEST_F(ContentAssets, EffectsShareOneLoudnessWithTheInterfaceSoundsUnderIt) {
    // Heard at every hover, click and focus move: survol, clic, selection, survol carte, survol envoi,
    // appui.
    const std::vector<size_t> interface_effects = {0, 1, 2, 16, 37, 38};
    ASSERT_EQ(cat.sfx.size(), 40u);
    double event_low = 0, event_high = -200, interface_high = -200;
    for (size_t n = 0; n < 40; ++n) {
        const std::vector<uint8_t> wav = numbered(cat.sfx, n);
        ASSERT_GT(wav.size(), 44u) << "effect " << n;
        ASSERT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0) << "effect " << n;
        const level l = measure(wav);
        EXPECT_LT(l.peak_db, -1.0) << "effect " << n << " reaches full scale";
        const bool frequent =
            std::find(interface_effects.begin(), interface_effects.end(), n) != interface_effects.end();
        if (frequent) {
            interface_high = std::max(interface_high, l.loudness_db);
        } else {
            event_low = std::min(event_low, l.loudness_db);
            event_high = std::max(event_high, l.loudness_db);
        }
    }
    EXPECT_LE(event_high - event_low, 3.0)
        << "event effects from " << event_low << " to " << event_high << " dBFS";
    EXPECT_LE(interface_high, event_low - 2.0)
        << "loudest interface effect " << interface_high << " dBFS, quietest event effect " << event_low;
    EXPECT_GT(event_low, -26.0); // and all of them well heard
}

TEST(GameFolder, DesktopEntryStartsTheUpdaterWithTheIcon) {
    std::ifstream in(GAME_DIR + "/Velmora.desktop");
    ASSERT_TRUE(in) << "no desktop entry in " << GAME_DIR;
    std::map<std::string, std::string> keys;
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "[Desktop Entry]");
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Velmora Online");
    EXPECT_EQ(keys["Exec"], "\"" + GAME_DIR + "/VLMUpdater\"");
    EXPECT_EQ(keys["Path"], GAME_DIR);
    ASSERT_EQ(keys["Icon"], GAME_DIR + "/Velmora.png");
    // The icon is a 256x256 PNG: signature, then the IHDR chunk's width and height (big-endian).
    std::ifstream png(keys["Icon"], std::ios::binary);
    const std::vector<uint8_t> head((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    ASSERT_GE(head.size(), 24u);
    EXPECT_EQ(std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const auto be32 = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
               head[at + 3];
    };
    EXPECT_EQ(be32(16), 256u);
    EXPECT_EQ(be32(20), 256u);
}

} // namespace
