// UserInterface: the shared UI resources, the helpers every kind builds its parts with, the element
// operations that switch on an element's kind, and the screens that hold elements in draw order.
// The kinds themselves are in userinterface_simple.cpp, userinterface_scrolled.cpp and
// userinterface_items.cpp.
#include "client/ui/userinterface.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/resources/resources.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface_internal.h"
#include "common/base/options.h"

// Keeps one shared UI state and builds on it everything an element needs: sprite and text parts,
// input regions, animations and event reports. An element embeds a header holding its kind, its
// parts, its callback and a pointer to the concrete object, and the show, hide, draw and free
// operations switch on that kind. The owner group, key and layer set beforehand are picked up when
// headers and regions are created, so they have to be right before an element is built. Input and
// animation events both end in ui_report, which a shared quiet flag can silence. Screens keep
// pointers to elements and draw callbacks, and decide by group which of them are shown.
s_userinterface_state s_ui;

// [SECTION] Shared resources ------------------------------------------------------------------

void userinterface_init() {
    // Resetting the whole state first also drops the owner set by an earlier
    // userinterface_set_owner and clears started, so owners have to be set again after this call.
    s_ui = s_userinterface_state{};
    s_ui.layer = CONTROL_LAYER_TOP;
    static const uint32_t palette[6] = {0xFF5555, 0x55FF55, 0x66AAFF, 0xFF3333, 0x00EE00, 0xBBBBBB};
    for (int32_t i = 0; i < 6; i++)
        graphic_renderer2D_set_textcolor(s_graphics.renderer, i, palette[i]);
    s_userinterface_resources& r = s_ui.res;
    r.font_texture_a = resources_load_texture(1);
    r.font_texture_b = resources_load_texture(2);
    r.skin_first = options_get(OPTIONS_SKIN_FIRST);
    r.skin = resources_load_texture(r.skin_first ? 3 : 4);
    // Four font slots share two textures: slots 0 and 1 use font_texture_a, slots 2 and 3 use
    // font_texture_b. That is why shutdown unloads two font textures, not four.
    r.fonts[0] = resources_add_font(0, r.font_texture_a);
    r.fonts[1] = resources_add_font(1, r.font_texture_a);
    r.fonts[2] = resources_add_font(2, r.font_texture_b);
    r.fonts[3] = resources_add_font(3, r.font_texture_b);
    s_ui.started = true;
}

// The started flag makes a second call, or a call without a prior init, return at once. Handles
// become -1 afterwards, and the loop skips negative handles, so a texture that has no valid handle
// is not unloaded.
void userinterface_shutdown() {
    if (!s_ui.started) return;
    s_ui.started = false;
    for (int32_t t : {s_ui.res.skin, s_ui.res.font_texture_b, s_ui.res.font_texture_a})
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
    s_ui.res.skin = s_ui.res.font_texture_a = s_ui.res.font_texture_b = -1;
}

const s_userinterface_resources& userinterface_resources() {
    return s_ui.res;
}
int32_t userinterface_skin() {
    return s_ui.res.skin;
}

// Uses the same choice as init, texture 3 for the first skin and 4 for the other, but changes the
// texture behind the present handle. The option itself is not written here, so the next init goes
// by OPTIONS_SKIN_FIRST again.
void userinterface_change_skin(bool first) {
    s_ui.res.skin_first = first;
    resources_change_texture(s_ui.res.skin, first ? 3 : 4);
}

void ui_set_skin(int32_t which, uint8_t v) {
    if (which != 1) return;
    userinterface_change_skin(v == 0);
    options_set(OPTIONS_SKIN_FIRST, v);
}

// Sets the context for elements built from now on; existing headers keep the key and layer they
// copied. ui_header_init reads key and layer, while ui_region reads group at the moment the region
// is made, so call this before both.
void userinterface_set_owner(int32_t group, int32_t key, uint8_t layer) {
    s_ui.group = group;
    s_ui.key = key;
    s_ui.layer = layer;
}

