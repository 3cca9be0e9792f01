// Scene_Main_Menu_Options: the in-game options, the fourth sub-menu of the menu view: the skin, the
// automatic chat logs, the four music and sound switches and the two volumes. Every change applies at
// once (skin texture, sound engine) and is written to the options file at once; there is no cancel.
// The rows are set from the options file when the menu view is created. Called by the menu view.
#include <algorithm>
#include <string>

#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_menu_internal.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "common/base/options.h"
#include "content/skin.h"

namespace {

constexpr int32_t ROWS = 8, CHOICE_ROWS = 6;
constexpr uint8_t VOLUME_STEP = 10, VOLUME_MAX = 100;
// Events of the rows (group 20, the row number as parameter).
enum : uint8_t { ROW_POINTED = 205, ROW_FIRST = 220, ROW_SECOND = 221, ROW_LESS = 222, ROW_MORE = 223 };

struct s_row_text {
    const char* label;
    const char* first;
    const char* second;
    int option; // the options file's switch or volume it shows
};
constexpr s_row_text ROW_TEXTS[ROWS] = {
    {"Affichage", "Normal", "Classique", OPTIONS_SKIN_FIRST},
    {"Log automatique", "Activer", "D\xE9sactiver", OPTIONS_AUTO_LOG},
    {"Chats & Menus - Musiques", "Activer", "D\xE9sactiver", OPTIONS_MENU_MUSIC},
    {"Chats & Menus - Sons", "Activer", "D\xE9sactiver", OPTIONS_MENU_SOUNDS},
    {"Matchs - Musiques", "Activer", "D\xE9sactiver", OPTIONS_MATCH_MUSIC},
    {"Matchs - Sons", "Activer", "D\xE9sactiver", OPTIONS_MATCH_SOUNDS},
    {"Musiques - Volume", "", "", OPTIONS_MUSIC_VOLUME},
    {"Sons - Volume", "", "", OPTIONS_SOUND_VOLUME},
};

// A choice row (1 to 6) or a volume row (7, 8): two panels and a label, then two texts with their click
// areas, or a gauge between a minus and a plus button.
struct s_option_row {
    int32_t n = 0, y = 0;
    c_userinterface_frame left, right;
    c_userinterface_label label;
    c_userinterface_label choices[2];
    s_control_ref areas[2];
    uint8_t chosen = 1; // 1 or 2
    c_userinterface_gauge gauge;
    c_userinterface_imagebutton less, more;
    uint8_t value = 0;
    s_control_ref hover;
};

struct s_options_state {
    bool created = false;
    uint8_t options_row = 0;
    s_userinterface_screen screen; // rows 1 to 8, the panel, the pointer
    c_userinterface_frame panel;
    s_option_row rows[ROWS];
    c_userinterface_animimage pointer;
};

s_options_state s_options;

void row_event(uint8_t code, int32_t n);

void show_choice(s_option_row& r) {
    for (int32_t c = 0; c < 2; c++)
        userinterface_label_set_colour(r.choices[c], r.chosen == c + 1 ? MENU_WHITE : MENU_GREY);
}

void show_volume(s_option_row& r) {
    userinterface_gauge_set(r.gauge, r.value, VOLUME_MAX);
}

void area_proc(uint8_t kind, uint8_t code, int32_t, bool& result, intptr_t user) {
    const int32_t n = int32_t(user) / 10, which = int32_t(user) % 10;
    // The row's hover area lets the clicks through to the choices and buttons over it.
    result = which == 0;
    if (kind != CONTROL_BUTTON) return;
    if (which == 0 && code == CONTROL_ENTER) row_event(ROW_POINTED, n);
    if (which != 0 && code == CONTROL_RELEASE) row_event(which == 1 ? ROW_FIRST : ROW_SECOND, n);
}

void volume_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group != UI_GROUP_INPUT) return;
    const int32_t n = int32_t(user) / 10, which = int32_t(user) % 10;
    s_option_row& r = s_options.rows[n - 1];
    if (code == UI_EVENT_ENTER) menu_play(0);
    if (code == UI_EVENT_PRESS) menu_play(1);
    if (code != UI_EVENT_CLICK) return;
    // Steps of 10 that keep a hand-edited value within 0 to 100.
    if (which == 2 && r.value < VOLUME_MAX)
        r.value = uint8_t(std::min<int>(VOLUME_MAX, r.value + VOLUME_STEP));
    else if (which == 1 && r.value > 0)
        r.value = uint8_t(std::max<int>(0, r.value - VOLUME_STEP));
    else
        return;
    show_volume(r);
    row_event(which == 2 ? ROW_MORE : ROW_LESS, n);
}

void choose(s_option_row& r, uint8_t which) {
    if (r.chosen == which) return;
    r.chosen = which;
    show_choice(r);
    menu_play(1);
    const bool on = which == 1;
    switch (r.n) {
    case 1:
        ui_set_skin(1, on ? 0 : 1);
        break;
    case 2:
        options_set(OPTIONS_AUTO_LOG, on ? 0 : 1);
        break;
    case 3:
        sound_set_switch(0, on);
        if (on)
            sound_play_music(1);
        else
            sound_stop_music(true);
        break;
    default:
        sound_set_switch(r.n - 3, on);
        break;
    }
}

