// The in-process client harness: starts the real client headless on a manual clock from a game
// folder, injects input as the window would, steps exact frames and reads the picture back.
// Used by every test that drives the client's screens and by the headless demo.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

struct s_harness_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, rows from the top
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Starts the client from a private copy of `game_dir` (its Data.zpk, Velmora.ini and BGM/, linked)
// with the given arguments ("<token>" stands for the launch token), on the manual clock. False
// when the client chose to exit at once.
bool harness_start(const std::string& game_dir, const std::vector<std::string>& args = {"<token>"});
// Runs `frames` paced frames: each pumps every pending window event, then moves the clock one
// frame (25 ms) on and runs the frame.
void harness_step(int frames = 1);
// Shuts the client down in its normal order.
void harness_stop();

// Input, delivered at the next step.
void harness_push(const SDL_Event& event);
void harness_mouse_move(int x, int y);
// Moves the pointer and steps a frame, presses and steps a frame, then releases (delivered at the
// next step): a control takes one action a frame.
void harness_click(int x, int y, bool right = false);
void harness_key(SDL_Keycode key, Uint16 mod = 0);
void harness_text(const char* utf8);

// The last presented picture (the renderer's target), or the window surface before the renderer
// drew anything (the start-up picture).
s_harness_picture harness_read_frame();
s_harness_picture harness_read_window_surface();

// Compares a picture with a golden PNG (each channel within `tolerance`). On a mismatch writes
// `<name>.actual.png` in the working folder and returns false with a message in `why`. With
// VLM_UPDATE_GOLDEN set, rewrites the golden instead (and still returns false, so the rewrite is
// never mistaken for a pass).
bool harness_matches_golden(const s_harness_picture& picture, const std::string& golden_path, int tolerance,
                            std::string& why);
bool harness_write_png(const s_harness_picture& picture, const std::string& path);
