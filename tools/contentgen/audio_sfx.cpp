// Sound effects: a small additive synthesiser (tones with pitch glides, filtered noise, an echo) driven
// by the recipes of content/sounds.txt, the level every effect is brought to (loudness, not peak, so
// that effects heard side by side sound alike, with a true-peak ceiling), and the WAV writer shared
// with the music.
#include "audio.h"
#include "contentgen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace {

constexpr double PI = 3.14159265358979323846;

// Loudness of an event effect, and of the interface effects heard at every hover and click, which sit
// a few decibels under the events so that they never cover them.
constexpr double EVENT_LOUDNESS_DB = -18.0;
constexpr double INTERFACE_LOUDNESS_DB = -23.0;
// No effect passes this, between samples included: effects overlap each other and the music, and
// the player's mixer must never clip.
constexpr double TRUE_PEAK_CEILING_DB = -1.5;

// Words of each part kind and how many numbers follow them.
//   tone WAVE F0 F1 START LENGTH AMP [ENVELOPE]
//   noise CUT0 CUT1 START LENGTH AMP [ENVELOPE]
//   echo DELAY FEEDBACK
size_t numbers_of(const std::string& kind) {
    return kind == "tone" || kind == "noise" ? 5 : kind == "echo" ? 2 : 0;
}

bool is_wave(const std::string& w) {
    return w == "sine" || w == "tri" || w == "square" || w == "bell" || w == "pluck";
}
bool is_envelope(const std::string& e) {
    return e == "perc" || e == "pad" || e == "swell";
}

double envelope(const std::string& kind, double t, double length) {
    if (t < 0 || t >= length) return 0;
    const double x = t / length;
    if (kind == "pad") {
        const double a = std::min(0.2, x / 0.2), r = std::min(1.0, (1.0 - x) / 0.3);
        return std::min(a, r);
    }
    if (kind == "swell") return x < 0.7 ? std::sin(x / 0.7 * PI / 2) : (1.0 - x) / 0.3;
    // Percussive: 3 ms attack, exponential fall, a short release so the end is silent.
    const double attack = std::min(1.0, t / 0.003);
    const double release = std::min(1.0, (length - t) / 0.01);
    return attack * std::exp(-5.0 * x) * release;
}

double wave_value(const std::string& wave, double phase, double t) {
    const double s = std::sin(phase);
    if (wave == "sine") return s;
    if (wave == "tri") return 2.0 / PI * std::asin(s);
    if (wave == "square") // soft square: odd harmonics, kept few so it never buzzes harshly
        return (s + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5 + std::sin(7 * phase) / 7) * 0.8;
    if (wave == "bell") // inharmonic partials that die faster than the fundamental
        return s + 0.45 * std::exp(-6 * t) * std::sin(2.76 * phase) +
               0.25 * std::exp(-10 * t) * std::sin(5.4 * phase);
    // pluck: harmonics fading to a pure tone
    return s + 0.5 * std::exp(-12 * t) * std::sin(2 * phase) + 0.3 * std::exp(-18 * t) * std::sin(3 * phase);
}

// Loudness in dB of full scale: the RMS of the effect's active part, its 10 ms blocks within 20 dB of
// the loudest block, so that a short strike is not rated by its decay and silences (a plain RMS would
// make an echoing chime look 4 dB quieter than it sounds).
double loudness_db(const std::vector<double>& mix) {
    const size_t block = CG_AUDIO_RATE / 100;
    std::vector<double> energies;
    for (size_t at = 0; at < mix.size(); at += block) {
        const size_t end = std::min(mix.size(), at + block);
        double sum = 0;
        for (size_t k = at; k < end; k++)
            sum += mix[k] * mix[k];
        energies.push_back(sum / double(end - at));
    }
    const double loudest = energies.empty() ? 0 : *std::max_element(energies.begin(), energies.end());
    double sum = 0;
    size_t count = 0;
    for (double e : energies)
        if (e >= loudest * 0.01) sum += e, count++; // within 20 dB
    return count && sum > 0 ? 10 * std::log10(sum / double(count)) : -200.0;
}

// Peak between samples too, as a player's resampler and converter rebuild the wave: each sample and the
// values a quarter, half and three quarters of the way to the next, by windowed-sinc interpolation.
double true_peak(const std::vector<double>& mix) {
    constexpr int PHASES = 4, SIDE = 12; // taps on each side of the interpolated point
    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    const long size = long(mix.size());
    for (int phase = 1; phase < PHASES; phase++) {
        const double frac = double(phase) / PHASES;
        double taps[2 * SIDE];
        for (int j = 0; j < 2 * SIDE; j++) {
            const double t = frac - double(j - SIDE + 1); // distance to sample n + j - SIDE + 1
            const double sinc = std::sin(PI * t) / (PI * t);
            taps[j] = sinc * (0.5 + 0.5 * std::cos(PI * t / SIDE)); // Hann window
        }
        for (long n = 0; n + 1 < size; n++) {
            double v = 0;
            for (int j = 0; j < 2 * SIDE; j++) {
                const long k = n + j - SIDE + 1;
                if (k >= 0 && k < size) v += taps[j] * mix[size_t(k)];
            }
            peak = std::max(peak, std::abs(v));
        }
    }
    return peak;
}

} // namespace

