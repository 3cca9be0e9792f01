// The shop's panels (see scene_main_shop_panel.h): what buying and selling share. The list, the boxes, the
// confirmation, the request and the timed queue that plays the answer; the card presentation of the buying
// panel is in scene_main_shop_buy.cpp, the lists' contents in scene_main_shop_buy.cpp and
// scene_main_shop_sell.cpp.
#include "client/scenes/scene_main_shop_panel.h"

#include <algorithm>

#include "client/core/form.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/objects.h"
#include "common/base/timer.h"
#include "content/skin.h"

namespace {

// [SECTION] Layout
constexpr int32_t LIST_X = 16, LIST_Y = 20, LIST_W = 310, LIST_H = 456;
constexpr int32_t ROW_Y = 34, ROW_STEP = 30, NAME_X = 52, PRICE_RIGHT = 296;
constexpr int32_t COLUMN_X = 336, COLUMN_W = 288, TEXT_X = 350, VALUE_RIGHT = 610;
constexpr int32_t INFO_Y = 222, DESC_Y = 306, DESC_W = 260, PROMPT_Y = 424;
constexpr uint32_t AVAILABLE = 0xFFFFFF, UNAVAILABLE = 0x707070;
constexpr double RESULT_WAIT_S = 3;
enum : int32_t { PANEL_GROUP_BAR = 1 }; // the scroll bar, shown when the list is longer than its rows

// Queue codes shared by both panels; the buying panel's presentation adds its own (shop_buy_event).
enum : int32_t { EVENT_TEXT = 1 };
enum : int32_t { TEXT_PROMPT = 0, TEXT_DONE = 1, TEXT_REFUSAL_1 = 2, TEXT_REFUSAL_2 = 3 };

std::vector<int32_t> s_sounds_played;

const s_shop_words WORDS[2] = {
    {"\xCAtes vous s\xFBr de vouloir acheter \x03",
     "Que voulez-vous acheter ?",
     "Achat effectu\xE9 !",
     {"Cet objet n'existe pas !", "Vous n'avez pas assez de orins !"}},
    {"\xCAtes vous s\xFBr de vouloir vendre \x03",
     "Que voulez-vous vendre ?",
     "Vente effectu\xE9\x65 !",
     {"Cet objet n'existe pas !", "Vous n'avez plus d'exemplaire de cet objet !"}},
};

const s_item_definition& definition(uint16_t item) {
    return item_definitions[item_index(item)];
}

int32_t entry_of_row(const s_shop_panel& p, int32_t row) {
    return p.first + row - 1;
}

const s_shop_entry* selected_entry(const s_shop_panel& p) {
    int32_t e = entry_of_row(p, p.selected);
    return p.selected > 0 && e < int32_t(p.entries.size()) ? &p.entries[size_t(e)] : nullptr;
}

bool available(const s_shop_panel& p, const s_shop_entry& e) {
    if (p.kind == SHOP_PANEL_BUY) return pinfos_characters[pinfos_current].money >= e.price;
    return pinfos_item_count(e.item) > 0;
}

void set_right(c_userinterface_label& l, const std::string& text, int32_t right, int32_t y) {
    userinterface_label_set_text(l, text);
    userinterface_label_move(l, right - userinterface_text_width(l.font, text.c_str()), y);
}

int32_t row_y(int32_t row) {
    return ROW_Y + ROW_STEP * (row - 1);
}

// The rows as the list stands: names, prices, availability, the cursor.
void show_rows(s_shop_panel& p) {
    for (int32_t r = 1; r <= SHOP_ROWS; r++) {
        s_shop_row& row = p.rows[r - 1];
        int32_t e = entry_of_row(p, r);
        bool used = e < int32_t(p.entries.size());
        std::string name, price;
        uint32_t colour = AVAILABLE;
        if (used) {
            const s_shop_entry& entry = p.entries[size_t(e)];
            name = definition(entry.item).name;
            price = std::to_string(entry.price & 0xFFFF);
            colour = available(p, entry) ? AVAILABLE : UNAVAILABLE;
        }
        row.available = used && colour == AVAILABLE;
        userinterface_label_set_text(row.name, name);
        userinterface_label_set_colour(row.name, colour);
        set_right(row.price, price, PRICE_RIGHT, row_y(r));
        userinterface_label_set_colour(row.price, colour);
        controls_set_enabled(row.region, p.screen.shown && used);
    }
    if (p.selected > 0) userinterface_image_move(p.cursor, LIST_X + 6, row_y(p.selected) - 8, 26, 30);
    if (p.selected > 0 && p.screen.shown)
        userinterface_show(p.cursor.h);
    else
        userinterface_hide(p.cursor.h);
}

// The boxes for the selected entry: money, how many are owned, the description.
void show_details(s_shop_panel& p) {
    const s_shop_entry* e = selected_entry(p);
    int32_t line = dialogs_text_height(UI_FONT_NORMAL, "A");
    set_right(p.money, std::to_string(pinfos_characters[pinfos_current].money), VALUE_RIGHT, INFO_Y + 16);
    set_right(p.owned, e ? std::to_string(pinfos_item_count(e->item)) : "", VALUE_RIGHT,
              INFO_Y + 16 + line * 3 / 2);
    std::string text;
    if (e)
        for (const std::string& l : userinterface_chat_wrap(definition(e->item).description, DESC_W, 0))
            text += (text.empty() ? "" : "\n") + l;
    userinterface_label_set_text(p.description, text);
}

void set_prompt(s_shop_panel& p, const std::string& text) {
    p.prompt_text = text;
    userinterface_label_set_text(p.prompt, text);
}

void select_row(s_shop_panel& p, int32_t row) {
    p.selected = row;
    show_rows(p);
    show_details(p);
}

// [SECTION] Queue

void queue_clear(s_shop_queue& q) {
    q.entries.clear();
    q.next = 0;
}

void run_event(s_shop_panel& p, int32_t code, int32_t param) {
    if (code != EVENT_TEXT) {
        shop_buy_event(p, code, param);
        return;
    }
    const s_shop_words& w = shop_words(p.kind);
    switch (param) {
    case TEXT_PROMPT:
        set_prompt(p, w.prompt);
        p.state = SHOP_STATE_OPEN;
        break;
    case TEXT_DONE:
        set_prompt(p, w.done);
        shop_play(14);
        break;
    default:
        set_prompt(p, w.refusals[param - TEXT_REFUSAL_1]);
        shop_play(4);
        break;
    }
}

void queue_step(s_shop_panel& p) {
    s_shop_queue& q = p.queue;
    if (q.next >= q.entries.size()) {
        queue_clear(q);
        return;
    }
    s_shop_event& e = q.entries[q.next];
    if (!e.wait) {
        q.next++;
        run_event(p, e.code, e.param); // may push: `e` is not used past this point
        return;
    }
    double now = timer_milliseconds();
    if (e.ends_ms < 0)
        e.ends_ms = now + e.duration_ms;
    else if (now >= e.ends_ms)
        q.next++;
}

// [SECTION] Input

// The selected row stays; the entry it shows changes with the list.
void scroll_to(s_shop_panel& p, int32_t first) {
    int32_t last_first = std::max(0, int32_t(p.entries.size()) - SHOP_ROWS);
    first = std::clamp(first, 0, last_first);
    if (first == p.first) return;
    p.first = first;
    userinterface_scrollbar_set(p.bar, last_first ? double(first) / last_first : 0.0);
    show_rows(p);
    show_details(p);
}

void ask(s_shop_panel& p) {
    const s_shop_entry* e = selected_entry(p);
    if (!e || p.state != SHOP_STATE_OPEN) return;
    p.state = SHOP_STATE_CONFIRMING;
    p.asked = e->item;
    dialogs_messagebox_open(p.box, "Boutique",
                            std::string(shop_words(p.kind).question) + definition(e->item).name + "\x01" +
                                " ?",
                            DIALOGS_MESSAGE_ACCEPT_REFUSE, 0, true);
}

void row_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    if (kind != CONTROL_BUTTON) return;
    s_shop_row& r = *reinterpret_cast<s_shop_row*>(user);
    s_shop_panel& p = *r.panel;
    const int32_t row = r.number;
    if (code == CONTROL_ENTER && row != p.selected) {
        shop_play(2);
        select_row(p, row);
    } else if (code == CONTROL_RELEASE && param != INPUT_BUTTON_RIGHT && row == p.selected) {
        ask(p);
    }
}

