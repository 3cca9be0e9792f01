// Client start-up: from process-level entry to the first presented frame, headless (dummy video,
// SDL's software renderer), and the resident memory once started.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "client/harness/harness.h"

namespace {

// Resident set size of this process in KiB, from /proc.
long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    long rss = 0;
    for (auto _ : state) {
        if (!harness_start(VLM_BENCH_GAME_DIR)) {
            state.SkipWithError("the client did not start");
            return;
        }
        harness_step(1);
        state.PauseTiming();
        rss = rss_kib();
        harness_stop();
        state.ResumeTiming();
    }
    state.counters["rss_after_start_MiB"] = double(rss) / 1024.0;
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