void row_event(uint8_t code, int32_t n) {
    s_options_state& m = s_options;
    if (n < 1 || n > ROWS) return;
    s_option_row& r = m.rows[n - 1];
    switch (code) {
    case ROW_POINTED:
        if (n == m.options_row) return;
        m.options_row = uint8_t(n);
        menu_play(2);
        menu_move_pointer(m.pointer, -23, 94 + 34 * (n - 1), true);
        break;
    case ROW_FIRST:
    case ROW_SECOND:
        if (n <= CHOICE_ROWS) choose(r, code == ROW_FIRST ? 1 : 2);
        break;
    case ROW_LESS:
    case ROW_MORE:
        sound_set_volume(n == 7 ? 0 : 1, r.value);
        break;
    default:
        break;
    }
}

void add(s_userinterface_header& e) {
    userinterface_screen_add(s_options.screen, e);
}

void create_row(s_option_row& r, int32_t n) {
    const s_row_text& t = ROW_TEXTS[n - 1];
    r.n = n;
    r.y = 95 + 34 * (n - 1);
    userinterface_frame_create(r.left, UI_FRAME_PANEL, 26, r.y, 214, 45);
    userinterface_frame_set_alpha(r.left, 255);
    add(r.left.h);
    userinterface_frame_create(r.right, UI_FRAME_PANEL, 229, r.y, 388, 45);
    userinterface_frame_set_alpha(r.right, 255);
    add(r.right.h);
    userinterface_label_create(r.label, 45, r.y + 11, 190, 16, UI_FONT_NORMAL);
    userinterface_label_set_text(r.label, t.label);
    add(r.label.h);
    controls_create_button(MENU_OPTIONS_GROUP, 26, r.y, 591, 34, area_proc, 10 * n, r.hover);
    if (n <= CHOICE_ROWS) {
        const int32_t centres[2] = {327, 515}, areas[2] = {232, 423};
        for (int32_t c = 0; c < 2; c++) {
            const char* text = c == 0 ? t.first : t.second;
            userinterface_label_create(r.choices[c],
                                       centres[c] - userinterface_text_width(UI_FONT_NORMAL, text) / 2,
                                       r.y + 11, 180, 16, UI_FONT_NORMAL);
            userinterface_label_set_text(r.choices[c], text);
            add(r.choices[c].h);
            controls_create_button(MENU_OPTIONS_GROUP, areas[c], r.y + 6, 188, 27, area_proc, 10 * n + c + 1,
                                   r.areas[c]);
        }
        r.chosen = options_get(t.option) ? 1 : 2;
        show_choice(r);
    } else {
        userinterface_imagebutton_create_skin(r.less, 250, r.y + 10, SKIN_TAB_LEFT, volume_proc, 10 * n + 1);
        add(r.less.h);
        userinterface_gauge_create(r.gauge, 310, r.y + 15, 0);
        add(r.gauge.h);
        userinterface_imagebutton_create_skin(r.more, 570, r.y + 10, SKIN_TAB_RIGHT, volume_proc, 10 * n + 2);
        add(r.more.h);
        r.value = std::min(options_get_volume(t.option), VOLUME_MAX);
        show_volume(r);
    }
}

void set_input(bool on) {
    for (s_option_row& r : s_options.rows)
        for (s_control_ref ref : {r.hover, r.areas[0], r.areas[1]})
            if (ref.control >= 0) controls_set_enabled(ref, on);
}

void create() {
    s_options_state& m = s_options;
    controls_create_group(MENU_OPTIONS_GROUP);
    userinterface_set_owner(MENU_OPTIONS_GROUP, MENU_OPTIONS_GROUP, CONTROL_LAYER_TOP);
    userinterface_screen_init(m.screen);
    m.options_row = 0;
    for (int32_t n = 1; n <= ROWS; n++)
        create_row(m.rows[n - 1], n);
    // The panel's border and title over the rows.
    userinterface_frame_create(m.panel, UI_FRAME_PANEL, 26, 95, 592, 34 * (ROWS - 1) + 45, "Config", false,
                               true);
    userinterface_frame_set_alpha(m.panel, 255);
    add(m.panel.h);
    userinterface_animimage_create(m.pointer, 1001, -23, 94, 70, 45, userinterface_skin(), 4, 0, true,
                                   nullptr, 0);
    userinterface_fade(m.pointer.h, false, 255, 255, 1);
    add(m.pointer.h);
    set_input(false);
    m.created = true;
}

void destroy() {
    s_options_state& m = s_options;
    if (!m.created) return;
    userinterface_screen_free(m.screen);
    for (s_option_row& r : m.rows)
        for (s_control_ref* ref : {&r.hover, &r.areas[0], &r.areas[1]}) {
            controls_delete(*ref);
            *ref = CONTROL_NONE;
        }
    m.created = false;
}

} // namespace

void menu_options_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        controls_process(MENU_OPTIONS_GROUP);
        objects_update(MENU_OPTIONS_GROUP);
        break;
    case SCENE_DRAW:
        userinterface_screen_draw(s_options.screen);
        break;
    default:
        break;
    }
}

void menu_options_open() {
    s_options_state& m = s_options;
    m.options_row = 1;
    userinterface_animimage_move(m.pointer, -23, 94);
    userinterface_screen_show(m.screen);
    set_input(true);
}

void menu_options_leave() {
    userinterface_screen_hide(s_options.screen);
    set_input(false);
}

void menu_option_point(int32_t row, bool second, int32_t& x, int32_t& y) {
    row = std::clamp(row, 1, ROWS);
    const int32_t top = 95 + 34 * (row - 1);
    if (row <= CHOICE_ROWS) {
        x = second ? 423 + 94 : 232 + 94;
        y = top + 6 + 13;
    } else {
        x = second ? 570 + SKIN_TAB_RIGHT.w / 2 : 250 + SKIN_TAB_LEFT.w / 2;
        y = top + 10 + SKIN_TAB_LEFT.h / 2;
    }
}
