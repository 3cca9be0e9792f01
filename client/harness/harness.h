// The in-process client harness: starts the real client headless on a manual clock from a game
// folder, injects input as the window would, steps exact frames and reads the picture back.
// Used by every test that drives the client's screens and by the headless demo.
#pragma once

#include <SDL.h>

#include "client/harness/golden.h"

#include <cstdint>
#include <string>
#include <vector>

// A frame read back: 0xAARRGGBB pixels, rows from the top (the golden tests' picture).
using s_harness_picture = s_golden_picture;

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

// Compares a picture with a golden PNG through golden_matches (client/harness/golden.h: the rules on
// VLM_UPDATE_GOLDEN and <name>.actual.png are there): each channel within `tolerance`, at most
// `outliers` pixels past it.
bool harness_matches_golden(const s_harness_picture& picture, const std::string& golden_path, int tolerance,
                            std::string& why, int outliers = 0);
bool harness_write_png(const s_harness_picture& picture, const std::string& path);
