// Dialogs, second file: popup menus, the chat box (a pane, its scroll bar and its popup menu), the
// labelled button, the normal menu that collapses to a bar, and the header menu of tabs. Called by the
// scenes that own them.
#include "client/ui/dialogs.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "common/base/options.h"
#include "common/base/utils.h"
#include "common/platform/open_url.h"
#include "content/skin.h"

namespace {

// Builds five compound widgets out of userinterface elements and mouse regions. Each create
// function hands the object's own address to its callbacks as an integer, so the object must stay
// at the same place in memory from create to free. Input arrives in the local procs, which update
// the widget, play a sound where one is due and pass the outcome to the owner through report. The
// chat box is itself such an owner: its popup menu reports back to chatbox_menu_proc. Owners
// create a widget, show or open it, draw it, and free it at the end.
constexpr uint32_t WHITE = 0xFFFFFF, ORANGE = 0xF7AF2A, GREY = 0x606060;

// An owner may pass no proc, as the chat box does for its own header; the event is then dropped.
// The value stays 0 for events that carry no position.
void report(const s_dialogs_header& h, uint8_t group, uint8_t code, int32_t value = 0) {
    if (h.proc) h.proc(group, code, value, h.user);
}

// Sets a fixed alpha by asking for a fade that starts and ends at the same value.
void set_alpha(s_userinterface_header& e, uint8_t alpha) {
    userinterface_fade(e, false, alpha, alpha, 1);
}

} // namespace

// [SECTION] Popup menu --------------------------------------------------------------------------------

namespace {

// While the frame is still zooming (zoom at 0 or above) the items are not drawn yet, so input on
// them is ignored.
void popup_item_proc(uint8_t group, uint8_t code, int32_t position, intptr_t user) {
    c_dialogs_popupmenu& p = *reinterpret_cast<c_dialogs_popupmenu*>(user);
    if (group != UI_GROUP_INPUT || !p.d.open || p.d.zoom >= 0) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code != UI_EVENT_CLICK) return;
    // The menu closes before the owner hears of the choice, so a handler that opens this menu
    // again is not undone by a late close.
    dialogs_popupmenu_close(p);
    report(p.d, DIALOGS_GROUP_POPUP, DIALOGS_CHOSEN, position);
}

// The close box ends the menu without any report, so the owner gets DIALOGS_CHOSEN for a picked
// item and nothing for a dismissal.
void popup_close_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_popupmenu& p = *reinterpret_cast<c_dialogs_popupmenu*>(user);
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code == UI_EVENT_CLICK) dialogs_popupmenu_close(p);
}

// A click anywhere outside the open menu closes it without a choice.
void popup_outside_proc(uint8_t, uint8_t code, int32_t, bool& result, intptr_t user) {
    result = false;
    c_dialogs_popupmenu& p = *reinterpret_cast<c_dialogs_popupmenu*>(user);
    if (code == CONTROL_CLICK_OUTSIDE && p.d.open) dialogs_popupmenu_close(p);
}

// Handed to dialogs_open_zoom as its callback, with the menu as the argument. Group 1 holds just
// the title label, so an untitled menu shows its items and close box without it.
void popup_opened(void* dialog) {
    c_dialogs_popupmenu& p = *static_cast<c_dialogs_popupmenu*>(dialog);
    userinterface_screen_show_group(p.screen, 1, p.has_title);
    userinterface_screen_show(p.screen);
}

} // namespace

// The frame's 100 by 100 and the zero positions are placeholders, since dialogs_popupmenu_open
// measures the items and places every element anew. Items are added between create and the first
// open.
void dialogs_popupmenu_create(c_dialogs_popupmenu& p, int32_t group, int32_t key, uint8_t layer,
                              dialogs_proc proc, intptr_t user, uint8_t max_items) {
    dialogs_header_init(p.d, group, key, layer, proc, user);
    p.has_title = false;
    p.x = p.y = p.width = p.height = 0;
    userinterface_screen_init(p.screen);
    userinterface_frame_create(p.frame, UI_FRAME_TITLED, 0, 0, 100, 100, "");
    userinterface_screen_add(p.screen, p.frame.h);
    userinterface_label_create(p.title, 0, 0, 300, 14, UI_FONT_BOLD);
    // The title goes into group 1 so that popup_opened can switch it on or off apart from the rest
    // of the screen.
    userinterface_screen_add(p.screen, p.title.h, 1);
    userinterface_menu_create(p.menu, 0, 0, max_items, 20, layer, popup_item_proc,
                              reinterpret_cast<intptr_t>(&p));
    userinterface_screen_add(p.screen, p.menu.h);
    userinterface_imagebutton_create_skin(p.close_box, 0, 0, SKIN_CLOSE_BOX, popup_close_proc,
                                          reinterpret_cast<intptr_t>(&p));
    userinterface_screen_add(p.screen, p.close_box.h);
}

