// Music: six looping tracks written as code. Each is a four-chord progression with a pad, a bass, an
// arpeggio, a melody built from two four-bar phrases and, for the livelier tracks, drums; a small
// reverb joins the parts, and the tail of the loop is folded onto its start so the loop has no seam.
// Encoded to MP3 with LAME. Tracks 0-3 (title, menus, chat) are calm, tracks 4-5 (matches) livelier.
#include "audio.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int TABLE = 4096;

enum instrument { PAD, BASS, EPIANO, BELL, PLUCK, LEAD, SQUARE_LEAD, KICK, SNARE, HAT, SHAKER };

struct chord {
    int root; // semitones above the key's root
    bool minor;
    bool seventh;
};

struct track_def {
    double bpm;
    int bars;
    int key; // MIDI note of the key's root, around octave 3
    bool minor_key;
    std::array<chord, 4> progression;
    bool lively;
    instrument arpeggio, melody;
    bool shaker;
    uint32_t seed;
};

// 0 title (D major), 1 main (F major), 2 chat (A minor), 3 menus (G major): calm.
// 4 match (E minor), 5 end of match (C major): livelier, with drums.
const track_def TRACKS[CG_MUSIC_TRACKS] = {
    {80,
     12,
     50,
     false,
     {{{0, false, false}, {9, true, false}, {5, false, false}, {7, false, false}}},
     false,
     EPIANO,
     BELL,
     false,
     11},
    {88,
     12,
     53,
     false,
     {{{0, false, true}, {9, true, true}, {5, false, true}, {7, false, false}}},
     false,
     PLUCK,
     EPIANO,
     true,
     23},
    {84,
     12,
     57,
     true,
     {{{0, true, false}, {8, false, false}, {3, false, false}, {10, false, false}}},
     false,
     PLUCK,
     LEAD,
     true,
     37},
    {76,
     12,
     55,
     false,
     {{{0, false, false}, {4, true, false}, {5, false, false}, {7, false, true}}},
     false,
     BELL,
     EPIANO,
     false,
     41},
    {124,
     16,
     52,
     true,
     {{{0, true, false}, {8, false, false}, {3, false, false}, {10, false, false}}},
     true,
     PLUCK,
     SQUARE_LEAD,
     false,
     53},
    {118,
     16,
     48,
     false,
     {{{0, false, false}, {7, false, false}, {9, true, false}, {5, false, false}}},
     true,
     EPIANO,
     SQUARE_LEAD,
     false,
     67},
};

struct tables {
    std::vector<double> sine, saw, square, tri;
};

const tables& wave_tables() {
    static const tables t = [] {
        tables w;
        w.sine.resize(TABLE + 1);
        w.saw.resize(TABLE + 1);
        w.square.resize(TABLE + 1);
        w.tri.resize(TABLE + 1);
        for (int i = 0; i <= TABLE; i++) {
            const double p = 2 * PI * i / TABLE;
            w.sine[size_t(i)] = std::sin(p);
            double saw = 0, sq = 0, tri = 0;
            for (int h = 1; h <= 8; h++)
                saw += std::sin(h * p) / h; // few harmonics: a soft, round saw
            for (int h = 1; h <= 7; h += 2)
                sq += std::sin(h * p) / h;
            for (int h = 1; h <= 7; h += 2)
                tri += ((h / 2) % 2 ? -1 : 1) * std::sin(h * p) / (h * h);
            w.saw[size_t(i)] = saw * 0.55;
            w.square[size_t(i)] = sq * 0.8;
            w.tri[size_t(i)] = tri * 8 / (PI * PI);
        }
        return w;
    }();
    return t;
}

inline double lookup(const std::vector<double>& table, double phase) // phase in cycles
{
    phase -= std::floor(phase);
    const double x = phase * TABLE;
    const int i = int(x);
    return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * (x - i);
}

double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

