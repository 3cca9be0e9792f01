// vlm_demo: runs the client headless for a number of frames and writes screenshots, so the game
// can be looked at on a machine without a display. Started by scripts/play when there is none.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/harness/harness.h"
#include "client/scenes/scene_title.h"
#include "client/ui/gallery.h"

namespace {

void usage() {
    std::fprintf(stderr, "usage: vlm_demo --game DIR --out DIR [--seconds N] [--shots N] [--gallery]\n"
                         "Runs VLMClient from the game folder DIR headless for N seconds of game time\n"
                         "(default 5) and writes N screenshots (default 5) as PNG files into --out, and\n"
                         "title.png once the title screen's buttons have settled.\n"
                         "--gallery opens the widget gallery instead of the title screen.\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string game, out;
    int seconds = 5, shots = 5;
    bool gallery = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--game" && has_value)
            game = argv[++i];
        else if (a == "--out" && has_value)
            out = argv[++i];
        else if (a == "--seconds" && has_value)
            seconds = std::atoi(argv[++i]);
        else if (a == "--shots" && has_value)
            shots = std::atoi(argv[++i]);
        else if (a == "--gallery")
            gallery = true;
        else {
            usage();
            return 2;
        }
    }
    if (game.empty() || out.empty() || seconds < 1 || shots < 1) {
        usage();
        return 2;
    }
    std::filesystem::create_directories(out);
    if (!harness_start(game)) {
        std::fprintf(stderr, "vlm_demo: the client did not start (see the error above)\n");
        harness_stop();
        return 1;
    }
    harness_write_png(harness_read_window_surface(), out + "/00_startup.png");
    if (gallery) gallery_open();
    int frames = seconds * 40, every = std::max(1, frames / shots);
    bool title_written = false;
    for (int frame = 1, shot = 1; frame <= frames; frame++) {
        harness_step(1);
        // The title screen as a player first sees it, once its buttons stand in their column.
        if (!gallery && !title_written && title_state() == TITLE_MENU) {
            title_written = true;
            s_harness_picture picture = harness_read_frame();
            if (picture.width) harness_write_png(picture, out + "/title.png");
        }
        if (frame % every) continue;
        char name[64];
        std::snprintf(name, sizeof name, "/%02d_frame_%04d.png", shot++, frame);
        s_harness_picture picture = harness_read_frame();
        if (picture.width) harness_write_png(picture, out + name);
    }
    harness_stop();
    std::printf("vlm_demo: %d frames run, screenshots in %s\n", frames, out.c_str());
    return 0;
}
