// Scene table: registration, switching and shutdown message sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/scenes.h"
#include "common/base/timer.h"

namespace {

std::vector<std::string> s_log;

template <int N> void proc(uint8_t message) {
    static const char* const names[] = {"create", "destroy", "enter", "leave", "update", "draw"};
    s_log.push_back(std::to_string(N) + ":" + names[message]);
}

// A scene that switches to scene slot 1 from inside its own update.
uint8_t s_target = SCENES_NONE;
void switching_proc(uint8_t message) {
    proc<9>(message);
    if (message == SCENE_UPDATE) scenes_switch(s_target, true);
}

class ScenesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        timer_use_manual_clock(true);
        timer_init(40);
        scenes_init();
        s_log.clear();
    }
    void TearDown() override {
        // The services outlive scenes_init (they belong to their subsystems).
        scenes_set_network_service(nullptr);
        scenes_set_sound_update(nullptr);
        timer_use_manual_clock(false);
    }
    // One frame time later, one main-loop pass.
    void frame() {
        timer_manual_advance_us(25000);
        scenes_frame();
    }
};

using Log = std::vector<std::string>;

TEST_F(ScenesTest, RegisterFillsLowestFreeSlotUntilTheTableIsFull) {
    for (int i = 0; i < SCENES_SLOTS; i++)
        ASSERT_EQ(scenes_register(proc<0>), i);
    s_log.clear();
    EXPECT_EQ(scenes_register(proc<1>), SCENES_NONE);
    EXPECT_TRUE(s_log.empty());
    scenes_unregister(7);
    EXPECT_EQ(scenes_register(proc<1>), 7);
}

TEST_F(ScenesTest, SwitchSequences) {
    uint8_t a = scenes_register(proc<0>), b = scenes_register(proc<1>);
    EXPECT_EQ(s_log, (Log{"0:create", "1:create"}));

    struct Case {
        uint8_t slot;
        bool notify;
        Log expected;
    } cases[] = {
        {a, true, {"0:enter"}},
        {a, true, {"0:enter"}}, // same scene again: no leave, enter again
        {b, true, {"0:leave", "1:enter"}},
        {a, false, {}},                    // silent switch: neither message
        {b, true, {"0:leave", "1:enter"}}, // the silent switch made `a` active, so it leaves
    };
    for (const Case& c : cases) {
        s_log.clear();
        scenes_switch(c.slot, c.notify);
        EXPECT_EQ(s_log, c.expected) << "switch to " << int(c.slot);
        EXPECT_EQ(scenes_current(), c.slot);
    }
    s_log.clear();
    scenes_switch(SCENES_NONE, true);
    EXPECT_TRUE(s_log.empty());
    EXPECT_EQ(scenes_current(), b);
}

TEST_F(ScenesTest, UnregisterCurrentLeavesThenDestroysAndStopsFrames) {
    uint8_t a = scenes_register(proc<0>);
    scenes_switch(a, true);
    s_log.clear();
    scenes_unregister(a);
    EXPECT_EQ(s_log, (Log{"0:leave", "0:destroy"}));
    EXPECT_EQ(scenes_current(), a); // current is kept, but a free slot gets no frames
    s_log.clear();
    frame();
    EXPECT_TRUE(s_log.empty());
}

TEST_F(ScenesTest, SwitchToUnregisteredSlotRunsNoFrameUntilAUsedOneIsCurrent) {
    uint8_t a = scenes_register(proc<0>);
    scenes_switch(40, true);
    EXPECT_EQ(scenes_current(), 40);
    s_log.clear();
    frame();
    EXPECT_TRUE(s_log.empty());
    scenes_switch(a, true);
    frame();
    EXPECT_EQ(s_log, (Log{"0:enter", "0:update"})); // no window: nothing drawn
}

TEST_F(ScenesTest, FramesArePacedByTheFrameClock) {
    uint8_t a = scenes_register(proc<0>);
    scenes_switch(a, true);
    s_log.clear();
    scenes_frame(); // no time has passed since timer_init
    timer_manual_advance_us(24999);
    scenes_frame();
    EXPECT_TRUE(s_log.empty());
    timer_manual_advance_us(1);
    scenes_frame();
    scenes_frame();
    EXPECT_EQ(s_log, (Log{"0:update"}));
}

TEST_F(ScenesTest, SwitchInsideUpdateTakesEffectAtOnce) {
    uint8_t s = scenes_register(switching_proc);
    s_target = scenes_register(proc<1>);
    scenes_switch(s, true);
    s_log.clear();
    frame();
    EXPECT_EQ(s_log, (Log{"9:update", "9:leave", "1:enter"}));
    s_log.clear();
    frame();
    EXPECT_EQ(s_log, (Log{"1:update"}));
}

TEST_F(ScenesTest, ShutdownLeavesCurrentThenDestroysEverySlotInOrder) {
    uint8_t a = scenes_register(proc<0>), b = scenes_register(proc<1>);
    scenes_register(proc<2>);
    scenes_unregister(a);
    scenes_switch(b, true);
    s_log.clear();
    scenes_shutdown();
    EXPECT_EQ(s_log, (Log{"1:leave", "1:destroy", "2:destroy"}));
    EXPECT_FALSE(scenes_slot(b).used);
}

// A slot registered without a procedure is a real scene that hears nothing: it takes its slot,
// becomes current and active, and the frames around it (network, sound) still run.
int s_services = 0, s_sound_updates = 0;

TEST_F(ScenesTest, SlotWithoutProcedureTakesPartInEverythingButHearsNothing) {
    s_services = s_sound_updates = 0;
    scenes_set_network_service([] { ++s_services; });
    scenes_set_sound_update([] { ++s_sound_updates; });
    const uint8_t empty = scenes_register(nullptr);
    EXPECT_TRUE(scenes_slot(empty).used);
    const uint8_t b = scenes_register(proc<1>);
    EXPECT_EQ(b, empty + 1); // the empty scene holds its slot
    s_log.clear();

    scenes_switch(empty, true);
    EXPECT_EQ(scenes_current(), empty);
    EXPECT_FALSE(scenes_slot(empty).inactive);
    frame();
    frame();
    EXPECT_EQ(s_services, 2);
    EXPECT_EQ(s_sound_updates, 2);
    EXPECT_TRUE(s_log.empty());

    // Leaving it is a real leave: the next scene enters, and the empty one is inactive again.
    scenes_switch(b, true);
    EXPECT_EQ(s_log, (Log{"1:enter"}));
    EXPECT_TRUE(scenes_slot(empty).inactive);
    s_log.clear();
    scenes_shutdown();
    EXPECT_EQ(s_log, (Log{"1:leave", "1:destroy"}));
    EXPECT_FALSE(scenes_slot(empty).used);
}

} // namespace
