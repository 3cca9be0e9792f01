// The card information panel, large (a titled window) and compact (a bubble). Its text is one label
// whose control bytes leave room beside "Rareté :" for the row of marks and before the skill name
// for the skill icon; the gauge stands beside or under "Progression :". Called by the card selection
// and the collection menus.
#include "client/game/dialogs_cardinfo.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "content/skin.h"

namespace {

// Screen groups: the icon and the gauge come and go with the copy described.
enum : int32_t { CARDINFO_ICON = 1, CARDINFO_GAUGE = 2 };

constexpr int32_t LARGE_W = 269, LARGE_H = 153, COMPACT_W = 200, COMPACT_H = 141;
constexpr int32_t MARK_DX = 78, MARK_DY = 12, MARK_PITCH = 21;
constexpr const char BREAK[] = "\n";
constexpr const char HALF_LINE[] = "\x0B"; // the renderer's half-line break
constexpr int32_t TEXT_DX = 14, TEXT_DY = 12;

// Top of the last line of `text` in the panel's font, from the label's top.
int32_t last_line_top(const std::string& text) {
    return dialogs_text_height(UI_FONT_NORMAL, text) - dialogs_text_height(UI_FONT_NORMAL, "");
}

// The blanks left before the skill name for the icon: at least five, and as many as the icon and a
// little margin need in the panel's font.
std::string icon_room() {
    const int32_t blank = std::max(1, userinterface_text_width(UI_FONT_NORMAL, " "));
    return std::string(size_t(std::max(5, (SKIN_SKILL_PASSIVE.w + 4 + blank - 1) / blank)), ' ');
}

// Moves a gauge (its frame, fill and icon) so that its corner is at (x, y).
void gauge_place(c_userinterface_gauge& g, int32_t x, int32_t y) {
    const float dx = float(x - g.x), dy = float(y - g.y);
    for (s_drawable_part& part : g.h.parts.parts)
        for (s_graphic_vertex2D& v : part.sprite.vertices)
            v.x += dx, v.y += dy;
    g.x = x, g.y = y;
}

void draw_marks(intptr_t user) {
    c_dialogs_cardinfo& p = *reinterpret_cast<c_dialogs_cardinfo*>(user);
    for (int32_t i = 0; i < p.marks; i++) {
        sprite_set_rect(p.mark, float(p.x + MARK_DX + MARK_PITCH * i), float(p.y + MARK_DY),
                        float(SKIN_CARD_INFO_MARK.w), float(SKIN_CARD_INFO_MARK.h));
        graphic_renderer2D_push_sprite(s_graphics.renderer, &p.mark);
    }
}

void clear(c_dialogs_cardinfo& p) {
    p.marks = 0;
    userinterface_label_set_text(p.text, "");
    userinterface_screen_show_group(p.screen, CARDINFO_ICON, false);
    userinterface_screen_show_group(p.screen, CARDINFO_GAUGE, false);
}

} // namespace

