// The game's texture sheets: the game sheet (card back, board cells, overlay, battle digits), the five
// card sheets (card pictures plus the common strips: owner-colour frames, statistic glyphs, badges,
// arrows) and the two item sheets. Called by the catalogue builder.
#include "art_common.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int SHEET = 512;

// Owner colours of the card frames, in colour order 0 to 3.
const uint32_t OWNER_COLOURS[4] = {0x3A6EB0, 0xB8443A, 0x4A9A4E, 0x6C6C6C};

// Arrow cells (x, y) of directions 0..7 in the normal row; the highlighted row is 45 pixels lower.
const int ARROW_CELLS[8][2] = {{27, 414}, {14, 427}, {1, 414},  {27, 427},
                               {40, 414}, {40, 427}, {14, 414}, {1, 427}};

void draw_frame(cairo_t* cr, int x, int y, uint32_t colour) {
    path_round_rect(cr, x + 0.5, y + 0.5, CG_CARD_W - 1, CG_CARD_H - 1, 6);
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + CG_CARD_W, y + CG_CARD_H);
    add_stop(p, 0, hex_mix(colour, 0xFFFFFF, 0.35));
    add_stop(p, 0.5, colour);
    add_stop(p, 1, hex_scale(colour, 0.55));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, hex_scale(colour, 0.3));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // faint diagonal weave, visible through the translucent art background
    cairo_save(cr);
    path_round_rect(cr, x + 2, y + 2, CG_CARD_W - 4, CG_CARD_H - 4, 5);
    cairo_clip(cr);
    set_hex(cr, 0xFFFFFF, 0.08);
    cairo_set_line_width(cr, 1);
    for (int d = -CG_CARD_H; d < CG_CARD_W; d += 6) {
        cairo_move_to(cr, x + d, y);
        cairo_line_to(cr, x + d + CG_CARD_H, y + CG_CARD_H);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void draw_glyph(cairo_t* cr, int x, int y, char ch, uint32_t fill) {
    const std::string s(1, ch);
    text_centred(cr, "DejaVuSans-Bold.ttf", 14, s, x + 9.5, y + 14, 17, fill, 1.0, 0x101010, 2.6);
}

void draw_badge(cairo_t* cr, int x, int y, int v) {
    static const uint32_t metal[CG_BADGES] = {0, 0xC07A3A, 0xC8D0DA, 0xF4C83A};
    if (v == 0) return; // badge 0: no badge
    path_star(cr, x + 9, y + 9, 8, 3.6, 5, 0);
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + 18, y + 17);
    add_stop(p, 0, hex_mix(metal[v], 0xFFFFFF, 0.5));
    add_stop(p, 1, hex_scale(metal[v], 0.7));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, hex_scale(metal[v], 0.3));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void draw_arrow(cairo_t* cr, int x, int y, int dir, bool highlighted) {
    cairo_save(cr);
    cairo_translate(cr, x + 6.5, y + 6.5);
    cairo_rotate(cr, dir * PI / 4);
    cairo_move_to(cr, 0, -5.5);
    cairo_line_to(cr, 5, 2.5);
    cairo_line_to(cr, -5, 2.5);
    cairo_close_path(cr);
    set_hex(cr, highlighted ? 0xFF6A20 : 0xF4E4B0);
    cairo_fill_preserve(cr);
    set_hex(cr, highlighted ? 0x601000 : 0x2A2010);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The strips every card sheet shares with the game sheet, at the same places.
void draw_common_strips(cairo_t* cr) {
    for (int c = 0; c < 4; ++c)
        draw_frame(cr, 171 + CG_CARD_W * c, 310, OWNER_COLOURS[c]);
    const std::string glyphs = CG_STAT_GLYPHS;
    for (size_t v = 0; v < glyphs.size(); ++v) {
        draw_glyph(cr, 86 + 19 * int(v), 414, glyphs[v], 0xFFFFFF);
        draw_glyph(cr, 86 + 19 * int(v), 432, glyphs[v], 0xFFD860); // second character stands out
    }
    for (int v = 0; v < CG_BADGES; ++v)
        draw_badge(cr, 1 + 18 * v, 441, v);
    for (int d = 0; d < 8; ++d) {
        draw_arrow(cr, ARROW_CELLS[d][0], ARROW_CELLS[d][1], d, false);
        draw_arrow(cr, ARROW_CELLS[d][0], ARROW_CELLS[d][1] + 45, d, true);
    }
}

void draw_card_back(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / CG_CARD_W, h / CG_CARD_H);
    path_round_rect(cr, 0.5, 0.5, CG_CARD_W - 1, CG_CARD_H - 1, 6);
    cairo_pattern_t* p = cairo_pattern_create_radial(42.5, 51.5, 5, 42.5, 51.5, 70);
    add_stop(p, 0, 0x3A3A8A);
    add_stop(p, 1, 0x14142E);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0xC8A040);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    path_round_rect(cr, 6, 6, CG_CARD_W - 12, CG_CARD_H - 12, 4);
    cairo_set_line_width(cr, 1);
    set_hex(cr, 0xC8A040, 0.7);
    cairo_stroke(cr);
    // lattice
    cairo_save(cr);
    path_round_rect(cr, 7, 7, CG_CARD_W - 14, CG_CARD_H - 14, 3);
    cairo_clip(cr);
    set_hex(cr, 0x8080D0, 0.16);
    for (int d = -CG_CARD_H; d < CG_CARD_W + CG_CARD_H; d += 8) {
        cairo_move_to(cr, d, 0);
        cairo_line_to(cr, d + CG_CARD_H, CG_CARD_H);
        cairo_move_to(cr, d, CG_CARD_H);
        cairo_line_to(cr, d + CG_CARD_H, 0);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    path_star(cr, 42.5, 51.5, 26, 10, 8, 0);
    set_hex(cr, 0xC8A040, 0.35);
    cairo_fill(cr);
    cairo_arc(cr, 42.5, 51.5, 16, 0, 2 * PI);
    set_hex(cr, 0x14142E);
    cairo_fill_preserve(cr);
    set_hex(cr, 0xE0C060);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    text_centred(cr, "DejaVuSerif-Bold.ttf", 22, "V", 42.5, 59.5, 30, 0xF0D070);
    cairo_restore(cr);
}

