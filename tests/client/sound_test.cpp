// Sound engine: what is mixed (captured through SDL's disk audio driver), the switches, the fade-out
// and its completion, replaying the current track, the window-focus rule, missing files, and the
// effects and music the built game folder carries.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/core/form.h"
#include "client/harness/harness.h"
#include "client/resources/resources.h"
#include "client/sound/sounds.h"
#include "common/base/error_report.h"
#include "common/base/options.h"

namespace fs = std::filesystem;

namespace {

const fs::path GAME_DIR = VLM_TEST_GAME_DIR;
constexpr size_t BYTES_PER_SECOND = 44100 * 4; // the output: 16-bit stereo at 44100 Hz

int s_fade_calls;
int32_t s_fade_last_arg;
void count_fade(int32_t arg) {
    s_fade_calls++;
    s_fade_last_arg = arg;
}

// The sound engine on the built game's archive and music, its output written to a private file.
class SoundTest : public ::testing::Test {
  protected:
    fs::path dir, capture;

    void SetUp() override {
        static int runs = 0;
        dir = fs::temp_directory_path() /
              ("vlm_sound_" + std::to_string(getpid()) + "_" + std::to_string(runs++));
        fs::create_directories(dir);
        capture = dir / "mixed.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1); // about ten times faster than real time
        options_path = (dir / "Options.vlm").string();
        options_load(); // no file: the defaults (music 50, sounds 80, every switch on)
        data_path = (GAME_DIR / "Data.zpk").string();
        bgm_dir = (GAME_DIR / "BGM").string() + "/";
        ASSERT_TRUE(resources_open_archive());
        s_fade_calls = 0;
        s_fade_last_arg = 0;
    }
    void TearDown() override {
        sound_release_music();
        sound_release_effects();
        sound_shutdown();
        resources_close_archive();
        fs::remove_all(dir);
    }
    void start() {
        utils_error_capture_begin();
        EXPECT_TRUE(sound_init());
        sound_load_music();
        sound_load_effects();
        EXPECT_TRUE(utils_error_capture_end().empty());
    }
    size_t captured() const {
        std::error_code ec;
        auto size = fs::file_size(capture, ec);
        return ec ? 0 : size_t(size);
    }
    // The loudest sample the output receives during the next `seconds` of mixing.
    int peak_of_next(double seconds) {
        const size_t from = captured(), want = from + size_t(seconds * BYTES_PER_SECOND);
        for (int waited = 0; captured() < want && waited < 30000; waited += 2)
            SDL_Delay(2);
        std::ifstream in(capture, std::ios::binary);
        in.seekg(std::streamoff(from));
        std::vector<int16_t> samples((want - from) / 2);
        in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
        samples.resize(size_t(in.gcount()) / 2);
        EXPECT_GE(samples.size() * 2, want - from - 8192) << "the output stopped";
        int peak = 0;
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(int(s)));
        return peak;
    }
};

constexpr int AUDIBLE = 1000;

// Each case: which switch (0-3) is turned off first (-1: none), then a track or an effect is played.
struct play_case {
    const char* name;
    int off_switch;
    bool music;
    int number;
    bool heard;
};

TEST_F(SoundTest, EffectsAndTracksAreHeardOnlyWhenTheirSwitchIsOn) {
    const play_case cases[] = {
        {"menu effect", -1, false, 0, true},
        {"match effect", -1, false, 24, true},
        {"menu track", -1, true, 0, true},
        {"match track", -1, true, 4, true},
        {"menu effect off", 1, false, 5, false},
        {"match effect off", 3, false, 20, false},
        {"menu track off", 0, true, 2, false},
        {"match track off", 2, true, 5, false},
        {"menu track, match music off", 2, true, 1, true},
    };
    for (const play_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(options_path);
        options_load(); // every switch on again
        start();
        if (c.off_switch >= 0) sound_set_switch(c.off_switch, false);
        EXPECT_EQ(peak_of_next(0.1), 0) << "silence before anything plays";
        if (c.music)
            sound_play_music(c.number);
        else
            sound_play_effect(c.number);
        const int peak = peak_of_next(0.4);
        if (c.heard) {
            EXPECT_GT(peak, AUDIBLE);
        } else {
            EXPECT_EQ(peak, 0);
        }
        if (c.music) {
            EXPECT_EQ(s_sounds.current_track, c.heard ? c.number : -1);
        }
        sound_release_music();
        sound_release_effects();
        sound_shutdown();
    }
}

