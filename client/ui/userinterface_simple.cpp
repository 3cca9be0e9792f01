// UserInterface, the simple kinds 101-113: backdrop, text label, image and text buttons, edit box,
// screen image and image, layer set, animated image, gauge, window frame, separator and three-state
// picture. Each is one drawable with at most a region or two; the window frame tiles its pieces
// from the skin. [SECTION] markers separate the kinds.
#include <algorithm>
#include <cmath>

#include "client/core/client.h"
#include "client/ui/animations.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface_internal.h"

// [SECTION] 101 backdrop ----------------------------------------------------------------------

void userinterface_backdrop_create(c_userinterface_backdrop& e, int32_t texture1, int32_t texture2) {
    // Two textures side by side cover the 640 by 480 screen: 500 pixels from the first and 140
    // from the second.
    ui_header_init(e.h, &e, UI_BACKDROP, nullptr, 0);
    ui_add_sprite(e.h, texture1, 0, 0, 500, 480, 1, 1);
    ui_add_sprite(e.h, texture2, 500, 0, 140, 480, 1, 1);
}

// [SECTION] 102 text label --------------------------------------------------------------------

void userinterface_label_create(c_userinterface_label& e, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t font) {
    ui_header_init(e.h, &e, UI_LABEL, nullptr, 0);
    e.x = x, e.y = y, e.width = width, e.height = height, e.font = font;
    // The text is part 0, which all the other label calls rely on. It reads TEXT until the owner
    // sets its own.
    ui_add_text(e.h, "TEXT", x, y, UI_WHITE, font);
}
void userinterface_label_set_text(c_userinterface_label& e, const std::string& text) {
    ui_set_text(e.h, 0, text);
}
// The reference leads to the string held by the part itself, so a caller that wants to keep the
// old text across a change has to copy it.
const std::string& userinterface_label_text(const c_userinterface_label& e) {
    return *e.h.parts.parts[0].text.string;
}
void userinterface_label_set_colour(c_userinterface_label& e, uint32_t rgb) {
    // The record is edited first and drawable_update_text called after, as for the other direct
    // edits of a text record.
    text_set_rgb(ui_text_of(e.h, 0), rgb);
    drawable_update_text(e.h.parts, 0);
}
void userinterface_label_move(c_userinterface_label& e, int32_t x, int32_t y) {
    e.x = x, e.y = y;
    text_set_position(ui_text_of(e.h, 0), float(x), float(y));
    drawable_update_text(e.h.parts, 0);
}

// [SECTION] 103 image button ------------------------------------------------------------------

namespace {

// States 0, 1 and 2 are normal, hover and pressed, in the order the create call fills u and v. The
// index is not checked here, so callers must stay within that range.
void imagebutton_show_state(c_userinterface_imagebutton& e, int32_t state) {
    e.state = state;
    sprite_set_source(ui_sprite_of(e.h, 0), SKIN_SIZE, float(e.u[state]), float(e.v[state]), float(e.width),
                      float(e.height));
}

// A click goes back to the hover picture, not the normal one, because the pointer is still on the
// button when it is released. Every mapped event is reported, including those that leave the
// picture alone.
void imagebutton_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_imagebutton& e = *reinterpret_cast<c_userinterface_imagebutton*>(user);
    if (!e.enabled || !e.h.visible) return;
    uint8_t ev = ui_map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER || ev == UI_EVENT_CLICK)
        imagebutton_show_state(e, 1);
    else if (ev == UI_EVENT_LEAVE)
        imagebutton_show_state(e, 0);
    else if (ev == UI_EVENT_PRESS)
        imagebutton_show_state(e, 2);
    // Reported after the picture has changed, so the owner's proc finds the button in its new
    // state.
    ui_report(e.h, UI_GROUP_INPUT, ev);
}

} // namespace