int32_t userinterface_text_width(int32_t font, const char* text) {
    return graphic_renderer2D_get_textwidth(s_graphics.renderer, font, text);
}

// [SECTION] Helpers ---------------------------------------------------------------------------

void ui_header_init(s_userinterface_header& h, void* self, uint8_t kind, ui_proc proc, intptr_t user) {
    h.visible = 0;
    drawable_clear(h.parts);
    drawable_init(h.parts, s_ui.key, nullptr, 0);
    h.layer = s_ui.layer;
    h.kind = kind;
    h.proc = proc;
    h.user = user;
    h.parent = nullptr;
    h.tag = 0;
    h.self = self;
}

// Returns the index of the new part, not a pointer, because adding further parts can move the
// vector's storage while an index stays right.
int32_t ui_add_sprite(s_userinterface_header& h, int32_t texture, int32_t x, int32_t y, int32_t w,
                      int32_t hgt, int32_t u, int32_t v, int32_t size, uint32_t colour) {
    int32_t i = drawable_add_part(h.parts, PART_SPRITE);
    sprite_setup(h.parts.parts[size_t(i)].sprite, texture, float(x), float(y), float(w), float(hgt), float(u),
                 float(v), size, colour);
    return i;
}

void ui_stretch(s_graphic_sprite& s, int32_t x, int32_t y, int32_t w, int32_t h, const s_skin_rect& piece,
                uint32_t colour) {
    // The setup uses the piece's own size for both the rectangle and the skin area; the next call
    // then changes just the rectangle to w by h. A piece of 16 by 16 can so be drawn over 200 by
    // 16.
    sprite_setup(s, s_ui.res.skin, float(x), float(y), float(piece.w), float(piece.h), float(piece.x),
                 float(piece.y), SKIN_SIZE, colour);
    sprite_set_rect(s, float(x), float(y), float(w), float(h));
}

int32_t ui_add_text(s_userinterface_header& h, const std::string& text, int32_t x, int32_t y, uint32_t colour,
                    int32_t font) {
    int32_t i = drawable_add_part(h.parts, PART_TEXT);
    text_setup(h.parts.parts[size_t(i)].text, text, float(x), float(y), colour, font);
    // Attaching comes last because it works on the part by index and needs the record that
    // text_setup has just filled.
    drawable_attach_text(h.parts, i);
    return i;
}

void ui_set_text(s_userinterface_header& h, int32_t part, const std::string& text) {
    s_text_record& t = h.parts.parts[size_t(part)].text;
    // An unchanged string returns before any rebuilding, so callers may set the same text
    // repeatedly at the cost of a comparison. The pointer is tested first since a record may have
    // no string yet.
    if (t.string && *t.string == text) return;
    text_set_string(t, text);
    drawable_update_text(h.parts, part);
}

// The reference points into the parts vector, so use it at once and do not hold it across a call
// that adds or clears parts. The index is not range checked; the same goes for ui_sprite_of.
s_text_record& ui_text_of(s_userinterface_header& h, int32_t part) {
    return h.parts.parts[size_t(part)].text;
}
s_graphic_sprite& ui_sprite_of(s_userinterface_header& h, int32_t part) {
    return h.parts.parts[size_t(part)].sprite;
}

void ui_region(s_userinterface_header& h, int32_t x, int32_t y, int32_t w, int32_t hgt, control_proc proc,
               intptr_t user, s_control_ref& ref) {
    controls_create_button(s_ui.group, x, y, w, hgt, proc, user, ref);
    // The layer comes from the header, not from the shared state, so a region made later still
    // lies on the layer its element was created with.
    controls_set_layer(ref, h.layer);
}

// The controls send a leave event on every change; the owner hears it only when the pointer was on
// the region (a hovered button that goes away).
void ui_region_enable(s_control_ref ref, bool enabled) {
    const s_control* c = controls_get(ref);
    if (!c) return;
    // The hover state has to be read before the change, since the leave event arrives during
    // controls_set_enabled. While quiet is set, ui_report drops reports from every element, not
    // just this one, so it is cleared straight afterwards.
    s_ui.quiet = !c->hovered;
    controls_set_enabled(ref, enabled);
    s_ui.quiet = false;
}

