// Options: the four-byte settings file Options.vlm shared by the client and the updater.
// Ten switches and two volumes, held in memory for the whole run and rewritten completely (through a
// temporary file) after every change. Called by the client's start-up, options menu, sound engine and
// chat logs, and by the updater's options dialog.
//
// File: one little-endian 32-bit value. Bits 0-9: switch n is bit n, 0 meaning the feature is on;
// bits 10-15: unused, written as 0; bits 16-23: music volume (percent); bits 24-31: sound volume.
#pragma once

#include <cstdint>
#include <string>

// Path of the options file: set to <program folder>/Options.vlm at start-up by the client and the updater.
extern std::string options_path;

// The value used when the file is missing or empty: windowed, CPU saving off, automatic log off, every
// other switch on, music 50, sounds 80.
constexpr uint32_t OPTIONS_DEFAULT = 0x50320015;

// Settings. For the switches, options_get is true when the feature named here is on (stored bit 0).
enum : int {
    OPTIONS_FULLSCREEN = 0,     // full-screen window (off: windowed)
    OPTIONS_TEXTURES_32BIT = 1, // 32-bit textures (off: 16-bit)
    OPTIONS_CPU_SAVING = 2,     // CPU saving
    OPTIONS_SKIN_FIRST = 3,     // interface skin from texture entry 3 (off: entry 4)
    OPTIONS_AUTO_LOG = 4,       // automatic chat log
    OPTIONS_MENU_MUSIC = 5,     // music in chats and menus
    OPTIONS_MENU_SOUNDS = 6,    // sounds in chats and menus
    OPTIONS_MATCH_MUSIC = 7,    // music during matches
    OPTIONS_MATCH_SOUNDS = 8,   // sounds during matches
    OPTIONS_FOCUS_SOUND = 9,    // sounds continue while the window is inactive (off: sound follows focus)
    OPTIONS_MUSIC_VOLUME = 10,  // music volume, percent
    OPTIONS_SOUND_VOLUME = 11,  // sound volume, percent
    OPTIONS_COUNT = 12
};

// Reads up to 4 bytes of options_path and splits them into the settings. Missing or empty file: the
// default value; a file of 1 to 3 bytes: its bytes replace the low bytes of the default value.
void options_load();
// n = 0 to 9: true when the switch is on (stored bit 0); any other n gives false.
bool options_get(int n);
// n = 10 (music) or 11 (sound): the volume; any other n gives 0.
uint8_t options_get_volume(int n);
// Stores `value` as the raw setting (for a switch the stored bit, so 1 turns the feature off; any
// nonzero value counts as 1) and writes the whole file at once. Other n: nothing.
void options_set(int n, uint8_t value);
// Writes the file from the settings (bits 10 to 15 zero). A failed write is not reported.
void options_save();