// Icons count from 1 to SKIN_POPUP_ICONS; any other number, such as 0, gives an item with text
// alone. The owner later receives the item's position with DIALOGS_CHOSEN, so the order of the add
// calls matters to it.
int32_t dialogs_popupmenu_add(c_dialogs_popupmenu& p, const std::string& text, int32_t icon) {
    if (icon >= 1 && icon <= SKIN_POPUP_ICONS) {
        s_skin_rect r = skin_popup_icon(icon);
        return userinterface_menu_add(p.menu, text, UI_FONT_NORMAL, WHITE, ORANGE, ORANGE, GREY,
                                      userinterface_skin(), SKIN_SIZE, r.x, r.y, r.w, r.h);
    }
    return userinterface_menu_add(p.menu, text, UI_FONT_NORMAL, WHITE, ORANGE, ORANGE, GREY);
}

// Showing an item also enables it, which undoes an earlier disable. Hiding leaves the enabled
// state to the menu element.
void dialogs_popupmenu_show_item(c_dialogs_popupmenu& p, int32_t position, bool shown) {
    userinterface_menu_show_item(p.menu, position, shown);
    if (shown) userinterface_menu_enable_item(p.menu, position, true);
}

void dialogs_popupmenu_set_text(c_dialogs_popupmenu& p, int32_t position, const std::string& text) {
    userinterface_menu_set_text(p.menu, position, text);
}

// Measures the items and the title, picks a place on the 640 by 480 screen, moves the elements
// there and starts the zoom. Callers give the point where the menu should appear, and to_left asks
// for it on the left of that point.
void dialogs_popupmenu_open(c_dialogs_popupmenu& p, int32_t px, int32_t py, const std::string& title,
                            bool to_left) {
    // Hides what an earlier opening may have left on show, so that the items do not stand at their
    // old place while the frame zooms.
    userinterface_screen_hide(p.screen);
    p.has_title = !title.empty();
    int32_t w, h;
    userinterface_menu_size(p.menu, w, h);
    // Distance from the frame's top to the first item: 18 without a title, or the title's height
    // plus 19 with one. A title 14 high moves the items down to 33.
    int32_t offset = 18;
    if (p.has_title) {
        userinterface_label_set_text(p.title, title);
        int32_t th = dialogs_text_height(UI_FONT_BOLD, title);
        // The title can be wider than the items, so the wider of the two sets the menu's width,
        // with 13 pixels to spare for the title.
        w = std::max(w, userinterface_text_width(UI_FONT_BOLD, title.c_str()) + 13);
        h += th;
        offset = th + 19;
    }
    // With w at 100, opening to the left of px 400 gives x = 400 - 100 - 35 = 265, and never less
    // than 0. Opening to the right at px 600 would need 735, more than 640, so x becomes 605 - 100
    // = 505.
    int32_t x = px;
    if (to_left)
        x = std::max(0, px - w - 35);
    else if (x + w + 35 > 640)
        x = 605 - w;
    int32_t y = py;
    // A menu that would run off the bottom is pushed up instead of being cut. With h at 60 and py
    // at 400 the sum is 493, so y becomes 377, and the frame, h + 43 = 103 high, ends at 480.
    if (y + h + 33 > 480) y = 437 - h;
    p.x = x, p.y = y, p.width = w, p.height = h;
    userinterface_menu_move(p.menu, x + 18, y + offset);
    userinterface_label_move(p.title, x + 15, y + 13);
    userinterface_imagebutton_move(p.close_box, x + w + 11, y + 11);
    // Opening a menu that already holds its layer entry must not push a second one, because the
    // flag records a single entry to give back.
    if (!p.d.modal) layer_push(p.d.group, p.d.layer);
    p.d.modal = true; // the menu's own layer entry, given back on close
    sound_play_effect(5);
    // The area carries the menu's address to popup_outside_proc, so it must be cleared before the
    // menu goes away; dialogs_popupmenu_close does that.
    controls_set_outside_area(x, y, w + 42, h + 40, popup_outside_proc, reinterpret_cast<intptr_t>(&p));
    dialogs_open_zoom(p.d, p.frame, x, y, w + 45, h + 43, popup_opened, &p, false);
}

// May be called on a menu that is already closed, as the chat box does whenever it is hidden.
void dialogs_popupmenu_close(c_dialogs_popupmenu& p) {
    // The outside area is set without naming an owner, so a menu that is not open leaves it alone;
    // clearing it regardless could remove the area of another menu that is open.
    if (p.d.open) controls_set_outside_area(0, 0, 0, 0, nullptr, 0);
    dialogs_close_header(p.d);
    userinterface_screen_hide(p.screen);
}

// During the zoom just the frame is drawn, at its changing size; the items, title and close box
// are already at their final places and would stick out of it.
void dialogs_popupmenu_draw(c_dialogs_popupmenu& p) {
    if (p.d.zoom >= 0)
        userinterface_draw(p.frame.h);
    else
        userinterface_screen_draw(p.screen);
}

// Closing first takes back the outside area and the layer entry, which would otherwise outlive the
// menu.
void dialogs_popupmenu_free(c_dialogs_popupmenu& p) {
    dialogs_popupmenu_close(p);
    userinterface_screen_free(p.screen);
}

// [SECTION] Chat box ----------------------------------------------------------------------------------

