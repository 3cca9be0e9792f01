// Scene_Main_Lobby_Select: the card selection (see scene_main_lobby_select.h).
// The grid holds the copies not chosen; a pick takes the viewer's front copy out of it into the next free
// slot of the chosen column, a give-back returns it and closes the column up. Nothing is sent before the
// player confirms five cards.
#include "client/game/scene_main_lobby_select.h"

#include <algorithm>

#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/game/dialogs_cardinfo.h"
#include "client/game/dialogs_cards.h"
#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"
#include "common/base/timer.h"

namespace {

constexpr int32_t GROUP = LOBBY_SELECT_GROUP; // control group and animation key
constexpr uint8_t MODAL_LAYER = 2;            // the dialog's buttons: live while it holds the modal layer
constexpr int32_t GRID_X = 25, GRID_Y = 95, GRID_CELLS = 12;
constexpr int32_t VIEWER_X = 318, VIEWER_Y = 255;
constexpr int32_t INFO_X = 353, INFO_Y = 115;
constexpr int32_t CHOSEN_X = 558, CHOSEN_Y = 31, CHOSEN_PITCH = 83, CHOSEN_W = 68, CHOSEN_H = 82;
// The cancellation banner: the "Partie annulée" picture of game sheet 2.
constexpr int32_t BANNER_U = 1, BANNER_V = 308, BANNER_W = 405, BANNER_H = 97;
constexpr int32_t BANNER_X = 138, BANNER_Y = 186;
constexpr int32_t FADE_STEP = 16;
constexpr uint32_t CANCEL_SECONDS = 3;
constexpr uint32_t SETUP_PAYLOAD = 4 * SELECT_CHOSEN;

const char* const TEXT_READY = "\xCAtes-vous pr\xEAt ?     ";
const char* const TEXT_WAIT_ONE = "Patientez pendant que votre adversaire choisit ses cartes ...";
const char* const TEXT_WAIT_MANY = "Patientez pendant que vos adversaires choisissent leurs cartes ...";

enum : uint8_t { SOUND_PICK = 17, SOUND_GIVE_BACK = 18, SOUND_CANCELLED = 36 };

struct s_select_state {
    bool created = false;
    uint16_t table = 0;
    int32_t chosen_cards[SELECT_CHOSEN] = {-1, -1, -1, -1, -1};
    uint8_t chosen_count = 0;
    bool selection_cancelled = false;
    uint32_t cancel_deadline = 0; // seconds clock; 0 none
    bool grid_enabled = false;
    int32_t viewed_type = 0; // the type the viewer was last asked to show
    bool leaving = false;    // the closing fade runs
    c_dialogs_cardsgrid grid;
    c_dialogs_cardviewer viewer;
    c_dialogs_cardinfo info;
    c_gamestuff_card chosen[SELECT_CHOSEN];
    c_dialogs_messagebox box;
    c_userinterface_image banner, overlay;
    int32_t overlay_fade = -1;
    s_control_ref right_area;
    bool (*shown_probe)() = nullptr;
    std::vector<int32_t> sounds;
};
s_select_state s_select;

bool shown() {
    return s_select.shown_probe ? s_select.shown_probe() : lobby_shown();
}

void play(int32_t n) {
    s_select.sounds.push_back(n);
    sound_play_effect(n);
}

// The player's colour, as the match gives it to his cards: his team's in team play (team - 1), else his
// seat's (my_colour - 1 names the seat).
uint8_t frame_colour() {
    if (my_colour == 0) return 0;
    const uint8_t seat = uint8_t((my_colour - 1) & 3);
    const int32_t room = pinfos_room_index(s_select.table);
    const uint8_t team = room >= 0 ? pinfos_rooms[size_t(room)].seats[seat].team : 0;
    return team > 0 ? uint8_t((team - 1) & 3) : seat;
}

void set_right_area() {
    controls_set_enabled(s_select.right_area, s_select.chosen_count > 0 && s_select.grid_enabled);
}

// The viewer shows a type's copies left in the grid, or nothing when none are left.
// (The viewer tells viewer_proc which copy it shows, -1 for none.)
void view_type(int32_t type) {
    s_select.viewed_type = type;
    dialogs_cardviewer_set(s_select.viewer, dialogs_cardsgrid_copies(s_select.grid, type), uint8_t(type));
}

void show_chosen(int32_t slot) {
    c_gamestuff_card& card = s_select.chosen[slot];
    const int32_t copy = s_select.chosen_cards[slot];
    if (copy < 0 || size_t(copy) >= pinfos_cards.size()) {
        gamestuff_card_set_visible(card, false);
        gamestuff_card_set_enabled(card, false);
        return;
    }
    const s_pinfos_card& c = pinfos_cards[size_t(copy)];
    gamestuff_card_set_definition(card, 0); // a fresh face: no statistics left from another card
    gamestuff_card_set_definition(card, c.card_number);
    gamestuff_card_set_stats(card, c.stats[0], c.stats[1], c.stats[2], c.stats[3], c.badge);
    bool arrows[8];
    for (int32_t i = 0; i < 8; i++)
        arrows[i] = c.arrows[i] != 0;
    gamestuff_card_set_arrows(card, arrows);
    gamestuff_card_set_visible(card, true);
    gamestuff_card_set_enabled(card, s_select.grid_enabled);
}

// The question holds the input while it is open; the waiting text leaves the table chat usable.
void open_box(const char* text, uint8_t kind) {
    dialogs_messagebox_open(s_select.box, "Velmora Online", text, kind, 0, kind != DIALOGS_MESSAGE_NO_BUTTON);
}

// Picks the viewer's front copy of `type` (the first copy when the viewer shows another type).
void pick(int32_t type) {
    s_select_state& s = s_select;
    const std::vector<int32_t>& copies = dialogs_cardsgrid_copies(s.grid, type);
    if (!s.grid_enabled || s.chosen_count >= SELECT_CHOSEN || copies.empty()) return;
    int32_t n = 0;
    if (s.viewer.type == type) {
        auto it = std::find(copies.begin(), copies.end(), dialogs_cardviewer_current(s.viewer));
        if (it != copies.end()) n = int32_t(it - copies.begin());
    }
    const int32_t copy = dialogs_cardsgrid_remove(s.grid, type, n);
    if (copy < 0) return;
    play(SOUND_PICK);
    s.chosen_cards[s.chosen_count] = copy;
    show_chosen(s.chosen_count);
    s.chosen_count++;
    set_right_area();
    if (s.chosen_count == SELECT_CHOSEN) open_box(TEXT_READY, DIALOGS_MESSAGE_ACCEPT_REFUSE);
    view_type(type);
}

// Gives chosen slot `slot` back to the grid and closes the column up.
void give_back(int32_t slot) {
    s_select_state& s = s_select;
    if (slot < 0 || slot >= s.chosen_count) return;
    const int32_t copy = s.chosen_cards[slot];
    play(SOUND_GIVE_BACK);
    const int32_t type =
        copy >= 0 && size_t(copy) < pinfos_cards.size() ? pinfos_cards[size_t(copy)].card_number : 0;
    dialogs_cardsgrid_add(s.grid, type, copy);
    std::copy(s.chosen_cards + slot + 1, s.chosen_cards + SELECT_CHOSEN, s.chosen_cards + slot);
    s.chosen_cards[SELECT_CHOSEN - 1] = -1;
    s.chosen_count--;
    for (int32_t i = 0; i < SELECT_CHOSEN; i++)
        show_chosen(i);
    if (s.viewed_type == type) view_type(type);
    set_right_area();
}

void confirm() {
    s_select_state& s = s_select;
    if (s.chosen_count != SELECT_CHOSEN) return;
    s.grid_enabled = false;
    set_right_area();
    for (c_gamestuff_card& card : s.chosen)
        gamestuff_card_set_enabled(card, false);
    const int32_t room = pinfos_room_index(s.table);
    const bool several = room >= 0 && pinfos_rooms[size_t(room)].players > 2;
    open_box(several ? TEXT_WAIT_MANY : TEXT_WAIT_ONE, DIALOGS_MESSAGE_NO_BUTTON);
    network_wfifohead(PACKET_MATCH_SETUP, WIRE_HEADER_SIZE + SETUP_PAYLOAD);
    for (int32_t i = 0; i < SELECT_CHOSEN; i++) {
        const size_t copy = size_t(s.chosen_cards[i]);
        network_wfifol(WIRE_HEADER_SIZE + 4 * uint32_t(i),
                       copy < pinfos_cards.size() ? pinfos_cards[copy].uid : 0);
    }
    network_wfifoset(WIRE_HEADER_SIZE + SETUP_PAYLOAD);
}

// [SECTION] Reports

// The grid dialog cannot be switched off: once it is meant to be (confirmed, cancelled), its events are not
// heard.
void grid_proc(uint8_t, uint8_t code, int32_t type, intptr_t, int32_t) {
    if (!s_select.grid_enabled) return;
    if (code == DIALOGS_DONE)
        pick(type);
    else if (code == DIALOGS_CHOSEN)
        view_type(type);
}

void viewer_proc(uint8_t, uint8_t, int32_t copy, intptr_t) {
    dialogs_cardinfo_set(s_select.info, copy);
}

void chosen_proc(uint8_t, uint8_t event, intptr_t slot) {
    if (event == GAMESTUFF_EVENT_CLICK && s_select.grid_enabled) give_back(int32_t(slot));
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group != DIALOGS_GROUP_MESSAGE) return;
    if (code == DIALOGS_ACCEPT)
        confirm();
    else if (code == DIALOGS_REFUSE)
        give_back(s_select.chosen_count - 1);
}

