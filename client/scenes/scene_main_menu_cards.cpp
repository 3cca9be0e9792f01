// Scene_Main_Menu_Cards: the cards sub-menu of the menu view: the collection's grid, the viewer of one
// card type's copies and the information panel of the copy at the front; a click on an owned type asks
// whether to throw the front copy away and sends PACKET_CARD_DISCARD. The server resends the collection
// before its answer, so the answer redraws from pinfos_cards. Called by the menu view.
#include <string>

#include "client/game/dialogs_cardinfo.h"
#include "client/game/dialogs_cards.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_menu_internal.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "common/wire/packets.h"

namespace {

constexpr uint8_t ANSWER_REFUSED = 3; // also the client's own answer while a new deck waits

// What the box shows, so that its buttons are read right.
enum : uint8_t { BOX_NONE, BOX_ASK, BOX_PROGRESS, BOX_INFO };

struct s_cards_state {
    bool created = false;
    c_dialogs_cardsgrid grid;
    c_dialogs_cardviewer viewer;
    c_dialogs_cardinfo panel;
    c_dialogs_messagebox box;
    uint8_t box_code = BOX_NONE;
    uint32_t uid = 0; // the copy asked about
};

s_cards_state s_cards;

void show(bool shown) {
    dialogs_cardsgrid_show(s_cards.grid, shown);
    dialogs_cardviewer_show(s_cards.viewer, shown);
    dialogs_cardinfo_show(s_cards.panel, shown);
}

// The viewer shows the copies of a type, or nothing when none is owned.
void view_type(int32_t type) {
    if (dialogs_cardsgrid_owned(s_cards.grid, type))
        dialogs_cardviewer_set(s_cards.viewer, dialogs_cardsgrid_copies(s_cards.grid, type), uint8_t(type));
    else {
        dialogs_cardviewer_clear(s_cards.viewer);
        dialogs_cardinfo_set(s_cards.panel, -1);
    }
}

void grid_proc(uint8_t, uint8_t code, int32_t type, intptr_t, int32_t) {
    if (code == DIALOGS_CHOSEN) {
        view_type(type);
    } else if (code == DIALOGS_DONE && dialogs_cardsgrid_owned(s_cards.grid, type)) {
        // The copy the player leafed to stays at the front.
        if (s_cards.viewer.type != type) view_type(type);
        const int32_t front = dialogs_cardviewer_current(s_cards.viewer);
        if (front < 0 || size_t(front) >= pinfos_cards.size()) return;
        s_cards.uid = pinfos_cards[size_t(front)].uid;
        s_cards.box_code = BOX_ASK;
        menu_open_box(s_cards.box, "Confirmation", "Voulez-vous \x02jeter\x01 cette carte ?",
                      DIALOGS_MESSAGE_ACCEPT_REFUSE, 1);
    }
}

void viewer_proc(uint8_t group, uint8_t code, int32_t position, intptr_t) {
    if (group == DIALOGS_GROUP_CARDVIEWER && code == DIALOGS_CHOSEN)
        dialogs_cardinfo_set(s_cards.panel, position);
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group != DIALOGS_GROUP_MESSAGE) return;
    const uint8_t box = s_cards.box_code;
    if (box == BOX_ASK && code == DIALOGS_REFUSE) {
        s_cards.box_code = BOX_NONE;
        menu_play(3);
    } else if (box == BOX_ASK && code == DIALOGS_ACCEPT) {
        s_cards.box_code = BOX_PROGRESS;
        menu_open_box(s_cards.box, "Information", "Suppression de la carte ...", DIALOGS_MESSAGE_NO_BUTTON, 4,
                      true);
    } else if (box == BOX_PROGRESS && code == DIALOGS_ANIMATION_END) {
        if (main_new_deck()) {
            menu_cards_answer(ANSWER_REFUSED);
            return;
        }
        network_wfifohead(PACKET_CARD_DISCARD, 10);
        network_wfifol(6, s_cards.uid);
        network_wfifoset(10);
    } else if (box == BOX_INFO) {
        s_cards.box_code = BOX_NONE;
    }
}

void create() {
    s_cards_state& c = s_cards;
    controls_create_group(MENU_CARDS_GROUP);
    dialogs_cardsgrid_create(c.grid, MENU_CARDS_GROUP, MENU_CARDS_GROUP, CONTROL_LAYER_TOP, 25, 95, grid_proc,
                             0, CARDSGRID_FRAMED, false);
    dialogs_cardviewer_create(c.viewer, MENU_CARDS_GROUP, MENU_CARDS_GROUP, CONTROL_LAYER_TOP, 351, 245,
                              viewer_proc, 0, CARDVIEWER_FRAMED);
    dialogs_cardinfo_create(c.panel, MENU_CARDS_GROUP, MENU_CARDS_GROUP, 351, 95, CARDINFO_LARGE);
    dialogs_messagebox_create(c.box, MENU_CARDS_GROUP, MENU_CARDS_GROUP, MENU_BOX_LAYER, box_proc, 0);
    c.box_code = BOX_NONE;
    c.created = true;
}

void destroy() {
    s_cards_state& c = s_cards;
    if (!c.created) return;
    dialogs_cardsgrid_free(c.grid);
    dialogs_cardviewer_free(c.viewer);
    dialogs_cardinfo_free(c.panel);
    dialogs_messagebox_free(c.box);
    c.created = false;
}

} // namespace

void menu_cards_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        controls_process(MENU_CARDS_GROUP);
        objects_update(MENU_CARDS_GROUP);
        break;
    case SCENE_DRAW:
        dialogs_cardsgrid_draw(s_cards.grid);
        dialogs_cardviewer_draw(s_cards.viewer);
        dialogs_cardinfo_draw(s_cards.panel);
        dialogs_messagebox_draw(s_cards.box);
        break;
    default:
        break;
    }
}

void menu_cards_open() {
    dialogs_cardsgrid_refresh(s_cards.grid);
    show(true);
    view_type(1);
}

void menu_cards_leave() {
    main_set_new_deck(0);
    show(false);
    menu_close_box(s_cards.box);
    s_cards.box_code = BOX_NONE;
}

void menu_cards_answer(uint8_t result) {
    s_cards_state& c = s_cards;
    if (c.box_code != BOX_PROGRESS) return; // no request of ours is waiting
    c.box_code = BOX_NONE;
    menu_close_box(c.box);
    switch (result) {
    case 0:
        dialogs_cardsgrid_refresh(c.grid);
        view_type(c.viewer.type);
        break;
    case 1:
        c.box_code = BOX_INFO;
        menu_open_box(c.box, "Information",
                      "Vous ne pouvez pas jeter cette carte car\nvous devez en poss\xE9"
                      "der plus de 5 !",
                      DIALOGS_MESSAGE_OK, 2);
        break;
    case 2:
        c.box_code = BOX_INFO;
        menu_open_box(c.box, "Information",
                      "Vous ne pouvez pas jeter cette carte car\nvous \xEAtes actuellement en partie !",
                      DIALOGS_MESSAGE_OK, 2);
        break;
    default:
        menu_play(4);
        break;
    }
}

const c_dialogs_cardsgrid& menu_cards_grid() {
    return s_cards.grid;
}
