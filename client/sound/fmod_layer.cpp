// FMOD layer over SDL2_mixer: voices are the mixer's channels, streams are its one music stream,
// channel group volumes are multiplied down to each voice's channel volume. A post-mix hook silences
// the output while a followed window is inactive.
#include "client/sound/fmod_layer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Node of a volume tree. A group's own volume is one factor; a voice gets the product up through
// parent to the master group, so a change here reaches the voices of subgroups too.
struct fmod_channel_group {
    fmod_system* system;
    std::string name;
    float volume;
    fmod_channel_group* parent; // null for the master group
};

// A successfully created sound has either chunk or music set, and the other functions test chunk
// to tell a sample from a stream. The system's sounds list owns it until fmod_sound_release or
// fmod_system_close.
struct fmod_sound {
    fmod_system* system;
    Mix_Chunk* chunk; // samples in memory
    Mix_Music* music; // streamed
    bool loop;
};

namespace {

// A voice's index in the voices list is also its mixer channel number. A streamed sound occupies a
// voice too, but is heard through the music stream.
struct s_voice {
    fmod_sound* sound;
    fmod_channel_group* group;
    // Goes up at each voice_stop, which also runs at the start of each play. From generation 0,
    // the first play of voice 3 hands out {3, 1}; the next play there makes it 2, and {3, 1} is
    // refused.
    uint32_t generation;
    uint64_t order; // start order, to take the oldest voice when all are busy
    bool active;
    bool started; // handed to the mixer (done by fmod_system_update)
    bool paused;
};

constexpr int OUTPUT_RATE = 44100;
constexpr int OUTPUT_SAMPLES = 1024;

} // namespace

struct fmod_system {
    bool initialised;
    int32_t driver;
    int32_t output;
    uint32_t focus_window_id; // 0: the output ignores focus
    std::atomic<bool> muted;  // read by the mixing thread
    fmod_channel_group master;
    std::vector<fmod_channel_group*> groups;
    std::vector<fmod_sound*> sounds;
    std::vector<s_voice> voices;
    int32_t stream_voice; // the voice the music stream belongs to, -1 for none
    uint64_t next_order;
};

