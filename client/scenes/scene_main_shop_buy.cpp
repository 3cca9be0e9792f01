// Scene_Main_Shop_Buy: the buying panel's list, the shop's catalogue, and the presentation of the cards a
// pack gave: they come in from the left over a dark veil, turn face up one by one with their names, and
// leave to the right (see scene_main_shop_panel.h).
#include <algorithm>
#include <cstring>

#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main_shop_panel.h"
#include "client/ui/controls.h"

namespace {

constexpr int32_t CARD_W = 85, CARD_GAP = 20, CARD_Y = 190, CARD_START_X = -100, CARD_END_X = 740;
constexpr int32_t CARD_SPEED = 60, BOX_Y = 299;
constexpr uint8_t VEIL_ALPHA = 175;
constexpr int32_t VEIL_IN_STEP = 16, VEIL_OUT_STEP = 32;
constexpr uint8_t PRESENTATION_LAYER = 2;

enum : int32_t {
    EVENT_START = SHOP_EVENT_FIRST_BUY, // cards reset at the left, the veil comes
    EVENT_CARD_IN,                      // card i to its place
    EVENT_CARD_FACE,                    // card i face up, its name below
    EVENT_BOX_HIDE,
    EVENT_CARD_OUT, // card i out to the right
    EVENT_END,      // the veil goes, input comes back
};

int32_t card_x(int32_t i, int32_t n) {
    return 320 - (CARD_W * n + CARD_GAP * (n - 1)) / 2 + (CARD_W + CARD_GAP) * i;
}

void veil_proc(uint8_t group, uint8_t code, intptr_t user) {
    s_shop_panel& p = *reinterpret_cast<s_shop_panel*>(user);
    if (group == UI_GROUP_FADE && code == UI_EVENT_END && !p.presenting) userinterface_hide(p.overlay.h);
}

void face_up(s_shop_panel& p, int32_t i) {
    c_gamestuff_card& c = p.cards[i];
    const uint8_t* v = p.card_values[i];
    bool arrows[8];
    for (int32_t a = 0; a < 8; a++)
        arrows[a] = v[6 + a] != 0;
    gamestuff_card_set_definition(c, v[0]);
    gamestuff_card_set_stats(c, v[1], v[2], v[3], v[4], v[5]);
    gamestuff_card_set_arrows(c, arrows);
    const s_rect r = gamestuff_card_get_rect(c);
    dialogs_dialogbox_open(p.card_box, "",
                           "Carte obtenue : " + card_definitions[v[0] < DEFINITIONS_CARDS ? v[0] : 0].name, 0,
                           0, r.x + 42, BOX_Y, false, false);
}

void end_now(s_shop_panel& p) {
    for (c_gamestuff_card& c : p.cards)
        gamestuff_card_set_visible(c, false);
    dialogs_dialogbox_close(p.card_box);
    userinterface_hide(p.overlay.h);
    if (p.presenting) layer_pop(SHOP_BUY_GROUP);
    p.presenting = false;
}

} // namespace

// The catalogue, every entry in order.
void shop_buy_fill(s_shop_panel& p) {
    for (const s_pinfos_item& i : pinfos_catalogue)
        p.entries.push_back({i.id, i.buy_price});
}

void shop_buy_create(s_shop_panel& p) {
    for (c_gamestuff_card& c : p.cards) {
        gamestuff_card_create(c, p.group, CARD_START_X, CARD_Y, nullptr, 0, false);
        gamestuff_card_set_visible(c, false);
    }
    userinterface_set_owner(p.group, p.group, CONTROL_LAYER_TOP);
    userinterface_screenimage_create(p.overlay, -1, 0, 0);
    sprite_set_rgb(p.overlay.h.parts.parts[0].sprite, 0x000000);
    p.overlay.h.proc = veil_proc;
    p.overlay.h.user = reinterpret_cast<intptr_t>(&p);
    dialogs_dialogbox_create(p.card_box, p.group, p.group, PRESENTATION_LAYER);
}

