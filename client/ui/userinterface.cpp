// UserInterface: the widget set and the shared UI resources. [SECTION] markers separate the kinds.
#include "client/ui/userinterface.h"

#include <algorithm>
#include <cmath>

#include "client/core/client.h"
#include "client/resources/resources.h"
#include "client/ui/animations.h"
#include "client/ui/objects.h"
#include "common/base/options.h"
#include "common/base/utils.h"

namespace {

struct s_userinterface_state {
    s_userinterface_resources res;
    int32_t group; // control group of the elements being created
    int32_t key;   // animation key of the elements being created
    uint8_t layer;
    bool started; // the shared resources are loaded
    bool quiet;   // an element is switching its own regions: no owner events
};

s_userinterface_state s_ui;

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr int32_t SKIN_SIZE = 512;

int32_t round_even(double v) {
    return int32_t(std::nearbyint(v));
}

void header_init(s_userinterface_header& h, uint8_t kind, ui_proc proc, intptr_t user) {
    h.visible = 0;
    drawable_clear(h.parts);
    drawable_init(h.parts, s_ui.key, nullptr, 0);
    h.layer = s_ui.layer;
    h.kind = kind;
    h.proc = proc;
    h.user = user;
    h.parent = nullptr;
    h.tag = 0;
}

int32_t add_sprite(s_userinterface_header& h, int32_t texture, int32_t x, int32_t y, int32_t w, int32_t hgt,
                   int32_t u, int32_t v, int32_t size = SKIN_SIZE, uint32_t colour = WHITE) {
    int32_t i = drawable_add_part(h.parts, PART_SPRITE);
    sprite_setup(h.parts.parts[size_t(i)].sprite, texture, float(x), float(y), float(w), float(hgt), float(u),
                 float(v), size, colour);
    return i;
}

// A skin piece of (sw, sh) stretched over (w, h).
void stretch(s_graphic_sprite& s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v,
             int32_t sw, int32_t sh, uint32_t colour = WHITE) {
    sprite_setup(s, s_ui.res.skin, float(x), float(y), float(sw), float(sh), float(u), float(v), SKIN_SIZE,
                 colour);
    sprite_set_rect(s, float(x), float(y), float(w), float(h));
}

int32_t add_text(s_userinterface_header& h, const std::string& text, int32_t x, int32_t y, uint32_t colour,
                 int32_t font) {
    int32_t i = drawable_add_part(h.parts, PART_TEXT);
    text_setup(h.parts.parts[size_t(i)].text, text, float(x), float(y), colour, font);
    drawable_attach_text(h.parts, i);
    return i;
}

void set_text(s_userinterface_header& h, int32_t part, const std::string& text) {
    s_text_record& t = h.parts.parts[size_t(part)].text;
    if (t.string && *t.string == text) return;
    text_set_string(t, text);
    drawable_update_text(h.parts, part);
}

s_text_record& text_of(s_userinterface_header& h, int32_t part) {
    return h.parts.parts[size_t(part)].text;
}
s_graphic_sprite& sprite_of(s_userinterface_header& h, int32_t part) {
    return h.parts.parts[size_t(part)].sprite;
}

void region(s_userinterface_header& h, int32_t x, int32_t y, int32_t w, int32_t hgt, control_proc proc,
            intptr_t user, s_control_ref& ref) {
    controls_create_button(s_ui.group, x, y, w, hgt, proc, user, ref);
    controls_set_layer(ref, h.layer);
}

// Enables or disables an element's region. The controls send a leave event on every change; the
// owner hears it only when the pointer was on the region (a hovered button that goes away).
void region_enable(s_control_ref ref, bool enabled) {
    const s_control* c = controls_get(ref);
    if (!c) return;
    s_ui.quiet = !c->hovered;
    controls_set_enabled(ref, enabled);
    s_ui.quiet = false;
}

void set_regions(std::initializer_list<s_control_ref> refs, bool enabled) {
    for (s_control_ref r : refs)
        region_enable(r, enabled);
}

void free_header(s_userinterface_header& h) {
    drawable_clear(h.parts);
    h.visible = 0;
}

void set_visible(s_userinterface_header& h, bool visible) {
    h.visible = h.parts.visible = visible;
}

void delete_region(s_control_ref& ref) {
    controls_set_enabled(ref, false);
    controls_delete(ref);
    ref = CONTROL_NONE;
}

// The owner event an input event of the controls becomes.
uint8_t map_event(uint8_t kind, uint8_t code, int32_t param) {
    if (kind == CONTROL_BUTTON) {
        if (code == CONTROL_ENTER) return UI_EVENT_ENTER;
        if (code == CONTROL_PRESS) return param == 202 ? UI_EVENT_RIGHT_PRESS : UI_EVENT_PRESS;
        if (code == CONTROL_RELEASE) return param == 202 ? UI_EVENT_RIGHT_RELEASE : UI_EVENT_CLICK;
        return UI_EVENT_LEAVE;
    }
    if (kind == CONTROL_EDIT) {
        if (code == CONTROL_CHANGED) return UI_EVENT_EDIT_CHANGED;
        if (code == CONTROL_DIRECTION) return param == 203 ? UI_EVENT_EDIT_UP : UI_EVENT_EDIT_DOWN;
        if (code == CONTROL_PRESS && param == 205) return UI_EVENT_EDIT_ESCAPE;
        if (code == CONTROL_PRESS && param == 13) return UI_EVENT_EDIT_ENTER;
        if (code == CONTROL_PRESS && param == 9) return UI_EVENT_EDIT_TAB;
        return UI_EVENT_LEAVE;
    }
    if ((kind == CONTROL_WHEEL || kind == CONTROL_KEY_TARGET) && code == CONTROL_DIRECTION)
        return UI_EVENT_DIRECTION;
    return UI_EVENT_LEAVE;
}

void report(const s_userinterface_header& h, uint8_t group, uint8_t code) {
    if (h.proc && !s_ui.quiet) h.proc(group, code, h.user);
}

// Ends of animations started on an element's parts.
void element_adapter(uint8_t kind, uint8_t code, intptr_t user, uint8_t) {
    const s_userinterface_header* h = reinterpret_cast<const s_userinterface_header*>(user);
    if (code != OBJECT_THRESHOLD && code != OBJECT_END) return;
    switch (kind) {
    case OBJECT_FADE:
        report(*h, UI_GROUP_FADE, code);
        break;
    case OBJECT_MOVE:
        if (code == OBJECT_END) report(*h, UI_GROUP_MOVE, code);
        break;
    case OBJECT_RESIZE:
        if (code == OBJECT_END) report(*h, UI_GROUP_RESIZE, code);
        break;
    case OBJECT_FLASH:
        if (code == OBJECT_END) report(*h, UI_GROUP_BLINK, code);
        break;
    default:
        break;
    }
}

void push(const s_graphic_sprite& s) {
    graphic_renderer2D_push_sprite(s_graphics.renderer, &s);
}

} // namespace

// Show, hide, draw and free of the kinds that own nothing but their parts.
#define UI_PLAIN_OPS(T)                                                                                      \
    void userinterface_show(T& e) { set_visible(e.h, true); }                                              \
    void userinterface_hide(T& e) { set_visible(e.h, false); }                                             \
    void userinterface_draw(T& e) { drawable_draw(e.h.parts); }                                            \
    void userinterface_free(T& e) { free_header(e.h); }

// [SECTION] Shared resources ------------------------------------------------------------------

void userinterface_init() {
    s_ui = s_userinterface_state{};
    s_ui.layer = 3;
    static const uint32_t palette[6] = {0xFF5555, 0x55FF55, 0x66AAFF, 0xFF3333, 0x00EE00, 0xBBBBBB};
    for (int32_t i = 0; i < 6; i++)
        graphic_renderer2D_set_textcolor(s_graphics.renderer, i, palette[i]);
    s_userinterface_resources& r = s_ui.res;
    r.font_texture_a = resources_load_texture(1);
    r.font_texture_b = resources_load_texture(2);
    r.skin_first = options_get(OPTIONS_SKIN_FIRST);
    r.skin = resources_load_texture(r.skin_first ? 3 : 4);
    r.fonts[0] = resources_add_font(0, r.font_texture_a);
    r.fonts[1] = resources_add_font(1, r.font_texture_a);
    r.fonts[2] = resources_add_font(2, r.font_texture_b);
    r.fonts[3] = resources_add_font(3, r.font_texture_b);
    s_ui.started = true;
}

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

void userinterface_change_skin(bool first) {
    s_ui.res.skin_first = first;
    resources_change_texture(s_ui.res.skin, first ? 3 : 4);
}

void userinterface_set_owner(int32_t group, int32_t key, uint8_t layer) {
    s_ui.group = group;
    s_ui.key = key;
    s_ui.layer = layer;
}

int32_t userinterface_text_width(int32_t font, const char* text) {
    return graphic_renderer2D_get_textwidth(s_graphics.renderer, font, text);
}