TEST_F(SoundTest, SwitchesAndVolumesAreStoredInTheOptions) {
    start();
    sound_set_switch(2, false);
    sound_set_volume(1, 35);
    options_load();
    EXPECT_FALSE(options_get(OPTIONS_MATCH_MUSIC));
    EXPECT_TRUE(options_get(OPTIONS_MENU_MUSIC));
    EXPECT_EQ(options_get_volume(OPTIONS_SOUND_VOLUME), 35);
    float volume = 0;
    fmod_channel_group_get_volume(s_sounds.effects_group, &volume);
    EXPECT_FLOAT_EQ(volume, 0.35f);
}

// One step of a fade sequence: an action on the sound engine, or a check of what it holds.
struct fade_step {
    enum kind_t { VOLUME, PLAY, FADE, FADE_NO_PROC, MUSIC_OFF, UPDATE, FADING, CHECK } kind;
    int value = 0; // VOLUME: music volume; PLAY: track; FADE: completion argument; UPDATE: frames;
                   // FADING: frames, each lowering the volume by 2 from the volume of the step before
    // CHECK only; a negative value (or -2 for the track) is not checked.
    int volume = -1, completions = -1, argument = -1, track = -2;
    bool stopped = false; // the track of the last PLAY no longer plays
};
fade_step volume(int v) {
    return {fade_step::VOLUME, v};
}
fade_step play(int track) {
    return {fade_step::PLAY, track};
}
fade_step fade(int argument) {
    return {fade_step::FADE, argument};
}
fade_step update(int frames) {
    return {fade_step::UPDATE, frames};
}
fade_step fading(int frames, int from) {
    return {fade_step::FADING, frames, from};
}
fade_step expect(int volume, int completions, int track, int argument = -1, bool stopped = false) {
    return {fade_step::CHECK, 0, volume, completions, argument, track, stopped};
}

