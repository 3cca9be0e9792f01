// The card grid and card viewer dialogs. The grid keeps, in its cells, the positions in pinfos_cards
// of each type's copies, so that the owner can hand the viewer a type's copies and take one out
// (a card chosen for a match) without recounting; the totals under the grid follow every change.
// The viewer keeps the positions it was given and reads each copy's values from pinfos_cards when
// the copy comes to the front. Called by the card selection and the collection menus.
#include "client/game/dialogs_cards.h"

#include <algorithm>
#include <string>

#include "client/core/form.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "content/skin.h"

// [SECTION] Card grid ---------------------------------------------------------------------------

namespace {

constexpr int32_t GRID_W = 325, FRAMED_H = 350, INSET_H = 325;
constexpr uint32_t INSET_LABEL_COLOUR = 0x7BCE42;
constexpr uint8_t MODAL_LEVEL = 2;

// Where the grid and the four labels go, relative to the dialog, in the framed and the inset
// layouts; the two numbers are right-aligned on their x.
struct s_grid_layout {
    int32_t grid;
    int32_t caption_y, number_y;
    int32_t captions_x[2], numbers_x[2];
};
constexpr s_grid_layout GRID_LAYOUTS[2] = {
    {12, 317, 317, {17, 176}, {152, 302}},
    {10, 319, 320, {15, 174}, {150, 300}},
};

const std::vector<int32_t> NO_COPIES;

void grid_sound_and_report(uint8_t, uint8_t code, int32_t cell, intptr_t user, int32_t count) {
    c_dialogs_cardsgrid& g = *reinterpret_cast<c_dialogs_cardsgrid*>(user);
    uint8_t report = 0;
    switch (code) {
    case UI_EVENT_ENTER:
        sound_play_effect(0);
        report = DIALOGS_CHOSEN;
        break;
    case UI_EVENT_PRESS:
        sound_play_effect(1);
        break;
    case UI_EVENT_CLICK:
        report = DIALOGS_DONE;
        break;
    case UI_EVENT_RIGHT_PRESS:
        if (g.right_clicks) sound_play_effect(1);
        break;
    case UI_EVENT_RIGHT_RELEASE:
        if (g.right_clicks) report = DIALOGS_CANCEL;
        break;
    default:
        break;
    }
    if (report && g.proc) g.proc(DIALOGS_GROUP_CARDSGRID, report, cell, g.d.user, count);
}

// A cell's picture: its category's piece for one copy or for several, or the empty piece.
void grid_set_picture(c_dialogs_cardsgrid& g, int32_t type) {
    const int32_t count = g.grid.cells[size_t(type - 1)].count;
    s_skin_rect piece = skin_grid_cell(0, g.layout == CARDSGRID_INSET);
    if (count > 0) piece = skin_grid_cell(card_definitions[type].category % 8, count > 1);
    userinterface_cardsgrid_set_cell(g.grid, type, piece.x, piece.y);
}

void grid_set_number(c_dialogs_cardsgrid& g, int32_t label, int32_t value) {
    if (g.layout == CARDSGRID_BARE) return;
    const s_grid_layout& l = GRID_LAYOUTS[g.layout];
    const std::string text = std::to_string(value);
    userinterface_label_set_text(g.labels[label], text);
    const int32_t right = g.x + l.numbers_x[label / 2];
    userinterface_label_move(g.labels[label], right - userinterface_text_width(UI_FONT_BOLD, text.c_str()),
                             g.y + l.number_y);
}

void grid_set_totals(c_dialogs_cardsgrid& g) {
    grid_set_number(g, 1, g.grid.total_copies);
    grid_set_number(g, 3, g.grid.types_owned);
}

} // namespace