void draw_empty_cell(cairo_t* cr, int x, int y) {
    path_round_rect(cr, x + 0.5, y + 0.5, CG_CARD_W - 1, CG_CARD_H - 1, 6);
    set_hex(cr, 0x101820, 0.75);
    cairo_fill_preserve(cr);
    set_hex(cr, 0xA0B0C8, 0.8);
    const double dash[2] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    path_star(cr, x + 42.5, y + 51.5, 10, 3, 4, 0);
    set_hex(cr, 0xA0B0C8, 0.35);
    cairo_fill(cr);
}

void draw_blocked_cell(cairo_t* cr, int x, int y) {
    path_round_rect(cr, x + 0.5, y + 0.5, CG_CARD_W - 1, CG_CARD_H - 1, 5);
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x, y + CG_CARD_H);
    add_stop(p, 0, 0x77706A);
    add_stop(p, 1, 0x3E3A36);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0x1E1C1A);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // masonry
    set_hex(cr, 0x22201E, 0.8);
    for (int row = 0; row < 6; ++row) {
        const double yy = y + 4 + row * 16.5;
        cairo_move_to(cr, x + 2, yy);
        cairo_line_to(cr, x + CG_CARD_W - 2, yy);
        for (int col = 0; col < 3; ++col) {
            const double xx = x + 14 + col * 28 + (row % 2) * 14;
            if (xx < x + CG_CARD_W - 3) {
                cairo_move_to(cr, xx, yy);
                cairo_line_to(cr, xx, yy + 16.5);
            }
        }
    }
    cairo_stroke(cr);
    // chains across
    set_hex(cr, 0xB02020, 0.85);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, x + 10, y + 12);
    cairo_line_to(cr, x + CG_CARD_W - 10, y + CG_CARD_H - 12);
    cairo_move_to(cr, x + CG_CARD_W - 10, y + 12);
    cairo_line_to(cr, x + 10, y + CG_CARD_H - 12);
    cairo_stroke(cr);
}