// The full-window area lets every event through to the controls under it and acts on the right button's
// release alone.
void right_area_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t) {
    result = true;
    if (kind == CONTROL_BUTTON && code == CONTROL_RELEASE && param == INPUT_BUTTON_RIGHT &&
        s_select.grid_enabled)
        give_back(s_select.chosen_count - 1);
}

// The end of a fade of the overlay; the closing one takes the player back to the room.
void overlay_faded(uint8_t, uint8_t code, intptr_t, uint8_t) {
    if (code != OBJECT_END) return;
    s_select.overlay_fade = -1;
    if (!s_select.leaving) return;
    s_select.leaving = false;
    lobby_set_state(LOBBY_ROOM);
    select_end();
    room_resume();
}

void fade_overlay(uint8_t from, uint8_t to) {
    s_select_state& s = s_select;
    if (s.overlay_fade >= 0 && object_used(s.overlay_fade)) object_free(s.overlay_fade);
    s_drawable& d = s.overlay.h.parts;
    drawable_fade(d, false, from, from, 1, -1, 0);
    s.overlay_fade = object_create_fade(GROUP, true, false, 1, &d.parts, 0, int32_t(d.parts.size()), false,
                                        from, to, FADE_STEP, -1, overlay_faded, 0);
    object_set_running(s.overlay_fade, true);
}

