// In-process client harness: a private copy of the game folder, the manual clock, SDL's dummy
// video driver, and frames stepped one at a time.
#include "client/harness/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "common/base/settings.h"
#include "common/base/timer.h"

namespace fs = std::filesystem;

namespace {

// One state for the whole process, so one client runs at a time: harness_start fills it and
// harness_stop ends it.
struct s_harness_state {
    fs::path work_dir; // the private game folder of this run
    // Set from client_startup's result; it tells harness_stop whether there is a client to shut
    // down.
    bool running;
};
s_harness_state s_harness;

// The bound keeps events that queue further events from holding up a frame for ever.
void pump_pending() {
    // Every queued event, as a real window would deliver them between two frames.
    for (int i = 0; i < 10000; i++) {
        SDL_PumpEvents();
        // Only looks at the queue and removes nothing, so the window is asked to handle a message
        // only when one is waiting.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return;
        if (!window_pump_message()) return;
    }
}

} // namespace

bool harness_start(const std::string& game_dir, const std::vector<std::string>& args) {
    // The final 0 keeps a value already in the environment, so a developer can choose a real video
    // driver and watch the run. Both must be set before the client starts SDL.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static int runs = 0;
    // The process id separates programs running side by side, and the counter separates starts
    // within one program: vlm_harness_4242_0, then vlm_harness_4242_1.
    s_harness.work_dir = fs::temp_directory_path() /
                         ("vlm_harness_" + std::to_string(getpid()) + "_" + std::to_string(runs++));
    // Process ids are reused, so a run that was killed may have left a folder of this very name.
    fs::remove_all(s_harness.work_dir);
    fs::create_directories(s_harness.work_dir / "run");
    // Locks live beside the private folder, so parallel test programs never meet.
    setenv("XDG_RUNTIME_DIR", (s_harness.work_dir / "run").c_str(), 1);
    // Names absent from the game folder are skipped. The link target is made absolute because a
    // relative one would be looked up from the private folder. Writing through a link would change
    // the original file.
    for (const char* name : {"Data.zpk", "Velmora.ini", "BGM"}) {
        fs::path from = fs::path(game_dir) / name;
        if (fs::exists(from)) fs::create_symlink(fs::absolute(from), s_harness.work_dir / name);
    }
    // The options are the client's to rewrite: a copy.
    if (fs::exists(fs::path(game_dir) / "Options.vlm"))
        fs::copy_file(fs::path(game_dir) / "Options.vlm", s_harness.work_dir / "Options.vlm");

    // Must come before the arguments are built, since the launch token is asked of the settings.
    settings_load((s_harness.work_dir / "Velmora.ini").string());
    std::vector<std::string> argv_text = {(s_harness.work_dir / "VLMClient").string()};
    for (const std::string& a : args)
        argv_text.push_back(a == "<token>" ? settings_launch_token() : a);
    // These pointers lead into the strings of argv_text, so that list must be complete first:
    // adding to it later could move the strings.
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());

    // Switched on before the start-up, so the client runs on the manual clock from its first
    // reading.
    timer_use_manual_clock(true);
    s_harness.running = client_startup(int(argv.size()), argv.data());
    return s_harness.running;
}

void harness_step(int frames) {
    for (int i = 0; i < frames; i++) {
        // Input comes first, then the clock, then the frame, so each frame sees the input queued
        // before it and 25 ms gone by. 40 steps make one second.
        pump_pending();
        timer_manual_advance_us(25000);
        scenes_frame();
    }
}

void harness_stop() {
    // Skipped after a failed start or a second stop; the clock and the folder are handled in
    // either case.
    if (s_harness.running) client_shutdown();
    s_harness.running = false;
    timer_use_manual_clock(false);
    std::error_code ec;
    // Removes the links themselves, not what they point to, so the real game folder keeps its
    // files. With the error code a failed removal does not throw.
    fs::remove_all(s_harness.work_dir, ec);
}

void harness_push(const SDL_Event& event) {
    // SDL_PushEvent takes a pointer it may write through, hence the local copy; the queue keeps
    // its own copy, so this one may go out of scope.
    SDL_Event e = event;
    SDL_PushEvent(&e);
}

void harness_mouse_move(int x, int y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_handle());
    e.motion.x = x;
    e.motion.y = y;
    harness_push(e);
}

void harness_click(int x, int y, bool right) {
    // A control takes one action a frame, so the pointer arrives, then presses, then releases, a
    // frame apart, as a player's hand would.
    harness_mouse_move(x, y);
    harness_step(1);
    SDL_Event e = {};
    e.button.windowID = SDL_GetWindowID(window_handle());
    e.button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.type = SDL_MOUSEBUTTONDOWN;
    harness_push(e);
    harness_step(1);
    // Only the type changes, so the release carries the same button and position as the press.
    e.type = SDL_MOUSEBUTTONUP;
    harness_push(e);
}

void harness_key(SDL_Keycode key, Uint16 mod) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window_handle());
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    harness_push(e);
    // Press and release are queued together and reach the client in the same step, unlike those of
    // a click.
    e.type = SDL_KEYUP;
    harness_push(e);
}

void harness_text(const char* utf8) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window_handle());
    // The event has a small fixed buffer, 32 bytes in SDL2. Longer text is cut to 31 bytes and a
    // terminator, so it has to be sent in several calls.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    harness_push(e);
}

s_harness_picture harness_read_frame() {
    s_harness_picture p;
    SDL_Renderer* renderer = window_handle() ? SDL_GetRenderer(window_handle()) : nullptr;
    // With no window or renderer the picture comes back empty; callers test its width.
    if (!renderer) return p;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    p.width = viewport.w;
    p.height = viewport.h;
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    // The null rectangle asks for the whole viewport, which is what the buffer was sized for. A
    // failed read returns an empty picture instead of one full of zeros.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, p.pixels.data(), p.width * 4) != 0)
        return {};
    return p;
}

s_harness_picture harness_read_window_surface() {
    s_harness_picture p;
    SDL_Surface* surface = window_handle() ? SDL_GetWindowSurface(window_handle()) : nullptr;
    if (!surface) return p;
    // Makes a separate copy in the pixel layout the pictures use, whatever the window's own
    // format. That copy is freed below; the window's surface belongs to the window and is not.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return p;
    p.width = argb->w;
    p.height = argb->h;
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    // Copied row by row because a surface's rows may be padded: the pitch can be larger than width
    // times 4.
    for (int y = 0; y < p.height; y++)
        std::memcpy(&p.pixels[size_t(y) * size_t(p.width)],
                    static_cast<uint8_t*>(argb->pixels) + y * argb->pitch, size_t(p.width) * 4);
    SDL_FreeSurface(argb);
    return p;
}

bool harness_write_png(const s_harness_picture& picture, const std::string& path) {
    return golden_write_png(picture, path);
}

bool harness_matches_golden(const s_harness_picture& picture, const std::string& golden_path, int tolerance,
                            std::string& why, int outliers) {
    // The braces fill s_golden_tolerance in field order, the channel tolerance first and the
    // outlier budget second.
    return golden_matches(picture, golden_path, {tolerance, outliers}, why);
}
