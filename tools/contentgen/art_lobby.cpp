// The lobby sheet (texture recipe "lobby_sheet"): the table list's selection frame and the room's seat
// marks (the leader's crown, the ready mark, the ring around the chosen team), at the places of
// content/lobby_sheet.h.
#include "art_common.h"
#include "content/lobby_sheet.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr uint32_t GOLD = 0xF0C050, GOLD_DARK = 0x6A4A10;

// A soft gold frame around the tile's place. The margin on the left is left clear: for a tile of
// the left column it lies off the screen, for the right column over the neighbouring tile.
void selection_frame(cairo_t* cr) {
    const s_skin_rect& f = LOBBY_SHEET_FRAME;
    const double tx = f.x + LOBBY_SHEET_FRAME_TILE_X, ty = f.y + LOBBY_SHEET_FRAME_TILE_Y;
    const double tw = 220, th = 98;
    for (int i = 6; i >= 1; --i) { // the glow, widest and faintest first
        path_round_rect(cr, tx - i - 1.5, ty - i - 1.5, tw + 2 * i + 3, th + 2 * i + 3, 8 + i);
        set_hex(cr, GOLD, 0.05 + 0.03 * (6 - i));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    path_round_rect(cr, tx - 1.5, ty - 1.5, tw + 3, th + 3, 8);
    set_hex(cr, GOLD);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void crown(cairo_t* cr) {
    const s_skin_rect& c = LOBBY_SHEET_CROWN;
    const double x = c.x, y = c.y, w = c.w, h = c.h;
    cairo_move_to(cr, x + 2, y + h - 3);
    cairo_line_to(cr, x + 2, y + 5);
    cairo_line_to(cr, x + w * 0.3, y + h * 0.55);
    cairo_line_to(cr, x + w / 2, y + 2);
    cairo_line_to(cr, x + w * 0.7, y + h * 0.55);
    cairo_line_to(cr, x + w - 2, y + 5);
    cairo_line_to(cr, x + w - 2, y + h - 3);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    add_stop(p, 0, 0xFFF4A0);
    add_stop(p, 1, 0xD09020);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, GOLD_DARK);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    for (double gx : {0.3, 0.5, 0.7}) {
        cairo_arc(cr, x + w * gx, y + h - 6, 1.8, 0, 2 * PI);
        set_hex(cr, gx == 0.5 ? 0xD03030 : 0x3060D0);
        cairo_fill(cr);
    }
}

// A green disc with a white tick.
void ready_mark(cairo_t* cr) {
    const s_skin_rect& r = LOBBY_SHEET_READY;
    const double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
    cairo_arc(cr, cx, cy, r.w / 2.0 - 1.5, 0, 2 * PI);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - 3, cy - 3, 1, cx, cy, r.w / 2.0);
    add_stop(p, 0, 0x80F080);
    add_stop(p, 1, 0x1A8A2A);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0x0A3A10);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - 6, cy);
    cairo_line_to(cr, cx - 1.5, cy + 5);
    cairo_line_to(cr, cx + 6.5, cy - 5);
    set_hex(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void team_marker(cairo_t* cr) {
    const s_skin_rect& m = LOBBY_SHEET_TEAM_MARKER;
    path_round_rect(cr, m.x + 1.5, m.y + 1.5, m.w - 3, m.h - 3, 6);
    set_hex(cr, GOLD);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    path_round_rect(cr, m.x + 4, m.y + 4, m.w - 8, m.h - 8, 4);
    set_hex(cr, 0xFFF0B0, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

} // namespace

cg_image art_lobby_sheet(const cg_art_context&) {
    art_canvas c = canvas_make(LOBBY_SHEET_SIZE, LOBBY_SHEET_SIZE);
    selection_frame(c.cr);
    crown(c.cr);
    ready_mark(c.cr);
    team_marker(c.cr);
    return canvas_finish(c);
}