void userinterface_fade(s_userinterface_header& e, bool animated, uint8_t from, uint8_t to, int32_t step) {
    if (!animated) {
        drawable_fade(e.parts, false, from, to, step, -1, 0);
        return;
    }
    int32_t obj =
        object_create_fade(e.parts.key, true, false, 1, &e.parts.parts, 0, int32_t(e.parts.parts.size()),
                           false, from, to, step, -1, element_adapter, reinterpret_cast<intptr_t>(&e));
    object_set_running(obj, true);
}

void userinterface_move_animated(s_userinterface_header& e, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 int32_t width, int32_t height, int32_t speed) {
    int32_t obj = object_create_move(e.parts.key, true, false, 1, &e.parts.parts, 0,
                                     int32_t(e.parts.parts.size()), false, width, height, x0, y0, x1, y1,
                                     speed, element_adapter, reinterpret_cast<intptr_t>(&e));
    object_set_running(obj, true);
}

void userinterface_blink(s_userinterface_header& e, uint32_t rgb, int32_t step) {
    int32_t obj =
        object_create_flash(e.parts.key, true, false, 1, &e.parts.parts, 0, int32_t(e.parts.parts.size()),
                            false, rgb, step, element_adapter, reinterpret_cast<intptr_t>(&e));
    object_set_running(obj, true);
}

// [SECTION] 101 backdrop ----------------------------------------------------------------------

void userinterface_backdrop_create(c_userinterface_backdrop& e, int32_t texture1, int32_t texture2) {
    header_init(e.h, UI_BACKDROP, nullptr, 0);
    add_sprite(e.h, texture1, 0, 0, 500, 480, 1, 1);
    add_sprite(e.h, texture2, 500, 0, 140, 480, 1, 1);
}
UI_PLAIN_OPS(c_userinterface_backdrop)

// [SECTION] 102 text label --------------------------------------------------------------------

void userinterface_label_create(c_userinterface_label& e, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t font) {
    header_init(e.h, UI_LABEL, nullptr, 0);
    e.x = x, e.y = y, e.width = width, e.height = height, e.font = font;
    add_text(e.h, "TEXT", x, y, WHITE, font);
}
void userinterface_label_set_text(c_userinterface_label& e, const std::string& text) {
    set_text(e.h, 0, text);
}
const std::string& userinterface_label_text(const c_userinterface_label& e) {
    return *e.h.parts.parts[0].text.string;
}
void userinterface_label_set_colour(c_userinterface_label& e, uint32_t rgb) {
    text_set_rgb(text_of(e.h, 0), rgb);
    drawable_update_text(e.h.parts, 0);
}
void userinterface_label_move(c_userinterface_label& e, int32_t x, int32_t y) {
    e.x = x, e.y = y;
    text_set_position(text_of(e.h, 0), float(x), float(y));
    drawable_update_text(e.h.parts, 0);
}
UI_PLAIN_OPS(c_userinterface_label)

// [SECTION] 103 image button ------------------------------------------------------------------

namespace {

void imagebutton_show_state(c_userinterface_imagebutton& e, int32_t state) {
    e.state = state;
    sprite_set_source(sprite_of(e.h, 0), SKIN_SIZE, float(e.u[state]), float(e.v[state]), float(e.width),
                      float(e.height));
}

void imagebutton_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_imagebutton& e = *reinterpret_cast<c_userinterface_imagebutton*>(user);
    if (!e.enabled || !e.h.visible) return;
    uint8_t ev = map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER || ev == UI_EVENT_CLICK)
        imagebutton_show_state(e, 1);
    else if (ev == UI_EVENT_LEAVE)
        imagebutton_show_state(e, 0);
    else if (ev == UI_EVENT_PRESS)
        imagebutton_show_state(e, 2);
    report(e.h, UI_GROUP_INPUT, ev);
}

} // namespace

void userinterface_imagebutton_create(c_userinterface_imagebutton& e, int32_t x, int32_t y, int32_t width,
                                      int32_t height, int32_t texture, int32_t nu, int32_t nv, int32_t hu,
                                      int32_t hv, int32_t pu, int32_t pv, ui_proc proc, intptr_t user) {
    header_init(e.h, UI_IMAGEBUTTON, proc, user);
    e.x = x, e.y = y, e.width = width, e.height = height, e.texture = texture;
    e.u[0] = nu, e.v[0] = nv, e.u[1] = hu, e.v[1] = hv, e.u[2] = pu, e.v[2] = pv;
    e.enabled = true;
    add_sprite(e.h, texture, x, y, width, height, nu, nv);
    e.state = 0;
    region(e.h, x, y, width, height, imagebutton_proc, reinterpret_cast<intptr_t>(&e), e.control);
}
void userinterface_imagebutton_set_enabled(c_userinterface_imagebutton& e, bool enabled) {
    // The picture stays as it is; a disabled button reports nothing.
    e.enabled = enabled;
    region_enable(e.control, enabled && e.h.visible);
}
void userinterface_imagebutton_set_state(c_userinterface_imagebutton& e, int32_t state) {
    imagebutton_show_state(e, std::clamp(state, 0, 2));
}
void userinterface_imagebutton_move(c_userinterface_imagebutton& e, int32_t x, int32_t y) {
    e.x = x, e.y = y;
    sprite_set_rect(sprite_of(e.h, 0), float(x), float(y), float(e.width), float(e.height));
    controls_set_rect(e.control, x, y, e.width, e.height);
}
void userinterface_show(c_userinterface_imagebutton& e) {
    set_visible(e.h, true);
    region_enable(e.control, e.enabled);
}
void userinterface_hide(c_userinterface_imagebutton& e) {
    set_visible(e.h, false);
    region_enable(e.control, false);
    imagebutton_show_state(e, 0);
}
void userinterface_draw(c_userinterface_imagebutton& e) {
    drawable_draw(e.h.parts);
}
void userinterface_free(c_userinterface_imagebutton& e) {
    delete_region(e.control);
    free_header(e.h);
}

// [SECTION] 104 text button -------------------------------------------------------------------

namespace {

void textbutton_colour(c_userinterface_textbutton& e, int32_t which) {
    e.state = which;
    s_text_record& t = text_of(e.h, 0);
    t.g.colour = uint32_t(e.alpha) << 24 | (e.colours[which] & 0xFFFFFFu);
    drawable_update_text(e.h.parts, 0);
}

void textbutton_measure(c_userinterface_textbutton& e) {
    const char* text = text_of(e.h, 0).g.text;
    e.width = graphic_renderer2D_get_textwidth(s_graphics.renderer, e.font, text);
    e.height = graphic_renderer2D_get_textheight(s_graphics.renderer, e.font, text);
    controls_set_rect(e.control, e.x - 3, e.y - 3, e.width + 6, e.height + 6);
}

void textbutton_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_textbutton& e = *reinterpret_cast<c_userinterface_textbutton*>(user);
    if (!e.enabled || !e.h.visible) return;
    uint8_t ev = map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER || ev == UI_EVENT_CLICK)
        textbutton_colour(e, UI_COLOUR_HOVER);
    else if (ev == UI_EVENT_LEAVE)
        textbutton_colour(e, UI_COLOUR_NORMAL);
    else if (ev == UI_EVENT_PRESS)
        textbutton_colour(e, UI_COLOUR_PRESSED);
    report(e.h, UI_GROUP_INPUT, ev);
}

} // namespace

void userinterface_textbutton_create(c_userinterface_textbutton& e, const std::string& text, int32_t x,
                                     int32_t y, int32_t font, uint32_t normal, uint32_t hover,
                                     uint32_t pressed, uint32_t disabled, ui_proc proc, intptr_t user) {
    header_init(e.h, UI_TEXTBUTTON, proc, user);
    e.x = x, e.y = y, e.font = font;
    e.colours[0] = normal, e.colours[1] = hover, e.colours[2] = pressed, e.colours[3] = disabled;
    e.enabled = false;
    e.alpha = 255;
    add_text(e.h, text, x, y, 0xFF000000u | disabled, font);
    e.state = UI_COLOUR_DISABLED;
    region(e.h, x - 3, y - 3, 6, 6, textbutton_proc, reinterpret_cast<intptr_t>(&e), e.control);
    textbutton_measure(e);
}
void userinterface_textbutton_set_enabled(c_userinterface_textbutton& e, bool enabled) {
    e.enabled = enabled;
    region_enable(e.control, enabled && e.h.visible);
    textbutton_colour(e, enabled ? UI_COLOUR_NORMAL : UI_COLOUR_DISABLED);
}
void userinterface_textbutton_set_state(c_userinterface_textbutton& e, int32_t which) {
    textbutton_colour(e, std::clamp(which, 0, 3));
}
void userinterface_textbutton_set_text(c_userinterface_textbutton& e, const std::string& text) {
    set_text(e.h, 0, text);
    textbutton_measure(e);
}
void userinterface_textbutton_move(c_userinterface_textbutton& e, int32_t x, int32_t y) {
    if (e.x == x && e.y == y) return;
    e.x = x, e.y = y;
    text_set_position(text_of(e.h, 0), float(x), float(y));
    drawable_update_text(e.h.parts, 0);
    controls_set_rect(e.control, x - 3, y - 3, e.width + 6, e.height + 6);
}
void userinterface_textbutton_set_alpha(c_userinterface_textbutton& e, uint8_t alpha) {
    e.alpha = alpha;
    textbutton_colour(e, e.state);
}
void userinterface_show(c_userinterface_textbutton& e) {
    set_visible(e.h, true);
    region_enable(e.control, e.enabled);
}
void userinterface_hide(c_userinterface_textbutton& e) {
    set_visible(e.h, false);
    region_enable(e.control, false);
    textbutton_colour(e, e.enabled ? UI_COLOUR_NORMAL : UI_COLOUR_DISABLED);
}
void userinterface_draw(c_userinterface_textbutton& e) {
    drawable_draw(e.h.parts);
}
void userinterface_free(c_userinterface_textbutton& e) {
    delete_region(e.control);
    free_header(e.h);
}