namespace {

fmod_system* s_fmod_alive; // SDL_mixer is global: one system at a time

float effective_volume(const fmod_channel_group* group) {
    float v = 1.0f;
    for (; group; group = group->parent)
        v *= group->volume;
    return std::clamp(v, 0.0f, 1.0f);
}

int mixer_volume(const fmod_channel_group* group) {
    return int(effective_volume(group) * float(MIX_MAX_VOLUME) + 0.5f);
}

// A voice waiting for fmod_system_update counts as playing, so that another play before the update
// does not take its slot. A paused one counts too, because Mix_Playing and Mix_PlayingMusic ignore
// pausing.
bool voice_playing(const fmod_system* system, int32_t i) {
    const s_voice& v = system->voices[size_t(i)];
    if (!v.active) return false;
    if (!v.started) return true;
    if (v.sound->chunk) return Mix_Playing(i) != 0;
    return system->stream_voice == i && Mix_PlayingMusic();
}

// Skips voices not yet started, since voice_start sets their volume itself.
void voice_apply_volume(fmod_system* system, int32_t i) {
    const s_voice& v = system->voices[size_t(i)];
    if (!v.active || !v.started) return;
    if (v.sound->chunk)
        Mix_Volume(i, mixer_volume(v.group));
    else if (system->stream_voice == i)
        Mix_VolumeMusic(mixer_volume(v.group));
}

// Frees the slot. The music is halted only when this voice owns the stream, so stopping a pending
// stream leaves the one being heard alone. The sound must still exist for an active, started
// voice, because its chunk is read.
void voice_stop(fmod_system* system, int32_t i) {
    s_voice& v = system->voices[size_t(i)];
    if (v.active && v.started) {
        if (v.sound->chunk)
            Mix_HaltChannel(i);
        else if (system->stream_voice == i)
            Mix_HaltMusic();
    }
    if (system->stream_voice == i) system->stream_voice = -1;
    v.active = false;
    v.started = false;
    v.generation++;
}

// Turns a caller's handle into its voice. Index -1, which a default handle has, and a stale
// generation both give null.
s_voice* voice_of(fmod_system* system, fmod_channel channel) {
    if (!system || !system->initialised || channel.index < 0 ||
        size_t(channel.index) >= system->voices.size())
        return nullptr;
    s_voice& v = system->voices[size_t(channel.index)];
    return v.active && v.generation == channel.generation ? &v : nullptr;
}

// Hands a pending voice to the mixer. The volume is set before the play call, so the first samples
// already have the group's level. If the mixer refuses, voice_stop frees the slot and the caller's
// handle becomes stale.
void voice_start(fmod_system* system, int32_t i) {
    s_voice& v = system->voices[size_t(i)];
    if (v.sound->chunk) {
        Mix_Volume(i, mixer_volume(v.group));
        // Mix_PlayChannel counts repeats, so 0 plays once; Mix_PlayMusic below counts plays, so 1
        // plays once. In both, -1 loops endlessly.
        if (Mix_PlayChannel(i, v.sound->chunk, v.sound->loop ? -1 : 0) < 0) {
            voice_stop(system, i);
            return;
        }
    } else {
        if (system->stream_voice >= 0 && system->stream_voice != i) voice_stop(system, system->stream_voice);
        Mix_VolumeMusic(mixer_volume(v.group));
        if (Mix_PlayMusic(v.sound->music, v.sound->loop ? -1 : 1) < 0) {
            voice_stop(system, i);
            return;
        }
        system->stream_voice = i;
    }
    v.started = true;
}

// SDL calls an event watch as events are queued, so muting does not wait for the program to poll
// them. The return value of a watch is ignored.
int SDLCALL focus_watch(void* data, SDL_Event* e) {
    auto* system = static_cast<fmod_system*>(data);
    if (e->type != SDL_WINDOWEVENT || e->window.windowID != system->focus_window_id) return 1;
    if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) system->muted = true;
    if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) system->muted = false;
    return 1;
}

// Zero bytes are silence because fmod_system_init opens a signed 16-bit format and allows no
// change to it.
void SDLCALL post_mix(void* data, Uint8* stream, int len) {
    // Runs on the mixing thread: the voices go on, only what reaches the device is silenced.
    if (static_cast<fmod_system*>(data)->muted) std::memset(stream, 0, size_t(len));
}

bool file_exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void free_sound_data(fmod_sound* sound) {
    if (sound->chunk) Mix_FreeChunk(sound->chunk);
    if (sound->music) Mix_FreeMusic(sound->music);
    sound->chunk = nullptr;
    sound->music = nullptr;
}

} // namespace

// Only allocates the system; the device is opened by fmod_system_init. A second create is refused
// until fmod_system_release clears s_fmod_alive.
fmod_result fmod_system_create(fmod_system** system) {
    if (!system) return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    if (s_fmod_alive) return FMOD_ERR_INITIALIZED;
    auto* s = new fmod_system();
    s->driver = -1;
    s->output = FMOD_OUTPUTTYPE_AUTODETECT;
    s->master = {s, "master", 1.0f, nullptr};
    s->stream_voice = -1;
    s_fmod_alive = *system = s;
    return FMOD_OK;
}

// An index beyond the device list is accepted here and refused by fmod_system_init, which looks up
// the device's name.
fmod_result fmod_system_set_driver(fmod_system* system, int32_t driver) {
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (system->initialised) return FMOD_ERR_INITIALIZED;
    if (driver < -1) return FMOD_ERR_INVALID_PARAM;
    system->driver = driver;
    return FMOD_OK;
}

