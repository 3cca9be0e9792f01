// Scene_Main_Shop: the shop view of the main scene (see scene_main_shop.h): its backdrop, the "Boutique"
// menu with its hint line, the fade between the buying and the selling panel (scene_main_shop_panel.h), its
// music, and the packet handler that hands the server's answers to the panels.
#include "client/scenes/scene_main_shop.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/network/network.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_shop_panel.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"

namespace {

// Texture entries of the shop's backdrop (left and right part).
constexpr int32_t TEX_SHOP[2] = {35, 36};
constexpr int32_t MENU_X = 473, MENU_Y = 35, MENU_W = 147, MENU_H = 115;
constexpr int32_t HINT_X = 336, HINT_Y = 160, HINT_W = 288, HINT_H = 40;
constexpr int32_t CURTAIN_IN_STEP = 32, CURTAIN_OUT_STEP = 32;
constexpr int32_t MUSIC_TRACK = 3, MUSIC_LEFT_TRACK = 1;

enum : int32_t { ENTRY_BUY = 0, ENTRY_SELL = 1, ENTRY_BACK = 2 };
const char* const HINTS[3] = {"Acheter des cartes ou des objets.", "Vendre des objets en votre possession.",
                              "Retourner \xE0 l'\xE9\x63ran principal."};

struct s_shop_state {
    bool created = false;
    int32_t textures[2] = {-1, -1};
    uint8_t current = SHOP_PANEL_NONE;
    uint8_t requested = SHOP_PANEL_NONE;
    bool switching = false; // the curtain is on its way in
    c_userinterface_backdrop backdrop;
    c_dialogs_normalmenu menu;
    c_userinterface_frame hint_frame;
    c_userinterface_label hint;
    c_userinterface_image curtain;
    s_shop_panel panels[2]; // buying, selling
};

s_shop_state s_shop;

s_shop_panel& panel(uint8_t kind) {
    return s_shop.panels[kind == SHOP_PANEL_SELL ? 1 : 0];
}

void music_faded(int32_t track) {
    sound_play_music(track);
}

// The curtain covered the view: the panels change behind it, then it lifts.
void curtain_proc(uint8_t group, uint8_t code, intptr_t) {
    if (group != UI_GROUP_FADE || code != UI_EVENT_END) return;
    if (!s_shop.switching) {
        userinterface_hide(s_shop.curtain.h);
        return;
    }
    s_shop.switching = false;
    if (s_shop.current != SHOP_PANEL_NONE) shop_panel_leave(panel(s_shop.current));
    s_shop.current = s_shop.requested;
    shop_panel_enter(panel(s_shop.current));
    dialogs_normalmenu_enable_all(s_shop.menu, true);
    userinterface_fade(s_shop.curtain.h, true, 255, 0, CURTAIN_OUT_STEP);
}

void open_panel(uint8_t kind) {
    if (kind == s_shop.current || s_shop.switching) return;
    s_shop.requested = kind;
    s_shop.switching = true;
    dialogs_normalmenu_enable_all(s_shop.menu, false);
    userinterface_show(s_shop.curtain.h);
    userinterface_fade(s_shop.curtain.h, true, 0, 255, CURTAIN_IN_STEP);
}

void menu_proc(uint8_t group, uint8_t code, int32_t position, intptr_t) {
    if (group != DIALOGS_GROUP_NORMALMENU || position < 0 || position > ENTRY_BACK) return;
    if (code == DIALOGS_CHOSEN) userinterface_label_set_text(s_shop.hint, HINTS[position]);
    if (code != DIALOGS_DONE) return;
    if (position == ENTRY_BUY) open_panel(SHOP_PANEL_BUY);
    if (position == ENTRY_SELL) open_panel(SHOP_PANEL_SELL);
    if (position == ENTRY_BACK) {
        shop_play(3);
        main_switch_view(MAIN_VIEW_CHAT);
    }
}

void create() {
    controls_create_group(SHOP_GROUP);
    userinterface_set_owner(SHOP_GROUP, SHOP_GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < 2; i++)
        s_shop.textures[i] = resources_load_texture(TEX_SHOP[i]);
    userinterface_backdrop_create(s_shop.backdrop, s_shop.textures[0], s_shop.textures[1]);
    userinterface_show(s_shop.backdrop.h);
    shop_panel_create(s_shop.panels[0], SHOP_PANEL_BUY);
    shop_panel_create(s_shop.panels[1], SHOP_PANEL_SELL);
    userinterface_set_owner(SHOP_GROUP, SHOP_GROUP, CONTROL_LAYER_TOP);
    dialogs_normalmenu_create(s_shop.menu, SHOP_GROUP, SHOP_GROUP, menu_proc, 0, MENU_X, MENU_Y, MENU_W,
                              MENU_H, 3);
    userinterface_frame_set_title(s_shop.menu.frame, "Boutique");
    dialogs_normalmenu_add(s_shop.menu, "Acheter");
    dialogs_normalmenu_add(s_shop.menu, "Vendre");
    dialogs_normalmenu_add(s_shop.menu, "Retour");
    dialogs_normalmenu_show(s_shop.menu, true);
    userinterface_frame_create(s_shop.hint_frame, UI_FRAME_PANEL, HINT_X, HINT_Y, HINT_W, HINT_H);
    userinterface_frame_set_alpha(s_shop.hint_frame, 255);
    userinterface_show(s_shop.hint_frame.h);
    userinterface_label_create(s_shop.hint, HINT_X + 14, HINT_Y + 12, HINT_W - 28, 14, UI_FONT_NORMAL);
    userinterface_label_set_text(s_shop.hint, HINTS[ENTRY_BUY]);
    userinterface_show(s_shop.hint.h);
    userinterface_screenimage_create(s_shop.curtain, -1, 0, 0);
    sprite_set_rgb(s_shop.curtain.h.parts.parts[0].sprite, 0x000000);
    s_shop.curtain.h.proc = curtain_proc;
    s_shop.current = s_shop.requested = SHOP_PANEL_NONE;
    s_shop.switching = false;
    s_shop.created = true;
}

void destroy() {
    if (!s_shop.created) return;
    for (s_shop_panel& p : s_shop.panels)
        shop_panel_free(p);
    dialogs_normalmenu_free(s_shop.menu);
    for (s_userinterface_header* h :
         {&s_shop.backdrop.h, &s_shop.hint_frame.h, &s_shop.hint.h, &s_shop.curtain.h})
        userinterface_free(*h);
    for (int32_t& t : s_shop.textures) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    shop_sounds().clear();
    s_shop.created = false;
}

void update() {
    controls_process(SHOP_GROUP);
    objects_update(SHOP_GROUP);
    if (s_shop.current != SHOP_PANEL_NONE) shop_panel_update(panel(s_shop.current));
}

void draw() {
    userinterface_draw(s_shop.backdrop.h);
    dialogs_normalmenu_draw(s_shop.menu);
    userinterface_draw(s_shop.hint_frame.h);
    userinterface_draw(s_shop.hint.h);
    // The panel last: its question and its presentation's veil cover the whole view.
    if (s_shop.current != SHOP_PANEL_NONE) shop_panel_draw(panel(s_shop.current));
    userinterface_draw(s_shop.curtain.h);
}

} // namespace

