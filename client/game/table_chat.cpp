// Table chat: the lobby's chat box with its tab, the button bar beside it and the pop-up chat panel.
// Owned by the lobby (and the room through it): it places them, passes them the table lines and sends
// the lines they report.
#include "client/game/table_chat.h"

#include "client/core/form.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/userinterface_internal.h"
#include "common/base/timer.h"
#include "common/base/utils.h"
#include "content/skin.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, ORANGE = 0xF7AF2A, RED = 0xFF2222, TEXT_GREY = 0x606060;
constexpr int32_t CLOSED_W = 73, CLOSED_H = 50, OPEN_W = 596, OPEN_H = 355, GROW_SPEED = 35;

void report(const s_dialogs_header& h, uint8_t group, uint8_t code) {
    if (h.proc) h.proc(group, code, 0, h.user);
}

void show(s_userinterface_header& e, bool shown) {
    shown ? userinterface_show(e) : userinterface_hide(e);
}

void release_focus(const c_userinterface_editbox& field) {
    if (controls_focus_is(CONTROL_EDIT, field.edit)) controls_focus_clear(CONTROL_EDIT);
}

// [SECTION] Chat box --------------------------------------------------------------------------------------

void minichat_title(c_dialogs_minichat& m) {
    userinterface_label_set_colour(m.title, m.hovered ? ORANGE : m.unread ? RED : WHITE);
}

// The parts of the open box: close button, strip, pane and input line.
void minichat_inside(c_dialogs_minichat& m, bool shown) {
    show(m.close.h, shown);
    userinterface_imagebutton_set_enabled(m.close, shown);
    show(m.strip.h, shown);
    dialogs_chatbox_show(m.chat, shown);
    dialogs_editbox_show(m.line, shown);
    if (shown)
        dialogs_editbox_focus(m.line);
    else
        release_focus(m.line.field);
}

void minichat_shrink(c_dialogs_minichat& m, bool animated) {
    minichat_inside(m, false);
    m.open = false;
    m.growing = false;
    userinterface_frame_resize(m.frame, animated, CLOSED_W, CLOSED_H, 0, GROW_SPEED);
    controls_set_enabled(m.tab, m.shown);
}

void minichat_frame_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_minichat& m = *reinterpret_cast<c_dialogs_minichat*>(user);
    if (group != UI_GROUP_RESIZE || code != UI_EVENT_END || !m.growing) return;
    m.growing = false;
    if (m.open && m.shown) minichat_inside(m, true);
}

void minichat_tab_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_dialogs_minichat& m = *reinterpret_cast<c_dialogs_minichat*>(user);
    if (kind != CONTROL_BUTTON || !m.shown || m.open) return;
    if (code == CONTROL_ENTER) {
        sound_play_effect(0);
        m.hovered = true;
    } else if (code == CONTROL_LEAVE) {
        m.hovered = false;
    } else if (code == CONTROL_PRESS && param == INPUT_BUTTON_LEFT) {
        sound_play_effect(0);
    } else if (code == CONTROL_RELEASE && param == INPUT_BUTTON_LEFT) {
        sound_play_effect(5);
        m.open = true;
        m.unread = false;
        m.hovered = false;
        controls_set_enabled(m.tab, false);
        m.growing = true;
        userinterface_frame_resize(m.frame, true, OPEN_W, OPEN_H, 0, GROW_SPEED);
        minichat_title(m);
        report(m.d, DIALOGS_GROUP_MINICHAT, DIALOGS_MINICHAT_OPENED);
    }
    minichat_title(m);
}

void minichat_close_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_minichat& m = *reinterpret_cast<c_dialogs_minichat*>(user);
    if (group != UI_GROUP_INPUT || !m.open) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code != UI_EVENT_CLICK) return;
    sound_play_effect(3);
    minichat_shrink(m, true);
    report(m.d, DIALOGS_GROUP_MINICHAT, DIALOGS_MINICHAT_CLOSED);
}

void minichat_line_proc(uint8_t group, uint8_t code, int32_t, intptr_t user) {
    c_dialogs_minichat& m = *reinterpret_cast<c_dialogs_minichat*>(user);
    if (group != DIALOGS_GROUP_EDITBOX) return;
    if (code == DIALOGS_EDIT_SEND) report(m.d, DIALOGS_GROUP_MINICHAT, DIALOGS_MINICHAT_SENT);
    if (code == DIALOGS_EDIT_ESCAPE) report(m.d, DIALOGS_GROUP_MINICHAT, DIALOGS_MINICHAT_ESCAPE);
}

