// Timer: the frame clock and the stopwatch, both over one clock in nanoseconds: the monotonic clock in
// play, or a manual clock that tests and the headless harness move by hand, so pacing can be checked
// without waiting. Called by the client's start-up (timer_init), the scene table (timer_frame_due), the
// network (keepalive) and the main scene (stopwatch). Main thread only.
#pragma once

#include <cstdint>

// The frame clock, in counts of the clock (nanoseconds for both clocks).
struct s_frame_clock {
    double ticks_per_ms;        // frequency / 1000
    int64_t frequency;          // counts per second
    int64_t start;              // counter at timer_init
    int64_t now;                // counter at the last timer_frame_due
    int64_t last_frame;         // counter when the last frame was granted
    int64_t next_second;        // counter at which frames_this_second restarts
    double frame_interval;      // frequency / frames per second
    int32_t frames_this_second; // frames granted since the last whole second
};

// Clears the frame clock and starts it at `frames_per_second` (values below 1 count as 1); also resets
// the stopwatch.
void timer_init(int32_t frames_per_second);
// Called once per main-loop pass: true when a frame is due. The next frame is measured from the moment
// this one was granted, so frames never come closer than the interval and late frames are not made up.
bool timer_frame_due();
// Stopwatch base := now.
void timer_reset();
// Whole seconds since the stopwatch base.
uint32_t timer_seconds();
// Milliseconds since the stopwatch base, fractional.
double timer_milliseconds();
// The frame clock's state (read only).
const s_frame_clock& timer_frame_clock();
// Tests and the headless harness: true switches to a manual clock standing at 0 that only moves with
// timer_manual_advance_*; false returns to the monotonic clock. Call timer_init after switching.
void timer_use_manual_clock(bool manual);
void timer_manual_advance_ns(uint64_t ns);
void timer_manual_advance_us(uint64_t us);