void wheel_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    if (kind != CONTROL_WHEEL || code != CONTROL_DIRECTION) return;
    s_shop_panel& p = *reinterpret_cast<s_shop_panel*>(user);
    scroll_to(p, p.first + (param == INPUT_KEY_UP ? -1 : 1));
}

void bar_proc(uint8_t group, uint8_t code, intptr_t user) {
    s_shop_panel& p = *reinterpret_cast<s_shop_panel*>(user);
    if (group != UI_GROUP_INPUT) return;
    int32_t last_first = std::max(0, int32_t(p.entries.size()) - SHOP_ROWS);
    if (code == UI_EVENT_SCROLL_UP) scroll_to(p, p.first - 1);
    if (code == UI_EVENT_SCROLL_DOWN) scroll_to(p, p.first + 1);
    if (code == UI_EVENT_SCROLL_MOVED) scroll_to(p, int32_t(p.bar.position * last_first + 0.5));
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t user) {
    s_shop_panel& p = *reinterpret_cast<s_shop_panel*>(user);
    if (group != DIALOGS_GROUP_MESSAGE || p.state != SHOP_STATE_CONFIRMING) return;
    if (code == DIALOGS_REFUSE) {
        shop_play(3);
        p.state = SHOP_STATE_OPEN;
        return;
    }
    p.state = SHOP_STATE_PENDING;
    p.sent = false;
    dialogs_messagebox_open(p.box, "Boutique", "Transaction en cours ...", DIALOGS_MESSAGE_NO_BUTTON, 0,
                            true);
}

