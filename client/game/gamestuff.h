// GameStuff: the ten texture sheets of the game and the three objects every card screen draws from
// them: the card (frame, picture, statistics, badge, arrows; flip, push and blinking arrows), the
// board cell (background, block, embedded card, highlight, battle number) and the item icon.
// The main scene loads the sheets for its whole life; hands, boards, dialogs and menus embed the
// objects, create them with their view and free them with it. Objects report pointer events and the
// ends of their animations to their owner's callback. An object registers its own address with its
// input area and its animations: it must not move in memory between its create and its free.
// Animations run as objects of the owner's key (its control group): the owner steps them with
// objects_update once per frame.
#pragma once

#include <cstdint>

#include "client/ui/controls.h"
#include "client/ui/effects.h"
#include "client/ui/userinterface.h"

// [SECTION] Sheets ------------------------------------------------------------------------------

constexpr int GAMESTUFF_SHEETS = 10;
// 0-2 game sheets, 3-7 card sheets (card definition sheet k is 3 + k), 8-9 item sheets.
enum : int32_t { GAMESTUFF_SHEET_GAME = 0, GAMESTUFF_SHEET_CARDS = 3, GAMESTUFF_SHEET_ITEMS = 8 };

// Loads the ten sheets (a sheet that cannot be read stays -1); frees the ones already loaded first.
void gamestuff_textures_load();
void gamestuff_textures_free();
// Sheets 0 to 3 for kinds 1 to 4, -1 for any other kind.
int32_t gamestuff_sheet(int32_t kind);
// Sheet n (0..9) as loaded, -1 when not loaded.
int32_t gamestuff_texture(int32_t n);

// [SECTION] Events ------------------------------------------------------------------------------

enum : uint8_t { GAMESTUFF_KIND_CARD = 100, GAMESTUFF_KIND_ITEM = 101, GAMESTUFF_KIND_BOARDCELL = 102 };
enum : uint8_t { GAMESTUFF_SOURCE_CARD = 1, GAMESTUFF_SOURCE_ITEM = 2, GAMESTUFF_SOURCE_BOARDCELL = 3 };
enum : uint8_t {
    GAMESTUFF_EVENT_END = 102, // cell background fade or glide with a tag finished
    GAMESTUFF_EVENT_ENTER = 103,
    GAMESTUFF_EVENT_LEAVE = 104,
    GAMESTUFF_EVENT_PRESS = 105,
    GAMESTUFF_EVENT_CLICK = 106,
    GAMESTUFF_EVENT_RIGHT_PRESS = 107,
    GAMESTUFF_EVENT_RIGHT_RELEASE = 108,
    GAMESTUFF_EVENT_TURNED = 250,  // flip or push finished
    GAMESTUFF_EVENT_MIDDLE = 251,  // flip or push reached its middle (card only)
    GAMESTUFF_EVENT_COUNTED = 252, // battle number count-down finished (cell only)
};

using gamestuff_proc = void (*)(uint8_t source, uint8_t event, intptr_t user);
using gamestuff_cell_proc = void (*)(uint8_t source, uint8_t event, uint8_t cell, intptr_t user,
                                     int32_t extra);

// [SECTION] Card --------------------------------------------------------------------------------

constexpr int GAMESTUFF_LAYERS = 15;
enum : int32_t {
    GAMESTUFF_LAYER_FRAME = 0,
    GAMESTUFF_LAYER_PICTURE = 1,
    GAMESTUFF_LAYER_GLYPH = 2, // 2 to 5
    GAMESTUFF_LAYER_ARROW = 6, // 6 to 13, clockwise from the top
    GAMESTUFF_LAYER_BADGE = 14,
};
// The animation a card is playing.
enum : uint8_t { GAMESTUFF_ANIM_NONE = 0, GAMESTUFF_ANIM_FLIP = 1, GAMESTUFF_ANIM_PUSH = 2 };

