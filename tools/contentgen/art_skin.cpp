// The interface skins: one 512x512 picture holding every window-frame, button, gauge, tab, icon and
// mark piece of the widget set, drawn in two colour themes ("normal" for texture entry 3,
// "classique" for entry 4) with the pieces at the same places: those of content/skin.h, which the
// client's widgets read too (content/skin.md describes them).
// Called by the catalogue builder; skin_animation gives the frame places of the skin's animations.
#include "art_common.h"
#include "content/skin.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
// Local short names for the two sizes from content/skin.h. TILE is used both as the length of edge
// and fill pieces and as the period of the fill pattern in frame_shade, so the two cannot drift
// apart.
constexpr int SKIN = SKIN_SIZE;
constexpr int TILE = SKIN_TILE; // every edge and fill tile of the window frames

// One palette per theme. Drawing code takes its themed colours from here, while fixed colours such
// as dark outlines and warning signs stay as literals in the drawing functions, so those look
// alike in both themes.
struct skin_theme {
    uint32_t outline, trim, body_a, body_b, inner, fill; // titled window and panel
    uint32_t bubble_body, bubble_fill, bubble_trim;      // help bubble
    uint32_t inset_body, inset_fill;                     // inset frame
    uint32_t button_top, button_bottom, button_border, button_text;
    // accent marks what is active or pointed at: hover borders, the selected tab's underline, the
    // scroll thumb, the table numbers and the animations. gauge_full also colours the star beside
    // the gauge.
    uint32_t accent, gauge_fill, gauge_fill_alt, gauge_full;
    uint32_t field, field_border; // light: edit fields write in grey 0x606060
    uint32_t icon;
};

// The designated initialisers here and in CLASSIQUE must follow the declaration order of
// skin_theme, as C++ requires. A field added to the struct but left out here becomes 0, which
// draws as black.
const skin_theme NORMAL = {
    .outline = 0x06080E,
    .trim = 0xD4AF5A,
    .body_a = 0x2E3E5C,
    .body_b = 0x18223A,
    .inner = 0x05070C,
    .fill = 0x141C2E,
    .bubble_body = 0x2A3450,
    .bubble_fill = 0x101626,
    .bubble_trim = 0xC8A050,
    .inset_body = 0x1A2236,
    .inset_fill = 0x0C111C,
    .button_top = 0x3C5A8C,
    .button_bottom = 0x1C2C4C,
    .button_border = 0x0A1020,
    .button_text = 0xF4ECD4,
    .accent = 0xE0B44C,
    .gauge_fill = 0x4A9AE8,
    .gauge_fill_alt = 0x5AC070,
    .gauge_full = 0xF0C040,
    .field = 0xC4CAD6,
    .field_border = 0x4A5A78,
    .icon = 0xE8D8A8,
};
// Same fields as NORMAL with another palette. Shapes and places do not depend on the theme, so
// nothing but colour may differ between the two pictures.
const skin_theme CLASSIQUE = {
    .outline = 0x140A04,
    .trim = 0xC8A060,
    .body_a = 0x6A4426,
    .body_b = 0x3C2412,
    .inner = 0x0E0804,
    .fill = 0x2A1C12,
    .bubble_body = 0x4A3220,
    .bubble_fill = 0x22160C,
    .bubble_trim = 0xD0A868,
    .inset_body = 0x3A2616,
    .inset_fill = 0x1E140C,
    .button_top = 0x8A5C30,
    .button_bottom = 0x4A2E16,
    .button_border = 0x1A0E06,
    .button_text = 0xFFF0D0,
    .accent = 0xE8C070,
    .gauge_fill = 0xD08A30,
    .gauge_fill_alt = 0x7AAA40,
    .gauge_full = 0xF4D060,
    .field = 0xDCD0B8,
    .field_border = 0x7A5A3A,
    .icon = 0xF0DCA8,
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Window frames: one square panel of side 2b + 68 is rendered per look and cut into its
// corner, edge and fill pieces. Colour depends only on the distance to the outer edge (and the
// facing of the edge for the bevel light), so edges tile along their length; the fill pattern
// repeats every 68 pixels. The drawn border (outline, bevel, inner gold line) may be thinner than
// the pieces: dialogs write their texts 8 to 13 pixels inside the frame, so the border of the
// looks they use stops short of that and the rest of the edge pieces shows the plain fill.
// ---------------------------------------------------------------------------------------------

struct frame_look {
    // Width of the corner and edge pieces in pixels. The rendered panel has side 2b + TILE, so
    // what remains inside b on all sides is exactly one fill tile.
    int b;
    int border; // drawn border, at most b: the inner gold line lies 3 pixels inside it
    double radius;
    uint32_t outline, trim, body_a, body_b, inner, fill;
    // A sunken frame reverses the bevel, so its upper and left edges turn darker instead of
    // lighter.
    bool sunken;
    // Opacity of the fill, from 0 to 1. The border is opaque and blends to this value when border
    // is smaller than b.
    double fill_alpha;
};

// Colour and alpha of a point at distance d inside the outer edge, facing `light` (-1..1).
void frame_shade(const frame_look& L, double d, double light, double fx, double fy, double rgba[4]) {
    uint32_t c;
    double a = 1.0;
    // Brightness factor from 0.78 to 1.22. A raised frame with light 0.8 on its top edge gets
    // 1.176, a sunken one 0.824.
    const double bevel = 1.0 + (L.sunken ? -0.22 : 0.22) * light;
    if (d < 1.0) {
        c = L.outline;
        // A negative distance occurs just outside a rounded corner. Such a sample gets alpha 0 and
        // so adds nothing to the pixel's average.
        a = d >= 0.0 ? 1.0 : 0.0; // edges are smoothed by the supersampling
    } else if (d < 2.0) {
        c = hex_scale(L.trim, bevel);
    } else if (d < L.border - 3) {
        // t runs from 0 to 1 across the body band, so the sine makes it darkest at both rims and
        // brightest in the middle. With border 10 the band is 5 wide and peaks at d = 4.5. The
        // lower limit of 1.0 keeps the divisor positive for very thin borders.
        const double t = (d - 2.0) / std::max(1.0, L.border - 5.0);
        c = hex_scale(hex_mix(L.body_b, L.body_a, std::sin(PI * t)), bevel);
    } else if (d < L.border - 2) {
        // The inner gold line is lit the opposite way to a raised outer edge, so it reads as the
        // far side of a ridge.
        c = hex_scale(L.trim, 1.0 - 0.15 * light);
    } else if (d < L.border) {
        c = hex_mix(L.inner, L.fill, d - (L.border - 2) - 0.5);
        // Opacity falls evenly from 1 to fill_alpha over the last two pixels of the border: with
        // border 10 and fill_alpha 0.92, d = 9 gives 0.96. When border equals b this is skipped,
        // and the border stays opaque right up to the fill tile.
        if (L.border < L.b) a = L.fill_alpha + (1.0 - L.fill_alpha) * (L.border - d) / 2.0;
    } else if (d < L.b) {
        // between a thin border and the fill tile: the fill's mean colour, so edges still tile
        c = L.fill;
        a = L.fill_alpha;
    } else {
        // fx and fy count from the tile's corner. Their factors 3, 2, 5 and -1 are whole numbers,
        // so each wave completes whole cycles in TILE pixels and the tile joins itself without a
        // seam. A fractional factor would show a line at every repeat. Brightness stays within
        // 0.075 of 1.
        const double n = 1.0 + 0.045 * std::sin(2 * PI * (3 * fx + 2 * fy) / TILE) +
                         0.03 * std::sin(2 * PI * (5 * fy - fx) / TILE);
        c = hex_scale(L.fill, n);
        a = L.fill_alpha;
    }
    // Colours go out multiplied by alpha, on a 0 to 255 scale, so that samples can simply be added
    // up. Without this, the colour of transparent samples would tint the corner pixels.
    rgba[0] = ((c >> 16) & 255) * a;
    rgba[1] = ((c >> 8) & 255) * a;
    rgba[2] = (c & 255) * a;
    rgba[3] = 255.0 * a;
}

// Renders the whole panel for one look as straight, not premultiplied, ARGB. Every pixel averages
// 3 by 3 samples; for each one the distance to the rounded outline and the outward direction there
// are worked out and handed to frame_shade.
cg_image frame_render(const frame_look& L) {
    const int S = 2 * L.b + TILE;
    cg_image img = image_make(uint32_t(S), uint32_t(S));
    const double r = L.radius;
    for (int py = 0; py < S; ++py) {
        for (int px = 0; px < S; ++px) {
            double acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < 3; ++sy) {
                for (int sx = 0; sx < 3; ++sx) {
                    // The samples sit at 1/6, 1/2 and 5/6 of the pixel in both directions, evenly
                    // spread around its centre.
                    const double x = px + (sx + 0.5) / 3, y = py + (sy + 0.5) / 3;
                    double d, nx, ny;
                    // Clamping the point to the square inset by r gives the centre of the nearest
                    // corner arc. Away from the corners at least one coordinate stays unchanged,
                    // and the other branch does not use it.
                    const double cx = x < r ? r : (x > S - r ? S - r : x);
                    const double cy = y < r ? r : (y > S - r ? S - r : y);
                    if ((x < r || x > S - r) && (y < r || y > S - r)) {
                        const double vx = x - cx, vy = y - cy, len = std::hypot(vx, vy);
                        // In a corner the distance is measured along the arc's radius. With r = 7,
                        // the sample at (0.5, 0.5) lies about 9.19 from the centre (7, 7), so d is
                        // about -2.19 and the sample is transparent.
                        d = r - len;
                        // At the arc's centre there is no direction, so the normal is left at zero
                        // instead of dividing by zero.
                        nx = len > 0 ? vx / len : 0;
                        ny = len > 0 ? vy / len : 0;
                    } else {
                        const double dl = x, dr = S - x, dt = y, db = S - y;
                        // On straight parts the nearest side sets the distance. The normal is then
                        // found by comparing d with the same four values, which is exact because
                        // min returns one of them unchanged.
                        d = std::min({dl, dr, dt, db});
                        nx = d == dl ? -1 : (d == dr ? 1 : 0);
                        // On a tie, as along the diagonals, a left or right side wins over top or
                        // bottom, so precisely one component of the normal is set.
                        ny = nx != 0 ? 0 : (d == dt ? -1 : 1);
                    }
                    // (-0.6, -0.8) has length 1, so for a unit normal the result stays within -1
                    // to 1. The top edge gets 0.8, the left 0.6, the right -0.6 and the bottom
                    // -0.8.
                    const double light = nx * -0.6 + ny * -0.8; // light from the upper left
                    double c[4];
                    frame_shade(L, d, light, x - L.b, y - L.b, c);
                    for (int i = 0; i < 4; ++i)
                        acc[i] += c[i] / 9.0;
                }
            }
            uint32_t out = 0;
            // An alpha of half a step or less leaves the pixel fully clear, which also keeps the
            // divisions below away from zero.
            if (acc[3] > 0.5) {
                const double a = acc[3];
                // Dividing by the averaged alpha undoes the multiplication made in frame_shade. If
                // 3 of 9 samples are opaque with red 210, the sums are red 70 and alpha 85, and 70
                // * 255 / 85 gives 210 again: full colour, one third opaque.
                out = (uint32_t(std::lround(a)) << 24) | (uint32_t(std::lround(acc[0] * 255 / a)) << 16) |
                      (uint32_t(std::lround(acc[1] * 255 / a)) << 8) |
                      uint32_t(std::lround(acc[2] * 255 / a));
            }
            img.pixels[size_t(py) * S + px] = out;
        }
    }
    return img;
}

