// Game sheet 1: the board's effect animations, drawn frame by frame in strips (the clash of two
// battling cards, 1007, and the aura of a card whose statistics change, 1009), and the five pictures
// of the match's starter, the token that turns round the players' colours before naming who begins. Called by
// the catalogue builder (texture recipe "game_sheet 1" and the animation entries through effect_animation).
#include "art_common.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int CLASH_FRAMES = 5, CLASH_SIZE = 96;
constexpr int STATS_FRAMES = 8, STATS_W = 122, STATS_H = 127;

constexpr int STARTER_FRAMES = 5, STARTER_SIZE = 100;
// Neutral, then the four owner colours (blue, red, green, grey) in frame colour order.
constexpr uint32_t STARTER_COLOURS[STARTER_FRAMES] = {0x6A4A22, 0x3A6FD0, 0xC83A2E, 0x3AA848, 0x8A8A8A};

std::pair<int32_t, int32_t> clash_place(int i) {
    return {1 + (CLASH_SIZE + 1) * i, 1};
}
std::pair<int32_t, int32_t> stats_place(int i) {
    return {1 + (STATS_W + 1) * (i % 4), 98 + (STATS_H + 1) * (i / 4)};
}

// Two blades meet: a white-gold burst that opens, throws sparks and fades.
void clash_frame(cairo_t* cr, double x, double y, int f) {
    const double cx = x + CLASH_SIZE / 2.0, cy = y + CLASH_SIZE / 2.0;
    const double grow = (f + 1) / double(CLASH_FRAMES), fade = f < 2 ? 1.0 : 1.0 - (f - 1) * 0.22;
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 46 * grow + 4);
    add_stop(halo, 0, 0xFFFFFF, 0.95 * fade);
    add_stop(halo, 0.35, 0xFFE08A, 0.8 * fade);
    add_stop(halo, 0.7, 0xE0702A, 0.35 * fade);
    add_stop(halo, 1, 0x8A1E0A, 0);
    cairo_set_source(cr, halo);
    cairo_arc(cr, cx, cy, 46 * grow + 4, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);
    // the impact star, sharper at the start
    path_star(cr, cx, cy, 14 + 26 * grow, 5 + 4 * grow, 8, f * 0.19);
    set_hex(cr, 0xFFF6D8, 0.9 * fade);
    cairo_fill(cr);
    path_star(cr, cx, cy, 8 + 12 * grow, 3, 4, PI / 4 + f * 0.1);
    set_hex(cr, 0xFFFFFF, fade);
    cairo_fill(cr);
    // sparks flying out
    art_rng rng(1007);
    for (int k = 0; k < 14; ++k) {
        const double a = rng.uniform(0, 2 * PI), speed = rng.uniform(0.55, 1.0);
        const double r0 = 10 + 34 * grow * speed, r1 = r0 + 6 + 4 * grow;
        cairo_move_to(cr, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
        cairo_line_to(cr, cx + r1 * std::cos(a), cy + r1 * std::sin(a));
        set_hex(cr, k % 3 ? 0xFFD060 : 0xFFFFFF, fade);
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

// A card's statistics change: a blue-white aura around a card-sized frame, with runes of light
// rising through it.
void stats_frame(cairo_t* cr, double x, double y, int f) {
    const double phase = f / double(STATS_FRAMES);
    const double pulse = 0.55 + 0.45 * std::sin(phase * 2 * PI);
    // The client lays the picture at the card's top edge, 18 pixels to its left: the card lies at the
    // top of the frame, centred across it, and the aura spreads to its sides and below it.
    const double cx = x + STATS_W / 2.0, cy = y + 1 + 51.5;
    // the aura: a soft rounded glow where the card lies (85 x 103 inside 122 x 127)
    for (int ring = 3; ring >= 0; --ring) {
        const double grow = 4 + ring * 4;
        path_round_rect(cr, cx - 42.5 - grow, cy - 51.5 - grow, 85 + 2 * grow, 103 + 2 * grow, 6 + grow);
        set_hex(cr, 0x6AB8FF, (0.10 + 0.05 * (3 - ring)) * pulse);
        cairo_fill(cr);
    }
    path_round_rect(cr, cx - 42.5, cy - 51.5, 85, 103, 6);
    set_hex(cr, 0xE8F4FF, 0.85 * pulse);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // rising sparkles and up arrows, each at its own height in the cycle
    art_rng rng(1009);
    for (int k = 0; k < 9; ++k) {
        const double sx = x + rng.uniform(14, STATS_W - 14);
        const double start = rng.uniform(0, 1);
        double t = std::fmod(start + phase, 1.0);
        const double sy = y + STATS_H - 8 - t * (STATS_H - 16);
        const double alpha = std::sin(t * PI);
        if (k % 3 == 0) {
            cairo_move_to(cr, sx, sy - 7);
            cairo_line_to(cr, sx + 6, sy + 1);
            cairo_line_to(cr, sx + 2, sy + 1);
            cairo_line_to(cr, sx + 2, sy + 7);
            cairo_line_to(cr, sx - 2, sy + 7);
            cairo_line_to(cr, sx - 2, sy + 1);
            cairo_line_to(cr, sx - 6, sy + 1);
            cairo_close_path(cr);
            set_hex(cr, 0xFFE890, alpha);
            cairo_fill_preserve(cr);
            set_hex(cr, 0x5A3A08, alpha);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        } else {
            path_star(cr, sx, sy, 4.5, 1.4, 4, t);
            set_hex(cr, 0xFFFFFF, alpha);
            cairo_fill(cr);
        }
    }
}

// The starter's token, centred where the client's 100x100 picture covers the board's centre.
void starter_frame(cairo_t* cr, double x, double y, int f) {
    const double cx = x + 53, cy = y + 56, r = 41;
    const uint32_t c = STARTER_COLOURS[f];
    cairo_arc(cr, cx + 1.5, cy + 2.5, r + 1, 0, 2 * PI);
    set_hex(cr, 0x000000, 0.45);
    cairo_fill(cr);
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - 12, cy - 14, 4, cx, cy, r);
    add_stop(body, 0, hex_scale(c, 1.7));
    add_stop(body, 0.6, c);
    add_stop(body, 1, hex_scale(c, 0.55));
    cairo_set_source(cr, body);
    cairo_arc(cr, cx, cy, r, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // the gold rim and its inner line
    cairo_arc(cr, cx, cy, r - 2.5, 0, 2 * PI);
    set_hex(cr, 0xE8C060);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r - 9, 0, 2 * PI);
    set_hex(cr, 0xFFF0B0, 0.7);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (f == 0) {
        text_centred(cr, "DejaVuSans-Bold.ttf", 40, "?", cx, cy + 14, 60, 0xFFE8A0);
        return;
    }
    path_star(cr, cx, cy, 22, 9, 5, -PI / 2);
    set_hex(cr, 0xFFF6D8, 0.95);
    cairo_fill_preserve(cr);
    set_hex(cr, hex_scale(c, 0.45));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

} // namespace

cg_image art_effect_sheet(const cg_art_context&) {
    art_canvas c = canvas_make(512, 512);
    for (int i = 0; i < CLASH_FRAMES; ++i) {
        auto [x, y] = clash_place(i);
        cairo_save(c.cr);
        cairo_rectangle(c.cr, x, y, CLASH_SIZE, CLASH_SIZE);
        cairo_clip(c.cr);
        clash_frame(c.cr, x, y, i);
        cairo_restore(c.cr);
    }
    for (int i = 0; i < STATS_FRAMES; ++i) {
        auto [x, y] = stats_place(i);
        cairo_save(c.cr);
        cairo_rectangle(c.cr, x, y, STATS_W, STATS_H);
        cairo_clip(c.cr);
        stats_frame(c.cr, x, y, i);
        cairo_restore(c.cr);
    }
    for (int i = 0; i < STARTER_FRAMES; ++i) {
        const double x = 1 + (STARTER_SIZE + 1) * i, y = 355;
        cairo_save(c.cr);
        cairo_rectangle(c.cr, x, y, STARTER_SIZE, STARTER_SIZE);
        cairo_clip(c.cr);
        starter_frame(c.cr, x, y, i);
        cairo_restore(c.cr);
    }
    return canvas_finish(c);
}

bool effect_animation(uint32_t id, cg_animation& out) {
    out = {};
    out.id = id;
    if (id == 1007) {
        out.width = out.height = CLASH_SIZE;
        for (int i = 0; i < CLASH_FRAMES; ++i)
            out.frames.push_back(clash_place(i));
        return true;
    }
    if (id == 1009) {
        out.width = STATS_W;
        out.height = STATS_H;
        for (int i = 0; i < STATS_FRAMES; ++i)
            out.frames.push_back(stats_place(i));
        return true;
    }
    return false;
}