struct mixer {
    std::vector<double> left, right, send; // send: into the reverb
    uint32_t noise = 0x9E3779B9u;
    double white() {
        noise = noise * 1664525u + 1013904223u;
        return double(noise >> 8) / double(1u << 23) - 1.0;
    }
};

// One note of an instrument, added from `start` seconds for `length` seconds (plus its release).
void play(mixer& m, instrument ins, double start, double length, double note, double amp, double pan,
          double reverb) {
    const tables& w = wave_tables();
    const double f = midi_hz(note);
    double release = 0.08;
    switch (ins) {
    case PAD:
        release = 0.9;
        break;
    case EPIANO:
    case BELL:
    case PLUCK:
        release = 0.6;
        break;
    case KICK:
        length = 0.35;
        release = 0;
        break;
    case SNARE:
        length = 0.2;
        release = 0;
        break;
    case HAT:
        length = 0.06;
        release = 0;
        break;
    case SHAKER:
        length = 0.1;
        release = 0;
        break;
    default:
        break;
    }
    const size_t first = size_t(start * CG_AUDIO_RATE);
    const size_t count = size_t((length + release) * CG_AUDIO_RATE);
    // Constant-power panning: pan -1 left, 0 centre, 1 right.
    const double gl = amp * std::cos((pan + 1) * PI / 4) * std::sqrt(2.0);
    const double gr = amp * std::sin((pan + 1) * PI / 4) * std::sqrt(2.0);
    double low = 0, prev = 0;
    for (size_t k = 0; k < count && first + k < m.left.size(); k++) {
        const double t = double(k) / CG_AUDIO_RATE;
        const double held = t < length ? 1.0 : std::max(0.0, 1.0 - (t - length) / std::max(release, 1e-6));
        double v = 0;
        switch (ins) {
        case PAD: {
            const double attack = std::min(1.0, t / 0.45);
            v = attack * held * 0.5 *
                (lookup(w.saw, f * t * 1.003) + lookup(w.saw, f * t * 0.997) +
                 0.6 * lookup(w.sine, f * t * 0.5));
            break;
        }
        case BASS: {
            const double e = std::min(1.0, t / 0.01) * (0.6 + 0.4 * std::exp(-t * 6)) * held;
            v = e * (lookup(w.sine, f * t) + 0.25 * lookup(w.saw, f * t));
            break;
        }
        case EPIANO: { // FM: modulator at the carrier's frequency, its depth dying away
            const double e = std::min(1.0, t / 0.004) * std::exp(-t * 2.2) * held;
            v = e * lookup(w.sine, f * t + 0.25 * std::exp(-t * 5) * lookup(w.sine, f * t));
            break;
        }
        case BELL: {
            const double e = std::min(1.0, t / 0.002) * std::exp(-t * 2.8) * held;
            v = e * lookup(w.sine, f * t + 0.35 * std::exp(-t * 4) * lookup(w.sine, 3.5 * f * t));
            break;
        }
        case PLUCK: {
            const double e = std::min(1.0, t / 0.003) * std::exp(-t * 4.5) * held;
            const double b = std::exp(-t * 9);
            v = e * ((1 - b) * lookup(w.sine, f * t) + b * lookup(w.saw, f * t));
            break;
        }
        case LEAD:
        case SQUARE_LEAD: {
            const double vib =
                1 + 0.004 * std::min(1.0, std::max(0.0, t - 0.15) * 4) * std::sin(2 * PI * 5.5 * t);
            const double e = std::min(1.0, t / 0.03) * (0.75 + 0.25 * std::exp(-t * 4)) * held;
            v = ins == LEAD ? e * (lookup(w.tri, f * t * vib) + 0.15 * lookup(w.square, f * t * vib))
                            : e * (0.55 * lookup(w.square, f * t * vib) + 0.45 * lookup(w.tri, f * t * vib));
            break;
        }
        case KICK: {
            const double pitch = 45 + 105 * std::exp(-t * 28);
            prev += pitch / CG_AUDIO_RATE;
            v = std::exp(-t * 9) * std::sin(2 * PI * prev);
            break;
        }
        case SNARE: {
            const double n = m.white();
            low += 0.35 * (n - low);
            v = std::exp(-t * 18) * (n - low) * 0.9 + std::exp(-t * 22) * std::sin(2 * PI * 185 * t) * 0.6;
            break;
        }
        case HAT:
        case SHAKER: {
            const double n = m.white();
            low += 0.5 * (n - low);
            const double e = ins == HAT ? std::exp(-t * 70) : std::sin(PI * std::min(1.0, t / 0.1));
            v = e * (n - low);
            break;
        }
        }
        m.left[first + k] += v * gl;
        m.right[first + k] += v * gr;
        m.send[first + k] += v * amp * reverb;
    }
}

