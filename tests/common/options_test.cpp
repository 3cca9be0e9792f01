// Options file of common/base/options: defaults, round trip, unused bits, short files, bounds.
#include "common/base/options.h"

#include "test_dir.h"

#include <gtest/gtest.h>

namespace {

// Points the global options_path into a folder made for each test. The options in memory outlive
// the test, so each test calls options_load before relying on them.
struct OptionsTest : ::testing::Test {
    s_test_dir dir;
    void SetUp() override { options_path = dir.file("Options.vlm"); }

    // Puts the lowest byte first whatever the machine's byte order: 0x004D021C becomes 1C 02 4D
    // 00.
    void write_value(uint32_t v) {
        test_write(options_path, std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                                             static_cast<char>(v >> 16), static_cast<char>(v >> 24)});
    }
    // Rebuilds the number from the lowest byte up. The cast to uint8_t keeps a byte such as 0xFC
    // from being sign-extended into the higher bits, and i < 4 keeps the shift below 32.
    uint32_t file_value() {
        std::string s = test_read(options_path);
        EXPECT_EQ(s.size(), 4u);
        uint32_t v = 0;
        for (size_t i = 0; i < s.size() && i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(s[i])) << (8 * i);
        return v;
    }
    // Getter answers for switches 0 to 9 as a string of '1' (on) and '0' (off).
    std::string switches() {
        // The answers are the reverse of the stored bits: bit n set in the file gives '0'. With
        // just bits 0, 2 and 4 set (0x15) the result is 0101011111.
        std::string s;
        for (int n = 0; n < 10; ++n)
            s += options_get(n) ? '1' : '0';
        return s;
    }
};

} // namespace

TEST_F(OptionsTest, MissingFileGivesTheDefaultsAndWritesNothing) {
    options_load();
    // windowed, 32-bit, no CPU saving, skin entry 3, no automatic log, every sound switch on
    EXPECT_EQ(switches(), "0101011111");
    EXPECT_EQ(options_get_volume(OPTIONS_MUSIC_VOLUME), 50);
    EXPECT_EQ(options_get_volume(OPTIONS_SOUND_VOLUME), 80);
    EXPECT_FALSE(std::filesystem::exists(options_path));
    options_save();
    EXPECT_EQ(file_value(), OPTIONS_DEFAULT);
}

TEST_F(OptionsTest, SetWritesAtOnceAndSurvivesARestart) {
    options_load();
    options_set(OPTIONS_SKIN_FIRST, 1);
    EXPECT_EQ(file_value(), OPTIONS_DEFAULT | 0x8);
    options_set(OPTIONS_FULLSCREEN, 0);
    options_set(OPTIONS_MUSIC_VOLUME, 77);
    options_set(OPTIONS_SOUND_VOLUME, 0);
    options_set(OPTIONS_FOCUS_SOUND, 2); // any nonzero value is one bit
    // Music volume 77 is 0x4D in bits 16 to 23 and sound volume 0 leaves the top byte empty;
    // clearing fullscreen turns the default 0x15 into 0x14. Together this is 0x004D021C.
    EXPECT_EQ(file_value(), 0x004D0000u | 0x200 | 0x14 | 0x8);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Options.vlm"});
    options_set(OPTIONS_MUSIC_VOLUME, 1); // the restart must read the file, not the memory
    write_value(0x004D021Cu);
    options_load();
    EXPECT_FALSE(options_get(OPTIONS_SKIN_FIRST)); // skin from texture entry 4
    EXPECT_TRUE(options_get(OPTIONS_FULLSCREEN));
    EXPECT_FALSE(options_get(OPTIONS_FOCUS_SOUND));
    EXPECT_EQ(options_get_volume(OPTIONS_MUSIC_VOLUME), 77);
    EXPECT_EQ(options_get_volume(OPTIONS_SOUND_VOLUME), 0);
}

TEST_F(OptionsTest, UnusedBitsAreIgnoredAndClearedOnTheNextSave) {
    // The low ten bits are 0x02A, so switches 1, 3 and 5 read '0'. The 0xFC00 part is unused and
    // goes on the next save, where setting bit 4 turns 0x2A into 0x3A.
    write_value(0x6446FC2A);
    options_load();
    EXPECT_EQ(switches(), "1010101111");
    EXPECT_EQ(options_get_volume(OPTIONS_MUSIC_VOLUME), 0x46);
    EXPECT_EQ(options_get_volume(OPTIONS_SOUND_VOLUME), 0x64);
    options_set(OPTIONS_AUTO_LOG, 1);
    EXPECT_EQ(file_value(), 0x6446003Au);
}

TEST_F(OptionsTest, ShortFilesTakeTheDefaultsForTheMissingBytes) {
    // The explicit lengths keep zero bytes in the strings. With the three bytes 15 00 10, music is
    // read as 16 while sound stays at its default 80.
    struct {
        std::string bytes;
        const char* switches;
        uint8_t music, sound;
    } cases[] = {
        {"", "0101011111", 50, 80},
        {std::string("\x00", 1), "1111111111", 50, 80},
        {std::string("\xFF\x03", 2), "0000000000", 50, 80},
        {std::string("\x15\x00\x10", 3), "0101011111", 16, 80},
        {std::string("\x00\x00\x01\x02\x99", 5), "1111111111", 1, 2}, // extra bytes are ignored
    };
    for (const auto& c : cases) {
        test_write(options_path, c.bytes);
        options_load();
        EXPECT_EQ(switches(), c.switches) << c.bytes.size();
        EXPECT_EQ(options_get_volume(OPTIONS_MUSIC_VOLUME), c.music);
        EXPECT_EQ(options_get_volume(OPTIONS_SOUND_VOLUME), c.sound);
    }
}

TEST_F(OptionsTest, OutOfRangeSettings) {
    options_load();
    for (int n : {-1, 10, 11, 12, 1000})
        EXPECT_FALSE(options_get(n)) << n;
    for (int n : {-1, 0, 9, 12})
        EXPECT_EQ(options_get_volume(n), 0) << n;
    // An accepted set would write the file at once, so its absence shows that both calls were
    // dropped.
    options_set(12, 1);
    options_set(-1, 1);
    EXPECT_FALSE(std::filesystem::exists(options_path));
}