void userinterface_imagebutton_create(c_userinterface_imagebutton& e, int32_t x, int32_t y, int32_t width,
                                      int32_t height, int32_t texture, int32_t nu, int32_t nv, int32_t hu,
                                      int32_t hv, int32_t pu, int32_t pv, ui_proc proc, intptr_t user) {
    ui_header_init(e.h, &e, UI_IMAGEBUTTON, proc, user);
    e.x = x, e.y = y, e.width = width, e.height = height, e.texture = texture;
    e.u[0] = nu, e.v[0] = nv, e.u[1] = hu, e.v[1] = hv, e.u[2] = pu, e.v[2] = pv;
    e.enabled = true;
    ui_add_sprite(e.h, texture, x, y, width, height, nu, nv);
    e.state = 0;
    // The region keeps the address of e, so a button must stay where it is in memory until
    // ui_imagebutton_free.
    ui_region(e.h, x, y, width, height, imagebutton_proc, reinterpret_cast<intptr_t>(&e), e.control);
}
void userinterface_imagebutton_create_skin(c_userinterface_imagebutton& e, int32_t x, int32_t y,
                                           const s_skin_button& b, ui_proc proc, intptr_t user) {
    userinterface_imagebutton_create(e, x, y, b.w, b.h, s_ui.res.skin, b.normal.x, b.normal.y, b.hover.x,
                                     b.hover.y, b.pressed.x, b.pressed.y, proc, user);
}
void userinterface_imagebutton_set_enabled(c_userinterface_imagebutton& e, bool enabled) {
    // The picture stays as it is; a disabled button reports nothing.
    e.enabled = enabled;
    // A hidden button gets no region even when enabled. The flag is kept, and ui_imagebutton_show
    // switches the region on from it.
    ui_region_enable(e.control, enabled && e.h.visible);
}
void userinterface_imagebutton_set_state(c_userinterface_imagebutton& e, int32_t state) {
    imagebutton_show_state(e, std::clamp(state, 0, 2));
}
void userinterface_imagebutton_move(c_userinterface_imagebutton& e, int32_t x, int32_t y) {
    e.x = x, e.y = y;
    // Picture and click area are separate and both have to move. The source in the texture stays
    // the same.
    sprite_set_rect(ui_sprite_of(e.h, 0), float(x), float(y), float(e.width), float(e.height));
    controls_set_rect(e.control, x, y, e.width, e.height);
}
void ui_imagebutton_show(c_userinterface_imagebutton& e) {
    ui_set_visible(e.h, true);
    ui_region_enable(e.control, e.enabled);
}
void ui_imagebutton_hide(c_userinterface_imagebutton& e) {
    ui_set_visible(e.h, false);
    ui_region_enable(e.control, false);
    // Once hidden, imagebutton_proc ignores events, so a leave would no longer reset the picture.
    // Without this the button could come back looking hovered or pressed.
    imagebutton_show_state(e, 0);
}
void ui_imagebutton_free(c_userinterface_imagebutton& e) {
    ui_delete_region(e.control);
    ui_free_header(e.h);
}

// [SECTION] 104 text button -------------------------------------------------------------------

namespace {

// The colour's own top byte is thrown away and replaced by the alpha: 0x3366CC at alpha 128
// becomes 0x803366CC. The chosen state is remembered so that userinterface_textbutton_set_alpha
// can apply the same colour again.
void textbutton_colour(c_userinterface_textbutton& e, int32_t which) {
    e.state = which;
    s_text_record& t = ui_text_of(e.h, 0);
    t.g.colour = uint32_t(e.alpha) << 24 | (e.colours[which] & 0xFFFFFFu);
    drawable_update_text(e.h.parts, 0);
}

// The region is 3 pixels larger than the text on every side.
void textbutton_measure(c_userinterface_textbutton& e) {
    // Has to run after each change of text, since the click area follows the text's measured size.
    // A text of 50 by 12 at (100, 40) gets a region of 56 by 18 at (97, 37).
    const char* text = ui_text_of(e.h, 0).g.text;
    e.width = graphic_renderer2D_get_textwidth(s_graphics.renderer, e.font, text);
    e.height = graphic_renderer2D_get_textheight(s_graphics.renderer, e.font, text);
    controls_set_rect(e.control, e.x - 3, e.y - 3, e.width + 6, e.height + 6);
}

void textbutton_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_textbutton& e = *reinterpret_cast<c_userinterface_textbutton*>(user);
    // Tested here as well as through the region, so an event that still arrives for a disabled or
    // hidden button neither recolours it nor reaches the owner.
    if (!e.enabled || !e.h.visible) return;
    uint8_t ev = ui_map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER || ev == UI_EVENT_CLICK)
        textbutton_colour(e, UI_COLOUR_HOVER);
    else if (ev == UI_EVENT_LEAVE)
        textbutton_colour(e, UI_COLOUR_NORMAL);
    else if (ev == UI_EVENT_PRESS)
        textbutton_colour(e, UI_COLOUR_PRESSED);
    ui_report(e.h, UI_GROUP_INPUT, ev);
}

} // namespace

