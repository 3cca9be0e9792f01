// Drawing helpers of the picture recipes (see art_common.h): seeded randomness, Cairo canvases,
// colours, shapes, DejaVu text, card emblems and item icons.
#include "art_common.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double PI = 3.14159265358979323846;

// Faces stay loaded for the whole run: Cairo may keep a face in its caches after we let go of it,
// and FreeType must outlive every face it made.
struct font_state {
    // Null until art_font_ready initialises FreeType. While it is null, face_for can only return
    // null.
    FT_Library library = nullptr;
    // Used only when a face has to be loaded from disk. Faces already in the map are found without
    // it.
    std::filesystem::path dir;
    // The key is the file name without its directory, so a face loaded before dir changed keeps
    // being returned for that name. Failed loads are not stored.
    std::map<std::string, cairo_font_face_t*> faces;
};
font_state s_fonts;

// Returns the cached face or loads it on first use. The map keeps the reference, so callers must
// not destroy the result. Null means the face could not be loaded, and the next call for that name
// tries again.
cairo_font_face_t* face_for(const std::string& name) {
    auto it = s_fonts.faces.find(name);
    if (it != s_fonts.faces.end()) return it->second;
    FT_Face ft = nullptr;
    // The library test comes first so that FT_New_Face is not called with a null library. Index 0
    // selects the first face in the file.
    if (!s_fonts.library || FT_New_Face(s_fonts.library, (s_fonts.dir / name).string().c_str(), 0, &ft) != 0)
        return nullptr;
    // Cairo does not take ownership of the FT_Face, so ft has to stay loaded for as long as this
    // face may be used.
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    s_fonts.faces[name] = face;
    return face;
}

} // namespace

// SplitMix64: the state moves on by an odd constant, and the shifts and multiplications then mix a
// copy of it. Unsigned wraparound is part of the method. Equal starting states give equal
// sequences, so adding or removing a draw shifts the values that later draws receive.
uint64_t art_rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// The top 53 bits, as many as a double holds exactly, divided by 2^53 give a fraction from 0 up to
// but not including 1. A fraction of 0.5 turns uniform(0.2, 0.45) into 0.325.
double art_rng::uniform(double lo, double hi) {
    return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53);
}
// Both ends are included: range(5, 9) takes the remainder modulo 5, which is 0 to 4, and adds 5.
// hi must not be below lo, since hi == lo - 1 would make the divisor zero.
int art_rng::range(int lo, int hi) {
    return lo + int(next() % uint64_t(hi - lo + 1));
}

// The caller receives both the surface and the context, and releases them through canvas_finish.
art_canvas canvas_make(int width, int height) {
    art_canvas c;
    // A new image surface starts fully transparent, so whatever a recipe leaves undrawn stays
    // see-through.
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    c.cr = cairo_create(c.surface);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    // Without metric hinting, advances are not rounded to whole pixels, so measured widths follow
    // the font size smoothly when text_centred shrinks a line.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(c.cr, fo);
    // The context has its own copy of the options by now, so this one can go.
    cairo_font_options_destroy(fo);
    return c;
}

// Ends the canvas's life: the image is taken while the surface still exists, then context and
// surface are released. Clearing c keeps the caller from holding pointers to destroyed objects, so
// nothing may be drawn on it afterwards.
cg_image canvas_finish(art_canvas& c) {
    cg_image image = image_from_surface(c.surface);
    cairo_destroy(c.cr);
    cairo_surface_destroy(c.surface);
    c = {};
    return image;
}

// rgb is 0xRRGGBB, and bits above the lowest 24 are ignored. The call replaces the context's
// current source, gradients included, so code that wants a gradient back has to set it again.
void set_hex(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0,
                          alpha);
}

// Blends each channel on its own: t = 0 gives a and t = 1 gives b. Mixing 0x9A4A32 with white at
// 0.55 takes red from 154 to 209.55, rounded to 210, and yields 0xD2AEA3.
uint32_t hex_mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int s = 0; s <= 16; s += 8) {
        // Held as doubles so that cb - ca can go negative when b is the darker channel.
        const double ca = (a >> s) & 255, cb = (b >> s) & 255;
        // The limits are long because lround returns long and clamp needs one common type.
        // Clamping stops a t outside 0 to 1 from spilling into the neighbouring channel.
        out |= uint32_t(std::clamp(std::lround(ca + (cb - ca) * t), 0l, 255l)) << s;
    }
    return out;
}