// [SECTION] 105 edit box ----------------------------------------------------------------------

namespace {

constexpr char CARET_MARK = char(0x95);

void editbox_edit_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_editbox& e = *reinterpret_cast<c_userinterface_editbox*>(user);
    if (code == CONTROL_CHANGED) userinterface_editbox_refresh(e);
    report(e.h, UI_GROUP_INPUT, map_event(kind, code, param));
}

// A click on the box gives its field the keyboard.
void editbox_region_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_editbox& e = *reinterpret_cast<c_userinterface_editbox*>(user);
    uint8_t ev = map_event(kind, code, param);
    if (ev == UI_EVENT_PRESS) userinterface_editbox_focus(e);
    report(e.h, UI_GROUP_INPUT, ev);
}

} // namespace

void userinterface_editbox_create(c_userinterface_editbox& e, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t u, int32_t v, int32_t font, int32_t max_length,
                                  bool masked, int32_t margin, ui_proc proc, intptr_t user) {
    header_init(e.h, UI_EDITBOX, proc, user);
    e.x = x, e.y = y, e.width = width, e.height = height, e.font = font, e.masked = masked, e.margin = margin;
    add_sprite(e.h, s_ui.res.skin, x, y, width, height, u, v);
    int32_t th = graphic_renderer2D_get_textheight(s_graphics.renderer, font, "A");
    int32_t t = add_text(e.h, "EDIT", x + 3, y + std::max(0, (height - th) / 2), 0xFF3C3C3Cu, font);
    text_of(e.h, t).g.width = float(std::max(0, width - 11));
    drawable_update_text(e.h.parts, t);
    controls_create_edit(s_ui.group, masked ? 1 : 0, max_length, editbox_edit_proc,
                         reinterpret_cast<intptr_t>(&e), e.edit);
    controls_set_layer(e.edit, e.h.layer);
    region(e.h, x, y, width, height, editbox_region_proc, reinterpret_cast<intptr_t>(&e), e.region);
}

void userinterface_editbox_set_text(c_userinterface_editbox& e, const std::string& text) {
    if (s_edit* ed = controls_edit(e.edit)) {
        ed->text = text.substr(0, ed->max_length);
        ed->caret = int32_t(ed->text.size());
    }
    userinterface_editbox_refresh(e);
}

const std::string& userinterface_editbox_text(const c_userinterface_editbox& e) {
    static const std::string none;
    const s_edit* ed = controls_edit(e.edit);
    return ed ? ed->text : none;
}

void userinterface_editbox_focus(c_userinterface_editbox& e) {
    controls_focus_set(CONTROL_EDIT, e.edit);
    userinterface_editbox_refresh(e);
}

void userinterface_editbox_refresh(c_userinterface_editbox& e) {
    const s_edit* ed = controls_edit(e.edit);
    if (!ed) return;
    std::string shown = e.masked ? std::string(ed->text.size(), '*') : ed->text;
    size_t caret = size_t(std::clamp<int32_t>(ed->caret, 0, int32_t(shown.size())));
    shown.insert(caret, 1, CARET_MARK);
    size_t upto = caret + 1;
    if (userinterface_text_width(e.font, shown.substr(0, upto).c_str()) >= e.width - 8) {
        // Only the end up to the mark, so that the caret stays in view at the right edge.
        int32_t room = e.width - 8 - e.margin;
        size_t start = upto;
        while (start > 0 &&
               userinterface_text_width(e.font, shown.substr(start - 1, upto - start + 1).c_str()) < room)
            start--;
        shown = shown.substr(start, upto - start);
    }
    set_text(e.h, 1, shown);
}

const std::string& userinterface_editbox_shown(const c_userinterface_editbox& e) {
    return *e.h.parts.parts[1].text.string;
}

void userinterface_show(c_userinterface_editbox& e) {
    set_visible(e.h, true);
    set_regions({e.edit, e.region}, true);
    userinterface_editbox_refresh(e);
}
void userinterface_hide(c_userinterface_editbox& e) {
    set_visible(e.h, false);
    set_regions({e.edit, e.region}, false);
    if (controls_focus_is(CONTROL_EDIT, e.edit)) controls_focus_clear(CONTROL_EDIT);
}
void userinterface_draw(c_userinterface_editbox& e) {
    drawable_draw(e.h.parts);
}
void userinterface_free(c_userinterface_editbox& e) {
    if (controls_focus_is(CONTROL_EDIT, e.edit)) controls_focus_clear(CONTROL_EDIT);
    delete_region(e.edit);
    delete_region(e.region);
    free_header(e.h);
}

// [SECTION] 106 screen image, 107 image, 108 layer set -----------------------------------------

void userinterface_screenimage_create(c_userinterface_image& e, int32_t texture, int32_t u, int32_t v,
                                      int32_t texture_size) {
    header_init(e.h, UI_SCREENIMAGE, nullptr, 0);
    e.x = 0, e.y = 0, e.width = 640, e.height = 480;
    add_sprite(e.h, texture, 0, 0, 640, 480, u, v, texture_size);
}
void userinterface_image_create(c_userinterface_image& e, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t texture, int32_t u, int32_t v, int32_t texture_size, uint8_t blend) {
    header_init(e.h, UI_IMAGE, nullptr, 0);
    e.x = x, e.y = y, e.width = width, e.height = height;
    int32_t i = add_sprite(e.h, texture, x, y, width, height, u, v, texture_size);
    sprite_of(e.h, i).blend = blend;
}
void userinterface_image_set_source(c_userinterface_image& e, int32_t u, int32_t v, int32_t texture_size) {
    sprite_set_source(sprite_of(e.h, 0), texture_size, float(u), float(v), float(e.width), float(e.height));
}
void userinterface_image_move(c_userinterface_image& e, int32_t x, int32_t y, int32_t width, int32_t height) {
    e.x = x, e.y = y, e.width = width, e.height = height;
    sprite_set_rect(sprite_of(e.h, 0), float(x), float(y), float(width), float(height));
}
UI_PLAIN_OPS(c_userinterface_image)

void userinterface_layerset_create(c_userinterface_simplelayerset& e) {
    header_init(e.h, UI_LAYERSET, nullptr, 0);
    e.images.clear();
}
c_userinterface_image& userinterface_layerset_add(c_userinterface_simplelayerset& e, int32_t x, int32_t y,
                                                  int32_t width, int32_t height, int32_t texture, int32_t u,
                                                  int32_t v, int32_t texture_size, uint8_t blend) {
    e.images.push_back(std::make_unique<c_userinterface_image>());
    c_userinterface_image& image = *e.images.back();
    userinterface_image_create(image, x, y, width, height, texture, u, v, texture_size, blend);
    image.h.parent = &e;
    if (e.h.visible) userinterface_show(image);
    return image;
}
void userinterface_show(c_userinterface_simplelayerset& e) {
    set_visible(e.h, true);
    for (auto& i : e.images)
        userinterface_show(*i);
}
void userinterface_hide(c_userinterface_simplelayerset& e) {
    set_visible(e.h, false);
    for (auto& i : e.images)
        userinterface_hide(*i);
}
void userinterface_draw(c_userinterface_simplelayerset& e) {
    if (!e.h.visible) return;
    for (auto& i : e.images)
        userinterface_draw(*i);
}
void userinterface_free(c_userinterface_simplelayerset& e) {
    for (auto& i : e.images)
        userinterface_free(*i);
    e.images.clear();
    free_header(e.h);
}

// [SECTION] 109 animated image ----------------------------------------------------------------

namespace {
void animimage_show_frame(c_userinterface_animimage& e) {
    s_animation_frame f{};
    if (!animation_frame(e.slot, e.frame, f)) return;
    sprite_set_source(sprite_of(e.h, 0), SKIN_SIZE, float(f.u), float(f.v), float(e.width), float(e.height));
}
} // namespace