// A new button is disabled and shows its disabled colour; it reacts only after both
// userinterface_textbutton_set_enabled and ui_textbutton_show.
void userinterface_textbutton_create(c_userinterface_textbutton& e, const std::string& text, int32_t x,
                                     int32_t y, int32_t font, uint32_t normal, uint32_t hover,
                                     uint32_t pressed, uint32_t disabled, ui_proc proc, intptr_t user) {
    ui_header_init(e.h, &e, UI_TEXTBUTTON, proc, user);
    e.x = x, e.y = y, e.font = font;
    e.colours[0] = normal, e.colours[1] = hover, e.colours[2] = pressed, e.colours[3] = disabled;
    e.enabled = false;
    e.alpha = 255;
    ui_add_text(e.h, text, x, y, 0xFF000000u | disabled, font);
    e.state = UI_COLOUR_DISABLED;
    // The region starts as if the text had no size, 3 pixels each way, because textbutton_measure
    // needs an existing control to resize.
    ui_region(e.h, x - 3, y - 3, 6, 6, textbutton_proc, reinterpret_cast<intptr_t>(&e), e.control);
    textbutton_measure(e);
}
void userinterface_textbutton_set_enabled(c_userinterface_textbutton& e, bool enabled) {
    e.enabled = enabled;
    ui_region_enable(e.control, enabled && e.h.visible);
    // Enabling goes to the normal colour even if the pointer is already on the text; the next
    // enter event brings the hover colour.
    textbutton_colour(e, enabled ? UI_COLOUR_NORMAL : UI_COLOUR_DISABLED);
}
void userinterface_textbutton_set_state(c_userinterface_textbutton& e, int32_t which) {
    // State 3, the disabled colour, can be chosen here too; the button still reacts, as only the
    // colour changes.
    textbutton_colour(e, std::clamp(which, 0, 3));
}
void userinterface_textbutton_set_text(c_userinterface_textbutton& e, const std::string& text) {
    ui_set_text(e.h, 0, text);
    textbutton_measure(e);
}
void userinterface_textbutton_move(c_userinterface_textbutton& e, int32_t x, int32_t y) {
    // menu_layout calls this for each shown item, so a button already in place costs nothing.
    if (e.x == x && e.y == y) return;
    e.x = x, e.y = y;
    text_set_position(ui_text_of(e.h, 0), float(x), float(y));
    drawable_update_text(e.h.parts, 0);
    controls_set_rect(e.control, x - 3, y - 3, e.width + 6, e.height + 6);
}
void userinterface_textbutton_set_alpha(c_userinterface_textbutton& e, uint8_t alpha) {
    e.alpha = alpha;
    // The current state's colour is applied again, so a fade does not disturb a hovered or pressed
    // look.
    textbutton_colour(e, e.state);
}
void ui_textbutton_show(c_userinterface_textbutton& e) {
    ui_set_visible(e.h, true);
    ui_region_enable(e.control, e.enabled);
}
void ui_textbutton_hide(c_userinterface_textbutton& e) {
    ui_set_visible(e.h, false);
    ui_region_enable(e.control, false);
    // Clears a hover or pressed colour that no leave event would clear any more, and keeps a
    // disabled button in its disabled colour.
    textbutton_colour(e, e.enabled ? UI_COLOUR_NORMAL : UI_COLOUR_DISABLED);
}
void ui_textbutton_free(c_userinterface_textbutton& e) {
    ui_delete_region(e.control);
    ui_free_header(e.h);
}

// [SECTION] 105 edit box ----------------------------------------------------------------------

namespace {

constexpr char CARET_MARK = char(0x95); // a bullet in Windows-1252

void editbox_edit_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_editbox& e = *reinterpret_cast<c_userinterface_editbox*>(user);
    // Refreshed before the report, so an owner that reads the shown text in its proc sees the
    // change.
    if (code == CONTROL_CHANGED) userinterface_editbox_refresh(e);
    ui_report(e.h, UI_GROUP_INPUT, ui_map_event(kind, code, param));
}

// A click on the box gives its field the keyboard.
void editbox_region_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_editbox& e = *reinterpret_cast<c_userinterface_editbox*>(user);
    uint8_t ev = ui_map_event(kind, code, param);
    // The field takes the keyboard before the owner hears of the press, so the owner's proc can
    // still move the focus elsewhere.
    if (ev == UI_EVENT_PRESS) userinterface_editbox_focus(e);
    ui_report(e.h, UI_GROUP_INPUT, ev);
}

} // namespace

// The box is made of two controls: an edit that holds the text and caret and takes the keyboard,
// and a region over the picture that takes the mouse. Their events reach the owner through the
// same report call. What is drawn is a separate text built by userinterface_editbox_refresh.
void userinterface_editbox_create(c_userinterface_editbox& e, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t u, int32_t v, int32_t font, int32_t max_length,
                                  bool masked, int32_t margin, ui_proc proc, intptr_t user) {
    ui_header_init(e.h, &e, UI_EDITBOX, proc, user);
    e.x = x, e.y = y, e.width = width, e.height = height, e.font = font, e.masked = masked, e.margin = margin;
    ui_add_sprite(e.h, s_ui.res.skin, x, y, width, height, u, v);
    int32_t th = graphic_renderer2D_get_textheight(s_graphics.renderer, font, "A");
    // The text is centred by height: a box of 22 with letters 14 high starts it 4 pixels down.
    // Letters taller than the box start at its top edge. This is part 1, after the background.
    int32_t t = ui_add_text(e.h, "EDIT", x + 3, y + std::max(0, (height - th) / 2), 0xFF3C3C3Cu, font);
    ui_text_of(e.h, t).g.width = float(std::max(0, width - 11));
    drawable_update_text(e.h.parts, t);
    controls_create_edit(s_ui.group, masked ? 1 : 0, max_length, editbox_edit_proc,
                         reinterpret_cast<intptr_t>(&e), e.edit);
    controls_set_layer(e.edit, e.h.layer);
    ui_region(e.h, x, y, width, height, editbox_region_proc, reinterpret_cast<intptr_t>(&e), e.region);
}