// [SECTION] Button bar ------------------------------------------------------------------------------------

void chatbar_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_chatbar& b = *reinterpret_cast<c_dialogs_chatbar*>(user);
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code == UI_EVENT_CLICK) report(b.d, DIALOGS_GROUP_CHATBAR, DIALOGS_CHATBAR_CLICKED);
}

// [SECTION] Chat panel ------------------------------------------------------------------------------------

void panel_parts(c_gamestuff_chat& c, bool shown) {
    show(c.bubble.h, shown);
    show(c.pane.h, shown);
}

void panel_input(c_gamestuff_chat& c, bool shown) {
    for (s_userinterface_header* e : {&c.field.h, &c.send.h, &c.close.h})
        show(*e, shown);
    userinterface_imagebutton_set_enabled(c.send, shown);
    userinterface_imagebutton_set_enabled(c.close, shown);
    if (shown)
        userinterface_editbox_focus(c.field);
    else
        release_focus(c.field);
}

void panel_field_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_gamestuff_chat& c = *reinterpret_cast<c_gamestuff_chat*>(user);
    if (group != UI_GROUP_INPUT) return;
    switch (code) {
    case UI_EVENT_EDIT_ENTER:
        gamestuff_chat_enter(c);
        break;
    case UI_EVENT_EDIT_CHANGED:
        if (c.nicks.current >= 0 && userinterface_editbox_text(c.field) != c.nicks.completed)
            editmanager_nicklister_end(c.nicks);
        break;
    case UI_EVENT_EDIT_TAB:
        editmanager_nicklister_complete(c.nicks);
        break;
    case UI_EVENT_EDIT_UP:
    case UI_EVENT_EDIT_DOWN:
        userinterface_editbox_set_text(c.field, code == UI_EVENT_EDIT_UP
                                                    ? editmanager_msglogger_up(c.history)
                                                    : editmanager_msglogger_down(c.history));
        editmanager_nicklister_end(c.nicks);
        break;
    case UI_EVENT_EDIT_ESCAPE:
        if (c.expanded) {
            gamestuff_chat_expand(c, false);
        } else if (c.shown) {
            sound_play_effect(18);
            gamestuff_chat_hide(c);
        }
        break;
    default:
        break;
    }
}

void panel_button_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group != UI_GROUP_INPUT) return;
    c_gamestuff_chat& c = *reinterpret_cast<c_gamestuff_chat*>(user & ~intptr_t(1));
    bool close = user & 1;
    if (code == UI_EVENT_ENTER) sound_play_effect(37);
    if (code == UI_EVENT_PRESS) sound_play_effect(38);
    if (code != UI_EVENT_CLICK) return;
    if (close) {
        sound_play_effect(18);
        gamestuff_chat_hide(c);
    } else {
        gamestuff_chat_enter(c);
    }
}

} // namespace

// [SECTION] Chat box --------------------------------------------------------------------------------------

void dialogs_minichat_create(c_dialogs_minichat& m, int32_t group, int32_t key, uint8_t layer, int32_t x,
                             int32_t y, dialogs_proc proc, intptr_t user) {
    dialogs_header_init(m.d, group, key, layer, proc, user);
    m.x = x, m.y = y;
    m.shown = m.open = m.unread = m.hovered = m.growing = false;
    userinterface_frame_create(m.frame, UI_FRAME_PANEL, x, y, CLOSED_W, CLOSED_H);
    userinterface_frame_set_alpha(m.frame, 255);
    m.frame.h.proc = minichat_frame_proc;
    m.frame.h.user = reinterpret_cast<intptr_t>(&m);
    userinterface_label_create(m.title, x + 15, y + 11, 40, 14, UI_FONT_NORMAL);
    userinterface_label_set_text(m.title, "Chat");
    minichat_title(m);
    controls_create_button(group, x, y, 40, 62, minichat_tab_proc, reinterpret_cast<intptr_t>(&m), m.tab);
    controls_set_layer(m.tab, layer);
    controls_set_enabled(m.tab, false);
    userinterface_imagebutton_create_skin(m.close, x + 561, y + 12, SKIN_CLOSE_BOX, minichat_close_proc,
                                          reinterpret_cast<intptr_t>(&m));
    userinterface_separator_create(m.strip, x + 6, y + 305, 573);
    dialogs_chatbox_create(m.chat, group, key, layer, x + 15, y + 26, 540, 270, 18, "ChatJeu");
    dialogs_editbox_create(m.line, group, key, layer, x + 15, y + 314, minichat_line_proc,
                           reinterpret_cast<intptr_t>(&m));
}

