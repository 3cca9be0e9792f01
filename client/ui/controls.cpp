// Controls: turns the window's pending input into events for the regions and keyboard targets of
// the groups a scene processes each frame; layers, focus, edit fields, click-outside, window drag.
#include "client/ui/controls.h"

#include <algorithm>
#include <cstring>

#include "client/core/form.h"
#include "common/base/utils.h"

namespace {

// Collects window events into one pending-input record and offers it to control groups in the
// order the scene processes them. A button callback that leaves its result false uses up the mouse
// event, while true leaves it pending for later controls and groups. Keyboard input goes to the
// focus holder for its kind, when that control belongs to the group being processed and its layer
// is open. The frame must end with controls_end_frame, which gives the window-drag background its
// turn if no group reacted to the mouse and then clears the pending input. Callbacks run in the
// middle of a scan and may create controls, so pointers into the lists are not kept across them.
enum { FOCUS_FUNCTION = 0, FOCUS_KEYS = 1, FOCUS_EDIT = 2, FOCUS_SLOTS = 3 };
constexpr int32_t BACKGROUND_GROUP = 0; // the group of the window-drag background
constexpr int32_t SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480;
constexpr size_t LAYERS_COMPACT_AT = 17; // a layer list this long drops its dead entries

// One click-outside watch exists at a time; setting another replaces it.
struct s_outside_area {
    bool active;
    int32_t x1, y1, x2, y2;
    control_proc proc;
    intptr_t user;
};

// References hold positions in groups and in a group's control list, not ids. Neither list ever
// shrinks while running, so a position stays valid until controls_init resets the state.
struct s_controls_state {
    s_controls_input input;
    std::vector<s_group> groups;
    std::vector<s_sgroup> sgroups;
    int32_t current_sgroup;
    std::vector<s_layer_entry> layers;
    s_control_ref focus[FOCUS_SLOTS]; // function keys, navigation keys, edit field
    s_outside_area outside;
    s_control_ref background;
    bool dragging;
    int32_t press_x, press_y;
    bool idle;
    // Enter and leave events are collected during the scan and sent after it.
    std::vector<int32_t> enters, leaves;
};

s_controls_state s_controls;

void default_proc(uint8_t, uint8_t, int32_t, bool& result, intptr_t) {
    result = false;
}

void nothing_handler(uint8_t, uint8_t, int32_t, int32_t) {}

int32_t find_group(int32_t id) {
    for (size_t i = 0; i < s_controls.groups.size(); i++)
        if (s_controls.groups[i].id == id) return int32_t(i);
    return -1;
}

// Takes the group's position, not its id. A deleted control is still returned, so callers that
// care must test used.
s_control* control_at(int32_t group, int32_t control) {
    if (group < 0 || control < 0 || size_t(group) >= s_controls.groups.size()) return nullptr;
    std::vector<s_control>& list = s_controls.groups[size_t(group)].controls;
    if (size_t(control) >= list.size()) return nullptr;
    return &list[size_t(control)];
}

// Calls a control's proc; the control may be gone or moved afterwards.
bool send(int32_t group, int32_t control, uint8_t kind, uint8_t code, int32_t param) {
    s_control* c = control_at(group, control);
    if (!c) return false;
    bool result = false;
    // The proc and user value are read before the call, because the callback may grow the list and
    // move the control.
    control_proc proc = c->proc ? c->proc : default_proc;
    proc(kind, code, param, result, c->user);
    return result;
}

bool inside(const s_control& c, int32_t x, int32_t y) {
    return x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
}

void create(int32_t group_id, uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height,
            control_proc proc, intptr_t user, s_control_ref& ref) {
    int32_t g = find_group(group_id);
    // An unknown group id puts the control in the most recently created group; the reference
    // becomes CONTROL_NONE only when there are no groups at all.
    if (g < 0) g = int32_t(s_controls.groups.size()) - 1;
    if (g < 0) {
        ref = CONTROL_NONE;
        return;
    }
    std::vector<s_control>& list = s_controls.groups[size_t(g)].controls;
    size_t slot = 0;
    // Slots of deleted controls are used again, so a reference kept after controls_delete can come
    // to name a different control.
    while (slot < list.size() && list[slot].used)
        slot++;
    if (slot == list.size()) list.emplace_back();
    s_control& c = list[slot];
    // Clears what the slot's previous owner left, such as edit text and hover state. It also
    // leaves the control disabled, so it gets no input until controls_set_enabled.
    c = s_control{};
    c.used = true;
    c.kind = kind;
    c.layer = CONTROL_LAYER_TOP;
    c.x1 = x;
    c.y1 = y;
    // Edges are included in the hit test: x = 10 with width 20 covers 10 to 30, which is 21
    // positions.
    c.x2 = x + width;
    c.y2 = y + height;
    c.proc = proc ? proc : default_proc;
    c.user = user;
    ref = {g, int32_t(slot)};
}

// The focus kinds CONTROL_FUNCTION, CONTROL_KEY_TARGET and CONTROL_EDIT take slots 0, 1 and 2.
int focus_slot(uint8_t kind) {
    // Kinds without a focus slot, such as CONTROL_BUTTON, give -1, and the focus functions then
    // store nothing or report none.
    return kind >= CONTROL_FUNCTION && kind <= CONTROL_EDIT ? kind - CONTROL_FUNCTION : -1;
}

// Background proc: a left press starts dragging the window, anything else ends it.
void drag_proc(uint8_t, uint8_t code, int32_t param, bool& result, intptr_t) {
    if (code == CONTROL_PRESS && param == INPUT_BUTTON_LEFT) {
        s_controls.dragging = true;
        s_controls.press_x = s_controls.input.mouse_x;
        s_controls.press_y = s_controls.input.mouse_y;
    } else {
        s_controls.dragging = false;
    }
    result = false;
}

// Moves the window by the mouse's offset from the point where the press began; that point stays
// fixed for the whole drag.
void drag_step() {
    if (window_move(s_controls.input.mouse_x - s_controls.press_x,
                    s_controls.input.mouse_y - s_controls.press_y))
        return;
    s_controls.dragging = false;
    // No release event reaches the background on this path. With left_pressed still set, the next
    // left press would not count as a new one and no drag could start.
    if (s_control* c = controls_get(s_controls.background)) c->left_pressed = false;
}

// The newest matching entry decides, not the lowest. With entries {310, 2} then {320, 1} and 310
// current, the second is skipped and the result is 2; an entry of layer 0 counts whichever
// super-group is current.
uint8_t top_layer() {
    for (size_t i = s_controls.layers.size(); i-- > 0;) {
        const s_layer_entry& e = s_controls.layers[i];
        if (e.alive && (e.sgroup == s_controls.current_sgroup || e.layer == 0)) return e.layer;
    }
    return CONTROL_LAYER_TOP;
}

// The focus reference may outlive its control, so it is checked again at each use: a deleted,
// disabled or covered control gets no keys but keeps the focus.
bool focus_usable(int slot, int32_t group, uint8_t top) {
    s_control_ref ref = s_controls.focus[slot];
    if (ref.group != group) return false;
    s_control* c = control_at(ref.group, ref.control);
    return c && c->used && c->enabled && c->layer <= top;
}

// Inserts clipboard text at the caret, within the field's room.
void paste(s_control_ref ref) {
    s_control* c = controls_get(ref);
    if (!c) return;
    // Text beyond the room is cut off: with max_length 20 and 15 characters present, the first 5
    // of the clipboard go in.
    int32_t room = int32_t(c->edit.max_length) - int32_t(c->edit.text.size());
    if (room <= 0) return;
    std::string clip;
    window_clipboard_text(clip);
    std::string add = utils_blank_controls(clip.substr(0, size_t(room)));
    if (add.empty()) return;
    c->edit.text.insert(size_t(c->edit.caret), add);
    c->edit.caret += int32_t(add.size());
    send(ref.group, ref.control, CONTROL_EDIT, CONTROL_CHANGED, 0);
}

// Applies the frame's special key first and its characters after it, in order of arrival. The
// caret stays between 0 and the text length throughout, which the insertions rely on.
void edit_keys(s_control_ref ref, uint8_t top) {
    s_controls_input& in = s_controls.input;
    if (in.special_key) {
        uint8_t key = in.special_key;
        // Cleared before any callback runs, so the key is handled once.
        in.special_key = 0;
        if (s_control* c = controls_get(ref)) {
            s_edit& e = c->edit;
            int32_t length = int32_t(e.text.size());
            switch (key) {
            case INPUT_KEY_LEFT:
                e.caret = std::max(0, e.caret - 1);
                break;
            case INPUT_KEY_RIGHT:
                e.caret = std::min(length, e.caret + 1);
                break;
            case INPUT_KEY_UP:
            case INPUT_KEY_DOWN:
                send(ref.group, ref.control, CONTROL_EDIT, CONTROL_DIRECTION, key);
                break;
            case INPUT_KEY_HOME:
                e.caret = 0;
                break;
            case INPUT_KEY_END:
                e.caret = length;
                break;
            case INPUT_KEY_DELETE:
                if (e.caret < length) e.text.erase(size_t(e.caret), 1);
                break;
            default:
                break;
            }
        }
        // Sent after any special key, including one that changed nothing, such as Left at position
        // 0.
        send(ref.group, ref.control, CONTROL_EDIT, CONTROL_CHANGED, 0);
    }
    uint8_t count = in.char_count;
    for (uint8_t i = 0; i < count; i++) {
        // A callback may move the focus away or close the field.
        if (!focus_usable(FOCUS_EDIT, ref.group, top) || !(s_controls.focus[FOCUS_EDIT] == ref)) break;
        uint8_t ch = in.chars[i];
        s_control* c = controls_get(ref);
        s_edit& e = c->edit;
        if (ch == INPUT_CHAR_TAB) {
            send(ref.group, ref.control, CONTROL_EDIT, CONTROL_PRESS, CONTROL_EDIT_TAB);
            continue; // no change event
        }
        if (ch == INPUT_CHAR_ENTER) {
            send(ref.group, ref.control, CONTROL_EDIT, CONTROL_PRESS, CONTROL_EDIT_ENTER);
        } else if (ch == INPUT_CHAR_PASTE) {
            paste(ref);
        } else if (ch == INPUT_CHAR_ESCAPE) {
            // The first Escape empties the field and is reported as a change; one in an empty
            // field is passed on as a command.
            if (!e.text.empty()) {
                e.text.clear();
                e.caret = 0;
            } else {
                send(ref.group, ref.control, CONTROL_EDIT, CONTROL_PRESS, CONTROL_EDIT_ESCAPE);
            }
        } else if (ch == INPUT_CHAR_BACKSPACE) {
            if (e.caret > 0) {
                // The character before the caret goes: at caret 3, index 2 is erased and the caret
                // becomes 2.
                e.text.erase(size_t(e.caret - 1), 1);
                e.caret--;
            }
        } else if (ch >= INPUT_CHAR_PRINTABLE) {
            if (e.text.size() < e.max_length) {
                e.text.insert(e.text.begin() + e.caret, char(ch));
                e.caret++;
            }
        }
        send(ref.group, ref.control, CONTROL_EDIT, CONTROL_CHANGED, 0);
    }
    // Characters left over when the loop stopped early are dropped, so a field focused by a
    // callback does not receive the rest of the old field's typing.
    in.char_count = 0;
}

bool controls_update(int32_t group_id) {
    s_controls_input& in = s_controls.input;
    // Records button events and hover changes only. Wheel and keyboard input do not count, so they
    // do not keep the background from being processed.
    bool reacted = false;
    // Taken once per call: a layer pushed or popped by a callback takes effect from the next call.
    uint8_t top = top_layer();

    s_outside_area& out = s_controls.outside;
    // Runs before the group is looked up, so the frame's first processed group triggers it,
    // whichever that is. A false result closes the area and swallows the click; true keeps the
    // area active and lets the click go on to the controls.
    if (out.active && (in.left_down || in.right_down) &&
        !(in.mouse_x >= out.x1 && in.mouse_x <= out.x2 && in.mouse_y >= out.y1 && in.mouse_y <= out.y2)) {
        bool result = false;
        (out.proc ? out.proc : default_proc)(CONTROL_OUTSIDE, CONTROL_CLICK_OUTSIDE, 0, result, out.user);
        out.active = result;
        if (in.left_down) in.left_down = result;
        if (in.right_down) in.right_down = result;
    }

    int32_t g = find_group(group_id);
    if (g >= 0) {
        s_controls.enters.clear();
        s_controls.leaves.clear();
        // The size is read again on each turn because a callback may add controls during the scan.
        for (size_t i = 0; i < s_controls.groups[size_t(g)].controls.size(); i++) {
            int32_t ci = int32_t(i);
            s_control* c = control_at(g, ci);
            if (!c->used || !c->enabled || c->layer > top) continue;
            bool in_rect = inside(*c, in.mouse_x, in.mouse_y);
            if (c->kind == CONTROL_BUTTON) {
                // A button handles at most one event per scan, and only if an earlier scan marked
                // it hovered. Button changes are tested before leaving, so a release that arrives
                // together with a move off the button is still delivered, and the leave follows in
                // a later scan.
                if (c->hovered) {
                    if (!c->left_pressed && in.left_down) {
                        // State is written before the callback, since c may be dangling once send
                        // returns.
                        c->left_pressed = true;
                        in.left_down = send(g, ci, CONTROL_BUTTON, CONTROL_PRESS, INPUT_BUTTON_LEFT);
                    } else if (c->left_pressed && in.left_up) {
                        c->left_pressed = false;
                        in.left_up = send(g, ci, CONTROL_BUTTON, CONTROL_RELEASE, INPUT_BUTTON_LEFT);
                    } else if (!c->right_pressed && in.right_down) {
                        c->right_pressed = true;
                        in.right_down = send(g, ci, CONTROL_BUTTON, CONTROL_PRESS, INPUT_BUTTON_RIGHT);
                    } else if (c->right_pressed && in.right_up) {
                        c->right_pressed = false;
                        in.right_up = send(g, ci, CONTROL_BUTTON, CONTROL_RELEASE, INPUT_BUTTON_RIGHT);
                    } else if (!in_rect) {
                        // Leaving also forgets a held button, so releasing the mouse elsewhere
                        // sends no release to this control.
                        c->hovered = c->left_pressed = c->right_pressed = false;
                        in.left_down = in.left_up = in.right_down = in.right_up = false;
                        s_controls.leaves.push_back(ci);
                    } else {
                        continue;
                    }
                    reacted = true;
                } else if (in_rect) {
                    c->hovered = true;
                    s_controls.enters.push_back(ci);
                    reacted = true;
                }
            } else if (c->kind == CONTROL_WHEEL && in_rect && in.wheel) {
                int32_t notches = in.wheel;
                // The first wheel area under the mouse takes the whole movement; a value of 3
                // becomes three separate Up events.
                in.wheel = 0;
                for (int32_t n = 0; n < std::abs(notches); n++)
                    send(g, ci, CONTROL_WHEEL, CONTROL_DIRECTION,
                         notches > 0 ? INPUT_KEY_UP : INPUT_KEY_DOWN);
            }
        }
        // Copies: a callback may create controls and so reuse the lists.
        std::vector<int32_t> leaves = s_controls.leaves, enters = s_controls.enters;
        // All leaves go out before the enters, so moving from one button to its neighbour reports
        // them in that order whatever their slots.
        for (int32_t ci : leaves)
            send(g, ci, CONTROL_BUTTON, CONTROL_LEAVE, 0);
        for (int32_t ci : enters)
            send(g, ci, CONTROL_BUTTON, CONTROL_ENTER, 0);

        if (focus_usable(FOCUS_FUNCTION, g, top) && in.function_key) {
            uint8_t key = in.function_key;
            in.function_key = 0;
            const s_control_ref& f = s_controls.focus[FOCUS_FUNCTION];
            send(f.group, f.control, CONTROL_FUNCTION, CONTROL_PRESS, key);
        }
        // A usable navigation target takes the special key before the edit field of the same group
        // is served, so the caret does not move as well.
        if (focus_usable(FOCUS_KEYS, g, top) && in.special_key) {
            uint8_t key = in.special_key;
            in.special_key = 0;
            const s_control_ref& f = s_controls.focus[FOCUS_KEYS];
            if (key >= INPUT_KEY_LEFT && key <= INPUT_KEY_DOWN) // Home, End, Delete are dropped
                send(f.group, f.control, CONTROL_KEY_TARGET, CONTROL_DIRECTION, key);
        }
        if (focus_usable(FOCUS_EDIT, g, top)) edit_keys(s_controls.focus[FOCUS_EDIT], top);
    }

    // layer_pop only marks entries dead, so a long list is trimmed here to keep it from growing
    // without end.
    if (s_controls.layers.size() >= LAYERS_COMPACT_AT)
        std::erase_if(s_controls.layers, [](const s_layer_entry& e) { return !e.alive; });
    return reacted;
}

} // namespace