// Factors below 1 darken and factors above 1 brighten until a channel saturates: 0xE0 times 1.2 is
// 268.8, which is held at 255. Once one channel saturates, the hue can shift.
uint32_t hex_scale(uint32_t rgb, double f) {
    uint32_t out = 0;
    for (int s = 0; s <= 16; s += 8)
        out |= uint32_t(std::clamp(std::lround(((rgb >> s) & 255) * f), 0l, 255l)) << s;
    return out;
}

// at runs from 0 at the gradient's start to 1 at its end; the colour is split as in set_hex.
void add_stop(cairo_pattern_t* p, double at, uint32_t rgb, double alpha) {
    cairo_pattern_add_color_stop_rgba(p, at, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                      (rgb & 255) / 255.0, alpha);
}

// Only builds the path; the caller fills or strokes it. The radius is capped at half the shorter
// side, so a 30 by 10 box with r = 8 gets r = 5 and fully round ends.
void path_round_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    // Drops the current point, as otherwise cairo_arc would draw a line from any earlier path to
    // the first corner.
    cairo_new_sub_path(cr);
    // The corners run clockwise from the top right. No edge is drawn explicitly: each arc joins
    // the previous one with a straight line, and closing the path adds the top edge.
    cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
    cairo_arc(cr, x + r, y + r, r, PI, 1.5 * PI);
    cairo_close_path(cr);
}

// Adds a closed outline of 2 * points vertices that alternate between the two radii, starting on
// r_out. It does no painting, so callers can fill or stroke it.
void path_star(cairo_t* cr, double cx, double cy, double r_out, double r_in, int points, double angle) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 ? r_in : r_out;
        // Subtracting PI / 2 puts the first tip straight up, because y grows downwards; a positive
        // angle turns the star clockwise. With 5 points the vertices are 36 degrees apart. PI * i
        // is evaluated first, which keeps the division in floating point.
        const double a = angle + PI * i / points - PI / 2;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Has to run before any text is drawn in a DejaVu face. FreeType is initialised once, and later
// calls only change the directory for faces not yet loaded.
bool art_font_ready(const std::filesystem::path& font_dir) {
    if (!s_fonts.library && FT_Init_FreeType(&s_fonts.library) != 0) return false;
    if (s_fonts.dir != font_dir) s_fonts.dir = font_dir; // faces already loaded keep their files
    // Checks only that this one file exists. The bold and serif faces used further down are not
    // looked for here, and the directory has been set even when the result is false.
    return std::filesystem::exists(font_dir / "DejaVuSans.ttf");
}

// If the face cannot be loaded, the context keeps the one it had and only the size changes, so
// text is still drawn.
void use_font(cairo_t* cr, const std::string& face, double size) {
    cairo_font_face_t* f = face_for(face);
    if (f) cairo_set_font_face(cr, f);
    cairo_set_font_size(cr, size);
}

// Measures with the font currently set on cr, so use_font must come first. The advance is used
// rather than the inked width, so side bearings and trailing spaces count.
double text_width(cairo_t* cr, const std::string& utf8) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    return e.x_advance;
}