void ui_regions_enable(std::initializer_list<s_control_ref> refs, bool enabled) {
    for (s_control_ref r : refs)
        ui_region_enable(r, enabled);
}

// Disables the control while the ref is still valid, then deletes it. The ref is taken by
// reference so that the caller's own copy ends as CONTROL_NONE and cannot name a deleted control.
void ui_delete_region(s_control_ref& ref) {
    controls_set_enabled(ref, false);
    controls_delete(ref);
    ref = CONTROL_NONE;
}

void ui_set_visible(s_userinterface_header& h, bool visible) {
    // The header and its parts each have a visible flag; setting both here keeps them in step, as
    // drawable_draw is given only the parts.
    h.visible = h.parts.visible = visible;
}

// Releases the parts and hides the element but leaves kind, self and the callback as they were. A
// new ui_header_init is needed before it is built again.
void ui_free_header(s_userinterface_header& h) {
    drawable_clear(h.parts);
    h.visible = 0;
}

// The meaning of param depends on the control kind: a mouse button, a key or an edit action. A
// button release with INPUT_BUTTON_RIGHT gives UI_EVENT_RIGHT_RELEASE, and one with any other
// value gives UI_EVENT_CLICK. Combinations that match nothing fall through to UI_EVENT_LEAVE, so a
// new control code needs its own case or it will be reported as a leave.
uint8_t ui_map_event(uint8_t kind, uint8_t code, int32_t param) {
    if (kind == CONTROL_BUTTON) {
        if (code == CONTROL_ENTER) return UI_EVENT_ENTER;
        if (code == CONTROL_PRESS) return param == INPUT_BUTTON_RIGHT ? UI_EVENT_RIGHT_PRESS : UI_EVENT_PRESS;
        if (code == CONTROL_RELEASE)
            return param == INPUT_BUTTON_RIGHT ? UI_EVENT_RIGHT_RELEASE : UI_EVENT_CLICK;
        return UI_EVENT_LEAVE;
    }
    if (kind == CONTROL_EDIT) {
        if (code == CONTROL_CHANGED) return UI_EVENT_EDIT_CHANGED;
        if (code == CONTROL_DIRECTION) return param == INPUT_KEY_UP ? UI_EVENT_EDIT_UP : UI_EVENT_EDIT_DOWN;
        if (code == CONTROL_PRESS && param == CONTROL_EDIT_ESCAPE) return UI_EVENT_EDIT_ESCAPE;
        if (code == CONTROL_PRESS && param == CONTROL_EDIT_ENTER) return UI_EVENT_EDIT_ENTER;
        if (code == CONTROL_PRESS && param == CONTROL_EDIT_TAB) return UI_EVENT_EDIT_TAB;
        return UI_EVENT_LEAVE;
    }
    if ((kind == CONTROL_WHEEL || kind == CONTROL_KEY_TARGET) && code == CONTROL_DIRECTION)
        return UI_EVENT_DIRECTION;
    return UI_EVENT_LEAVE;
}

void ui_report(const s_userinterface_header& h, uint8_t group, uint8_t code) {
    if (h.proc && !s_ui.quiet) h.proc(group, code, h.user);
}

// Animation callback for elements: user is the address of the header passed at creation. Step
// reports stop at the first test, and a threshold gets through for fades alone. The code passed on
// is the object's own, such as OBJECT_END, so receivers must look at the group before reading it.
// Zoom kinds are not forwarded.
void ui_element_adapter(uint8_t kind, uint8_t code, intptr_t user, uint8_t) {
    const s_userinterface_header* h = reinterpret_cast<const s_userinterface_header*>(user);
    if (code != OBJECT_THRESHOLD && code != OBJECT_END) return;
    switch (kind) {
    case OBJECT_FADE:
        ui_report(*h, UI_GROUP_FADE, code);
        break;
    case OBJECT_MOVE:
        if (code == OBJECT_END) ui_report(*h, UI_GROUP_MOVE, code);
        break;
    case OBJECT_RESIZE:
        if (code == OBJECT_END) ui_report(*h, UI_GROUP_RESIZE, code);
        break;
    case OBJECT_FLASH:
        if (code == OBJECT_END) ui_report(*h, UI_GROUP_BLINK, code);
        break;
    default:
        break;
    }
}

