// Table widgets: the lobby's table tile, the page selector and the room's option selector. Owned by the
// lobby and the room, which place them, fill them from pinfos_rooms and hear their events.
#include "client/game/table_widgets.h"

#include <algorithm>

#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "content/skin.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;

void report(const s_dialogs_header& h, uint8_t group, uint8_t code) {
    if (h.proc) h.proc(group, code, 0, h.user);
}

void set_alpha(s_userinterface_header& e, uint8_t alpha) {
    userinterface_fade(e, false, alpha, alpha, 1);
}

void show(s_userinterface_header& e, bool shown) {
    shown ? userinterface_show(e) : userinterface_hide(e);
}

// The longest start of a text that fits in `width` pixels.
std::string cut_to_width(const std::string& text, int32_t font, int32_t width) {
    std::string cut = text;
    while (!cut.empty() && userinterface_text_width(font, cut.c_str()) > width)
        cut.pop_back();
    return cut;
}

// A label's text centred on x.
void centre_label(c_userinterface_label& l, const std::string& text, int32_t cx, int32_t y) {
    userinterface_label_set_text(l, text);
    userinterface_label_move(l, cx - userinterface_text_width(l.font, text.c_str()) / 2, y);
}

// [SECTION] Table tile ------------------------------------------------------------------------------------

enum : int32_t { ROOM_PARTS = 1, ROOM_PLAYING = 2, ROOM_FULL = 3, ROOM_TEAM = 4 };

void room_hover_proc(uint8_t kind, uint8_t code, int32_t, bool& result, intptr_t user) {
    result = false;
    c_dialogs_room& r = *reinterpret_cast<c_dialogs_room*>(user);
    if (kind != CONTROL_BUTTON || !r.shown) return;
    if (code == CONTROL_ENTER) report(r.d, DIALOGS_GROUP_ROOM, DIALOGS_ROOM_ENTER);
    if (code == CONTROL_LEAVE) report(r.d, DIALOGS_GROUP_ROOM, DIALOGS_ROOM_LEAVE);
}

void room_join_proc(uint8_t group, uint8_t code, int32_t, intptr_t user) {
    c_dialogs_room& r = *reinterpret_cast<c_dialogs_room*>(user);
    if (group == DIALOGS_GROUP_BUTTON && code == DIALOGS_DONE && r.number != DIALOGS_ROOM_EMPTY)
        report(r.d, DIALOGS_GROUP_ROOM, DIALOGS_ROOM_JOIN);
}

// "Joindre" is shown and takes clicks while the tile is shown and the table can be joined.
void room_join_state(c_dialogs_room& r, bool joinable) {
    dialogs_labelbutton_set_enabled(r.join, joinable);
    dialogs_labelbutton_show(r.join, joinable && r.shown);
}

// [SECTION] Selectors -------------------------------------------------------------------------------------

void page_label(c_dialogs_pageselector& p) {
    centre_label(p.label, "Page " + std::to_string(p.current) + "/" + std::to_string(p.count), p.x + 65,
                 p.y + 4);
}

void page_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group != UI_GROUP_INPUT) return;
    c_dialogs_pageselector& p = *reinterpret_cast<c_dialogs_pageselector*>(user & ~intptr_t(1));
    bool next = user & 1;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code != UI_EVENT_CLICK) return;
    if (!next && p.current > 1) p.current--;
    if (next && p.current < p.count) p.current++;
    page_label(p);
    report(p.d, DIALOGS_GROUP_PAGES, DIALOGS_CHANGED);
}

void option_label(c_dialogs_optselector& o) {
    centre_label(o.label, o.items[size_t(o.index)], o.x + 65, o.y + 4);
}

void option_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group != UI_GROUP_INPUT) return;
    c_dialogs_optselector& o = *reinterpret_cast<c_dialogs_optselector*>(user & ~intptr_t(1));
    bool next = user & 1;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code != UI_EVENT_CLICK) return;
    int32_t n = int32_t(o.items.size());
    o.index = next ? (o.index + 1) % n : (o.index + n - 1) % n;
    option_label(o);
    report(o.d, DIALOGS_GROUP_OPTSELECTOR, DIALOGS_CHANGED);
}