// Cuts the rendered panel into the look's pieces; a look sharing another's fill leaves it out.
void frame_cut(cg_image& skin, const cg_image& f, const s_skin_frame& p, bool with_fill) {
    // e is where the far corner or edge begins in the panel. For a b of 10, the pieces start at 0,
    // 10 and 78 and the panel is 88 wide. The look given to frame_render must have the same b as
    // the frame passed here, or the cuts land in the wrong bands.
    const int b = p.b, e = b + TILE;
    image_copy_rect(skin, p.tl.x, p.tl.y, f, 0, 0, b, b);
    image_copy_rect(skin, p.tr.x, p.tr.y, f, e, 0, b, b);
    image_copy_rect(skin, p.bl.x, p.bl.y, f, 0, e, b, b);
    image_copy_rect(skin, p.br.x, p.br.y, f, e, e, b, b);
    image_copy_rect(skin, p.top.x, p.top.y, f, b, 0, TILE, b);
    image_copy_rect(skin, p.bottom.x, p.bottom.y, f, b, e, TILE, b);
    image_copy_rect(skin, p.left.x, p.left.y, f, 0, b, b, TILE);
    image_copy_rect(skin, p.right.x, p.right.y, f, e, b, b, TILE);
    if (with_fill) image_copy_rect(skin, p.fill.x, p.fill.y, f, b, b, TILE, TILE);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Cairo pieces
// ---------------------------------------------------------------------------------------------

void button(cairo_t* cr, const skin_theme& t, double x, double y, double w, double h, int state,
            const std::string& label = {}, double radius = 4) {
    // state is 0 for normal, 1 for pointed at and 2 for pressed, the order in which the callers'
    // arrays list the three places.
    const double lift = state == 1 ? 1.25 : (state == 2 ? 0.75 : 1.0);
    // The half-pixel offset centres the one-pixel outline on a pixel row, so it stays sharp, and
    // the reduced size keeps it inside the w by h piece. The same pattern recurs in the other
    // outlined pieces.
    path_round_rect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    // A pressed button swaps top and bottom colour, so the light seems to fall into it.
    add_stop(p, 0, hex_scale(state == 2 ? t.button_bottom : t.button_top, lift));
    add_stop(p, 1, hex_scale(state == 2 ? t.button_top : t.button_bottom, lift));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern since cairo_set_source, so dropping ours
    // here frees it once the source changes.
    cairo_pattern_destroy(p);
    set_hex(cr, state == 1 ? t.accent : t.button_border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // top highlight line
    cairo_move_to(cr, x + radius, y + 1.5);
    // The line lies in the pixel row just under the border and stops short by the radius at both
    // ends, which keeps it off the rounded corners.
    cairo_line_to(cr, x + w - radius, y + 1.5);
    set_hex(cr, 0xFFFFFF, state == 2 ? 0.08 : 0.25);
    cairo_stroke(cr);
    if (!label.empty()) {
        // The label of a pressed button moves one pixel right and down. Callers that draw an arrow
        // or icon on a button add the same offset themselves through (s == 2).
        const double off = state == 2 ? 1 : 0;
        text_centred(cr, "DejaVuSans-Bold.ttf", 11, label, x + w / 2 + off, y + h / 2 + 4 + off, w - 8,
                     state == 1 ? 0xFFFFFF : t.button_text, 1.0, 0x000000, 2);
    }
}

void field(cairo_t* cr, const skin_theme& t, double x, double y, double w, double h) {
    path_round_rect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 3);
    set_hex(cr, t.field);
    cairo_fill_preserve(cr);
    set_hex(cr, t.field_border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // A dark line below the upper border makes the field look recessed, the reverse of the light
    // line on buttons.
    cairo_move_to(cr, x + 2, y + 1.5);
    cairo_line_to(cr, x + w - 2, y + 1.5);
    set_hex(cr, 0x000000, 0.25);
    cairo_stroke(cr);
}

// Adds a triangle to the current path and paints nothing, so the caller must fill or stroke it,
// and may add several first. At angle 0 it points up; as y grows downwards, PI / 2 turns it right,
// PI down and -PI / 2 left.
void triangle(cairo_t* cr, double cx, double cy, double size, double angle) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, -size);
    cairo_line_to(cr, size * 0.95, size * 0.6);
    cairo_line_to(cr, -size * 0.95, size * 0.6);
    cairo_close_path(cr);
    // Cairo stores path points already transformed, so the triangle keeps its place and angle
    // after this restore.
    cairo_restore(cr);
}