fmod_result fmod_system_set_output(fmod_system* system, int32_t output) {
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (system->initialised) return FMOD_ERR_INITIALIZED;
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && output != FMOD_OUTPUTTYPE_DSOUND)
        return FMOD_ERR_INVALID_PARAM;
    system->output = output;
    return FMOD_OK;
}

// A failure after SDL_InitSubSystem undoes the steps already taken, so the system stays
// uninitialised and init can be tried again.
fmod_result fmod_system_init(fmod_system* system, int32_t max_channels, uint32_t,
                             SDL_Window* extra_driver_data) {
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (system->initialised) return FMOD_ERR_INITIALIZED;
    if (max_channels < 1 || max_channels > 1024) return FMOD_ERR_INVALID_PARAM;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FMOD_ERR_OUTPUT_INIT;
    const char* device = nullptr;
    if (system->driver >= 0) {
        device = SDL_GetAudioDeviceName(system->driver, 0);
        if (!device) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return FMOD_ERR_INVALID_PARAM;
        }
    }
    Mix_Init(MIX_INIT_MP3);
    // A fixed output format: SDL converts to whatever the device wants.
    if (Mix_OpenAudioDevice(OUTPUT_RATE, AUDIO_S16SYS, 2, OUTPUT_SAMPLES, device, 0) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FMOD_ERR_OUTPUT_INIT;
    }
    Mix_AllocateChannels(max_channels);
    system->voices.assign(size_t(max_channels), s_voice{});
    system->stream_voice = -1;
    system->focus_window_id = extra_driver_data ? SDL_GetWindowID(extra_driver_data) : 0;
    system->muted = false;
    if (system->focus_window_id) {
        // The watch reports only changes, so the present focus is read first; a window already
        // inactive would otherwise be heard until its next focus event.
        system->muted = (SDL_GetWindowFlags(extra_driver_data) & SDL_WINDOW_INPUT_FOCUS) == 0;
        SDL_AddEventWatch(focus_watch, system);
    }
    Mix_SetPostMix(post_mix, system);
    system->initialised = true;
    return FMOD_OK;
}

fmod_result fmod_system_get_master_channel_group(fmod_system* system, fmod_channel_group** group) {
    if (!group) return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (!system->initialised) return FMOD_ERR_UNINITIALIZED;
    *group = &system->master;
    return FMOD_OK;
}

// New groups sit directly under the master at volume 1, and the system owns them until they are
// released.
fmod_result fmod_system_create_channel_group(fmod_system* system, const char* name,
                                             fmod_channel_group** group) {
    if (!group) return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (!system->initialised) return FMOD_ERR_UNINITIALIZED;
    auto* g = new fmod_channel_group{system, name ? name : "", 1.0f, &system->master};
    system->groups.push_back(g);
    *group = g;
    return FMOD_OK;
}