void dialogs_cardsgrid_create(c_dialogs_cardsgrid& g, int32_t group, int32_t key, uint8_t layer, int32_t x,
                              int32_t y, dialogs_cardsgrid_proc proc, intptr_t user, uint8_t layout,
                              bool right_clicks) {
    dialogs_header_init(g.d, group, key, layer, nullptr, user);
    g.layout = layout <= CARDSGRID_BARE ? layout : uint8_t(CARDSGRID_FRAMED);
    g.x = x, g.y = y;
    g.right_clicks = right_clicks;
    g.shown = false;
    g.proc = proc;
    userinterface_set_owner(group, key, layer);
    userinterface_screen_init(g.screen);
    const bool decorated = g.layout != CARDSGRID_BARE;
    const s_grid_layout& l = GRID_LAYOUTS[g.layout == CARDSGRID_INSET ? 1 : 0];
    if (decorated) {
        if (g.layout == CARDSGRID_FRAMED)
            userinterface_frame_create(g.frame, UI_FRAME_PANEL, x, y, GRID_W, FRAMED_H, "Cartes", true, true);
        else
            userinterface_frame_create(g.frame, UI_FRAME_INSET, x, y, GRID_W, INSET_H);
        userinterface_frame_set_alpha(g.frame, 255);
        userinterface_screen_add(g.screen, g.frame.h);
    }
    const int32_t inner = decorated ? l.grid : 0;
    userinterface_cardsgrid_create(g.grid, x + inner, y + inner, grid_sound_and_report,
                                   reinterpret_cast<intptr_t>(&g));
    g.grid.layout = g.layout;
    userinterface_screen_add(g.screen, g.grid.h);
    if (decorated) {
        const char* captions[2] = {"Nbre de cartes:", "Cartes uniques:"};
        for (int32_t i = 0; i < 2; i++) {
            c_userinterface_label& caption = g.labels[2 * i];
            userinterface_label_create(caption, x + l.captions_x[i], y + l.caption_y, 130, 16,
                                       UI_FONT_NORMAL);
            userinterface_label_set_text(caption, captions[i]);
            if (g.layout == CARDSGRID_INSET) userinterface_label_set_colour(caption, INSET_LABEL_COLOUR);
            userinterface_label_create(g.labels[2 * i + 1], x + l.numbers_x[i], y + l.number_y, 60, 16,
                                       UI_FONT_BOLD);
        }
        for (c_userinterface_label& label : g.labels)
            userinterface_screen_add(g.screen, label.h);
    }
    for (int32_t type = 1; type <= 100; type++)
        grid_set_picture(g, type);
    grid_set_totals(g);
}

void dialogs_cardsgrid_free(c_dialogs_cardsgrid& g) {
    dialogs_close_header(g.d);
    userinterface_screen_free(g.screen);
    g.shown = false;
}

void dialogs_cardsgrid_show(c_dialogs_cardsgrid& g, bool shown, bool modal) {
    g.shown = shown;
    g.d.open = shown;
    if (shown) {
        if (modal && !g.d.modal) layer_push(g.d.group, MODAL_LEVEL);
        g.d.modal = g.d.modal || modal;
        userinterface_screen_show(g.screen);
    } else {
        dialogs_close_header(g.d);
        userinterface_screen_hide(g.screen);
    }
}

void dialogs_cardsgrid_draw(c_dialogs_cardsgrid& g) {
    if (!g.shown) return;
    userinterface_screen_draw(g.screen);
}

void dialogs_cardsgrid_refresh(c_dialogs_cardsgrid& g) {
    userinterface_cardsgrid_clear(g.grid);
    for (size_t i = 0; i < pinfos_cards.size(); i++)
        userinterface_cardsgrid_add_copy(g.grid, pinfos_cards[i].card_number, int32_t(i));
    for (int32_t type = 1; type <= 100; type++)
        grid_set_picture(g, type);
    grid_set_totals(g);
}

void dialogs_cardsgrid_add(c_dialogs_cardsgrid& g, int32_t type, int32_t position) {
    if (type < 1 || type > 100) return;
    userinterface_cardsgrid_add_copy(g.grid, type, position);
    grid_set_picture(g, type);
    grid_set_totals(g);
}

int32_t dialogs_cardsgrid_remove(c_dialogs_cardsgrid& g, int32_t type, int32_t n) {
    const int32_t position = userinterface_cardsgrid_remove_copy(g.grid, type, n);
    if (position < 0) return -1;
    grid_set_picture(g, type);
    grid_set_totals(g);
    return position;
}