// The request goes out once "Transaction en cours ..." stands on the screen.
void send_when_shown(s_shop_panel& p) {
    if (p.state != SHOP_STATE_PENDING || p.sent || !p.box.d.open || p.box.d.zoom >= 0) return;
    p.sent = true;
    p.card_count = 0; // only the cards this request brings are presented
    network_wfifohead(p.kind == SHOP_PANEL_BUY ? PACKET_SHOP_BUY : PACKET_SHOP_SELL, WIRE_HEADER_SIZE + 3);
    network_wfifow(6, p.asked);
    network_wfifob(8, 1);
    network_wfifoset(9);
}

} // namespace

// [SECTION] Panel operations

std::vector<int32_t>& shop_sounds() {
    return s_sounds_played;
}

void shop_play(int32_t effect) {
    s_sounds_played.push_back(effect);
    sound_play_effect(effect);
}

const s_shop_words& shop_words(uint8_t kind) {
    return WORDS[kind == SHOP_PANEL_SELL ? 1 : 0];
}

void shop_panel_create(s_shop_panel& p, uint8_t kind) {
    p.kind = kind;
    p.group = kind == SHOP_PANEL_BUY ? SHOP_BUY_GROUP : SHOP_SELL_GROUP;
    p.state = SHOP_STATE_CLOSED;
    p.sent = false;
    p.asked = 0;
    p.entries.clear();
    p.first = 0;
    p.selected = 0;
    p.presenting = false;
    p.card_count = 0;
    queue_clear(p.queue);
    controls_create_group(p.group);
    userinterface_set_owner(p.group, p.group, CONTROL_LAYER_TOP);
    userinterface_screen_init(p.screen);
    auto add = [&](s_userinterface_header& h, int32_t group = 0) {
        userinterface_screen_add(p.screen, h, group);
    };
    userinterface_frame_create(p.list_frame, UI_FRAME_TITLED, LIST_X, LIST_Y, LIST_W, LIST_H,
                               "Cartes et objets                            Prix");
    add(p.list_frame.h);
    userinterface_frame_create(p.info_frame, UI_FRAME_TITLED, COLUMN_X, INFO_Y, COLUMN_W, 62, "Informations");
    add(p.info_frame.h);
    userinterface_frame_create(p.desc_frame, UI_FRAME_TITLED, COLUMN_X, DESC_Y, COLUMN_W, 104, "Description");
    add(p.desc_frame.h);
    userinterface_frame_create(p.prompt_frame, UI_FRAME_PANEL, COLUMN_X, PROMPT_Y, COLUMN_W, 40);
    add(p.prompt_frame.h);
    for (c_userinterface_frame* f : {&p.list_frame, &p.info_frame, &p.desc_frame, &p.prompt_frame})
        userinterface_frame_set_alpha(*f, 255);
    for (int32_t r = 1; r <= SHOP_ROWS; r++) {
        s_shop_row& row = p.rows[r - 1];
        userinterface_label_create(row.name, NAME_X, row_y(r), 220, 14, UI_FONT_NORMAL);
        add(row.name.h);
        userinterface_label_create(row.price, PRICE_RIGHT, row_y(r), 60, 14, UI_FONT_NORMAL);
        add(row.price.h);
        row.panel = &p;
        row.number = r;
        controls_create_button(p.group, NAME_X - 12, row_y(r) - 8, PRICE_RIGHT - NAME_X + 12, ROW_STEP,
                               row_proc, reinterpret_cast<intptr_t>(&row), row.region);
        controls_set_enabled(row.region, false);
    }
    controls_create_wheel_area(p.group, LIST_X, LIST_Y, LIST_W, LIST_H, wheel_proc,
                               reinterpret_cast<intptr_t>(&p), p.wheel);
    controls_set_enabled(p.wheel, false);
    userinterface_scrollbar_create(p.bar, LIST_X + LIST_W - 26, LIST_Y + 8, LIST_H - 16, bar_proc,
                                   reinterpret_cast<intptr_t>(&p));
    add(p.bar.h, PANEL_GROUP_BAR);
    userinterface_image_create(p.cursor, LIST_X + 6, ROW_Y - 8, SKIN_MENU_MARKER.w, SKIN_MENU_MARKER.h,
                               userinterface_skin(), SKIN_MENU_MARKER.x, SKIN_MENU_MARKER.y);
    userinterface_label_create(p.info_labels, TEXT_X, INFO_Y + 16, 200, 30, UI_FONT_NORMAL);
    userinterface_label_set_text(p.info_labels, "Orins :\n\x0bPoss\xE9\x64\xE9(s) :");
    add(p.info_labels.h);
    userinterface_label_create(p.money, VALUE_RIGHT, INFO_Y + 16, 100, 14, UI_FONT_NORMAL);
    add(p.money.h);
    userinterface_label_create(p.owned, VALUE_RIGHT, INFO_Y + 16, 100, 14, UI_FONT_NORMAL);
    add(p.owned.h);
    userinterface_label_create(p.description, TEXT_X, DESC_Y + 16, DESC_W, 80, UI_FONT_NORMAL);
    add(p.description.h);
    userinterface_label_create(p.prompt, TEXT_X, PROMPT_Y + 12, 260, 14, UI_FONT_NORMAL);
    add(p.prompt.h);
    dialogs_messagebox_create(p.box, p.group, p.group, 2, box_proc, reinterpret_cast<intptr_t>(&p));
    if (kind == SHOP_PANEL_BUY) shop_buy_create(p);
}

