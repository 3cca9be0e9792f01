// Sounds: music tracks and sound effects over the FMOD layer, with the option switches, the two group
// volumes and the frame-paced music fade-out.
#include "client/sound/sounds.h"

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/resources/resources.h"
#include "common/base/error_report.h"
#include "common/base/options.h"
#include "common/base/utils.h"

s_sounds_state s_sounds;

namespace {

constexpr int32_t SOUND_CHANNELS = 32;
constexpr uint32_t MUSIC_MODE = 0x80000AA;  // loop, 2D, hardware, streamed, low memory
constexpr uint32_t EFFECT_MODE = 0x8000929; // no loop, 2D, hardware, sample, from memory, low memory

void report_load_failure(const std::string& what, fmod_result result) {
    utils_show_error(CLIENT_TITLE, "Moteur sonore",
                     "Impossible de charger le fichier : " + what + "." + "\r\n\r\n" +
                         "FMod Error :" + "\r\n" + fmod_error_string(result));
}

float setting_volume(int option) {
    return float(options_get_volume(option)) / 100.0f;
}

// Stops the track's channel and forgets the track; the fade, if any, is the caller's.
void stop_current_track() {
    // If the track has already ended, its handle is stale and the stop does nothing. The -1 below
    // lets sound_play_music start the same track again.
    if (s_sounds.current_track >= 0 && s_sounds.current_track < SOUND_TRACKS)
        fmod_channel_stop(s_sounds.sound_system, s_sounds.music[s_sounds.current_track].channel);
    fmod_system_update(s_sounds.sound_system);
    s_sounds.current_track = -1;
}

} // namespace

// Failures are gathered in ok while set-up goes on, because the layer refuses a null or
// uninitialised system. Driver and output must be set before fmod_system_init, which also fixes
// whether the output follows the window.
bool sound_init() {
    s_sounds = {};
    bool ok = fmod_system_create(&s_sounds.sound_system) == FMOD_OK;
    fmod_system_set_driver(s_sounds.sound_system, -1);
    if (fmod_system_set_output(s_sounds.sound_system, FMOD_OUTPUTTYPE_DSOUND) != FMOD_OK) ok = false;
    // With the focus switch off the output follows the window: silent while it is inactive.
    SDL_Window* follow = options_get(OPTIONS_FOCUS_SOUND) ? nullptr : window_handle();
    if (fmod_system_init(s_sounds.sound_system, SOUND_CHANNELS, 0, follow) != FMOD_OK) ok = false;

    fmod_system_get_master_channel_group(s_sounds.sound_system, &s_sounds.master_group);
    fmod_system_create_channel_group(s_sounds.sound_system, "BGM", &s_sounds.music_group);
    fmod_system_create_channel_group(s_sounds.sound_system, "SFX", &s_sounds.effects_group);
    fmod_channel_group_add_group(s_sounds.master_group, s_sounds.music_group);
    fmod_channel_group_add_group(s_sounds.master_group, s_sounds.effects_group);
    fmod_channel_group_set_volume(s_sounds.music_group, setting_volume(OPTIONS_MUSIC_VOLUME));
    fmod_channel_group_set_volume(s_sounds.effects_group, setting_volume(OPTIONS_SOUND_VOLUME));

    s_sounds.menu_music = options_get(OPTIONS_MENU_MUSIC);
    s_sounds.menu_effects = options_get(OPTIONS_MENU_SOUNDS);
    s_sounds.match_music = options_get(OPTIONS_MATCH_MUSIC);
    s_sounds.match_effects = options_get(OPTIONS_MATCH_SOUNDS);
    s_sounds.current_track = -1;
    return ok;
}