const std::vector<int32_t>& dialogs_cardsgrid_copies(const c_dialogs_cardsgrid& g, int32_t type) {
    if (type < 1 || type > 100) return NO_COPIES;
    return g.grid.cells[size_t(type - 1)].copies;
}

bool dialogs_cardsgrid_owned(const c_dialogs_cardsgrid& g, int32_t type) {
    return type >= 1 && type <= 100 && g.grid.cells[size_t(type - 1)].count > 0;
}

// [SECTION] Card viewer -------------------------------------------------------------------------

namespace {

constexpr int32_t VIEWER_W = 269, VIEWER_H = 203;
constexpr int32_t CARD_W = 85, CARD_H = 103;
// The stack's front card, relative to the viewer; picture i lies 8 i right and 2 i down of it.
constexpr int32_t STACK_DX = 76, STACK_DY = 28;
constexpr int32_t STACK_W = CARD_W + 8 * (CARDVIEWER_PICTURES - 1);
constexpr int32_t STACK_H = CARD_H + 2 * (CARDVIEWER_PICTURES - 1);
constexpr int32_t ARROW_GAP = 10;
constexpr int32_t NAME_DY = 150, COUNTER_DY = 172;
constexpr int32_t SLIDE_SPEED = 70;
constexpr int32_t SCREEN_W = 640, SCREEN_H = 480;
// Screen groups: the content comes with a shown type, the arrows and the counter with two copies.
enum : int32_t { VIEWER_CONTENT = 1, VIEWER_SEVERAL = 2 };

int32_t stack_x(const c_dialogs_cardviewer& v) {
    return v.x + STACK_DX;
}
int32_t stack_y(const c_dialogs_cardviewer& v) {
    return v.y + STACK_DY;
}
int32_t pictures(const c_dialogs_cardviewer& v) {
    return std::min(v.count, CARDVIEWER_PICTURES);
}

void viewer_report(c_dialogs_cardviewer& v) {
    if (v.d.proc) v.d.proc(DIALOGS_GROUP_CARDVIEWER, DIALOGS_CHOSEN, dialogs_cardviewer_current(v), v.d.user);
}

// A label centred across the viewer.
void viewer_centre(c_dialogs_cardviewer& v, c_userinterface_label& label, int32_t font, int32_t dy,
                   const std::string& text) {
    userinterface_label_set_text(label, text);
    const int32_t width = userinterface_text_width(font, text.c_str());
    userinterface_label_move(label, v.x + (VIEWER_W - width) / 2, v.y + dy);
}

// The front card takes the values of the current copy.
void viewer_front(c_dialogs_cardviewer& v) {
    c_gamestuff_card& front = v.cards[0];
    // Definition 0 first drops the values of the copy shown before.
    gamestuff_card_set_definition(front, 0);
    gamestuff_card_set_definition(front, v.type);
    const int32_t position = v.copies[size_t(v.current)];
    if (position < 0 || size_t(position) >= pinfos_cards.size()) return;
    const s_pinfos_card& copy = pinfos_cards[size_t(position)];
    gamestuff_card_set_stats(front, copy.stats[0], copy.stats[1], copy.stats[2], copy.stats[3], copy.badge);
    bool arrows[8];
    for (int32_t i = 0; i < 8; i++)
        arrows[i] = copy.arrows[i] != 0;
    gamestuff_card_set_arrows(front, arrows);
}

void viewer_set_counter(c_dialogs_cardviewer& v) {
    viewer_centre(v, v.counter, UI_FONT_NORMAL, COUNTER_DY,
                  std::to_string(v.current + 1) + "/" + std::to_string(v.count));
}

// Cards and input follow what is shown; the screen's groups do the rest.
void viewer_sync(c_dialogs_cardviewer& v) {
    const int32_t n = v.shown ? pictures(v) : 0;
    for (int32_t i = 0; i < CARDVIEWER_PICTURES; i++)
        gamestuff_card_set_visible(v.cards[i], i < n);
    controls_set_enabled(v.click, v.shown && v.count >= 2);
    controls_set_enabled(v.wheel, v.shown && v.count >= 2);
    userinterface_screen_show_group(v.screen, VIEWER_CONTENT, v.count >= 1);
    userinterface_screen_show_group(v.screen, VIEWER_SEVERAL, v.count >= 2);
}

void viewer_draw_stack(intptr_t user) {
    c_dialogs_cardviewer& v = *reinterpret_cast<c_dialogs_cardviewer*>(user);
    for (int32_t i = CARDVIEWER_PICTURES - 1; i >= 0; i--)
        gamestuff_card_draw(v.cards[i]);
}

// A left click or the wheel down leafs back, a right click or the wheel up forward.
void viewer_input(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_dialogs_cardviewer& v = *reinterpret_cast<c_dialogs_cardviewer*>(user);
    if (!v.shown) return;
    if (kind == CONTROL_BUTTON && code == CONTROL_RELEASE)
        dialogs_cardviewer_leaf(v, param == INPUT_BUTTON_RIGHT);
    else if (kind == CONTROL_WHEEL && code == CONTROL_DIRECTION)
        dialogs_cardviewer_leaf(v, param == INPUT_KEY_UP);
}

} // namespace