void userinterface_editbox_set_text(c_userinterface_editbox& e, const std::string& text) {
    if (s_edit* ed = controls_edit(e.edit)) {
        // A longer text is cut to the field's limit, and the caret goes to the end. If the control
        // no longer exists, nothing is stored.
        ed->text = text.substr(0, ed->max_length);
        ed->caret = int32_t(ed->text.size());
    }
    userinterface_editbox_refresh(e);
}

const std::string& userinterface_editbox_text(const c_userinterface_editbox& e) {
    // Being static, this gives callers a valid reference even when the control does not exist.
    static const std::string none;
    const s_edit* ed = controls_edit(e.edit);
    return ed ? ed->text : none;
}

void userinterface_editbox_focus(c_userinterface_editbox& e) {
    controls_focus_set(CONTROL_EDIT, e.edit);
    userinterface_editbox_refresh(e);
}

// Builds the visible text from the edit's text and caret, and must be called after either changes.
// Without the control the old text stays.
void userinterface_editbox_refresh(c_userinterface_editbox& e) {
    const s_edit* ed = controls_edit(e.edit);
    if (!ed) return;
    // One asterisk for each stored char, so caret positions mean the same in the masked text as in
    // the real one.
    std::string shown = e.masked ? std::string(ed->text.size(), '*') : ed->text;
    // The caret is held within the text because insert throws when given a position past the end.
    size_t caret = size_t(std::clamp<int32_t>(ed->caret, 0, int32_t(shown.size())));
    shown.insert(caret, 1, CARET_MARK);
    size_t upto = caret + 1;
    // Only the part up to and including the mark is measured. If that fits, the whole text is set,
    // with anything after the caret.
    if (userinterface_text_width(e.font, shown.substr(0, upto).c_str()) >= e.width - 8) {
        // Only the end up to the mark, so that the caret stays in view at the right edge.
        int32_t room = e.width - 8 - e.margin;
        // Grows leftwards from the mark while the piece stays under the room. With width 100,
        // margin 10 and every char 20 wide, abcdef with the caret at its end has a room of 82:
        // three letters and the mark make 80, so def and the mark remain.
        size_t start = upto;
        while (start > 0 &&
               userinterface_text_width(e.font, shown.substr(start - 1, upto - start + 1).c_str()) < room)
            start--;
        shown = shown.substr(start, upto - start);
    }
    ui_set_text(e.h, 1, shown);
}

// What the box displays, with caret mark, asterisks and any shortening; userinterface_editbox_text
// gives the text that was typed.
const std::string& userinterface_editbox_shown(const c_userinterface_editbox& e) {
    return *e.h.parts.parts[1].text.string;
}

void ui_editbox_show(c_userinterface_editbox& e) {
    ui_set_visible(e.h, true);
    ui_regions_enable({e.edit, e.region}, true);
    userinterface_editbox_refresh(e);
}
void ui_editbox_hide(c_userinterface_editbox& e) {
    ui_set_visible(e.h, false);
    ui_regions_enable({e.edit, e.region}, false);
    // Keys would otherwise go on reaching a box that is no longer seen.
    if (controls_focus_is(CONTROL_EDIT, e.edit)) controls_focus_clear(CONTROL_EDIT);
}
void ui_editbox_free(c_userinterface_editbox& e) {
    // The focus is given up first, while e.edit still names the field.
    if (controls_focus_is(CONTROL_EDIT, e.edit)) controls_focus_clear(CONTROL_EDIT);
    ui_delete_region(e.edit);
    ui_delete_region(e.region);
    ui_free_header(e.h);
}

// [SECTION] 106 screen image, 107 image, 108 layer set -----------------------------------------

void userinterface_screenimage_create(c_userinterface_image& e, int32_t texture, int32_t u, int32_t v,
                                      int32_t texture_size) {
    ui_header_init(e.h, &e, UI_SCREENIMAGE, nullptr, 0);
    e.x = 0, e.y = 0, e.width = 640, e.height = 480;
    ui_add_sprite(e.h, texture, 0, 0, 640, 480, u, v, texture_size);
}
void userinterface_image_create(c_userinterface_image& e, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t texture, int32_t u, int32_t v, int32_t texture_size, uint8_t blend) {
    ui_header_init(e.h, &e, UI_IMAGE, nullptr, 0);
    e.x = x, e.y = y, e.width = width, e.height = height;
    int32_t i = ui_add_sprite(e.h, texture, x, y, width, height, u, v, texture_size);
    ui_sprite_of(e.h, i).blend = blend;
}
void userinterface_image_set_source(c_userinterface_image& e, int32_t u, int32_t v, int32_t texture_size) {
    // The source takes the image's current width and height, so after a move that resizes the
    // image this call also brings the source to the new size.
    sprite_set_source(ui_sprite_of(e.h, 0), texture_size, float(u), float(v), float(e.width),
                      float(e.height));
}
void userinterface_image_move(c_userinterface_image& e, int32_t x, int32_t y, int32_t width, int32_t height) {
    e.x = x, e.y = y, e.width = width, e.height = height;
    // Only the place on screen changes. The source region keeps its size, so a different width or
    // height stretches the picture.
    sprite_set_rect(ui_sprite_of(e.h, 0), float(x), float(y), float(width), float(height));
}

