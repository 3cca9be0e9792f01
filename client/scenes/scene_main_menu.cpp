// Scene_Main_Menu: the menu view (see scene_main_menu.h): the three character blocks, the normal menu of
// nine entries, the money and play time frames, and the curtain that covers the switch between the
// characters and a sub-menu. The sub-menus live in their own files (scene_main_menu_internal.h).
#include "client/scenes/scene_main_menu.h"

#include <algorithm>
#include <array>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/dialogs_cards.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_menu_internal.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "common/base/settings.h"
#include "common/base/timer.h"
#include "common/base/utils.h"
#include "common/platform/open_url.h"
#include "common/wire/frame.h"
#include "common/wire/packets.h"
#include "content/skin.h"

namespace {

constexpr int32_t TEX_BACKDROP[2] = {23, 24};
constexpr int32_t MENU_X = 473, MENU_Y = 35, MENU_W = 147, MENU_H = 300;
constexpr int32_t CURTAIN_IN_STEP = 32, CURTAIN_OUT_STEP = 16;
constexpr int32_t AVATAR_SIZE = 100, SLOT_DY = 120;

// The entries in menu order with their sub-menu codes.
struct s_menu_entry {
    const char* text;
    uint8_t code;
};
constexpr s_menu_entry ENTRIES[9] = {
    {"Cartes", MENU_CARDS},
    {"Objets", MENU_ITEMS},
    {"Comp\xE9tences", MENU_SKILLS},
    {"Journal", 4},
    {"Site web", 5},
    {"Aide", 6},
    {"Cr\xE9"
     "dits",
     7},
    {"Options", MENU_OPTIONS},
    {"Retour", 9},
};

// What the end of the curtain's current fade does.
enum : uint8_t {
    CURTAIN_IDLE,
    CURTAIN_COVER_OPEN,   // covering before a sub-menu opens
    CURTAIN_REVEAL_OPEN,  // uncovering the sub-menu: then its close box works
    CURTAIN_COVER_CLOSE,  // covering before the characters come back
    CURTAIN_REVEAL_CLOSE, // uncovering the characters: then every entry works
};

struct s_submenu {
    void (*view)(uint8_t message);
    void (*open)();
    void (*leave)();
};

struct s_menu_state {
    bool created = false;
    uint8_t current = MENU_NONE, next = MENU_NONE;
    std::string play_time;
    int32_t textures[2] = {-1, -1};
    c_userinterface_backdrop backdrop;
    c_dialogs_charblock blocks[3];
    s_control_ref avatars[3];
    c_dialogs_normalmenu menu;
    c_userinterface_frame money_frame, time_frame;
    c_userinterface_label money, time;
    c_userinterface_image marker;
    c_dialogs_helpbubble bubble;
    c_userinterface_image curtain;
    uint8_t curtain_stage = CURTAIN_IDLE;
    // Both the menu's collapse (or expansion) and the curtain's cover must be done before the switch.
    bool menu_moved = false, curtain_covered = false;
    std::array<s_submenu, 10> submenus{};
    std::vector<int32_t> sounds;
    std::string box_text;
    c_dialogs_messagebox* box = nullptr; // the last sub-menu box opened
};

s_menu_state s_menu;

// The submenu table is looked up by code with codes 1 and 2 exchanged (cards in entry 1).
uint8_t entry_of(uint8_t code) {
    return code == 1 ? 2 : code == 2 ? 1 : code;
}

const s_submenu& submenu(uint8_t code) {
    return s_menu.submenus[entry_of(code) % s_menu.submenus.size()];
}

void show_blocks(bool shown) {
    for (c_dialogs_charblock& b : s_menu.blocks)
        dialogs_charblock_show(b, shown);
    for (s_control_ref r : s_menu.avatars)
        controls_set_enabled(r, shown);
    if (!shown) dialogs_helpbubble_close(s_menu.bubble);
}

// Entry 0's leave: the shown sub-menu's, or the characters go.
void leave_current() {
    if (s_menu.current != MENU_NONE) {
        if (submenu(s_menu.current).leave) submenu(s_menu.current).leave();
    } else {
        show_blocks(false);
    }
}

void move_marker(int32_t slot) {
    userinterface_image_move(s_menu.marker, 37, 41 + SLOT_DY * slot, SKIN_MENU_MARKER.w, SKIN_MENU_MARKER.h);
}

void curtain_fade(uint8_t stage, bool in) {
    s_menu.curtain_stage = stage;
    userinterface_fade(s_menu.curtain.h, true, in ? 0 : 255, in ? 255 : 0,
                       in ? CURTAIN_IN_STEP : CURTAIN_OUT_STEP);
}

// The sub-menu opens once the menu has collapsed and the curtain covers the view.
void open_when_covered() {
    if (!s_menu.menu_moved || !s_menu.curtain_covered) return;
    s_menu.menu_moved = s_menu.curtain_covered = false;
    s_menu.current = s_menu.next;
    if (submenu(s_menu.current).open) submenu(s_menu.current).open();
    curtain_fade(CURTAIN_REVEAL_OPEN, false);
}

// The characters come back once the menu has expanded and the curtain covers the view.
void close_when_covered() {
    if (!s_menu.menu_moved || !s_menu.curtain_covered) return;
    s_menu.menu_moved = s_menu.curtain_covered = false;
    s_menu.current = MENU_NONE;
    dialogs_charblock_fill(s_menu.blocks[pinfos_current % 3]);
    show_blocks(true);
    curtain_fade(CURTAIN_REVEAL_CLOSE, false);
}

void curtain_proc(uint8_t group, uint8_t code, intptr_t) {
    if (group != UI_GROUP_FADE || code != UI_EVENT_END) return;
    const uint8_t stage = s_menu.curtain_stage;
    s_menu.curtain_stage = CURTAIN_IDLE;
    switch (stage) {
    case CURTAIN_COVER_OPEN:
        s_menu.curtain_covered = true;
        open_when_covered();
        break;
    case CURTAIN_REVEAL_OPEN:
        dialogs_normalmenu_enable_close(s_menu.menu, true);
        break;
    case CURTAIN_COVER_CLOSE:
        s_menu.curtain_covered = true;
        close_when_covered();
        break;
    case CURTAIN_REVEAL_CLOSE:
        dialogs_normalmenu_enable_all(s_menu.menu, true);
        break;
    default:
        // A fade left running when the view was left: the view shows uncovered.
        userinterface_fade(s_menu.curtain.h, false, 0, 0, 1);
        break;
    }
}

void choose(int32_t k) {
    if (k < 0 || k >= 9 || s_menu.curtain_stage != CURTAIN_IDLE) return;
    const uint8_t code = ENTRIES[k].code;
    if (code == s_menu.current) return;
    switch (code) {
    case 5:
        utils_open_url(settings_home_page());
        return;
    case 9:
        menu_play(3);
        main_switch_view(MAIN_VIEW_CHAT);
        return;
    case MENU_ITEMS:
    case MENU_CARDS:
    case MENU_SKILLS:
    case MENU_OPTIONS:
        break;
    default: // "Journal", "Aide", "Crédits"
        return;
    }
    dialogs_normalmenu_collapse(s_menu.menu, k);
    leave_current();
    s_menu.next = code;
    s_menu.menu_moved = s_menu.curtain_covered = false;
    curtain_fade(CURTAIN_COVER_OPEN, true);
}

void menu_proc(uint8_t group, uint8_t code, int32_t value, intptr_t) {
    if (group != DIALOGS_GROUP_NORMALMENU) return;
    if (code == DIALOGS_DONE) {
        choose(value);
    } else if (code == DIALOGS_REFUSE) {
        // The close box: the sub-menu goes while the curtain covers the view (the menu expands by itself).
        dialogs_normalmenu_enable_close(s_menu.menu, false);
        s_menu.menu_moved = s_menu.curtain_covered = false;
        curtain_fade(CURTAIN_COVER_CLOSE, true);
    } else if (code == DIALOGS_ANIMATION_END) {
        s_menu.menu_moved = true;
        if (value == 1 && s_menu.next != MENU_NONE) {
            open_when_covered();
        } else if (value == 2) {
            // A sub-menu's elements and input go with it; the characters come back.
            if (s_menu.current != MENU_NONE && submenu(s_menu.current).leave) submenu(s_menu.current).leave();
            s_menu.next = MENU_NONE;
            close_when_covered();
        }
    }
}

// The avatars: the help bubble under the pointer; changing an avatar is refused.
void avatar_proc(uint8_t kind, uint8_t code, int32_t, bool& result, intptr_t user) {
    result = false;
    if (kind != CONTROL_BUTTON) return;
    const int32_t slot = int32_t(user);
    switch (code) {
    case CONTROL_ENTER:
        menu_play(0);
        move_marker(slot);
        dialogs_helpbubble_open(s_menu.bubble, 34, 22 + SLOT_DY * slot, 0, 0, 30);
        break;
    case CONTROL_LEAVE:
        dialogs_helpbubble_close(s_menu.bubble);
        break;
    case CONTROL_PRESS:
        menu_play(1);
        break;
    case CONTROL_RELEASE:
        menu_play(4);
        break;
    default:
        break;
    }
}

void set_money() {
    const std::string text = std::to_string(pinfos_characters[pinfos_current % 3].money);
    userinterface_label_set_text(s_menu.money, text);
    userinterface_label_move(s_menu.money, 590 - userinterface_text_width(UI_FONT_BOLD, text.c_str()), 363);
}

void create() {
    s_menu_state& m = s_menu;
    m.current = m.next = MENU_NONE;
    m.curtain_stage = CURTAIN_IDLE;
    m.menu_moved = m.curtain_covered = false;
    controls_create_group(MENU_GROUP);
    userinterface_set_owner(MENU_GROUP, MENU_GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < 2; i++)
        m.textures[i] = resources_load_texture(TEX_BACKDROP[i]);
    userinterface_backdrop_create(m.backdrop, m.textures[0], m.textures[1]);
    userinterface_fade(m.backdrop.h, false, 255, 255, 1);
    for (int32_t s = 0; s < 3; s++) {
        dialogs_charblock_create(m.blocks[s], MENU_GROUP, MENU_GROUP, s, true);
        const c_userinterface_tristate& picture = m.blocks[s].picture;
        controls_create_button(MENU_GROUP, picture.x, picture.y, AVATAR_SIZE, AVATAR_SIZE, avatar_proc, s,
                               m.avatars[s]);
    }
    dialogs_normalmenu_create(m.menu, MENU_GROUP, MENU_GROUP, menu_proc, 0, MENU_X, MENU_Y, MENU_W, MENU_H,
                              9);
    for (const s_menu_entry& e : ENTRIES)
        dialogs_normalmenu_add(m.menu, e.text);
    dialogs_normalmenu_show(m.menu, true);
    dialogs_normalmenu_enable_all(m.menu, true);
    userinterface_set_owner(MENU_GROUP, MENU_GROUP, CONTROL_LAYER_TOP);
    userinterface_frame_create(m.money_frame, UI_FRAME_TITLED, 473, 350, 147, 53, "Orins");
    userinterface_frame_set_alpha(m.money_frame, 255);
    userinterface_label_create(m.money, 590, 363, 120, 16, UI_FONT_BOLD);
    userinterface_frame_create(m.time_frame, UI_FRAME_TITLED, 430, 396, 190, 53, "Temps");
    userinterface_frame_set_alpha(m.time_frame, 255);
    userinterface_label_create(m.time, 478, 409, 140, 16, UI_FONT_NORMAL);
    userinterface_image_create(m.marker, 85, 140, SKIN_MENU_MARKER.w, SKIN_MENU_MARKER.h,
                               userinterface_skin(), SKIN_MENU_MARKER.x, SKIN_MENU_MARKER.y);
    dialogs_helpbubble_create(m.bubble, MENU_GROUP, MENU_GROUP);
    dialogs_helpbubble_set_text(m.bubble, "Cliquez pour modifier l'avatar de ce personnage.");
    userinterface_set_owner(MENU_GROUP, MENU_GROUP, CONTROL_LAYER_TOP);
    userinterface_screenimage_create(m.curtain, -1, 0, 0);
    sprite_set_rgb(m.curtain.h.parts.parts[0].sprite, 0x000000);
    userinterface_fade(m.curtain.h, false, 0, 0, 1);
    m.curtain.h.proc = curtain_proc;
    userinterface_show(m.curtain.h);
    for (s_userinterface_header* e :
         {&m.backdrop.h, &m.money_frame.h, &m.money.h, &m.time_frame.h, &m.time.h, &m.marker.h})
        userinterface_show(*e);

    menu_cards_view(SCENE_CREATE);
    menu_items_view(SCENE_CREATE);
    menu_skills_view(SCENE_CREATE);
    menu_options_view(SCENE_CREATE);
    m.submenus = {};
    m.submenus[0] = {nullptr, nullptr, leave_current};
    m.submenus[entry_of(MENU_CARDS)] = {menu_cards_view, menu_cards_open, menu_cards_leave};
    m.submenus[entry_of(MENU_ITEMS)] = {menu_items_view, menu_items_open, menu_items_leave};
    m.submenus[entry_of(MENU_SKILLS)] = {menu_skills_view, menu_skills_open, menu_skills_leave};
    m.submenus[entry_of(MENU_OPTIONS)] = {menu_options_view, menu_options_open, menu_options_leave};
    m.play_time.clear();
    show_blocks(false);
    m.created = true;
}

void destroy() {
    s_menu_state& m = s_menu;
    if (!m.created) return;
    for (c_dialogs_charblock& b : m.blocks)
        dialogs_charblock_free(b);
    for (s_control_ref& r : m.avatars) {
        controls_delete(r);
        r = CONTROL_NONE;
    }
    dialogs_normalmenu_free(m.menu);
    dialogs_helpbubble_free(m.bubble);
    for (s_userinterface_header* e :
         {&m.backdrop.h, &m.money_frame.h, &m.money.h, &m.time_frame.h, &m.time.h, &m.marker.h, &m.curtain.h})
        userinterface_free(*e);
    menu_cards_view(SCENE_DESTROY);
    menu_items_view(SCENE_DESTROY);
    menu_skills_view(SCENE_DESTROY);
    menu_options_view(SCENE_DESTROY);
    for (int32_t& t : m.textures) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    m.created = false;
}

void update() {
    s_menu_state& m = s_menu;
    controls_process(MENU_GROUP);
    objects_update(MENU_GROUP);
    if (m.current != MENU_NONE) {
        if (submenu(m.current).view) submenu(m.current).view(SCENE_UPDATE);
        return;
    }
    const std::string text =
        utils_duration_text(timer_seconds() + pinfos_characters[pinfos_current % 3].play_time);
    if (text != m.play_time) {
        m.play_time = text;
        userinterface_label_set_text(m.time, text);
    }
}

void draw() {
    s_menu_state& m = s_menu;
    userinterface_draw(m.backdrop.h);
    if (m.current != MENU_NONE) {
        if (submenu(m.current).view) submenu(m.current).view(SCENE_DRAW);
    } else {
        for (c_dialogs_charblock& b : m.blocks)
            dialogs_charblock_draw(b);
        for (s_userinterface_header* e :
             {&m.money_frame.h, &m.time_frame.h, &m.money.h, &m.time.h, &m.marker.h})
            userinterface_draw(*e);
        dialogs_helpbubble_draw(m.bubble);
    }
    userinterface_draw(m.curtain.h);
    dialogs_normalmenu_draw(m.menu);
}

} // namespace