void controls_input_handler(uint8_t kind, uint8_t code, int32_t param1, int32_t param2) {
    (void)kind;
    s_controls_input& in = s_controls.input;
    switch (code) {
    case INPUT_MOUSE_MOVE:
        in.mouse_x = param1;
        in.mouse_y = param2;
        break;
    case INPUT_MOUSE_DOWN:
        (param1 == INPUT_BUTTON_RIGHT ? in.right_down : in.left_down) = true;
        break;
    case INPUT_MOUSE_UP:
        (param1 == INPUT_BUTTON_RIGHT ? in.right_up : in.left_up) = true;
        break;
    case INPUT_MOUSE_WHEEL:
        // A second wheel event in the same frame replaces the first; the values are not added up.
        in.wheel = param1;
        break;
    case INPUT_FUNCTION_KEY:
        in.function_key = uint8_t(param1);
        break;
    case INPUT_SPECIAL_KEY:
        in.special_key = uint8_t(param1);
        break;
    case INPUT_CHAR:
        in.chars[in.char_count] = uint8_t(param1);
        in.char_count++; // wraps at 256 like the buffer index
        break;
    default:
        break;
    }
}

s_controls_input& controls_input() {
    return s_controls.input;
}

// Drops all groups, super-groups and layers, so screens must create theirs afterwards. The
// background group has to exist before its button is created.
void controls_init() {
    s_controls = s_controls_state{};
    window_set_input_handler(controls_input_handler);
    for (s_control_ref& f : s_controls.focus)
        f = CONTROL_NONE;
    // Matches no super-group until a screen activates one; zero-initialised state would have named
    // id 0.
    s_controls.current_sgroup = -1;
    controls_create_group(BACKGROUND_GROUP);
    controls_create_button(BACKGROUND_GROUP, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, drag_proc, 0,
                           s_controls.background);
    // Layer 0 is never above the top layer, so the window can still be dragged while a modal layer
    // is open.
    controls_set_layer(s_controls.background, 0);
    controls_set_enabled(s_controls.background, true);
    s_controls.idle = true;
}