// The two arrow buttons of both selectors; the low bit of the user value tells next from previous (the
// records are aligned).
void arrows_create(c_userinterface_imagebutton& previous, c_userinterface_imagebutton& next, int32_t x,
                   int32_t y, ui_proc proc, void* owner) {
    intptr_t user = reinterpret_cast<intptr_t>(owner);
    userinterface_imagebutton_create_skin(previous, x, y, SKIN_TAB_LEFT, proc, user);
    userinterface_imagebutton_create_skin(next, x + 110, y, SKIN_TAB_RIGHT, proc, user | 1);
    userinterface_imagebutton_set_enabled(previous, true);
    userinterface_imagebutton_set_enabled(next, true);
}

} // namespace

// [SECTION] Table tile ------------------------------------------------------------------------------------

void dialogs_room_create(c_dialogs_room& r, int32_t group, int32_t key, uint8_t layer, int32_t x, int32_t y,
                         int32_t ordinal, dialogs_proc proc, intptr_t user) {
    dialogs_header_init(r.d, group, key, layer, proc, user);
    r.x = x, r.y = y;
    r.ordinal = std::clamp(ordinal, 1, 8);
    r.number = DIALOGS_ROOM_EMPTY;
    r.shown = false;
    r.password = r.players = r.leader_seat = 0;
    int32_t skin = userinterface_skin();
    userinterface_screen_init(r.screen);
    userinterface_frame_create(r.frame, UI_FRAME_PANEL, x, y, 220, 98);
    userinterface_frame_set_alpha(r.frame, 255);
    userinterface_screen_add(r.screen, r.frame.h);
    userinterface_separator_create(r.strip, x + 6, y + 37, 197);
    userinterface_screen_add(r.screen, r.strip.h, ROOM_PARTS);
    userinterface_image_create(r.lock, x + 15, y + 10, SKIN_LOCK_OPEN.w, SKIN_LOCK_OPEN.h, skin,
                               SKIN_LOCK_OPEN.x, SKIN_LOCK_OPEN.y, SKIN_SIZE);
    userinterface_screen_add(r.screen, r.lock.h, ROOM_PARTS);
    const s_skin_rect& icon = SKIN_TABLE_NUMBERS[r.ordinal - 1];
    userinterface_image_create(r.number_icon, x + 8 + (34 - icon.w) / 2, y + 44, icon.w, icon.h, skin, icon.x,
                               icon.y, SKIN_SIZE);
    userinterface_screen_add(r.screen, r.number_icon.h, ROOM_PARTS);
    userinterface_label_create(r.name, x + 40, y + 15, 160, 14, UI_FONT_NORMAL);
    userinterface_label_set_text(r.name, "");
    userinterface_screen_add(r.screen, r.name.h, ROOM_PARTS);
    userinterface_label_create(r.count, x + 40, y + 53, 30, 14, UI_FONT_BOLD);
    userinterface_label_set_text(r.count, "");
    userinterface_screen_add(r.screen, r.count.h, ROOM_PARTS);
    userinterface_image_create(r.playing, x + 110, y + 52, SKIN_TABLE_PLAYING.w, SKIN_TABLE_PLAYING.h, skin,
                               SKIN_TABLE_PLAYING.x, SKIN_TABLE_PLAYING.y, SKIN_SIZE);
    userinterface_screen_add(r.screen, r.playing.h, ROOM_PLAYING);
    userinterface_image_create(r.full, x + 116, y + 52, SKIN_TABLE_FULL.w, SKIN_TABLE_FULL.h, skin,
                               SKIN_TABLE_FULL.x, SKIN_TABLE_FULL.y, SKIN_SIZE);
    userinterface_screen_add(r.screen, r.full.h, ROOM_FULL);
    userinterface_image_create(r.team, x + 71, y + 53, SKIN_TEAM_MARK.w, SKIN_TEAM_MARK.h, skin,
                               SKIN_TEAM_MARK.x, SKIN_TEAM_MARK.y, SKIN_SIZE);
    userinterface_screen_add(r.screen, r.team.h, ROOM_TEAM);
    dialogs_labelbutton_create(r.join, group, key, layer, room_join_proc, reinterpret_cast<intptr_t>(&r),
                               x + 97, y + 48, "Joindre");
    controls_create_button(group, x, y, 210, 88, room_hover_proc, reinterpret_cast<intptr_t>(&r), r.hover);
    controls_set_layer(r.hover, layer);
    controls_set_enabled(r.hover, false);
    dialogs_room_clear(r);
}

