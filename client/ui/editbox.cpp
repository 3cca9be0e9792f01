// Edit box: the chat input line with its send button, the completion of player names and the recall of
// the player's own lines. The chat channels, the table chat box and the pop-up chat panel own one each.
#include "client/ui/editbox.h"

#include <algorithm>

#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/userinterface_internal.h"
#include "common/base/utils.h"
#include "content/skin.h"

// [SECTION] Nick lister ---------------------------------------------------------------------------------

namespace {

// Only the letters a-z are folded: accented letters and every other byte compare as they are.
char fold(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool starts_with_folded(const std::string& name, const std::string& word) {
    if (name.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); i++)
        if (fold(name[i]) != fold(word[i])) return false;
    return true;
}

// Puts `name` in place of the `length` characters at `start`; the caret goes after the name.
void put_name(std::string& text, int32_t& caret, int32_t start, size_t length, const std::string& name) {
    text.replace(size_t(start), length, name);
    caret = start + int32_t(name.size());
}

} // namespace

void editmanager_nicklister_init(c_editmanager_nicklister& n, c_userinterface_editbox* edit) {
    n.edit = edit;
    editmanager_nicklister_end(n);
}

void editmanager_nicklister_end(c_editmanager_nicklister& n) {
    n.caret = 0;
    n.word.clear();
    n.matches.clear();
    n.match_count = 0;
    n.current = -1;
    n.completed.clear();
}

bool editmanager_nicklister_tab(c_editmanager_nicklister& n, std::string& text, int32_t& caret,
                                const std::vector<std::string>& names) {
    if (n.current >= 0 && n.match_count > 0) {
        // The field still holds the previous match where the word started.
        size_t old_length = n.word.size();
        if (size_t(n.caret) + old_length > text.size()) {
            editmanager_nicklister_end(n);
            return false;
        }
        n.current = (n.current + 1) % n.match_count;
        n.word = n.matches[size_t(n.current)];
        put_name(text, caret, n.caret, old_length, n.word);
        n.completed = text;
        return true;
    }
    editmanager_nicklister_end(n);
    int32_t end = std::clamp(caret, 0, int32_t(text.size()));
    size_t space = end > 0 ? text.rfind(' ', size_t(end - 1)) : std::string::npos;
    int32_t start = space == std::string::npos ? 0 : int32_t(space) + 1;
    std::string word = text.substr(size_t(start), size_t(end - start));
    for (const std::string& name : names)
        if (name != word && starts_with_folded(name, word)) n.matches.push_back(name);
    n.match_count = int32_t(n.matches.size());
    if (n.match_count == 0) {
        n.matches.clear();
        return false;
    }
    n.caret = start;
    n.current = 0;
    n.word = n.matches[0];
    put_name(text, caret, start, word.size(), n.word);
    n.completed = text;
    return true;
}

bool editmanager_nicklister_complete(c_editmanager_nicklister& n) {
    if (!n.edit) return false;
    s_edit* ed = controls_edit(n.edit->edit);
    if (!ed) return false;
    std::vector<std::string> names;
    names.reserve(pinfos_names.size());
    for (const s_pinfos_name& p : pinfos_names)
        names.push_back(p.name);
    std::string text = ed->text;
    int32_t caret = ed->caret;
    if (!editmanager_nicklister_tab(n, text, caret, names)) return false;
    if (text.size() > ed->max_length) {
        // The name does not fit in the field: leave the text as the player typed it.
        editmanager_nicklister_end(n);
        return false;
    }
    ed->text = text;
    ed->caret = caret;
    userinterface_editbox_refresh(*n.edit);
    return true;
}

// [SECTION] Message logger ------------------------------------------------------------------------------

void editmanager_msglogger_init(c_editmanager_msglogger& m, int32_t capacity) {
    m.history.clear();
    m.capacity = std::max(1, capacity);
    m.count = 0;
    m.cursor = -1;
}

void editmanager_msglogger_add(c_editmanager_msglogger& m, const std::string& text) {
    if (m.cursor >= 0 && m.cursor < m.count && m.history[size_t(m.cursor)] == text) {
        m.cursor++; // a recalled line sent unchanged: the next Up recalls it again
        return;
    }
    if (m.count >= m.capacity) {
        m.history.erase(m.history.begin());
        m.count--;
    }
    m.history.push_back(text);
    m.count++;
    m.cursor = m.count;
}

std::string editmanager_msglogger_up(c_editmanager_msglogger& m) {
    if (m.cursor < 0 || m.count == 0) return "";
    if (m.cursor > 0) m.cursor--;
    return m.history[size_t(m.cursor)];
}

std::string editmanager_msglogger_down(c_editmanager_msglogger& m) {
    if (m.cursor < 0) return "";
    if (m.cursor < m.count - 1) {
        m.cursor++;
        return m.history[size_t(m.cursor)];
    }
    m.cursor = m.count;
    return "";
}

// [SECTION] Input line ----------------------------------------------------------------------------------