struct c_gamestuff_card {
    uint8_t kind = GAMESTUFF_KIND_CARD;
    int32_t group = 0;
    gamestuff_proc on_event = nullptr;
    intptr_t user_data = 0;
    bool visible = false;
    bool small = false;
    s_rect rect{};
    c_userinterface_simplelayerset layers;
    s_drawable extras; // parts: the overlay, the left and the top edge strip
    uint8_t definition = 0;
    uint8_t colour = 0;
    uint8_t glyphs[4] = {};
    uint8_t badge = 0;
    bool arrows[8] = {};
    uint8_t pending_colour = 0;
    uint8_t blink_counter = 0;
    bool blink_phase = false;
    bool blink_arrows[8] = {};
    s_control_ref input_area;
    // Beside the record the game names: what the animations and the input area need.
    bool enabled = true;
    bool dimmed = false;
    bool stats_set = false; // statistics given since the last definition 0
    uint8_t animation = GAMESTUFF_ANIM_NONE;
    uint8_t phase = 0; // 1 or 2 while a flip or push runs
    uint8_t push_direction = 0;
    int32_t turn_object = -1;           // running flip or push clock, -1 none
    int32_t move_object = -1;           // running glide, -1 none
    float squeeze = 1;                  // flip: share of the width shown
    int32_t offset_x = 0, offset_y = 0; // push: displacement from the card's place
    s_rect target{};                    // glide: where the card goes
};

void gamestuff_card_create(c_gamestuff_card& c, int32_t group, int32_t x, int32_t y, gamestuff_proc on_event,
                           intptr_t user_data, bool small);
void gamestuff_card_free(c_gamestuff_card& c);
void gamestuff_card_set_visible(c_gamestuff_card& c, bool visible);
void gamestuff_card_set_enabled(c_gamestuff_card& c, bool enabled);
void gamestuff_card_set_small(c_gamestuff_card& c, bool small);
// Mode 0 moves at once; mode 1 glides there (a move object of the given speed) and, when the tag is
// not 0, tells the owner 102 at the end.
void gamestuff_card_move(c_gamestuff_card& c, int32_t mode, int32_t x, int32_t y, int32_t speed, uint8_t tag);
void gamestuff_card_set_definition(c_gamestuff_card& c, uint8_t definition);
void gamestuff_card_set_colour(c_gamestuff_card& c, uint8_t colour);
void gamestuff_card_set_stats(c_gamestuff_card& c, uint8_t glyph1, uint8_t glyph2, uint8_t glyph3,
                              uint8_t glyph4, uint8_t badge);
void gamestuff_card_set_arrows(c_gamestuff_card& c, const bool arrows[8]);
s_rect gamestuff_card_get_rect(const c_gamestuff_card& c);
void gamestuff_card_set_dimmed(c_gamestuff_card& c, bool dimmed);
void gamestuff_card_flip(c_gamestuff_card& c, uint8_t colour);
void gamestuff_card_push(c_gamestuff_card& c, uint8_t colour, uint8_t direction);
void gamestuff_card_blink(c_gamestuff_card& c, const bool arrows[8]);
void gamestuff_card_draw(c_gamestuff_card& c);

// [SECTION] Board cell --------------------------------------------------------------------------

enum GAMESTUFF_BOARDCELLTYPE_SET : uint8_t {
    GAMESTUFF_BOARDCELLTYPE_EMPTY = 0,
    GAMESTUFF_BOARDCELLTYPE_BLOC = 1,
    GAMESTUFF_BOARDCELLTYPE_CARD = 2,
};

