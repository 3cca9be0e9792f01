// Drawing helpers shared by the picture recipes: a seeded random generator, Cairo surfaces and
// colours, rounded shapes, DejaVu text through Cairo's FreeType faces, card emblems and item icons.
// Used by art_scenes.cpp, art_skin.cpp and art_sheets.cpp only.
#pragma once

#include "contentgen.h"

#include <cairo.h>

#include <cstdint>
#include <string>

// splitmix64: small, fixed and portable, so every seeded picture is the same on every machine.
struct art_rng {
    uint64_t state;
    explicit art_rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    uint64_t next();
    double uniform(double lo, double hi); // [lo, hi)
    int range(int lo, int hi);            // [lo, hi]
};

struct art_canvas {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};
art_canvas canvas_make(int width, int height);
// Converts to a straight-alpha picture and frees the canvas.
cg_image canvas_finish(art_canvas& canvas);

void set_hex(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
uint32_t hex_mix(uint32_t a, uint32_t b, double t); // t = 0 gives a
uint32_t hex_scale(uint32_t rgb, double factor);    // brightness, clamped
void path_round_rect(cairo_t* cr, double x, double y, double w, double h, double r);
void path_star(cairo_t* cr, double cx, double cy, double r_out, double r_in, int points, double angle);
void add_stop(cairo_pattern_t* p, double at, uint32_t rgb, double alpha = 1.0);

// Text in a DejaVu face (file name, e.g. "DejaVuSans-Bold.ttf"). Sizes are Cairo font sizes in pixels.
bool art_font_ready(const std::filesystem::path& font_dir);
void use_font(cairo_t* cr, const std::string& face, double size);
double text_width(cairo_t* cr, const std::string& utf8);
// Draws `utf8` centred on cx with its baseline at `baseline`, shrinking the size until it fits max_w.
void text_centred(cairo_t* cr, const std::string& face, double size, const std::string& utf8, double cx,
                  double baseline, double max_w, uint32_t rgb, double alpha = 1.0, uint32_t outline = 0,
                  double outline_w = 0.0);

// Card art: the category colours and a procedural emblem seeded by the card number.
uint32_t category_colour(int category);
void draw_emblem(cairo_t* cr, double cx, double cy, double size, uint32_t seed, int category);
// Item icon of the given shape in a 31x31 square at (x, y).
void draw_item_icon(cairo_t* cr, double x, double y, const std::string& shape, uint32_t colour);