// [SECTION] Shared with the sub-menus

void menu_play(int32_t effect) {
    s_menu.sounds.push_back(effect);
    sound_play_effect(effect);
}

void menu_open_box(c_dialogs_messagebox& box, const std::string& title, const std::string& text, uint8_t kind,
                   int32_t alert, bool report_opened) {
    if (box.d.open) dialogs_messagebox_close(box);
    s_menu.box_text = text;
    s_menu.box = &box;
    box.report_opened = report_opened;
    dialogs_messagebox_open(box, title, text, kind, alert, true);
}

void menu_close_box(c_dialogs_messagebox& box) {
    dialogs_messagebox_close(box);
    s_menu.box_text.clear();
}

std::string menu_wrap(const std::string& text, int32_t width) {
    std::string out;
    for (const std::string& line : userinterface_chat_wrap(text, width, 0))
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

// [SECTION] The view's interface

void menu_packet(uint16_t id, uint32_t length) {
    if (!s_menu.created || length < WIRE_HEADER_SIZE + 1) return;
    const uint8_t result = network_rfifob(6);
    switch (id) {
    case PACKET_CARD_DISCARD:
        menu_cards_answer(result);
        break;
    case PACKET_SKILL_SWITCH:
        menu_skills_answer(result);
        break;
    case PACKET_ITEM_USE:
        menu_items_answer(result);
        break;
    default:
        break;
    }
}

void menu_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        if (s_menu.created) update();
        break;
    case SCENE_DRAW:
        if (s_menu.created) draw();
        break;
    default:
        break;
    }
}