void text_centred(cairo_t* cr, const std::string& face, double size, const std::string& utf8, double cx,
                  double baseline, double max_w, uint32_t rgb, double alpha, uint32_t outline,
                  double outline_w) {
    // The requested size is only an upper limit. Text 40 wide at size 20 with max_w 28 shrinks in
    // half steps to about size 14. Shrinking stops once the size is 5 or less, so very long text
    // can still be wider than max_w.
    use_font(cr, face, size);
    double w = text_width(cr, utf8);
    while (w > max_w && size > 5.0) {
        size -= 0.5;
        use_font(cr, face, size);
        w = text_width(cr, utf8);
    }
    // Uses the width measured at the final size. baseline is where the letters stand, not their
    // vertical middle.
    cairo_move_to(cr, cx - w / 2, baseline);
    // Text is added as a path so that the same glyph shapes can be both stroked and filled.
    cairo_text_path(cr, utf8.c_str());
    // The outline goes down first and the fill then covers its inner half, so an opaque text shows
    // about outline_w / 2 around each letter. The preserving stroke keeps the path for that fill.
    if (outline_w > 0) {
        set_hex(cr, outline, alpha);
        cairo_set_line_width(cr, outline_w);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    set_hex(cr, rgb, alpha);
    cairo_fill(cr);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Card emblems
// ---------------------------------------------------------------------------------------------

uint32_t category_colour(int category) {
    static const uint32_t colours[8] = {0x808080, 0x9A4A32, 0x7052C8, 0x3C6FB4,
                                        0x4C9A58, 0x21A3A0, 0xC04A8E, 0xE0B030};
    // Out-of-range categories take the nearest end: -3 gives 0x808080 and 9 gives 0xE0B030.
    return colours[std::clamp(category, 0, 7)];
}

namespace {

// Motif of the guild or kind, drawn small over the emblem so that a card's family reads at a glance.
void draw_motif(cairo_t* cr, double cx, double cy, double s, int category, uint32_t ink) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // From here the motif is drawn in units of s around the origin, and line widths scale along:
    // with s = 20, a width of 0.09 becomes 1.8.
    cairo_scale(cr, s, s);
    set_hex(cr, ink);
    cairo_set_line_width(cr, 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (category) {
    case 1: // monster: two slit eyes
        // Both ellipses go into one path. The line joining them runs along y = 0 and encloses no
        // area, so the single fill shows just the eyes.
        for (int side = -1; side <= 1; side += 2) {
            cairo_save(cr);
            cairo_translate(cr, 0.32 * side, 0);
            cairo_scale(cr, 0.22, 0.11);
            cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
            cairo_restore(cr);
        }
        cairo_fill(cr);
        set_hex(cr, 0x101010);
        // The slits are centred on the eyes at x = -0.32 and 0.32, and are slightly shorter than
        // the eyes so that ink remains above and below.
        cairo_rectangle(cr, -0.34, -0.09, 0.04, 0.18);
        cairo_rectangle(cr, 0.30, -0.09, 0.04, 0.18);
        cairo_fill(cr);
        break;
    case 2: // summoners: rune circle
        cairo_arc(cr, 0, 0, 0.42, 0, 2 * PI);
        cairo_stroke(cr);
        // The tips share the circle's radius of 0.42, so they touch it.
        path_star(cr, 0, 0, 0.42, 0.16, 5, 0);
        cairo_stroke(cr);
        break;
    case 3: // knights: sword
        cairo_move_to(cr, 0, -0.5);
        cairo_line_to(cr, 0, 0.35);
        cairo_move_to(cr, -0.2, 0.2);
        cairo_line_to(cr, 0.2, 0.2);
        cairo_stroke(cr);
        break;
    case 4: // pilgrims: sun over a road
        cairo_arc(cr, 0, -0.1, 0.2, 0, 2 * PI);
        cairo_fill(cr);
        cairo_move_to(cr, -0.4, 0.45);
        cairo_line_to(cr, -0.05, 0.15);
        cairo_move_to(cr, 0.4, 0.45);
        cairo_line_to(cr, 0.05, 0.15);
        cairo_stroke(cr);
        break;
    // Shares the gem with category 6; only the colour tells the two apart.
    case 5:
    case 6: // rare: a cut gem
        cairo_move_to(cr, 0, -0.4);
        cairo_line_to(cr, 0.35, -0.1);
        cairo_line_to(cr, 0, 0.45);
        cairo_line_to(cr, -0.35, -0.1);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case 7: // legendary: crown
        cairo_move_to(cr, -0.42, 0.3);
        cairo_line_to(cr, -0.42, -0.25);
        cairo_line_to(cr, -0.2, 0.0);
        cairo_line_to(cr, 0.0, -0.38);
        cairo_line_to(cr, 0.2, 0.0);
        cairo_line_to(cr, 0.42, -0.25);
        cairo_line_to(cr, 0.42, 0.3);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    // Category 0 and values outside the table get no motif, although category_colour still clamps
    // them to a colour.
    default:
        break;
    }
    cairo_restore(cr);
}

} // namespace

void draw_emblem(cairo_t* cr, double cx, double cy, double size, uint32_t seed, int category) {
    // The emblem depends on its arguments alone, with no shared generator. The unsigned product
    // wraps for large seeds, which is well defined.
    art_rng rng(seed * 7919u + 17u);
    const uint32_t base = category_colour(category);
    // Each card gets its own hue near its category's colour, and its own shape.
    const uint32_t accent = hex_mix(base, uint32_t(rng.next() & 0xFFFFFF), rng.uniform(0.2, 0.45));
    const uint32_t light = hex_mix(accent, 0xFFFFFF, 0.55);
    const uint32_t dark = hex_scale(accent, 0.35);
    const double r = size / 2;
    // Taken from the seed directly, so seeds 0 to 5 give six different shapes. Value 5 reaches the
    // default branch, the shield.
    const int family = int(seed % 6);
    // points and turn are drawn for every family, even though the shield uses neither.
    const int points = rng.range(5, 9);
    const double turn = rng.uniform(0, PI);

    cairo_save(cr);
    // halo
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, r * 0.2, cx, cy, r * 1.15);
    // The glow fades to nothing at 1.15 r, so the emblem paints beyond size / 2: a size of 100
    // reaches 57.5 from the centre. Leave that margin around it.
    add_stop(halo, 0, light, 0.8);
    add_stop(halo, 1, accent, 0.0);
    cairo_set_source(cr, halo);
    cairo_arc(cr, cx, cy, r * 1.15, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);

    // The switch only builds an outline in the current path; the shared code after it does the
    // filling and stroking.
    cairo_new_path(cr);
    switch (family) {
    case 0: // star
        // Takes one more random number than the other families, for the depth of the notches.
        path_star(cr, cx, cy, r, r * rng.uniform(0.4, 0.6), points, turn * 0.2);
        break;
    case 1: // rosette of petals
        for (int i = 0; i < points; ++i) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_rotate(cr, turn + 2 * PI * i / points);
            // Moves the petal's centre half a radius outwards. With a half-length of 0.5 r, it
            // spans from the emblem's centre to the rim.
            cairo_translate(cr, 0, -r * 0.5);
            cairo_scale(cr, r * 0.22, r * 0.5);
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
            // The path keeps its transformed points after the restore, while the later outline is
            // stroked without the petal's uneven scale and so has an even width.
            cairo_restore(cr);
        }
        break;
    case 2: // faceted gem
        for (int i = 0; i < points; ++i) {
            const double a = turn + 2 * PI * i / points;
            if (i == 0)
                cairo_move_to(cr, cx + r * 0.9 * std::cos(a), cy + r * 0.9 * std::sin(a));
            else
                cairo_line_to(cr, cx + r * 0.9 * std::cos(a), cy + r * 0.9 * std::sin(a));
        }
        cairo_close_path(cr);
        break;
    case 3: // sun with rays
        path_star(cr, cx, cy, r, r * 0.72, points * 2, turn);
        break;
    case 4: // crescent
        cairo_arc(cr, cx, cy, r * 0.9, 0, 2 * PI);
        // Keeps a line from being drawn between the two circles.
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, cx + r * 0.35 * std::cos(turn), cy + r * 0.35 * std::sin(turn), r * 0.7,
                           2 * PI, 0);
        break;
    default: // shield
        cairo_move_to(cr, cx - r * 0.8, cy - r * 0.85);
        cairo_line_to(cr, cx + r * 0.8, cy - r * 0.85);
        cairo_curve_to(cr, cx + r * 0.85, cy + r * 0.2, cx + r * 0.4, cy + r * 0.7, cx, cy + r);
        cairo_curve_to(cr, cx - r * 0.4, cy + r * 0.7, cx - r * 0.85, cy + r * 0.2, cx - r * 0.8,
                       cy - r * 0.85);
        cairo_close_path(cr);
        break;
    }
    // The gradient runs from top left to bottom right whatever the value of turn, so emblems are
    // lit from the same side.
    cairo_pattern_t* body = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    add_stop(body, 0, light);
    add_stop(body, 0.5, accent);
    add_stop(body, 1, dark);
    cairo_set_source(cr, body);
    // With the even-odd rule, the area shared by the crescent's two circles stays empty, as does
    // any spot where exactly two petals overlap. The rule holds until the final restore.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    set_hex(cr, hex_scale(accent, 0.25));
    // The outline grows with the emblem but stays at least 1 wide: size 56 gives 2, and sizes up
    // to 28 give 1.
    cairo_set_line_width(cr, std::max(1.0, size / 28));
    cairo_stroke(cr);

    // inner ring and the family motif
    cairo_arc(cr, cx, cy, r * 0.38, 0, 2 * PI);
    set_hex(cr, dark, 0.85);
    cairo_fill_preserve(cr);
    set_hex(cr, light);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // At this scale a motif coordinate of 0.5 lands 0.31 r from the centre, inside the disc's
    // radius of 0.38 r.
    draw_motif(cr, cx, cy, r * 0.62, category, light);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Item icons