void dialogs_cardinfo_create(c_dialogs_cardinfo& p, int32_t group, int32_t key, int32_t x, int32_t y,
                             uint8_t style) {
    dialogs_header_init(p.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    p.shown = false;
    p.style = style == CARDINFO_COMPACT ? CARDINFO_COMPACT : CARDINFO_LARGE;
    p.x = x, p.y = y;
    const bool large = p.style == CARDINFO_LARGE;
    userinterface_screen_init(p.screen);
    if (large)
        userinterface_frame_create(p.frame, UI_FRAME_TITLED, x, y, LARGE_W, LARGE_H, "Infos");
    else
        userinterface_frame_create(p.frame, UI_FRAME_BUBBLE, x, y, COMPACT_W, COMPACT_H);
    userinterface_frame_set_alpha(p.frame, 255);
    userinterface_screen_add(p.screen, p.frame.h);
    const int32_t skin = userinterface_skin();
    sprite_setup(p.mark, skin, float(x + MARK_DX), float(y + MARK_DY), float(SKIN_CARD_INFO_MARK.w),
                 float(SKIN_CARD_INFO_MARK.h), float(SKIN_CARD_INFO_MARK.x), float(SKIN_CARD_INFO_MARK.y),
                 SKIN_SIZE, 0xFFFFFFFF);
    userinterface_screen_add_drawing(p.screen, draw_marks, reinterpret_cast<intptr_t>(&p));
    userinterface_image_create(p.icon, large ? x + 78 : x + 14, large ? y + 39 : y + 57, SKIN_SKILL_PASSIVE.w,
                               SKIN_SKILL_PASSIVE.h, skin, SKIN_SKILL_PASSIVE.x, SKIN_SKILL_PASSIVE.y);
    userinterface_screen_add(p.screen, p.icon.h, CARDINFO_ICON);
    userinterface_label_create(p.text, x + 14, y + 12, large ? LARGE_W - 28 : COMPACT_W - 28,
                               large ? LARGE_H - 24 : COMPACT_H - 24, UI_FONT_NORMAL);
    userinterface_screen_add(p.screen, p.text.h);
    userinterface_gauge_create(p.gauge, large ? x + 112 : x + 14, large ? y + 69 : y + 105, 1);
    userinterface_screen_add(p.screen, p.gauge.h, CARDINFO_GAUGE);
    clear(p);
}

void dialogs_cardinfo_free(c_dialogs_cardinfo& p) {
    userinterface_screen_free(p.screen);
    p.shown = false;
}

void dialogs_cardinfo_show(c_dialogs_cardinfo& p, bool shown) {
    p.shown = shown;
    p.d.open = shown;
    shown ? userinterface_screen_show(p.screen) : userinterface_screen_hide(p.screen);
}

void dialogs_cardinfo_set(c_dialogs_cardinfo& p, int32_t copy) {
    if (copy < 0 || size_t(copy) >= pinfos_cards.size()) {
        clear(p);
        return;
    }
    const s_pinfos_card& card = pinfos_cards[size_t(copy)];
    const bool large = p.style == CARDINFO_LARGE;
    const uint8_t k = skill_index(card.skill_id);
    std::string text = std::string("Raret\xE9 :") + BREAK + HALF_LINE;
    // The icon sits in the blanks before the skill name, on that line.
    const std::string icon_line = large ? "Comp. :  " : "";
    text += large ? icon_line : std::string("Comp\xE9tence :") + BREAK;
    const int32_t line_height = dialogs_text_height(UI_FONT_NORMAL, "");
    userinterface_image_move(p.icon,
                             p.x + TEXT_DX + userinterface_text_width(UI_FONT_NORMAL, icon_line.c_str()),
                             p.y + TEXT_DY + last_line_top(text) + (line_height - SKIN_SKILL_PASSIVE.h) / 2,
                             SKIN_SKILL_PASSIVE.w, SKIN_SKILL_PASSIVE.h);
    if (k > 0)
        text += icon_room() + skill_definitions[k].name;
    else
        text += large ? "Aucune" : "   Aucune";

    const int32_t learned = k > 0 ? pinfos_skill_index(card.skill_id) : -1;
    if (learned >= 0) {
        const s_pinfos_skill& skill = pinfos_skills[size_t(learned)];
        const int32_t kind = skill_definitions[k].skill_kind;
        if (skill.points == skill.points_needed)
            userinterface_image_set_source(p.icon, SKIN_SKILL_PASSIVE.x + 24 * (kind - 1),
                                           SKIN_SKILL_PASSIVE.y);
        else
            userinterface_image_set_source(p.icon, SKIN_SKILL_PASSIVE_LOCKED.x,
                                           SKIN_SKILL_PASSIVE_LOCKED.y + 21 * (kind - 1));
    }
    userinterface_screen_show_group(p.screen, CARDINFO_ICON, learned >= 0);

    if (card.progress_max > 0) {
        text += std::string(BREAK) + HALF_LINE + "Progression :";
        // Large: the gauge beside "Progression :"; compact: on the line under it.
        const int32_t top = p.y + TEXT_DY + last_line_top(text);
        const int32_t width = userinterface_text_width(UI_FONT_NORMAL, "Progression :");
        if (large)
            gauge_place(p.gauge, std::max(p.x + 112, p.x + TEXT_DX + width + 8),
                        top + (line_height - SKIN_GAUGE_FRAME_SMALL.h) / 2);
        else
            gauge_place(p.gauge, p.x + TEXT_DX, top + line_height + 2);
        userinterface_gauge_set(p.gauge, card.progress, card.progress_max);
    }
    userinterface_screen_show_group(p.screen, CARDINFO_GAUGE, card.progress_max > 0);

    if (large && card.sign > 0)
        text += std::string(BREAK) + HALF_LINE + "Cette carte semble \xEAtre attir\xE9" + "e" + BREAK +
                "par le signe " + pinfos_sign_name(card.sign) + ".";
    userinterface_label_set_text(p.text, text);
    p.marks = card.marks;
}

void dialogs_cardinfo_draw(c_dialogs_cardinfo& p) {
    if (!p.shown) return;
    userinterface_screen_draw(p.screen);
}

const std::string& dialogs_cardinfo_text(const c_dialogs_cardinfo& p) {
    return userinterface_label_text(p.text);
}