// Loads the data as a sample or a stream and lists the sound with the system, which frees it at
// close if the caller has not. Of the mode bits, only FMOD_OPENMEMORY, FMOD_CREATESTREAM and
// FMOD_LOOP_NORMAL have an effect here.
fmod_result fmod_system_create_sound(fmod_system* system, const void* name_or_data, uint32_t mode,
                                     const fmod_create_sound_exinfo* exinfo, fmod_sound** sound) {
    if (!sound) return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (!system->initialised) return FMOD_ERR_UNINITIALIZED;
    if (!name_or_data) return FMOD_ERR_INVALID_PARAM;
    if (exinfo && exinfo->cbsize != int32_t(sizeof(fmod_create_sound_exinfo))) return FMOD_ERR_INVALID_PARAM;
    const bool in_memory = (mode & FMOD_OPENMEMORY) != 0;
    const bool stream = (mode & FMOD_CREATESTREAM) != 0;
    // SDL_RWFromConstMem takes the size as an int, hence the upper limit.
    if (in_memory && (!exinfo || exinfo->length == 0 || exinfo->length > uint32_t(INT32_MAX)))
        return FMOD_ERR_INVALID_PARAM;
    if (in_memory && stream) return FMOD_ERR_INVALID_PARAM; // streams read a file the layer can reopen
    if (exinfo && exinfo->suggestedsoundtype != 0 && exinfo->suggestedsoundtype != FMOD_SOUND_TYPE_WAV)
        return FMOD_ERR_FORMAT;

    fmod_sound s = {system, nullptr, nullptr, (mode & FMOD_LOOP_NORMAL) != 0};
    if (in_memory) {
        SDL_RWops* rw = SDL_RWFromConstMem(name_or_data, int(exinfo->length));
        if (!rw) return FMOD_ERR_FILE_BAD;
        s.chunk = Mix_LoadWAV_RW(rw, 1); // decoded into the chunk: the caller may free its data
        if (!s.chunk) return FMOD_ERR_FORMAT;
    } else {
        const char* path = static_cast<const char*>(name_or_data);
        if (!file_exists(path)) return FMOD_ERR_FILE_NOTFOUND;
        if (stream)
            s.music = Mix_LoadMUS(path);
        else
            s.chunk = Mix_LoadWAV(path);
        if (!s.music && !s.chunk) return FMOD_ERR_FORMAT;
    }
    auto* made = new fmod_sound(s);
    system->sounds.push_back(made);
    *sound = made;
    return FMOD_OK;
}

// Reserves a voice in the master group and returns its handle; the mixer is not told until
// fmod_system_update. That gap lets the caller choose another group first.
fmod_result fmod_system_play_sound(fmod_system* system, int32_t channel_index, fmod_sound* sound, bool paused,
                                   fmod_channel* channel) {
    if (channel) *channel = {};
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (!system->initialised) return FMOD_ERR_UNINITIALIZED;
    if (!sound || sound->system != system) return FMOD_ERR_INVALID_HANDLE;
    const int32_t count = int32_t(system->voices.size());
    if (channel_index < FMOD_CHANNEL_FREE || channel_index >= count) return FMOD_ERR_INVALID_PARAM;
    int32_t i = channel_index;
    if (i == FMOD_CHANNEL_FREE) {
        // Takes the first slot that is not busy. A voice whose sound has ended is free even before
        // an update has cleaned it up, because voice_playing asks the mixer.
        for (int32_t k = 0; k < count && i < 0; k++)
            if (!voice_playing(system, k)) i = k;
        // With orders 7, 5 and 9 the scan ends on index 1.
        if (i < 0) // every voice busy: the oldest one gives way
            for (int32_t k = 0; k < count; k++)
                if (i < 0 || system->voices[size_t(k)].order < system->voices[size_t(i)].order) i = k;
    }
    // Needed for a free slot as well: it raises the generation, so handles from the slot's last
    // use do not reach the new sound.
    voice_stop(system, i);
    s_voice& v = system->voices[size_t(i)];
    v.sound = sound;
    v.group = &system->master;
    v.order = system->next_order++;
    v.active = true;
    v.started = false;
    v.paused = paused;
    if (channel) *channel = {i, v.generation};
    return FMOD_OK;
}

// Starts pending voices and frees those whose sound has ended, after which their handles are
// refused. A voice paused before its start stays pending and keeps its slot.
fmod_result fmod_system_update(fmod_system* system) {
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (!system->initialised) return FMOD_ERR_UNINITIALIZED;
    for (int32_t i = 0; i < int32_t(system->voices.size()); i++) {
        s_voice& v = system->voices[size_t(i)];
        if (v.active && !v.started && !v.paused)
            voice_start(system, i);
        else if (v.active && !voice_playing(system, i))
            voice_stop(system, i); // ended by itself
    }
    return FMOD_OK;
}

