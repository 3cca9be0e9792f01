// Scene_Main_Menu_Items: the items sub-menu of the menu view: the inventory in three tabs ("Utiliser",
// "Trésors", "Objets-clés"), twenty rows at a time with a scroll bar, the description of the row under
// the pointer, and the card choice over it (a dark overlay, the collection's grid and a card viewer)
// where an item of the first tab is used on a card with PACKET_ITEM_USE. The server resends the data
// before its answer, so the answer rebuilds everything from the shared records. Called by the menu view.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/core/form.h"
#include "client/game/dialogs_cards.h"
#include "client/game/gamestuff.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_menu_internal.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "common/wire/packets.h"
#include "content/skin.h"

namespace {

constexpr int32_t ROWS = 20;
constexpr uint8_t ANSWER_REFUSED = 3; // also the client's own answer while a new deck waits
constexpr uint8_t OVERLAY_ALPHA = 128;
constexpr int32_t OVERLAY_STEP = 32;
constexpr int32_t CHOICE_GRID_X = 25, CHOICE_GRID_Y = 95, CHOICE_VIEWER_X = 351, CHOICE_VIEWER_Y = 150;
constexpr int32_t CHOICE_CLOSE_X = 598, CHOICE_CLOSE_Y = 104;
constexpr int32_t COUNT_RIGHT = 245; // the count's right edge, from the row's x

enum : uint8_t { BOX_NONE, BOX_ASK, BOX_PROGRESS, BOX_INFO };

// An item line: an item's icon, its name and the count held.
struct s_item_line {
    c_gamestuff_item icon;
    c_userinterface_label name, count;
    int32_t x = 0, y = 0;
};

struct s_items_state {
    bool created = false;
    uint8_t item_tab = 0;
    int32_t item_offset = 0, item_row = 1, item_count = 0;
    std::vector<s_pinfos_item> sorted;             // pinfos_items by id
    std::vector<const s_pinfos_item*> tab_entries; // the entries of the shown tab
    s_userinterface_screen screen;                 // panels, bar, description, pointer
    c_dialogs_messagebox box;
    c_dialogs_headermenu tabs;
    c_userinterface_frame list_panel, description_panel;
    c_userinterface_label description;
    c_userinterface_scrollbar bar;
    c_userinterface_animimage pointer;
    s_item_line lines[ROWS];
    s_control_ref rows[ROWS];
    s_control_ref wheel;
    // The card choice.
    bool choosing = false;
    c_userinterface_image overlay;
    c_dialogs_cardsgrid grid;
    c_dialogs_cardviewer viewer;
    c_userinterface_imagebutton close;
    uint8_t box_code = BOX_NONE;
    uint16_t item = 0;       // the item being used
    uint32_t uid = 0;        // on this copy
    uint8_t card_number = 0; // of this card
};

s_items_state s_items;

int32_t row_x(int32_t r) {
    return r % 2 == 0 ? 342 : 65;
}
int32_t row_y(int32_t r) {
    return 145 + 30 * ((r - 1) / 2);
}

const s_item_definition& definition_of(uint16_t id) {
    return item_definitions[item_index(id)];
}

// The shown tab's entry in row r (1 to 20), or null.
const s_pinfos_item* entry_at(int32_t r) {
    const size_t i = size_t(s_items.item_offset + r - 1);
    return i < s_items.tab_entries.size() ? s_items.tab_entries[i] : nullptr;
}

// A copy of the inventory sorted by item id (a selection sort, as the lists are short), and the entries
// of the shown tab in that order.
void rebuild_list() {
    s_items_state& m = s_items;
    m.sorted = pinfos_items;
    for (size_t i = 0; i + 1 < m.sorted.size(); i++) {
        size_t least = i;
        for (size_t j = i + 1; j < m.sorted.size(); j++)
            if (m.sorted[j].id < m.sorted[least].id) least = j;
        std::swap(m.sorted[i], m.sorted[least]);
    }
    m.tab_entries.clear();
    for (const s_pinfos_item& e : m.sorted)
        if (definition_of(e.id).item_kind == m.item_tab + 1) m.tab_entries.push_back(&e);
    m.item_count = int32_t(m.tab_entries.size() + 1) / 2 * 2;
}

void line_set(s_item_line& l, const s_pinfos_item* e, bool shown) {
    const bool visible = shown && e != nullptr;
    if (e) {
        const s_item_definition& d = definition_of(e->id);
        const bool icon = d.item_kind != 2;
        gamestuff_item_set_item(l.icon, icon ? e->id : 0);
        userinterface_label_set_text(l.name, d.name);
        userinterface_label_move(l.name, l.x + (icon ? 35 : 0), l.y + 5);
        // Treasures show no count; key items are given a count of 0.
        const uint8_t count = d.item_kind == 1 ? e->quantity : 0;
        const std::string text = count > 0 ? std::to_string(count) : "";
        userinterface_label_set_text(l.count, text);
        userinterface_label_move(
            l.count, l.x + COUNT_RIGHT - userinterface_text_width(UI_FONT_NORMAL, text.c_str()), l.y + 5);
    }
    gamestuff_item_set_visible(l.icon, visible);
    controls_set_enabled(l.icon.input_area, false); // the row's own region takes the pointer
    visible ? userinterface_show(l.name.h) : userinterface_hide(l.name.h);
    visible ? userinterface_show(l.count.h) : userinterface_hide(l.count.h);
}

void set_description() {
    const s_pinfos_item* e = entry_at(s_items.item_row);
    userinterface_label_set_text(s_items.description, e ? definition_of(e->id).description : "");
}

void move_pointer(bool animated) {
    const int32_t r = s_items.item_row;
    menu_move_pointer(s_items.pointer, r % 2 == 0 ? 273 : -4, 137 + 30 * ((r - 1) / 2), animated);
}

// The rows, the selection, the pointer, the bar and the description from the list as it stands.
void refill(bool shown) {
    s_items_state& m = s_items;
    for (int32_t r = 1; r <= ROWS; r++) {
        line_set(m.lines[r - 1], entry_at(r), shown);
        controls_set_enabled(m.rows[r - 1], shown && !m.choosing && entry_at(r) != nullptr);
    }
    const bool any = !m.tab_entries.empty();
    if (any) {
        int32_t last = 0;
        for (int32_t r = 1; r <= ROWS; r++)
            if (entry_at(r)) last = r;
        m.item_row = std::clamp(m.item_row, 1, std::max(1, last));
    }
    const bool pointer = shown && any && !m.choosing;
    pointer ? userinterface_show(m.pointer.h) : userinterface_hide(m.pointer.h);
    if (pointer) move_pointer(false);
    const bool scrolls = shown && m.item_count > ROWS;
    scrolls ? userinterface_show(m.bar.h) : userinterface_hide(m.bar.h);
    userinterface_scrollbar_set_enabled(m.bar, scrolls && !m.choosing);
    if (scrolls) userinterface_scrollbar_set(m.bar, double(m.item_offset) / double(m.item_count - ROWS));
    controls_set_enabled(m.wheel, shown && !m.choosing);
    set_description();
}

void choose_tab(int32_t n) {
    s_items_state& m = s_items;
    m.item_tab = uint8_t(std::clamp(n - 1, 0, 2));
    m.item_offset = 0;
    m.item_row = 1;
    rebuild_list();
    userinterface_scrollbar_set(m.bar, 0);
    refill(true);
}

void scroll(bool down) {
    s_items_state& m = s_items;
    if (down && m.item_count - ROWS > m.item_offset)
        m.item_offset += 2;
    else if (!down && m.item_offset > 0)
        m.item_offset -= 2;
    else
        return;
    refill(true);
}

// [SECTION] Card choice

void show_choice(bool shown) {
    s_items_state& m = s_items;
    m.choosing = shown;
    dialogs_cardsgrid_show(m.grid, shown);
    dialogs_cardviewer_show(m.viewer, shown);
    shown ? userinterface_show(m.close.h) : userinterface_hide(m.close.h);
    userinterface_imagebutton_set_enabled(m.close, shown);
    dialogs_headermenu_set_enabled(m.tabs, !shown);
}

void overlay_fade(bool in) {
    userinterface_show(s_items.overlay.h);
    userinterface_fade(s_items.overlay.h, true, in ? 0 : OVERLAY_ALPHA, in ? OVERLAY_ALPHA : 0, OVERLAY_STEP);
}

void open_choice() {
    s_items_state& m = s_items;
    const s_pinfos_item* e = entry_at(m.item_row);
    if (!e) return;
    m.item = e->id;
    overlay_fade(true);
    menu_play(5);
    show_choice(true);
    refill(true);
}

void close_choice() {
    show_choice(false);
    overlay_fade(false);
    refill(true);
}

void view_type(int32_t type) {
    if (dialogs_cardsgrid_owned(s_items.grid, type))
        dialogs_cardviewer_set(s_items.viewer, dialogs_cardsgrid_copies(s_items.grid, type), uint8_t(type));
    else
        dialogs_cardviewer_clear(s_items.viewer);
}

void grid_proc(uint8_t, uint8_t code, int32_t type, intptr_t, int32_t) {
    s_items_state& m = s_items;
    if (!m.choosing) return;
    if (code == DIALOGS_CHOSEN) {
        view_type(type);
    } else if (code == DIALOGS_DONE && dialogs_cardsgrid_owned(m.grid, type)) {
        // The copy the player leafed to stays at the front.
        if (m.viewer.type != type) view_type(type);
        const int32_t front = dialogs_cardviewer_current(m.viewer);
        if (front < 0 || size_t(front) >= pinfos_cards.size()) return;
        m.uid = pinfos_cards[size_t(front)].uid;
        m.card_number = pinfos_cards[size_t(front)].card_number;
        m.box_code = BOX_ASK;
        menu_open_box(m.box, "Confirmation",
                      "\xCAtes vous s\xFBr de vouloir utiliser l'objet\n\x03" + definition_of(m.item).name +
                          "\x01 sur la carte \x02" + card_definitions[m.card_number].name + "\x01 ?",
                      DIALOGS_MESSAGE_ACCEPT_REFUSE, 1);
    }
}

void close_proc(uint8_t group, uint8_t code, intptr_t) {
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) menu_play(0);
    if (code == UI_EVENT_PRESS) menu_play(1);
    if (code != UI_EVENT_CLICK || !s_items.choosing) return;
    menu_play(3);
    close_choice();
}

