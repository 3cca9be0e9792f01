// Timer: the frame clock and the stopwatch over the monotonic or the manual clock (see timer.h).
#include "common/base/timer.h"

#include <chrono>

namespace {

constexpr int64_t CLOCK_FREQUENCY = 1000000000; // counts per second: nanoseconds

struct s_clock {
    bool manual = false;
    int64_t manual_now = 0;
};

struct s_timer_state {
    s_clock clock;
    s_frame_clock frame{};
    int64_t stopwatch_base = 0;
};

s_timer_state timer;

int64_t clock_counter() {
    // The one place that chooses between the clocks; every reading in this module goes through
    // here, so the two never mix within one reading.
    if (timer.clock.manual) return timer.clock.manual_now;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void timer_init(int32_t frames_per_second) {
    if (frames_per_second < 1) frames_per_second = 1;
    s_frame_clock& f = timer.frame;
    f = s_frame_clock{};
    f.frequency = CLOCK_FREQUENCY;
    f.start = clock_counter();
    timer.stopwatch_base = f.start;
    f.ticks_per_ms = static_cast<double>(f.frequency) / 1000.0;
    f.last_frame = f.start;
    f.next_second = f.start + f.frequency;
    f.frame_interval = static_cast<double>(f.frequency) / frames_per_second;
}

bool timer_frame_due() {
    s_frame_clock& f = timer.frame;
    f.now = clock_counter();
    if (f.now >= f.next_second) {
        f.frames_this_second = 0;
        // Steps by exactly one second per call to stay aligned with start. After a pause, with
        // next_second at 1 s and now at 3.5 s, three calls each clear the count until the limit
        // reaches 4 s.
        f.next_second += f.frequency;
    }
    // At 60 frames per second the interval is 16666666.67 ns: a gap of 16666666 is refused,
    // 16666667 is granted.
    if (static_cast<double>(f.now - f.last_frame) >= f.frame_interval) {
        f.frames_this_second++;
        f.last_frame = f.now;
        return true;
    }
    return false;
}

void timer_reset() {
    timer.stopwatch_base = clock_counter();
}

uint32_t timer_seconds() {
    // Integer division drops the fraction: 1999999999 ns gives 1.
    return static_cast<uint32_t>((clock_counter() - timer.stopwatch_base) / CLOCK_FREQUENCY);
}

double timer_milliseconds() {
    return static_cast<double>(clock_counter() - timer.stopwatch_base) / (CLOCK_FREQUENCY / 1000.0);
}

const s_frame_clock& timer_frame_clock() {
    return timer.frame;
}

void timer_use_manual_clock(bool manual) {
    // The frame clock and stopwatch base still hold counts of the previous clock, so differences
    // mean nothing until timer_init takes new ones.
    timer.clock.manual = manual;
    timer.clock.manual_now = 0;
}

void timer_manual_advance_ns(uint64_t ns) {
    timer.clock.manual_now += static_cast<int64_t>(ns);
}

void timer_manual_advance_us(uint64_t us) {
    timer_manual_advance_ns(us * 1000);
}
