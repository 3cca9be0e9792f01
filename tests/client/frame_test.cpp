// The running client's frame: device loss and reset, minimised frames, and mouse positions in
// picture coordinates when full screen is scaled.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "common/base/options.h"
#include "common/base/utils.h"

namespace fs = std::filesystem;

namespace {

// Runs the client through the harness frame by frame and checks which scene messages and mouse
// positions come out. The fixture registers log_proc as a scene and switches to it, so s_messages
// becomes an ordered log that the tests count and search after injecting SDL events. The full
// screen test starts the harness itself on a temporary game folder and collects moves in s_moves.
std::vector<uint8_t> s_messages;
void log_proc(uint8_t message) {
    s_messages.push_back(message);
}

int count(uint8_t message) {
    int n = 0;
    for (uint8_t m : s_messages)
        n += m == message;
    return n;
}

std::vector<std::pair<int, int>> s_moves;
void record_moves(uint8_t, uint8_t code, int32_t x, int32_t y) {
    if (code == INPUT_MOUSE_MOVE) s_moves.push_back({x, y});
}

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        scenes_switch(scenes_register(log_proc), true);
        // These frames let the messages of the scene switch pass before the log is cleared, so
        // each test counts from zero.
        harness_step(2);
        s_messages.clear();
    }
    void TearDown() override { harness_stop(); }
    void window_event(uint8_t event) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window_handle());
        harness_push(e);
    }
};

TEST_F(FrameTest, LostDeviceGivesExactlyOneLeaveAndOneEnterAroundTheReset) {
    SDL_Event reset = {};
    reset.type = SDL_RENDER_DEVICE_RESET;
    harness_push(reset);
    harness_step(6);
    EXPECT_EQ(count(SCENE_LEAVE), 1);
    EXPECT_EQ(count(SCENE_ENTER), 1);
    EXPECT_EQ(count(SCENE_UPDATE), 6); // updates never stop
    EXPECT_FALSE(scenes_device_lost());
    // The leave comes before the enter, and drawing resumes after them.
    auto leave = std::find(s_messages.begin(), s_messages.end(), SCENE_LEAVE);
    auto enter = std::find(s_messages.begin(), s_messages.end(), SCENE_ENTER);
    EXPECT_LT(leave, enter);
    // The search starts at the enter, so a draw logged before the reset cannot satisfy it.
    EXPECT_NE(std::find(enter, s_messages.end(), SCENE_DRAW), s_messages.end());
}

TEST_F(FrameTest, MinimisedFramesUpdateWithoutDrawing) {
    window_event(SDL_WINDOWEVENT_MINIMIZED);
    harness_step(4);
    EXPECT_EQ(count(SCENE_UPDATE), 4);
    EXPECT_EQ(count(SCENE_DRAW), 0);
    window_event(SDL_WINDOWEVENT_RESTORED);
    harness_step(1);
    // The log was not cleared after the minimised frames, so a total of 1 means the first frame
    // after the restore draws.
    EXPECT_EQ(count(SCENE_DRAW), 1);
}

TEST(FrameFullScreen, MousePositionsArePictureCoordinates) {
    // A game folder whose options ask for full screen; the dummy desktop is 1024x768.
    fs::path dir = fs::temp_directory_path() / ("vlm_fullscreen_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The link reuses the real data without a copy, and remove_all later deletes the link, not its
    // target.
    fs::create_symlink(fs::path(VLM_TEST_GAME_DIR) / "Data.zpk", dir / "Data.zpk");
    uint32_t v = OPTIONS_DEFAULT & ~1u; // bit 0 clear: full screen
    utils_write_file((dir / "Options.vlm").string(), &v, 4);

    ASSERT_TRUE(harness_start(dir.string()));
    int w = 0, h = 0;
    SDL_GetWindowSize(window_handle(), &w, &h);
    window_set_input_handler(record_moves);
    harness_mouse_move(w / 2, h / 2);
    harness_mouse_move(w - 1, h - 1);
    harness_step(1);
    ASSERT_EQ(s_moves.size(), 2u);
    // With a 1024x768 desktop the 640x480 picture is scaled by 1.6, so the centre 512,384 maps
    // back to 320,240. The last pixel 1023,767 maps to about 639.4,479.4, hence the tolerance of 1
    // below.
    EXPECT_EQ(s_moves[0], (std::pair<int, int>{320, 240}));
    EXPECT_NEAR(s_moves[1].first, 639, 1);
    EXPECT_NEAR(s_moves[1].second, 479, 1);
    harness_stop();
    fs::remove_all(dir);
}

} // namespace