void userinterface_animimage_create(c_userinterface_animimage& e, int32_t id, int32_t x, int32_t y,
                                    int32_t width, int32_t height, int32_t texture, int32_t delay,
                                    int32_t repeat_count, bool loop, ui_proc proc, intptr_t user) {
    header_init(e.h, UI_ANIMIMAGE, proc, user);
    e.x = x, e.y = y, e.width = width, e.height = height, e.id = id;
    // Identifiers 1001-1009 live in data entries 7-15.
    e.slot = id >= 1001 && id <= 1009 ? animation_load(id - 994, id) : -1;
    e.delay = std::max(1, delay);
    e.repeat_count = repeat_count;
    e.loop = loop;
    add_sprite(e.h, texture, x, y, width, height, 0, 0);
    userinterface_animimage_restart(e);
}
void userinterface_animimage_restart(c_userinterface_animimage& e) {
    e.frame = e.steps = e.repeats = 0;
    e.playing = true;
    animimage_show_frame(e);
}
void userinterface_animimage_set_frame(c_userinterface_animimage& e, int32_t frame) {
    e.frame = frame;
    e.steps = 0;
    e.playing = false;
    animimage_show_frame(e);
}
void userinterface_animimage_move(c_userinterface_animimage& e, int32_t x, int32_t y) {
    e.x = x, e.y = y;
    sprite_set_rect(sprite_of(e.h, 0), float(x), float(y), float(e.width), float(e.height));
}
void userinterface_show(c_userinterface_animimage& e) {
    set_visible(e.h, true);
}
void userinterface_hide(c_userinterface_animimage& e) {
    set_visible(e.h, false);
}
void userinterface_draw(c_userinterface_animimage& e) {
    if (!e.h.visible || e.slot < 0) return;
    drawable_draw(e.h.parts);
    if (!e.playing || ++e.steps < e.delay) return;
    e.steps = 0;
    s_animation_header a{};
    animation_header(e.slot, a);
    if (e.frame + 1 < a.frame_count) {
        e.frame++;
    } else if (!e.loop && ++e.repeats >= e.repeat_count) {
        e.playing = false; // stays on its last frame
        report(e.h, UI_GROUP_ANIMIMAGE, UI_EVENT_END);
        return;
    } else {
        e.frame = 0;
    }
    animimage_show_frame(e);
}
void userinterface_free(c_userinterface_animimage& e) {
    free_header(e.h);
}

// [SECTION] 110 gauge -------------------------------------------------------------------------

void userinterface_gauge_create(c_userinterface_gauge& e, int32_t x, int32_t y, uint8_t style) {
    header_init(e.h, UI_GAUGE, nullptr, 0);
    e.x = x, e.y = y, e.style = style > 2 ? 0 : style;
    if (e.style == 0) {
        add_sprite(e.h, s_ui.res.skin, x, y, 226, 15, 212, 74);
        add_sprite(e.h, s_ui.res.skin, x + 8, y + 4, 2, 7, 440, 75);
    } else {
        add_sprite(e.h, s_ui.res.skin, x, y, 128, 15, 1, 496);
        add_sprite(e.h, s_ui.res.skin, x + 8, y + 4, 2, 7, 444, 75);
        add_sprite(e.h, s_ui.res.skin, x + 40, y, 16, 15, e.style == 1 ? 118 : 134, 173);
    }
    userinterface_gauge_set(e, 0, 1);
}
void userinterface_gauge_set(c_userinterface_gauge& e, double done, double total) {
    double p = done / total * 100.0;
    if (std::isnan(p)) p = 0;
    e.percent = std::clamp(p, 0.0, 100.0);
    e.full = e.percent == 100.0;
    s_graphic_sprite& fill = sprite_of(e.h, 1);
    if (e.style == 2) sprite_set_source(fill, SKIN_SIZE, e.full ? 448.0f : 440.0f, 75, 2, 7);
    sprite_set_rect(fill, float(e.x + 8), float(e.y + 4), float(userinterface_gauge_fill_width(e)), 7);
}
int32_t userinterface_gauge_fill_width(const c_userinterface_gauge& e) {
    return round_even((e.style == 0 ? 210.0 : 112.0) * e.percent / 100.0);
}
UI_PLAIN_OPS(c_userinterface_gauge)

// [SECTION] 111 window frame ------------------------------------------------------------------

namespace {

struct s_frame_look {
    int32_t b;
    int32_t tl[2], tr[2], bl[2], br[2], top[2], bottom[2], left[2], right[2], fill[2];
};
const s_frame_look frame_looks[4] = {
    {18, {2, 89}, {22, 89}, {2, 109}, {22, 109}, {43, 89}, {43, 109}, {2, 130}, {22, 130}, {114, 89}},
    {23, {2, 201}, {27, 201}, {2, 226}, {27, 226}, {53, 201}, {53, 226}, {2, 252}, {27, 252}, {53, 252}},
    {18, {2, 338}, {22, 338}, {2, 358}, {22, 358}, {43, 338}, {43, 358}, {2, 379}, {22, 379}, {53, 252}},
    {21,
     {442, 305},
     {465, 305},
     {442, 328},
     {465, 328},
     {442, 352},
     {442, 375},
     {442, 399},
     {465, 399},
     {371, 305}},
};
constexpr int32_t TILE = 68;

void frame_piece(c_userinterface_frame& e, int32_t x, int32_t y, int32_t w, int32_t h, const int32_t* src) {
    if (w <= 0 || h <= 0) return;
    e.pieces.emplace_back();
    // A shortened tile shows the upper left part of its region.
    sprite_setup(e.pieces.back(), s_ui.res.skin, float(x), float(y), float(w), float(h), float(src[0]),
                 float(src[1]), SKIN_SIZE, uint32_t(e.alpha) << 24 | 0xFFFFFFu);
}

void frame_build(c_userinterface_frame& e) {
    const s_frame_look& L = frame_looks[e.look];
    int32_t b = L.b, x = e.x, y = e.y, W = e.width, H = e.height;
    e.pieces.clear();
    if (e.look != UI_FRAME_PANEL || e.body) {
        bool first_row = true;
        for (int32_t ry = y + b; ry < y + H - b; ry += TILE, first_row = false) {
            int32_t rh = std::min(TILE, y + H - b - ry);
            frame_piece(e, x, ry, b, rh, L.left);
            frame_piece(e, x + W - b, ry, b, rh, L.right);
            for (int32_t cx = x + b; cx < x + W - b; cx += TILE) {
                int32_t cw = std::min(TILE, x + W - b - cx);
                if (first_row) {
                    frame_piece(e, cx, y, cw, b, L.top);
                    frame_piece(e, cx, y + H - b, cw, b, L.bottom);
                }
                frame_piece(e, cx, ry, cw, rh, L.fill);
            }
        }
        frame_piece(e, x, y, b, b, L.tl);
        frame_piece(e, x + W - b, y, b, b, L.tr);
        frame_piece(e, x, y + H - b, b, b, L.bl);
        frame_piece(e, x + W - b, y + H - b, b, b, L.br);
    }
    if (e.look == UI_FRAME_BUBBLE) {
        static const int32_t tab[2] = {86, 130};
        if (W > 2 * b + 18) frame_piece(e, x + b - 5, y + 1, 23, 8, tab);
        static const int32_t tails[4][2] = {{43, 130}, {64, 130}, {43, 151}, {64, 151}};
        if (e.tail_look >= 0 && e.tail_look <= 3 && e.tail_offset + 19 < W - b)
            frame_piece(e, x + e.tail_offset, e.tail_look <= 1 ? y + H - 12 : y - 15, 19, 19,
                        tails[e.tail_look]);
    } else if (e.look == UI_FRAME_PANEL && e.title_bar) {
        static const int32_t left[2] = {2, 323}, middle[2] = {22, 323}, right[2] = {92, 323};
        frame_piece(e, x, y - 4, b, 12, left);
        frame_piece(e, x + W - b, y - 4, b, 12, right);
        for (int32_t cx = x + b; cx < x + W - b; cx += TILE)
            frame_piece(e, cx, y - 4, std::min(TILE, x + W - b - cx), 12, middle);
    }
    if (!e.h.parts.parts.empty()) {
        text_set_position(text_of(e.h, 0), float(x + 13), float(y + (e.look == UI_FRAME_PANEL ? -10 : -8)));
        text_set_alpha(text_of(e.h, 0), e.alpha);
        drawable_update_text(e.h.parts, 0);
    }
}

// Steps of the frame's own animations (they change no parts: the frame rebuilds its pieces).
void frame_object_proc(uint8_t kind, uint8_t code, intptr_t user, uint8_t) {
    c_userinterface_frame& e = *reinterpret_cast<c_userinterface_frame*>(user);
    if (code == OBJECT_STEP) {
        const s_object_params* p = object_current_params();
        if (!p) return;
        if (kind == OBJECT_FADE) {
            userinterface_frame_set_alpha(e, uint8_t(std::clamp(p->current, 0, 255)));
            return;
        }
        e.x = p->x, e.y = p->y;
        if (kind == OBJECT_RESIZE) e.width = p->width, e.height = p->height;
        frame_build(e);
        return;
    }
    if (code == OBJECT_END) e.object = -1;
    element_adapter(kind, code, reinterpret_cast<intptr_t>(&e.h), 1);
}

void frame_stop(c_userinterface_frame& e) {
    object_free(e.object);
    e.object = -1;
}

} // namespace