void draw_battle_digit(cairo_t* cr, int x, int y, int d) {
    const std::string s(1, char('0' + d));
    cairo_save(cr);
    use_font(cr, "DejaVuSans-Bold.ttf", 30);
    const double w = text_width(cr, s);
    cairo_move_to(cr, x + 12.5 - w / 2, y + 27);
    cairo_text_path(cr, s.c_str());
    set_hex(cr, 0x200808);
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y + 4, 0, y + 28);
    add_stop(p, 0, 0xFFF6C0);
    add_stop(p, 0.5, 0xFFC030);
    add_stop(p, 1, 0xD06010);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

void draw_card_picture(cairo_t* cr, const cg_card& card) {
    const double x = card.picture_x, y = card.picture_y;
    const uint32_t cat = category_colour(card.category);
    // The outer 3 pixels stay clear and the art background is translucent, so the owner colour of
    // the frame underneath shows around and through the picture.
    path_round_rect(cr, x + 3, y + 3, CG_CARD_W - 6, CG_CARD_H - 6, 4);
    cairo_pattern_t* bg = cairo_pattern_create_radial(x + 42.5, y + 36, 4, x + 42.5, y + 40, 60);
    add_stop(bg, 0, hex_mix(cat, 0xFFFFFF, 0.35), 0.55);
    add_stop(bg, 1, hex_scale(cat, 0.4), 0.35);
    cairo_set_source(cr, bg);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(bg);
    set_hex(cr, hex_mix(cat, 0xFFFFFF, card.category == 7 ? 0.5 : 0.2));
    cairo_set_line_width(cr, card.category >= 5 ? 2.2 : 1.6);
    cairo_stroke(cr);
    if (card.category >= 5) { // rare and legendary cards get a second, golden rule
        path_round_rect(cr, x + 5.5, y + 5.5, CG_CARD_W - 11, CG_CARD_H - 11, 3);
        set_hex(cr, card.category == 7 ? 0xF4D060 : 0xD8E0E8, 0.8);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    draw_emblem(cr, x + 42.5, y + 32, 42, card.number, card.category);
    // Name plate above the statistics line. It ends at y + 67 so that on a small card (the picture
    // shown at 80 %) it stays clear of the statistic glyphs, which start 55 pixels down there.
    path_round_rect(cr, x + 6, y + 54, CG_CARD_W - 12, 13, 3);
    set_hex(cr, 0x0C0C14, 0.78);
    cairo_fill(cr);
    text_centred(cr, "DejaVuSansCondensed-Bold.ttf", 8.5, card.name, x + 42.5, y + 64, CG_CARD_W - 15,
                 0xFFFFFF);
    // darker band under the statistic glyphs of both sizes (big: y + 75 to 93; small: 55 to 69,
    // that is 69 to 86 of the picture)
    cairo_rectangle(cr, x + 9, y + 69, 67, 25);
    set_hex(cr, 0x000000, 0.3);
    cairo_fill(cr);
}

void draw_banner(cairo_t* cr, double x, double y, double w, double h, const std::string& text,
                 uint32_t colour, double size) {
    const double m = std::min(6.0, h / 6);
    const double notch = std::min(h * 0.25, 16.0);
    // ribbon with notched ends
    cairo_move_to(cr, x + 1, y + m);
    cairo_line_to(cr, x + w - 1, y + m);
    cairo_line_to(cr, x + w - 1 - notch, y + h / 2);
    cairo_line_to(cr, x + w - 1, y + h - m);
    cairo_line_to(cr, x + 1, y + h - m);
    cairo_line_to(cr, x + 1 + notch, y + h / 2);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    add_stop(p, 0, hex_mix(colour, 0xFFFFFF, 0.35));
    add_stop(p, 0.5, colour);
    add_stop(p, 1, hex_scale(colour, 0.5));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0xF0D070);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    text_centred(cr, "DejaVuSerif-Bold.ttf", size, text, x + w / 2, y + h / 2 + size * 0.36,
                 w - 2 * notch - 12, 0xFFF6D8, 1.0, 0x1A0C04, std::max(2.0, size / 8));
}