namespace {

// These are item positions, so they have to match the order in which dialogs_chatbox_create adds
// the three entries.
enum : int32_t { CHAT_CLEAR = 0, CHAT_SAVE = 1, CHAT_LOGS = 2 };
constexpr int32_t WHEEL_LINES = 3;

void chatbox_bar_follows(c_dialogs_chatbox& c, double position) {
    userinterface_scrollbar_set(c.bar, position);
}

// Runs after the popup has closed itself. The position is the item's place in the menu, compared
// with the CHAT_ constants.
void chatbox_menu_proc(uint8_t, uint8_t code, int32_t position, intptr_t user) {
    c_dialogs_chatbox& c = *reinterpret_cast<c_dialogs_chatbox*>(user);
    if (code != DIALOGS_CHOSEN) return;
    if (position == CHAT_CLEAR) {
        userinterface_chat_clear(c.pane);
        // An emptied pane has nothing to scroll, so the bar goes to 0, the same value
        // dialogs_chatbox_add gives while every line fits.
        chatbox_bar_follows(c, 0);
    } else if (position == CHAT_SAVE) {
        dialogs_chatbox_save(c);
    } else if (position == CHAT_LOGS) {
        utils_open_url(utils_app_dir() + "Logs");
    }
}

// Control runs both ways here. The up and down events move the pane first, and the bar takes the
// position the pane returns; when the bar itself was moved, it leads and the pane follows, so the
// bar is not set again.
void chatbox_bar_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_chatbox& c = *reinterpret_cast<c_dialogs_chatbox*>(user);
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_SCROLL_UP)
        chatbox_bar_follows(c, userinterface_chat_scroll_up(c.pane));
    else if (code == UI_EVENT_SCROLL_DOWN)
        chatbox_bar_follows(c, userinterface_chat_scroll_down(c.pane));
    else if (code == UI_EVENT_SCROLL_MOVED)
        userinterface_chat_scroll_to(c.pane, c.bar.position);
}

// The pane's own regions: the right button opens the menu, the wheel scrolls three lines a notch.
void chatbox_pane_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    // One proc serves both the button region and the wheel area, and kind tells them apart.
    result = false;
    c_dialogs_chatbox& c = *reinterpret_cast<c_dialogs_chatbox*>(user);
    if (kind == CONTROL_BUTTON && code == CONTROL_RELEASE && param == INPUT_BUTTON_RIGHT) {
        int32_t x, y;
        controls_mouse_position(x, y);
        dialogs_popupmenu_open(c.menu, x, y, "", false);
    } else if (kind == CONTROL_WHEEL && code == CONTROL_DIRECTION) {
        // Each call moves the pane one step and returns where it stands, so just the last answer
        // is needed for the bar.
        double position = 0;
        for (int32_t i = 0; i < WHEEL_LINES; i++)
            position = param == INPUT_KEY_UP ? userinterface_chat_scroll_up(c.pane)
                                             : userinterface_chat_scroll_down(c.pane);
        chatbox_bar_follows(c, position);
    }
}

} // namespace

void dialogs_chatbox_create(c_dialogs_chatbox& c, int32_t group, int32_t key, uint8_t layer, int32_t x,
                            int32_t y, int32_t width, int32_t height, uint8_t lines,
                            const std::string& name) {
    dialogs_header_init(c.d, group, key, layer, nullptr, 0);
    c.name = name;
    c.character.clear();
    c.log = {};
    // The menu comes first and one layer below the pane: while it is open its layer entry shuts the
    // pane out, and where they overlap the menu's items take the click.
    uint8_t popup_layer = uint8_t(std::max(1, layer - 1));
    dialogs_popupmenu_create(c.menu, group, key, popup_layer, chatbox_menu_proc,
                             reinterpret_cast<intptr_t>(&c), 3);
    dialogs_popupmenu_add(c.menu, "Vider", 5);
    dialogs_popupmenu_add(c.menu, "Sauvegarder", 6);
    dialogs_popupmenu_add(c.menu,
                          "Acc\xE9"
                          "der aux logs",
                          7);
    userinterface_set_owner(group, key, layer);
    userinterface_screen_init(c.screen);
    userinterface_chat_create(c.pane, x, y, width, height, lines);
    userinterface_screen_add(c.screen, c.pane.h);
    userinterface_scrollbar_create(c.bar, x + width + 2, y + 2, height, chatbox_bar_proc,
                                   reinterpret_cast<intptr_t>(&c));
    userinterface_scrollbar_set(c.bar, 1.0);
    userinterface_screen_add(c.screen, c.bar.h);
    controls_create_button(group, x, y, width, height, chatbox_pane_proc, reinterpret_cast<intptr_t>(&c),
                           c.region);
    controls_set_layer(c.region, layer);
    controls_create_wheel_area(group, x, y, width, height, chatbox_pane_proc, reinterpret_cast<intptr_t>(&c),
                               c.wheel);
    controls_set_layer(c.wheel, layer);
    // The pane takes input once the owner shows the box.
    controls_set_enabled(c.region, false);
    controls_set_enabled(c.wheel, false);
}

// The character's name is used just in the header of saved logs, so it can be set at any time
// before a save.
void dialogs_chatbox_set_character(c_dialogs_chatbox& c, const std::string& character) {
    c.character = character;
}

namespace {

bool chatbox_auto_logged(const c_dialogs_chatbox& c) {
    return options_get(OPTIONS_AUTO_LOG) && c.name != "ChatJeu";
}

} // namespace

