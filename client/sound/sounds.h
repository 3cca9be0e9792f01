// Sounds: the client's background music (six MP3 tracks streamed from BGM/) and sound effects (the SFX
// entries of the catalogue, decoded into memory at start-up), their four switches, two volumes and the
// music fade-out. Called by the client's start-up and shutdown, once per frame by the scene table
// (sound_update), and by every screen that plays music or effects.
#pragma once

#include <cstdint>
#include <vector>

#include "client/sound/fmod_layer.h"

constexpr int32_t SOUND_TRACKS = 6;          // tracks 0-3: chats and menus; 4-5: matches
constexpr int32_t SOUND_MENU_EFFECTS = 16;   // effects 0-15: chats and menus; 16-39: matches
constexpr int32_t SOUND_EFFECTS_PLAYED = 40; // effects from 40 on are never played

struct s_sound_entry {
    fmod_sound* sound;
    fmod_channel channel;
};

using sound_fade_proc = void (*)(int32_t arg);

struct s_sounds_state {
    fmod_system* sound_system;
    fmod_channel_group* master_group;
    fmod_channel_group* music_group;   // "BGM"
    fmod_channel_group* effects_group; // "SFX"
    s_sound_entry music[SOUND_TRACKS];
    std::vector<s_sound_entry> effects; // effect n is the n-th SFX line of the catalogue
    bool menu_music, menu_effects, match_music, match_effects;
    int32_t current_track; // -1: none
    uint8_t fade_level;
    // A fade from volume 0 has level 0 yet still ends at the next update: this says one runs.
    bool fade_running;
    sound_fade_proc fade_done;
    int32_t fade_arg;
};
extern s_sounds_state s_sounds;

// Opens the output (32 voices) and the "BGM" and "SFX" groups; the result is ignored by the client.
bool sound_init();
void sound_load_music();
void sound_load_effects();
// Once per paced frame, after the scene update: advances a running fade-out.
void sound_update();
void sound_play_music(int32_t track);
// Stops the music at once, or fades it out and then calls fade_done(fade_arg) when given.
void sound_stop_music(bool fade, sound_fade_proc fade_done = nullptr, int32_t fade_arg = 0);
void sound_play_effect(int32_t n);
// which: 0 chat and menu music, 1 chat and menu effects, 2 match music, 3 match effects.
void sound_set_switch(int32_t which, bool on);
// which: 0 music, 1 effects; percent 0-100.
void sound_set_volume(int32_t which, uint8_t percent);
void sound_release_music();
void sound_release_effects();
void sound_shutdown();
// Bytes of decoded sample data held by the loaded effects.
uint32_t sound_effects_memory();
