// The match board: 16 big or 25 small cells, the clash and statistics effects, the combo label and count
// and the result banner. The board owns every cell's callback: it turns the cells' pointer events into
// its own events and plays the steps the match view orders. Called by the match view.
#include "client/game/dialogs_gameboard.h"

#include "client/core/client.h"
#include "client/sound/sounds.h"
#include "common/base/utils.h"

namespace {

constexpr int32_t SHEET_SIZE = 512;
constexpr int32_t CLASH_ANIMATION = 1007, STATS_ANIMATION = 1009, EFFECT_DELAY = 3;
constexpr int32_t STATS_REPEATS = 2; // about a second: the match waits 1 s before the new statistics

// Geometry of the two board types (index board_type - 1).
struct s_board_geometry {
    int32_t columns, pitch_x, pitch_y, card_w, card_h;
    int32_t clash_size, stats_w, stats_h, label_w, label_h, count_w, count_h;
    int32_t stats_dx;
    int32_t label_dx, label_dy, count_dx, count_dy;
};
constexpr s_board_geometry GEOMETRY[2] = {
    {4, 87, 105, 85, 103, 96, 122, 127, 110, 35, 27, 36, 18, 5, 35, -23, 34},
    {5, 70, 84, 68, 82, 77, 98, 102, 88, 28, 22, 29, 15, 2, 30, -20, 29},
};
constexpr int32_t CLASH_FRAME = 96, STATS_FRAME_W = 122, STATS_FRAME_H = 127;
constexpr s_rect COMBO_LABEL = {347, 188, 110, 35};
constexpr int32_t COMBO_COUNT_X = 28, COMBO_COUNT_Y = 442, COMBO_COUNT_W = 27, COMBO_COUNT_H = 36;
constexpr int32_t COMBO_COUNT_MAX = 17; // the last count the sheet draws

struct s_banner {
    uint8_t result;
    s_rect source;
    int32_t x, y;
    int32_t sound, step;
};
constexpr s_banner BANNERS[] = {
    {0, {1, 1, 220, 98}, 246, 191, 27, 10},     {1, {223, 1, 228, 108}, 243, 180, 26, 10},
    {2, {1, 110, 369, 98}, 170, 191, 29, 10},   {255, {1, 209, 338, 98}, 186, 191, 28, 10},
    {254, {1, 308, 405, 97}, 152, 186, 36, 16},
};

enum : int32_t {
    SFX_REFUSED = 19,
    SFX_FLIP = 20,
    SFX_CLASH = 24,
    SFX_COMBO = 25,
    SFX_STATS = 34,
    SFX_PRESS = 38
};

const s_board_geometry& geometry(const c_dialogs_gameboard& b) {
    return GEOMETRY[b.board_type == GAMEBOARD_5X5 ? 1 : 0];
}

void report(c_dialogs_gameboard& b, uint8_t code, uint8_t cell, int32_t extra) {
    if (b.proc) b.proc(DIALOGS_GROUP_GAMEBOARD, code, cell, b.user, extra);
}

template <class F> void each_cell(c_dialogs_gameboard& b, F f) {
    const int32_t n = gameboard_cell_count(b);
    for (int32_t c = 0; c < n; c++)
        f(*gameboard_cell(b, c));
}

void cells_at_rest(c_dialogs_gameboard& b) {
    b.choosing = false;
    each_cell(b, [](c_gamestuff_boardcell& cell) {
        gamestuff_boardcell_set_enabled(cell, false);
        gamestuff_boardcell_set_dimmed(cell, false);
        gamestuff_boardcell_set_highlight(cell, false);
    });
}

void cell_click(c_dialogs_gameboard& b, c_gamestuff_boardcell& cell) {
    const GAMESTUFF_BOARDCELLTYPE_SET type = gamestuff_boardcell_get_type(cell);
    if (b.choosing) {
        if (type != GAMESTUFF_BOARDCELLTYPE_CARD) {
            sound_play_effect(SFX_REFUSED);
            return;
        }
        cells_at_rest(b);
        report(b, GAMEBOARD_CLICKED, cell.index, GAMEBOARD_TARGET);
        return;
    }
    if (type != GAMESTUFF_BOARDCELLTYPE_EMPTY) {
        sound_play_effect(SFX_REFUSED);
        return;
    }
    // Disabled before the owner hears of it: a second click cannot report twice.
    gameboard_set_enabled(b, false);
    report(b, GAMEBOARD_CLICKED, cell.index, 0);
}

void cell_proc(uint8_t, uint8_t event, uint8_t index, intptr_t user, int32_t) {
    c_dialogs_gameboard& b = *reinterpret_cast<c_dialogs_gameboard*>(user);
    c_gamestuff_boardcell* cell = gameboard_cell(b, index);
    if (!cell) return;
    switch (event) {
    case GAMESTUFF_EVENT_ENTER:
        report(b, GAMEBOARD_ENTER, index, gamestuff_boardcell_get_card(*cell));
        break;
    case GAMESTUFF_EVENT_LEAVE:
        report(b, GAMEBOARD_LEAVE, 0, 0);
        break;
    case GAMESTUFF_EVENT_PRESS:
        sound_play_effect(SFX_PRESS);
        break;
    case GAMESTUFF_EVENT_CLICK:
        cell_click(b, *cell);
        break;
    case GAMESTUFF_EVENT_END:
        if (index == 0) report(b, GAMEBOARD_FADED, 0, 0);
        break;
    case GAMESTUFF_EVENT_TURNED:
        report(b, GAMEBOARD_TURNED, 0, 0);
        break;
    case GAMESTUFF_EVENT_COUNTED: {
        s_gameboard_battle& r = b.battle_record;
        if (!r.first_done)
            r.first_done = true;
        else
            r.second_done = true;
        if (r.first_done && r.second_done) report(b, GAMEBOARD_COUNTED, 0, 0);
        break;
    }
    default:
        break;
    }
}

// The effects end hidden.
void effect_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group == UI_GROUP_ANIMIMAGE && code == UI_EVENT_END)
        userinterface_hide(reinterpret_cast<c_userinterface_animimage*>(user)->h);
}

