// The window's own pictures: the "Pointer" mouse cursor (a gold arrow with its hot spot at the tip)
// and the application icon (the title logo's gold star and "V" on a card in the game's navy and gold),
// drawn for each size desktops ask for rather than scaled from one. Called by the catalogue builder
// (recipes "cursor" and "icon SIZE") and by contentgen's --icon option for the desktop entry's PNG.
#include "art_common.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

// The arrow's outline in a 32x32 box, tip first; the tip is the hot spot.
constexpr double ARROW[][2] = {{1.5, 1.5},   {1.5, 23.5},  {7.0, 18.5}, {11.0, 27.5},
                               {15.0, 25.8}, {11.2, 17.2}, {18.5, 17.2}};
constexpr int POINTER_SIZE = 32;
constexpr int POINTER_HOT_X = 1, POINTER_HOT_Y = 1;

void path_arrow(cairo_t* cr, double dx, double dy) {
    cairo_new_path(cr);
    for (const auto& p : ARROW)
        cairo_line_to(cr, p[0] + dx, p[1] + dy);
    cairo_close_path(cr);
}

} // namespace

cg_cursor art_pointer(const cg_art_context&) {
    art_canvas c = canvas_make(POINTER_SIZE, POINTER_SIZE);
    cairo_t* cr = c.cr;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A soft shadow down and right, so the arrow reads on light and dark scenes alike.
    path_arrow(cr, 1.5, 1.5);
    set_hex(cr, 0x000000, 0.35);
    cairo_fill(cr);
    // Gold body lit from the top left, with the dark outline of the game's gold lettering.
    path_arrow(cr, 0, 0);
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, 0, 14, 26);
    add_stop(gold, 0, 0xFFF6C8);
    add_stop(gold, 0.45, 0xF0C040);
    add_stop(gold, 1, 0xA06010);
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    set_hex(cr, 0x1A0C04);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    // A highlight along the left edge.
    cairo_move_to(cr, 3.3, 5.5);
    cairo_line_to(cr, 3.3, 19.0);
    set_hex(cr, 0xFFFFFF, 0.55);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    return {canvas_finish(c), POINTER_HOT_X, POINTER_HOT_Y};
}

std::vector<uint8_t> cursor_block(const cg_cursor& cursor) {
    std::vector<uint8_t> block(8);
    for (int i = 0; i < 4; i++) {
        block[size_t(i)] = uint8_t(uint32_t(cursor.hot_x) >> (8 * i));
        block[size_t(4 + i)] = uint8_t(uint32_t(cursor.hot_y) >> (8 * i));
    }
    const std::vector<uint8_t> picture = image_block(cursor.image);
    block.insert(block.end(), picture.begin(), picture.end());
    return block;
}

bool art_app_icon(const cg_art_context&, int size, cg_image& out) {
    if (size < 16 || size > 256) return false;
    art_canvas c = canvas_make(size, size);
    cairo_t* cr = c.cr;
    const double s = size / 64.0; // drawn on a 64-unit grid
    const bool small = size < 32; // 16 and 24 pixels: fewer, bolder details
    cairo_scale(cr, s, s);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // A card upright, navy like the title buttons, framed in gold.
    const double margin = small ? 3 : 5, edge = small ? 4.5 : 3.0;
    path_round_rect(cr, margin + 6, margin, 64 - 2 * margin - 12, 64 - 2 * margin, small ? 6 : 8);
    cairo_pattern_t* navy = cairo_pattern_create_linear(0, margin, 0, 64 - margin);
    add_stop(navy, 0, 0x4A6AA8);
    add_stop(navy, 1, 0x141E38);
    cairo_set_source(cr, navy);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(navy);
    set_hex(cr, 0xE8C060);
    cairo_set_line_width(cr, edge);
    cairo_stroke_preserve(cr);
    set_hex(cr, 0x1A0C04, 0.8);
    cairo_set_line_width(cr, small ? 1.5 : 1.0);
    cairo_stroke(cr);
    if (!small) { // inner rule, as on the title buttons
        path_round_rect(cr, margin + 10.5, margin + 4.5, 64 - 2 * margin - 21, 64 - 2 * margin - 9, 5);
        set_hex(cr, 0xFFFFFF, 0.2);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }

    // The logo's glow and eight-pointed gold star.
    cairo_pattern_t* glow = cairo_pattern_create_radial(32, 32, 2, 32, 32, 26);
    add_stop(glow, 0, 0xF0C060, 0.55);
    add_stop(glow, 1, 0xF0C060, 0.0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, 32, 32, 26, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    path_star(cr, 32, 32, small ? 21 : 20, small ? 10 : 8, 8, 0);
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, 12, 0, 52);
    add_stop(gold, 0, 0xFFF6C8);
    add_stop(gold, 0.5, 0xF0C040);
    add_stop(gold, 1, 0xA06010);
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    set_hex(cr, 0x2A1404);
    cairo_set_line_width(cr, small ? 2.0 : 1.4);
    cairo_stroke(cr);

    // The "V" of the logo; at 16 and 24 pixels a serif letter would blur, so a bold stroke stands in.
    if (small) {
        cairo_move_to(cr, 25, 24);
        cairo_line_to(cr, 32, 40);
        cairo_line_to(cr, 39, 24);
        set_hex(cr, 0x2A1404);
        cairo_set_line_width(cr, 5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    } else {
        text_centred(cr, "DejaVuSerif-Bold.ttf", 19, "V", 32, 39, 20, 0x2A1404);
    }
    out = canvas_finish(c);
    return true;
}