void dialogs_room_free(c_dialogs_room& r) {
    controls_delete(r.hover);
    r.hover = CONTROL_NONE;
    dialogs_labelbutton_free(r.join);
    userinterface_screen_free(r.screen);
    r.shown = false;
}

void dialogs_room_show(c_dialogs_room& r, bool shown) {
    r.shown = shown;
    shown ? userinterface_screen_show(r.screen) : userinterface_screen_hide(r.screen);
    controls_set_enabled(r.hover, shown);
    bool joinable = r.number != DIALOGS_ROOM_EMPTY && r.join.button.enabled;
    room_join_state(r, joinable);
}

void dialogs_room_fill(c_dialogs_room& r, uint16_t number) {
    int32_t index = pinfos_room_index(number);
    if (index < 0 || number == DIALOGS_ROOM_EMPTY) {
        dialogs_room_clear(r);
        return;
    }
    const s_pinfos_room& room = pinfos_rooms[size_t(index)];
    r.number = number;
    r.password = room.password;
    r.players = room.players;
    r.leader_seat = room.leader_seat;
    for (int32_t i = 0; i < 4; i++)
        r.seats[i] = room.seats[i].name;
    const s_skin_rect& lock = room.password ? SKIN_LOCK_CLOSED : SKIN_LOCK_OPEN;
    userinterface_image_set_source(r.lock, lock.x, lock.y, SKIN_SIZE);
    set_alpha(r.lock.h, room.password ? 255 : 128);
    userinterface_label_set_text(r.name, cut_to_width(room.name, UI_FONT_NORMAL, 160));
    userinterface_label_set_colour(r.name, WHITE);
    userinterface_label_set_text(r.count,
                                 std::to_string(room.players) + "/" + std::to_string(room.max_players));
    bool playing = room.playing != 0, full = !playing && room.players >= room.max_players;
    userinterface_screen_show_group(r.screen, ROOM_PARTS, true);
    userinterface_screen_show_group(r.screen, ROOM_PLAYING, playing);
    userinterface_screen_show_group(r.screen, ROOM_FULL, full);
    userinterface_screen_show_group(r.screen, ROOM_TEAM, room.team_mode != 0);
    room_join_state(r, !playing && !full);
}

void dialogs_room_clear(c_dialogs_room& r) {
    r.number = DIALOGS_ROOM_EMPTY;
    r.password = r.players = r.leader_seat = 0;
    for (std::string& s : r.seats)
        s.clear();
    for (int32_t g : {ROOM_PARTS, ROOM_PLAYING, ROOM_FULL, ROOM_TEAM})
        userinterface_screen_show_group(r.screen, g, false);
    room_join_state(r, false);
}

uint16_t dialogs_room_number(const c_dialogs_room& r) {
    return r.number;
}
uint8_t dialogs_room_players(const c_dialogs_room& r) {
    return r.players;
}
bool dialogs_room_has_password(const c_dialogs_room& r) {
    return r.password != 0;
}
const std::string& dialogs_room_seat_name(const c_dialogs_room& r, int32_t seat) {
    static const std::string none;
    return seat >= 0 && seat < 4 ? r.seats[seat] : none;
}
bool dialogs_room_is_leader_seat(const c_dialogs_room& r, int32_t seat) {
    return r.number != DIALOGS_ROOM_EMPTY && seat == r.leader_seat;
}

void dialogs_room_draw(c_dialogs_room& r) {
    if (!r.shown) return;
    userinterface_screen_draw(r.screen);
    if (r.number != DIALOGS_ROOM_EMPTY) dialogs_labelbutton_draw(r.join);
}

// [SECTION] Page selector ---------------------------------------------------------------------------------