// Voices stop before the sounds are freed, since voice_stop reads them, and both happen while the
// mixer is still open. Sound and group pointers the caller still holds are invalid afterwards.
fmod_result fmod_system_close(fmod_system* system) {
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (!system->initialised) return FMOD_ERR_UNINITIALIZED;
    for (int32_t i = 0; i < int32_t(system->voices.size()); i++)
        voice_stop(system, i);
    // What the caller did not release goes with the output.
    for (fmod_sound* s : system->sounds) {
        free_sound_data(s);
        delete s;
    }
    system->sounds.clear();
    for (fmod_channel_group* g : system->groups)
        delete g;
    system->groups.clear();
    // The mixing hook and the event watch hold a pointer to the system, so both are removed before
    // fmod_system_release can delete it.
    Mix_SetPostMix(nullptr, nullptr);
    if (system->focus_window_id) SDL_DelEventWatch(focus_watch, system);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    system->voices.clear();
    system->initialised = false;
    return FMOD_OK;
}

fmod_result fmod_system_release(fmod_system* system) {
    if (!system) return FMOD_ERR_INVALID_HANDLE;
    if (system->initialised) fmod_system_close(system);
    if (s_fmod_alive == system) s_fmod_alive = nullptr;
    delete system;
    return FMOD_OK;
}

// Stops the voices using the sound before its data goes, then takes it off the system's list so
// that fmod_system_close does not free it again.
fmod_result fmod_sound_release(fmod_sound* sound) {
    if (!sound) return FMOD_ERR_INVALID_HANDLE;
    fmod_system* system = sound->system;
    for (int32_t i = 0; i < int32_t(system->voices.size()); i++)
        if (system->voices[size_t(i)].active && system->voices[size_t(i)].sound == sound)
            voice_stop(system, i);
    free_sound_data(sound);
    std::erase(system->sounds, sound);
    delete sound;
    return FMOD_OK;
}

// Counts bytes after conversion to the output format, not bytes in the file: one second of stereo
// 16-bit sound at 44100 Hz is 176400.
fmod_result fmod_sound_get_memory_used(fmod_sound* sound, uint32_t* bytes) {
    if (!bytes) return FMOD_ERR_INVALID_PARAM;
    *bytes = 0;
    if (!sound) return FMOD_ERR_INVALID_HANDLE;
    if (sound->chunk) *bytes = sound->chunk->alen;
    return FMOD_OK;
}

fmod_result fmod_channel_group_add_group(fmod_channel_group* group, fmod_channel_group* child) {
    if (!group || !child || group->system != child->system) return FMOD_ERR_INVALID_HANDLE;
    if (!child->parent) return FMOD_ERR_INVALID_PARAM; // the master group stays on top
    // Walks from the new parent to the top. Meeting child there means it is the group itself or an
    // ancestor, and linking them would close a loop that effective_volume could not leave.
    for (const fmod_channel_group* g = group; g; g = g->parent)
        if (g == child) return FMOD_ERR_INVALID_PARAM;
    child->parent = group;
    for (int32_t i = 0; i < int32_t(group->system->voices.size()); i++)
        voice_apply_volume(group->system, i);
    return FMOD_OK;
}

// Values outside 0 to 1 are clamped, not refused. The loop visits all voices because those of
// subgroups change too.
fmod_result fmod_channel_group_set_volume(fmod_channel_group* group, float volume) {
    if (!group) return FMOD_ERR_INVALID_HANDLE;
    group->volume = std::clamp(volume, 0.0f, 1.0f);
    for (int32_t i = 0; i < int32_t(group->system->voices.size()); i++)
        voice_apply_volume(group->system, i);
    return FMOD_OK;
}

// Gives the group's own factor, not the product with its parents that is heard.
fmod_result fmod_channel_group_get_volume(fmod_channel_group* group, float* volume) {
    if (!volume) return FMOD_ERR_INVALID_PARAM;
    *volume = 0;
    if (!group) return FMOD_ERR_INVALID_HANDLE;
    *volume = group->volume;
    return FMOD_OK;
}

