// Window settings: the size of the client's window, kept in Window.ini beside the options file (the
// four bytes of Options.vlm have no room left for it and keep their layout). Written by the updater's
// options dialog, read by the client at start-up before it makes its window.
//
// File: INI text (ini.h) with one entry, section and key ignoring ASCII case:
//   [window]
//   scale=2
// The value is 1, 2 or 3 (the 640x480 picture enlarged that many times) or "auto" (the largest whole
// scale that fits the desktop's usable area). A missing file, key or any other value gives 1. Full
// screen ignores it.
#pragma once

#include <cstdint>
#include <string>

// Scale choices: 1 to WINDOW_SCALE_MAX, or WINDOW_SCALE_AUTO.
constexpr uint8_t WINDOW_SCALE_AUTO = 0;
constexpr uint8_t WINDOW_SCALE_MAX = 3;
constexpr uint8_t WINDOW_SCALE_DEFAULT = 1;

// Window.ini in the folder of options_path (options.h).
std::string window_settings_path();
// The scale choice stored in window_settings_path(); WINDOW_SCALE_DEFAULT when there is none.
uint8_t window_settings_load();
// Rewrites the file (through a temporary file) with `scale`; a choice out of range stores the default.
// A failed write is not reported.
void window_settings_save(uint8_t scale);