void dialogs_chatbox_add(c_dialogs_chatbox& c, const std::string& message, uint8_t colour_kind) {
    // A pane scrolled to its newest line follows what arrives; the bar shows where the view stands.
    size_t before = c.pane.lines.size();
    userinterface_chat_add(c.pane, message, colour_kind);
    int32_t count = int32_t(c.pane.lines.size()), shown = c.pane.view.shown;
    chatbox_bar_follows(c, count > shown ? double(c.pane.view.first) / double(count - shown) : 0.0);
    // The log is written as the lines are shown, so that a crash cannot lose them.
    if (!chatbox_auto_logged(c)) {
        chatlog_close(c.log);
        return;
    }
    if (c.log.fd < 0 && !c.log.failed) chatlog_open(c.log, c.name, c.character);
    for (size_t i = before; i < c.pane.lines.size(); i++)
        chatlog_append(c.log, c.pane.lines[i].text);
}

std::string dialogs_chatbox_log_text(const c_dialogs_chatbox& c, const std::string& date,
                                     const std::string& time) {
    std::string out = chatlog_header(date, time, c.character);
    for (const s_userinterface_chatline& line : c.pane.lines)
        out += line.text + "\r\n";
    return out;
}

bool dialogs_chatbox_save(c_dialogs_chatbox& c) {
    if (c.pane.lines.empty()) return false;
    std::string name = chatlog_file_name(c.name, utils_date_text(true, '-'), utils_time_text('-'));
    if (name == c.log.relative_name) return false; // never replace the open automatic log
    std::string text =
        dialogs_chatbox_log_text(c, utils_date_text(false, '.'), utils_time_text(':').substr(0, 5));
    if (!chatlog_write_whole(name, text)) return false;
    dialogs_chatbox_add(c, "* Contenu sauvegard\xE9 dans le fichier : " + name + ".", 3);
    return true;
}

// The mouse regions are not part of the screen, so they are switched along with it; otherwise a
// hidden box would still take clicks and the wheel. Hiding also closes the popup, which would be
// left open without its box.
void dialogs_chatbox_show(c_dialogs_chatbox& c, bool shown) {
    c.d.open = shown;
    if (shown)
        userinterface_screen_show(c.screen);
    else
        userinterface_screen_hide(c.screen);
    controls_set_enabled(c.region, shown);
    controls_set_enabled(c.wheel, shown);
    if (!shown) dialogs_popupmenu_close(c.menu);
}

// The popup is drawn last so that it lies over the pane it was opened from.
void dialogs_chatbox_draw(c_dialogs_chatbox& c) {
    userinterface_screen_draw(c.screen);
    dialogs_popupmenu_draw(c.menu);
}

void dialogs_chatbox_free(c_dialogs_chatbox& c) {
    chatlog_close(c.log); // the automatic log already holds every line
    dialogs_popupmenu_free(c.menu);
    controls_delete(c.region);
    controls_delete(c.wheel);
    c.region = c.wheel = CONTROL_NONE;
    userinterface_screen_free(c.screen);
}

// [SECTION] Labelled button ---------------------------------------------------------------------------

namespace {

// Centres the text on x + 49, the middle of the 99 pixel label, and moves it one pixel right and
// down while pressed. A text 40 wide sits at x + 29, or x + 30 when pressed. The width is measured
// anew at each call.
void labelbutton_place_label(c_dialogs_labelbutton& b, bool pressed) {
    int32_t w = userinterface_text_width(UI_FONT_NORMAL, userinterface_label_text(b.label).c_str());
    int32_t d = pressed ? 1 : 0;
    userinterface_label_move(b.label, b.x + 49 - w / 2 + d, b.y + 3 + d);
}

// Takes two kinds of events: input from the image button, and the fade events passed on by
// labelbutton_fade_proc.
void labelbutton_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_labelbutton& b = *reinterpret_cast<c_dialogs_labelbutton*>(user);
    if (group == UI_GROUP_FADE) {
        report(b.d, DIALOGS_GROUP_BUTTON, code == UI_EVENT_END ? DIALOGS_ANIMATION_END : DIALOGS_FADE_FIRST);
        return;
    }
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) {
        sound_play_effect(0);
    } else if (code == UI_EVENT_PRESS) {
        sound_play_effect(1);
        labelbutton_place_label(b, true);
    } else if (code == UI_EVENT_LEAVE) {
        // Leaving while the button is held down puts the label back, since no click may follow to
        // do it.
        labelbutton_place_label(b, false);
    } else if (code == UI_EVENT_CLICK) {
        labelbutton_place_label(b, false);
        report(b.d, DIALOGS_GROUP_BUTTON, DIALOGS_DONE);
    }
}

// The fade's two events: the halfway mark and the end.
void labelbutton_fade_proc(uint8_t, uint8_t code, intptr_t user, uint8_t) {
    // The 101 only has to differ from UI_EVENT_END: labelbutton_proc reports any other fade code
    // as DIALOGS_FADE_FIRST.
    if (code == OBJECT_THRESHOLD || code == OBJECT_END)
        labelbutton_proc(UI_GROUP_FADE, code == OBJECT_END ? UI_EVENT_END : 101, user);
}

} // namespace