void draw_score_panel(cairo_t* cr, double x, double y, double w, double h,
                      std::initializer_list<std::pair<int, int>> slots) {
    // Kept right of x = 14 on the sheet, where the left edge strip of the cards lies.
    const double left = std::max(x, 14.0);
    path_round_rect(cr, left + 0.5, y + 0.5, x + w - left - 1, h - 1, 10);
    cairo_pattern_t* p = cairo_pattern_create_radial(x + w / 2, y + h / 2, 4, x + w / 2, y + h / 2, w * 0.7);
    add_stop(p, 0, 0x2A3450, 0.95);
    add_stop(p, 1, 0x0C1020, 0.95);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0xD4AF5A);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    for (const auto& [sx, sy] : slots) {
        path_round_rect(cr, std::max(x + sx, left + 2) + 0.5, y + sy + 0.5, 31, 22, 4);
        set_hex(cr, 0x000000, 0.45);
        cairo_fill(cr);
    }
}

void draw_score_value(cairo_t* cr, double x, double y, int v) {
    text_centred(cr, "DejaVuSans-Bold.ttf", 17, std::to_string(v), x + 16, y + 18, 30, 0xFFFFFF, 1.0,
                 0x000000, 2.5);
}

void draw_combo_count(cairo_t* cr, double x, double y, int k) {
    const bool two = k >= 10;
    text_centred(cr, two ? "DejaVuSansCondensed-Bold.ttf" : "DejaVuSans-Bold.ttf", two ? 17 : 30,
                 std::to_string(k), x + 13.5, two ? y + 25 : y + 29, 23, 0xFFE070, 1.0, 0x3A1400,
                 two ? 2 : 3);
}

// The winner's mark: a gold crown over a small laurel, 25 x 26.
void draw_winner_mark(cairo_t* cr, double x, double y) {
    // laurel: two arcs of leaves under the crown
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < 4; ++k) {
            const double a = PI / 2 + side * (0.45 + 0.32 * k);
            const double lx = x + 12.5 + 10.5 * std::cos(a), ly = y + 13 + 10.5 * std::sin(a);
            cairo_save(cr);
            cairo_translate(cr, lx, ly);
            cairo_rotate(cr, a + side * PI / 2);
            cairo_scale(cr, 1.0, 0.5);
            cairo_arc(cr, 0, 0, 3.2, 0, 2 * PI);
            cairo_restore(cr);
            set_hex(cr, 0x4E9A3A);
            cairo_fill_preserve(cr);
            set_hex(cr, 0x1E3A14, 0.9);
            cairo_set_line_width(cr, 0.6);
            cairo_stroke(cr);
        }
    }
    // crown: a band with three points and their gems
    cairo_move_to(cr, x + 4, y + 17);
    cairo_line_to(cr, x + 3, y + 6);
    cairo_line_to(cr, x + 8.5, y + 11);
    cairo_line_to(cr, x + 12.5, y + 3);
    cairo_line_to(cr, x + 16.5, y + 11);
    cairo_line_to(cr, x + 22, y + 6);
    cairo_line_to(cr, x + 21, y + 17);
    cairo_close_path(cr);
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, y + 3, 0, y + 17);
    add_stop(gold, 0, 0xFFF0A0);
    add_stop(gold, 0.55, 0xE8B030);
    add_stop(gold, 1, 0x9A6410);
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    set_hex(cr, 0x4A2C04);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, x + 4, y + 17, 17, 3.5);
    set_hex(cr, 0xC88A20);
    cairo_fill_preserve(cr);
    set_hex(cr, 0x4A2C04);
    cairo_stroke(cr);
    for (const double gx : {3.0, 12.5, 22.0}) {
        cairo_arc(cr, x + gx, y + (gx == 12.5 ? 3 : 6), 1.6, 0, 2 * PI);
        set_hex(cr, gx == 12.5 ? 0xE03030 : 0x3070E0);
        cairo_fill(cr);
    }
}

} // namespace

