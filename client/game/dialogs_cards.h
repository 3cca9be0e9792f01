// The two dialogs over the player's card collection. The card grid shows the 100 card types with
// how many copies of each the player owns (a cell per type, coloured by the type's category) and
// the totals under it; the card viewer shows the copies of one type as a fanned stack of card
// pictures that the player leafs through with the mouse wheel or the buttons. The card selection
// before a match and the collection menus build one of each with their view, refresh the grid when
// the collection changes, and move the viewer to the type the pointer is on. Both report to their
// owner: the grid in group 17 with the cell (the card type) and its copy count, the viewer in group
// 18 with the position in pinfos_cards of the copy at the front.
#pragma once

#include <cstdint>
#include <vector>

#include "client/game/gamestuff.h"
#include "client/ui/dialogs.h"

enum : uint8_t { DIALOGS_GROUP_CARDSGRID = 17, DIALOGS_GROUP_CARDVIEWER = 18 };

// [SECTION] Card grid ---------------------------------------------------------------------------

// 0: a panel window titled "Cartes" with the totals; 1: an inset panel with the totals; 2: the
// grid alone.
enum : uint8_t { CARDSGRID_FRAMED = 0, CARDSGRID_INSET = 1, CARDSGRID_BARE = 2 };

// Owner callback: (17, code, card type, user, copy count); codes 205 the pointer entered the cell,
// 203 left click, 204 right click (only when right clicks were asked for).
using dialogs_cardsgrid_proc = void (*)(uint8_t group, uint8_t code, int32_t type, intptr_t user,
                                        int32_t count);

struct c_dialogs_cardsgrid {
    s_dialogs_header d;
    uint8_t layout = CARDSGRID_FRAMED;
    int32_t x = 0, y = 0;
    bool right_clicks = false;
    bool shown = false;
    dialogs_cardsgrid_proc proc = nullptr;
    s_userinterface_screen screen; // frame, grid, the four labels
    c_userinterface_frame frame;
    c_userinterface_cardsgrid grid;  // per type: the copies' positions in pinfos_cards
    c_userinterface_label labels[4]; // "Nbre de cartes:", total, "Cartes uniques:", types owned
};

void dialogs_cardsgrid_create(c_dialogs_cardsgrid& g, int32_t group, int32_t key, uint8_t layer, int32_t x,
                              int32_t y, dialogs_cardsgrid_proc proc, intptr_t user, uint8_t layout,
                              bool right_clicks);
void dialogs_cardsgrid_free(c_dialogs_cardsgrid& g);
// A modal grid holds the modal input layer (level 2) of its group while shown, so that only controls
// on layer 2 or below take input: create it on such a layer to keep its cells live.
void dialogs_cardsgrid_show(c_dialogs_cardsgrid& g, bool shown, bool modal = false);
void dialogs_cardsgrid_draw(c_dialogs_cardsgrid& g);
// Recounts every type from pinfos_cards and redraws the cells and the totals.
void dialogs_cardsgrid_refresh(c_dialogs_cardsgrid& g);
// Appends a copy (its position in pinfos_cards) to a type's list.
void dialogs_cardsgrid_add(c_dialogs_cardsgrid& g, int32_t type, int32_t position);
// Takes the n-th copy (from 0) out of a type's list, keeping the others in order; returns its
// position in pinfos_cards, or -1 when the type has no n-th copy.
int32_t dialogs_cardsgrid_remove(c_dialogs_cardsgrid& g, int32_t type, int32_t n);
// The positions of a type's copies, in the grid's order (empty for a type out of 1..100).
const std::vector<int32_t>& dialogs_cardsgrid_copies(const c_dialogs_cardsgrid& g, int32_t type);
bool dialogs_cardsgrid_owned(const c_dialogs_cardsgrid& g, int32_t type);

// [SECTION] Card viewer -------------------------------------------------------------------------

enum : uint8_t { CARDVIEWER_FRAMED = 0, CARDVIEWER_BARE = 1 };
constexpr int32_t CARDVIEWER_PICTURES = 5;

// Owner callback: (18, 205, position of the front copy or -1, user).
struct c_dialogs_cardviewer {
    s_dialogs_header d;
    uint8_t layout = CARDVIEWER_FRAMED;
    int32_t x = 0, y = 0;
    bool shown = false;
    s_userinterface_screen screen; // frame, stack, arrows, name line, counter
    c_userinterface_frame frame;
    c_gamestuff_card cards[CARDVIEWER_PICTURES]; // 0 at the front
    c_userinterface_image arrows[2];             // previous, next
    c_userinterface_label name, counter;
    std::vector<int32_t> copies; // positions in pinfos_cards
    int32_t count = 0, current = 0;
    uint8_t type = 0;
    uint8_t colour = 0; // the card frames' colour
    s_control_ref click, wheel;
};

void dialogs_cardviewer_create(c_dialogs_cardviewer& v, int32_t group, int32_t key, uint8_t layer, int32_t x,
                               int32_t y, dialogs_proc proc, intptr_t user, uint8_t layout);
void dialogs_cardviewer_free(c_dialogs_cardviewer& v);
void dialogs_cardviewer_show(c_dialogs_cardviewer& v, bool shown);
void dialogs_cardviewer_draw(c_dialogs_cardviewer& v);
// Shows the copies of a card type (their positions in pinfos_cards), the first at the front, and
// tells the owner; with no copy the viewer shows nothing and tells the owner -1.
void dialogs_cardviewer_set(c_dialogs_cardviewer& v, const std::vector<int32_t>& copies, uint8_t type);
// Shows nothing, without telling the owner.
void dialogs_cardviewer_clear(c_dialogs_cardviewer& v);
// The frame colour of the card pictures (a player colour).
void dialogs_cardviewer_set_colour(c_dialogs_cardviewer& v, uint8_t colour);
// Brings the next (forward) or the previous copy to the front, wrapping around; nothing with fewer
// than two copies. The wheel and the buttons over the stack call it.
void dialogs_cardviewer_leaf(c_dialogs_cardviewer& v, bool forward);
// The position in pinfos_cards of the copy at the front, -1 when nothing is shown.
int32_t dialogs_cardviewer_current(const c_dialogs_cardviewer& v);