// A small Schroeder reverb (four damped combs, two all-passes per side) over the send, added to the mix.
void reverb(mixer& m, double wet) {
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int passes[2] = {225, 556};
    for (int side = 0; side < 2; side++) {
        std::vector<double> out(m.send.size(), 0.0);
        for (int c = 0; c < 4; c++) {
            const size_t d = size_t(combs[c] + side * 23);
            std::vector<double> buf(d, 0.0);
            double damp = 0;
            for (size_t k = 0; k < out.size(); k++) {
                const double y = buf[k % d];
                damp = y * 0.7 + damp * 0.3;
                buf[k % d] = m.send[k] + damp * 0.82;
                out[k] += y;
            }
        }
        for (int p : passes) {
            const size_t d = size_t(p + side * 13);
            std::vector<double> buf(d, 0.0);
            for (size_t k = 0; k < out.size(); k++) {
                const double b = buf[k % d];
                const double y = -out[k] + b;
                buf[k % d] = out[k] + b * 0.5;
                out[k] = y;
            }
        }
        std::vector<double>& dst = side ? m.right : m.left;
        for (size_t k = 0; k < out.size(); k++)
            dst[k] += out[k] * wet * 0.25;
    }
}

struct rng {
    uint32_t s;
    uint32_t next() {
        s = s * 1103515245u + 12345u;
        return s >> 16;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

std::vector<int> chord_notes(const track_def& d, const chord& c, int octave_note) {
    const int root = octave_note + c.root;
    std::vector<int> n = {root, root + (c.minor ? 3 : 4), root + 7};
    if (c.seventh) n.push_back(root + (c.minor ? 10 : 11));
    (void)d;
    return n;
}

// One four-bar phrase: (start beat, length in beats, note), on the key's pentatonic scale, chord tones
// on the strong beats.
struct note_event {
    double beat, length;
    int note;
};
std::vector<note_event> make_phrase(const track_def& d, rng& r, int first_bar) {
    const int major_penta[5] = {0, 2, 4, 7, 9};
    const int minor_penta[5] = {0, 3, 5, 7, 10};
    const int* scale = d.minor_key ? minor_penta : major_penta;
    // Rhythms in beats, each filling one bar of four beats.
    static const std::vector<std::vector<double>> calm = {
        {2, 2}, {1, 1, 2}, {3, 1}, {1.5, 0.5, 2}, {2, 1, 1}};
    static const std::vector<std::vector<double>> lively = {
        {1, 1, 1, 1}, {0.5, 0.5, 1, 1, 1}, {1.5, 0.5, 1, 1}, {1, 0.5, 0.5, 2}, {0.5, 0.5, 0.5, 0.5, 2}};
    const auto& rhythms = d.lively ? lively : calm;
    std::vector<note_event> out;
    int degree = 5 + r.below(3); // index into the scale over two octaves
    for (int bar = 0; bar < 4; bar++) {
        const chord& c = d.progression[size_t((first_bar + bar) % 4)];
        const auto& rhythm = rhythms[size_t(bar == 3 ? 0 : r.below(int(rhythms.size())))];
        double beat = bar * 4.0;
        for (size_t i = 0; i < rhythm.size(); i++) {
            degree = std::clamp(degree + r.below(5) - 2, 2, 9); // about an octave and a half
            int note = d.key + 12 + 12 * (degree / 5) + scale[degree % 5];
            if (i == 0) { // strong beat: the nearest chord tone
                const auto tones = chord_notes(d, c, d.key + 12);
                int best = tones[0];
                for (int o = 0; o <= 24; o += 12)
                    for (int t : tones)
                        if (std::abs(t + o - note) < std::abs(best - note)) best = t + o;
                note = best;
            }
            if (!(d.lively && r.below(8) == 0)) out.push_back({beat, rhythm[i], note}); // an occasional rest
            beat += rhythm[i];
        }
    }
    return out;
}

} // namespace

std::vector<int16_t> music_render(int track) {
    const track_def& d = TRACKS[std::clamp(track, 0, CG_MUSIC_TRACKS - 1)];
    const double beat_s = 60.0 / d.bpm;
    const size_t loop = size_t(std::lround(d.bars * 4 * beat_s * CG_AUDIO_RATE));
    const size_t tail = size_t(3 * CG_AUDIO_RATE);
    mixer m;
    m.left.assign(loop + tail, 0.0);
    m.right.assign(loop + tail, 0.0);
    m.send.assign(loop + tail, 0.0);
    rng r{d.seed};

    const std::vector<note_event> phrase_a = make_phrase(d, r, 0);
    const std::vector<note_event> phrase_b = make_phrase(d, r, 0);
    for (int bar = 0; bar < d.bars; bar++) {
        const double t0 = bar * 4 * beat_s;
        const chord& c = d.progression[size_t(bar % 4)];
        const auto pad = chord_notes(d, c, d.key + 12);
        for (int n : pad)
            play(m, PAD, t0, 4 * beat_s, n, d.lively ? 0.045 : 0.06, 0, 0.6);
        // Bass: long notes when calm, a walking eighth-note figure when lively.
        const int root = d.key - 12 + c.root;
        if (d.lively) {
            const int figure[8] = {0, 0, 12, 0, 7, 0, 12, 7};
            for (int e = 0; e < 8; e++)
                play(m, BASS, t0 + e * beat_s / 2, beat_s / 2 * 0.8, root + figure[e], 0.22, 0, 0.05);
        } else {
            play(m, BASS, t0, 2 * beat_s * 0.95, root, 0.2, 0, 0.1);
            play(m, BASS, t0 + 2 * beat_s, 2 * beat_s * 0.95, root + (bar % 2 ? 7 : 0), 0.18, 0, 0.1);
        }
        // Arpeggio over the chord, up and down, an octave above the pad.
        const auto arp = chord_notes(d, c, d.key + 24);
        const int steps = d.lively ? 16 : 8;
        const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int s = 0; s < steps; s++) {
            const int n = arp[size_t(order[s % 8]) % arp.size()] + (s % 8 == 7 ? 12 : 0);
            play(m, d.arpeggio, t0 + s * 4 * beat_s / steps, 4 * beat_s / steps, n, d.lively ? 0.07 : 0.08,
                 s % 2 ? -0.4 : 0.4, 0.5);
        }
        if (d.lively) {
            for (int b = 0; b < 4; b++) {
                if (b % 2 == 0) play(m, KICK, t0 + b * beat_s, 0, 0, 0.55, 0, 0);
                if (b == 2) play(m, KICK, t0 + (b + 0.5) * beat_s, 0, 0, 0.35, 0, 0);
                if (b % 2 == 1) play(m, SNARE, t0 + b * beat_s, 0, 0, 0.32, 0.1, 0.3);
                play(m, HAT, t0 + b * beat_s, 0, 0, 0.12, 0.35, 0);
                play(m, HAT, t0 + (b + 0.5) * beat_s, 0, 0, 0.08, 0.35, 0);
            }
        } else if (d.shaker) {
            for (int b = 0; b < 4; b++)
                play(m, SHAKER, t0 + (b + 0.5) * beat_s, 0, 0, 0.05, 0.3, 0.2);
        }
    }
    // Melody: phrases A and B take turns every four bars; calm tracks open with the accompaniment alone.
    for (int phrase = 0; phrase * 4 < d.bars; phrase++) {
        if (!d.lively && phrase == 0) continue;
        const auto& notes = phrase % 2 ? phrase_b : phrase_a;
        for (const note_event& e : notes)
            play(m, d.melody, (phrase * 16 + e.beat) * beat_s, e.length * beat_s * 0.92, e.note,
                 d.lively ? 0.11 : 0.13, d.lively ? 0.15 : -0.1, 0.7);
    }
    reverb(m, 1.0);