void dialogs_labelbutton_create(c_dialogs_labelbutton& b, int32_t group, int32_t key, uint8_t layer,
                                dialogs_proc proc, intptr_t user, int32_t x, int32_t y,
                                const std::string& label) {
    dialogs_header_init(b.d, group, key, layer, proc, user);
    b.x = x, b.y = y;
    userinterface_imagebutton_create_skin(b.button, x, y, SKIN_BUTTON_BIG, labelbutton_proc,
                                          reinterpret_cast<intptr_t>(&b));
    userinterface_label_create(b.label, x, y + 3, 99, 14, UI_FONT_NORMAL);
    userinterface_label_set_text(b.label, label);
    labelbutton_place_label(b, false);
}

void dialogs_labelbutton_show(c_dialogs_labelbutton& b, bool shown) {
    b.d.open = shown;
    for (s_userinterface_header* e : {&b.button.h, &b.label.h})
        shown ? userinterface_show(*e) : userinterface_hide(*e);
}

// Affects the image button alone; the label keeps its look.
void dialogs_labelbutton_set_enabled(c_dialogs_labelbutton& b, bool enabled) {
    userinterface_imagebutton_set_enabled(b.button, enabled);
}

void dialogs_labelbutton_set_label(c_dialogs_labelbutton& b, const std::string& label) {
    userinterface_label_set_text(b.label, label);
    labelbutton_place_label(b, false);
}

void dialogs_labelbutton_move(c_dialogs_labelbutton& b, int32_t x, int32_t y) {
    b.x = x, b.y = y;
    userinterface_imagebutton_move(b.button, x, y);
    labelbutton_place_label(b, false);
}

// Label and button fade side by side with the same values, but only the button's fade carries a
// callback, so the owner hears of the halfway mark and the end once each.
void dialogs_labelbutton_fade(c_dialogs_labelbutton& b, uint8_t from, uint8_t to, int32_t step) {
    userinterface_fade(b.label.h, true, from, to, step);
    s_userinterface_header& h = b.button.h;
    // The threshold is the middle of the range, so a fade from 0 to 255 gives its halfway event at
    // 127. The fade works directly on the button's part list, which must stay alive while it runs.
    int32_t obj = object_create_fade(
        h.parts.key, true, false, 1, &h.parts.parts, 0, int32_t(h.parts.parts.size()), false, from, to, step,
        (int32_t(from) + to) / 2, labelbutton_fade_proc, reinterpret_cast<intptr_t>(&b));
    object_set_running(obj, true);
}

// The label goes on top of the button's image.
void dialogs_labelbutton_draw(c_dialogs_labelbutton& b) {
    userinterface_draw(b.button.h);
    userinterface_draw(b.label.h);
}

void dialogs_labelbutton_free(c_dialogs_labelbutton& b) {
    userinterface_free(b.button.h);
    userinterface_free(b.label.h);
}

// [SECTION] Normal menu -------------------------------------------------------------------------------

namespace {

constexpr int32_t NORMALMENU_BAR_H = 53, NORMALMENU_SPACING = 30;

// Brings the pointer beside an item, counted from 0: item 2 lies 2 * 30 + 3 = 63 below the menu's
// y. Any move still running is dropped first, or two moves would pull the same sprite to different
// places.
void normalmenu_pointer_to(c_dialogs_normalmenu& m, int32_t item, bool animated) {
    // The stored number is not cleared when a move finishes by itself, so object_used is asked
    // before freeing.
    if (m.pointer_move >= 0 && object_used(m.pointer_move)) object_free(m.pointer_move);
    m.pointer_move = -1;
    int32_t x = m.x - 34, y = m.y + NORMALMENU_SPACING * item + 3;
    if (!animated) {
        userinterface_animimage_move(m.pointer, x, y);
        return;
    }
    // The move starts from where the sprite is at this moment, not from the last target, so a
    // pointer caught halfway turns round without a jump.
    const s_graphic_sprite& s = m.pointer.h.parts.parts[0].sprite;
    m.pointer_move = object_create_move(m.d.key, true, false, 1, &m.pointer.h.parts.parts, 0, 1, false, 70,
                                        45, int32_t(sprite_x(s)), int32_t(sprite_y(s)), x, y, 80, nullptr, 0);
    object_set_running(m.pointer_move, true);
    // The element records the target at once, although the sprite is still on its way.
    m.pointer.x = x, m.pointer.y = y;
}

// How far the bar look has come: 0 the full menu, 255 the collapsed bar.
void normalmenu_blend(c_dialogs_normalmenu& m, int32_t t) {
    // The clamp keeps the casts to uint8_t below from wrapping. At 128 the menu has alpha 127, the
    // pointer 191 and the title 128; at 255 the menu is invisible, but the pointer still has 128
    // and stays visible on the bar.
    t = std::clamp(t, 0, 255);
    userinterface_menu_set_alpha(m.menu, uint8_t(255 - t));
    set_alpha(m.pointer.h, uint8_t(255 - t / 2));
    set_alpha(m.title.h, uint8_t(t));
    set_alpha(m.close_box.h, uint8_t(t));
}

void normalmenu_blend_proc(uint8_t, uint8_t code, intptr_t user, uint8_t) {
    c_dialogs_normalmenu& m = *reinterpret_cast<c_dialogs_normalmenu*>(user);
    const s_object_params* p = object_current_params();
    if (code == OBJECT_STEP && p) normalmenu_blend(m, p->current);
}

// The starting look is applied right away instead of waiting for the first step. The fade object
// gets no parts of its own; it merely counts, and normalmenu_blend_proc turns its current value
// into the alphas.
void normalmenu_start_blend(c_dialogs_normalmenu& m, int32_t from, int32_t to) {
    normalmenu_blend(m, from);
    int32_t obj = object_create_fade(m.d.key, true, true, 1, nullptr, 0, 0, false, from, to, 10, -1,
                                     normalmenu_blend_proc, reinterpret_cast<intptr_t>(&m));
    object_set_running(obj, true);
}

void normalmenu_item_proc(uint8_t group, uint8_t code, int32_t position, intptr_t user) {
    c_dialogs_normalmenu& m = *reinterpret_cast<c_dialogs_normalmenu*>(user);
    if (group != UI_GROUP_INPUT || m.collapsed) return;
    // Moving onto an item already makes it current and reports DIALOGS_CHOSEN, while a click
    // reports DIALOGS_DONE. Entering the current item again does nothing, so the owner gets no
    // repeated choice.
    if (code == UI_EVENT_ENTER && position != m.current) {
        m.current = position;
        sound_play_effect(2);
        normalmenu_pointer_to(m, position, true);
        report(m.d, DIALOGS_GROUP_NORMALMENU, DIALOGS_CHOSEN, position);
    } else if (code == UI_EVENT_PRESS) {
        sound_play_effect(1);
    } else if (code == UI_EVENT_CLICK) {
        report(m.d, DIALOGS_GROUP_NORMALMENU, DIALOGS_DONE, position);
    }
}

void normalmenu_close_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_normalmenu& m = *reinterpret_cast<c_dialogs_normalmenu*>(user);
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code != UI_EVENT_CLICK || !m.collapsed) return;
    sound_play_effect(3);
    // The owner is told before the menu expands, so its handler still finds m.collapsed true.
    report(m.d, DIALOGS_GROUP_NORMALMENU, DIALOGS_REFUSE, 0);
    dialogs_normalmenu_expand(m);
}