// Paints the current path and uses it up. The line colour, the width and the round joins remain
// set afterwards, and some callers draw further strokes with them.
void fill_stroke(cairo_t* cr, uint32_t fill, uint32_t line, double width = 1.0) {
    set_hex(cr, fill);
    cairo_fill_preserve(cr);
    set_hex(cr, line);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Draws one 100 by 100 picture: 0 is the empty slot with a plus sign, 1 the default figure and 2
// the chosen one, with a thicker accent border and a cloak in the accent colour.
void avatar(cairo_t* cr, const skin_theme& t, double x, double y, int state) {
    path_round_rect(cr, x + 1, y + 1, 98, 98, 8);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + 100);
    add_stop(p, 0, hex_scale(t.body_a, state == 0 ? 0.7 : 1.1));
    add_stop(p, 1, hex_scale(t.body_b, 0.7));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, state == 2 ? t.accent : t.trim, state == 0 ? 0.5 : 1.0);
    cairo_set_line_width(cr, state == 2 ? 3 : 2);
    cairo_stroke(cr);
    if (state == 0) { // empty slot
        set_hex(cr, t.trim, 0.45);
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, x + 50, y + 32);
        cairo_line_to(cr, x + 50, y + 68);
        cairo_move_to(cr, x + 32, y + 50);
        cairo_line_to(cr, x + 68, y + 50);
        cairo_stroke(cr);
        return;
    }
    // hooded traveller
    const uint32_t cloak = state == 2 ? hex_mix(t.accent, 0x000000, 0.35) : hex_scale(t.icon, 0.55);
    // The figure is built from back to front: shoulders, hood, dark face opening, eyes. Each part
    // covers some of the one before, so the order matters.
    cairo_move_to(cr, x + 14, y + 97);
    cairo_curve_to(cr, x + 18, y + 62, x + 30, y + 52, x + 50, y + 50);
    cairo_curve_to(cr, x + 70, y + 52, x + 82, y + 62, x + 86, y + 97);
    cairo_close_path(cr);
    set_hex(cr, cloak);
    cairo_fill(cr);
    cairo_move_to(cr, x + 50, y + 14);
    cairo_curve_to(cr, x + 70, y + 16, x + 74, y + 40, x + 68, y + 62);
    cairo_line_to(cr, x + 32, y + 62);
    cairo_curve_to(cr, x + 26, y + 40, x + 30, y + 16, x + 50, y + 14);
    cairo_close_path(cr);
    set_hex(cr, hex_scale(cloak, 1.2));
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, x + 50, y + 42);
    // A unit circle scaled by 12 and 15 gives an oval 24 wide and 30 high. The scale is dropped
    // before filling, since the path already holds the stretched points.
    cairo_scale(cr, 12, 15);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_restore(cr);
    set_hex(cr, 0x0A0A10);
    cairo_fill(cr);
    set_hex(cr, state == 2 ? 0xFFE080 : 0xA0C8FF);
    cairo_arc(cr, x + 45, y + 42, 1.6, 0, 2 * PI);
    // Cairo joins the second arc to the first with a straight line. That line and the one closing
    // the path both run along y + 42, so they enclose no area and just the two dots are filled.
    cairo_arc(cr, x + 55, y + 42, 1.6, 0, 2 * PI);
    cairo_fill(cr);
}

// Small icon glyphs, drawn centred in a box of side `s`.
void icon(cairo_t* cr, const std::string& what, double x, double y, double s, uint32_t colour) {
    cairo_save(cr);
    cairo_translate(cr, x + s / 2, y + s / 2);
    // Glyphs are written in a 16 unit grid with the origin in the middle, so coordinates run from
    // -8 to 8 whatever the size. Line widths set below scale too: a width of 1 in an 18 pixel box
    // becomes 1.125 pixels.
    cairo_scale(cr, s / 16.0, s / 16.0);
    const uint32_t dark = 0x101010;
    if (what == "cards") {
        path_round_rect(cr, -6, -5, 8, 11, 1.5);
        fill_stroke(cr, hex_scale(colour, 0.7), dark);
        path_round_rect(cr, -2, -7, 8, 11, 1.5);
        fill_stroke(cr, colour, dark);
    } else if (what == "speech") {
        path_round_rect(cr, -7, -6, 14, 10, 3);
        cairo_move_to(cr, -3, 4);
        cairo_line_to(cr, -5, 7.5);
        cairo_line_to(cr, 1, 4);
        fill_stroke(cr, colour, dark);
    } else if (what == "info") {
        cairo_arc(cr, 0, 0, 7, 0, 2 * PI);
        fill_stroke(cr, colour, dark);
        text_centred(cr, "DejaVuSerif-Bold.ttf", 11, "i", 0, 4, 10, dark);
    } else if (what == "exchange") {
        cairo_set_line_width(cr, 2);
        set_hex(cr, colour);
        cairo_move_to(cr, -6, -3);
        cairo_line_to(cr, 5, -3);
        cairo_move_to(cr, 6, 3);
        cairo_line_to(cr, -5, 3);
        cairo_stroke(cr);
        // Both arrow heads go into one path and are filled together in the colour still set from
        // the shafts.
        triangle(cr, 5, -3, 3, PI / 2);
        triangle(cr, -5, 3, 3, -PI / 2);
        cairo_fill(cr);
    } else if (what == "cross") {
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        set_hex(cr, colour);
        cairo_move_to(cr, -5, -5);
        cairo_line_to(cr, 5, 5);
        cairo_move_to(cr, 5, -5);
        cairo_line_to(cr, -5, 5);
        cairo_stroke(cr);
    } else if (what == "star") {
        path_star(cr, 0, 0.5, 7.5, 3.2, 5, 0);
        fill_stroke(cr, colour, dark);
    } else if (what == "gear") {
        // Radii of 7.5 and 5.5 are close together, so the eight points look like the teeth of a
        // wheel and not like a star. The dark dot drawn over the centre makes the hub.
        path_star(cr, 0, 0, 7.5, 5.5, 8, 0);
        fill_stroke(cr, colour, dark);
        cairo_arc(cr, 0, 0, 2.5, 0, 2 * PI);
        set_hex(cr, dark);
        cairo_fill(cr);
    } else if (what == "moon") {
        cairo_arc(cr, 0, 0, 6.5, 0, 2 * PI);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 3, -2, 5.5, 2 * PI, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        fill_stroke(cr, colour, dark);
    } else if (what == "dot") {
        cairo_arc(cr, 0, 0, 3.5, 0, 2 * PI);
        fill_stroke(cr, colour, dark);
    } else if (what == "crown") {
        cairo_move_to(cr, -7, 5);
        cairo_line_to(cr, -7, -4);
        cairo_line_to(cr, -3.5, 0);
        cairo_line_to(cr, 0, -6);
        cairo_line_to(cr, 3.5, 0);
        cairo_line_to(cr, 7, -4);
        cairo_line_to(cr, 7, 5);
        cairo_close_path(cr);
        fill_stroke(cr, colour, dark);
    } else if (what == "shield") {
        cairo_move_to(cr, -6, -6);
        cairo_line_to(cr, 6, -6);
        cairo_curve_to(cr, 6, 2, 3, 5, 0, 7);
        cairo_curve_to(cr, -3, 5, -6, 2, -6, -6);
        cairo_close_path(cr);
        fill_stroke(cr, colour, dark);
    } else if (what == "sword") {
        cairo_set_line_width(cr, 2);
        set_hex(cr, colour);
        cairo_move_to(cr, -5, 5);
        cairo_line_to(cr, 6, -6);
        cairo_stroke(cr);
        cairo_move_to(cr, -6, 1);
        cairo_line_to(cr, -1, 6);
        cairo_stroke(cr);
    } else if (what == "globe") {
        cairo_arc(cr, 0, 0, 6.5, 0, 2 * PI);
        fill_stroke(cr, colour, dark);
        set_hex(cr, dark);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, -6.5, 0);
        cairo_line_to(cr, 6.5, 0);
        cairo_save(cr);
        // Squeezing the circle to 0.45 of its width gives the meridian. Undoing the scale before
        // the stroke keeps the line equally thick all round; stroking inside it would thin the
        // sides.
        cairo_scale(cr, 0.45, 1);
        cairo_arc(cr, 0, 0, 6.5, 0, 2 * PI);
        cairo_restore(cr);
        cairo_stroke(cr);
    } else if (what == "letter") {
        cairo_rectangle(cr, -7, -5, 14, 10);
        fill_stroke(cr, colour, dark);
        // The flap is stroked with the dark colour and the width that fill_stroke left behind, so
        // no colour is set here.
        cairo_move_to(cr, -7, -5);
        cairo_line_to(cr, 0, 1);
        cairo_line_to(cr, 7, -5);
        cairo_stroke(cr);
    } else if (what == "list") {
        set_hex(cr, colour);
        for (int i = 0; i < 3; ++i) {
            cairo_rectangle(cr, -7, -5 + 4.5 * i, 2.5, 2.5);
            cairo_rectangle(cr, -3, -5 + 4.5 * i, 10, 2.5);
        }
        cairo_fill(cr);
    }
    // Restoring also drops the line caps, joins and fill rule that single glyphs set, so they do
    // not reach the next piece. A name that matches no branch draws nothing and reports nothing.
    cairo_restore(cr);
}