void shop_packet(uint16_t id, uint32_t length) {
    if (!s_shop.created) return;
    switch (id) {
    case PACKET_SHOP_BUY:
        shop_panel_refused(panel(SHOP_PANEL_BUY), network_rfifob(6));
        break;
    case PACKET_SHOP_ITEM_BOUGHT:
        shop_panel_succeeded(panel(SHOP_PANEL_BUY));
        // The item may now be sold.
        shop_panel_fill(panel(SHOP_PANEL_SELL));
        break;
    case PACKET_SHOP_CARD_BOUGHT:
        shop_panel_cards_bought(panel(SHOP_PANEL_BUY));
        break;
    case PACKET_SHOP_CARDS_OBTAINED: {
        // No more entries than the packet holds, and no more than the presentation shows.
        int32_t n =
            std::min<int32_t>({network_rfifob(6), SHOP_CARDS, int32_t(length > 7 ? (length - 7) / 14 : 0)});
        uint8_t entries[SHOP_CARDS * 14];
        network_rfifodata(7, uint32_t(n) * 14, entries);
        shop_panel_cards_obtained(panel(SHOP_PANEL_BUY), entries, n);
        break;
    }
    case PACKET_SHOP_SELL:
        shop_panel_refused(panel(SHOP_PANEL_SELL), network_rfifob(6));
        break;
    case PACKET_SHOP_SOLD:
        shop_panel_succeeded(panel(SHOP_PANEL_SELL));
        break;
    default:
        break;
    }
}

