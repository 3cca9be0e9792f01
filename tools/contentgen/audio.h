// contentgen audio: the sound effects (16-bit PCM WAV entries of the data archive, synthesised from the
// recipes of content/sounds.txt) and the six looping music tracks (synthesised in code, encoded to MP3
// with LAME into BGM/). Called by the catalogue builder (effects), the contentgen_music program (music)
// and the content tests. Deterministic: no clock, fixed seeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

constexpr int CG_AUDIO_RATE = 44100;

// One effect recipe: its parts, each a word and numbers (see content/sounds.txt).
struct cg_sfx_part {
    std::string kind; // tone, noise, echo
    std::string wave; // tone: sine, tri, square, bell, pluck
    std::string envelope = "perc";
    std::vector<double> numbers;
};
struct cg_sfx_recipe {
    std::string name;
    bool interface = false; // a hover, click or focus sound, heard far more often than the others
    std::vector<cg_sfx_part> parts;
};

// Reads sounds.txt. False with a one-line reason on a malformed line.
bool sfx_recipes_load(const std::filesystem::path& path, std::map<std::string, cg_sfx_recipe>& out,
                      std::string& error);
// Mono samples of one effect at CG_AUDIO_RATE, starting and ending at silence, brought to the loudness
// of its kind (interface effects a few dB under the others) and kept under a true-peak ceiling.
std::vector<int16_t> sfx_render(const cg_sfx_recipe& recipe);
// A RIFF WAV file of 16-bit PCM samples.
std::vector<uint8_t> wav_file(const std::vector<int16_t>& samples, int channels, int rate);

constexpr int CG_MUSIC_TRACKS = 6;
// Track t (0-5) as interleaved stereo samples at CG_AUDIO_RATE, one whole loop (its end joins its start).
std::vector<int16_t> music_render(int track);
// MP3 (LAME, constant bit rate, with the gapless tag) of interleaved stereo samples; empty on failure.
std::vector<uint8_t> mp3_encode(const std::vector<int16_t>& stereo);
// Writes 01.mp3 to 06.mp3 into `dir`. False with a reason when a file cannot be written.
bool music_write_all(const std::filesystem::path& dir, std::string& error);
