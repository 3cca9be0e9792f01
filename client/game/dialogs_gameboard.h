// The match widgets: the board (c_dialogs_gameboard) with its cells and effect sprites, the opponent
// panel (c_dialogs_gameopponent), the score panel (c_dialogs_gamescore) and the card pop-up
// (c_dialogs_cardpopup) that names a card and its skill. The match view drives them all; the end view
// reuses the card pop-up. The board turns its cells' pointer events into a few events for its owner and
// plays the visual steps of placements, captures, battles and combos it is told to; it decides nothing
// but which cells take a click.
// Each is a record owned by its view, created once with the view's control group and animation key,
// drawn every frame and freed with it. Like every dialog it registers its own address with its parts:
// it must not move in memory between its create and its free.
// dialogs_gameboard.cpp: the board; dialogs_gamepanels.cpp: the opponent panel, the score panel and the
// card pop-up.
#pragma once

#include <cstdint>
#include <string>

#include "client/game/gamestuff.h"
#include "client/ui/dialogs.h"

// [SECTION] Board -----------------------------------------------------------------------------------------

// Owner callback: (DIALOGS_GROUP_GAMEBOARD, code, cell, user, extra).
using gameboard_proc = void (*)(uint8_t group, uint8_t code, uint8_t cell, intptr_t user, int32_t extra);

enum : uint8_t { DIALOGS_GROUP_GAMEBOARD = 32 };
enum : uint8_t {
    GAMEBOARD_CLICKED = 203, // a click taken on a cell; extra 0 placing, GAMEBOARD_TARGET choosing
    GAMEBOARD_ENTER = 205,   // the pointer entered a cell; extra: its card definition, 0 none
    GAMEBOARD_LEAVE = 206,
    GAMEBOARD_FADED = 227,   // the background fade of cell 0 ended
    GAMEBOARD_TURNED = 228,  // a cell's flip or push ended
    GAMEBOARD_COUNTED = 229, // both battle counts ended
};
constexpr int32_t GAMEBOARD_TARGET = 100;
constexpr uint8_t GAMEBOARD_NO_CELL = 0xFF;

enum : uint8_t { GAMEBOARD_NONE = 0, GAMEBOARD_4X4 = 1, GAMEBOARD_5X5 = 2 };
constexpr int32_t GAMEBOARD_BIG_CELLS = 16, GAMEBOARD_SMALL_CELLS = 25;

// Results the banner shows: 0, 1, 2 and 255 as the server sends them, 254 a cancelled match.
constexpr uint8_t GAMEBOARD_RESULT_CANCELLED = 254;

struct s_gameboard_battle {
    uint8_t loser = 0, winner_colour = 0, first = 0, second = 0;
    uint8_t first_start = 0, first_final = 0, second_start = 0, second_final = 0;
    bool first_done = false, second_done = false;
};

struct c_dialogs_gameboard {
    s_dialogs_header d;
    gameboard_proc proc = nullptr;
    intptr_t user = 0;
    bool choosing = false;
    int32_t x = 0, y = 0;
    uint8_t board_type = GAMEBOARD_NONE;
    c_gamestuff_boardcell big[GAMEBOARD_BIG_CELLS];
    c_gamestuff_boardcell small[GAMEBOARD_SMALL_CELLS];
    c_userinterface_animimage clash, stats;
    s_gameboard_battle battle_record;
    s_graphic_sprite combo_label{}, combo_count{};
    bool combo_shown = false;
    c_userinterface_image banner;
};

void gameboard_create(c_dialogs_gameboard& b, int32_t group, int32_t key, int32_t x, int32_t y,
                      gameboard_proc proc, intptr_t user);
// Frees the cells (gameboard_clear) and the banner.
void gameboard_free(c_dialogs_gameboard& b);
// Fills the board for a match: GAMEBOARD_4X4 or GAMEBOARD_5X5 (a previous board is cleared first).
void gameboard_build(c_dialogs_gameboard& b, uint8_t type);
void gameboard_clear(c_dialogs_gameboard& b);
// Cells of the built board (16 or 25, 0 when none) and one cell (null past them).
int32_t gameboard_cell_count(const c_dialogs_gameboard& b);
c_gamestuff_boardcell* gameboard_cell(c_dialogs_gameboard& b, int32_t cell);
void gameboard_set_enabled(c_dialogs_gameboard& b, bool enabled);
void gameboard_fade_in(c_dialogs_gameboard& b);
void gameboard_set_block(c_dialogs_gameboard& b, uint8_t cell);
void gameboard_set_card(c_dialogs_gameboard& b, uint8_t cell, uint8_t definition, uint8_t colour,
                        const uint8_t glyphs[4], uint8_t badge, const bool arrows[8]);
