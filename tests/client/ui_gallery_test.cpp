// Widget gallery on the real client, headless: both pages against their golden pictures, and
// input reaching the gallery's elements through the window.
#include <gtest/gtest.h>

#include <string>

#include "client/core/form.h"
#include "client/harness/harness.h"
#include "client/ui/gallery.h"
#include "client/ui/userinterface.h"

namespace {

class GalleryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        gallery_open();
        harness_step(2);
    }
    void TearDown() override { harness_stop(); }
    // The pointer arrives first, then the button goes down and, a frame later, up.
    void click(int x, int y) {
        harness_mouse_move(x, y);
        harness_step(1);
        SDL_Event e = {};
        e.button.windowID = SDL_GetWindowID(window_handle());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            e.type = type;
            harness_push(e);
            harness_step(1);
        }
    }
    void expect_golden(const char* name) {
        std::string why;
        EXPECT_TRUE(
            harness_matches_golden(harness_read_frame(), std::string(VLM_TEST_GOLDEN_DIR "/") + name, 8, why))
            << why;
    }
};

TEST_F(GalleryTest, PagesMatchTheirGoldens) {
    harness_step(10);
    expect_golden("ui_gallery_page1.png");
    gallery_set_page(1);
    harness_mouse_move(390, 124); // card grid cell 24: its hover frame shows
    harness_step(10);
    expect_golden("ui_gallery_page2.png");
}

TEST_F(GalleryTest, TheOtherSkinMatchesItsGolden) {
    harness_key(SDLK_F3); // the skin is exchanged at run time
    harness_step(10);
    EXPECT_FALSE(userinterface_resources().skin_first);
    expect_golden("ui_gallery_page1_classique.png");
}

// Each page's elements take input only while their page is shown: the point of page 1's live
// "Envoyer" button is the chat's scroll-up button on page 2.
TEST_F(GalleryTest, InputReachesTheShownPageOnly) {
    struct Step {
        int page;
        uint8_t kind, code;
    } steps[] = {{0, UI_IMAGEBUTTON, UI_EVENT_CLICK}, {1, UI_SCROLLBAR, UI_EVENT_SCROLL_UP}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.page);
        if (st.page == 1) click(566, 458); // "Page 2"
        EXPECT_EQ(gallery_page(), st.page);
        int before = gallery_last_event().count;
        click(286, 50);
        const s_gallery_event& e = gallery_last_event();
        EXPECT_GT(e.count, before);
        EXPECT_EQ(e.kind, st.kind);
        EXPECT_EQ(e.code, st.code);
    }
    harness_key(SDLK_F1);
    harness_step(2);
    EXPECT_EQ(gallery_page(), 0);
}

} // namespace