// The closed shackle is a half circle whose ends meet the top of the body. The open one sits two
// pixels higher and stops at 1.8 PI, so its right end hangs at about y + 4, well above the body,
// which starts at y + 9.5.
void lock_mark(cairo_t* cr, const skin_theme& t, double x, double y, bool closed) {
    set_hex(cr, 0x202020);
    cairo_set_line_width(cr, 3.4);
    if (closed)
        cairo_arc(cr, x + 9.5, y + 9, 5, PI, 2 * PI);
    else
        cairo_arc(cr, x + 9.5, y + 7, 5, PI, 1.8 * PI);
    // The same arc is stroked twice, wide and dark first, then narrow and light, which leaves a
    // dark rim of 0.8 pixels on both sides. The body is painted afterwards and covers the
    // shackle's feet.
    cairo_stroke_preserve(cr);
    set_hex(cr, 0xC8C8D0);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    path_round_rect(cr, x + 2.5, y + 9.5, 14, 11, 2);
    fill_stroke(cr, closed ? t.accent : hex_scale(t.accent, 0.7), 0x201408);
    cairo_rectangle(cr, x + 8.5, y + 13, 2, 4);
    set_hex(cr, 0x201408);
    cairo_fill(cr);
}

void label_mark(cairo_t* cr, double x, double y, double w, double h, uint32_t colour,
                const std::string& text) {
    path_round_rect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 4);
    fill_stroke(cr, colour, hex_scale(colour, 0.4));
    text_centred(cr, "DejaVuSans-Bold.ttf", 10, text, x + w / 2, y + h / 2 + 3.5, w - 6, 0xFFFFFF, 1.0,
                 0x000000, 2);
}

void number_icon(cairo_t* cr, const skin_theme& t, double x, double y, double w, double h, int k) {
    text_centred(cr, "DejaVuSerif-Bold.ttf", 28, std::to_string(k), x + w / 2, y + h - 7, w, t.accent, 1.0,
                 0x100804, 3);
}

// Draws a 24 by 21 skill icon. kind 1 is passive and any other value gives the active bolt. A
// skill not yet learned is mixed heavily with grey, so a trace of its blue or orange still tells
// the two kinds apart.
void skill_icon(cairo_t* cr, double x, double y, int kind, bool learned) {
    const uint32_t base = kind == 1 ? 0x3A8AE0 : 0xE0602A;
    const uint32_t c = learned ? base : hex_mix(base, 0x808080, 0.8);
    path_round_rect(cr, x + 2.5, y + 1.5, 19, 18, 4);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + 21);
    add_stop(p, 0, hex_mix(c, 0xFFFFFF, 0.35));
    add_stop(p, 1, hex_scale(c, 0.55));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0x101010);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const uint32_t ink = learned ? 0xFFFFFF : 0xC8C8C8;
    if (kind == 1) { // passive: a rune shield
        cairo_move_to(cr, x + 7, y + 5);
        cairo_line_to(cr, x + 17, y + 5);
        cairo_curve_to(cr, x + 17, y + 12, x + 14, y + 15, x + 12, y + 17);
        cairo_curve_to(cr, x + 10, y + 15, x + 7, y + 12, x + 7, y + 5);
        cairo_close_path(cr);
        set_hex(cr, ink);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
    } else { // active: a lightning bolt
        cairo_move_to(cr, x + 14, y + 3);
        cairo_line_to(cr, x + 8, y + 11);
        cairo_line_to(cr, x + 12, y + 11);
        cairo_line_to(cr, x + 9, y + 18);
        cairo_line_to(cr, x + 16, y + 9);
        cairo_line_to(cr, x + 12, y + 9);
        cairo_close_path(cr);
        set_hex(cr, ink);
        cairo_fill(cr);
    }
}

void pointer_frame(cairo_t* cr, const skin_theme& t, double x, double y, int frame) {
    // The arrow moves out 6 pixels and back, so the last frame leads into the first without a
    // jump. The table has one entry per pointer frame; raising POINTER_FRAMES means extending it.
    static const double shift[4] = {0, 3, 6, 3};
    const double dx = x + 8 + shift[frame], cy = y + 22.5;
    // trailing sparkles
    for (int i = 0; i < 3; ++i) {
        // Taking off half the shift makes the sparkles travel half as far as the arrow. In frame 2
        // the arrow has moved 6 pixels and the sparkles 3, so they seem to trail behind.
        const double sx = dx - 2 + i * 8 - shift[frame] * 0.5;
        // Neighbouring sparkles sit on opposite sides of the arrow's axis, and each one changes
        // sides with every frame.
        path_star(cr, sx, cy + ((i + frame) % 2 ? -6 : 6), 2.5, 0.8, 4, 0);
        set_hex(cr, t.accent, 0.35 + 0.2 * i);
        cairo_fill(cr);
    }
    // At the largest shift the arrow spans x + 36 to x + 64, which leaves room for its outline in
    // the 70 pixel frame.
    cairo_move_to(cr, dx + 22, cy - 12);
    cairo_line_to(cr, dx + 50, cy);
    cairo_line_to(cr, dx + 22, cy + 12);
    cairo_line_to(cr, dx + 27, cy);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(dx + 22, cy - 12, dx + 50, cy + 12);
    add_stop(p, 0, 0xFFF4C8);
    add_stop(p, 0.5, t.accent);
    add_stop(p, 1, hex_scale(t.accent, 0.5));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0x1A1008);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

constexpr int POINTER_FRAMES = 4;
constexpr int POINTER_W = 70, POINTER_H = 45;
// Left edge of pointer frame i, with one free pixel between frames: 1, 72, 143 and 214. Drawing
// and skin_animation both use it, so the picture and the reported places agree.
int pointer_frame_x(int i) {
    return 1 + (POINTER_W + 1) * i;
}
constexpr int POINTER_Y = 1;

// The small animations in the skin's free corners: (x, y) of every frame, frame size, and the
// frame each place shows (an animation may show a frame twice, as the selection pulse does).
struct skin_strip {
    // Animation number, by which skin_animation finds the strip and draw_skin_strips picks the
    // drawing function.
    uint32_t id;
    int w, h;
    std::vector<std::pair<int32_t, int32_t>> places;
};
// The single table of places behind both draw_skin_strips and skin_animation. It is built anew on
// each call. A new strip needs an entry here and a case in draw_skin_strips, otherwise its frames
// are reported but stay unpainted.
std::vector<skin_strip> skin_strips() {
    std::vector<skin_strip> s;
    skin_strip sparkle{1002, 20, 20, {}}, spinner{1003, 20, 20, {}}, ring{1004, 38, 38, {}};
    skin_strip letter{1005, 20, 20, {}}, arrow{1006, 30, 20, {}}, pulse{1008, 38, 38, {}};
    for (int i = 0; i < 6; ++i)
        sparkle.places.push_back({124 + 21 * i, 473});
    // The three strips in row 473 follow one another: the sparkle frames end before 250, the
    // spinner runs from 254 to 421 and the letter starts at 424. Adding a frame to one of them
    // means moving its neighbour.
    for (int i = 0; i < 8; ++i)
        spinner.places.push_back({254 + 21 * i, 473});
    for (int i = 0; i < 5; ++i)
        ring.places.push_back({1 + 42 * i, 48});
    letter.places = {{424, 473}, {445, 473}};
    arrow.places = {{287, 2}, {318, 2}, {287, 23}, {318, 23}};
    // Reuses the ring's places, so the ring must be filled first. The list stops at 1 because
    // playback starts over at 0; ending on 0 would hold that frame for two steps.
    for (int i : {0, 1, 2, 3, 4, 3, 2, 1})
        pulse.places.push_back(ring.places[size_t(i)]);
    for (auto* a : {&sparkle, &spinner, &ring, &letter, &arrow, &pulse})
        s.push_back(*a);
    return s;
}