// The frame's resize end: 1 after collapsing, 2 after expanding.
void normalmenu_frame_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_normalmenu& m = *reinterpret_cast<c_dialogs_normalmenu*>(user);
    if (group != UI_GROUP_RESIZE || code != UI_EVENT_END) return;
    // The items come back only when the frame has its full height again. All of them are enabled,
    // including those the owner had disabled; the report that follows with value 2 is the moment
    // to disable them again.
    if (!m.collapsed) userinterface_menu_enable_all(m.menu, true);
    report(m.d, DIALOGS_GROUP_NORMALMENU, DIALOGS_ANIMATION_END, m.collapsed ? 1 : 2);
}

} // namespace

// Starts as the full menu with item 0 current and the close box disabled. The frame has no proc
// argument, so its proc and user are set by hand to catch the end of a resize.
void dialogs_normalmenu_create(c_dialogs_normalmenu& m, int32_t group, int32_t key, dialogs_proc proc,
                               intptr_t user, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint8_t max_items) {
    dialogs_header_init(m.d, group, key, CONTROL_LAYER_TOP, proc, user);
    m.x = x, m.y = y, m.width = width, m.height = height;
    m.current = 0;
    m.collapsed = false;
    m.pointer_move = -1;
    userinterface_frame_create(m.frame, UI_FRAME_TITLED, x, y, width, height, "");
    userinterface_frame_set_alpha(m.frame, 255);
    m.frame.h.proc = normalmenu_frame_proc;
    m.frame.h.user = reinterpret_cast<intptr_t>(&m);
    userinterface_menu_create(m.menu, x + 35, y + 15, max_items, NORMALMENU_SPACING, CONTROL_LAYER_TOP,
                              normalmenu_item_proc, reinterpret_cast<intptr_t>(&m));
    userinterface_animimage_create(m.pointer, 1001, x - 34, y + 3, 70, 45, userinterface_skin(), 4, 0, true,
                                   nullptr, 0);
    userinterface_label_create(m.title, x + 18, y + 12, 300, 14, UI_FONT_NORMAL);
    userinterface_imagebutton_create_skin(m.close_box, x + width - 35, y + 12, SKIN_CLOSE_BOX,
                                          normalmenu_close_proc, reinterpret_cast<intptr_t>(&m));
    userinterface_imagebutton_set_enabled(m.close_box, false);
}

int32_t dialogs_normalmenu_add(c_dialogs_normalmenu& m, const std::string& name) {
    // All four colours are the same white, so an item's text does not change colour with its
    // state; the pointer marks the current item instead.
    return userinterface_menu_add(m.menu, name, UI_FONT_NORMAL, WHITE, WHITE, WHITE, WHITE);
}

