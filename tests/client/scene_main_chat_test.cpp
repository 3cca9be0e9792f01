// The chat view of the main scene against a real VLMServer, with scripted peers for the other players.
#include <gtest/gtest.h>

#include "client/harness/harness.h"
#include "client/scenes/scene_main_chat.h"
#include "main_session.h"

namespace {

class ChatViewTest : public MainSessionTest {
  protected:
    void SetUp() override {
        MainSessionTest::SetUp();
        // The welcome box greets the player first.
        ASSERT_TRUE(main_step_until([] { return chat_box_open() == 1; }, 40));
        harness_step(14);
        int32_t x, y;
        chat_box_button_point(false, x, y);
        harness_click(x, y);
        harness_step(4);
        ASSERT_EQ(chat_box_open(), 0);
    }
};

TEST_F(ChatViewTest, Look) {
    chat_type_line("Bonjour tout le monde !");
    chat_type_line("/help");
    harness_step(10);
    harness_write_png(harness_read_frame(), "/tmp/chat_look.png");
}

} // namespace