cg_image art_game_sheet(const cg_art_context&) {
    art_canvas c = canvas_make(SHEET, SHEET);
    cairo_t* cr = c.cr;
    draw_common_strips(cr);
    // The match pieces of this sheet cover the common strips in places (the frames under the blocked
    // cell and the score values, the arrows and glyphs under the battle digits and combo counts). On
    // this sheet those strips serve only cards without a definition, which show their back and hide
    // glyphs, badge and arrows, so the match pieces win.
    cairo_save(cr);
    for (const cg_rect& r : game_sheet_pieces())
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);

    draw_card_back(cr, 1, 224, CG_CARD_W, CG_CARD_H);
    draw_empty_cell(cr, 87, 224);
    draw_blocked_cell(cr, 173, 224);
    draw_card_back(cr, 1, 328, 51, 62); // small back of the opponent panels
    for (int d = 0; d < 10; ++d)
        draw_battle_digit(cr, 1 + 25 * d, 409, d);
    // overlay: an opaque white card shape that the client tints (white flash, black dimming)
    path_round_rect(cr, 362, 1, CG_CARD_W, CG_CARD_H, 6);
    set_hex(cr, 0xFFFFFF);
    cairo_fill(cr);

    // score panels: two players (69x70, slots at (2,3) and (41,39)) and four (94x94, slots at
    // (10,13), (58,13), (10,55), (58,55)); the slots hold white values the client tints
    draw_score_panel(cr, 1, 1, 69, 70, {{2, 3}, {41, 39}});
    draw_score_panel(cr, 70, 1, 94, 94, {{10, 13}, {58, 13}, {10, 55}, {58, 55}});
    for (int v = 0; v < 30; ++v)
        draw_score_value(cr, 53 + 32 * (v % 10), 339 + 23 * (v / 10), v);
    draw_banner(cr, 165, 1, 153, 41, "Carte gagnée !", 0x2A8A3A, 17);
    draw_banner(cr, 165, 43, 153, 41, "Carte perdue", 0xA02A24, 17);
    draw_banner(cr, 347, 188, 110, 35, "COMBO", 0xD08A20, 20);
    for (int k = 0; k < 18; ++k)
        draw_combo_count(cr, 28 + 27 * k, 442, k);

    // edge strips drawn over every card: a soft gloss along the left and top edges (the two-player
    // score panel keeps its picture right of the left strip)
    cairo_pattern_t* left = cairo_pattern_create_linear(0, 0, 14, 0);
    add_stop(left, 0, 0xFFFFFF, 0.22);
    add_stop(left, 1, 0xFFFFFF, 0.0);
    cairo_set_source(cr, left);
    cairo_rectangle(cr, 0, 0, 14, 101);
    cairo_fill(cr);
    cairo_pattern_destroy(left);
    cairo_pattern_t* top = cairo_pattern_create_linear(0, 105, 0, 119);
    add_stop(top, 0, 0xFFFFFF, 0.22);
    add_stop(top, 1, 0xFFFFFF, 0.0);
    cairo_set_source(cr, top);
    cairo_rectangle(cr, 362, 105, 83, 14);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
    return canvas_finish(c);
}

cg_image art_result_sheet(const cg_art_context&) {
    art_canvas c = canvas_make(SHEET, SHEET);
    for (const cg_result_banner& b : result_banners())
        draw_banner(c.cr, b.place.x, b.place.y, b.place.w, b.place.h, b.text, b.colour, b.place.h * 0.42);
    cairo_save(c.cr);
    cairo_rectangle(c.cr, CG_WINNER_MARK.x, CG_WINNER_MARK.y, CG_WINNER_MARK.w, CG_WINNER_MARK.h);
    cairo_clip(c.cr);
    draw_winner_mark(c.cr, CG_WINNER_MARK.x, CG_WINNER_MARK.y);
    cairo_restore(c.cr);
    return canvas_finish(c);
}

cg_image art_card_sheet(const cg_art_context& ctx, int sheet) {
    art_canvas c = canvas_make(SHEET, SHEET);
    draw_common_strips(c.cr);
    for (const cg_card& card : ctx.content->cards)
        if (card.sheet == sheet) draw_card_picture(c.cr, card);
    return canvas_finish(c);
}

cg_image art_item_sheet(const cg_art_context& ctx, int sheet) {
    art_canvas c = canvas_make(256, 256);
    for (const cg_item& item : ctx.content->items)
        if (item.sheet == sheet) draw_item_icon(c.cr, item.picture_x, item.picture_y, item.icon, item.colour);
    return canvas_finish(c);
}