void userinterface_frame_create(c_userinterface_frame& e, uint8_t look, int32_t x, int32_t y, int32_t width,
                                int32_t height, const std::string& title, bool body, bool title_bar) {
    header_init(e.h, UI_FRAME, nullptr, 0);
    e.look = look > 3 ? uint8_t(UI_FRAME_TITLED) : look;
    const s_frame_look& L = frame_looks[e.look];
    e.x = x, e.y = y, e.width = width, e.height = height;
    e.corner_w = e.corner_h = e.side_w = e.edge_h = L.b;
    e.side_tile_h = e.edge_tile_w = e.fill_w = e.fill_h = TILE;
    e.alpha = 0;
    e.body = body;
    e.title_bar = title_bar;
    e.tail_look = -1;
    e.tail_offset = 0;
    e.object = -1;
    if (e.look == UI_FRAME_TITLED || (e.look == UI_FRAME_PANEL && title_bar))
        add_text(e.h, title, x + 13, y - 8, 0x00FFFFFFu, UI_FONT_BOLD);
    frame_build(e);
}
void userinterface_frame_set_title(c_userinterface_frame& e, const std::string& title) {
    if (!e.h.parts.parts.empty()) set_text(e.h, 0, title);
}
void userinterface_frame_set_tail(c_userinterface_frame& e, int32_t look, int32_t offset) {
    e.tail_look = look;
    e.tail_offset = offset;
    frame_build(e);
}
void userinterface_frame_set_alpha(c_userinterface_frame& e, uint8_t alpha) {
    e.alpha = alpha;
    for (s_graphic_sprite& s : e.pieces)
        sprite_set_alpha(s, alpha);
    if (!e.h.parts.parts.empty()) {
        text_set_alpha(text_of(e.h, 0), alpha);
        drawable_update_text(e.h.parts, 0);
    }
}
void userinterface_frame_move(c_userinterface_frame& e, bool animated, int32_t x, int32_t y, int32_t speed) {
    frame_stop(e);
    if (!animated) {
        e.x = x, e.y = y;
        frame_build(e);
        return;
    }
    e.object = object_create_move(e.h.parts.key, true, true, 1, nullptr, 0, 0, false, e.width, e.height, e.x,
                                  e.y, x, y, speed, frame_object_proc, reinterpret_cast<intptr_t>(&e));
    object_set_running(e.object, true);
}
void userinterface_frame_resize(c_userinterface_frame& e, bool animated, int32_t width, int32_t height,
                                int32_t anchor, int32_t speed) {
    frame_stop(e);
    if (!animated) {
        if (anchor == 2 || anchor == 3) e.x += e.width - width;
        if (anchor == 1 || anchor == 3) e.y += e.height - height;
        e.width = width, e.height = height;
        frame_build(e);
        return;
    }
    e.object =
        object_create_resize(e.h.parts.key, true, true, 1, nullptr, 0, 0, anchor, e.x, e.y, e.width, e.height,
                             width, height, speed, frame_object_proc, reinterpret_cast<intptr_t>(&e));
    object_set_running(e.object, true);
}
void userinterface_frame_fade(c_userinterface_frame& e, bool animated, uint8_t from, uint8_t to,
                              int32_t step) {
    frame_stop(e);
    if (!animated) {
        userinterface_frame_set_alpha(e, to);
        return;
    }
    userinterface_frame_set_alpha(e, from);
    e.object = object_create_fade(e.h.parts.key, true, true, 1, nullptr, 0, 0, false, from, to, step, -1,
                                  frame_object_proc, reinterpret_cast<intptr_t>(&e));
    object_set_running(e.object, true);
}
void userinterface_show(c_userinterface_frame& e) {
    set_visible(e.h, true);
}
void userinterface_hide(c_userinterface_frame& e) {
    set_visible(e.h, false);
}
void userinterface_draw(c_userinterface_frame& e) {
    if (!e.h.visible) return;
    for (const s_graphic_sprite& s : e.pieces)
        push(s);
    drawable_draw(e.h.parts); // the title, last
}
void userinterface_free(c_userinterface_frame& e) {
    frame_stop(e);
    e.pieces.clear();
    free_header(e.h);
}

// [SECTION] 112 separator, 113 three-state picture ---------------------------------------------

void userinterface_separator_create(c_userinterface_separator& e, int32_t x, int32_t y, int32_t width) {
    header_init(e.h, UI_SEPARATOR, nullptr, 0);
    e.x = x, e.y = y, e.width = width;
    add_sprite(e.h, s_ui.res.skin, x, y, 3, 3, 43, 192);
    int32_t body = drawable_add_part(e.h.parts, PART_SPRITE);
    stretch(sprite_of(e.h, body), x + 3, y, std::max(0, width - 3), 3, 48, 192, 32, 3);
}
UI_PLAIN_OPS(c_userinterface_separator)

void userinterface_tristate_create(c_userinterface_tristate& e, int32_t x, int32_t y) {
    header_init(e.h, UI_TRISTATE, nullptr, 0);
    e.x = x, e.y = y, e.state = 0;
    for (int32_t i = 0; i < 3; i++)
        add_sprite(e.h, s_ui.res.skin, x, y, 100, 100, 185 + 102 * i, 91);
}
void userinterface_tristate_set(c_userinterface_tristate& e, int32_t state) {
    e.state = std::clamp(state, 0, 2);
}
void userinterface_show(c_userinterface_tristate& e) {
    set_visible(e.h, true);
}
void userinterface_hide(c_userinterface_tristate& e) {
    set_visible(e.h, false);
}
void userinterface_draw(c_userinterface_tristate& e) {
    if (e.h.visible) push(sprite_of(e.h, e.state));
}
void userinterface_free(c_userinterface_tristate& e) {
    free_header(e.h);
}

// [SECTION] 114 scroll bar --------------------------------------------------------------------

namespace {

void scrollbar_place_thumb(c_userinterface_scrollbar& e) {
    sprite_set_rect(sprite_of(e.h, 1), float(e.x), float(userinterface_scrollbar_thumb_y(e)), 20, 20);
    sprite_set_source(sprite_of(e.h, 1), SKIN_SIZE, 462, e.dragging ? 245.0f : 201.0f, 20, 20);
}

void scrollbar_button_proc(uint8_t, uint8_t code, intptr_t user) {
    c_userinterface_imagebutton& b = *reinterpret_cast<c_userinterface_imagebutton*>(user);
    c_userinterface_scrollbar& e = *static_cast<c_userinterface_scrollbar*>(b.h.parent);
    if (code == UI_EVENT_CLICK)
        report(e.h, UI_GROUP_INPUT, b.h.tag == 1 ? UI_EVENT_SCROLL_UP : UI_EVENT_SCROLL_DOWN);
}

void scrollbar_track_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_scrollbar& e = *reinterpret_cast<c_userinterface_scrollbar*>(user);
    uint8_t ev = map_event(kind, code, param);
    if (ev == UI_EVENT_PRESS) {
        int32_t mx, my;
        controls_mouse_position(mx, my);
        int32_t thumb = userinterface_scrollbar_thumb_y(e);
        if (my >= thumb && my <= thumb + 20) {
            e.dragging = true;
            e.drag_dy = my - thumb;
            scrollbar_place_thumb(e);
        } else {
            userinterface_scrollbar_set(e, e.position + (my < thumb ? -0.2 : 0.2));
            report(e.h, UI_GROUP_INPUT, UI_EVENT_SCROLL_MOVED);
        }
    } else if (ev == UI_EVENT_CLICK || ev == UI_EVENT_LEAVE) {
        e.dragging = false;
        scrollbar_place_thumb(e);
    }
}

} // namespace