TEST_F(SoundTest, FadeSequences) {
    const struct {
        const char* what;
        std::vector<fade_step> steps;
    } cases[] = {
        // A fade lasts half the music volume in frames, then calls its completion once.
        {"from 50",
         {volume(50), play(0), fade(77), fading(24, 50), expect(4, 0, 0), update(1),
          expect(-1, 1, -1, 77, true), update(30), expect(-1, 1, -1)}},
        {"from 7",
         {volume(7), play(0), fade(77), fading(3, 7), expect(3, 0, 0), update(1), expect(-1, 1, -1, 77, true),
          update(30), expect(-1, 1, -1)}},
        {"from 2",
         {volume(2), play(0), fade(77), expect(2, 0, 0), update(1), expect(-1, 1, -1, 77, true), update(30),
          expect(-1, 1, -1)}},
        {"from 0",
         {volume(0), play(0), fade(77), expect(0, 0, 0), update(1), expect(-1, 1, -1, 77, true), update(30),
          expect(-1, 1, -1)}},
        // A volume set during a fade: the fade goes on from where it was, the volume applies at its end.
        {"volume set during the fade",
         {play(1), fade(0), update(5), volume(80), update(1), expect(40, 0, 1), update(30),
          expect(80, 1, -1, 0, true)}},
        // Nothing plays (nothing started, or a track kept silent by its switch): completes at once.
        {"nothing playing",
         {fade(5),
          expect(-1, 1, -1, 5),
          {fade_step::MUSIC_OFF},
          play(2),
          expect(-1, 1, -1),
          fade(6),
          expect(-1, 2, -1, 6),
          {fade_step::FADE_NO_PROC},
          expect(-1, 2, -1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(options_path);
        options_load(); // the default volumes again (music 50)
        start();
        s_fade_calls = 0;
        s_fade_last_arg = -1;
        int last_track = -1, last_volume = 50;
        const auto music_volume = [] {
            float v = -1;
            fmod_channel_group_get_volume(s_sounds.music_group, &v);
            return v;
        };
        for (size_t i = 0; i < c.steps.size(); i++) {
            const fade_step& st = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (st.kind) {
            case fade_step::VOLUME:
                sound_set_volume(0, uint8_t(st.value));
                last_volume = st.value;
                break;
            case fade_step::PLAY:
                sound_play_music(st.value);
                last_track = st.value;
                break;
            case fade_step::FADE:
                sound_stop_music(true, count_fade, st.value);
                break;
            case fade_step::FADE_NO_PROC:
                sound_stop_music(true, nullptr, 0); // no procedure: nothing to call
                break;
            case fade_step::MUSIC_OFF:
                sound_set_switch(0, false);
                break;
            case fade_step::UPDATE:
                for (int f = 0; f < st.value; f++)
                    sound_update();
                break;
            case fade_step::FADING:
                // The first frame keeps the volume, each later one takes 2 off.
                for (int f = 0; f < st.value; f++) {
                    sound_update();
                    EXPECT_FLOAT_EQ(music_volume(), float(last_volume - 2 * f) / 100.0f) << "frame " << f + 1;
                    EXPECT_EQ(s_fade_calls, 0) << "frame " << f + 1;
                }
                break;
            case fade_step::CHECK:
                if (st.volume >= 0) {
                    EXPECT_FLOAT_EQ(music_volume(), float(st.volume) / 100.0f);
                }
                if (st.completions >= 0) {
                    EXPECT_EQ(s_fade_calls, st.completions);
                }
                if (st.argument >= 0) {
                    EXPECT_EQ(s_fade_last_arg, st.argument);
                }
                if (st.track >= -1) {
                    EXPECT_EQ(s_sounds.current_track, st.track);
                }
                if (st.stopped) {
                    bool playing = true;
                    fmod_channel_is_playing(s_sounds.sound_system, s_sounds.music[last_track].channel,
                                            &playing);
                    EXPECT_FALSE(playing);
                }
                break;
            }
        }
        sound_release_music();
        sound_release_effects();
        sound_shutdown();
    }
}

TEST_F(SoundTest, PlayingTheCurrentTrackKeepsItUnlessItIsFadingOut) {
    start();
    sound_play_music(3);
    const fmod_channel first = s_sounds.music[3].channel;
    sound_play_music(3);
    EXPECT_EQ(s_sounds.music[3].channel.index, first.index);
    EXPECT_EQ(s_sounds.music[3].channel.generation, first.generation); // not restarted
    bool playing = false;
    fmod_channel_is_playing(s_sounds.sound_system, first, &playing);
    EXPECT_TRUE(playing);

    sound_stop_music(true, count_fade, 0);
    for (int f = 0; f < 10; f++)
        sound_update();
    sound_play_music(3);
    EXPECT_NE(s_sounds.music[3].channel.generation, first.generation); // restarted
    EXPECT_FALSE(s_sounds.fade_running);
    float v = 0;
    fmod_channel_group_get_volume(s_sounds.music_group, &v);
    EXPECT_FLOAT_EQ(v, 0.50f); // full volume again
    fmod_channel_is_playing(s_sounds.sound_system, s_sounds.music[3].channel, &playing);
    EXPECT_TRUE(playing);
    for (int f = 0; f < 40; f++)
        sound_update();
    EXPECT_EQ(s_fade_calls, 0); // the cancelled fade never completes
    EXPECT_EQ(s_sounds.current_track, 3);
    EXPECT_GT(peak_of_next(0.3), AUDIBLE);
}

TEST_F(SoundTest, EffectsFromFortyOnAreNeverPlayed) {
    start();
    ASSERT_EQ(s_sounds.effects.size(), 40u);
    // Even when the catalogue holds a 41st effect.
    s_sounds.effects.push_back({s_sounds.effects[0].sound, {}});
    sound_play_effect(40);
    EXPECT_EQ(s_sounds.effects[40].channel.index, -1);
    sound_play_effect(-1);
    sound_play_effect(1000);
    s_sounds.effects.pop_back();
    sound_play_effect(39);
    EXPECT_GE(s_sounds.effects[39].channel.index, 0);
    // The same effect started again plays on another channel beside the first.
    const fmod_channel first = s_sounds.effects[39].channel;
    sound_play_effect(39);
    EXPECT_NE(s_sounds.effects[39].channel.index, first.index);
}

TEST_F(SoundTest, WhenAllThirtyTwoVoicesAreBusyTheOldestGivesWay) {
    start();
    fmod_sound* longest = s_sounds.effects[10].sound; // over a second and a half
    std::vector<fmod_channel> voices;
    for (int i = 0; i < 33; i++) {
        fmod_channel c;
        ASSERT_EQ(fmod_system_play_sound(s_sounds.sound_system, FMOD_CHANNEL_FREE, longest, false, &c),
                  FMOD_OK);
        fmod_system_update(s_sounds.sound_system);
        voices.push_back(c);
    }
    bool playing = true;
    EXPECT_EQ(fmod_channel_is_playing(s_sounds.sound_system, voices[0], &playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(playing);
    EXPECT_EQ(voices[32].index, voices[0].index);
    for (int i = 1; i < 33; i++) {
        EXPECT_EQ(fmod_channel_is_playing(s_sounds.sound_system, voices[size_t(i)], &playing), FMOD_OK);
        EXPECT_TRUE(playing) << "voice " << i;
    }
}

TEST_F(SoundTest, WithTheFocusSwitchOffNothingIsHeardWhileTheWindowIsInactive) {
    options_set(OPTIONS_FOCUS_SOUND, 1); // sound follows the window's focus
    ASSERT_TRUE(window_create(false, "VLMCLIENT", "Velmora Online", 640, 480, false, nullptr, nullptr));
    start();
    auto focus = [](bool gained) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_handle());
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    };
    focus(true);
    sound_play_music(0);
    EXPECT_GT(peak_of_next(0.4), AUDIBLE);
    focus(false);
    peak_of_next(0.1); // what was mixed before the switch
    EXPECT_EQ(peak_of_next(0.4), 0);
    EXPECT_EQ(s_sounds.current_track, 0); // still playing, only unheard
    focus(true);
    peak_of_next(0.1);
    EXPECT_GT(peak_of_next(0.4), AUDIBLE);
    sound_release_music();
    sound_release_effects();
    sound_shutdown();
    window_destroy();
}

TEST_F(SoundTest, AMissingTrackGivesOneErrorBoxAndTheOthersStillPlay) {
    const fs::path bgm = dir / "BGM";
    fs::create_directories(bgm);
    for (const char* name : {"01.mp3", "02.mp3", "04.mp3", "05.mp3", "06.mp3"})
        fs::create_symlink(GAME_DIR / "BGM" / name, bgm / name);
    bgm_dir = bgm.string() + "/";
    utils_error_capture_begin();
    sound_init();
    sound_load_music();
    const std::vector<s_error_report> reports = utils_error_capture_end();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].caption, "Velmora Online");
    EXPECT_EQ(reports[0].text,
              utils_error_text("Moteur sonore", "Impossible de charger le fichier : 03.mp3.\r\n\r\n"
                                                "FMod Error :\r\nFile not found."));
    sound_play_music(2); // the missing one: silent, nothing breaks
    EXPECT_EQ(peak_of_next(0.2), 0);
    sound_play_music(1);
    EXPECT_GT(peak_of_next(0.4), AUDIBLE);
}

TEST_F(SoundTest, AnUnreadableEffectGivesItsOwnErrorBox) {
    start();
    sound_release_effects();
    sfx_files[7] = -1; // as when the catalogue names an entry the archive lacks
    utils_error_capture_begin();
    sound_load_effects();
    const std::vector<s_error_report> reports = utils_error_capture_end();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text,
              utils_error_text("Moteur sonore", "Impossible de charger le fichier : son #-1.\r\n\r\n"
                                                "FMod Error :\r\nAn invalid parameter was passed "
                                                "to this function."));
    EXPECT_EQ(s_sounds.effects[7].sound, nullptr);
    sound_play_effect(7); // silent, nothing breaks
    EXPECT_EQ(s_sounds.effects[7].channel.index, -1);
}