// Links to the group are moved before it is deleted, and levels are recomputed afterwards because
// its factor has dropped out. Subgroups go to the master even if the group had another parent.
fmod_result fmod_channel_group_release(fmod_channel_group* group) {
    if (!group) return FMOD_ERR_INVALID_HANDLE;
    fmod_system* system = group->system;
    if (group == &system->master) return FMOD_ERR_INVALID_PARAM;
    // Its voices and subgroups fall back to the master group.
    for (fmod_channel_group* g : system->groups)
        if (g->parent == group) g->parent = &system->master;
    for (s_voice& v : system->voices)
        if (v.group == group) v.group = &system->master;
    std::erase(system->groups, group);
    delete group;
    for (int32_t i = 0; i < int32_t(system->voices.size()); i++)
        voice_apply_volume(system, i);
    return FMOD_OK;
}

fmod_result fmod_channel_set_channel_group(fmod_system* system, fmod_channel channel,
                                           fmod_channel_group* group) {
    s_voice* v = voice_of(system, channel);
    if (!v) return FMOD_ERR_INVALID_HANDLE;
    if (!group || group->system != system) return FMOD_ERR_INVALID_PARAM;
    v->group = group;
    voice_apply_volume(system, channel.index);
    return FMOD_OK;
}

// A voice not yet started just keeps the flag for fmod_system_update; a started one is paused or
// resumed in the mixer at once.
fmod_result fmod_channel_set_paused(fmod_system* system, fmod_channel channel, bool paused) {
    s_voice* v = voice_of(system, channel);
    if (!v) return FMOD_ERR_INVALID_HANDLE;
    v->paused = paused;
    if (v->started && v->sound->chunk)
        paused ? Mix_Pause(channel.index) : Mix_Resume(channel.index);
    else if (v->started && system->stream_voice == channel.index)
        paused ? Mix_PauseMusic() : Mix_ResumeMusic();
    return FMOD_OK;
}

fmod_result fmod_channel_stop(fmod_system* system, fmod_channel channel) {
    if (!voice_of(system, channel)) return FMOD_ERR_INVALID_HANDLE;
    voice_stop(system, channel.index);
    return FMOD_OK;
}

// A voice that has ended gives FMOD_OK with false until the next update frees it, then
// FMOD_ERR_INVALID_HANDLE, also with false.
fmod_result fmod_channel_is_playing(fmod_system* system, fmod_channel channel, bool* playing) {
    if (!playing) return FMOD_ERR_INVALID_PARAM;
    *playing = false;
    if (!voice_of(system, channel)) return FMOD_ERR_INVALID_HANDLE;
    *playing = voice_playing(system, channel.index);
    return FMOD_OK;
}

// The texts are string literals, so the caller must not free them.
const char* fmod_error_string(fmod_result result) {
    switch (result) {
    case FMOD_OK:
        return "No errors.";
    case FMOD_ERR_CHANNEL_STOLEN:
        return "The channel was taken by another sound.";
    case FMOD_ERR_FILE_BAD:
        return "Error loading file.";
    case FMOD_ERR_FILE_NOTFOUND:
        return "File not found.";
    case FMOD_ERR_FORMAT:
        return "Unsupported file or audio format.";
    case FMOD_ERR_INITIALIZATION:
        return "The sound system could not be set up.";
    case FMOD_ERR_INITIALIZED:
        return "Cannot call this command after the system has been initialized.";
    case FMOD_ERR_INVALID_HANDLE:
        return "An invalid object handle was used.";
    case FMOD_ERR_INVALID_PARAM:
        return "An invalid parameter was passed to this function.";
    case FMOD_ERR_OUTPUT_INIT:
        return "The sound output could not be opened.";
    case FMOD_ERR_UNINITIALIZED:
        return "This command failed because the system has not been initialized.";
    default:
        return "Unknown error.";
    }
}