// 1002: a four-pointed sparkle that grows, turns and fades.
void sparkle_frame(cairo_t* cr, const skin_theme& t, double x, double y, int f) {
    // Size and glow both peak at frame 3. The tables hold six entries, matching the six places in
    // skin_strips, and f is not checked against them.
    static const double size[6] = {5, 6.5, 8, 9.5, 7.5, 5.5};
    static const double glow[6] = {0.5, 0.65, 0.85, 1.0, 0.8, 0.6};
    const double cx = x + 10, cy = y + 10;
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 9.5);
    add_stop(halo, 0, 0xFFF4C8, 0.55 * glow[f]);
    add_stop(halo, 1, t.accent, 0);
    cairo_set_source(cr, halo);
    cairo_arc(cr, cx, cy, 9.5, 0, 6.2832);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);
    path_star(cr, cx, cy, size[f], size[f] * 0.28, 4, f * 0.2);
    set_hex(cr, hex_mix(t.accent, 0xFFFFFF, 0.5), glow[f]);
    cairo_fill(cr);
}

// 1003: eight dots in a ring, the bright one going round.
void spinner_frame(cairo_t* cr, const skin_theme& t, double x, double y, int f) {
    for (int k = 0; k < 8; ++k) {
        // Dot 0 stands at the top and the others follow clockwise in steps of 45 degrees.
        const double a = k * 3.14159265 / 4 - 3.14159265 / 2;
        // The number of steps since dot k was the bright one. Adding 8 keeps the remainder from
        // going negative: in frame 0, dot 7 gets age 1. Opacity drops by 0.12 per step, and age 7
        // would give 0.16, which the lower limit raises to 0.2.
        const int age = (f - k + 8) % 8;
        cairo_arc(cr, x + 10 + 7 * std::cos(a), y + 10 + 7 * std::sin(a), age == 0 ? 2.3 : 1.8, 0, 6.2832);
        set_hex(cr, age == 0 ? 0xFFF4C8 : t.accent, std::max(0.2, 1.0 - age * 0.12));
        cairo_fill(cr);
    }
}

// 1004: a golden ring that swells and glows (the turn mark); 1008 plays it back and forth.
void ring_frame(cairo_t* cr, const skin_theme& t, double x, double y, int f) {
    // The radius grows from 11 in frame 0 to 17.4 in frame 4.
    const double cx = x + 19, cy = y + 19, r = 11 + 1.6 * f;
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, r - 4, cx, cy, r + 5);
    // The glow is clear at both ends and strongest halfway, at r + 0.5, so it hugs the ring and
    // leaves the centre of the mark see-through.
    add_stop(halo, 0, t.accent, 0);
    add_stop(halo, 0.5, t.accent, 0.25 + 0.1 * f);
    add_stop(halo, 1, t.accent, 0);
    cairo_set_source(cr, halo);
    cairo_arc(cr, cx, cy, r + 5, 0, 6.2832);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);
    cairo_arc(cr, cx, cy, r, 0, 6.2832);
    set_hex(cr, 0x1A1008, 0.8);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke_preserve(cr);
    set_hex(cr, hex_mix(t.accent, 0xFFFFFF, 0.1 * f));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (int k = 0; k < 4; ++k) {
        // The four sparks start a quarter turn apart and advance by 0.15 radians per frame along
        // the ring.
        const double a = k * 3.14159265 / 2 + f * 0.15;
        path_star(cr, cx + r * std::cos(a), cy + r * std::sin(a), 2.6, 0.9, 4, 0);
        set_hex(cr, 0xFFF4C8);
        cairo_fill(cr);
    }
}

// 1005: a sealed letter whose seal lights up (a message waits).
void letter_frame(cairo_t* cr, const skin_theme& t, double x, double y, int f) {
    path_round_rect(cr, x + 2.5, y + 5.5, 15, 11, 1.5);
    fill_stroke(cr, f ? 0xF4ECD4 : 0xD8CCAA, 0x3A2A14);
    cairo_move_to(cr, x + 2.5, y + 6);
    cairo_line_to(cr, x + 10, y + 12);
    cairo_line_to(cr, x + 17.5, y + 6);
    set_hex(cr, 0x3A2A14);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Frame 0 shows the dull letter, frame 1 the lit one. The glow goes on before the seal, so the
    // seal stays crisp on top of it.
    if (f) {
        cairo_pattern_t* halo = cairo_pattern_create_radial(x + 10, y + 12, 0, x + 10, y + 12, 7);
        add_stop(halo, 0, t.accent, 0.8);
        add_stop(halo, 1, t.accent, 0);
        cairo_set_source(cr, halo);
        cairo_arc(cr, x + 10, y + 12, 7, 0, 6.2832);
        cairo_fill(cr);
        cairo_pattern_destroy(halo);
    }
    cairo_arc(cr, x + 10, y + 12, 2.6, 0, 6.2832);
    fill_stroke(cr, f ? 0xE83A2A : 0x8A2418, 0x3A1008);
}

// 1006: a down arrow that bobs (scroll down, more below).
void arrow_frame(cairo_t* cr, const skin_theme& t, double x, double y, int f) {
    // The lowest position puts the tip at y + 18, which leaves room for the outline within the 20
    // pixel frame.
    static const double dy[4] = {0, 2, 4, 2};
    const double cx = x + 15, top = y + 3 + dy[f];
    cairo_move_to(cr, cx - 9, top);
    cairo_line_to(cr, cx + 9, top);
    cairo_line_to(cr, cx, top + 11);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx, top, cx, top + 11);
    add_stop(p, 0, 0xFFF4C8);
    add_stop(p, 1, hex_scale(t.accent, 0.7));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0x1A1008);
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void draw_skin_strips(cairo_t* cr, const skin_theme& t) {
    for (const skin_strip& a : skin_strips()) {
        if (a.id == 1008) continue; // shows the frames of 1004
        for (size_t i = 0; i < a.places.size(); ++i) {
            const double x = a.places[i].first, y = a.places[i].second;
            cairo_save(cr);
            // Clipping keeps a frame inside its own place. The largest ring needs it: its glow
            // reaches 22.4 pixels from a centre that is 19 pixels from the edges, and would
            // otherwise spill towards neighbouring pieces.
            cairo_rectangle(cr, x, y, a.w, a.h);
            cairo_clip(cr);
            // The position in places serves as the frame number. This holds for the strips drawn
            // here because each lists its frames once and in order; a strip that repeats places
            // has to be skipped as 1008 is.
            const int f = int(i);
            switch (a.id) {
            case 1002:
                sparkle_frame(cr, t, x, y, f);
                break;
            case 1003:
                spinner_frame(cr, t, x, y, f);
                break;
            case 1004:
                ring_frame(cr, t, x, y, f);
                break;
            case 1005:
                letter_frame(cr, t, x, y, f);
                break;
            case 1006:
                arrow_frame(cr, t, x, y, f);
                break;
            default:
                break;
            }
            cairo_restore(cr);
        }
    }
}