void menu_enter() {
    s_menu_state& m = s_menu;
    if (!m.created) return;
    sgroup_activate(MENU_GROUP);
    m.current = m.next = MENU_NONE;
    m.curtain_stage = CURTAIN_IDLE;
    m.menu_moved = m.curtain_covered = false;
    userinterface_fade(m.curtain.h, false, 0, 0, 1);
    dialogs_normalmenu_reset(m.menu);
    for (c_dialogs_charblock& b : m.blocks)
        dialogs_charblock_fill(b);
    show_blocks(true);
    move_marker(pinfos_current % 3);
    set_money();
}

void menu_leave() {
    if (!s_menu.created) return;
    leave_current();
    dialogs_helpbubble_close(s_menu.bubble);
}

// [SECTION] Test and demo hooks

uint8_t menu_current() {
    return s_menu.current;
}

bool menu_switching() {
    return s_menu.curtain_stage != CURTAIN_IDLE;
}

const std::vector<int32_t>& menu_sounds() {
    return s_menu.sounds;
}

const std::string& menu_box_text() {
    static const std::string none;
    return s_menu.box && s_menu.box->d.open ? s_menu.box_text : none;
}

std::string menu_description() {
    if (s_menu.current == MENU_ITEMS) return menu_items_description();
    if (s_menu.current == MENU_SKILLS) return menu_skills_description();
    return "";
}

