// Controls: invisible input regions and keyboard targets with callbacks, kept in groups and
// super-groups; modal input layers, keyboard focus, single-line edit fields with clipboard paste,
// the click-outside area of pop-ups and the drag of the windowed window by its background.
// The input handler installed by controls_init receives the window's input events; scenes call
// controls_process for each group they show and controls_end_frame once per update. Used by the
// widgets, the dialogs and the scenes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Control kinds.
enum : uint8_t {
    CONTROL_BUTTON = 0,
    CONTROL_WHEEL = 1,
    CONTROL_FUNCTION = 2, // focus kind only
    CONTROL_KEY_TARGET = 3,
    CONTROL_EDIT = 4,
    CONTROL_OUTSIDE = 5, // event kind of the click-outside area
};
// Event codes delivered to controls.
enum : uint8_t {
    CONTROL_ENTER = 101,
    CONTROL_LEAVE = 102,
    CONTROL_PRESS = 103, // also function keys and edit commands
    CONTROL_RELEASE = 104,
    CONTROL_CHANGED = 105, // edit text or caret
    CONTROL_DIRECTION = 106,
    CONTROL_CLICK_OUTSIDE = 107,
};
// Commands of an edit field, the param of (CONTROL_EDIT, CONTROL_PRESS): Tab, Enter, and Escape
// in a field that is already empty.
enum : int32_t { CONTROL_EDIT_TAB = 9, CONTROL_EDIT_ENTER = 13, CONTROL_EDIT_ESCAPE = 205 };
constexpr int32_t CONTROL_EDIT_MAX = 250;
// Input layers: controls take part up to the top layer, which is CONTROL_LAYER_TOP unless a layer
// entry of the current screen (or a layer-0 entry of any) says less; new controls are made in it.
constexpr uint8_t CONTROL_LAYER_TOP = 3;

struct s_control_ref {
    int32_t group = -1, control = -1;
    bool operator==(const s_control_ref&) const = default;
};
constexpr s_control_ref CONTROL_NONE{-1, -1};

// The user value is pointer-sized so that widgets can pass their own address back.
using control_proc = void (*)(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user);

struct s_edit {
    std::string text;
    int32_t caret;
    uint8_t style; // kept for the widget that draws the field
    uint8_t max_length;
};

struct s_control {
    intptr_t user;
    control_proc proc;
    int32_t x1, y1, x2, y2; // edges included
    bool hovered, left_pressed, right_pressed;
    s_edit edit;
    uint8_t layer;
    uint8_t kind;
    bool used;
    bool enabled;
};

struct s_group {
    int32_t id;
    std::vector<s_control> controls;
};

struct s_sgroup {
    int32_t id;
    std::vector<int32_t> groups;
};

struct s_layer_entry {
    int32_t sgroup;
    uint8_t layer;
    bool alive;
};

// Pending input of the frame, written by the input handler.
struct s_controls_input {
    int32_t mouse_x, mouse_y;
    int32_t wheel;
    bool left_down, left_up, right_down, right_up;
    uint8_t function_key;
    uint8_t special_key;
    uint8_t chars[256];
    uint8_t char_count;
};

void controls_init();
void controls_shutdown();
// The handler controls_init installs in the window; tests feed it events directly.
void controls_input_handler(uint8_t kind, uint8_t code, int32_t param1, int32_t param2);
s_controls_input& controls_input();

void controls_create_group(int32_t id);
void controls_create_button(int32_t group_id, int32_t x, int32_t y, int32_t width, int32_t height,
                            control_proc proc, intptr_t user, s_control_ref& ref);
void controls_create_wheel_area(int32_t group_id, int32_t x, int32_t y, int32_t width, int32_t height,
                                control_proc proc, intptr_t user, s_control_ref& ref);
void controls_create_key_target(int32_t group_id, control_proc proc, intptr_t user, s_control_ref& ref);
void controls_create_edit(int32_t group_id, uint8_t style, int32_t max_length, control_proc proc,
                          intptr_t user, s_control_ref& ref);
void controls_delete(s_control_ref ref);
void controls_set_enabled(s_control_ref ref, bool enabled);
void controls_set_layer(s_control_ref ref, uint8_t layer);
void controls_set_rect(s_control_ref ref, int32_t x, int32_t y, int32_t width, int32_t height);
// The control behind a reference, null for a reference that names none.
s_control* controls_get(s_control_ref ref);
s_edit* controls_edit(s_control_ref ref);
void controls_set_caret(s_control_ref ref, int32_t position);

void controls_focus_set(uint8_t kind, s_control_ref ref);
void controls_focus_clear(uint8_t kind);
bool controls_focus_is(uint8_t kind, s_control_ref ref);
void controls_focus_get(uint8_t kind, s_control_ref& ref);

void controls_mouse_position(int32_t& x, int32_t& y);
void controls_set_outside_area(int32_t x, int32_t y, int32_t width, int32_t height, control_proc proc,
                               intptr_t user);

void sgroup_create(int32_t id);
void sgroup_add(int32_t sgroup_id, int32_t group_id);
void sgroup_activate(int32_t id);
int32_t sgroup_current();
void layer_push(int32_t group_id, uint8_t layer);
void layer_pop(int32_t group_id);
const std::vector<s_layer_entry>& controls_layers();

// The super-groups of every screen and their member groups, made once at start-up.
void controls_create_screen_sgroups();

void controls_process(int32_t group_id);
void controls_end_frame();
bool controls_dragging();