void userinterface_layerset_create(c_userinterface_simplelayerset& e) {
    ui_header_init(e.h, &e, UI_LAYERSET, nullptr, 0);
    e.images.clear();
}
c_userinterface_image& userinterface_layerset_add(c_userinterface_simplelayerset& e, int32_t x, int32_t y,
                                                  int32_t width, int32_t height, int32_t texture, int32_t u,
                                                  int32_t v, int32_t texture_size, uint8_t blend) {
    // Each image has its own allocation, so the returned reference survives later additions, which
    // may move the array of pointers. It ends with ui_layerset_free.
    e.images.push_back(std::make_unique<c_userinterface_image>());
    c_userinterface_image& image = *e.images.back();
    userinterface_image_create(image, x, y, width, height, texture, u, v, texture_size, blend);
    image.h.parent = &e;
    // An image added to a set already on show appears at once, without another ui_layerset_show.
    if (e.h.visible) ui_set_visible(image.h, true);
    return image;
}
void ui_layerset_show(c_userinterface_simplelayerset& e) {
    ui_set_visible(e.h, true);
    for (auto& i : e.images)
        ui_set_visible(i->h, true);
}
void ui_layerset_hide(c_userinterface_simplelayerset& e) {
    ui_set_visible(e.h, false);
    for (auto& i : e.images)
        ui_set_visible(i->h, false);
}
void ui_layerset_draw(c_userinterface_simplelayerset& e) {
    if (!e.h.visible) return;
    // Images are drawn in the order they were added, so later ones come on top.
    for (auto& i : e.images)
        drawable_draw(i->h.parts);
}
void ui_layerset_free(c_userinterface_simplelayerset& e) {
    for (auto& i : e.images)
        ui_free_header(i->h);
    e.images.clear();
    ui_free_header(e.h);
}

// [SECTION] 109 animated image ----------------------------------------------------------------

namespace {
void animimage_show_frame(c_userinterface_animimage& e) {
    s_animation_frame f{};
    // If the frame cannot be had, the sprite keeps the picture it showed before.
    if (!animation_frame(e.slot, e.frame, f)) return;
    sprite_set_source(ui_sprite_of(e.h, 0), SKIN_SIZE, float(f.u), float(f.v), float(e.width),
                      float(e.height));
}
} // namespace

void userinterface_animimage_create(c_userinterface_animimage& e, int32_t id, int32_t x, int32_t y,
                                    int32_t width, int32_t height, int32_t texture, int32_t delay,
                                    int32_t repeat_count, bool loop, ui_proc proc, intptr_t user) {
    ui_header_init(e.h, &e, UI_ANIMIMAGE, proc, user);
    e.x = x, e.y = y, e.width = width, e.height = height, e.id = id;
    // Identifiers 1001-1009 live in data entries 7-15, the title logo's 1010 in entry 17.
    int32_t entry = id >= 1001 && id <= 1009 ? id - 994 : (id == 1010 ? 17 : -1);
    // Any other identifier leaves the slot at -1, and ui_animimage_draw then draws and counts
    // nothing.
    e.slot = entry >= 0 ? animation_load(entry, id) : -1;
    // A delay of 0 or less becomes 1, which means a new frame on every draw.
    e.delay = std::max(1, delay);
    e.repeat_count = repeat_count;
    e.loop = loop;
    ui_add_sprite(e.h, texture, x, y, width, height, 0, 0);
    userinterface_animimage_restart(e);
}
// Starts from frame 0 with all counters cleared, so it can also be used to play a finished
// animation again. Delay, repeat count and loop stay as created.
void userinterface_animimage_restart(c_userinterface_animimage& e) {
    e.frame = e.steps = e.repeats = 0;
    e.playing = true;
    animimage_show_frame(e);
}
void userinterface_animimage_set_frame(c_userinterface_animimage& e, int32_t frame) {
    e.frame = frame;
    e.steps = 0;
    // Choosing a frame by hand stops the animation, or the next draws would move on from it.
    // userinterface_animimage_restart sets it going again.
    e.playing = false;
    animimage_show_frame(e);
}
void userinterface_animimage_move(c_userinterface_animimage& e, int32_t x, int32_t y) {
    e.x = x, e.y = y;
    sprite_set_rect(ui_sprite_of(e.h, 0), float(x), float(y), float(e.width), float(e.height));
}
// Every draw is one step of the animation.
void ui_animimage_draw(c_userinterface_animimage& e) {
    if (!e.h.visible || e.slot < 0) return;
    drawable_draw(e.h.parts);
    // Drawing comes before counting, so with a delay of 3 a frame is drawn three times before the
    // next one replaces it.
    if (!e.playing || ++e.steps < e.delay) return;
    e.steps = 0;
    s_animation_header a{};
    animation_header(e.slot, a);
    if (e.frame + 1 < a.frame_count) {
        e.frame++;
    } else if (!e.loop && ++e.repeats >= e.repeat_count) {
        e.playing = false; // stays on its last frame
        ui_report(e.h, UI_GROUP_ANIMIMAGE, UI_EVENT_END);
        // Nothing is changed after the report, so the owner's proc may restart the animation or
        // choose another frame and have it stay.
        return;
    } else {
        e.frame = 0;
    }
    animimage_show_frame(e);
}

