// Frame clock and stopwatch of common/base/timer, on the manual clock.
#include "common/base/timer.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t MS = 1000; // microseconds

struct TimerTest : ::testing::Test {
    void SetUp() override {
        timer_use_manual_clock(true);
        timer_init(40);
    }
    void TearDown() override { timer_use_manual_clock(false); }
};

} // namespace

TEST_F(TimerTest, InitSetsTheRecord) {
    timer_manual_advance_us(5 * MS);
    timer_init(40);
    const s_frame_clock& f = timer_frame_clock();
    EXPECT_EQ(f.frequency, 1000000000);
    EXPECT_EQ(f.start, 5000000);
    EXPECT_EQ(f.last_frame, f.start);
    EXPECT_EQ(f.next_second, f.start + f.frequency);
    EXPECT_DOUBLE_EQ(f.frame_interval, 25000000.0);
    EXPECT_DOUBLE_EQ(f.ticks_per_ms, 1000000.0);
    EXPECT_EQ(f.frames_this_second, 0);
}

TEST_F(TimerTest, FrameDueAfterTheIntervalAndLateFramesAreNotMadeUp) {
    EXPECT_FALSE(timer_frame_due());
    timer_manual_advance_ns(25000000 - 1);
    EXPECT_FALSE(timer_frame_due());
    timer_manual_advance_ns(1);
    EXPECT_TRUE(timer_frame_due());
    EXPECT_FALSE(timer_frame_due()); // granted once per due moment
    // A long stall: one frame, then the interval counts from that grant.
    timer_manual_advance_us(110 * MS);
    EXPECT_TRUE(timer_frame_due());
    EXPECT_FALSE(timer_frame_due());
    timer_manual_advance_us(24 * MS);
    EXPECT_FALSE(timer_frame_due());
    timer_manual_advance_us(1 * MS);
    EXPECT_TRUE(timer_frame_due());
}

TEST_F(TimerTest, FramesNeverCloserThanTheInterval) {
    int64_t last = timer_frame_clock().start;
    int frames = 0;
    for (int step = 0; step < 2000 / 7; ++step) { // passes every 7 ms for 2 s
        timer_manual_advance_us(7 * MS);
        if (timer_frame_due()) {
            EXPECT_GE(timer_frame_clock().now - last, 25000000);
            last = timer_frame_clock().now;
            ++frames;
        }
    }
    EXPECT_EQ(frames, 285 / 4); // a frame every 4th pass (28 ms)
}

TEST_F(TimerTest, FramesThisSecondRestartEachSecond) {
    for (int ms = 1; ms < 1000; ++ms) {
        timer_manual_advance_us(MS);
        timer_frame_due();
    }
    EXPECT_EQ(timer_frame_clock().frames_this_second, 39); // at 25, 50, ..., 975 ms
    timer_manual_advance_us(MS);
    EXPECT_TRUE(timer_frame_due()); // at 1000 ms: the count restarts, then this frame counts
    EXPECT_EQ(timer_frame_clock().frames_this_second, 1);
    EXPECT_EQ(timer_frame_clock().next_second, timer_frame_clock().start + 2000000000);
    for (int ms = 0; ms < 1000; ++ms) {
        timer_manual_advance_us(MS);
        timer_frame_due();
    }
    EXPECT_EQ(timer_frame_clock().frames_this_second, 1); // restarted at 2000 ms, which granted one
}

TEST_F(TimerTest, Stopwatch) {
    EXPECT_EQ(timer_seconds(), 0u);
    EXPECT_DOUBLE_EQ(timer_milliseconds(), 0.0);
    timer_manual_advance_us(1500 * MS);
    EXPECT_EQ(timer_seconds(), 1u);
    EXPECT_DOUBLE_EQ(timer_milliseconds(), 1500.0);
    timer_reset();
    EXPECT_EQ(timer_seconds(), 0u);
    timer_manual_advance_us(250);
    EXPECT_DOUBLE_EQ(timer_milliseconds(), 0.25);
    timer_manual_advance_us(3600ull * 1000 * MS);
    EXPECT_EQ(timer_seconds(), 3600u);
    // The stopwatch is separate from the frame clock.
    EXPECT_TRUE(timer_frame_due());
    EXPECT_EQ(timer_seconds(), 3600u);
}

TEST_F(TimerTest, RateBelowOneCountsAsOne) {
    timer_init(0);
    timer_manual_advance_us(999 * MS);
    EXPECT_FALSE(timer_frame_due());
    timer_manual_advance_us(1 * MS);
    EXPECT_TRUE(timer_frame_due());
}