// [SECTION] Input

void row_proc(uint8_t kind, uint8_t code, int32_t, bool& result, intptr_t user) {
    result = false;
    s_items_state& m = s_items;
    const int32_t r = int32_t(user);
    if (kind != CONTROL_BUTTON || m.choosing || !entry_at(r)) return;
    if (code == CONTROL_ENTER && r != m.item_row) {
        m.item_row = r;
        menu_play(2);
        move_pointer(true);
        set_description();
    } else if (code == CONTROL_RELEASE && m.item_tab == 0) {
        m.item_row = r;
        open_choice();
    }
}

void wheel_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t) {
    result = false;
    if (kind == CONTROL_WHEEL && code == CONTROL_DIRECTION && !s_items.choosing)
        scroll(param != INPUT_KEY_UP);
}

void bar_proc(uint8_t group, uint8_t code, intptr_t) {
    s_items_state& m = s_items;
    if (group != UI_GROUP_INPUT || m.choosing) return;
    if (code == UI_EVENT_SCROLL_UP || code == UI_EVENT_SCROLL_DOWN) {
        scroll(code == UI_EVENT_SCROLL_DOWN);
    } else if (code == UI_EVENT_SCROLL_MOVED && m.item_count > ROWS) {
        int32_t offset = int32_t(std::lround(m.bar.position * (m.item_count - ROWS)));
        if (offset % 2) offset -= 1;
        m.item_offset = std::clamp(offset, 0, m.item_count - ROWS);
        for (int32_t r = 1; r <= ROWS; r++)
            line_set(m.lines[r - 1], entry_at(r), true);
        set_description();
    }
}