// [SECTION] 110 gauge -------------------------------------------------------------------------

namespace {
void gauge_piece(c_userinterface_gauge& e, int32_t x, int32_t y, const s_skin_rect& piece) {
    ui_add_sprite(e.h, s_ui.res.skin, x, y, piece.w, piece.h, piece.x, piece.y);
}
} // namespace

void userinterface_gauge_create(c_userinterface_gauge& e, int32_t x, int32_t y, uint8_t style) {
    ui_header_init(e.h, &e, UI_GAUGE, nullptr, 0);
    // An unknown style falls back to 0. The branches below all add the fill second, because
    // userinterface_gauge_set takes it to be sprite 1.
    e.x = x, e.y = y, e.style = style > 2 ? 0 : style;
    if (e.style == 0) {
        gauge_piece(e, x, y, SKIN_GAUGE_FRAME);
        gauge_piece(e, x + 8, y + 4, SKIN_GAUGE_FILL);
    } else {
        gauge_piece(e, x, y, SKIN_GAUGE_FRAME_SMALL);
        gauge_piece(e, x + 8, y + 4, SKIN_GAUGE_FILL_ALT);
        gauge_piece(e, x + 40, y, e.style == 1 ? SKIN_GAUGE_ICON_STAR : SKIN_GAUGE_ICON_RUNE);
    }
    userinterface_gauge_set(e, 0, 1);
}
// A total of 0 is allowed: 0 of 0 is not a number and counts as 0 percent, while 5 of 0 is
// infinite and is clamped to 100. Negative results become 0.
void userinterface_gauge_set(c_userinterface_gauge& e, double done, double total) {
    double p = done / total * 100.0;
    if (std::isnan(p)) p = 0;
    e.percent = std::clamp(p, 0.0, 100.0);
    e.full = e.percent == 100.0;
    s_graphic_sprite& fill = ui_sprite_of(e.h, 1);
    // Only style 2 has a separate picture for a full gauge. The source is set each time, so it
    // also changes back when the value drops below 100.
    if (e.style == 2) {
        const s_skin_rect& piece = e.full ? SKIN_GAUGE_FILL_FULL : SKIN_GAUGE_FILL;
        sprite_set_source(fill, SKIN_SIZE, float(piece.x), float(piece.y), float(piece.w), float(piece.h));
    }
    sprite_set_rect(fill, float(e.x + 8), float(e.y + 4), float(userinterface_gauge_fill_width(e)), 7);
}
int32_t userinterface_gauge_fill_width(const c_userinterface_gauge& e) {
    // The full bar is 210 pixels wide in style 0 and 112 in the others. Half is 105 or 56; a
    // quarter of 210 is 52.5, which is rounded to the even 52.
    return ui_round_even((e.style == 0 ? 210.0 : 112.0) * e.percent / 100.0);
}

// [SECTION] 111 window frame ------------------------------------------------------------------