bool sfx_recipes_load(const std::filesystem::path& path, std::map<std::string, cg_sfx_recipe>& out,
                      std::string& error) {
    out.clear();
    std::vector<cg_source_line> source;
    if (!source_lines(path, source, error)) return false;
    for (const auto& [number, text] : source) {
        std::istringstream words(text);
        cg_sfx_recipe recipe;
        words >> recipe.name;
        std::vector<std::string> tokens;
        for (std::string w; words >> w;)
            tokens.push_back(w);
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        size_t i = 0;
        if (i < tokens.size() && tokens[i] == "interface") recipe.interface = true, i++;
        while (i < tokens.size()) {
            cg_sfx_part part;
            part.kind = tokens[i++];
            if (!numbers_of(part.kind)) {
                error = where + "unknown part \"" + part.kind + "\"";
                return false;
            }
            if (part.kind == "tone") {
                if (i >= tokens.size() || !is_wave(tokens[i])) {
                    error = where + "tone without a wave (sine, tri, square, bell, pluck)";
                    return false;
                }
                part.wave = tokens[i++];
            }
            for (size_t k = 0; k < numbers_of(part.kind); k++, i++) {
                double v = 0;
                const std::string& w = i < tokens.size() ? tokens[i] : std::string();
                const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
                if (w.empty() || ec != std::errc() || end != w.data() + w.size() || v < 0) {
                    error = where + part.kind + " expects " + std::to_string(numbers_of(part.kind)) +
                            " numbers of zero or more";
                    return false;
                }
                part.numbers.push_back(v);
            }
            if (i < tokens.size() && is_envelope(tokens[i])) part.envelope = tokens[i++];
            if (i < tokens.size() && tokens[i] == ";") i++;
            recipe.parts.push_back(std::move(part));
        }
        if (recipe.parts.empty()) {
            error = where + "an effect needs at least one part";
            return false;
        }
        if (!out.emplace(recipe.name, recipe).second) {
            error = where + "\"" + recipe.name + "\" defined twice";
            return false;
        }
    }
    return true;
}

std::vector<int16_t> sfx_render(const cg_sfx_recipe& recipe) {
    double length = 0;
    for (const cg_sfx_part& p : recipe.parts)
        if (p.kind != "echo") length = std::max(length, p.numbers[2] + p.numbers[3]);
    for (const cg_sfx_part& p : recipe.parts)
        if (p.kind == "echo") length += p.numbers[0] * 4; // room for four repeats
    std::vector<double> mix(size_t(length * CG_AUDIO_RATE) + 1, 0.0);

    uint32_t noise_state = 0x12345678u; // fixed seed: the same recipe gives the same bytes
    for (const cg_sfx_part& p : recipe.parts) {
        if (p.kind == "echo") continue;
        const double f0 = p.numbers[0], f1 = p.numbers[1], start = p.numbers[2], len = p.numbers[3],
                     amp = p.numbers[4];
        const size_t first = size_t(start * CG_AUDIO_RATE);
        const size_t count = size_t(len * CG_AUDIO_RATE);
        double phase = 0, low = 0;
        for (size_t k = 0; k < count && first + k < mix.size(); k++) {
            const double t = double(k) / CG_AUDIO_RATE;
            // Glides are exponential, as the ear hears pitch.
            const double f = f0 > 0 && f1 > 0 ? f0 * std::pow(f1 / f0, t / len) : f0;
            const double e = envelope(p.envelope, t, len) * amp;
            if (p.kind == "tone") {
                phase += 2 * PI * f / CG_AUDIO_RATE;
                mix[first + k] += e * wave_value(p.wave, phase, t);
            } else {
                noise_state = noise_state * 1664525u + 1013904223u;
                const double white = double(noise_state >> 8) / double(1u << 23) - 1.0;
                const double a = 1.0 - std::exp(-2 * PI * f / CG_AUDIO_RATE); // one-pole low-pass at f
                low += a * (white - low);
                mix[first + k] += e * low * 1.5;
            }
        }
    }
    for (const cg_sfx_part& p : recipe.parts) {
        if (p.kind != "echo") continue;
        const size_t delay = std::max<size_t>(1, size_t(p.numbers[0] * CG_AUDIO_RATE));
        for (size_t k = delay; k < mix.size(); k++)
            mix[k] += p.numbers[1] * mix[k - delay];
    }
    // To its loudness, unless that would pass the ceiling: then as loud as the ceiling lets it be.
    const double target = recipe.interface ? INTERFACE_LOUDNESS_DB : EVENT_LOUDNESS_DB;
    const double peak = std::max(1e-9, true_peak(mix));
    const double gain = std::min(std::pow(10.0, (target - loudness_db(mix)) / 20),
                                 std::pow(10.0, TRUE_PEAK_CEILING_DB / 20) / peak);
    std::vector<int16_t> out(mix.size());
    const size_t fade = std::min<size_t>(mix.size(), CG_AUDIO_RATE / 200);
    for (size_t k = 0; k < mix.size(); k++) {
        double v = mix[k] * gain;
        if (k + fade >= mix.size()) v *= double(mix.size() - 1 - k) / double(fade);
        out[k] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return out;
}

std::vector<uint8_t> wav_file(const std::vector<int16_t>& samples, int channels, int rate) {
    const uint32_t data_bytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out(44 + size_t(data_bytes));
    size_t at = 0;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            out[at++] = uint8_t(v >> (8 * i));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; i++)
            out[at++] = uint8_t(t[i]);
    };
    tag("RIFF");
    put(36 + data_bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * channels * 2), 4);
    put(uint32_t(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(data_bytes, 4);
    for (int16_t s : samples)
        put(uint16_t(s), 2);
    return out;
}
