// Frame cost of the busiest match frame: one whole paced frame (input, clock, queue, objects, drawing,
// present) on SDL's software renderer with the 5x5 board full of cards, flips, pushes, blinking arrows,
// battle numbers, the clash and statistics effects, the combo label, the result banner fading, three
// opponent panels, the hand, the marker, the timer, the card pop-up, and the table chat panel open over
// it as the lobby draws it. Reported with its share of the 25 ms frame budget.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/game/table_chat.h"
#include "client/harness/harness.h"
#include "client/harness/match_play.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"

namespace {

constexpr uint16_t TABLE = 3;
c_gamestuff_chat s_chat;

void scene_proc(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        gamestuff_textures_load();
        game_view(SCENE_CREATE);
        game_set_table(TABLE);
        controls_create_group(LOBBY_CHAT_GROUP);
        gamestuff_chat_create(s_chat, LOBBY_CHAT_GROUP, LOBBY_CHAT_GROUP, CONTROL_LAYER_TOP, 112, 367,
                              nullptr, 0);
        break;
    case SCENE_DESTROY:
        gamestuff_chat_free(s_chat);
        game_view(SCENE_DESTROY);
        gamestuff_textures_free();
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        game_update(true);
        objects_update(LOBBY_CHAT_GROUP);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        game_view(SCENE_DRAW);
        gamestuff_chat_draw(s_chat);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

// A four-player 5x5 match with every cell taken and every effect started.
void busy_board() {
    s_match_state& m = game_state();
    const bool all[8] = {true, true, true, true, true, true, true, true};
    const uint8_t glyphs[4] = {10, 17, 5, 12};
    for (uint8_t c = 0; c < 25; c++)
        gameboard_set_card(m.board, c, uint8_t(1 + (c * 3) % 100), uint8_t(c % 4), glyphs, uint8_t(c % 4),
                           all);
    for (uint8_t c = 0; c < 25; c += 3)
        gamestuff_boardcell_flip(*gameboard_cell(m.board, c), uint8_t((c + 1) % 4));
    for (uint8_t c = 1; c < 25; c += 3)
        gamestuff_boardcell_push(*gameboard_cell(m.board, c), uint8_t((c + 2) % 4), uint8_t(c % 8));
    for (uint8_t c = 2; c < 25; c += 3)
        gameboard_blink(m.board, c, all);
    gameboard_battle(m.board, 1, 6, 7, 231, 150, 200, 96);
    gameboard_clash(m.board);
    gameboard_stats_effect(m.board, 12);
    m.board.clash.loop = m.board.stats.loop = true;
    const uint8_t cells[2] = {17, 18}, directions[2] = {2, 4};
    gameboard_combo(m.board, 16, 2, 2, cells, directions);
    gameboard_result(m.board, 1);
    cardpopup_set(m.popup, 216 + 70 * 2, 110 + 84 * 2, 40);
    cardpopup_show(m.popup, true);
    userinterface_show(m.timer.h);
    userinterface_label_set_text(m.timer, "Temps restant : 12 sec");
    userinterface_show(m.marker.h);
}

bool start() {
    static bool started = false;
    if (started) return true;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!harness_start(VLM_BENCH_GAME_DIR)) return false;
    match_play_four_players(TABLE);
    scenes_switch(scenes_register(scene_proc), true);
    harness_step(2);
    match_play_feed_setup(0);
    for (int i = 0; i < 5; i++)
        gamestuff_chat_add(s_chat, 0, "Brunehilde : une ligne de la table pour remplir le panneau", false);
    gamestuff_chat_expand(s_chat, true);
    busy_board();
    harness_step(2);
    // VLM_BENCH_PNG=<file> writes the frame measured, to see what it holds.
    if (const char* png = std::getenv("VLM_BENCH_PNG")) harness_write_png(harness_read_frame(), png);
    started = true;
    return true;
}

void BM_BusiestMatchFrame(benchmark::State& state) {
    if (!start()) {
        state.SkipWithError("the client did not start");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 20 == 0) { // the flips and pushes last 18 frames: keep them running
            state.PauseTiming();
            busy_board();
            state.ResumeTiming();
        }
        harness_step(1);
    }
}
BENCHMARK(BM_BusiestMatchFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Prints the mean frame time as a share of the 25 ms frame budget beside the usual table.
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double ms = r.GetAdjustedRealTime(); // in the benchmark's unit, ms
            std::printf("%s: %.3f ms a frame, %.1f %% of the 25 ms budget (goal: under 33 %%)\n",
                        r.benchmark_name().c_str(), ms, 100.0 * ms / 25.0);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    harness_stop();
    return 0;
}