struct c_gamestuff_boardcell {
    uint8_t kind = GAMESTUFF_KIND_BOARDCELL;
    int32_t group = 0;
    gamestuff_proc header_callback = nullptr; // cells report through on_event
    intptr_t user_data = 0;
    bool visible = false;
    uint8_t index = 0;
    s_rect rect{};
    uint8_t small = 0;
    GAMESTUFF_BOARDCELLTYPE_SET content = GAMESTUFF_BOARDCELLTYPE_EMPTY;
    s_drawable background; // one part each
    s_drawable block;
    s_graphic_sprite number_sprite{};
    c_userinterface_animimage highlight;
    c_gamestuff_card card;
    int32_t number_start = 0, number_target = 0, number_value = 0, number_previous = 0;
    int32_t number_step = 0;
    bool number_shown = false;
    bool number_counting = false;
    s_control_ref input_area;
    gamestuff_cell_proc on_event = nullptr;
    // Beside the record the game names.
    bool enabled = true;
    bool highlighted = false;
    int32_t fade_object = -1; // running background fade, -1 none
    bool fade_notify = false;
};

void gamestuff_boardcell_create(c_gamestuff_boardcell& b, int32_t group, uint8_t index, int32_t x, int32_t y,
                                gamestuff_cell_proc on_event, intptr_t user_data, bool small);
void gamestuff_boardcell_free(c_gamestuff_boardcell& b);
void gamestuff_boardcell_set_visible(c_gamestuff_boardcell& b, bool visible);
void gamestuff_boardcell_set_type(c_gamestuff_boardcell& b, GAMESTUFF_BOARDCELLTYPE_SET content);
void gamestuff_boardcell_set_card(c_gamestuff_boardcell& b, uint8_t definition, uint8_t colour,
                                  uint8_t glyph1, uint8_t glyph2, uint8_t glyph3, uint8_t glyph4,
                                  uint8_t badge, const bool arrows[8]);
void gamestuff_boardcell_set_stats(c_gamestuff_boardcell& b, uint8_t glyph1, uint8_t glyph2, uint8_t glyph3,
                                   uint8_t glyph4, uint8_t badge);
GAMESTUFF_BOARDCELLTYPE_SET gamestuff_boardcell_get_type(const c_gamestuff_boardcell& b);
uint8_t gamestuff_boardcell_get_card(const c_gamestuff_boardcell& b);
void gamestuff_boardcell_set_enabled(c_gamestuff_boardcell& b, bool enabled);
void gamestuff_boardcell_fade_in(c_gamestuff_boardcell& b, bool notify);
void gamestuff_boardcell_set_dimmed(c_gamestuff_boardcell& b, bool dimmed);
void gamestuff_boardcell_flip(c_gamestuff_boardcell& b, uint8_t colour);
void gamestuff_boardcell_push(c_gamestuff_boardcell& b, uint8_t colour, uint8_t direction);
void gamestuff_boardcell_blink(c_gamestuff_boardcell& b, const bool arrows[8]);
void gamestuff_boardcell_show_number(c_gamestuff_boardcell& b, int32_t start, int32_t target);
void gamestuff_boardcell_count_number(c_gamestuff_boardcell& b);
void gamestuff_boardcell_hide_number(c_gamestuff_boardcell& b);
void gamestuff_boardcell_set_highlight(c_gamestuff_boardcell& b, bool shown);
void gamestuff_boardcell_draw(c_gamestuff_boardcell& b);

// [SECTION] Item icon ---------------------------------------------------------------------------

struct c_gamestuff_item {
    uint8_t kind = GAMESTUFF_KIND_ITEM;
    int32_t group = 0;
    gamestuff_proc on_event = nullptr;
    intptr_t user_data = 0;
    bool visible = false;
    s_drawable sprite; // one part
    s_control_ref input_area;
    // Beside the record the game names.
    int32_t x = 0, y = 0;
    uint16_t item = 0;
};

// The owner sets on_event to hear the icon's pointer events.
void gamestuff_item_create(c_gamestuff_item& i, int32_t group, int32_t x, int32_t y, intptr_t user_data,
                           uint16_t item_id);
void gamestuff_item_free(c_gamestuff_item& i);
void gamestuff_item_set_visible(c_gamestuff_item& i, bool visible);
void gamestuff_item_set_item(c_gamestuff_item& i, uint16_t item_id);
void gamestuff_item_draw(c_gamestuff_item& i);
