// The match's side widgets: the opponent panel (name and the card backs still in hand), the score panel
// (two or four tinted counters) and the card pop-up (a card's name, with its skill icon as the player
// knows that skill). Called by the match view; the end view reuses the card pop-up.
#include "client/game/dialogs_gameboard.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "content/skin.h"

namespace {

constexpr int32_t SHEET_SIZE = 512;

void push(const s_graphic_sprite& s) {
    graphic_renderer2D_push_sprite(s_graphics.renderer, &s);
}

void game_sprite(s_graphic_sprite& s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v) {
    sprite_setup(s, gamestuff_texture(GAMESTUFF_SHEET_GAME), float(x), float(y), float(w), float(h), float(u),
                 float(v), SHEET_SIZE, 0xFFFFFFFF);
}

// [SECTION] Opponent panel --------------------------------------------------------------------------------

constexpr int32_t PANEL_W = 140, PANEL_H = 78;
constexpr int32_t BACK_DX[5] = {5, 21, 43, 62, 81};
constexpr int32_t BACK_DY = 8, BACK_W = 51, BACK_H = 62, BACK_U = 1, BACK_V = 328;
constexpr uint32_t TEAM_COLOURS[2] = {0x66AAFF, 0xFF3333};
constexpr uint32_t SEAT_COLOURS[4] = {0x66AAFF, 0xFF3333, 0x00EE00, 0xBBBBBB};

// [SECTION] Score panel -----------------------------------------------------------------------------------

constexpr int32_t VALUE_W = 32, VALUE_H = 23, VALUE_MAX = 29; // the sheet draws 0 to 29
constexpr uint32_t SLOT_TINTS[4] = {0x5A7D9A, 0xBB483E, 0x5D9D5D, 0x5C5C5C};
struct s_score_layout {
    s_rect background; // source
    int32_t bg_dx, bg_dy;
    int32_t slots;
    int32_t slot_dx[4], slot_dy[4];
};
constexpr s_score_layout TWO = {{1, 1, 69, 70}, -2, 0, 2, {0, 39, 0, 0}, {3, 39, 0, 0}};
constexpr s_score_layout FOUR = {{70, 1, 94, 94}, -10, -10, 4, {0, 48, 48, 0}, {3, 45, 3, 45}};

const s_score_layout& score_layout(const c_dialogs_gamescore& s) {
    return s.layout == 1 ? FOUR : TWO;
}

// [SECTION] Card pop-up -----------------------------------------------------------------------------------

constexpr int32_t POPUP_H = 37;
constexpr uint32_t POPUP_OWNED = 0xFFFFFF, POPUP_NOT_OWNED = 0xF7AF2A;

// The blanks before the name that leave room for the skill icon in the label's font.
std::string icon_room() {
    const int32_t blank = std::max(1, userinterface_text_width(UI_FONT_NORMAL, " "));
    return std::string(size_t((SKIN_SKILL_PASSIVE.w + 2 + blank - 1) / blank), ' ');
}

} // namespace