// The cancellation: the banner on the next frame, the closing fade 3 seconds later.
void cancellation_steps() {
    s_select_state& s = s_select;
    if (s.selection_cancelled) {
        s.selection_cancelled = false;
        s.cancel_deadline = timer_seconds() + CANCEL_SECONDS;
        s.grid_enabled = false;
        set_right_area();
        for (c_gamestuff_card& card : s.chosen)
            gamestuff_card_set_enabled(card, false);
        dialogs_messagebox_close(s.box);
        userinterface_show(s.banner.h);
        userinterface_fade(s.banner.h, true, 0, 255, FADE_STEP);
        play(SOUND_CANCELLED);
    }
    if (s.cancel_deadline && timer_seconds() > s.cancel_deadline) {
        s.cancel_deadline = 0;
        s.leaving = true;
        fade_overlay(0, 255);
    }
}

// [SECTION] Scene messages

void create() {
    s_select_state& s = s_select;
    controls_create_group(GROUP);
    // First in the group, so that it sees the right button before the cells and cards under it.
    controls_create_button(GROUP, 0, 0, 640, 480, right_area_proc, 0, s.right_area);
    controls_set_enabled(s.right_area, false);
    dialogs_cardsgrid_create(s.grid, GROUP, GROUP, CONTROL_LAYER_TOP, GRID_X, GRID_Y, grid_proc, 0,
                             CARDSGRID_FRAMED, false);
    dialogs_cardviewer_create(s.viewer, GROUP, GROUP, CONTROL_LAYER_TOP, VIEWER_X, VIEWER_Y, viewer_proc, 0,
                              CARDVIEWER_BARE);
    dialogs_cardinfo_create(s.info, GROUP, GROUP, INFO_X, INFO_Y, CARDINFO_COMPACT);
    userinterface_set_owner(GROUP, GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < SELECT_CHOSEN; i++) {
        gamestuff_card_create(s.chosen[i], GROUP, CHOSEN_X, CHOSEN_Y + CHOSEN_PITCH * i, chosen_proc, i,
                              true);
        gamestuff_card_set_enabled(s.chosen[i], false);
    }
    dialogs_messagebox_create(s.box, GROUP, GROUP, MODAL_LAYER, box_proc, 0);
    userinterface_set_owner(GROUP, GROUP, CONTROL_LAYER_TOP);
    userinterface_image_create(s.banner, BANNER_X, BANNER_Y, BANNER_W, BANNER_H,
                               gamestuff_texture(GAMESTUFF_SHEET_GAME + 2), BANNER_U, BANNER_V);
    userinterface_image_create(s.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(s.overlay.h.parts.parts[0].sprite, 0x000000);
    s.created = true;
}

void destroy() {
    s_select_state& s = s_select;
    if (!s.created) return;
    if (s.overlay_fade >= 0 && object_used(s.overlay_fade)) object_free(s.overlay_fade);
    s.overlay_fade = -1;
    dialogs_cardsgrid_free(s.grid);
    dialogs_cardviewer_free(s.viewer);
    dialogs_cardinfo_free(s.info);
    for (c_gamestuff_card& card : s.chosen)
        gamestuff_card_free(card);
    dialogs_messagebox_free(s.box);
    userinterface_free(s.banner.h);
    userinterface_free(s.overlay.h);
    controls_delete(s.right_area);
    s.right_area = CONTROL_NONE;
    s.created = false;
}

void update() {
    if (shown()) controls_process(GROUP);
    cancellation_steps();
    objects_update(GROUP);
}

void draw() {
    s_select_state& s = s_select;
    dialogs_cardsgrid_draw(s.grid);
    dialogs_cardviewer_draw(s.viewer);
    dialogs_cardinfo_draw(s.info);
    for (c_gamestuff_card& card : s.chosen)
        gamestuff_card_draw(card);
    userinterface_draw(s.banner.h);
    if (s.box.d.open) dialogs_messagebox_draw(s.box);
    userinterface_draw(s.overlay.h);
}

} // namespace