// Track t comes from file number t + 1. A file that fails is reported and leaves a null sound, and
// the loop goes on. Old entries are overwritten without release, so a reload needs
// sound_release_music first.
void sound_load_music() {
    for (int32_t t = 0; t < SOUND_TRACKS; t++) {
        const std::string file = utils_pad2(uint8_t(t + 1)) + ".mp3";
        const std::string path = bgm_dir + file;
        s_sounds.music[t] = {};
        fmod_result r = fmod_system_create_sound(s_sounds.sound_system, path.c_str(), MUSIC_MODE, nullptr,
                                                 &s_sounds.music[t].sound);
        if (r != FMOD_OK) report_load_failure(file, r);
    }
}

// Slot n matches entry n of sfx_files even when loading fails, since sound_play_effect picks by
// position.
void sound_load_effects() {
    s_sounds.effects.assign(sfx_files.size(), s_sound_entry{});
    for (size_t n = 0; n < sfx_files.size(); n++) {
        const int32_t entry = resources_sound_entry(int32_t(n));
        packager_memory mem;
        const bool read = resources_read_entry(entry, mem);
        fmod_create_sound_exinfo info = {};
        info.cbsize = sizeof info;
        info.length = read ? mem.size : 0;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        info.suggestedsoundtype = FMOD_SOUND_TYPE_WAV;
        // An unreadable entry reaches the library as empty data, which it refuses with its own error.
        static const char empty = 0;
        fmod_result r = fmod_system_create_sound(s_sounds.sound_system, read ? mem.data : &empty, EFFECT_MODE,
                                                 &info, &s_sounds.effects[n].sound);
        // The layer holds its own decoded samples by now, so the packed data can go.
        if (read) packager_free_in_memory(&mem);
        if (r != FMOD_OK) report_load_failure("son #" + utils_int_to_str(entry), r);
    }
}

// Does one fade step per call, so the fade's length depends on how often it is called. The level
// is applied, then lowered by 2: from 100, the 50th call applies 2, reaches 0 and ends the fade.
void sound_update() {
    if (!s_sounds.fade_running) return;
    fmod_channel_group_set_volume(s_sounds.music_group, float(s_sounds.fade_level) / 100.0f);
    s_sounds.fade_level = s_sounds.fade_level > 2 ? uint8_t(s_sounds.fade_level - 2) : 0;
    if (s_sounds.fade_level > 0) return;

    // The track stops before the volume returns to the setting, or its end would be heard at full
    // level.
    stop_current_track();
    fmod_channel_group_set_volume(s_sounds.music_group, setting_volume(OPTIONS_MUSIC_VOLUME));
    sound_fade_proc done = s_sounds.fade_done;
    int32_t arg = s_sounds.fade_arg;
    // Cleared before the call, so that the procedure may start music or another fade.
    s_sounds.fade_running = false;
    s_sounds.fade_done = nullptr;
    if (done) done(arg);
}

// Wraps the number into 0 to 127, so 130 gives 2 and -1 gives 127. Asking for the current track
// leaves it playing, unless it is fading: then it starts over and the fade's procedure is dropped.
void sound_play_music(int32_t track) {
    track = ((track % 128) + 128) % 128;
    if (track == s_sounds.current_track && !s_sounds.fade_running) return;
    sound_stop_music(false);
    // Tracks 0 to 3 follow the menu switch and later ones the match switch; numbers from
    // SOUND_TRACKS up are refused. The previous track has already stopped, so a refusal leaves
    // silence.
    const bool allowed = track < 4              ? s_sounds.menu_music
                         : track < SOUND_TRACKS ? s_sounds.match_music
                                                : false;
    if (!allowed) return;
    s_sounds.current_track = track;
    s_sound_entry& m = s_sounds.music[track];
    fmod_system_play_sound(s_sounds.sound_system, FMOD_CHANNEL_FREE, m.sound, false, &m.channel);
    fmod_channel_set_channel_group(s_sounds.sound_system, m.channel, s_sounds.music_group);
    fmod_system_update(s_sounds.sound_system);
}