void gameopponent_create(c_dialogs_gameopponent& o, int32_t group, int32_t key, int32_t x, int32_t y) {
    dialogs_header_init(o.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    o.x = x, o.y = y;
    o.shown = false;
    o.seat = GAMEOPPONENT_NOBODY;
    o.backs = 5;
    userinterface_frame_create(o.frame, UI_FRAME_TITLED, x, y, PANEL_W, PANEL_H, "");
    userinterface_frame_set_alpha(o.frame, 255);
    for (int32_t i = 0; i < 5; i++)
        game_sprite(o.back_sprites[i], x + BACK_DX[i], y + BACK_DY, BACK_W, BACK_H, BACK_U, BACK_V);
}

void gameopponent_free(c_dialogs_gameopponent& o) {
    userinterface_free(o.frame.h);
    o.shown = false;
}

void gameopponent_set(c_dialogs_gameopponent& o, const std::string& name, uint8_t seat, uint8_t team) {
    o.seat = seat;
    o.backs = 5;
    if (seat == GAMEOPPONENT_NOBODY) return;
    const uint32_t colour = team == 1 || team == 2 ? TEAM_COLOURS[team - 1] : SEAT_COLOURS[seat & 3];
    userinterface_frame_set_title(o.frame, name);
    s_drawable& parts = o.frame.h.parts;
    if (parts.parts.empty()) return;
    text_set_rgb(parts.parts[0].text, colour);
    drawable_update_text(parts, 0);
}

void gameopponent_remove_back(c_dialogs_gameopponent& o) {
    if (o.backs > 0) o.backs--;
}

void gameopponent_show(c_dialogs_gameopponent& o, bool shown) {
    o.shown = shown;
    shown ? userinterface_show(o.frame.h) : userinterface_hide(o.frame.h);
}

uint8_t gameopponent_seat(const c_dialogs_gameopponent& o) {
    return o.seat;
}

void gameopponent_draw(c_dialogs_gameopponent& o) {
    if (!o.shown) return;
    userinterface_draw(o.frame.h);
    for (int32_t i = 0; i < o.backs && i < 5; i++)
        push(o.back_sprites[i]);
}

// [SECTION] Score panel -----------------------------------------------------------------------------------

void gamescore_create(c_dialogs_gamescore& s, int32_t group, int32_t key, int32_t x, int32_t y) {
    dialogs_header_init(s.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    s.x = x, s.y = y;
    s.visible = false;
    for (s_graphic_sprite& slot : s.slots)
        game_sprite(slot, x, y, VALUE_W, VALUE_H, 53, 339);
    std::fill(std::begin(s.values), std::end(s.values), GAMESCORE_NONE);
    gamescore_set_layout(s, 0);
}

void gamescore_set_layout(c_dialogs_gamescore& s, uint8_t layout) {
    s.layout = layout;
    const s_score_layout& l = score_layout(s);
    game_sprite(s.background, s.x + l.bg_dx, s.y + l.bg_dy, l.background.width, l.background.height,
                l.background.x, l.background.y);
    for (int32_t i = 0; i < 4; i++)
        sprite_set_rect(s.slots[i], float(s.x + l.slot_dx[i]), float(s.y + l.slot_dy[i]), float(VALUE_W),
                        float(VALUE_H));
}

void gamescore_set_colours(c_dialogs_gamescore& s, const uint8_t colours[4]) {
    for (int32_t i = 0; i < 4; i++)
        if (colours[i] >= 1 && colours[i] <= 4) sprite_set_rgb(s.slots[i], SLOT_TINTS[colours[i] - 1]);
}

void gamescore_set_values(c_dialogs_gamescore& s, const uint8_t values[4]) {
    for (int32_t i = 0; i < 4; i++) {
        s.values[i] = values[i];
        if (values[i] == GAMESCORE_NONE) continue;
        const int32_t v = std::min<int32_t>(values[i], VALUE_MAX);
        sprite_set_source(s.slots[i], SHEET_SIZE, float(53 + VALUE_W * (v % 10)),
                          float(339 + VALUE_H * (v / 10)), float(VALUE_W), float(VALUE_H));
    }
}

void gamescore_show(c_dialogs_gamescore& s, bool shown) {
    s.visible = shown;
}

void gamescore_draw(c_dialogs_gamescore& s) {
    if (!s.visible) return;
    push(s.background);
    const int32_t placed = score_layout(s).slots;
    for (int32_t i = 0; i < placed; i++)
        if (s.values[i] != GAMESCORE_NONE) push(s.slots[i]);
}

// [SECTION] Card pop-up -----------------------------------------------------------------------------------

void cardpopup_create(c_dialogs_cardpopup& p, int32_t group, int32_t key) {
    dialogs_header_init(p.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    p.shown = false;
    p.icon_used = false;
    p.definition = 0;
    userinterface_frame_create(p.frame, UI_FRAME_BUBBLE, 0, 0, 40, POPUP_H);
    userinterface_frame_set_alpha(p.frame, 255);
    userinterface_image_create(p.icon, 0, 0, SKIN_SKILL_PASSIVE.w, SKIN_SKILL_PASSIVE.h, userinterface_skin(),
                               SKIN_SKILL_PASSIVE.x, SKIN_SKILL_PASSIVE.y);
    userinterface_label_create(p.label, 0, 0, 400, 20, UI_FONT_NORMAL);
}

void cardpopup_free(c_dialogs_cardpopup& p) {
    userinterface_free(p.frame.h);
    userinterface_free(p.icon.h);
    userinterface_free(p.label.h);
    p.shown = false;
}

void cardpopup_set(c_dialogs_cardpopup& p, int32_t px, int32_t py, uint8_t definition) {
    const uint8_t d = definition < DEFINITIONS_CARDS ? definition : 0;
    p.definition = d;
    const s_card_definition& card = card_definitions[d];
    const uint8_t k = card.skill_id != 0 ? skill_index(card.skill_id) : 0;
    p.icon_used = k > 0;
    std::string text = card.name;
    if (p.icon_used) {
        text = icon_room() + card.name;
        const int32_t kind = std::clamp<int32_t>(skill_definitions[k].skill_kind, 1, 2);
        const int32_t learned = pinfos_skill_index(card.skill_id);
        if (learned < 0)
            userinterface_image_set_source(p.icon, SKIN_SKILL_NOT_OWNED.x, SKIN_SKILL_NOT_OWNED.y);
        else if (pinfos_skills[size_t(learned)].points == pinfos_skills[size_t(learned)].points_needed)
            userinterface_image_set_source(p.icon, SKIN_SKILL_PASSIVE.x + 24 * (kind - 1),
                                           SKIN_SKILL_PASSIVE.y);
        else
            userinterface_image_set_source(p.icon, SKIN_SKILL_PASSIVE_LOCKED.x,
                                           SKIN_SKILL_PASSIVE_LOCKED.y + 21 * (kind - 1));
    }
    const int32_t w = userinterface_text_width(UI_FONT_NORMAL, text.c_str());
    userinterface_frame_move(p.frame, false, px - w / 2 - 8, py);
    userinterface_frame_resize(p.frame, false, w + 20, POPUP_H, 0);
    userinterface_image_move(p.icon, px - w / 2 - 1, py + 7, SKIN_SKILL_PASSIVE.w, SKIN_SKILL_PASSIVE.h);
    userinterface_label_move(p.label, px - w / 2, py + 7);
    userinterface_label_set_text(p.label, text);
    userinterface_label_set_colour(p.label, pinfos_owns_card(d) ? POPUP_OWNED : POPUP_NOT_OWNED);
    if (p.shown) cardpopup_show(p, true);
}

void cardpopup_show(c_dialogs_cardpopup& p, bool shown) {
    p.shown = shown;
    if (shown) {
        userinterface_show(p.frame.h);
        userinterface_show(p.label.h);
        p.icon_used ? userinterface_show(p.icon.h) : userinterface_hide(p.icon.h);
    } else {
        userinterface_hide(p.frame.h);
        userinterface_hide(p.label.h);
        userinterface_hide(p.icon.h);
    }
}

void cardpopup_draw(c_dialogs_cardpopup& p) {
    if (!p.shown) return;
    userinterface_draw(p.frame.h);
    userinterface_draw(p.label.h);
    if (p.icon_used) userinterface_draw(p.icon.h);
}