void select_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        if (!s_select.created) create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        if (s_select.created) update();
        break;
    case SCENE_DRAW:
        if (s_select.created) draw();
        break;
    default:
        break;
    }
}

void select_set_table(uint16_t number) {
    s_select.table = number;
}

void select_start() {
    s_select_state& s = s_select;
    if (!s.created) return;
    s.sounds.clear();
    s.leaving = false;
    s.selection_cancelled = false;
    s.cancel_deadline = 0;
    s.grid_enabled = true;
    s.chosen_count = 0;
    std::fill(std::begin(s.chosen_cards), std::end(s.chosen_cards), -1);
    controls_set_enabled(s.right_area, false);
    userinterface_show(s.overlay.h);
    fade_overlay(255, 0);
    dialogs_cardsgrid_refresh(s.grid);
    dialogs_cardsgrid_show(s.grid, true);
    dialogs_cardviewer_set_colour(s.viewer, frame_colour());
    dialogs_cardviewer_show(s.viewer, true);
    dialogs_cardinfo_show(s.info, true);
    view_type(1);
    for (int32_t i = 0; i < SELECT_CHOSEN; i++) {
        gamestuff_card_set_colour(s.chosen[i], frame_colour());
        show_chosen(i);
    }
    userinterface_hide(s.banner.h);
    dialogs_messagebox_close(s.box);
}

void select_end() {
    s_select_state& s = s_select;
    if (!s.created) return;
    userinterface_hide(s.banner.h);
    s.selection_cancelled = false;
    dialogs_messagebox_close(s.box);
}

void select_cancelled() {
    s_select.selection_cancelled = true;
}

void select_set_shown_probe(bool (*probe)()) {
    s_select.shown_probe = probe;
}

const int32_t* select_chosen() {
    return s_select.chosen_cards;
}

uint8_t select_chosen_count() {
    return s_select.chosen_count;
}

std::string select_box_text() {
    return s_select.box.d.open ? userinterface_label_text(s_select.box.message) : std::string();
}

int32_t select_viewer_copy() {
    return dialogs_cardviewer_current(s_select.viewer);
}

uint8_t select_frame_colour() {
    return s_select.viewer.colour;
}

bool select_banner_shown() {
    return s_select.banner.h.visible != 0;
}

const std::vector<int32_t>& select_sounds() {
    return s_select.sounds;
}

void select_grid_point(int32_t type, int32_t& x, int32_t& y) {
    x = GRID_X + GRID_CELLS + 30 * ((type - 1) / 10) + 14;
    y = GRID_Y + GRID_CELLS + 30 * ((type - 1) % 10) + 14;
}

void select_chosen_point(int32_t slot, int32_t& x, int32_t& y) {
    x = CHOSEN_X + CHOSEN_W / 2;
    y = CHOSEN_Y + CHOSEN_PITCH * slot + CHOSEN_H / 2;
}

void select_box_button_point(bool second, int32_t& x, int32_t& y) {
    const c_userinterface_imagebutton& b = second ? s_select.box.refuse : s_select.box.accept;
    x = b.x + b.width / 2;
    y = b.y + b.height / 2;
}
