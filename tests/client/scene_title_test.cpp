// The title scene on the real client, headless: the settled menu against its golden picture (one per
// landscape), the five buttons' actions, input refused while the buttons come in, and the landscapes
// taking turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_title.h"
#include "client/ui/controls.h"
#include "common/base/settings.h"
#include "common/platform/open_url.h"

namespace {

std::vector<std::string> s_opened;

void capture_url(std::string_view target) {
    s_opened.emplace_back(target);
}

// Frames the entrance takes at most: the background's fade-in and five moves.
constexpr int ENTRANCE_FRAMES = 120;

class TitleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s_opened.clear();
        utils_set_open_url_hook(capture_url);
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
    }
    void TearDown() override {
        harness_stop();
        utils_set_open_url_hook(nullptr);
    }
    void click_button(int32_t b) {
        int32_t x, y;
        title_button_place(b, x, y);
        harness_click(x + 92, y + 25);
        harness_step(1);
    }
};

TEST_F(TitleTest, SettledMenuMatchesItsGolden) {
    EXPECT_EQ(scenes_current(), 0);
    harness_step(ENTRANCE_FRAMES);
    ASSERT_EQ(title_state(), TITLE_MENU);
    EXPECT_EQ(sgroup_current(), TITLE_GROUP);
    // The hint line and the cursor beside the second button.
    harness_mouse_move(150, 160);
    harness_step(2);
    std::string why;
    std::string golden =
        std::string(VLM_TEST_GOLDEN_DIR "/scene_title_") + std::to_string(title_background()) + ".png";
    EXPECT_TRUE(harness_matches_golden(harness_read_frame(), golden, 8, why, 40)) << why;
}

// What each button does once the menu is open.
TEST_F(TitleTest, ButtonActions) {
    struct Case {
        int32_t button;
        const char* url; // the address opened, "" none
        bool quits;
        bool to_login;
    };
    const Case cases[] = {
        {TITLE_BUTTON_ACCOUNT, "account", false, false}, {TITLE_BUTTON_TERMS, "home", false, false},
        {TITLE_BUTTON_CREDITS, "", false, false},        {TITLE_BUTTON_QUIT, "", true, false},
        {TITLE_BUTTON_LOGIN, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        harness_stop();
        s_opened.clear();
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        harness_step(ENTRANCE_FRAMES);
        ASSERT_EQ(title_state(), TITLE_MENU);
        click_button(c.button);
        std::string url = c.url;
        if (url == "account") url = settings_account_page();
        if (url == "home") url = settings_home_page();
        if (url.empty())
            EXPECT_TRUE(s_opened.empty());
        else
            EXPECT_EQ(s_opened, std::vector<std::string>{url});
        // The close request waits among the window's events.
        bool ended = false;
        for (int i = 0; i < 100 && !ended; i++)
            ended = !window_pump_message();
        EXPECT_EQ(ended, c.quits);
        harness_step(ENTRANCE_FRAMES);
        EXPECT_EQ(scenes_current() == login_slot(), c.to_login);
        EXPECT_EQ(title_state(), c.to_login ? TITLE_DONE : TITLE_MENU);
        if (c.to_login) {
            EXPECT_EQ(sgroup_current(), LOGIN_GROUP);
        }
    }
}

// A click while the buttons are still coming in does nothing.
TEST_F(TitleTest, ButtonsAreDeadDuringTheEntrance) {
    harness_step(20);
    ASSERT_EQ(title_state(), TITLE_ENTERING);
    int32_t x, y;
    title_button_place(0, x, y);
    harness_click(x + 92, y + 25);
    harness_step(ENTRANCE_FRAMES);
    EXPECT_EQ(title_state(), TITLE_MENU);
    EXPECT_EQ(scenes_current(), 0);
}

TEST_F(TitleTest, LandscapesTakeTurnsEveryTenSeconds) {
    harness_step(ENTRANCE_FRAMES);
    int32_t first = title_background();
    // The timer starts at the first whole second (1 when the clock reads 0): the first change comes
    // 10 to 11 seconds in, the next 10 seconds later.
    harness_step(40 * 9 - ENTRANCE_FRAMES);
    EXPECT_EQ(title_background(), first);
    harness_step(40 * 3);
    EXPECT_EQ(title_background(), 1 - first);
    harness_step(40 * 10);
    EXPECT_EQ(title_background(), first);
}

} // namespace