// Turns the menu into a bar 53 high that carries the chosen item's name. An item out of range is
// ignored. The close box is shown but stays disabled until the owner calls
// dialogs_normalmenu_enable_close.
void dialogs_normalmenu_collapse(c_dialogs_normalmenu& m, int32_t item) {
    if (item < 0 || item >= m.menu.count) return;
    m.collapsed = true;
    // The items are shut off before the animation starts, as they are still partly visible while
    // they fade.
    userinterface_menu_enable_all(m.menu, false);
    userinterface_animimage_set_frame(m.pointer, m.pointer.frame);
    // The title copies its text from the first part of the item's button, so that part has to be
    // the text.
    userinterface_label_set_text(m.title, *m.menu.items[size_t(item)].button.h.parts.parts[0].text.string);
    userinterface_show(m.title.h);
    userinterface_show(m.close_box.h);
    userinterface_frame_resize(m.frame, true, m.width, NORMALMENU_BAR_H, 0, 50);
    normalmenu_start_blend(m, 0, 255);
}

// The reverse of collapse, but the title and close box are not hidden, they just fade to alpha 0.
// The close box is disabled at once so that a second click cannot start another expansion, and the
// items wait for normalmenu_frame_proc.
void dialogs_normalmenu_expand(c_dialogs_normalmenu& m) {
    m.collapsed = false;
    userinterface_imagebutton_set_enabled(m.close_box, false);
    userinterface_animimage_restart(m.pointer);
    userinterface_frame_resize(m.frame, true, m.width, m.height, 0, 50);
    normalmenu_start_blend(m, 255, 0);
}

// Goes back to the state after create in one step, without animation, and reports nothing itself.
// The items are enabled here directly instead of at the end of an animated resize.
void dialogs_normalmenu_reset(c_dialogs_normalmenu& m) {
    m.collapsed = false;
    m.current = 0;
    userinterface_frame_resize(m.frame, false, m.width, m.height, 0);
    normalmenu_pointer_to(m, 0, false);
    userinterface_animimage_restart(m.pointer);
    normalmenu_blend(m, 0);
    userinterface_menu_enable_all(m.menu, true);
    userinterface_hide(m.title.h);
    userinterface_hide(m.close_box.h);
    userinterface_imagebutton_set_enabled(m.close_box, false);
}

void dialogs_normalmenu_enable_item(c_dialogs_normalmenu& m, int32_t item, bool enabled) {
    userinterface_menu_enable_item(m.menu, item, enabled);
}

void dialogs_normalmenu_enable_all(c_dialogs_normalmenu& m, bool enabled) {
    userinterface_menu_enable_all(m.menu, enabled);
}

void dialogs_normalmenu_enable_close(c_dialogs_normalmenu& m, bool enabled) {
    userinterface_imagebutton_set_enabled(m.close_box, enabled);
}

// The title and close box belong to the bar look, so they are shown only if the menu is collapsed;
// hiding takes away all five elements.
void dialogs_normalmenu_show(c_dialogs_normalmenu& m, bool shown) {
    m.d.open = shown;
    for (s_userinterface_header* e : {&m.frame.h, &m.menu.h, &m.pointer.h})
        shown ? userinterface_show(*e) : userinterface_hide(*e);
    for (s_userinterface_header* e : {&m.title.h, &m.close_box.h})
        shown&& m.collapsed ? userinterface_show(*e) : userinterface_hide(*e);
}

void dialogs_normalmenu_draw(c_dialogs_normalmenu& m) {
    for (s_userinterface_header* e : {&m.frame.h, &m.menu.h, &m.pointer.h, &m.title.h, &m.close_box.h})
        userinterface_draw(*e);
}

void dialogs_normalmenu_free(c_dialogs_normalmenu& m) {
    // A running move works on the pointer's part list, so it is freed before the pointer.
    if (m.pointer_move >= 0 && object_used(m.pointer_move)) object_free(m.pointer_move);
    for (s_userinterface_header* e : {&m.frame.h, &m.menu.h, &m.pointer.h, &m.title.h, &m.close_box.h})
        userinterface_free(*e);
}

// [SECTION] Header menu -------------------------------------------------------------------------------

namespace {

constexpr int32_t HEADER_X = 26, HEADER_Y = 35, HEADER_W = 445, HEADER_H = 53;
constexpr int32_t POINTER_X = 5, POINTER_Y = 35;

// The tabs share 400 pixels evenly: four tabs get 100 each, three get 133. The lower bound of 1
// avoids a division by zero when there are no names.
int32_t tab_width(const c_dialogs_headermenu& m) {
    return 400 / std::max(1, m.count);
}

// Tab numbers start at 1, while the array starts at 0. The disabled colour just greys the other
// tabs; they can still be pressed, because their mouse regions are switched separately. With four
// tabs, number 3 puts the pointer at 5 + 100 * 2 = 205.
void headermenu_select(c_dialogs_headermenu& m, int32_t number, bool animated) {
    m.selected = number;
    for (int32_t c = 0; c < m.count; c++)
        userinterface_textbutton_set_state(m.tabs[c].label,
                                           c + 1 == number ? UI_COLOUR_NORMAL : UI_COLOUR_DISABLED);
    int32_t x = POINTER_X + tab_width(m) * (number - 1);
    if (!animated) {
        userinterface_animimage_move(m.pointer, x, POINTER_Y);
        return;
    }
    const s_graphic_sprite& s = m.pointer.h.parts.parts[0].sprite;
    int32_t obj =
        object_create_move(m.d.key, true, false, 1, &m.pointer.h.parts.parts, 0, 1, false, 70, 45,
                           int32_t(sprite_x(s)), int32_t(sprite_y(s)), x, POINTER_Y, 70, nullptr, 0);
    object_set_running(obj, true);
    m.pointer.x = x;
}

// A tab takes the selection as soon as it is pressed.
void headermenu_tab_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    // The user value is the tab, not the menu; the tab's back pointer leads to the menu. Pressing
    // the selected tab again is ignored, so the owner hears only of real changes.
    s_dialogs_tab& tab = *reinterpret_cast<s_dialogs_tab*>(user);
    c_dialogs_headermenu& m = *tab.menu;
    if (kind != CONTROL_BUTTON || code != CONTROL_PRESS || param != INPUT_BUTTON_LEFT) return;
    if (tab.number == m.selected) return;
    sound_play_effect(2);
    // The selection changes before the report, so the owner's handler already sees the new
    // m.selected.
    headermenu_select(m, tab.number, true);
    report(m.d, DIALOGS_GROUP_HEADERMENU, DIALOGS_DONE, tab.number);
}

} // namespace