// ---------------------------------------------------------------------------------------------

void draw_item_icon(cairo_t* cr, double x, double y, const std::string& shape, uint32_t colour) {
    const uint32_t light = hex_mix(colour, 0xFFFFFF, 0.5);
    const uint32_t dark = hex_scale(colour, 0.45);
    const uint32_t line = hex_scale(colour, 0.22);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // slot background: a dark rounded tile so every icon reads on any panel
    path_round_rect(cr, 0.5, 0.5, 30, 30, 4);
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, 31);
    add_stop(bg, 0, 0x3A3F4A);
    add_stop(bg, 1, 0x1C1F26);
    cairo_set_source(cr, bg);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(bg);
    set_hex(cr, 0x6A707C);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    cairo_pattern_t* body = cairo_pattern_create_linear(6, 5, 25, 26);
    add_stop(body, 0, light);
    add_stop(body, 0.55, colour);
    add_stop(body, 1, dark);
    auto fill_body = [&]() {
        cairo_set_source(cr, body);
        cairo_fill_preserve(cr);
        set_hex(cr, line);
        cairo_set_line_width(cr, 1.2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    };
    auto shine = [&](double sx, double sy, double sr) {
        cairo_arc(cr, sx, sy, sr, 0, 2 * PI);
        set_hex(cr, 0xFFFFFF, 0.7);
        cairo_fill(cr);
    };
    const double c = 15.5;

    if (shape.rfind("arrow", 0) == 0 && shape.size() == 6) {
        const int dir = shape[5] - '0';
        cairo_translate(cr, c, c);
        cairo_rotate(cr, dir * PI / 4);
        cairo_move_to(cr, 0, -11);
        cairo_line_to(cr, 8, -1);
        cairo_line_to(cr, 3, -1);
        cairo_line_to(cr, 3, 10);
        cairo_line_to(cr, -3, 10);
        cairo_line_to(cr, -3, -1);
        cairo_line_to(cr, -8, -1);
        cairo_close_path(cr);
        fill_body();
    } else if (shape == "stone") {
        cairo_move_to(cr, 8, 12);
        cairo_curve_to(cr, 9, 6, 20, 4, 24, 10);
        cairo_curve_to(cr, 27, 16, 25, 24, 17, 26);
        cairo_curve_to(cr, 10, 27, 6, 20, 8, 12);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, light, 0.9);
        cairo_set_line_width(cr, 1.2);
        cairo_move_to(cr, 13, 12);
        cairo_line_to(cr, 19, 18);
        cairo_line_to(cr, 14, 21);
        cairo_stroke(cr);
    } else if (shape == "crystal") {
        cairo_move_to(cr, c, 3);
        cairo_line_to(cr, 23, 11);
        cairo_line_to(cr, 21, 24);
        cairo_line_to(cr, c, 28);
        cairo_line_to(cr, 10, 24);
        cairo_line_to(cr, 8, 11);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, 0xFFFFFF, 0.6);
        cairo_move_to(cr, c, 3);
        cairo_line_to(cr, c, 28);
        cairo_move_to(cr, 8, 11);
        cairo_line_to(cr, c, 15);
        cairo_line_to(cr, 23, 11);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    } else if (shape == "gem") {
        cairo_move_to(cr, 9, 8);
        cairo_line_to(cr, 22, 8);
        cairo_line_to(cr, 27, 13);
        cairo_line_to(cr, c, 27);
        cairo_line_to(cr, 4, 13);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, 0xFFFFFF, 0.55);
        cairo_set_line_width(cr, 0.8);
        cairo_move_to(cr, 4, 13);
        cairo_line_to(cr, 27, 13);
        cairo_move_to(cr, 12, 8);
        cairo_line_to(cr, 10, 13);
        cairo_line_to(cr, c, 27);
        cairo_line_to(cr, 21, 13);
        cairo_line_to(cr, 19, 8);
        cairo_stroke(cr);
    } else if (shape == "flask") {
        cairo_move_to(cr, 13, 4);
        cairo_line_to(cr, 18, 4);
        cairo_line_to(cr, 18, 11);
        cairo_curve_to(cr, 26, 14, 27, 27, c, 27);
        cairo_curve_to(cr, 4, 27, 5, 14, 13, 11);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, 0x8A6A40);
        cairo_rectangle(cr, 12.5, 2.5, 6, 3);
        cairo_fill(cr);
        shine(11, 18, 1.8);
    } else if (shape == "scroll") {
        cairo_rectangle(cr, 7, 7, 17, 17);
        fill_body();
        for (int side = 0; side < 2; ++side) {
            cairo_arc(cr, 7 + 17 * side, side ? 24 : 7, 2.6, 0, 2 * PI);
            set_hex(cr, dark);
            cairo_fill(cr);
        }
        set_hex(cr, line, 0.8);
        cairo_set_line_width(cr, 1);
        for (int i = 0; i < 4; ++i) {
            cairo_move_to(cr, 10, 11.5 + 3.5 * i);
            cairo_line_to(cr, 21, 11.5 + 3.5 * i);
        }
        cairo_stroke(cr);
    } else if (shape == "medal") {
        set_hex(cr, 0xB02020);
        cairo_move_to(cr, 10, 3);
        cairo_line_to(cr, 14, 3);
        cairo_line_to(cr, 17, 14);
        cairo_line_to(cr, 13, 14);
        cairo_close_path(cr);
        cairo_move_to(cr, 21, 3);
        cairo_line_to(cr, 17, 3);
        cairo_line_to(cr, 14, 14);
        cairo_line_to(cr, 18, 14);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, c, 20, 7.5, 0, 2 * PI);
        fill_body();
        path_star(cr, c, 20, 4.5, 2, 5, 0);
        set_hex(cr, light);
        cairo_fill(cr);
    } else if (shape == "seal") {
        path_star(cr, c, c, 12, 10, 12, 0);
        fill_body();
        cairo_arc(cr, c, c, 6.5, 0, 2 * PI);
        set_hex(cr, dark);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        path_star(cr, c, c, 4, 1.7, 4, 0);
        set_hex(cr, light);
        cairo_fill(cr);
    } else if (shape == "egg") {
        cairo_save(cr);
        cairo_translate(cr, c, 16.5);
        cairo_scale(cr, 8.5, 11);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        fill_body();
        shine(12, 11, 2);
    } else if (shape == "orb") {
        cairo_arc(cr, c, c, 10.5, 0, 2 * PI);
        fill_body();
        shine(11.5, 11.5, 3);
    } else if (shape == "coin") {
        cairo_arc(cr, c, c, 11, 0, 2 * PI);
        fill_body();
        cairo_arc(cr, c, c, 7.5, 0, 2 * PI);
        set_hex(cr, dark);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        use_font(cr, "DejaVuSerif-Bold.ttf", 10);
        cairo_move_to(cr, c - text_width(cr, "V") / 2, c + 3.5);
        cairo_show_text(cr, "V");
    } else if (shape == "ingot") {
        cairo_move_to(cr, 8, 12);
        cairo_line_to(cr, 23, 12);
        cairo_line_to(cr, 27, 22);
        cairo_line_to(cr, 4, 22);
        cairo_close_path(cr);
        fill_body();
        cairo_move_to(cr, 8, 12);
        cairo_line_to(cr, 23, 12);
        cairo_line_to(cr, 20, 8);
        cairo_line_to(cr, 11, 8);
        cairo_close_path(cr);
        set_hex(cr, light);
        cairo_fill(cr);
    } else if (shape == "cup") {
        cairo_move_to(cr, 7, 5);
        cairo_line_to(cr, 24, 5);
        cairo_curve_to(cr, 24, 15, 20, 18, 17, 18);
        cairo_line_to(cr, 17, 23);
        cairo_line_to(cr, 22, 26);
        cairo_line_to(cr, 9, 26);
        cairo_line_to(cr, 14, 23);
        cairo_line_to(cr, 14, 18);
        cairo_curve_to(cr, 11, 18, 7, 15, 7, 5);
        cairo_close_path(cr);
        fill_body();
    } else if (shape == "crown") {
        cairo_move_to(cr, 5, 23);
        cairo_line_to(cr, 4, 9);
        cairo_line_to(cr, 10, 15);
        cairo_line_to(cr, c, 6);
        cairo_line_to(cr, 21, 15);
        cairo_line_to(cr, 27, 9);
        cairo_line_to(cr, 26, 23);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, 0xD02030);
        cairo_arc(cr, c, 19, 2, 0, 2 * PI);
        cairo_fill(cr);
    } else if (shape == "ring") {
        cairo_arc(cr, c, 18, 8.5, 0, 2 * PI);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, c, 18, 5.5, 2 * PI, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        fill_body();
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_move_to(cr, c, 3);
        cairo_line_to(cr, 20, 8);
        cairo_line_to(cr, c, 12);
        cairo_line_to(cr, 11, 8);
        cairo_close_path(cr);
        set_hex(cr, light);
        cairo_fill(cr);
    } else if (shape == "mirror") {
        cairo_rectangle(cr, 14, 20, 3, 9);
        set_hex(cr, 0x8A6A40);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, c, 12);
        cairo_scale(cr, 8, 9.5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        set_hex(cr, 0xC8A040);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke_preserve(cr);
        cairo_set_source(cr, body);
        cairo_fill(cr);
        shine(12.5, 9, 1.8);
    } else if (shape == "feather") {
        cairo_move_to(cr, 6, 27);
        cairo_curve_to(cr, 8, 14, 16, 4, 26, 4);
        cairo_curve_to(cr, 25, 14, 18, 22, 6, 27);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, line);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, 6, 27);
        cairo_curve_to(cr, 12, 18, 18, 11, 24, 6);
        cairo_stroke(cr);
    } else if (shape == "shield") {
        cairo_move_to(cr, 6, 5);
        cairo_line_to(cr, 25, 5);
        cairo_curve_to(cr, 26, 17, 21, 24, c, 28);
        cairo_curve_to(cr, 10, 24, 5, 17, 6, 5);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, light);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, c, 7);
        cairo_line_to(cr, c, 25);
        cairo_move_to(cr, 8, 13);
        cairo_line_to(cr, 23, 13);
        cairo_stroke(cr);
    } else if (shape == "horn") {
        cairo_move_to(cr, 5, 25);
        cairo_curve_to(cr, 9, 16, 18, 6, 26, 4);
        cairo_curve_to(cr, 23, 12, 15, 22, 10, 28);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, line, 0.7);
        cairo_set_line_width(cr, 0.8);
        for (int i = 1; i < 4; ++i) {
            cairo_move_to(cr, 7 + 4 * i, 23 - 4.5 * i);
            cairo_line_to(cr, 11 + 4 * i, 26 - 5 * i);
        }
        cairo_stroke(cr);
    } else if (shape == "statue") {
        cairo_rectangle(cr, 9, 24, 13, 4);
        cairo_move_to(cr, 12, 24);
        cairo_curve_to(cr, 10, 17, 12, 12, c, 11);
        cairo_curve_to(cr, 19, 12, 21, 17, 19, 24);
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, c, 7.5, 3.5, 0, 2 * PI);
        fill_body();
    } else if (shape == "map") {
        cairo_move_to(cr, 4, 7);
        cairo_line_to(cr, 11, 5);
        cairo_line_to(cr, 20, 8);
        cairo_line_to(cr, 27, 6);
        cairo_line_to(cr, 27, 24);
        cairo_line_to(cr, 20, 26);
        cairo_line_to(cr, 11, 23);
        cairo_line_to(cr, 4, 25);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, 0xB02020);
        cairo_set_line_width(cr, 1.4);
        cairo_move_to(cr, 17, 13);
        cairo_line_to(cr, 21, 17);
        cairo_move_to(cr, 21, 13);
        cairo_line_to(cr, 17, 17);
        cairo_stroke(cr);
        set_hex(cr, line, 0.8);
        const double dash[2] = {1.5, 1.5};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, 7, 20);
        cairo_curve_to(cr, 10, 14, 14, 18, 17, 15);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    } else if (shape == "chest") {
        cairo_rectangle(cr, 5, 13, 21, 13);
        fill_body();
        cairo_move_to(cr, 5, 13);
        cairo_curve_to(cr, 5, 6, 26, 6, 26, 13);
        cairo_close_path(cr);
        set_hex(cr, hex_scale(colour, 1.2));
        cairo_fill_preserve(cr);
        set_hex(cr, line);
        cairo_stroke(cr);
        set_hex(cr, 0xE0C050);
        cairo_rectangle(cr, 13.5, 11, 4, 6);
        cairo_fill(cr);
    } else if (shape == "compass") {
        cairo_arc(cr, c, c, 11, 0, 2 * PI);
        fill_body();
        cairo_arc(cr, c, c, 8, 0, 2 * PI);
        set_hex(cr, 0xF4EEDC);
        cairo_fill(cr);
        path_star(cr, c, c, 7, 1.6, 2, 0.5);
        set_hex(cr, 0xC02020);
        cairo_fill(cr);
    } else if (shape == "hourglass") {
        set_hex(cr, 0x8A6A40);
        cairo_rectangle(cr, 8, 4, 15, 3);
        cairo_rectangle(cr, 8, 24, 15, 3);
        cairo_fill(cr);
        cairo_move_to(cr, 10, 7);
        cairo_line_to(cr, 21, 7);
        cairo_line_to(cr, 16.5, c);
        cairo_line_to(cr, 21, 24);
        cairo_line_to(cr, 10, 24);
        cairo_line_to(cr, 14.5, c);
        cairo_close_path(cr);
        fill_body();
    } else if (shape == "bell") {
        cairo_move_to(cr, 6, 23);
        cairo_curve_to(cr, 9, 20, 8, 6, c, 6);
        cairo_curve_to(cr, 23, 6, 22, 20, 25, 23);
        cairo_close_path(cr);
        fill_body();
        cairo_arc(cr, c, 25.5, 2.5, 0, 2 * PI);
        set_hex(cr, dark);
        cairo_fill(cr);
        shine(12, 11, 1.6);
    } else if (shape == "mask") {
        cairo_move_to(cr, 4, 11);
        cairo_curve_to(cr, 10, 8, 21, 8, 27, 11);
        cairo_curve_to(cr, 27, 20, 20, 22, c, 18);
        cairo_curve_to(cr, 11, 22, 4, 20, 4, 11);
        cairo_close_path(cr);
        fill_body();
        set_hex(cr, 0x101010);
        for (int side = -1; side <= 1; side += 2) {
            cairo_save(cr);
            cairo_translate(cr, c + 5.5 * side, 13.5);
            cairo_scale(cr, 3, 1.8);
            cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
            cairo_restore(cr);
            cairo_fill(cr);
        }
    } else if (shape == "clover") {
        for (int i = 0; i < 4; ++i) {
            const double a = PI / 4 + i * PI / 2;
            cairo_new_sub_path(cr);
            cairo_arc(cr, c + 5.5 * std::cos(a), 14 + 5.5 * std::sin(a), 5, 0, 2 * PI);
        }
        fill_body();
        set_hex(cr, line);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, c, 15);
        cairo_curve_to(cr, 17, 22, 20, 25, 22, 28);
        cairo_stroke(cr);
    } else if (shape == "key") {
        cairo_arc(cr, 9.5, 10, 5.5, 0, 2 * PI);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 9.5, 10, 2.5, 2 * PI, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        fill_body();
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_move_to(cr, 13, 13);
        cairo_line_to(cr, 26, 26);
        cairo_move_to(cr, 22, 22);
        cairo_line_to(cr, 19, 25);
        cairo_move_to(cr, 25, 25);
        cairo_line_to(cr, 22.5, 27.5);
        cairo_set_line_width(cr, 3);
        cairo_set_source(cr, body);
        cairo_stroke(cr);
    } else if (shape == "letter") {
        cairo_rectangle(cr, 4, 8, 23, 16);
        fill_body();
        set_hex(cr, line);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, 4, 8);
        cairo_line_to(cr, c, 17);
        cairo_line_to(cr, 27, 8);
        cairo_stroke(cr);
        cairo_arc(cr, c, 17, 3, 0, 2 * PI);
        set_hex(cr, 0xB01818);
        cairo_fill(cr);
    } else if (shape == "book") {
        cairo_rectangle(cr, 7, 4, 17, 23);
        fill_body();
        set_hex(cr, 0xF0E8D0);
        cairo_rectangle(cr, 22, 6, 3, 20);
        cairo_fill(cr);
        set_hex(cr, 0xE0C050);
        cairo_rectangle(cr, 11, 9, 9, 2);
        cairo_rectangle(cr, 11, 13, 9, 1);
        cairo_fill(cr);
    } else if (shape == "lantern") {
        set_hex(cr, 0x505560);
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, c, 5, 3, PI, 2 * PI);
        cairo_stroke(cr);
        cairo_rectangle(cr, 9, 7, 13, 3);
        cairo_rectangle(cr, 9, 24, 13, 3);
        cairo_fill(cr);
        cairo_rectangle(cr, 10, 10, 11, 14);
        fill_body();
        cairo_save(cr);
        cairo_translate(cr, c, 17);
        cairo_scale(cr, 2.5, 4.5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        set_hex(cr, 0xFFF4C0);
        cairo_fill(cr);
    } else if (shape == "staff") {
        cairo_set_line_width(cr, 3);
        cairo_set_source(cr, body);
        cairo_move_to(cr, 9, 28);
        cairo_line_to(cr, 19, 8);
        cairo_stroke(cr);
        cairo_arc(cr, 20.5, 6.5, 4.5, 0, 2 * PI);
        set_hex(cr, 0x40B0E0);
        cairo_fill_preserve(cr);
        set_hex(cr, line);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        shine(19, 5, 1.3);
    } else if (shape == "cards") {
        // a fan of three card backs in the pack's colour, the front one with a gold star
        for (int k = -1; k <= 1; ++k) {
            cairo_save(cr);
            cairo_translate(cr, c + 4 * k, c + 3);
            cairo_rotate(cr, k * 0.35);
            path_round_rect(cr, -6.5, -10, 13, 19, 2);
            fill_body();
            path_round_rect(cr, -4.5, -8, 9, 15, 1);
            set_hex(cr, light, 0.8);
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        path_star(cr, c + 4, c + 2, 4, 1.8, 5, 0);
        set_hex(cr, 0xFFE080);
        cairo_fill(cr);
    } else {
        // An unknown shape still gets a clear mark rather than an empty slot.
        text_centred(cr, "DejaVuSans-Bold.ttf", 20, "?", c, 23, 28, colour);
    }
    cairo_pattern_destroy(body);
    cairo_restore(cr);
}