void userinterface_scrollbar_create(c_userinterface_scrollbar& e, int32_t x, int32_t y, int32_t height,
                                    ui_proc proc, intptr_t user) {
    header_init(e.h, UI_SCROLLBAR, proc, user);
    e.x = x, e.y = y, e.height = height, e.position = 0, e.dragging = false, e.drag_dy = 0;
    int32_t track = drawable_add_part(e.h.parts, PART_SPRITE);
    stretch(sprite_of(e.h, track), x + 9, y + 25, 2, std::max(0, height - 50), 485, 201, 2, 10);
    add_sprite(e.h, s_ui.res.skin, x, y + 22, 20, 20, 462, 201);
    int32_t skin = s_ui.res.skin;
    uint8_t layer = s_ui.layer;
    s_ui.layer = e.h.layer;
    userinterface_imagebutton_create(e.up, x, y, 20, 22, skin, 416, 201, 416, 225, 416, 249,
                                     scrollbar_button_proc, reinterpret_cast<intptr_t>(&e.up));
    userinterface_imagebutton_create(e.down, x, y + height - 22, 20, 22, skin, 439, 201, 439, 225, 439, 249,
                                     scrollbar_button_proc, reinterpret_cast<intptr_t>(&e.down));
    s_ui.layer = layer;
    e.up.h.parent = e.down.h.parent = &e;
    e.up.h.tag = 1;
    e.down.h.tag = 2;
    region(e.h, x, y + 25, 20, std::max(0, height - 50), scrollbar_track_proc, reinterpret_cast<intptr_t>(&e),
           e.track);
    scrollbar_place_thumb(e);
}
int32_t userinterface_scrollbar_thumb_y(const c_userinterface_scrollbar& e) {
    return e.y + 22 + round_even((e.height - 44 - 20) * e.position);
}
void userinterface_scrollbar_set(c_userinterface_scrollbar& e, double position) {
    e.position = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    scrollbar_place_thumb(e);
}
void userinterface_scrollbar_set_enabled(c_userinterface_scrollbar& e, bool enabled) {
    userinterface_imagebutton_set_enabled(e.up, enabled);
    userinterface_imagebutton_set_enabled(e.down, enabled);
    region_enable(e.track, enabled && e.h.visible);
}
void userinterface_show(c_userinterface_scrollbar& e) {
    set_visible(e.h, true);
    userinterface_show(e.up);
    userinterface_show(e.down);
    region_enable(e.track, true);
}
void userinterface_hide(c_userinterface_scrollbar& e) {
    set_visible(e.h, false);
    userinterface_hide(e.up);
    userinterface_hide(e.down);
    region_enable(e.track, false);
    e.dragging = false;
}
void userinterface_draw(c_userinterface_scrollbar& e) {
    if (!e.h.visible) return;
    if (e.dragging) {
        // The held thumb follows the pointer within the track.
        int32_t mx, my;
        controls_mouse_position(mx, my);
        int32_t range = e.height - 64;
        double p = range > 0 ? double(my - e.drag_dy - (e.y + 22)) / range : 0.0;
        p = std::clamp(p, 0.0, 1.0);
        if (p != e.position) {
            userinterface_scrollbar_set(e, p);
            report(e.h, UI_GROUP_INPUT, UI_EVENT_SCROLL_MOVED);
        }
    }
    drawable_draw(e.h.parts);
    userinterface_draw(e.up);
    userinterface_draw(e.down);
}
void userinterface_free(c_userinterface_scrollbar& e) {
    userinterface_free(e.up);
    userinterface_free(e.down);
    delete_region(e.track);
    free_header(e.h);
}

// [SECTION] 115 chat pane ---------------------------------------------------------------------

void userinterface_chat_create(c_userinterface_chat& e, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint8_t lines) {
    header_init(e.h, UI_CHAT, nullptr, 0);
    e.x = x, e.y = y, e.width = width, e.height = height, e.lines_shown = lines;
    e.first = 0, e.newest = 0, e.redraw = 0;
    e.lines.clear();
    e.wrap_margin = userinterface_text_width(UI_FONT_CHAT, "ii");
    for (int32_t i = 0; i < lines; i++)
        add_text(e.h, "", x, y + 15 * i, WHITE, UI_FONT_CHAT);
}

uint32_t userinterface_chat_colour(uint8_t colour_kind) {
    switch (colour_kind) {
    case 1:
        return 0xFF3333;
    case 2:
        return 0x00EE00;
    case 3:
        return 0xFFFF00;
    case 4:
        return 0x66AAFF;
    case 5:
    case 8:
        return 0xF7AF2A;
    case 6:
        return 0xFF91FF;
    case 7:
        return 0xBBBBBB;
    default:
        return 0xFFFFFF;
    }
}

namespace {
double chat_position(const c_userinterface_chat& e) {
    int32_t span = int32_t(e.lines.size()) - e.lines_shown;
    return span > 0 ? double(e.first) / span : 0.0;
}
} // namespace

bool userinterface_chat_add(c_userinterface_chat& e, const std::string& message, uint8_t colour_kind) {
    return userinterface_chat_add_text(e, "[" + utils_time_text(':') + "] " + message,
                                       userinterface_chat_colour(colour_kind));
}

bool userinterface_chat_add_text(c_userinterface_chat& e, const std::string& text, uint32_t colour) {
    if (userinterface_text_width(UI_FONT_CHAT, text.c_str()) <= e.width) {
        e.lines.push_back({utils_trim(text), colour});
    } else {
        // Refilled at spaces; a single word wider than the pane keeps a line of its own.
        int32_t room = e.width - e.wrap_margin;
        std::string line;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(start, end - start);
            start = end + 1;
            if (word.empty()) continue;
            if (line.empty())
                line = word + " ";
            else if (userinterface_text_width(UI_FONT_CHAT, (line + word).c_str()) <= room)
                line += word + " ";
            else {
                e.lines.push_back({utils_trim(line), colour});
                line = word + " ";
            }
        }
        if (!line.empty()) e.lines.push_back({utils_trim(line), colour});
    }
    e.newest = std::max(0, int32_t(e.lines.size()) - 1);
    e.first = std::max(0, int32_t(e.lines.size()) - e.lines_shown);
    e.redraw = 1;
    return int32_t(e.lines.size()) > e.lines_shown;
}

double userinterface_chat_scroll_up(c_userinterface_chat& e) {
    if (e.first > 0) {
        e.first--;
        e.redraw = 1;
    }
    return chat_position(e);
}
double userinterface_chat_scroll_down(c_userinterface_chat& e) {
    if (e.first < int32_t(e.lines.size()) - e.lines_shown) {
        e.first++;
        e.redraw = 1;
    }
    return chat_position(e);
}
double userinterface_chat_scroll_to(c_userinterface_chat& e, double fraction) {
    int32_t span = int32_t(e.lines.size()) - e.lines_shown;
    if (span > 0) {
        e.first = std::clamp(round_even(std::clamp(fraction, 0.0, 1.0) * span), 0, span);
        e.redraw = 1;
    }
    return chat_position(e);
}
void userinterface_chat_clear(c_userinterface_chat& e) {
    e.lines.clear();
    e.first = 0;
    e.newest = 0;
    for (size_t i = 0; i < e.h.parts.parts.size(); i++)
        set_text(e.h, int32_t(i), "");
    e.redraw = 0;
}
void userinterface_show(c_userinterface_chat& e) {
    set_visible(e.h, true);
}
void userinterface_hide(c_userinterface_chat& e) {
    set_visible(e.h, false);
}
void userinterface_draw(c_userinterface_chat& e) {
    if (!e.h.visible) return;
    if (e.redraw) {
        for (int32_t i = 0; i < e.lines_shown; i++) {
            size_t n = size_t(e.first + i);
            if (n >= e.lines.size()) continue;
            s_text_record& t = text_of(e.h, i);
            t.g.colour = 0xFF000000u | e.lines[n].colour;
            text_set_position(t, float(e.x), float(e.y + 15 * i));
            text_set_string(t, e.lines[n].text);
            drawable_update_text(e.h.parts, i);
        }
        e.redraw = 0;
    }
    drawable_draw(e.h.parts);
}
void userinterface_free(c_userinterface_chat& e) {
    e.lines.clear();
    free_header(e.h);
}

// [SECTION] 116 list --------------------------------------------------------------------------

namespace {

bool list_row_has_item(const c_userinterface_list& e, int32_t row) {
    return row >= 0 && e.first + row <= e.last && e.first + row < int32_t(e.items.size());
}

int32_t list_item_at(const c_userinterface_list& e, int32_t row) {
    return list_row_has_item(e, row) ? e.items[size_t(e.first + row)] : 0;
}

void list_notify(c_userinterface_list& e, uint8_t code, int32_t row) {
    if (e.row_proc)
        e.row_proc(UI_GROUP_INPUT, code, row, e.h.user, nullptr, nullptr, -1, list_item_at(e, row));
}

double list_position(const c_userinterface_list& e) {
    int32_t span = int32_t(e.items.size()) - e.rows;
    return span > 0 ? double(e.first) / span : 0.0;
}

void list_row_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    s_userinterface_listrow& r = *reinterpret_cast<s_userinterface_listrow*>(user);
    c_userinterface_list& e = *r.list;
    if (!e.h.visible || !list_row_has_item(e, r.row)) {
        if (code == CONTROL_LEAVE && r.row == e.hovered) e.hovered = -1;
        return;
    }
    uint8_t ev = map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER) {
        int32_t hl = 2 * e.rows;
        sprite_set_rect(sprite_of(e.h, hl), float(e.x), float(e.y + 18 * r.row + 2), float(e.width), 16);
        e.selected = e.hovered = r.row;
        list_notify(e, UI_EVENT_ENTER, r.row);
    } else if (ev == UI_EVENT_LEAVE) {
        if (r.row == e.selected) e.hovered = -1;
    } else if (ev == UI_EVENT_PRESS || ev == UI_EVENT_RIGHT_PRESS) {
        list_notify(e, UI_EVENT_PRESS, e.selected);
    } else if (ev == UI_EVENT_CLICK || ev == UI_EVENT_RIGHT_RELEASE) {
        list_notify(e, UI_EVENT_CLICK, e.selected);
    }
}