void tabs_proc(uint8_t group, uint8_t code, int32_t value, intptr_t) {
    if (group == DIALOGS_GROUP_HEADERMENU && code == DIALOGS_DONE) choose_tab(value);
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    s_items_state& m = s_items;
    if (group != DIALOGS_GROUP_MESSAGE) return;
    const uint8_t box = m.box_code;
    if (box == BOX_ASK && code == DIALOGS_REFUSE) {
        m.box_code = BOX_NONE;
        menu_play(3);
    } else if (box == BOX_ASK && code == DIALOGS_ACCEPT) {
        m.box_code = BOX_PROGRESS;
        show_choice(false);
        menu_open_box(m.box, "Information", "Application de l'objet ...", DIALOGS_MESSAGE_NO_BUTTON, 4, true);
    } else if (box == BOX_PROGRESS && code == DIALOGS_ANIMATION_END) {
        if (main_new_deck()) {
            menu_items_answer(ANSWER_REFUSED);
            return;
        }
        network_wfifohead(PACKET_ITEM_USE, 12);
        network_wfifow(6, m.item);
        network_wfifol(8, m.uid);
        network_wfifoset(12);
    } else if (box == BOX_INFO) {
        m.box_code = BOX_NONE;
    }
}

// [SECTION] Creation

void add(s_userinterface_header& e) {
    userinterface_screen_add(s_items.screen, e);
}