void controls_shutdown() {
    controls_delete(s_controls.background);
    s_controls.background = CONTROL_NONE;
    // Later window events go to an empty handler and no longer change the input state.
    window_set_input_handler(nothing_handler);
}

void controls_create_group(int32_t id) {
    s_controls.groups.push_back(s_group{id, {}});
}

void controls_create_button(int32_t group_id, int32_t x, int32_t y, int32_t width, int32_t height,
                            control_proc proc, intptr_t user, s_control_ref& ref) {
    create(group_id, CONTROL_BUTTON, x, y, width, height, proc, user, ref);
}

void controls_create_wheel_area(int32_t group_id, int32_t x, int32_t y, int32_t width, int32_t height,
                                control_proc proc, intptr_t user, s_control_ref& ref) {
    create(group_id, CONTROL_WHEEL, x, y, width, height, proc, user, ref);
}

void controls_create_key_target(int32_t group_id, control_proc proc, intptr_t user, s_control_ref& ref) {
    create(group_id, CONTROL_KEY_TARGET, 0, 0, 0, 0, proc, user, ref);
}

void controls_create_edit(int32_t group_id, uint8_t style, int32_t max_length, control_proc proc,
                          intptr_t user, s_control_ref& ref) {
    create(group_id, CONTROL_EDIT, 0, 0, 0, 0, proc, user, ref);
    if (s_control* c = controls_get(ref)) {
        c->edit.style = style;
        // The length is stored in a byte, so it is clamped first: a request for 300 gives 250 and
        // a negative one gives 0.
        c->edit.max_length = uint8_t(std::clamp(max_length, 0, CONTROL_EDIT_MAX));
    }
}