// A view that starts beyond the last item shows the last items again and drops the selection.
void list_check_view(c_userinterface_list& e) {
    if (e.first > e.last && e.first > 0) {
        e.first = std::max(0, int32_t(e.items.size()) - e.rows);
        e.selected = e.hovered = -1;
    }
}

} // namespace

void userinterface_list_create(c_userinterface_list& e, int32_t x, int32_t y, int32_t width, uint8_t rows,
                               uint32_t highlight, ui_list_proc proc, intptr_t user) {
    header_init(e.h, UI_LIST, nullptr, user);
    e.x = x, e.y = y, e.width = width, e.height = 18 * rows, e.rows = rows;
    e.selected = e.hovered = -1;
    e.first = 0, e.last = -1, e.redraw = 0;
    e.items.clear();
    e.row_proc = proc;
    e.row_refs.assign(rows, {});
    e.regions.assign(rows, CONTROL_NONE);
    for (int32_t j = 0; j < rows; j++) {
        add_sprite(e.h, -1, x, y + 18 * j, 0, 0, 0, 0, SKIN_SIZE, 0);
        add_text(e.h, "", x, y, WHITE, UI_FONT_NORMAL);
        e.row_refs[size_t(j)] = {&e, j};
        region(e.h, x - 5, y + 18 * j, width + 5, 16, list_row_proc,
               reinterpret_cast<intptr_t>(&e.row_refs[size_t(j)]), e.regions[size_t(j)]);
    }
    add_sprite(e.h, -1, x, y + 2, width, 16, 0, 0, SKIN_SIZE, 85u << 24 | (highlight & 0xFFFFFFu));
}
bool userinterface_list_add(c_userinterface_list& e, int32_t item) {
    e.items.push_back(item);
    e.last = int32_t(e.items.size()) - 1;
    e.redraw = 1;
    return int32_t(e.items.size()) > e.rows;
}
void userinterface_list_clear(c_userinterface_list& e) {
    e.items.clear();
    e.last = -1;
    e.selected = e.hovered = -1;
    e.first = 0;
    for (int32_t j = 0; j < e.rows; j++)
        set_text(e.h, 2 * j + 1, "");
}
int32_t userinterface_list_selected_item(const c_userinterface_list& e) {
    return e.selected >= 0 && list_row_has_item(e, e.selected) ? e.first + e.selected : -1;
}
double userinterface_list_scroll_up(c_userinterface_list& e) {
    if (e.first > 0) e.first--;
    return list_position(e);
}
double userinterface_list_scroll_down(c_userinterface_list& e) {
    if (e.first < int32_t(e.items.size()) - e.rows) e.first++;
    return list_position(e);
}
double userinterface_list_scroll_to(c_userinterface_list& e, double fraction) {
    int32_t span = int32_t(e.items.size()) - e.rows;
    if (span > 0) e.first = std::clamp(round_even(std::clamp(fraction, 0.0, 1.0) * span), 0, span);
    list_check_view(e);
    return list_position(e);
}
void userinterface_show(c_userinterface_list& e) {
    set_visible(e.h, true);
    for (s_control_ref r : e.regions)
        region_enable(r, true);
}
void userinterface_hide(c_userinterface_list& e) {
    set_visible(e.h, false);
    for (s_control_ref r : e.regions)
        region_enable(r, false);
    e.hovered = -1;
}
void userinterface_draw(c_userinterface_list& e) {
    if (!e.h.visible) return;
    list_check_view(e);
    for (int32_t i = 0; i < e.rows; i++) {
        if (!list_row_has_item(e, i)) continue;
        s_drawable_part& sp = e.h.parts.parts[size_t(2 * i)];
        s_drawable_part& tp = e.h.parts.parts[size_t(2 * i + 1)];
        if (e.row_proc)
            e.row_proc(UI_GROUP_INPUT, UI_EVENT_LIST_DRAW_ROW, i, e.h.user, &sp.sprite, &tp.text, tp.handle,
                       e.items[size_t(e.first + i)]);
        push(sp.sprite);
        graphic_renderer2D_push_text(s_graphics.renderer, tp.handle);
    }
    if (e.hovered >= 0 && list_row_has_item(e, e.hovered)) push(sprite_of(e.h, 2 * e.rows));
}
void userinterface_free(c_userinterface_list& e) {
    for (s_control_ref& r : e.regions)
        delete_region(r);
    e.items.clear();
    free_header(e.h);
}

// [SECTION] 117 menu --------------------------------------------------------------------------

namespace {

void menu_item_proc(uint8_t group, uint8_t code, intptr_t user) {
    s_userinterface_menuitem& item = *reinterpret_cast<s_userinterface_menuitem*>(user);
    c_userinterface_menu& m = *item.menu;
    if (m.item_proc) m.item_proc(group, code, item.position, m.h.user);
}

void menu_layout(c_userinterface_menu& e) {
    int32_t c = 0;
    for (int32_t i = 0; i < e.count; i++) {
        if (!e.shown[size_t(i)]) continue;
        s_userinterface_menuitem& it = e.items[size_t(i)];
        int32_t y = e.y + e.spacing * c;
        if (it.has_icon) {
            sprite_set_rect(it.icon, float(e.x), float(y + 1), 18, 18);
            userinterface_textbutton_move(it.button, e.x + 20, y);
        } else {
            userinterface_textbutton_move(it.button, e.x, y);
        }
        c++;
    }
    e.laid_x = e.x, e.laid_y = e.y;
    e.dirty = false;
}

} // namespace

void userinterface_menu_create(c_userinterface_menu& e, int32_t x, int32_t y, uint8_t max_items,
                               int32_t spacing, uint8_t item_layer, ui_menu_proc proc, intptr_t user) {
    header_init(e.h, UI_MENU, nullptr, user);
    e.x = x, e.y = y, e.width = 0, e.height = 0;
    e.max_items = max_items;
    e.count = 0;
    e.spacing = spacing;
    e.items = std::make_unique<s_userinterface_menuitem[]>(max_items);
    e.shown.assign(max_items, 0);
    e.item_layer = item_layer;
    e.alpha = 255;
    e.item_proc = proc;
    e.dirty = true;
    for (int32_t i = 0; i < max_items; i++) {
        e.items[size_t(i)].menu = &e;
        e.items[size_t(i)].position = i;
    }
}
int32_t userinterface_menu_add(c_userinterface_menu& e, const std::string& text, int32_t font,
                               uint32_t normal, uint32_t hover, uint32_t pressed, uint32_t disabled,
                               int32_t icon_texture, int32_t icon_texture_size, int32_t icon_u,
                               int32_t icon_v, int32_t icon_w, int32_t icon_h) {
    if (e.count >= e.max_items) return -1;
    int32_t pos = e.count++;
    s_userinterface_menuitem& it = e.items[size_t(pos)];
    uint8_t layer = s_ui.layer;
    s_ui.layer = e.item_layer;
    userinterface_textbutton_create(it.button, text, e.x, e.y, font, normal, hover, pressed, disabled,
                                    menu_item_proc, reinterpret_cast<intptr_t>(&it));
    s_ui.layer = layer;
    it.button.h.parent = &e;
    it.button.h.tag = pos;
    it.has_icon = icon_texture >= 0;
    it.icon_texture = icon_texture, it.icon_texture_size = icon_texture_size;
    it.icon_u = icon_u, it.icon_v = icon_v, it.icon_w = icon_w, it.icon_h = icon_h;
    sprite_setup(it.icon, icon_texture, float(e.x), float(e.y), float(icon_w), float(icon_h), float(icon_u),
                 float(icon_v), icon_texture_size, uint32_t(e.alpha) << 24 | 0xFFFFFFu);
    sprite_set_size(it.icon, 18, 18);
    e.shown[size_t(pos)] = 1;
    userinterface_textbutton_set_alpha(it.button, e.alpha);
    userinterface_textbutton_set_enabled(it.button, true);
    if (e.h.visible) userinterface_show(it.button);
    e.dirty = true;
    return pos;
}
void userinterface_menu_show_item(c_userinterface_menu& e, int32_t position, bool shown) {
    if (position < 0 || position >= e.count) return;
    s_userinterface_menuitem& it = e.items[size_t(position)];
    e.shown[size_t(position)] = shown;
    if (shown) {
        if (e.h.visible) userinterface_show(it.button);
    } else {
        userinterface_textbutton_set_enabled(it.button, false);
        userinterface_hide(it.button);
    }
    e.dirty = true;
}
void userinterface_menu_enable_item(c_userinterface_menu& e, int32_t position, bool enabled) {
    if (position < 0 || position >= e.count) return;
    userinterface_textbutton_set_enabled(e.items[size_t(position)].button, enabled);
}
void userinterface_menu_enable_all(c_userinterface_menu& e, bool enabled) {
    for (int32_t i = 0; i < e.count; i++)
        if (e.shown[size_t(i)]) userinterface_menu_enable_item(e, i, enabled);
}
void userinterface_menu_set_text(c_userinterface_menu& e, int32_t position, const std::string& text) {
    if (position < 0 || position >= e.count) return;
    userinterface_textbutton_set_text(e.items[size_t(position)].button, text);
}
void userinterface_menu_set_layer(c_userinterface_menu& e, uint8_t layer) {
    e.item_layer = layer;
    for (int32_t i = 0; i < e.count; i++) {
        e.items[size_t(i)].button.h.layer = layer;
        controls_set_layer(e.items[size_t(i)].button.control, layer);
    }
}
void userinterface_menu_set_alpha(c_userinterface_menu& e, uint8_t alpha) {
    if (alpha == e.alpha) return;
    e.alpha = alpha;
    for (int32_t i = 0; i < e.count; i++) {
        userinterface_textbutton_set_alpha(e.items[size_t(i)].button, alpha);
        sprite_set_alpha(e.items[size_t(i)].icon, alpha);
    }
}
void userinterface_menu_move(c_userinterface_menu& e, int32_t x, int32_t y) {
    e.x = x, e.y = y;
    e.dirty = true;
}
void userinterface_menu_size(const c_userinterface_menu& e, int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    for (int32_t i = 0; i < e.count; i++) {
        if (!e.shown[size_t(i)]) continue;
        const c_userinterface_textbutton& b = e.items[size_t(i)].button;
        width = std::max(width, graphic_renderer2D_get_textwidth(s_graphics.renderer, b.font,
                                                                 b.h.parts.parts[0].text.g.text));
        height += 20;
    }
    width += 20;
}
void userinterface_show(c_userinterface_menu& e) {
    set_visible(e.h, true);
    for (int32_t i = 0; i < e.count; i++)
        if (e.shown[size_t(i)]) userinterface_show(e.items[size_t(i)].button);
}
void userinterface_hide(c_userinterface_menu& e) {
    set_visible(e.h, false);
    for (int32_t i = 0; i < e.count; i++)
        userinterface_hide(e.items[size_t(i)].button);
}
void userinterface_draw(c_userinterface_menu& e) {
    if (!e.h.visible) return;
    if (e.dirty || e.laid_x != e.x || e.laid_y != e.y) menu_layout(e);
    for (int32_t i = 0; i < e.count; i++) {
        if (!e.shown[size_t(i)]) continue;
        s_userinterface_menuitem& it = e.items[size_t(i)];
        if (it.has_icon) push(it.icon);
        userinterface_draw(it.button);
    }
}
void userinterface_free(c_userinterface_menu& e) {
    for (int32_t i = 0; i < e.count; i++)
        userinterface_free(e.items[size_t(i)].button);
    e.count = 0;
    e.items.reset();
    e.shown.clear();
    free_header(e.h);
}

