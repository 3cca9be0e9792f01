// FMOD layer: our own sound library interface, shaped like the FMOD Ex calls the Sounds unit makes
// (system, channel groups, streamed and in-memory sounds, channels, error strings), built on
// SDL2_mixer. Only the Sounds unit calls it; nothing above it knows which library mixes.
//
// What it lacks compared with the library it imitates: one system at a time (SDL_mixer is global);
// one streamed sound heard at a time (SDL_mixer has one music stream; a new stream takes over the
// channel of the old one); no 3D, DSP or virtual voices. Channels started with paused = false begin
// at the next fmod_system_update, which the Sounds unit calls after every play and stop, so that a
// channel is never heard before it has been put into its group.
#pragma once

#include <cstdint>

struct SDL_Window;

using fmod_result = int32_t;
enum : fmod_result {
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_STOLEN,
    FMOD_ERR_FILE_BAD,
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FORMAT,
    FMOD_ERR_INITIALIZATION,
    FMOD_ERR_INITIALIZED,
    FMOD_ERR_INVALID_HANDLE,
    FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_OUTPUT_INIT,
    FMOD_ERR_UNINITIALIZED,
    FMOD_RESULT_COUNT
};

// Output types: autodetect, or the platform's sound output (what SDL opens by default).
enum : int32_t { FMOD_OUTPUTTYPE_AUTODETECT = 0, FMOD_OUTPUTTYPE_DSOUND = 6 };

// Sound creation modes (bits).
enum : uint32_t {
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_2D = 0x8,
    FMOD_HARDWARE = 0x20,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_OPENMEMORY = 0x800,
    FMOD_LOWMEM = 0x8000000,
};
enum : int32_t { FMOD_SOUND_FORMAT_PCM16 = 2 };
enum : int32_t { FMOD_SOUND_TYPE_WAV = 20 };
constexpr int32_t FMOD_CHANNEL_FREE = -1;

// Extra information for fmod_system_create_sound; `cbsize` must be sizeof(fmod_create_sound_exinfo).
struct fmod_create_sound_exinfo {
    int32_t cbsize;
    uint32_t length;            // bytes of the data in memory (FMOD_OPENMEMORY)
    int32_t format;             // FMOD_SOUND_FORMAT_*
    int32_t suggestedsoundtype; // FMOD_SOUND_TYPE_*
};

struct fmod_system;
struct fmod_sound;
struct fmod_channel_group;
// A playing voice: slot and generation, so that a handle to a finished or reused voice is refused.
struct fmod_channel {
    int32_t index = -1;
    uint32_t generation = 0;
};

fmod_result fmod_system_create(fmod_system** system);
fmod_result fmod_system_set_driver(fmod_system* system, int32_t driver); // -1: the default device
fmod_result fmod_system_set_output(fmod_system* system, int32_t output);
// Opens the output with `max_channels` voices. `extra_driver_data`, when given, is the window whose
// focus the output follows: nothing is heard while it is inactive.
fmod_result fmod_system_init(fmod_system* system, int32_t max_channels, uint32_t flags,
                             SDL_Window* extra_driver_data);
fmod_result fmod_system_get_master_channel_group(fmod_system* system, fmod_channel_group** group);
fmod_result fmod_system_create_channel_group(fmod_system* system, const char* name,
                                             fmod_channel_group** group);
// `name_or_data` is a file path, or the data itself with FMOD_OPENMEMORY (length in `exinfo`).
fmod_result fmod_system_create_sound(fmod_system* system, const void* name_or_data, uint32_t mode,
                                     const fmod_create_sound_exinfo* exinfo, fmod_sound** sound);
fmod_result fmod_system_play_sound(fmod_system* system, int32_t channel_index, fmod_sound* sound, bool paused,
                                   fmod_channel* channel);
fmod_result fmod_system_update(fmod_system* system);
fmod_result fmod_system_close(fmod_system* system);
fmod_result fmod_system_release(fmod_system* system);

fmod_result fmod_sound_release(fmod_sound* sound);
// Bytes of decoded sample data the sound holds in memory (0 for a stream).
fmod_result fmod_sound_get_memory_used(fmod_sound* sound, uint32_t* bytes);

fmod_result fmod_channel_group_add_group(fmod_channel_group* group, fmod_channel_group* child);
fmod_result fmod_channel_group_set_volume(fmod_channel_group* group, float volume); // 0 to 1
fmod_result fmod_channel_group_get_volume(fmod_channel_group* group, float* volume);
fmod_result fmod_channel_group_release(fmod_channel_group* group);

fmod_result fmod_channel_set_channel_group(fmod_system* system, fmod_channel channel,
                                           fmod_channel_group* group);
fmod_result fmod_channel_set_paused(fmod_system* system, fmod_channel channel, bool paused);
fmod_result fmod_channel_stop(fmod_system* system, fmod_channel channel);
fmod_result fmod_channel_is_playing(fmod_system* system, fmod_channel channel, bool* playing);

// The library's own text for a result.
const char* fmod_error_string(fmod_result result);