void dialogs_cardviewer_create(c_dialogs_cardviewer& v, int32_t group, int32_t key, uint8_t layer, int32_t x,
                               int32_t y, dialogs_proc proc, intptr_t user, uint8_t layout) {
    dialogs_header_init(v.d, group, key, layer, proc, user);
    v.layout = layout == CARDVIEWER_BARE ? CARDVIEWER_BARE : CARDVIEWER_FRAMED;
    v.x = x, v.y = y;
    v.shown = false;
    v.copies.clear();
    v.count = v.current = 0;
    v.type = 0;
    v.colour = 0;
    userinterface_set_owner(group, key, layer);
    userinterface_screen_init(v.screen);
    if (v.layout == CARDVIEWER_FRAMED) {
        userinterface_frame_create(v.frame, UI_FRAME_TITLED, x, y, VIEWER_W, VIEWER_H, "Carte");
        userinterface_frame_set_alpha(v.frame, 255);
        userinterface_screen_add(v.screen, v.frame.h);
    }
    const int32_t sx = stack_x(v), sy = stack_y(v);
    for (int32_t i = 0; i < CARDVIEWER_PICTURES; i++) {
        gamestuff_card_create(v.cards[i], group, sx + 8 * i, sy + 2 * i, nullptr, i, false);
        // The stack's own region takes the clicks.
        gamestuff_card_set_enabled(v.cards[i], false);
    }
    userinterface_screen_add_drawing(v.screen, viewer_draw_stack, reinterpret_cast<intptr_t>(&v),
                                     VIEWER_CONTENT);
    const int32_t skin = userinterface_skin();
    const int32_t arrow_y = sy + (STACK_H - SKIN_TAB_LEFT.h) / 2;
    userinterface_image_create(v.arrows[0], sx - ARROW_GAP - SKIN_TAB_LEFT.w, arrow_y, SKIN_TAB_LEFT.w,
                               SKIN_TAB_LEFT.h, skin, SKIN_TAB_LEFT.normal.x, SKIN_TAB_LEFT.normal.y);
    userinterface_image_create(v.arrows[1], sx + STACK_W + ARROW_GAP, arrow_y, SKIN_TAB_RIGHT.w,
                               SKIN_TAB_RIGHT.h, skin, SKIN_TAB_RIGHT.normal.x, SKIN_TAB_RIGHT.normal.y);
    userinterface_screen_add(v.screen, v.arrows[0].h, VIEWER_SEVERAL);
    userinterface_screen_add(v.screen, v.arrows[1].h, VIEWER_SEVERAL);
    userinterface_label_create(v.name, x, y + NAME_DY, VIEWER_W, 16, UI_FONT_BOLD);
    userinterface_screen_add(v.screen, v.name.h, VIEWER_CONTENT);
    userinterface_label_create(v.counter, x, y + COUNTER_DY, VIEWER_W, 16, UI_FONT_NORMAL);
    userinterface_screen_add(v.screen, v.counter.h, VIEWER_SEVERAL);
    controls_create_button(group, sx, sy, STACK_W, STACK_H, viewer_input, reinterpret_cast<intptr_t>(&v),
                           v.click);
    controls_set_layer(v.click, layer);
    controls_create_wheel_area(group, 0, 0, SCREEN_W, SCREEN_H, viewer_input, reinterpret_cast<intptr_t>(&v),
                               v.wheel);
    controls_set_layer(v.wheel, layer);
    viewer_sync(v);
}