void shop_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        if (s_shop.created) update();
        break;
    case SCENE_DRAW:
        if (s_shop.created) draw();
        break;
    default:
        break;
    }
}

void shop_enter() {
    if (!s_shop.created) return;
    sgroup_activate(SHOP_GROUP);
    s_shop.current = s_shop.requested = SHOP_PANEL_NONE;
    s_shop.switching = false;
    userinterface_hide(s_shop.curtain.h);
    userinterface_label_set_text(s_shop.hint, HINTS[ENTRY_BUY]);
    dialogs_normalmenu_reset(s_shop.menu);
    dialogs_normalmenu_enable_all(s_shop.menu, true);
    for (s_shop_panel& p : s_shop.panels)
        shop_panel_fill(p);
    sound_stop_music(true, music_faded, MUSIC_TRACK);
}

void shop_leave() {
    if (!s_shop.created) return;
    if (s_shop.current != SHOP_PANEL_NONE) shop_panel_leave(panel(s_shop.current));
    s_shop.current = SHOP_PANEL_NONE;
    sound_stop_music(true, music_faded, MUSIC_LEFT_TRACK);
}

uint8_t shop_current_panel() {
    return s_shop.current;
}

uint8_t shop_panel_state(uint8_t kind) {
    return panel(kind).state;
}

const std::string& shop_prompt(uint8_t kind) {
    return panel(kind).prompt_text;
}

std::vector<std::string> shop_rows(uint8_t kind, std::vector<bool>* shown_available) {
    std::vector<std::string> rows;
    if (shown_available) shown_available->clear();
    for (const s_shop_row& r : panel(kind).rows) {
        const std::string& name = userinterface_label_text(r.name);
        if (name.empty()) break;
        rows.push_back(name);
        if (shown_available) shown_available->push_back(r.available);
    }
    return rows;
}

std::string shop_owned_text(uint8_t kind) {
    return userinterface_label_text(panel(kind).owned);
}

std::string shop_money_text(uint8_t kind) {
    return userinterface_label_text(panel(kind).money);
}

void shop_row_point(int32_t row, int32_t& x, int32_t& y) {
    x = 120, y = 34 + 30 * (row - 1) + 6;
}

void shop_menu_point(int32_t entry, int32_t& x, int32_t& y) {
    x = MENU_X + 35 + 20, y = MENU_Y + 15 + 30 * entry + 7;
}

bool shop_box_button_point(uint8_t kind, bool second, int32_t& x, int32_t& y) {
    const c_dialogs_messagebox& b = panel(kind).box;
    if (!b.d.open || b.d.zoom >= 0) return false;
    const c_userinterface_imagebutton& button = second ? b.refuse : b.accept;
    x = button.x + button.width / 2, y = button.y + button.height / 2;
    return true;
}

std::string shop_box_text(uint8_t kind) {
    const c_dialogs_messagebox& b = panel(kind).box;
    return b.d.open ? userinterface_label_text(b.message) : "";
}

int32_t shop_presented_cards(int32_t* xs, uint8_t* definitions) {
    const s_shop_panel& p = panel(SHOP_PANEL_BUY);
    for (int32_t i = 0; i < p.card_count; i++) {
        if (xs) xs[i] = gamestuff_card_get_rect(p.cards[i]).x;
        if (definitions) definitions[i] = p.cards[i].definition;
    }
    return p.presenting ? p.card_count : 0;
}

std::string shop_card_box_text() {
    const c_dialogs_dialogbox& b = panel(SHOP_PANEL_BUY).card_box;
    return b.d.open ? userinterface_label_text(b.text) : "";
}