    // Fold the tail (release and reverb) onto the start: the loop repeats without a seam.
    for (size_t k = 0; k < tail; k++) {
        m.left[k] += m.left[loop + k];
        m.right[k] += m.right[loop + k];
    }
    double peak = 1e-9;
    for (size_t k = 0; k < loop; k++)
        peak = std::max({peak, std::abs(m.left[k]), std::abs(m.right[k])});
    const double gain = (d.lively ? 0.85 : 0.75) / peak;
    std::vector<int16_t> out(loop * 2);
    for (size_t k = 0; k < loop; k++) {
        out[2 * k] = int16_t(std::lround(std::clamp(m.left[k] * gain, -1.0, 1.0) * 32767));
        out[2 * k + 1] = int16_t(std::lround(std::clamp(m.right[k] * gain, -1.0, 1.0) * 32767));
    }
    return out;
}

std::vector<uint8_t> mp3_encode(const std::vector<int16_t>& stereo) {
    lame_global_flags* lame = lame_init();
    if (!lame) return {};
    lame_set_in_samplerate(lame, CG_AUDIO_RATE);
    lame_set_out_samplerate(lame, CG_AUDIO_RATE);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, 96);
    lame_set_quality(lame, 7);      // fast; the music is smooth enough not to need more
    lame_set_bWriteVbrTag(lame, 1); // the Info tag carries the encoder delay and padding (gapless loops)
    lame_set_write_id3tag_automatic(lame, 0);
    std::vector<uint8_t> out;
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return {};
    }
    const int frames = int(stereo.size() / 2);
    out.resize(size_t(1.25 * frames + 7200) + 8192);
    int made = lame_encode_buffer_interleaved(lame, const_cast<short*>(stereo.data()), frames, out.data(),
                                              int(out.size()));
    if (made < 0) {
        lame_close(lame);
        return {};
    }
    const int flushed = lame_encode_flush(lame, out.data() + made, int(out.size()) - made);
    if (flushed < 0) {
        lame_close(lame);
        return {};
    }
    out.resize(size_t(made + flushed));
    // The first frame was reserved for the tag: write the final one over it.
    uint8_t tag[2880];
    const size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tag_size > 0 && tag_size <= out.size()) std::copy(tag, tag + tag_size, out.begin());
    lame_close(lame);
    return out;
}

bool music_write_all(const std::filesystem::path& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int t = 0; t < CG_MUSIC_TRACKS; t++) {
        const std::vector<uint8_t> mp3 = mp3_encode(music_render(t));
        const std::string name = (t < 9 ? "0" : "") + std::to_string(t + 1) + ".mp3";
        if (mp3.empty()) {
            error = name + ": LAME could not encode the track";
            return false;
        }
        // Through a temporary file, so that a stopped build never leaves half a track.
        const std::filesystem::path tmp = dir / (name + ".tmp"), path = dir / name;
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
            if (!f) {
                error = tmp.string() + ": cannot be written";
                return false;
            }
        }
        std::filesystem::rename(tmp, path, ec);
        if (ec) {
            error = path.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}