void draw_skin(cairo_t* cr, const skin_theme& t) {
    // ---- gauges
    auto gauge_frame = [&](double x, double y, double w) {
        path_round_rect(cr, x + 0.5, y + 0.5, w - 1, 14, 6);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + 15);
        add_stop(p, 0, hex_scale(t.body_a, 1.2));
        add_stop(p, 1, t.body_b);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        set_hex(cr, t.trim);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, x + 7, y + 3, w - 14, 9); // track under the fill
        set_hex(cr, 0x05070A);
        cairo_fill(cr);
    };
    gauge_frame(SKIN_GAUGE_FRAME.x, SKIN_GAUGE_FRAME.y, SKIN_GAUGE_FRAME.w);
    gauge_frame(SKIN_GAUGE_FRAME_SMALL.x, SKIN_GAUGE_FRAME_SMALL.y, SKIN_GAUGE_FRAME_SMALL.w);
    auto gauge_fill = [&](const s_skin_rect& r, uint32_t c) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
        add_stop(p, 0, hex_mix(c, 0xFFFFFF, 0.45));
        add_stop(p, 0.5, c);
        add_stop(p, 1, hex_scale(c, 0.6));
        cairo_set_source(cr, p);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    gauge_fill(SKIN_GAUGE_FILL, t.gauge_fill);
    gauge_fill(SKIN_GAUGE_FILL_ALT, t.gauge_fill_alt);
    gauge_fill(SKIN_GAUGE_FILL_FULL, t.gauge_full);
    icon(cr, "star", SKIN_GAUGE_ICON_STAR.x, SKIN_GAUGE_ICON_STAR.y, 15, t.gauge_full);
    const s_skin_rect& rune = SKIN_GAUGE_ICON_RUNE; // rune stone of the style-2 gauge
    path_star(cr, rune.x + 8, rune.y + 7.5, 7, 2.8, 4, 0);
    fill_stroke(cr, t.gauge_fill_alt, 0x101010);

    // ---- separator: 3x3 end and a 3-pixel body
    const s_skin_rect &end = SKIN_SEPARATOR_END, &body = SKIN_SEPARATOR_BODY;
    cairo_rectangle(cr, end.x, end.y, end.w, end.h);
    set_hex(cr, t.trim);
    cairo_fill(cr);
    cairo_rectangle(cr, body.x, body.y, body.w, 1);
    set_hex(cr, hex_scale(t.trim, 1.2));
    cairo_fill(cr);
    cairo_rectangle(cr, body.x, body.y + 1, body.w, 1);
    set_hex(cr, t.trim);
    cairo_fill(cr);
    cairo_rectangle(cr, body.x, body.y + 2, body.w, 1);
    set_hex(cr, hex_scale(t.trim, 0.45));
    cairo_fill(cr);
    cairo_rectangle(cr, end.x + 0.5, end.y + 0.5, 2, 2);
    set_hex(cr, 0xFFFFFF, 0.5);
    cairo_fill(cr);

    // ---- three-state pictures (character picture: empty slot, default, chosen)
    for (int i = 0; i < 3; ++i)
        avatar(cr, t, skin_tristate(i).x, skin_tristate(i).y, i);

    // ---- row marks: no-guild mark and access levels 3, 2, 1
    const char* marks[4] = {"dot", "crown", "shield", "star"};
    const uint32_t mark_colours[4] = {0x909090, 0xF04040, 0x50A0F0, 0x60D060};
    for (int i = 0; i < 4; ++i)
        icon(cr, marks[i], skin_row_mark(i).x, skin_row_mark(i).y, 16, mark_colours[i]);

    // ---- close box
    const s_skin_point close_states[3] = {SKIN_CLOSE_BOX.normal, SKIN_CLOSE_BOX.hover,
                                          SKIN_CLOSE_BOX.pressed};
    for (int s = 0; s < 3; ++s) {
        const double x = close_states[s].x, y = close_states[s].y;
        path_round_rect(cr, x + 0.5, y + 0.5, 12, 12, 2);
        fill_stroke(cr, s == 1 ? 0xC03030 : (s == 2 ? 0x701818 : 0x902424), 0x200404);
        set_hex(cr, 0xFFFFFF);
        cairo_set_line_width(cr, 1.6);
        const double o = s == 2 ? 0.5 : 0;
        cairo_move_to(cr, x + 3.5 + o, y + 4 + o);
        cairo_line_to(cr, x + 9.5 + o, y + 10 + o);
        cairo_move_to(cr, x + 9.5 + o, y + 4 + o);
        cairo_line_to(cr, x + 3.5 + o, y + 10 + o);
        cairo_stroke(cr);
    }

    // ---- menu marker 26x30 (points right)
    const s_skin_rect& marker = SKIN_MENU_MARKER;
    cairo_move_to(cr, marker.x + 2, marker.y + 2);
    cairo_line_to(cr, marker.x + 24, marker.y + 15);
    cairo_line_to(cr, marker.x + 2, marker.y + 28);
    cairo_line_to(cr, marker.x + 7, marker.y + 15);
    cairo_close_path(cr);
    fill_stroke(cr, t.accent, 0x1A1008, 1.5);

    // ---- push buttons 70x25: OK, accept, refuse/cancel, send
    auto states = [](const s_skin_button& b) {
        return std::array<s_skin_point, 3>{b.normal, b.hover, b.pressed};
    };
    const s_skin_button* pushes[4] = {&SKIN_BUTTON_OK, &SKIN_BUTTON_ACCEPT, &SKIN_BUTTON_REFUSE,
                                      &SKIN_BUTTON_SEND};
    const char* labels[4] = {"OK", "Accepter", "Annuler", "Envoyer"};
    for (int b = 0; b < 4; ++b)
        for (int s = 0; s < 3; ++s)
            button(cr, t, states(*pushes[b])[s].x, states(*pushes[b])[s].y, pushes[b]->w, pushes[b]->h, s,
                   labels[b]);

    // ---- scroll bar: buttons 20x22, thumb 20x20 (normal, held), track 2x10
    for (int s = 0; s < 3; ++s) {
        for (int dir = 0; dir < 2; ++dir) {
            const s_skin_point at = states(dir ? SKIN_SCROLL_DOWN : SKIN_SCROLL_UP)[s];
            const double x = at.x, y = at.y;
            button(cr, t, x, y, SKIN_SCROLL_UP.w, SKIN_SCROLL_UP.h, s, {}, 3);
            triangle(cr, x + 10 + (s == 2), y + 11.5 + (s == 2), 4.5, dir ? PI : 0);
            set_hex(cr, s == 1 ? 0xFFFFFF : t.button_text);
            cairo_fill(cr);
        }
    }
    for (int held = 0; held < 2; ++held) {
        const s_skin_rect& thumb = held ? SKIN_SCROLL_THUMB_HELD : SKIN_SCROLL_THUMB;
        const double x = thumb.x, y = thumb.y;
        path_round_rect(cr, x + 0.5, y + 0.5, 19, 19, 5);
        cairo_pattern_t* p = cairo_pattern_create_radial(x + 6, y + 6, 1, x + 10, y + 10, 14);
        add_stop(p, 0, hex_mix(t.accent, 0xFFFFFF, held ? 0.5 : 0.2));
        add_stop(p, 1, hex_scale(t.accent, held ? 0.8 : 0.55));
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        set_hex(cr, 0x100804);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (int g = -1; g <= 1; ++g) {
            cairo_move_to(cr, x + 5, y + 10.5 + 3 * g);
            cairo_line_to(cr, x + 15, y + 10.5 + 3 * g);
        }
        set_hex(cr, 0x000000, 0.45);
        cairo_stroke(cr);
    }
    const s_skin_rect& track = SKIN_SCROLL_TRACK;
    cairo_rectangle(cr, track.x, track.y, 1, track.h);
    set_hex(cr, hex_scale(t.trim, 0.5));
    cairo_fill(cr);
    cairo_rectangle(cr, track.x + 1, track.y, 1, track.h);
    set_hex(cr, hex_scale(t.trim, 0.3));
    cairo_fill(cr);

    // ---- edit fields
    for (const s_skin_rect& f : {SKIN_FIELD_CHAT, SKIN_FIELD_FORM})
        field(cr, t, f.x, f.y, f.w, f.h);

    // ---- big buttons and tab slots 99x25: normal, hover, pressed (selected and pointed at), selected
    for (int s = 0; s < 4; ++s) {
        const int state = s == 3 ? 0 : s;
        const s_skin_point at =
            s == 3 ? s_skin_point{SKIN_TAB_SELECTED.x, SKIN_TAB_SELECTED.y} : states(SKIN_BUTTON_BIG)[s];
        const double x = at.x, y = at.y;
        button(cr, t, x, y, SKIN_BUTTON_BIG.w, SKIN_BUTTON_BIG.h, state);
        if (s >= 2) { // the selected tab carries an accent underline
            cairo_rectangle(cr, x + 4, y + 21, 91, 2);
            set_hex(cr, t.accent);
            cairo_fill(cr);
        }
    }
    // tab arrows 24x25
    for (int s = 0; s < 3; ++s) {
        for (int dir = 0; dir < 2; ++dir) {
            const s_skin_point at = states(dir ? SKIN_TAB_RIGHT : SKIN_TAB_LEFT)[s];
            const double x = at.x, y = at.y;
            button(cr, t, x, y, SKIN_TAB_LEFT.w, SKIN_TAB_LEFT.h, s, {}, 4);
            triangle(cr, x + 12 + (s == 2), y + 12.5 + (s == 2), 5, dir ? PI / 2 : -PI / 2);
            set_hex(cr, s == 1 ? 0xFFFFFF : t.button_text);
            cairo_fill(cr);
        }
    }
    // more-tabs mark 29x21
    for (int i = 0; i < 2; ++i) {
        triangle(cr, SKIN_TAB_MORE.x + 10 + 8 * i, SKIN_TAB_MORE.y + 10.5, 5.5, PI / 2);
        fill_stroke(cr, t.accent, 0x100804);
    }
    // tab icons 15x14 of the five channel kinds (1 to 5)
    const char* tab_icons[6] = {nullptr, "globe", "sword", "crown", "shield", "star"};
    for (int k = 1; k < 6; ++k) {
        const s_skin_rect at = skin_tab_icon(k);
        icon(cr, tab_icons[k], at.x, at.y, 14.5, t.icon);
    }
    {
        // A private tab writes its label where the channel tabs have their icon: its piece is the
        // slot's own background at that place (the icon's offset in the slot), so the name reads
        // cleanly on it.
        const s_skin_rect p = SKIN_TAB_ICON_PRIVATE;
        cairo_surface_t* target = cairo_get_target(cr);
        cairo_surface_flush(target);
        cairo_surface_t* patch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.w, p.h);
        cairo_t* pc = cairo_create(patch);
        cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(pc, target, -(SKIN_BUTTON_BIG.normal.x + 7),
                                 -(SKIN_BUTTON_BIG.normal.y + 6));
        cairo_paint(pc);
        cairo_destroy(pc);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, patch, p.x, p.y);
        cairo_rectangle(cr, p.x, p.y, p.w, p.h);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(patch);
    }

    // ---- popup menu icons 18x18, icons 1 to 8
    const char* popup_icons[8] = {"cards", "speech", "info", "exchange", "cross", "star", "gear", "moon"};
    for (int k = 0; k < SKIN_POPUP_ICONS; ++k)
        icon(cr, popup_icons[k], skin_popup_icon(k + 1).x, skin_popup_icon(k + 1).y, 18, t.icon);

    // ---- lobby button bar 28x23, three states
    for (int s = 0; s < 3; ++s) {
        const s_skin_point at = states(SKIN_LOBBY_BUTTON)[s];
        button(cr, t, at.x, at.y, SKIN_LOBBY_BUTTON.w, SKIN_LOBBY_BUTTON.h, s, {}, 4);
        icon(cr, "list", at.x + 6 + (s == 2), at.y + 4 + (s == 2), 16, s == 1 ? 0xFFFFFF : t.button_text);
    }

    // ---- table tile marks
    const s_skin_rect &full = SKIN_TABLE_FULL, &playing = SKIN_TABLE_PLAYING;
    label_mark(cr, full.x, full.y, full.w, full.h, 0xA03020, "PLEIN");
    label_mark(cr, playing.x, playing.y, playing.w, playing.h, 0x2A8A3A, "EN JEU");
    lock_mark(cr, t, SKIN_LOCK_OPEN.x, SKIN_LOCK_OPEN.y, false);
    lock_mark(cr, t, SKIN_LOCK_CLOSED.x, SKIN_LOCK_CLOSED.y, true);
    // team mark 23x16: two shields side by side
    icon(cr, "shield", SKIN_TEAM_MARK.x, SKIN_TEAM_MARK.y, 15, 0x5A8AD0);
    icon(cr, "shield", SKIN_TEAM_MARK.x + 8, SKIN_TEAM_MARK.y + 1, 15, 0xD05A4A);
    // room team badges 36x38: a shield in the team's colour with its number
    for (int k = 0; k < 2; ++k) {
        const s_skin_rect& b = SKIN_TEAM_BADGES[k];
        icon(cr, "shield", b.x + 3, b.y + 4, 30, k == 0 ? 0x5A8AD0 : 0xD05A4A);
        text_centred(cr, "DejaVuSans-Bold.ttf", 13, k == 0 ? "1" : "2", b.x + 18, b.y + 25, 14, 0xFFFFFF, 1.0,
                     0x101010, 2.0);
    }
    // table numbers 1 to 8
    for (int k = 0; k < 8; ++k) {
        const s_skin_rect& n = SKIN_TABLE_NUMBERS[k];
        number_icon(cr, t, n.x, n.y, n.w, n.h, k + 1);
    }

    // ---- skill icons 24x21 (learned at row 375, not yet learned at column 38) and notice icons
    skill_icon(cr, SKIN_SKILL_PASSIVE.x, SKIN_SKILL_PASSIVE.y, 1, true);
    skill_icon(cr, SKIN_SKILL_ACTIVE.x, SKIN_SKILL_ACTIVE.y, 2, true);
    skill_icon(cr, SKIN_SKILL_PASSIVE_LOCKED.x, SKIN_SKILL_PASSIVE_LOCKED.y, 1, false);
    skill_icon(cr, SKIN_SKILL_ACTIVE_LOCKED.x, SKIN_SKILL_ACTIVE_LOCKED.y, 2, false);
    // skill the player does not have: an empty socket
    const s_skin_rect& socket = SKIN_SKILL_NOT_OWNED;
    path_round_rect(cr, socket.x + 2.5, socket.y + 1.5, 19, 18, 4);
    set_hex(cr, 0x000000, 0.45);
    cairo_fill_preserve(cr);
    set_hex(cr, 0x707070);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    text_centred(cr, "DejaVuSans-Bold.ttf", 11, "?", socket.x + 12, socket.y + 15, 12, 0x909090);
    const s_skin_rect &warning = SKIN_NOTICE_ICONS[2], &question = SKIN_NOTICE_ICONS[3];
    triangle(cr, warning.x + 11.5, warning.y + 14, 11, 0); // notice 3: warning
    fill_stroke(cr, 0xF0C030, 0x301800, 1.2);
    text_centred(cr, "DejaVuSans-Bold.ttf", 12, "!", warning.x + 11.5, warning.y + 20, 10, 0x201000);
    cairo_arc(cr, question.x + 11.5, question.y + 12.5, 10.5, 0, 2 * PI); // notice 4: question
    fill_stroke(cr, 0x3A7AD0, 0x081830, 1.2);
    text_centred(cr, "DejaVuSans-Bold.ttf", 14, "?", question.x + 11.5, question.y + 17.5, 14, 0xFFFFFF);
    // card information marks 21x20
    path_star(cr, SKIN_CARD_INFO_MARK.x + 10.5, SKIN_CARD_INFO_MARK.y + 10.5, 9, 4, 5, 0);
    fill_stroke(cr, t.accent, 0x1A1008);

    // ---- card grid: copy-count digits 9x11, hover frame 28x28, cells 28x28 by category
    for (int d = 0; d < 10; ++d)
        text_centred(cr, "DejaVuSans-Bold.ttf", 10, std::to_string(d), skin_grid_digit(d).x + 4.5,
                     skin_grid_digit(d).y + 9, skin_grid_digit(d).w, 0xFFFFFF, 1.0, 0x000000, 2.2);
    path_round_rect(cr, SKIN_GRID_HOVER.x + 1, SKIN_GRID_HOVER.y + 1, 26, 26, 4);
    set_hex(cr, 0xFFF0A0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (int layer = 0; layer < 2; ++layer) {
        for (int c = 0; c < 8; ++c) {
            const s_skin_rect cell = skin_grid_cell(c, layer == 1);
            const double x = cell.x, y = cell.y;
            const uint32_t col = c == 0 ? 0x2A2E38 : category_colour(c);
            if (layer == 1 && c != 0) { // several copies: a second card peeks out behind
                path_round_rect(cr, x + 5.5, y + 0.5, 21, 25, 3);
                fill_stroke(cr, hex_scale(col, 0.6), 0x080808);
            }
            path_round_rect(cr, x + 1.5, y + 2.5, 21, 25, 3);
            cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + 24, y + 28);
            add_stop(p, 0, hex_mix(col, 0xFFFFFF, c == 0 ? 0.05 : 0.35));
            add_stop(p, 1, hex_scale(col, 0.6));
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
            set_hex(cr, c == 0 ? 0x50586A : 0x080808);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (c != 0) {
                path_star(cr, x + 12, y + 15, 5, 2.2, 5, 0);
                set_hex(cr, 0xFFFFFF, 0.75);
                cairo_fill(cr);
            }
        }
    }

    // ---- pointer animation frames
    for (int i = 0; i < POINTER_FRAMES; ++i)
        pointer_frame(cr, t, pointer_frame_x(i), POINTER_Y, i);
    draw_skin_strips(cr, t);
}