namespace {

constexpr int32_t FIELD_WIDTH = 339, FIELD_HEIGHT = 19;
constexpr uint32_t TEXT_GREY = 0x606060;

void report(const c_dialogs_editbox& e, uint8_t code) {
    if (e.d.proc) e.d.proc(DIALOGS_GROUP_EDITBOX, code, 0, e.d.user);
}

void show_recalled(c_dialogs_editbox& e, const std::string& text) {
    userinterface_editbox_set_text(e.field, text);
    editmanager_nicklister_end(e.nicks);
}

void field_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_editbox& e = *reinterpret_cast<c_dialogs_editbox*>(user);
    if (group != UI_GROUP_INPUT) return;
    switch (code) {
    case UI_EVENT_EDIT_ENTER:
        dialogs_editbox_send(e);
        break;
    case UI_EVENT_EDIT_CHANGED:
        // The field reports caret moves too: only a change of the text ends a completion.
        if (e.nicks.current >= 0 && userinterface_editbox_text(e.field) != e.nicks.completed)
            editmanager_nicklister_end(e.nicks);
        break;
    case UI_EVENT_EDIT_TAB:
        editmanager_nicklister_complete(e.nicks);
        break;
    case UI_EVENT_EDIT_UP:
        show_recalled(e, editmanager_msglogger_up(e.history));
        break;
    case UI_EVENT_EDIT_DOWN:
        show_recalled(e, editmanager_msglogger_down(e.history));
        break;
    case UI_EVENT_EDIT_ESCAPE:
        report(e, DIALOGS_EDIT_ESCAPE);
        break;
    default:
        break;
    }
}

void send_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_editbox& e = *reinterpret_cast<c_dialogs_editbox*>(user);
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code == UI_EVENT_CLICK) dialogs_editbox_send(e);
}

} // namespace

void dialogs_editbox_create(c_dialogs_editbox& e, int32_t group, int32_t key, uint8_t layer, int32_t x,
                            int32_t y, dialogs_proc proc, intptr_t user) {
    dialogs_header_init(e.d, group, key, layer, proc, user);
    e.d.self = &e;
    e.x = x, e.y = y;
    userinterface_set_owner(group, key, layer);
    userinterface_screen_init(e.screen);
    userinterface_editbox_create(e.field, x, y, FIELD_WIDTH, FIELD_HEIGHT, SKIN_FIELD_CHAT.x,
                                 SKIN_FIELD_CHAT.y, UI_FONT_NORMAL, DIALOGS_EDITBOX_MAX_LENGTH, false, 0,
                                 field_proc, reinterpret_cast<intptr_t>(&e));
    text_set_rgb(ui_text_of(e.field.h, 1), TEXT_GREY);
    drawable_update_text(e.field.h.parts, 1);
    userinterface_screen_add(e.screen, e.field.h);
    userinterface_imagebutton_create_skin(e.send, x + 346, y - 3, SKIN_BUTTON_SEND, send_proc,
                                          reinterpret_cast<intptr_t>(&e));
    userinterface_imagebutton_set_enabled(e.send, true);
    userinterface_screen_add(e.screen, e.send.h);
    editmanager_nicklister_init(e.nicks, &e.field);
    editmanager_msglogger_init(e.history, EDITMANAGER_HISTORY_CAPACITY);
}

void dialogs_editbox_show(c_dialogs_editbox& e, bool shown) {
    e.d.open = shown;
    if (shown)
        userinterface_screen_show(e.screen);
    else
        userinterface_screen_hide(e.screen);
}

void dialogs_editbox_set_text(c_dialogs_editbox& e, const std::string& text) {
    userinterface_editbox_set_text(e.field, text);
    editmanager_nicklister_end(e.nicks);
}

const std::string& dialogs_editbox_text(const c_dialogs_editbox& e) {
    return userinterface_editbox_text(e.field);
}

void dialogs_editbox_focus(c_dialogs_editbox& e) {
    userinterface_editbox_focus(e.field);
}

void dialogs_editbox_send(c_dialogs_editbox& e) {
    editmanager_nicklister_end(e.nicks);
    std::string text = userinterface_editbox_text(e.field);
    if (utils_trim(text).empty()) {
        sound_play_effect(4);
        userinterface_editbox_set_text(e.field, "");
        return;
    }
    editmanager_msglogger_add(e.history, text);
    report(e, DIALOGS_EDIT_SEND); // the owner reads the field now
    userinterface_editbox_set_text(e.field, "");
}

void dialogs_editbox_set_alpha(c_dialogs_editbox& e, uint8_t alpha) {
    userinterface_fade(e.field.h, false, alpha, alpha, 1);
    userinterface_fade(e.send.h, false, alpha, alpha, 1);
}

void dialogs_editbox_draw(c_dialogs_editbox& e) {
    userinterface_screen_draw(e.screen);
}

void dialogs_editbox_free(c_dialogs_editbox& e) {
    userinterface_screen_free(e.screen);
    editmanager_nicklister_end(e.nicks);
    e.nicks.edit = nullptr;
    e.d.open = false;
}