void dialogs_minichat_free(c_dialogs_minichat& m) {
    release_focus(m.line.field);
    controls_delete(m.tab);
    m.tab = CONTROL_NONE;
    dialogs_editbox_free(m.line);
    dialogs_chatbox_free(m.chat);
    for (s_userinterface_header* e : {&m.frame.h, &m.title.h, &m.close.h, &m.strip.h})
        userinterface_free(*e);
    m.shown = m.open = false;
}

void dialogs_minichat_show(c_dialogs_minichat& m, bool shown) {
    m.shown = shown;
    show(m.frame.h, shown);
    show(m.title.h, shown);
    controls_set_enabled(m.tab, shown && !m.open);
    minichat_inside(m, shown && m.open && !m.growing);
}

void dialogs_minichat_add(c_dialogs_minichat& m, uint8_t colour, const std::string& text) {
    if (colour == 1) sound_play_effect(4);
    if (!m.open && (colour == 0 || colour == 4 || colour == 6)) {
        m.unread = true;
        minichat_title(m);
    }
    dialogs_chatbox_add(m.chat, text, colour);
}

void dialogs_minichat_close(c_dialogs_minichat& m, bool animated) {
    if (m.open) minichat_shrink(m, animated);
}

bool dialogs_minichat_is_open(const c_dialogs_minichat& m) {
    return m.open;
}

const std::string& dialogs_minichat_text(const c_dialogs_minichat& m) {
    return dialogs_editbox_text(m.line);
}

void dialogs_minichat_clear(c_dialogs_minichat& m, bool input_too) {
    userinterface_chat_clear(m.chat.pane);
    userinterface_scrollbar_set(m.chat.bar, 0);
    if (input_too) dialogs_editbox_set_text(m.line, "");
}

void dialogs_minichat_enable_tab(c_dialogs_minichat& m, bool enabled) {
    controls_set_enabled(m.tab, enabled && m.shown && !m.open);
}

void dialogs_minichat_draw(c_dialogs_minichat& m) {
    if (!m.shown) return;
    userinterface_draw(m.frame.h);
    userinterface_draw(m.title.h);
    userinterface_draw(m.close.h);
    userinterface_draw(m.strip.h);
    userinterface_screen_draw(m.chat.screen);
    dialogs_editbox_draw(m.line);
    dialogs_popupmenu_draw(m.chat.menu);
}

// [SECTION] Button bar ------------------------------------------------------------------------------------

void dialogs_chatbar_create(c_dialogs_chatbar& b, int32_t group, int32_t key, uint8_t layer, int32_t x,
                            int32_t y, dialogs_proc proc, intptr_t user) {
    dialogs_header_init(b.d, group, key, layer, proc, user);
    b.x = x, b.y = y;
    b.shown = false;
    userinterface_frame_create(b.frame, UI_FRAME_PANEL, x, y, 56, 50);
    userinterface_frame_set_alpha(b.frame, 255);
    userinterface_imagebutton_create_skin(b.button, x + 12, y + 11, SKIN_LOBBY_BUTTON, chatbar_proc,
                                          reinterpret_cast<intptr_t>(&b));
    userinterface_imagebutton_set_enabled(b.button, true);
}

void dialogs_chatbar_free(c_dialogs_chatbar& b) {
    userinterface_free(b.frame.h);
    userinterface_free(b.button.h);
    b.shown = false;
}

void dialogs_chatbar_show(c_dialogs_chatbar& b, bool shown) {
    b.shown = shown;
    show(b.frame.h, shown);
    show(b.button.h, shown);
}

void dialogs_chatbar_enable(c_dialogs_chatbar& b, bool enabled) {
    userinterface_imagebutton_set_enabled(b.button, enabled);
}

void dialogs_chatbar_draw(c_dialogs_chatbar& b) {
    userinterface_draw(b.frame.h);
    userinterface_draw(b.button.h);
}

// [SECTION] Chat panel ------------------------------------------------------------------------------------