void dialogs_cardviewer_free(c_dialogs_cardviewer& v) {
    userinterface_screen_free(v.screen);
    for (c_gamestuff_card& card : v.cards)
        gamestuff_card_free(card);
    controls_delete(v.click);
    controls_delete(v.wheel);
    v.click = v.wheel = CONTROL_NONE;
    v.shown = false;
}

void dialogs_cardviewer_show(c_dialogs_cardviewer& v, bool shown) {
    v.shown = shown;
    v.d.open = shown;
    shown ? userinterface_screen_show(v.screen) : userinterface_screen_hide(v.screen);
    viewer_sync(v);
}

void dialogs_cardviewer_draw(c_dialogs_cardviewer& v) {
    if (!v.shown) return;
    userinterface_screen_draw(v.screen);
}

void dialogs_cardviewer_set(c_dialogs_cardviewer& v, const std::vector<int32_t>& copies, uint8_t type) {
    if (copies.empty() || type < 1 || type > 100) {
        dialogs_cardviewer_clear(v);
        viewer_report(v);
        return;
    }
    v.copies = copies;
    v.count = int32_t(copies.size());
    v.current = 0;
    v.type = type;
    const int32_t sx = stack_x(v), sy = stack_y(v);
    for (int32_t i = 0; i < CARDVIEWER_PICTURES; i++) {
        c_gamestuff_card& card = v.cards[i];
        // The pictures behind show the type alone: only their edges stand out of the stack.
        gamestuff_card_set_definition(card, 0);
        gamestuff_card_set_definition(card, type);
        gamestuff_card_set_colour(card, v.colour);
        gamestuff_card_move(card, 0, sx + 8 * i, sy + 2 * i, 0, 0);
    }
    viewer_front(v);
    const s_card_definition& definition = card_definitions[type];
    viewer_centre(v, v.name, UI_FONT_BOLD, NAME_DY,
                  definition.name + " [" + pinfos_card_category_name(definition.category) + "]");
    viewer_set_counter(v);
    viewer_sync(v);
    viewer_report(v);
}

void dialogs_cardviewer_clear(c_dialogs_cardviewer& v) {
    v.copies.clear();
    v.count = v.current = 0;
    v.type = 0;
    userinterface_label_set_text(v.name, "");
    userinterface_label_set_text(v.counter, "");
    viewer_sync(v);
}

void dialogs_cardviewer_set_colour(c_dialogs_cardviewer& v, uint8_t colour) {
    v.colour = colour;
    for (c_gamestuff_card& card : v.cards)
        gamestuff_card_set_colour(card, colour);
}

void dialogs_cardviewer_leaf(c_dialogs_cardviewer& v, bool forward) {
    if (v.count < 2) return;
    v.current = forward ? (v.current + 1) % v.count : (v.current + v.count - 1) % v.count;
    sound_play_effect(11);
    // The pictures behind slide one step back into place, as if the front card went under them.
    const int32_t sx = stack_x(v), sy = stack_y(v);
    for (int32_t i = 1; i < pictures(v); i++) {
        gamestuff_card_move(v.cards[i], 0, sx + 8 * i - 8, sy + 2 * i, 0, 0);
        gamestuff_card_move(v.cards[i], 1, sx + 8 * i, sy + 2 * i, SLIDE_SPEED, 0);
    }
    viewer_front(v);
    viewer_set_counter(v);
    viewer_report(v);
}

int32_t dialogs_cardviewer_current(const c_dialogs_cardviewer& v) {
    return v.count >= 1 ? v.copies[size_t(v.current)] : -1;
}