void menu_box_button_point(bool second, int32_t& x, int32_t& y) {
    x = y = 0;
    if (!s_menu.box) return;
    const c_dialogs_messagebox& b = *s_menu.box;
    const c_userinterface_imagebutton& button = b.kind == DIALOGS_MESSAGE_OK ? b.ok
                                                : second                     ? b.refuse
                                                                             : b.accept;
    x = button.x + button.width / 2;
    y = button.y + button.height / 2;
}

void menu_entry_point(int32_t k, int32_t& x, int32_t& y) {
    x = MENU_X + 35 + 20;
    y = MENU_Y + 15 + 30 * k + 7;
}

void menu_close_point(int32_t& x, int32_t& y) {
    x = MENU_X + MENU_W - 35 + SKIN_CLOSE_BOX.w / 2;
    y = MENU_Y + 12 + SKIN_CLOSE_BOX.h / 2;
}

void menu_move_pointer(c_userinterface_animimage& pointer, int32_t x, int32_t y, bool animated) {
    if (!animated) {
        userinterface_animimage_move(pointer, x, y);
        return;
    }
    userinterface_move_animated(pointer.h, pointer.x, pointer.y, x, y, 70, 45, MENU_POINTER_SPEED);
    pointer.x = x, pointer.y = y;
}

void menu_tab_point(int32_t count, int32_t tab, int32_t& x, int32_t& y) {
    // The header menu's regions: 400 / count wide, 10 apart, from x = 40, at y = 45, 30 high.
    const int32_t w = 400 / std::max(1, count);
    x = 40 + (tab - 1) * (w + 10) + w / 2;
    y = 45 + 15;
}

void menu_grid_cell_point(const c_dialogs_cardsgrid& grid, int32_t type, int32_t& x, int32_t& y) {
    x = y = 0;
    if (type < 1 || type > 100) return;
    const s_userinterface_gridcell& cell = grid.grid.cells[size_t(type - 1)];
    x = grid.grid.x + cell.dx + 14;
    y = grid.grid.y + cell.dy + 14;
}

void menu_cell_point(int32_t type, int32_t& x, int32_t& y) {
    menu_grid_cell_point(s_menu.current == MENU_ITEMS ? menu_items_grid() : menu_cards_grid(), type, x, y);
}