// The pointer holds until a control is created in the same group, which may move the list. Fetch
// it again after any callback.
s_control* controls_get(s_control_ref ref) {
    return control_at(ref.group, ref.control);
}

void controls_delete(s_control_ref ref) {
    // The slot is only marked free, which keeps the positions held by other references unchanged.
    if (s_control* c = controls_get(ref)) c->used = false;
}

void controls_set_enabled(s_control_ref ref, bool enabled) {
    s_control* c = controls_get(ref);
    if (!c) return;
    // A real change on a button resets its mouse state and sends a leave event, when enabling too
    // and even if the mouse was never over it. Asking for the current state sends nothing.
    if (c->kind == CONTROL_BUTTON && c->enabled != enabled) {
        c->hovered = c->left_pressed = c->right_pressed = false;
        send(ref.group, ref.control, CONTROL_BUTTON, CONTROL_LEAVE, 0);
        // The leave callback may have created controls and moved this one, so the pointer is
        // fetched again. During that callback the old enabled value still stands.
        c = controls_get(ref);
        if (!c) return;
    }
    c->enabled = enabled;
}

void controls_set_layer(s_control_ref ref, uint8_t layer) {
    if (s_control* c = controls_get(ref)) c->layer = layer;
}

// Hover state is left alone; if the mouse is outside the new rectangle, the next scan sends the
// leave event.
void controls_set_rect(s_control_ref ref, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (s_control* c = controls_get(ref)) {
        c->x1 = x;
        c->y1 = y;
        c->x2 = x + width;
        c->y2 = y + height;
    }
}

