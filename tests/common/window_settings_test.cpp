// Window settings of common/base/window_settings: where the file lies, what it reads, what it writes.
#include "common/base/window_settings.h"

#include "common/base/options.h"
#include "test_dir.h"

#include <gtest/gtest.h>

namespace {

struct WindowSettingsTest : ::testing::Test {
    s_test_dir dir;
    void SetUp() override { options_path = dir.file("Options.vlm"); }
};

TEST_F(WindowSettingsTest, LiesBesideTheOptionsFile) {
    EXPECT_EQ(window_settings_path(), dir.file("Window.ini"));
    options_path = "Options.vlm"; // no folder: the current one
    EXPECT_EQ(window_settings_path(), "Window.ini");
}

TEST_F(WindowSettingsTest, ReadsTheScaleAndFallsBackTo1) {
    const struct {
        const char* text;
        uint8_t scale;
    } cases[] = {
        {"[window]\nscale=2\n", 2},
        {"[Window]\r\nScale = AUTO\r\n", WINDOW_SCALE_AUTO},
        {"; comment\n[window]\nscale=3\nscale=1\n", 1}, // the later entry counts
        {"[window]\nscale=4\n", 1},
        {"[window]\nscale=0\n", 1},
        {"[window]\nscale=2x\n", 1},
        {"[window]\nscale=\n", 1},
        {"[other]\nscale=3\n", 1},
        {"scale=3\n", 1}, // outside the section
        {"", 1},
    };
    for (const auto& c : cases) {
        test_write(window_settings_path(), c.text);
        EXPECT_EQ(window_settings_load(), c.scale) << c.text;
    }
    std::filesystem::remove(window_settings_path());
    EXPECT_EQ(window_settings_load(), 1); // no file
}

TEST_F(WindowSettingsTest, SavesEveryChoiceAndLeavesTheOptionsFileAlone) {
    for (uint8_t scale : {uint8_t(1), uint8_t(2), uint8_t(3), WINDOW_SCALE_AUTO}) {
        window_settings_save(scale);
        EXPECT_EQ(window_settings_load(), scale);
    }
    EXPECT_NE(test_read(window_settings_path()).find("[window]\nscale=auto\n"), std::string::npos);
    window_settings_save(9); // out of range: the default
    EXPECT_EQ(window_settings_load(), 1);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Window.ini"});
}

} // namespace