void dialogs_headermenu_create(c_dialogs_headermenu& m, int32_t group, int32_t key, dialogs_proc proc,
                               intptr_t user, const std::vector<std::string>& names) {
    dialogs_header_init(m.d, group, key, CONTROL_LAYER_TOP, proc, user);
    // Names beyond DIALOGS_HEADER_TABS are dropped, which keeps the loops within the tabs array.
    m.count = std::min(int32_t(names.size()), DIALOGS_HEADER_TABS);
    m.selected = 1;
    userinterface_frame_create(m.frame, UI_FRAME_TITLED, HEADER_X, HEADER_Y, HEADER_W, HEADER_H, "");
    userinterface_frame_set_alpha(m.frame, 255);
    int32_t w = tab_width(m);
    for (int32_t c = 0; c < m.count; c++) {
        s_dialogs_tab& tab = m.tabs[c];
        tab.menu = &m;
        tab.number = c + 1;
        userinterface_textbutton_create(tab.label, names[size_t(c)], 74 + c * w, 47, UI_FONT_NORMAL, WHITE,
                                        WHITE, WHITE, GREY, nullptr, 0);
        // With four tabs the regions start at 40, 150, 260 and 370, each 100 wide, and the labels
        // at 74, 174, 274 and 374. The region keeps the address of its entry in m.tabs.
        controls_create_button(group, 40 + c * (w + 10), 45, w, 30, headermenu_tab_proc,
                               reinterpret_cast<intptr_t>(&tab), tab.region);
        controls_set_layer(tab.region, CONTROL_LAYER_TOP);
        controls_set_enabled(tab.region, false);
    }
    userinterface_animimage_create(m.pointer, 1001, POINTER_X, POINTER_Y, 70, 45, userinterface_skin(), 4, 0,
                                   true, nullptr, 0);
    // Comes last because it colours the labels and moves the pointer, which must exist by then.
    dialogs_headermenu_reset(m);
}

// Selects the first tab without animation and without a report, so an owner that shows a page per
// tab has to change the page itself.
void dialogs_headermenu_reset(c_dialogs_headermenu& m) {
    headermenu_select(m, 1, false);
}

void dialogs_headermenu_show(c_dialogs_headermenu& m, bool shown) {
    m.d.open = shown;
    for (s_userinterface_header* e : {&m.frame.h, &m.pointer.h})
        shown ? userinterface_show(*e) : userinterface_hide(*e);
    for (int32_t c = 0; c < m.count; c++) {
        shown ? userinterface_show(m.tabs[c].label.h) : userinterface_hide(m.tabs[c].label.h);
        // The colours are set again after showing, so that the selected tab stands out whatever
        // state the labels were in.
        userinterface_textbutton_set_state(m.tabs[c].label,
                                           c + 1 == m.selected ? UI_COLOUR_NORMAL : UI_COLOUR_DISABLED);
        controls_set_enabled(m.tabs[c].region, shown);
    }
}

// Enabling has an effect only while the menu is open; otherwise a hidden menu would take presses.
// Disabling works at any time.
void dialogs_headermenu_set_enabled(c_dialogs_headermenu& m, bool enabled) {
    for (int32_t c = 0; c < m.count; c++)
        controls_set_enabled(m.tabs[c].region, enabled && m.d.open);
}

void dialogs_headermenu_draw(c_dialogs_headermenu& m) {
    userinterface_draw(m.frame.h);
    for (int32_t c = 0; c < m.count; c++)
        userinterface_draw(m.tabs[c].label.h);
    userinterface_draw(m.pointer.h);
}

void dialogs_headermenu_free(c_dialogs_headermenu& m) {
    userinterface_free(m.frame.h);
    for (int32_t c = 0; c < m.count; c++) {
        userinterface_free(m.tabs[c].label.h);
        // The regions are separate from the labels, so freeing a label does not remove its region.
        // A region left behind would still point at the tab.
        controls_delete(m.tabs[c].region);
        m.tabs[c].region = CONTROL_NONE;
    }
    userinterface_free(m.pointer.h);
}