void shop_buy_free(s_shop_panel& p) {
    end_now(p);
    dialogs_dialogbox_free(p.card_box);
    userinterface_free(p.overlay.h);
    for (c_gamestuff_card& c : p.cards)
        gamestuff_card_free(c);
}

void shop_buy_draw(s_shop_panel& p) {
    userinterface_draw(p.overlay.h);
    for (int32_t i = 0; i < p.card_count; i++)
        gamestuff_card_draw(p.cards[i]);
    dialogs_dialogbox_draw(p.card_box);
}

void shop_buy_event(s_shop_panel& p, int32_t code, int32_t i) {
    const int32_t n = p.card_count;
    if (code != SHOP_EVENT_END_NOW && code != EVENT_START && code != EVENT_BOX_HIDE && code != EVENT_END &&
        (i < 0 || i >= n))
        return;
    switch (code) {
    case SHOP_EVENT_END_NOW:
        end_now(p);
        break;
    case EVENT_START:
        for (int32_t k = 0; k < n; k++) {
            c_gamestuff_card& c = p.cards[k];
            gamestuff_card_set_definition(c, 0);
            gamestuff_card_move(c, 0, CARD_START_X, CARD_Y, 0, 0);
            gamestuff_card_set_visible(c, true);
        }
        userinterface_show(p.overlay.h);
        userinterface_fade(p.overlay.h, true, 0, VEIL_ALPHA, VEIL_IN_STEP);
        break;
    case EVENT_CARD_IN:
        gamestuff_card_move(p.cards[i], 1, card_x(i, n), CARD_Y, CARD_SPEED, 0);
        shop_play(11);
        break;
    case EVENT_CARD_FACE:
        face_up(p, i);
        shop_play(15);
        break;
    case EVENT_BOX_HIDE:
        dialogs_dialogbox_close(p.card_box);
        break;
    case EVENT_CARD_OUT:
        gamestuff_card_move(p.cards[i], 1, CARD_END_X, CARD_Y, CARD_SPEED, 0);
        shop_play(11);
        break;
    case EVENT_END:
        userinterface_fade(p.overlay.h, true, VEIL_ALPHA, 0, VEIL_OUT_STEP);
        if (p.presenting) layer_pop(SHOP_BUY_GROUP);
        p.presenting = false;
        break;
    default:
        break;
    }
}

// 0x8003: the cards a purchase gave (at most ten are shown).
void shop_panel_cards_obtained(s_shop_panel& p, const uint8_t* entries, int32_t count) {
    p.card_count = std::clamp(count, 0, SHOP_CARDS);
    std::memcpy(p.card_values, entries, size_t(p.card_count) * 14);
}

// 0x8002: the refreshes, then the presentation, with only its own group taking input.
void shop_panel_cards_bought(s_shop_panel& p) {
    if (p.state != SHOP_STATE_PENDING) return;
    shop_panel_refresh(p);
    if (!p.presenting) layer_push(SHOP_BUY_GROUP, PRESENTATION_LAYER);
    p.presenting = true;
    const int32_t n = p.card_count;
    shop_panel_queue_text(p, true);
    shop_panel_queue_wait(p, 0.5);
    shop_panel_queue(p, EVENT_START);
    for (int32_t i = n - 1; i >= 0; i--) {
        shop_panel_queue(p, EVENT_CARD_IN, i);
        shop_panel_queue_wait(p, 0.1);
    }
    shop_panel_queue_wait(p, 0.2);
    for (int32_t i = 0; i < n; i++) {
        shop_panel_queue(p, EVENT_CARD_FACE, i);
        shop_panel_queue_wait(p, 0.8);
    }
    shop_panel_queue_wait(p, 1);
    shop_panel_queue(p, EVENT_BOX_HIDE);
    for (int32_t i = n - 1; i >= 0; i--) {
        shop_panel_queue(p, EVENT_CARD_OUT, i);
        shop_panel_queue_wait(p, 0.1);
    }
    shop_panel_queue(p, EVENT_END);
    shop_panel_queue_wait(p, 3);
    shop_panel_queue_text(p, false);
}