void dialogs_pageselector_create(c_dialogs_pageselector& p, int32_t group, int32_t key, uint8_t layer,
                                 int32_t x, int32_t y, dialogs_proc proc, intptr_t user) {
    dialogs_header_init(p.d, group, key, layer, proc, user);
    p.x = x, p.y = y;
    arrows_create(p.previous, p.next, x, y, page_proc, &p);
    userinterface_label_create(p.label, x + 40, y + 4, 70, 14, UI_FONT_BOLD);
    dialogs_pageselector_reset(p);
}

void dialogs_pageselector_free(c_dialogs_pageselector& p) {
    for (s_userinterface_header* e : {&p.previous.h, &p.next.h, &p.label.h})
        userinterface_free(*e);
}

void dialogs_pageselector_reset(c_dialogs_pageselector& p) {
    p.count = 1, p.current = 1;
    page_label(p);
}

void dialogs_pageselector_set_count(c_dialogs_pageselector& p, uint8_t count) {
    p.count = std::max<uint8_t>(1, count);
    if (p.current > p.count) p.current = p.count;
    page_label(p);
}

uint8_t dialogs_pageselector_current(const c_dialogs_pageselector& p) {
    return p.current;
}

void dialogs_pageselector_show(c_dialogs_pageselector& p, bool shown) {
    p.d.open = shown;
    for (s_userinterface_header* e : {&p.previous.h, &p.next.h, &p.label.h})
        show(*e, shown);
}

void dialogs_pageselector_enable(c_dialogs_pageselector& p, bool enabled) {
    userinterface_imagebutton_set_enabled(p.previous, enabled);
    userinterface_imagebutton_set_enabled(p.next, enabled);
}

void dialogs_pageselector_draw(c_dialogs_pageselector& p) {
    for (s_userinterface_header* e : {&p.previous.h, &p.next.h, &p.label.h})
        userinterface_draw(*e);
}

// [SECTION] Option selector -------------------------------------------------------------------------------

void dialogs_optselector_create(c_dialogs_optselector& o, int32_t group, int32_t key, uint8_t layer,
                                int32_t x, int32_t y, dialogs_proc proc, intptr_t user) {
    dialogs_header_init(o.d, group, key, layer, proc, user);
    o.x = x, o.y = y;
    o.items = {"Aucun"};
    o.index = 0;
    o.shown = false, o.enabled = true;
    arrows_create(o.previous, o.next, x, y, option_proc, &o);
    userinterface_label_create(o.label, x + 40, y + 4, 70, 14, UI_FONT_NORMAL);
    option_label(o);
}

void dialogs_optselector_free(c_dialogs_optselector& o) {
    for (s_userinterface_header* e : {&o.previous.h, &o.next.h, &o.label.h})
        userinterface_free(*e);
    o.shown = false;
}

void dialogs_optselector_set_items(c_dialogs_optselector& o, const std::vector<std::string>& items) {
    o.items = items.empty() ? std::vector<std::string>{"Aucun"} : items;
    o.index = std::min(o.index, int32_t(o.items.size()) - 1);
    option_label(o);
}

void dialogs_optselector_set_index(c_dialogs_optselector& o, int32_t index) {
    o.index = std::clamp(index, 0, int32_t(o.items.size()) - 1);
    option_label(o);
}

int32_t dialogs_optselector_index(const c_dialogs_optselector& o) {
    return o.index;
}

void dialogs_optselector_enable(c_dialogs_optselector& o, bool enabled) {
    o.enabled = enabled;
    for (c_userinterface_imagebutton* b : {&o.previous, &o.next}) {
        show(b->h, enabled && o.shown);
        userinterface_imagebutton_set_enabled(*b, enabled);
    }
}

void dialogs_optselector_show(c_dialogs_optselector& o, bool shown) {
    o.shown = shown;
    show(o.label.h, shown);
    dialogs_optselector_enable(o, o.enabled);
}

void dialogs_optselector_draw(c_dialogs_optselector& o) {
    if (!o.shown) return;
    for (s_userinterface_header* e : {&o.previous.h, &o.next.h, &o.label.h})
        userinterface_draw(*e);
}