void ui_push(const s_graphic_sprite& s) {
    graphic_renderer2D_push_sprite(s_graphics.renderer, &s);
}

// [SECTION] Animations on an element's parts ---------------------------------------------------

void userinterface_fade(s_userinterface_header& e, bool animated, uint8_t from, uint8_t to, int32_t step) {
    if (!animated) {
        // This path creates no object here and does not pass ui_element_adapter, so code that
        // waits for the end report of a fade should use the animated form.
        drawable_fade(e.parts, false, from, to, step, -1, 0);
        return;
    }
    // The object gets the addresses of the header and of its parts vector, so the element must
    // stay in place while the object runs. The part count is taken now; parts added later are
    // outside the range. free_at_end is true, which is why the index need not be kept.
    int32_t obj =
        object_create_fade(e.parts.key, true, false, 1, &e.parts.parts, 0, int32_t(e.parts.parts.size()),
                           false, from, to, step, -1, ui_element_adapter, reinterpret_cast<intptr_t>(&e));
    object_set_running(obj, true);
}

void userinterface_move_animated(s_userinterface_header& e, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 int32_t width, int32_t height, int32_t speed) {
    // Runs once, as loop is false, and its end reaches the element's callback under UI_GROUP_MOVE.
    // The rules on address and part count are those of userinterface_fade.
    int32_t obj = object_create_move(e.parts.key, true, false, 1, &e.parts.parts, 0,
                                     int32_t(e.parts.parts.size()), false, width, height, x0, y0, x1, y1,
                                     speed, ui_element_adapter, reinterpret_cast<intptr_t>(&e));
    object_set_running(obj, true);
}

// Built on the flash object, whose end is reported as UI_GROUP_BLINK.
void userinterface_blink(s_userinterface_header& e, uint32_t rgb, int32_t step) {
    int32_t obj =
        object_create_flash(e.parts.key, true, false, 1, &e.parts.parts, 0, int32_t(e.parts.parts.size()),
                            false, rgb, step, ui_element_adapter, reinterpret_cast<intptr_t>(&e));
    object_set_running(obj, true);
}

// [SECTION] Element operations by kind ---------------------------------------------------------
// The kinds that own nothing but their parts share the header's own show, hide, draw and free; the
// others have theirs beside their create.

void userinterface_show(s_userinterface_header& e) {
    switch (e.kind) {
    case UI_IMAGEBUTTON:
        ui_imagebutton_show(*static_cast<c_userinterface_imagebutton*>(e.self));
        break;
    case UI_TEXTBUTTON:
        ui_textbutton_show(*static_cast<c_userinterface_textbutton*>(e.self));
        break;
    case UI_EDITBOX:
        ui_editbox_show(*static_cast<c_userinterface_editbox*>(e.self));
        break;
    case UI_LAYERSET:
        ui_layerset_show(*static_cast<c_userinterface_simplelayerset*>(e.self));
        break;
    case UI_SCROLLBAR:
        ui_scrollbar_show(*static_cast<c_userinterface_scrollbar*>(e.self));
        break;
    case UI_LIST:
        ui_list_show(*static_cast<c_userinterface_list*>(e.self));
        break;
    case UI_MENU:
        ui_menu_show(*static_cast<c_userinterface_menu*>(e.self));
        break;
    case UI_CARDSGRID:
        ui_cardsgrid_show(*static_cast<c_userinterface_cardsgrid*>(e.self));
        break;
    case 0:
        break; // never created
    default:
        ui_set_visible(e, true);
        break;
    }
}