namespace {

// Indexed by e.look, so the entries must stand in the order of the UI_FRAME constants.
const s_skin_frame* const frame_looks[4] = {&SKIN_FRAME_BUBBLE, &SKIN_FRAME_TITLED, &SKIN_FRAME_PANEL,
                                            &SKIN_FRAME_INSET};

// A shortened tile shows the upper left part of its region.
void frame_piece(c_userinterface_frame& e, int32_t x, int32_t y, int32_t w, int32_t h, s_skin_point src) {
    // Pieces without area are dropped here, so frame_build need not check each size. Each sprite
    // takes the frame's current alpha, which keeps a rebuild from changing how faint the frame is.
    if (w <= 0 || h <= 0) return;
    e.pieces.emplace_back();
    sprite_setup(e.pieces.back(), s_ui.res.skin, float(x), float(y), float(w), float(h), float(src.x),
                 float(src.y), SKIN_SIZE, uint32_t(e.alpha) << 24 | 0xFFFFFFu);
}

// Rebuilds every piece from position, size, look, tail and alpha, and puts the title in place. It
// has to follow each change of place, size or tail. Only a change of alpha can do without it.
void frame_build(c_userinterface_frame& e) {
    const s_skin_frame& L = *frame_looks[e.look];
    int32_t b = L.b, x = e.x, y = e.y, W = e.width, H = e.height;
    e.pieces.clear();
    // A panel without a body has no border or fill, and just its title bar is built.
    if (e.look != UI_FRAME_PANEL || e.body) {
        bool first_row = true;
        for (int32_t ry = y + b; ry < y + H - b; ry += SKIN_TILE, first_row = false) {
            // The last row is cut to what is left. If the tile were 64 and the inside 150 high,
            // the rows would be 64, 64 and 22.
            int32_t rh = std::min(SKIN_TILE, y + H - b - ry);
            frame_piece(e, x, ry, b, rh, L.left);
            frame_piece(e, x + W - b, ry, b, rh, L.right);
            for (int32_t cx = x + b; cx < x + W - b; cx += SKIN_TILE) {
                int32_t cw = std::min(SKIN_TILE, x + W - b - cx);
                // The top and bottom edges need laying once, so they are added while the first row
                // walks along the columns. A frame no higher than its two borders has no rows and
                // is left with its corners.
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
        const s_skin_rect& tab = SKIN_BUBBLE_TAB;
        // The tab is left off narrow bubbles: with a border of 10 the bubble must be wider than
        // 38.
        if (W > 2 * b + 18) frame_piece(e, x + b - 5, y + 1, tab.w, tab.h, {tab.x, tab.y});
        constexpr int32_t T = SKIN_BUBBLE_TAIL_SIZE;
        // Looks 0 and 1 hang from the lower edge, 2 and 3 stand on the upper one, and other values
        // such as the initial -1 mean no tail. A tail that would reach into the right border is
        // left out.
        if (e.tail_look >= 0 && e.tail_look <= 3 && e.tail_offset + T < W - b)
            frame_piece(e, x + e.tail_offset, e.tail_look <= 1 ? y + H - 12 : y - 15, T, T,
                        SKIN_BUBBLE_TAILS[e.tail_look]);
    } else if (e.look == UI_FRAME_PANEL && e.title_bar) {
        const s_skin_rect &left = SKIN_TITLEBAR_LEFT, &middle = SKIN_TITLEBAR_MIDDLE,
                          &right = SKIN_TITLEBAR_RIGHT;
        // The bar starts 4 pixels above the frame, and its ends take the border's width so that
        // they line up with the sides.
        frame_piece(e, x, y - 4, b, middle.h, {left.x, left.y});
        frame_piece(e, x + W - b, y - 4, b, middle.h, {right.x, right.y});
        for (int32_t cx = x + b; cx < x + W - b; cx += SKIN_TILE)
            frame_piece(e, cx, y - 4, std::min(SKIN_TILE, x + W - b - cx), middle.h, {middle.x, middle.y});
    }
    // A part exists only for looks with a title. It is put in place on each build, so the title
    // travels along during a move or resize.
    if (!e.h.parts.parts.empty()) {
        text_set_position(ui_text_of(e.h, 0), float(x + 13),
                          float(y + (e.look == UI_FRAME_PANEL ? -10 : -8)));
        text_set_alpha(ui_text_of(e.h, 0), e.alpha);
        drawable_update_text(e.h.parts, 0);
    }
}

// Steps of the frame's own animations (they change no parts: the frame rebuilds its pieces).
void frame_object_proc(uint8_t kind, uint8_t code, intptr_t user, uint8_t) {
    // The same proc serves fades, moves and resizes. Each step is copied into the frame's own
    // fields, so these hold the current state at any moment and a new animation can start from
    // there.
    c_userinterface_frame& e = *reinterpret_cast<c_userinterface_frame*>(user);
    if (code == OBJECT_STEP) {
        const s_object_params* p = object_current_params();
        if (!p) return;
        if (kind == OBJECT_FADE) {
            // Clamped before narrowing, since a step that overshoots to 264 would otherwise wrap
            // round to 8. A fade needs no rebuild.
            userinterface_frame_set_alpha(e, uint8_t(std::clamp(p->current, 0, 255)));
            return;
        }
        e.x = p->x, e.y = p->y;
        // A move sets only the position; width and height are taken over from a resize alone.
        if (kind == OBJECT_RESIZE) e.width = p->width, e.height = p->height;
        frame_build(e);
        return;
    }
    // The handle is cleared before the end is passed on, so an owner that starts the next
    // animation in its proc does not have the new handle wiped.
    if (code == OBJECT_END) e.object = -1;
    ui_element_adapter(kind, code, reinterpret_cast<intptr_t>(&e.h), 1);
}

// Called before each new placing, resizing or fade, which keeps a frame to one animation at a
// time. A move therefore also stops a fade, leaving the alpha where it had got to.
void frame_stop(c_userinterface_frame& e) {
    object_free(e.object);
    e.object = -1;
}

} // namespace

void userinterface_frame_create(c_userinterface_frame& e, uint8_t look, int32_t x, int32_t y, int32_t width,
                                int32_t height, const std::string& title, bool body, bool title_bar) {
    ui_header_init(e.h, &e, UI_FRAME, nullptr, 0);
    // Keeps e.look within the four entries of frame_looks.
    e.look = look > 3 ? uint8_t(UI_FRAME_TITLED) : look;
    const s_skin_frame& L = *frame_looks[e.look];
    e.x = x, e.y = y, e.width = width, e.height = height;
    e.corner_w = e.corner_h = e.side_w = e.edge_h = L.b;
    e.side_tile_h = e.edge_tile_w = e.fill_w = e.fill_h = SKIN_TILE;
    // A new frame is fully transparent, title included; even when shown it is seen only after
    // userinterface_frame_set_alpha or userinterface_frame_fade.
    e.alpha = 0;
    e.body = body;
    e.title_bar = title_bar;
    e.tail_look = -1;
    e.tail_offset = 0;
    e.object = -1;
    // Bubbles, insets and panels without a title bar get no text part. The other calls test for an
    // empty parts list before they touch the title.
    if (e.look == UI_FRAME_TITLED || (e.look == UI_FRAME_PANEL && title_bar))
        ui_add_text(e.h, title, x + 13, y - 8, 0x00FFFFFFu, UI_FONT_BOLD);
    frame_build(e);
}
void userinterface_frame_set_title(c_userinterface_frame& e, const std::string& title) {
    if (!e.h.parts.parts.empty()) ui_set_text(e.h, 0, title);
}
void userinterface_frame_set_tail(c_userinterface_frame& e, int32_t look, int32_t offset) {
    e.tail_look = look;
    e.tail_offset = offset;
    frame_build(e);
}
void userinterface_frame_set_alpha(c_userinterface_frame& e, uint8_t alpha) {
    e.alpha = alpha;
    // The pieces are changed in place, which spares a rebuild. The stored alpha makes later
    // rebuilds match.
    for (s_graphic_sprite& s : e.pieces)
        sprite_set_alpha(s, alpha);
    if (!e.h.parts.parts.empty()) {
        text_set_alpha(ui_text_of(e.h, 0), alpha);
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
    // Starts from the current position, so a move that interrupts another goes on from where the
    // frame is. No parts are handed over, because frame_object_proc does the work.
    e.object = object_create_move(e.h.parts.key, true, true, 1, nullptr, 0, 0, false, e.width, e.height, e.x,
                                  e.y, x, y, speed, frame_object_proc, reinterpret_cast<intptr_t>(&e));
    object_set_running(e.object, true);
}
void userinterface_frame_resize(c_userinterface_frame& e, bool animated, int32_t width, int32_t height,
                                int32_t anchor, int32_t speed) {
    frame_stop(e);
    if (!animated) {
        // Anchors 2 and 3 hold the right edge, 1 and 3 the lower one. At x 100, going from width
        // 200 to 150 with anchor 2 moves x to 150, so the right edge stays at 300. This must run
        // before the new size is stored.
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
    // Applied at once so that a draw before the first step does not show the old alpha.
    userinterface_frame_set_alpha(e, from);
    e.object = object_create_fade(e.h.parts.key, true, true, 1, nullptr, 0, 0, false, from, to, step, -1,
                                  frame_object_proc, reinterpret_cast<intptr_t>(&e));
    object_set_running(e.object, true);
}
void ui_frame_draw(c_userinterface_frame& e) {
    if (!e.h.visible) return;
    for (const s_graphic_sprite& s : e.pieces)
        ui_push(s);
    drawable_draw(e.h.parts); // the title, last
}
void ui_frame_free(c_userinterface_frame& e) {
    // The running animation holds the address of e, so it has to be stopped before the frame goes.
    frame_stop(e);
    e.pieces.clear();
    ui_free_header(e.h);
}

// [SECTION] 112 separator, 113 three-state picture ---------------------------------------------

void userinterface_separator_create(c_userinterface_separator& e, int32_t x, int32_t y, int32_t width) {
    ui_header_init(e.h, &e, UI_SEPARATOR, nullptr, 0);
    e.x = x, e.y = y, e.width = width;
    const s_skin_rect& end = SKIN_SEPARATOR_END;
    ui_add_sprite(e.h, s_ui.res.skin, x, y, end.w, end.h, end.x, end.y);
    int32_t body = drawable_add_part(e.h.parts, PART_SPRITE);
    // The body starts 3 pixels in, beside the end piece, and takes the rest of the width: 100
    // gives 97. Widths under 3 give an empty body.
    ui_stretch(ui_sprite_of(e.h, body), x + 3, y, std::max(0, width - 3), 3, SKIN_SEPARATOR_BODY);
}

void userinterface_tristate_create(c_userinterface_tristate& e, int32_t x, int32_t y) {
    ui_header_init(e.h, &e, UI_TRISTATE, nullptr, 0);
    e.x = x, e.y = y, e.state = 0;
    // All three pictures are added at the same spot, with the part index equal to the state, so
    // changing state is only a matter of picking another one to draw.
    for (int32_t i = 0; i < 3; i++) {
        s_skin_rect r = skin_tristate(i);
        ui_add_sprite(e.h, s_ui.res.skin, x, y, r.w, r.h, r.x, r.y);
    }
}
void userinterface_tristate_set(c_userinterface_tristate& e, int32_t state) {
    // Kept within 0 to 2 because ui_tristate_draw uses the state as a part index without checking
    // it.
    e.state = std::clamp(state, 0, 2);
}
void ui_tristate_draw(c_userinterface_tristate& e) {
    // One sprite is pushed by itself, as the drawable holds the pictures of all three states.
    if (e.h.visible) ui_push(ui_sprite_of(e.h, e.state));
}