// Gives direct access to the text. A caller that shortens it must also bring the caret back into
// range, for instance with controls_set_caret, because typing and pasting insert at the caret
// unchecked.
s_edit* controls_edit(s_control_ref ref) {
    s_control* c = controls_get(ref);
    return c ? &c->edit : nullptr;
}

void controls_set_caret(s_control_ref ref, int32_t position) {
    if (s_edit* e = controls_edit(ref)) e->caret = std::clamp(position, 0, int32_t(e->text.size()));
}

// Neither the old nor the new holder is told of the change.
void controls_focus_set(uint8_t kind, s_control_ref ref) {
    int slot = focus_slot(kind);
    if (slot >= 0) s_controls.focus[slot] = ref;
}

void controls_focus_clear(uint8_t kind) {
    controls_focus_set(kind, CONTROL_NONE);
}

bool controls_focus_is(uint8_t kind, s_control_ref ref) {
    int slot = focus_slot(kind);
    return slot >= 0 && s_controls.focus[slot] == ref;
}

void controls_focus_get(uint8_t kind, s_control_ref& ref) {
    int slot = focus_slot(kind);
    ref = slot >= 0 ? s_controls.focus[slot] : CONTROL_NONE;
}

void controls_mouse_position(int32_t& x, int32_t& y) {
    x = s_controls.input.mouse_x;
    y = s_controls.input.mouse_y;
}