void create() {
    s_items_state& m = s_items;
    m.item_tab = 0;
    m.item_offset = 0, m.item_row = 1, m.item_count = 0;
    m.choosing = false;
    m.box_code = BOX_NONE;
    controls_create_group(MENU_ITEMS_GROUP);
    dialogs_messagebox_create(m.box, MENU_ITEMS_GROUP, MENU_ITEMS_GROUP, MENU_BOX_LAYER, box_proc, 0);
    dialogs_headermenu_create(m.tabs, MENU_ITEMS_GROUP, MENU_ITEMS_GROUP, tabs_proc, 0,
                              {"Utiliser", "Tr\xE9sors", "Objets-cl\xE9s"});
    userinterface_set_owner(MENU_ITEMS_GROUP, MENU_ITEMS_GROUP, CONTROL_LAYER_TOP);
    userinterface_screen_init(m.screen);
    // The list's title stands on the description's lower edge: the description goes first.
    userinterface_frame_create(m.description_panel, UI_FRAME_TITLED, 25, 90, 590, 43, "Description");
    userinterface_frame_set_alpha(m.description_panel, 255);
    add(m.description_panel.h);
    userinterface_frame_create(m.list_panel, UI_FRAME_TITLED, 25, 129, 590, 330, "Objets");
    userinterface_frame_set_alpha(m.list_panel, 255);
    add(m.list_panel.h);
    userinterface_label_create(m.description, 38, 100, 560, 16, UI_FONT_NORMAL);
    userinterface_label_set_text(m.description, "");
    add(m.description.h);
    userinterface_scrollbar_create(m.bar, 584, 139, 308, bar_proc, 0);
    controls_create_wheel_area(MENU_ITEMS_GROUP, 25, 129, 590, 330, wheel_proc, 0, m.wheel);
    controls_set_enabled(m.wheel, false);
    userinterface_animimage_create(m.pointer, 1001, -4, 137, 70, 45, userinterface_skin(), 4, 0, true,
                                   nullptr, 0);
    for (int32_t r = 1; r <= ROWS; r++) {
        s_item_line& l = m.lines[r - 1];
        l.x = row_x(r), l.y = row_y(r);
        gamestuff_item_create(l.icon, MENU_ITEMS_GROUP, l.x, l.y - 4, 0, 0);
        userinterface_label_create(l.name, l.x + 35, l.y + 5, 200, 16, UI_FONT_NORMAL);
        userinterface_label_create(l.count, l.x + COUNT_RIGHT, l.y + 5, 40, 16, UI_FONT_NORMAL);
        controls_create_button(MENU_ITEMS_GROUP, l.x, l.y - 5, 265, 30, row_proc, r, m.rows[r - 1]);
        controls_set_enabled(m.rows[r - 1], false);
    }
    userinterface_image_create(m.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(m.overlay.h.parts.parts[0].sprite, 0x000000);
    userinterface_fade(m.overlay.h, false, 0, 0, 1);
    dialogs_cardsgrid_create(m.grid, MENU_ITEMS_GROUP, MENU_ITEMS_GROUP, CONTROL_LAYER_TOP, CHOICE_GRID_X,
                             CHOICE_GRID_Y, grid_proc, 0, CARDSGRID_FRAMED, false);
    dialogs_cardviewer_create(m.viewer, MENU_ITEMS_GROUP, MENU_ITEMS_GROUP, CONTROL_LAYER_TOP,
                              CHOICE_VIEWER_X, CHOICE_VIEWER_Y, nullptr, 0, CARDVIEWER_FRAMED);
    userinterface_set_owner(MENU_ITEMS_GROUP, MENU_ITEMS_GROUP, CONTROL_LAYER_TOP);
    userinterface_imagebutton_create_skin(m.close, CHOICE_CLOSE_X, CHOICE_CLOSE_Y, SKIN_CLOSE_BOX, close_proc,
                                          0);
    userinterface_imagebutton_set_enabled(m.close, false);
    m.created = true;
}

void destroy() {
    s_items_state& m = s_items;
    if (!m.created) return;
    dialogs_messagebox_free(m.box);
    dialogs_headermenu_free(m.tabs);
    userinterface_screen_free(m.screen);
    for (s_userinterface_header* e : {&m.bar.h, &m.pointer.h, &m.overlay.h, &m.close.h})
        userinterface_free(*e);
    for (int32_t r = 0; r < ROWS; r++) {
        gamestuff_item_free(m.lines[r].icon);
        userinterface_free(m.lines[r].name.h);
        userinterface_free(m.lines[r].count.h);
        controls_delete(m.rows[r]);
        m.rows[r] = CONTROL_NONE;
    }
    controls_delete(m.wheel);
    m.wheel = CONTROL_NONE;
    dialogs_cardsgrid_free(m.grid);
    dialogs_cardviewer_free(m.viewer);
    m.created = false;
}

void draw() {
    s_items_state& m = s_items;
    dialogs_headermenu_draw(m.tabs);
    userinterface_screen_draw(m.screen);
    userinterface_draw(m.bar.h);
    for (s_item_line& l : m.lines) {
        gamestuff_item_draw(l.icon);
        userinterface_draw(l.name.h);
        userinterface_draw(l.count.h);
    }
    userinterface_draw(m.pointer.h);
    userinterface_draw(m.overlay.h);
    dialogs_cardsgrid_draw(m.grid);
    dialogs_cardviewer_draw(m.viewer);
    userinterface_draw(m.close.h);
    dialogs_messagebox_draw(m.box);
}

std::string card_name() {
    return card_definitions[s_items.card_number % DEFINITIONS_CARDS].name;
}

} // namespace