// With no current track, a requested fade calls its procedure at once, so the caller's next step
// still happens. Otherwise a fade is only recorded here, and sound_update carries it out while
// current_track stays set. Without a fade, fade_done is not called.
void sound_stop_music(bool fade, sound_fade_proc fade_done, int32_t fade_arg) {
    if (s_sounds.current_track < 0) {
        if (fade && fade_done) fade_done(fade_arg);
        return;
    }
    if (fade) {
        s_sounds.fade_level = options_get_volume(OPTIONS_MUSIC_VOLUME);
        s_sounds.fade_running = true;
        s_sounds.fade_done = fade_done;
        s_sounds.fade_arg = fade_arg;
        return;
    }
    s_sounds.fade_level = 0;
    s_sounds.fade_running = false;
    s_sounds.fade_done = nullptr;
    fmod_channel_group_set_volume(s_sounds.music_group, setting_volume(OPTIONS_MUSIC_VOLUME));
    stop_current_track();
}

// Each call takes a new voice, so an effect can overlap itself; the entry keeps just the latest
// handle.
void sound_play_effect(int32_t n) {
    if (n < 0 || n >= SOUND_EFFECTS_PLAYED || size_t(n) >= s_sounds.effects.size()) return;
    if (!(n < SOUND_MENU_EFFECTS ? s_sounds.menu_effects : s_sounds.match_effects)) return;
    s_sound_entry& e = s_sounds.effects[size_t(n)];
    fmod_system_play_sound(s_sounds.sound_system, FMOD_CHANNEL_FREE, e.sound, false, &e.channel);
    fmod_channel_set_channel_group(s_sounds.sound_system, e.channel, s_sounds.effects_group);
    fmod_system_update(s_sounds.sound_system);
}

// The option numbers must follow OPTIONS_MENU_MUSIC in the same order as copies, so 2 is match
// music in both. Sounds already playing go on.
void sound_set_switch(int32_t which, bool on) {
    bool* copies[] = {&s_sounds.menu_music, &s_sounds.menu_effects, &s_sounds.match_music,
                      &s_sounds.match_effects};
    if (which < 0 || which > 3) return;
    *copies[which] = on;
    options_set(OPTIONS_MENU_MUSIC + which, on ? 0 : 1); // the stored bit is 0 when the feature is on
}

// During a fade the next sound_update overrides a new music level, which then takes hold when the
// fade ends.
void sound_set_volume(int32_t which, uint8_t percent) {
    if (which < 0 || which > 1) return;
    fmod_channel_group_set_volume(which == 0 ? s_sounds.music_group : s_sounds.effects_group,
                                  float(percent) / 100.0f);
    options_set(which == 0 ? OPTIONS_MUSIC_VOLUME : OPTIONS_SOUND_VOLUME, percent);
}

// Releasing a sound also stops its voice. A running fade is dropped without calling its procedure.
void sound_release_music() {
    for (s_sound_entry& m : s_sounds.music) {
        if (m.sound) fmod_sound_release(m.sound);
        m = {};
    }
    s_sounds.current_track = -1;
    s_sounds.fade_running = false;
    s_sounds.fade_level = 0;
}

void sound_release_effects() {
    for (s_sound_entry& e : s_sounds.effects)
        if (e.sound) fmod_sound_release(e.sound);
    s_sounds.effects.clear();
}

// Groups are released before the close, which deletes those still listed. The close also frees
// unreleased sounds, and the final reset drops the pointers to them.
void sound_shutdown() {
    if (s_sounds.music_group) fmod_channel_group_release(s_sounds.music_group);
    if (s_sounds.effects_group) fmod_channel_group_release(s_sounds.effects_group);
    if (s_sounds.sound_system) {
        fmod_system_close(s_sounds.sound_system);
        fmod_system_release(s_sounds.sound_system);
    }
    s_sounds = {};
}

// An entry that failed to load has a null sound, for which the layer gives 0 bytes.
uint32_t sound_effects_memory() {
    uint32_t total = 0;
    for (const s_sound_entry& e : s_sounds.effects) {
        uint32_t bytes = 0;
        fmod_sound_get_memory_used(e.sound, &bytes);
        total += bytes;
    }
    return total;
}
