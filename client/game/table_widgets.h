// Table widgets: the pieces of the game-tables tab that list and set up tables: the table tile of the
// lobby list (c_dialogs_room), the page selector under the list and the option selector of the room
// settings (c_dialogs_optselector). The lobby and the room create them once, fill them as the table list
// changes, draw them every frame and free them with themselves; each reports to its owner callback as
// (group, code, 0, user).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/dialogs.h"
#include "client/ui/userinterface.h"

// Owner callback groups and codes.
enum : uint8_t { DIALOGS_GROUP_ROOM = 26, DIALOGS_GROUP_PAGES = 27, DIALOGS_GROUP_OPTSELECTOR = 28 };
enum : uint8_t {
    DIALOGS_ROOM_JOIN = 203,
    DIALOGS_ROOM_ENTER = 205,
    DIALOGS_ROOM_LEAVE = 206,
    DIALOGS_CHANGED = 205
};

constexpr uint16_t DIALOGS_ROOM_EMPTY = 0xFFFF;

// [SECTION] Table tile ------------------------------------------------------------------------------------
// A 220x98 tile at (x, y) showing one table of pinfos_rooms: lock, name, players count, number picture,
// in-play or full mark, team mark and the "Joindre" button.
struct c_dialogs_room {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    int32_t ordinal = 1; // 1 to 8: the number picture
    uint16_t number = DIALOGS_ROOM_EMPTY;
    bool shown = false;
    // Copied from the table record.
    uint8_t password = 0, players = 0, leader_seat = 0;
    std::string seats[4];
    s_userinterface_screen screen; // group 0 the frame, 1 the table's parts, 2-4 the marks
    c_userinterface_frame frame;
    c_userinterface_separator strip;
    c_userinterface_image lock, playing, full, team, number_icon;
    c_userinterface_label name, count;
    c_dialogs_labelbutton join;
    s_control_ref hover;
};
void dialogs_room_create(c_dialogs_room& r, int32_t group, int32_t key, uint8_t layer, int32_t x, int32_t y,
                         int32_t ordinal, dialogs_proc proc, intptr_t user);
void dialogs_room_free(c_dialogs_room& r);
void dialogs_room_show(c_dialogs_room& r, bool shown);
// Shows table `number` from pinfos_rooms; a number the list does not hold empties the tile.
void dialogs_room_fill(c_dialogs_room& r, uint16_t number);
// Empties the tile: only its frame remains, "Joindre" disabled.
void dialogs_room_clear(c_dialogs_room& r);
uint16_t dialogs_room_number(const c_dialogs_room& r);
uint8_t dialogs_room_players(const c_dialogs_room& r);
bool dialogs_room_has_password(const c_dialogs_room& r);
// Seat 0-3; "" out of range.
const std::string& dialogs_room_seat_name(const c_dialogs_room& r, int32_t seat);
bool dialogs_room_is_leader_seat(const c_dialogs_room& r, int32_t seat);
void dialogs_room_draw(c_dialogs_room& r);

// [SECTION] Page selector ---------------------------------------------------------------------------------
// Previous and next buttons 110 pixels apart and "Page n/m" centred between them.
struct c_dialogs_pageselector {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    uint8_t count = 1, current = 1;
    c_userinterface_imagebutton previous, next;
    c_userinterface_label label;
};
void dialogs_pageselector_create(c_dialogs_pageselector& p, int32_t group, int32_t key, uint8_t layer,
                                 int32_t x, int32_t y, dialogs_proc proc, intptr_t user);
void dialogs_pageselector_free(c_dialogs_pageselector& p);
void dialogs_pageselector_reset(c_dialogs_pageselector& p);
// At least one page; the current page follows when it was past the new count.
void dialogs_pageselector_set_count(c_dialogs_pageselector& p, uint8_t count);
uint8_t dialogs_pageselector_current(const c_dialogs_pageselector& p);
void dialogs_pageselector_show(c_dialogs_pageselector& p, bool shown);
void dialogs_pageselector_enable(c_dialogs_pageselector& p, bool enabled);
void dialogs_pageselector_draw(c_dialogs_pageselector& p);

// [SECTION] Option selector -------------------------------------------------------------------------------
// The same two buttons around the current item of a list; the buttons wrap around the list.
struct c_dialogs_optselector {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    std::vector<std::string> items;
    int32_t index = 0;
    bool shown = false, enabled = false;
    c_userinterface_imagebutton previous, next;
    c_userinterface_label label;
};
void dialogs_optselector_create(c_dialogs_optselector& o, int32_t group, int32_t key, uint8_t layer,
                                int32_t x, int32_t y, dialogs_proc proc, intptr_t user);
void dialogs_optselector_free(c_dialogs_optselector& o);
// Replaces the items (an empty list keeps the single item "Aucun").
void dialogs_optselector_set_items(c_dialogs_optselector& o, const std::vector<std::string>& items);
void dialogs_optselector_set_index(c_dialogs_optselector& o, int32_t index);
int32_t dialogs_optselector_index(const c_dialogs_optselector& o);
// The buttons are shown and take clicks exactly when enabled.
void dialogs_optselector_enable(c_dialogs_optselector& o, bool enabled);
void dialogs_optselector_show(c_dialogs_optselector& o, bool shown);
void dialogs_optselector_draw(c_dialogs_optselector& o);