void shop_panel_free(s_shop_panel& p) {
    if (p.kind == SHOP_PANEL_BUY) shop_buy_free(p);
    dialogs_messagebox_free(p.box);
    for (s_shop_row& row : p.rows)
        controls_delete(row.region);
    controls_delete(p.wheel);
    userinterface_free(p.cursor.h);
    userinterface_screen_free(p.screen);
    queue_clear(p.queue);
}

void shop_panel_fill(s_shop_panel& p) {
    p.entries.clear();
    if (p.kind == SHOP_PANEL_BUY)
        shop_buy_fill(p);
    else
        shop_sell_fill(p);
    p.first = 0;
    p.selected = p.entries.empty() ? 0 : 1;
    userinterface_scrollbar_set(p.bar, 0);
    userinterface_screen_show_group(p.screen, PANEL_GROUP_BAR, int32_t(p.entries.size()) > SHOP_ROWS);
    show_rows(p);
    show_details(p);
}

void shop_panel_enter(s_shop_panel& p) {
    queue_clear(p.queue);
    userinterface_screen_show(p.screen);
    controls_set_enabled(p.wheel, true);
    show_rows(p);
    show_details(p);
    set_prompt(p, shop_words(p.kind).prompt);
    p.state = SHOP_STATE_OPEN;
}

