// Frame cost of the widget gallery: one whole paced frame (input, objects, drawing every element,
// present) on SDL's software renderer, for each gallery page.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "client/harness/harness.h"
#include "client/ui/gallery.h"

namespace {

bool start() {
    static bool started = false;
    if (!started) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        started = harness_start(VLM_BENCH_GAME_DIR);
        if (started) gallery_open();
    }
    return started;
}

void BM_GalleryFrame(benchmark::State& state) {
    if (!start()) {
        state.SkipWithError("the client did not start");
        return;
    }
    gallery_set_page(int32_t(state.range(0)));
    harness_step(2);
    for (auto _ : state)
        harness_step(1);
    state.SetLabel(state.range(0) ? "page 2: chat, list, menu, card grid"
                                  : "page 1: buttons, fields, frames");
}
BENCHMARK(BM_GalleryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    harness_stop();
    return 0;
}