void gamestuff_chat_create(c_gamestuff_chat& c, int32_t group, int32_t key, uint8_t layer, int32_t x,
                           int32_t y, dialogs_proc proc, intptr_t user) {
    dialogs_header_init(c.d, group, key, layer, proc, user);
    c.x = x, c.y = y;
    c.shown = c.expanded = false;
    c.hide_time = 0;
    userinterface_frame_create(c.bubble, UI_FRAME_BUBBLE, x - 10, y - 6, 444, 130);
    userinterface_frame_set_alpha(c.bubble, 215);
    userinterface_chat_create(c.pane, x, y, 400, 75, 5);
    userinterface_editbox_create(c.field, x, y + 83, SKIN_FIELD_CHAT.w, SKIN_FIELD_CHAT.h, SKIN_FIELD_CHAT.x,
                                 SKIN_FIELD_CHAT.y, UI_FONT_NORMAL, DIALOGS_EDITBOX_MAX_LENGTH, false, 0,
                                 panel_field_proc, reinterpret_cast<intptr_t>(&c));
    text_set_rgb(ui_text_of(c.field.h, 1), TEXT_GREY);
    drawable_update_text(c.field.h.parts, 1);
    intptr_t self = reinterpret_cast<intptr_t>(&c);
    userinterface_imagebutton_create_skin(c.send, x + 346, y + 80, SKIN_BUTTON_SEND, panel_button_proc, self);
    userinterface_imagebutton_create_skin(c.close, x + 409, y - 2, SKIN_CLOSE_BOX, panel_button_proc,
                                          self | 1);
    editmanager_nicklister_init(c.nicks, &c.field);
    editmanager_msglogger_init(c.history, EDITMANAGER_HISTORY_CAPACITY);
}

void gamestuff_chat_free(c_gamestuff_chat& c) {
    release_focus(c.field);
    for (s_userinterface_header* e : {&c.bubble.h, &c.pane.h, &c.field.h, &c.send.h, &c.close.h})
        userinterface_free(*e);
    editmanager_nicklister_init(c.nicks, nullptr);
    c.shown = c.expanded = false;
}

void gamestuff_chat_add(c_gamestuff_chat& c, uint8_t colour, const std::string& text, bool quiet) {
    userinterface_chat_add(c.pane, text, colour);
    if (quiet) return;
    if (!c.shown) {
        c.shown = true;
        panel_parts(c, true);
    }
    if (!c.expanded) c.hide_time = timer_seconds() + GAMESTUFF_CHAT_SHOW_SECONDS;
}

void gamestuff_chat_hide(c_gamestuff_chat& c) {
    c.shown = false;
    panel_parts(c, false);
    gamestuff_chat_expand(c, false);
    c.hide_time = 0;
}

void gamestuff_chat_expand(c_gamestuff_chat& c, bool expanded) {
    c.expanded = expanded;
    if (expanded) {
        userinterface_editbox_set_text(c.field, "");
        editmanager_nicklister_end(c.nicks);
        panel_input(c, true);
        c.hide_time = 0;
    } else {
        panel_input(c, false);
        c.hide_time = timer_seconds() + GAMESTUFF_CHAT_SHOW_SECONDS;
    }
}

void gamestuff_chat_check(c_gamestuff_chat& c) {
    if (c.shown && c.hide_time != 0 && timer_seconds() > c.hide_time) gamestuff_chat_hide(c);
}

void gamestuff_chat_enter(c_gamestuff_chat& c) {
    if (!c.shown) {
        sound_play_effect(39);
        c.shown = true;
        panel_parts(c, true);
        gamestuff_chat_expand(c, true);
        return;
    }
    if (!c.expanded) {
        gamestuff_chat_expand(c, true);
        return;
    }
    std::string text = utils_trim(userinterface_editbox_text(c.field));
    if (text.empty()) {
        gamestuff_chat_expand(c, false);
        return;
    }
    editmanager_nicklister_end(c.nicks);
    editmanager_msglogger_add(c.history, text);
    report(c.d, GAMESTUFF_GROUP_CHAT, GAMESTUFF_CHAT_SENT); // the owner reads the field now
    userinterface_editbox_set_text(c.field, "");
}

void gamestuff_chat_clear(c_gamestuff_chat& c) {
    userinterface_chat_clear(c.pane);
}

const std::string& gamestuff_chat_text(const c_gamestuff_chat& c) {
    return userinterface_editbox_text(c.field);
}

void gamestuff_chat_clear_input(c_gamestuff_chat& c) {
    userinterface_editbox_set_text(c.field, "");
    editmanager_nicklister_end(c.nicks);
}

void gamestuff_chat_listen(c_gamestuff_chat& c) {
    if (c.expanded) return;
    controls_set_enabled(c.field.edit, true);
    userinterface_editbox_focus(c.field);
}

void gamestuff_chat_draw(c_gamestuff_chat& c) {
    if (!c.shown) return;
    for (s_userinterface_header* e : {&c.bubble.h, &c.pane.h, &c.field.h, &c.send.h, &c.close.h})
        userinterface_draw(*e);
}