// Bubble extras: title tab and the four tails, in the bubble's own colours.
void draw_bubble_extras(cairo_t* cr, const skin_theme& t) {
    const s_skin_rect& tab = SKIN_BUBBLE_TAB;
    path_round_rect(cr, tab.x + 0.5, tab.y + 0.5, tab.w - 1, tab.h - 1, 3);
    fill_stroke(cr, t.accent, hex_scale(t.accent, 0.4));
    for (int look = 0; look < 4; ++look) {
        const double x = SKIN_BUBBLE_TAILS[look].x, y = SKIN_BUBBLE_TAILS[look].y;
        // Tails 0 and 1 hang below the bubble, 2 and 3 stand above it; even ones lean left and odd
        // ones right. Number 3 is thus above with its tip to the right.
        const bool below = look < 2;
        const bool left = look % 2 == 0;
        cairo_save(cr);
        // The clip keeps the outline inside the tail's square, so it cannot run into the pieces
        // beside it.
        cairo_rectangle(cr, x, y, SKIN_BUBBLE_TAIL_SIZE, SKIN_BUBBLE_TAIL_SIZE);
        cairo_clip(cr);
        const double tipx = left ? x + 3 : x + 16;
        if (below) {
            // The piece hangs 12 pixels into the frame; its top rows lie in the fill, so the
            // tail opens the border instead of ending on it.
            cairo_move_to(cr, x + 4, y + 3);
            cairo_line_to(cr, tipx, y + 18);
            cairo_line_to(cr, x + 15, y + 3);
        } else {
            cairo_move_to(cr, x + 4, y + 20);
            cairo_line_to(cr, tipx, y + 1);
            cairo_line_to(cr, x + 15, y + 20);
        }
        set_hex(cr, t.bubble_fill);
        // The path is left open on purpose of its shape: filling closes it, but the stroke draws
        // just the two slanted sides, so no line crosses the mouth where the tail meets the
        // bubble.
        cairo_fill_preserve(cr);
        set_hex(cr, t.bubble_trim);
        cairo_set_line_width(cr, 1.3);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// Panel title bar, 12 high: left end 18, middle 68 (tiled), right end 18.
cg_image title_bar(const skin_theme& t) {
    // The bar is drawn in one go, 104 pixels wide, and cut into three by art_skin. The rounded
    // ends have radius 5 and fit inside the 18 pixel end pieces, and the shading is vertical, so
    // the middle piece has equal columns and tiles cleanly.
    art_canvas c = canvas_make(18 + TILE + 18, 12);
    path_round_rect(c.cr, 0.5, 0.5, 18 + TILE + 17, 11, 5);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 12);
    add_stop(p, 0, hex_mix(t.accent, 0xFFFFFF, 0.3));
    add_stop(p, 1, hex_scale(t.accent, 0.55));
    cairo_set_source(c.cr, p);
    cairo_fill_preserve(c.cr);
    cairo_pattern_destroy(p);
    set_hex(c.cr, hex_scale(t.accent, 0.3));
    cairo_set_line_width(c.cr, 1);
    cairo_stroke(c.cr);
    return canvas_finish(c);
}

} // namespace