void menu_items_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        controls_process(MENU_ITEMS_GROUP);
        objects_update(MENU_ITEMS_GROUP);
        break;
    case SCENE_DRAW:
        draw();
        break;
    default:
        break;
    }
}

void menu_items_open() {
    s_items_state& m = s_items;
    userinterface_screen_show(m.screen);
    dialogs_headermenu_show(m.tabs, true);
    dialogs_headermenu_reset(m.tabs);
    dialogs_cardsgrid_refresh(m.grid);
    userinterface_fade(m.overlay.h, false, 0, 0, 1);
    userinterface_hide(m.overlay.h);
    show_choice(false);
    choose_tab(1);
}

void menu_items_leave() {
    s_items_state& m = s_items;
    show_choice(false);
    userinterface_hide(m.overlay.h);
    userinterface_screen_hide(m.screen);
    dialogs_headermenu_show(m.tabs, false);
    menu_close_box(m.box);
    m.box_code = BOX_NONE;
    refill(false);
}

void menu_items_answer(uint8_t result) {
    s_items_state& m = s_items;
    if (m.box_code != BOX_PROGRESS) return; // no request of ours is waiting
    m.box_code = BOX_NONE;
    main_set_new_deck(0);
    menu_close_box(m.box);
    overlay_fade(false);
    dialogs_cardsgrid_refresh(m.grid);
    view_type(m.viewer.type);
    rebuild_list();
    m.item_offset = std::clamp(m.item_offset, 0, std::max(0, m.item_count - ROWS));
    refill(true);
    switch (result) {
    case 0:
        m.box_code = BOX_INFO;
        menu_open_box(m.box, "Information",
                      "La carte \x02" + card_name() +
                          "\x01 a \xE9t\xE9 am\xE9lior\xE9"
                          "e !",
                      DIALOGS_MESSAGE_OK, 3);
        break;
    case 1:
        m.box_code = BOX_INFO;
        menu_open_box(m.box, "Information",
                      "Vous ne pouvez pas utiliser d'objet\nlorsque vous \xEAtes en partie !",
                      DIALOGS_MESSAGE_OK, 2);
        break;
    case 2:
        m.box_code = BOX_INFO;
        menu_open_box(m.box, "Information",
                      "La carte \x02" + card_name() + "\x01 n'a subi aucune am\xE9lioration !",
                      DIALOGS_MESSAGE_OK, 2);
        break;
    default:
        menu_play(4);
        break;
    }
}

std::string menu_items_description() {
    return userinterface_label_text(s_items.description);
}

const c_dialogs_cardsgrid& menu_items_grid() {
    return s_items.grid;
}

void menu_item_row_point(int32_t row, int32_t& x, int32_t& y) {
    x = row_x(row) + 60;
    y = row_y(row) + 10;
}

void menu_items_tab_point(int32_t tab, int32_t& x, int32_t& y) {
    menu_tab_point(3, tab, x, y);
}