// [SECTION] 118 card grid ---------------------------------------------------------------------

namespace {

void grid_notify(c_userinterface_cardsgrid& e, uint8_t code, const s_userinterface_gridcell& c) {
    if (e.cell_proc) e.cell_proc(UI_GROUP_INPUT, code, c.number, e.h.user, c.count);
}

void grid_cell_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    s_userinterface_gridcell& c = *reinterpret_cast<s_userinterface_gridcell*>(user);
    c_userinterface_cardsgrid& e = *c.grid;
    if (!e.h.visible) return;
    uint8_t ev = map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER) {
        if (c.number == e.hovered) return;
        e.hovered = c.number;
        sprite_set_rect(sprite_of(e.h, 0), float(e.x + c.dx), float(e.y + c.dy), 28, 28);
        e.blink = object_restart(e.blink);
        grid_notify(e, UI_EVENT_ENTER, c);
    } else if (ev >= UI_EVENT_PRESS && ev <= UI_EVENT_RIGHT_RELEASE && e.hovered >= 1) {
        grid_notify(e, ev, e.cells[size_t(e.hovered - 1)]);
    }
}

void grid_set_digits(c_userinterface_cardsgrid& e, s_userinterface_gridcell& c) {
    int32_t n = std::min(c.count, 999); // three digits at most
    int32_t cx = e.x + c.dx, cy = e.y + c.dy;
    c.digit_count = n < 2 ? 0 : n < 10 ? 1 : n < 100 ? 2 : 3;
    static const int32_t offsets[3][3] = {{18, 0, 0}, {11, 18, 0}, {2, 11, 18}};
    int32_t digits[3] = {n / 100, n / 10 % 10, n % 10};
    for (int32_t i = 0; i < c.digit_count; i++) {
        int32_t d = digits[3 - c.digit_count + i];
        sprite_setup(c.digits[i], s_ui.res.skin, float(cx + offsets[c.digit_count - 1][i]), float(cy + 16), 9,
                     11, float(257 + 9 * d), 401, SKIN_SIZE, WHITE);
    }
}

} // namespace

void userinterface_cardsgrid_create(c_userinterface_cardsgrid& e, int32_t x, int32_t y, ui_grid_proc proc,
                                    intptr_t user) {
    header_init(e.h, UI_CARDSGRID, nullptr, user);
    e.x = x, e.y = y, e.width = 298, e.height = 298;
    e.layout = 0;
    e.cell_proc = proc;
    e.total_copies = e.types_owned = 0;
    e.hovered = 0;
    e.cells = std::make_unique<s_userinterface_gridcell[]>(100);
    for (int32_t k = 1; k <= 100; k++) {
        s_userinterface_gridcell& c = e.cells[size_t(k - 1)];
        c.grid = &e;
        c.number = k;
        c.dx = 30 * ((k - 1) / 10);
        c.dy = 30 * ((k - 1) % 10);
        c.count = 0;
        c.digit_count = 0;
        // No picture until the owner sets one.
        sprite_setup(c.sprite, s_ui.res.skin, float(x + c.dx), float(y + c.dy), 28, 28, 124, 414, SKIN_SIZE,
                     0x00FFFFFFu);
        region(e.h, x + c.dx, y + c.dy, 28, 28, grid_cell_proc, reinterpret_cast<intptr_t>(&c), c.region);
    }
    add_sprite(e.h, s_ui.res.skin, x, y, 28, 28, 93, 414);
    // The hover frame swings between bright and faint while a cell is pointed at.
    e.blink = object_create_fade(e.h.parts.key, false, false, 0, &e.h.parts.parts, 0, 1, true, 255, 96, 16,
                                 -1, nullptr, 0);
    object_set_running(e.blink, true);
}
void userinterface_cardsgrid_set_cell(c_userinterface_cardsgrid& e, int32_t cell, int32_t u, int32_t v) {
    if (cell < 1 || cell > 100) return;
    s_userinterface_gridcell& c = e.cells[size_t(cell - 1)];
    sprite_set_source(c.sprite, SKIN_SIZE, float(u), float(v), 28, 28);
    sprite_set_alpha(c.sprite, 255);
}
void userinterface_cardsgrid_add_copy(c_userinterface_cardsgrid& e, int32_t cell, int32_t value) {
    if (cell < 1 || cell > 100) return;
    s_userinterface_gridcell& c = e.cells[size_t(cell - 1)];
    c.copies.push_back(value);
    if (c.count++ == 0) e.types_owned++;
    e.total_copies++;
    grid_set_digits(e, c);
}
void userinterface_cardsgrid_clear(c_userinterface_cardsgrid& e) {
    for (int32_t k = 0; k < 100; k++) {
        s_userinterface_gridcell& c = e.cells[size_t(k)];
        c.copies.clear();
        c.count = 0;
        c.digit_count = 0;
        sprite_set_alpha(c.sprite, 0);
    }
    e.total_copies = e.types_owned = 0;
}
void userinterface_show(c_userinterface_cardsgrid& e) {
    set_visible(e.h, true);
    for (int32_t k = 0; k < 100; k++)
        region_enable(e.cells[size_t(k)].region, true);
}
void userinterface_hide(c_userinterface_cardsgrid& e) {
    set_visible(e.h, false);
    for (int32_t k = 0; k < 100; k++)
        region_enable(e.cells[size_t(k)].region, false);
    e.hovered = 0;
}
void userinterface_draw(c_userinterface_cardsgrid& e) {
    if (!e.h.visible) return;
    for (int32_t k = 0; k < 100; k++) {
        const s_userinterface_gridcell& c = e.cells[size_t(k)];
        push(c.sprite);
        for (int32_t i = 0; i < c.digit_count; i++)
            push(c.digits[i]);
    }
    if (e.hovered >= 1) push(sprite_of(e.h, 0));
}
void userinterface_free(c_userinterface_cardsgrid& e) {
    object_free(e.blink);
    e.blink = -1;
    if (e.cells)
        for (int32_t k = 0; k < 100; k++)
            delete_region(e.cells[size_t(k)].region);
    e.cells.reset();
    free_header(e.h);
}
