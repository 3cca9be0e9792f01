// Speed of the match engine and the computer opponent: the computer's choice on the widest position (a
// 5x5 board, a full hand, most cells free, cards around), and a whole four-seat match of computers, set-up
// included. The choice must stay far within a turn's time (seconds): microseconds are expected.
#include <benchmark/benchmark.h>

#include "match/computer.h"
#include "match/engine.h"

using namespace vlm::match;

namespace {

MatchSetup four_seats(uint64_t seed) {
    Rng rng{seed};
    MatchSetup setup;
    setup.kind = 1;
    setup.seed = seed;
    setup.blocked_cells = 2;
    for (uint8_t i = 0; i < 4; ++i) {
        SeatSetup ss;
        ss.seat = i;
        for (uint32_t k = 0; k < HAND_SIZE; ++k) {
            Card& c = ss.cards[k];
            c.uid = 10u * i + k + 1;
            c.number = uint8_t(1 + rng.below(100));
            c.stats = {uint8_t(rng.below(16)), GLYPH_PHYSICAL, uint8_t(rng.below(16)),
                       uint8_t(rng.below(16))};
            for (auto& a : c.arrows)
                a = rng.below(2);
        }
        setup.seats.push_back(ss);
    }
    return setup;
}

void BM_ComputerMove(benchmark::State& bench) {
    MatchState s = start_match(four_seats(1)).state;
    Rng rng{5};
    // Four cards down, so that the choice weighs captures and battles.
    for (int i = 0; i < 4; ++i)
        s = apply_computer_move(s, s.current_seat(), computer_move(s, s.current_seat(), rng)).state;
    for (auto _ : bench)
        benchmark::DoNotOptimize(computer_move(s, s.current_seat(), rng));
}
BENCHMARK(BM_ComputerMove);

void BM_WholeMatch(benchmark::State& bench) {
    uint64_t seed = 0;
    for (auto _ : bench) {
        MatchState s = start_match(four_seats(++seed)).state;
        Rng rng{seed};
        while (s.phase != Phase::Over)
            s = apply_computer_move(s, s.current_seat(), computer_move(s, s.current_seat(), rng)).state;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_WholeMatch);

} // namespace

BENCHMARK_MAIN();