void userinterface_hide(s_userinterface_header& e) {
    switch (e.kind) {
    case UI_IMAGEBUTTON:
        ui_imagebutton_hide(*static_cast<c_userinterface_imagebutton*>(e.self));
        break;
    case UI_TEXTBUTTON:
        ui_textbutton_hide(*static_cast<c_userinterface_textbutton*>(e.self));
        break;
    case UI_EDITBOX:
        ui_editbox_hide(*static_cast<c_userinterface_editbox*>(e.self));
        break;
    case UI_LAYERSET:
        ui_layerset_hide(*static_cast<c_userinterface_simplelayerset*>(e.self));
        break;
    case UI_SCROLLBAR:
        ui_scrollbar_hide(*static_cast<c_userinterface_scrollbar*>(e.self));
        break;
    case UI_LIST:
        ui_list_hide(*static_cast<c_userinterface_list*>(e.self));
        break;
    case UI_MENU:
        ui_menu_hide(*static_cast<c_userinterface_menu*>(e.self));
        break;
    case UI_CARDSGRID:
        ui_cardsgrid_hide(*static_cast<c_userinterface_cardsgrid*>(e.self));
        break;
    case 0:
        break;
    default:
        ui_set_visible(e, false);
        break;
    }
}

// Buttons and edit boxes have no case because their parts are all that is drawn here. A header of
// kind 0 also takes the default, unlike in show and hide.
void userinterface_draw(s_userinterface_header& e) {
    switch (e.kind) {
    case UI_LAYERSET:
        ui_layerset_draw(*static_cast<c_userinterface_simplelayerset*>(e.self));
        break;
    case UI_ANIMIMAGE:
        ui_animimage_draw(*static_cast<c_userinterface_animimage*>(e.self));
        break;
    case UI_FRAME:
        ui_frame_draw(*static_cast<c_userinterface_frame*>(e.self));
        break;
    case UI_TRISTATE:
        ui_tristate_draw(*static_cast<c_userinterface_tristate*>(e.self));
        break;
    case UI_SCROLLBAR:
        ui_scrollbar_draw(*static_cast<c_userinterface_scrollbar*>(e.self));
        break;
    case UI_CHAT:
        ui_chat_draw(*static_cast<c_userinterface_chat*>(e.self));
        break;
    case UI_LIST:
        ui_list_draw(*static_cast<c_userinterface_list*>(e.self));
        break;
    case UI_MENU:
        ui_menu_draw(*static_cast<c_userinterface_menu*>(e.self));
        break;
    case UI_CARDSGRID:
        ui_cardsgrid_draw(*static_cast<c_userinterface_cardsgrid*>(e.self));
        break;
    default:
        drawable_draw(e.parts); // nothing while hidden
        break;
    }
}

// Kinds with their own free are listed; a new kind that holds regions or other resources needs a
// case, since the default clears only the parts.
void userinterface_free(s_userinterface_header& e) {
    switch (e.kind) {
    case UI_IMAGEBUTTON:
        ui_imagebutton_free(*static_cast<c_userinterface_imagebutton*>(e.self));
        break;
    case UI_TEXTBUTTON:
        ui_textbutton_free(*static_cast<c_userinterface_textbutton*>(e.self));
        break;
    case UI_EDITBOX:
        ui_editbox_free(*static_cast<c_userinterface_editbox*>(e.self));
        break;
    case UI_LAYERSET:
        ui_layerset_free(*static_cast<c_userinterface_simplelayerset*>(e.self));
        break;
    case UI_FRAME:
        ui_frame_free(*static_cast<c_userinterface_frame*>(e.self));
        break;
    case UI_SCROLLBAR:
        ui_scrollbar_free(*static_cast<c_userinterface_scrollbar*>(e.self));
        break;
    case UI_CHAT:
        ui_chat_free(*static_cast<c_userinterface_chat*>(e.self));
        break;
    case UI_LIST:
        ui_list_free(*static_cast<c_userinterface_list*>(e.self));
        break;
    case UI_MENU:
        ui_menu_free(*static_cast<c_userinterface_menu*>(e.self));
        break;
    case UI_CARDSGRID:
        ui_cardsgrid_free(*static_cast<c_userinterface_cardsgrid*>(e.self));
        break;
    default:
        ui_free_header(e);
        break;
    }
}