// An effect drawn at a size other than its frames' (the 5x5 board shrinks them).
void effect_place(c_userinterface_animimage& e, int32_t x, int32_t y, int32_t w, int32_t h) {
    e.x = x, e.y = y;
    sprite_set_rect(e.h.parts.parts[0].sprite, float(x), float(y), float(w), float(h));
}

void effect_create(c_userinterface_animimage& e, int32_t id, int32_t frame_w, int32_t frame_h,
                   int32_t repeats) {
    userinterface_animimage_create(e, id, 0, 0, frame_w, frame_h, gamestuff_texture(1), EFFECT_DELAY, repeats,
                                   false, effect_proc, reinterpret_cast<intptr_t>(&e));
}

void effect_start(c_userinterface_animimage& e) {
    userinterface_animimage_restart(e);
    userinterface_show(e.h);
}

void cell_corner(const c_dialogs_gameboard& b, int32_t cell, int32_t& x, int32_t& y) {
    const s_board_geometry& g = geometry(b);
    x = b.x + g.pitch_x * (cell % g.columns);
    y = b.y + g.pitch_y * (cell / g.columns);
}

bool on_board(const c_dialogs_gameboard& b, int32_t cell) {
    return cell >= 0 && cell < gameboard_cell_count(b);
}

} // namespace

// [SECTION] Life ----------------------------------------------------------------------------------------