TEST_F(SoundTest, TheGameCarriesFortyShortEffectsAndSixTracks) {
    start();
    ASSERT_EQ(s_sounds.effects.size(), 40u);
    uint32_t total = 0;
    for (size_t n = 0; n < s_sounds.effects.size(); n++) {
        uint32_t bytes = 0;
        fmod_sound_get_memory_used(s_sounds.effects[n].sound, &bytes);
        const double seconds = double(bytes) / BYTES_PER_SECOND;
        EXPECT_GT(seconds, 0.02) << "effect " << n;
        EXPECT_LT(seconds, 3.0) << "effect " << n;
        total += bytes;
    }
    EXPECT_EQ(total, sound_effects_memory());
    std::printf("effects: %u bytes decoded in memory\n", total);
    for (int t = 0; t < SOUND_TRACKS; t++)
        EXPECT_NE(s_sounds.music[t].sound, nullptr) << "track " << t;
}

// Each track starts again when it ends: played from half a second before its end, it is still heard
// a second later. (The mixer is asked where the track ends and told to go there; the rest is heard.)
TEST_F(SoundTest, EveryTrackStartsAgainAfterItsEnd) {
    start();
    for (int t = 0; t < SOUND_TRACKS; t++) {
        SCOPED_TRACE("track " + std::to_string(t));
        sound_play_music(t);
        ASSERT_EQ(s_sounds.current_track, t);
        ASSERT_TRUE(Mix_PlayingMusic());
        const double length = Mix_MusicDuration(nullptr);
        ASSERT_GT(length, 5.0);
        ASSERT_EQ(Mix_SetMusicPosition(length - 0.5), 0) << Mix_GetError();
        peak_of_next(0.7); // the end and the way round
        EXPECT_GT(peak_of_next(0.5), AUDIBLE);
        EXPECT_TRUE(Mix_PlayingMusic());
        EXPECT_LT(Mix_GetMusicPosition(nullptr), length - 0.5) << "the track did not start again";
    }
}

// The whole client: a game folder without one track still starts, shows one box and runs on.
TEST(SoundClient, AMissingTrackDoesNotStopTheClient) {
    const fs::path game = fs::temp_directory_path() / ("vlm_sound_game_" + std::to_string(getpid()));
    fs::remove_all(game);
    fs::create_directories(game / "BGM");
    for (const char* name : {"Data.zpk", "Velmora.ini"})
        if (fs::exists(GAME_DIR / name)) fs::create_symlink(GAME_DIR / name, game / name);
    for (const char* name : {"01.mp3", "02.mp3", "03.mp3", "04.mp3", "05.mp3"})
        fs::create_symlink(GAME_DIR / "BGM" / name, game / "BGM" / name);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    utils_error_capture_begin();
    ASSERT_TRUE(harness_start(game.string()));
    harness_step(10);
    const std::vector<s_error_report> reports = utils_error_capture_end();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].text.find("Impossible de charger le fichier : 06.mp3."), std::string::npos);
    EXPECT_NE(s_sounds.sound_system, nullptr);
    harness_stop();
    EXPECT_EQ(s_sounds.sound_system, nullptr); // shut down with the client
    fs::remove_all(game);
}

} // namespace