void gameboard_set_stats(c_dialogs_gameboard& b, uint8_t cell, const uint8_t glyphs[4], uint8_t badge);
// A random empty cell (the run-time generator, drawn again until the cell is empty); GAMEBOARD_NO_CELL
// when the board has none.
uint8_t gameboard_random_empty_cell(c_dialogs_gameboard& b);
void gameboard_flip_cells(c_dialogs_gameboard& b, uint8_t colour, int32_t count, const uint8_t* cells);
void gameboard_choose(c_dialogs_gameboard& b, uint8_t attacker, int32_t count, const uint8_t* candidates);
void gameboard_end_choice(c_dialogs_gameboard& b);
void gameboard_battle(c_dialogs_gameboard& b, uint8_t winner_colour, uint8_t first, uint8_t second,
                      uint8_t first_start, uint8_t first_final, uint8_t second_start, uint8_t second_final);
void gameboard_clash(c_dialogs_gameboard& b);
void gameboard_count(c_dialogs_gameboard& b);
void gameboard_flip_loser(c_dialogs_gameboard& b);
void gameboard_hide_numbers(c_dialogs_gameboard& b);
void gameboard_blink(c_dialogs_gameboard& b, uint8_t cell, const bool flags[8]);
// Captured cell i is pushed from directions[i] to the colour; label and count beside the source cell.
void gameboard_combo(c_dialogs_gameboard& b, uint8_t source, uint8_t colour, int32_t count,
                     const uint8_t* cells, const uint8_t* directions);
void gameboard_hide_combo(c_dialogs_gameboard& b);
void gameboard_stats_effect(c_dialogs_gameboard& b, uint8_t cell);
void gameboard_result(c_dialogs_gameboard& b, uint8_t result);
void gameboard_hide_result(c_dialogs_gameboard& b);
void gameboard_draw(c_dialogs_gameboard& b);

// [SECTION] Opponent panel --------------------------------------------------------------------------------

constexpr uint8_t GAMEOPPONENT_NOBODY = 0xFF;

struct c_dialogs_gameopponent {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    bool shown = false;
    uint8_t seat = GAMEOPPONENT_NOBODY;
    uint8_t backs = 5; // card backs still shown
    c_userinterface_frame frame;
    s_graphic_sprite back_sprites[5]{};
};
void gameopponent_create(c_dialogs_gameopponent& o, int32_t group, int32_t key, int32_t x, int32_t y);
void gameopponent_free(c_dialogs_gameopponent& o);
// Seat GAMEOPPONENT_NOBODY keeps the title; team 0 colours the name by seat.
void gameopponent_set(c_dialogs_gameopponent& o, const std::string& name, uint8_t seat, uint8_t team);
void gameopponent_remove_back(c_dialogs_gameopponent& o);
void gameopponent_show(c_dialogs_gameopponent& o, bool shown);
uint8_t gameopponent_seat(const c_dialogs_gameopponent& o);
void gameopponent_draw(c_dialogs_gameopponent& o);

// [SECTION] Score panel -----------------------------------------------------------------------------------

constexpr uint8_t GAMESCORE_NONE = 0xFF;

struct c_dialogs_gamescore {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    bool visible = false;
    uint8_t layout = 0; // 0 and 2 two players, 1 four players
    s_graphic_sprite background{};
    s_graphic_sprite slots[4]{};
    uint8_t values[4] = {GAMESCORE_NONE, GAMESCORE_NONE, GAMESCORE_NONE, GAMESCORE_NONE};
};
void gamescore_create(c_dialogs_gamescore& s, int32_t group, int32_t key, int32_t x, int32_t y);
void gamescore_set_layout(c_dialogs_gamescore& s, uint8_t layout);
// Colour numbers 1 to 4 of slots 1 to 4 (other numbers leave a slot's tint).
void gamescore_set_colours(c_dialogs_gamescore& s, const uint8_t colours[4]);
// Values of slots 1 to 4; GAMESCORE_NONE hides a slot.
void gamescore_set_values(c_dialogs_gamescore& s, const uint8_t values[4]);
void gamescore_show(c_dialogs_gamescore& s, bool shown);
void gamescore_draw(c_dialogs_gamescore& s);

// [SECTION] Card pop-up -----------------------------------------------------------------------------------

struct c_dialogs_cardpopup {
    s_dialogs_header d;
    bool shown = false;
    bool icon_used = false;
    uint8_t definition = 0;
    c_userinterface_frame frame;
    c_userinterface_image icon;
    c_userinterface_label label;
};
void cardpopup_create(c_dialogs_cardpopup& p, int32_t group, int32_t key);
void cardpopup_free(c_dialogs_cardpopup& p);
// Names card definition d centred on x = px with its top at py, with its skill icon when it has one.
void cardpopup_set(c_dialogs_cardpopup& p, int32_t px, int32_t py, uint8_t definition);
void cardpopup_show(c_dialogs_cardpopup& p, bool shown);
void cardpopup_draw(c_dialogs_cardpopup& p);