// Builds the picture in two stages: the frame pieces are computed pixel by pixel into out, then
// copied to a Cairo canvas on which the rest is drawn. An unknown theme returns false and leaves
// out as it was.
bool art_skin(const cg_art_context&, std::string_view theme, cg_image& out) {
    const skin_theme* t = theme == "normal" ? &NORMAL : (theme == "classique" ? &CLASSIQUE : nullptr);
    if (!t) return false;
    out = image_make(SKIN, SKIN);

    // The bubble's label stands 8 pixels in, the titled window's and panel's texts 10 to 13: their
    // borders stay inside that. The inset keeps its deep border (no dialog writes on it).
    const frame_look bubble = {.b = SKIN_FRAME_BUBBLE.b,
                               .border = 7,
                               .radius = 9,
                               .outline = 0x000000,
                               .trim = t->bubble_trim,
                               .body_a = t->bubble_body,
                               .body_b = hex_scale(t->bubble_body, 0.75),
                               .inner = hex_scale(t->bubble_fill, 0.7),
                               .fill = t->bubble_fill,
                               .sunken = false,
                               .fill_alpha = 0.9};
    // These looks are filled in by position, so reordering the fields of frame_look would swap
    // colours here without an error.
    const frame_look titled = {SKIN_FRAME_TITLED.b, 10,       7,       t->outline, t->trim, t->body_a,
                               t->body_b,           t->inner, t->fill, false,      0.92};
    // fill and fill_alpha must stay equal to those of titled, because the panel's edges are shown
    // around the titled window's fill tile. The pattern starts at the tile's corner, so it does
    // not depend on b.
    const frame_look panel = {SKIN_FRAME_PANEL.b, 10,       6,       t->outline, t->trim, t->body_a,
                              t->body_b,          t->inner, t->fill, false,      0.92};
    // border equals b here, so there is no band of plain fill, and the opaque border runs right up
    // to the translucent tile.
    const frame_look inset = {SKIN_FRAME_INSET.b,
                              SKIN_FRAME_INSET.b,
                              5,
                              t->outline,
                              hex_scale(t->trim, 0.8),
                              t->inset_body,
                              hex_scale(t->inset_body, 0.7),
                              t->inner,
                              t->inset_fill,
                              true,
                              0.85};

    frame_cut(out, frame_render(bubble), SKIN_FRAME_BUBBLE, true);
    frame_cut(out, frame_render(titled), SKIN_FRAME_TITLED, true);
    // the panel look shares the titled window's fill
    frame_cut(out, frame_render(panel), SKIN_FRAME_PANEL, false);
    frame_cut(out, frame_render(inset), SKIN_FRAME_INSET, true);
    const cg_image bar = title_bar(*t);
    const s_skin_rect &left = SKIN_TITLEBAR_LEFT, &middle = SKIN_TITLEBAR_MIDDLE,
                      &right = SKIN_TITLEBAR_RIGHT;
    image_copy_rect(out, left.x, left.y, bar, 0, 0, left.w, left.h);
    image_copy_rect(out, middle.x, middle.y, bar, left.w, 0, middle.w, middle.h);
    // The source offsets are sums of the piece widths, so the three widths in skin.h must add up
    // to the bar's 104 pixels.
    image_copy_rect(out, right.x, right.y, bar, left.w + middle.w, 0, right.w, right.h);

    // Cairo pieces are drawn on a canvas holding the frame pieces, so nothing is lost between them.
    art_canvas c = canvas_make(SKIN, SKIN);
    {
        // Copy the frame pieces in (premultiplying), then draw the rest over them.
        unsigned char* data = cairo_image_surface_get_data(c.surface);
        // The stride is in bytes and may exceed the width times 4, so rows are stepped through the
        // byte pointer and not through a uint32_t one.
        const int stride = cairo_image_surface_get_stride(c.surface);
        // Cairo needs a flush before its pixels are touched directly and a mark_dirty after, or it
        // may work from stale contents.
        cairo_surface_flush(c.surface);
        for (int y = 0; y < SKIN; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
            for (int x = 0; x < SKIN; ++x) {
                const uint32_t p = out.pixels[size_t(y) * SKIN + x];
                const uint32_t a = p >> 24;
                // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 =
                // 100. Alpha 255 returns v unchanged and alpha 0 gives 0.
                auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
                row[x] = (a << 24) | (pm((p >> 16) & 255) << 16) | (pm((p >> 8) & 255) << 8) | pm(p & 255);
            }
        }
        cairo_surface_mark_dirty(c.surface);
    }
    draw_skin(c.cr, *t);
    draw_bubble_extras(c.cr, *t);
    // Replaces the frame-only picture in out with the finished one, which already contains those
    // frames.
    out = canvas_finish(c);
    return true;
}

bool skin_animation(uint32_t id, cg_animation& out) {
    // out is cleared before the lookup, so after a false result it holds the requested id and no
    // frames.
    out = {};
    out.id = id;
    // The pointer is not part of skin_strips; its places come from the same constants that
    // draw_skin uses.
    if (id == 1001) {
        out.width = POINTER_W;
        out.height = POINTER_H;
        for (int i = 0; i < POINTER_FRAMES; ++i)
            out.frames.push_back({pointer_frame_x(i), POINTER_Y});
        return true;
    }
    for (const skin_strip& a : skin_strips()) {
        if (a.id != id) continue;
        out.width = uint32_t(a.w);
        out.height = uint32_t(a.h);
        // Places are handed over in playing order, repeats included: 1008 yields eight entries
        // with x at 1, 43, 85, 127, 169, 127, 85 and 43.
        out.frames = a.places;
        return true;
    }
    return false;
}