void gameboard_create(c_dialogs_gameboard& b, int32_t group, int32_t key, int32_t x, int32_t y,
                      gameboard_proc proc, intptr_t user) {
    dialogs_header_init(b.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    b.proc = proc;
    b.user = user;
    b.x = x, b.y = y;
    b.board_type = GAMEBOARD_NONE;
    b.choosing = false;
    b.combo_shown = false;
    userinterface_image_create(b.banner, BANNERS[0].x, BANNERS[0].y, BANNERS[0].source.width,
                               BANNERS[0].source.height, gamestuff_texture(2), BANNERS[0].source.x,
                               BANNERS[0].source.y, SHEET_SIZE);
    userinterface_hide(b.banner.h);
}

void gameboard_free(c_dialogs_gameboard& b) {
    gameboard_clear(b);
    userinterface_free(b.banner.h);
}

void gameboard_build(c_dialogs_gameboard& b, uint8_t type) {
    gameboard_clear(b);
    if (type != GAMEBOARD_4X4 && type != GAMEBOARD_5X5) return;
    b.board_type = type;
    b.choosing = false;
    b.battle_record = {};
    const s_board_geometry& g = geometry(b);
    for (int32_t c = 0; c < gameboard_cell_count(b); c++) {
        int32_t cx, cy;
        cell_corner(b, c, cx, cy);
        c_gamestuff_boardcell& cell = *gameboard_cell(b, c);
        gamestuff_boardcell_create(cell, b.d.group, uint8_t(c), cx, cy, cell_proc,
                                   reinterpret_cast<intptr_t>(&b), type == GAMEBOARD_5X5);
        gamestuff_boardcell_set_visible(cell, true);
    }
    effect_create(b.clash, CLASH_ANIMATION, CLASH_FRAME, CLASH_FRAME, 1);
    effect_create(b.stats, STATS_ANIMATION, STATS_FRAME_W, STATS_FRAME_H, STATS_REPEATS);
    effect_place(b.clash, b.x, b.y, g.clash_size, g.clash_size);
    effect_place(b.stats, b.x, b.y, g.stats_w, g.stats_h);
    userinterface_hide(b.clash.h);
    userinterface_hide(b.stats.h);
    const int32_t sheet = gamestuff_texture(GAMESTUFF_SHEET_GAME);
    sprite_setup(b.combo_label, sheet, float(b.x), float(b.y), float(g.label_w), float(g.label_h),
                 float(COMBO_LABEL.x), float(COMBO_LABEL.y), SHEET_SIZE, 0xFFFFFFFF);
    sprite_set_source(b.combo_label, SHEET_SIZE, float(COMBO_LABEL.x), float(COMBO_LABEL.y),
                      float(COMBO_LABEL.width), float(COMBO_LABEL.height));
    sprite_setup(b.combo_count, sheet, float(b.x), float(b.y), float(g.count_w), float(g.count_h),
                 float(COMBO_COUNT_X), float(COMBO_COUNT_Y), SHEET_SIZE, 0xFFFFFFFF);
    sprite_set_source(b.combo_count, SHEET_SIZE, float(COMBO_COUNT_X), float(COMBO_COUNT_Y),
                      float(COMBO_COUNT_W), float(COMBO_COUNT_H));
    b.combo_shown = false;
}

void gameboard_clear(c_dialogs_gameboard& b) {
    if (b.board_type == GAMEBOARD_NONE) return;
    each_cell(b, [](c_gamestuff_boardcell& cell) { gamestuff_boardcell_free(cell); });
    userinterface_free(b.clash.h);
    userinterface_free(b.stats.h);
    b.board_type = GAMEBOARD_NONE;
    b.choosing = false;
    b.combo_shown = false;
}

int32_t gameboard_cell_count(const c_dialogs_gameboard& b) {
    return b.board_type == GAMEBOARD_4X4 ? GAMEBOARD_BIG_CELLS
                                         : (b.board_type == GAMEBOARD_5X5 ? GAMEBOARD_SMALL_CELLS : 0);
}

c_gamestuff_boardcell* gameboard_cell(c_dialogs_gameboard& b, int32_t cell) {
    if (!on_board(b, cell)) return nullptr;
    return b.board_type == GAMEBOARD_4X4 ? &b.big[cell] : &b.small[cell];
}

// [SECTION] Cells ---------------------------------------------------------------------------------------

void gameboard_set_enabled(c_dialogs_gameboard& b, bool enabled) {
    each_cell(b, [enabled](c_gamestuff_boardcell& cell) { gamestuff_boardcell_set_enabled(cell, enabled); });
}

void gameboard_fade_in(c_dialogs_gameboard& b) {
    each_cell(b, [](c_gamestuff_boardcell& cell) { gamestuff_boardcell_fade_in(cell, cell.index == 0); });
}

void gameboard_set_block(c_dialogs_gameboard& b, uint8_t cell) {
    if (c_gamestuff_boardcell* c = gameboard_cell(b, cell))
        gamestuff_boardcell_set_type(*c, GAMESTUFF_BOARDCELLTYPE_BLOC);
}

void gameboard_set_card(c_dialogs_gameboard& b, uint8_t cell, uint8_t definition, uint8_t colour,
                        const uint8_t glyphs[4], uint8_t badge, const bool arrows[8]) {
    if (c_gamestuff_boardcell* c = gameboard_cell(b, cell))
        gamestuff_boardcell_set_card(*c, definition, colour, glyphs[0], glyphs[1], glyphs[2], glyphs[3],
                                     badge, arrows);
}

void gameboard_set_stats(c_dialogs_gameboard& b, uint8_t cell, const uint8_t glyphs[4], uint8_t badge) {
    if (c_gamestuff_boardcell* c = gameboard_cell(b, cell))
        gamestuff_boardcell_set_stats(*c, glyphs[0], glyphs[1], glyphs[2], glyphs[3], badge);
}

uint8_t gameboard_random_empty_cell(c_dialogs_gameboard& b) {
    const int32_t n = gameboard_cell_count(b);
    bool any = false;
    for (int32_t c = 0; c < n && !any; c++)
        any = gamestuff_boardcell_get_type(*gameboard_cell(b, c)) == GAMESTUFF_BOARDCELLTYPE_EMPTY;
    // A full board has nothing to draw: without this the draw below would never end.
    if (!any) return GAMEBOARD_NO_CELL;
    for (;;) {
        const int32_t c = utils_random(n);
        if (gamestuff_boardcell_get_type(*gameboard_cell(b, c)) == GAMESTUFF_BOARDCELLTYPE_EMPTY)
            return uint8_t(c);
    }
}

void gameboard_flip_cells(c_dialogs_gameboard& b, uint8_t colour, int32_t count, const uint8_t* cells) {
    sound_play_effect(SFX_FLIP);
    for (int32_t i = 0; i < count; i++)
        if (c_gamestuff_boardcell* c = gameboard_cell(b, cells[i])) gamestuff_boardcell_flip(*c, colour);
}

void gameboard_choose(c_dialogs_gameboard& b, uint8_t attacker, int32_t count, const uint8_t* candidates) {
    b.choosing = true;
    each_cell(b, [](c_gamestuff_boardcell& cell) {
        gamestuff_boardcell_set_enabled(cell, false);
        gamestuff_boardcell_set_dimmed(cell, true);
    });
    if (c_gamestuff_boardcell* c = gameboard_cell(b, attacker)) gamestuff_boardcell_set_dimmed(*c, false);
    for (int32_t i = 0; i < count; i++) {
        c_gamestuff_boardcell* c = gameboard_cell(b, candidates[i]);
        if (!c) continue;
        gamestuff_boardcell_set_highlight(*c, true);
        gamestuff_boardcell_set_enabled(*c, true);
        gamestuff_boardcell_set_dimmed(*c, false);
    }
}

void gameboard_end_choice(c_dialogs_gameboard& b) {
    cells_at_rest(b);
}

// [SECTION] Battle, combo, effects ------------------------------------------------------------------------

void gameboard_battle(c_dialogs_gameboard& b, uint8_t winner_colour, uint8_t first, uint8_t second,
                      uint8_t first_start, uint8_t first_final, uint8_t second_start, uint8_t second_final) {
    b.choosing = false;
    s_gameboard_battle& r = b.battle_record;
    // Equal numbers beat the attacker.
    r.loser = second_final < first_final ? second : first;
    r.winner_colour = winner_colour;
    r.first = first, r.second = second;
    r.first_start = first_start, r.first_final = first_final;
    r.second_start = second_start, r.second_final = second_final;
    r.first_done = r.second_done = false;
    if (c_gamestuff_boardcell* c = gameboard_cell(b, first))
        gamestuff_boardcell_show_number(*c, first_start, first_final);
    if (c_gamestuff_boardcell* c = gameboard_cell(b, second))
        gamestuff_boardcell_show_number(*c, second_start, second_final);
}

void gameboard_clash(c_dialogs_gameboard& b) {
    if (b.board_type == GAMEBOARD_NONE) return;
    sound_play_effect(SFX_CLASH);
    const s_board_geometry& g = geometry(b);
    const s_gameboard_battle& r = b.battle_record;
    const int32_t columns = r.first % g.columns + r.second % g.columns;
    const int32_t rows = r.first / g.columns + r.second / g.columns;
    effect_place(b.clash, columns * g.card_w / 2 + b.x - 3, rows * g.card_h / 2 + b.y + 11, g.clash_size,
                 g.clash_size);
    effect_start(b.clash);
}

void gameboard_count(c_dialogs_gameboard& b) {
    const s_gameboard_battle& r = b.battle_record;
    c_gamestuff_boardcell* first = gameboard_cell(b, r.first);
    c_gamestuff_boardcell* second = gameboard_cell(b, r.second);
    // A cell off the board never counts: the board tells the end for it so that the match goes on.
    if (!first) b.battle_record.first_done = true;
    if (!second) b.battle_record.second_done = true;
    if (!first && !second) report(b, GAMEBOARD_COUNTED, 0, 0);
    if (first) gamestuff_boardcell_count_number(*first);
    if (second) gamestuff_boardcell_count_number(*second);
}

void gameboard_flip_loser(c_dialogs_gameboard& b) {
    sound_play_effect(SFX_FLIP);
    if (c_gamestuff_boardcell* c = gameboard_cell(b, b.battle_record.loser))
        gamestuff_boardcell_flip(*c, b.battle_record.winner_colour);
}

void gameboard_hide_numbers(c_dialogs_gameboard& b) {
    if (c_gamestuff_boardcell* c = gameboard_cell(b, b.battle_record.first))
        gamestuff_boardcell_hide_number(*c);
    if (c_gamestuff_boardcell* c = gameboard_cell(b, b.battle_record.second))
        gamestuff_boardcell_hide_number(*c);
}

void gameboard_blink(c_dialogs_gameboard& b, uint8_t cell, const bool flags[8]) {
    if (c_gamestuff_boardcell* c = gameboard_cell(b, cell)) gamestuff_boardcell_blink(*c, flags);
}

void gameboard_combo(c_dialogs_gameboard& b, uint8_t source, uint8_t colour, int32_t count,
                     const uint8_t* cells, const uint8_t* directions) {
    sound_play_effect(SFX_COMBO);
    for (int32_t i = 0; i < count; i++)
        if (c_gamestuff_boardcell* c = gameboard_cell(b, cells[i])) {
            // A card taken from no direction (0xFF) turns over in place.
            if (directions[i] < 8)
                gamestuff_boardcell_push(*c, colour, directions[i]);
            else
                gamestuff_boardcell_flip(*c, colour);
        }
    if (!on_board(b, source)) return;
    const s_board_geometry& g = geometry(b);
    int32_t x, y;
    cell_corner(b, source, x, y);
    sprite_set_rect(b.combo_label, float(x + g.label_dx), float(y + g.label_dy), float(g.label_w),
                    float(g.label_h));
    sprite_set_rect(b.combo_count, float(x + g.count_dx), float(y + g.count_dy), float(g.count_w),
                    float(g.count_h));
    const int32_t k = count < COMBO_COUNT_MAX ? count : COMBO_COUNT_MAX;
    sprite_set_source(b.combo_count, SHEET_SIZE, float(COMBO_COUNT_X + COMBO_COUNT_W * k),
                      float(COMBO_COUNT_Y), float(COMBO_COUNT_W), float(COMBO_COUNT_H));
    b.combo_shown = true;
}

void gameboard_hide_combo(c_dialogs_gameboard& b) {
    b.combo_shown = false;
}

void gameboard_stats_effect(c_dialogs_gameboard& b, uint8_t cell) {
    sound_play_effect(SFX_STATS);
    if (!on_board(b, cell)) return;
    const s_board_geometry& g = geometry(b);
    int32_t x, y;
    cell_corner(b, cell, x, y);
    effect_place(b.stats, x - g.stats_dx, y, g.stats_w, g.stats_h);
    effect_start(b.stats);
}

void gameboard_result(c_dialogs_gameboard& b, uint8_t result) {
    for (const s_banner& k : BANNERS) {
        if (k.result != result) continue;
        userinterface_image_move(b.banner, k.x, k.y, k.source.width, k.source.height);
        userinterface_image_set_source(b.banner, k.source.x, k.source.y, SHEET_SIZE);
        sound_play_effect(k.sound);
        userinterface_fade(b.banner.h, false, 0, 0, 0);
        userinterface_show(b.banner.h);
        userinterface_fade(b.banner.h, true, 0, 255, k.step);
        return;
    }
}

void gameboard_hide_result(c_dialogs_gameboard& b) {
    userinterface_hide(b.banner.h);
}

void gameboard_draw(c_dialogs_gameboard& b) {
    each_cell(b, [](c_gamestuff_boardcell& cell) { gamestuff_boardcell_draw(cell); });
    if (b.board_type != GAMEBOARD_NONE) {
        userinterface_draw(b.clash.h);
        userinterface_draw(b.stats.h);
        if (b.combo_shown) {
            graphic_renderer2D_push_sprite(s_graphics.renderer, &b.combo_label);
            graphic_renderer2D_push_sprite(s_graphics.renderer, &b.combo_count);
        }
    }
    userinterface_draw(b.banner.h);
}