void controls_set_outside_area(int32_t x, int32_t y, int32_t width, int32_t height, control_proc proc,
                               intptr_t user) {
    s_outside_area& out = s_controls.outside;
    // Passing a null proc switches the watch off.
    out.active = proc != nullptr;
    out.x1 = x;
    out.y1 = y;
    out.x2 = x + width;
    out.y2 = y + height;
    out.proc = proc;
    out.user = user;
}

void sgroup_create(int32_t id) {
    s_controls.sgroups.push_back(s_sgroup{id, {}});
}

// The super-group must already exist; an unknown id adds nothing.
void sgroup_add(int32_t sgroup_id, int32_t group_id) {
    for (s_sgroup& s : s_controls.sgroups)
        if (s.id == sgroup_id) s.groups.push_back(group_id);
}

void sgroup_activate(int32_t id) {
    s_controls.current_sgroup = id;
}

int32_t sgroup_current() {
    return s_controls.current_sgroup;
}

namespace {
// The last super-group (in creation order) that holds the group, or null.
const s_sgroup* sgroup_of(int32_t group_id) {
    for (size_t i = s_controls.sgroups.size(); i-- > 0;) {
        const s_sgroup& s = s_controls.sgroups[i];
        if (std::find(s.groups.begin(), s.groups.end(), group_id) != s.groups.end()) return &s;
    }
    return nullptr;
}
} // namespace