// [SECTION] Screens ---------------------------------------------------------------------------

namespace {

// Tests the group alone. Whether the screen itself is shown is checked separately by the callers
// that need it.
bool element_shown(const s_userinterface_screen& s, const s_userinterface_element& e) {
    return userinterface_screen_group_shown(s, e.group);
}

} // namespace

// Forgets the elements without freeing them, so on a screen in use call userinterface_screen_free
// instead.
void userinterface_screen_init(s_userinterface_screen& s) {
    s.elements.clear();
    s.groups_shown.clear();
    s.shown = false;
}

// Stores the element's address, so the element must outlive its entry and not move. A negative
// group is turned into 0. On a shown screen the element appears at once if its group is shown; on
// a hidden one its visibility is left alone until the screen is shown.
void userinterface_screen_add(s_userinterface_screen& s, s_userinterface_header& element, int32_t group) {
    s.elements.push_back({&element, nullptr, 0, std::max(0, group)});
    if (s.shown && element_shown(s, s.elements.back())) userinterface_show(element);
}

// Puts a plain draw callback in the same list, so it is drawn between the elements added before
// and after it. It has no show or hide step; its group is tested at each draw.
void userinterface_screen_add_drawing(s_userinterface_screen& s, ui_draw_proc draw, intptr_t user,
                                      int32_t group) {
    s.elements.push_back({nullptr, draw, user, std::max(0, group)});
}

void userinterface_screen_show(s_userinterface_screen& s) {
    s.shown = true;
    for (s_userinterface_element& e : s.elements)
        if (e.widget && element_shown(s, e)) userinterface_show(*e.widget);
}

// Hides widgets of every group but leaves groups_shown untouched, so the next show brings back the
// same groups.
void userinterface_screen_hide(s_userinterface_screen& s) {
    s.shown = false;
    for (s_userinterface_element& e : s.elements)
        if (e.widget) userinterface_hide(*e.widget);
}

void userinterface_screen_show_group(s_userinterface_screen& s, int32_t group, bool shown) {
    if (group <= 0) return; // group 0 goes with the screen
    // The table grows on demand with hidden entries: showing group 5 on an empty table makes six
    // entries, of which 1 to 4 stay hidden. Entry 0 is never consulted.
    if (size_t(group) >= s.groups_shown.size()) s.groups_shown.resize(size_t(group) + 1, 0);
    s.groups_shown[size_t(group)] = shown;
    // On a hidden screen the flag is only recorded; userinterface_screen_show applies it later.
    if (!s.shown) return;
    for (s_userinterface_element& e : s.elements) {
        if (!e.widget || e.group != group) continue;
        if (shown)
            userinterface_show(*e.widget);
        else
            userinterface_hide(*e.widget);
    }
}

bool userinterface_screen_group_shown(const s_userinterface_screen& s, int32_t group) {
    if (group <= 0) return true;
    // A group beyond the table counts as hidden, so elements in a group above 0 stay out of sight
    // until that group is first shown with userinterface_screen_show_group.
    return size_t(group) < s.groups_shown.size() && s.groups_shown[size_t(group)];
}

void userinterface_screen_draw(s_userinterface_screen& s) {
    if (!s.shown) return;
    for (s_userinterface_element& e : s.elements) {
        if (!element_shown(s, e)) continue;
        if (e.widget)
            userinterface_draw(*e.widget);
        else if (e.draw)
            e.draw(e.user);
    }
}

// Frees what the widgets hold, not the widget objects, which belong to the caller. The final init
// then drops the pointers and the group flags, so a second call finds nothing to free.
void userinterface_screen_free(s_userinterface_screen& s) {
    for (s_userinterface_element& e : s.elements)
        if (e.widget) userinterface_free(*e.widget);
    userinterface_screen_init(s);
}