void shop_panel_leave(s_shop_panel& p) {
    queue_clear(p.queue);
    dialogs_messagebox_close(p.box);
    if (p.kind == SHOP_PANEL_BUY) shop_buy_event(p, SHOP_EVENT_END_NOW, 0);
    userinterface_screen_hide(p.screen);
    userinterface_hide(p.cursor.h);
    controls_set_enabled(p.wheel, false);
    for (s_shop_row& row : p.rows)
        controls_set_enabled(row.region, false);
    p.state = SHOP_STATE_CLOSED;
}

void shop_panel_update(s_shop_panel& p) {
    controls_process(p.group);
    objects_update(p.group);
    send_when_shown(p);
    queue_step(p);
}

void shop_panel_draw(s_shop_panel& p) {
    userinterface_screen_draw(p.screen);
    userinterface_draw(p.cursor.h);
    if (p.kind == SHOP_PANEL_BUY) shop_buy_draw(p);
    dialogs_messagebox_draw(p.box);
}

// [SECTION] Answers

void shop_panel_queue(s_shop_panel& p, int32_t code, int32_t param) {
    p.queue.entries.push_back({false, code, param, 0, -1});
}

void shop_panel_queue_wait(s_shop_panel& p, double seconds) {
    p.queue.entries.push_back({true, 0, 0, seconds * 1000, -1});
}

// A refusal: the prompt line says why (codes 1 and 2), then the prompt comes back.
void shop_panel_refused(s_shop_panel& p, uint8_t code) {
    if (p.state != SHOP_STATE_PENDING) return;
    dialogs_messagebox_close(p.box);
    queue_clear(p.queue);
    p.state = SHOP_STATE_PLAYING;
    if (code == 1 || code == 2) shop_panel_queue(p, EVENT_TEXT, TEXT_REFUSAL_1 + code - 1);
    shop_panel_queue_wait(p, RESULT_WAIT_S);
    shop_panel_queue(p, EVENT_TEXT, TEXT_PROMPT);
}

// The data packets came first: the rows, the money and the count show the new state; the box closes and a
// result sequence begins.
void shop_panel_refresh(s_shop_panel& p) {
    show_rows(p);
    show_details(p);
    dialogs_messagebox_close(p.box);
    queue_clear(p.queue);
    p.state = SHOP_STATE_PLAYING;
}

void shop_panel_succeeded(s_shop_panel& p) {
    if (p.state != SHOP_STATE_PENDING) return;
    shop_panel_refresh(p);
    shop_panel_queue(p, EVENT_TEXT, TEXT_DONE);
    shop_panel_queue_wait(p, RESULT_WAIT_S);
    shop_panel_queue(p, EVENT_TEXT, TEXT_PROMPT);
}

void shop_panel_queue_text(s_shop_panel& p, bool done) {
    shop_panel_queue(p, EVENT_TEXT, done ? TEXT_DONE : TEXT_PROMPT);
}