void layer_push(int32_t group_id, uint8_t layer) {
    // The entry belongs to the super-group, not the group, so it limits all groups of that screen.
    // A group in no super-group pushes nothing.
    if (const s_sgroup* s = sgroup_of(group_id)) s_controls.layers.push_back({s->id, layer, true});
}

// Closes the newest live entry of the group's super-group, whichever member pushed it: a push
// through 311 can be popped through 312. Pushes and pops must therefore be paired within a screen.
void layer_pop(int32_t group_id) {
    const s_sgroup* s = sgroup_of(group_id);
    if (!s) return;
    for (size_t i = s_controls.layers.size(); i-- > 0;) {
        s_layer_entry& e = s_controls.layers[i];
        if (e.alive && e.sgroup == s->id) {
            e.alive = false;
            return;
        }
    }
}

const std::vector<s_layer_entry>& controls_layers() {
    return s_controls.layers;
}

void controls_process(int32_t group_id) {
    // During a drag the scene's groups get no input. The idle flag then stays set, which lets
    // controls_end_frame carry the drag on.
    if (s_controls.dragging) return;
    if (controls_update(group_id)) s_controls.idle = false;
}

void controls_end_frame() {
    if (s_controls.idle) {
        // The window moves before the background sees this frame's input, so the release that ends
        // a drag still applies the last movement.
        if (s_controls.dragging) drag_step();
        controls_update(BACKGROUND_GROUP);
    }
    s_controls.idle = true;
    s_controls_input& in = s_controls.input;
    // One-shot input lasts a single frame. The mouse position is kept, because it is updated only
    // by move events.
    in.left_down = in.left_up = in.right_down = in.right_up = false;
    in.wheel = 0;
    in.function_key = 0;
    in.special_key = 0;
    in.char_count = 0;
}

bool controls_dragging() {
    return s_controls.dragging;
}

void controls_create_screen_sgroups() {
    for (int32_t id : {100, 200, 300, 310, 320, 330, 340})
        sgroup_create(id);
    static const int32_t members[][2] = {
        {100, 100}, {200, 200}, {300, 300}, {310, 310}, {310, 311}, {310, 312}, {310, 313}, {310, 314},
        {320, 320}, {320, 321}, {320, 322}, {320, 323}, {320, 324}, {330, 330}, {330, 331}, {330, 332},
        {330, 333}, {330, 334}, {330, 335}, {330, 339}, {340, 340}, {340, 341}, {340, 342},
    };
    for (const auto& m : members)
        sgroup_add(m[0], m[1]);
}
