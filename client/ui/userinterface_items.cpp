// UserInterface, the kinds made of many items: the menu (117) of text buttons with optional icons,
// and the card grid (118) of 100 cells with copy counts and a blinking hover frame.
// [SECTION] markers separate the kinds.
#include <algorithm>

#include "client/core/client.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface_internal.h"

// [SECTION] 117 menu --------------------------------------------------------------------------

namespace {

// The user value is the item's address, given to the button by userinterface_menu_add. The event
// goes on with the item's position and the menu's own user value, so one owner proc can serve the
// whole menu.
void menu_item_proc(uint8_t group, uint8_t code, intptr_t user) {
    s_userinterface_menuitem& item = *reinterpret_cast<s_userinterface_menuitem*>(user);
    c_userinterface_menu& m = *item.menu;
    if (m.item_proc) m.item_proc(group, code, item.position, m.h.user);
}

// Only shown items take a row, so hiding one closes the gap: with spacing 20 and the middle one of
// three hidden, item 0 goes to y and item 2 to y + 20. Moving a button moves its region too, so
// picture and click area stay together.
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
    // Remembered so that ui_menu_draw can tell when x or y was changed without the dirty flag
    // being set.
    e.laid_x = e.x, e.laid_y = e.y;
    e.dirty = false;
}

} // namespace

void userinterface_menu_create(c_userinterface_menu& e, int32_t x, int32_t y, uint8_t max_items,
                               int32_t spacing, uint8_t item_layer, ui_menu_proc proc, intptr_t user) {
    ui_header_init(e.h, &e, UI_MENU, nullptr, user);
    e.x = x, e.y = y, e.width = 0, e.height = 0;
    e.max_items = max_items;
    e.count = 0;
    e.spacing = spacing;
    // The array is sized once and does not grow, because each button keeps the address of its item
    // as user value. The items point back at e as well, so the menu must stay at one address until
    // ui_menu_free.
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
// Returns the new item's position, which the other item calls take, or -1 when max_items are
// already in use. Hiding an item does not give its position back.
int32_t userinterface_menu_add(c_userinterface_menu& e, const std::string& text, int32_t font,
                               uint32_t normal, uint32_t hover, uint32_t pressed, uint32_t disabled,
                               int32_t icon_texture, int32_t icon_texture_size, int32_t icon_u,
                               int32_t icon_v, int32_t icon_w, int32_t icon_h) {
    if (e.count >= e.max_items) return -1;
    int32_t pos = e.count++;
    s_userinterface_menuitem& it = e.items[size_t(pos)];
    // The button is created with item_layer as the current layer, and the old layer is put back at
    // once so that it still holds for whatever the owner creates next.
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
    // Set up even without an icon, as has_icon decides whether it is drawn. The icon's own size
    // goes in first and the drawn size is then set to 18 by 18, which fits the 20 pixels
    // menu_layout leaves before the text.
    sprite_setup(it.icon, icon_texture, float(e.x), float(e.y), float(icon_w), float(icon_h), float(icon_u),
                 float(icon_v), icon_texture_size, uint32_t(e.alpha) << 24 | 0xFFFFFFu);
    sprite_set_size(it.icon, 18, 18);
    e.shown[size_t(pos)] = 1;
    userinterface_textbutton_set_alpha(it.button, e.alpha);
    // userinterface_textbutton_create leaves a button disabled, so this makes the item usable. It
    // comes before the show call, which switches the region on only for an enabled button.
    userinterface_textbutton_set_enabled(it.button, true);
    if (e.h.visible) ui_textbutton_show(it.button);
    e.dirty = true;
    return pos;
}
// Hiding also disables the button, and showing does not enable it again; a caller that brings an
// item back follows with userinterface_menu_enable_item.
void userinterface_menu_show_item(c_userinterface_menu& e, int32_t position, bool shown) {
    if (position < 0 || position >= e.count) return;
    s_userinterface_menuitem& it = e.items[size_t(position)];
    e.shown[size_t(position)] = shown;
    if (shown) {
        if (e.h.visible) ui_textbutton_show(it.button);
    } else {
        userinterface_textbutton_set_enabled(it.button, false);
        ui_textbutton_hide(it.button);
    }
    e.dirty = true;
}
void userinterface_menu_enable_item(c_userinterface_menu& e, int32_t position, bool enabled) {
    if (position < 0 || position >= e.count) return;
    userinterface_textbutton_set_enabled(e.items[size_t(position)].button, enabled);
}
void userinterface_menu_enable_all(c_userinterface_menu& e, bool enabled) {
    // Hidden items are skipped, so enabling all does not undo the disabling done when an item was
    // hidden.
    for (int32_t i = 0; i < e.count; i++)
        if (e.shown[size_t(i)]) userinterface_menu_enable_item(e, i, enabled);
}
void userinterface_menu_set_text(c_userinterface_menu& e, int32_t position, const std::string& text) {
    if (position < 0 || position >= e.count) return;
    userinterface_textbutton_set_text(e.items[size_t(position)].button, text);
}
void userinterface_menu_set_layer(c_userinterface_menu& e, uint8_t layer) {
    // Kept for items added later; the loop brings the existing buttons over, in both the header
    // and the control.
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
    // The buttons and their regions stay where they were until the next draw lays the menu out.
    e.dirty = true;
}
// The width is the widest shown text plus 20 for the icon column, counted even if no item has an
// icon: texts of 60 and 85 give 105. With nothing shown the result is 20 by 0.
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
void ui_menu_show(c_userinterface_menu& e) {
    ui_set_visible(e.h, true);
    for (int32_t i = 0; i < e.count; i++)
        if (e.shown[size_t(i)]) ui_textbutton_show(e.items[size_t(i)].button);
}
// Every button is hidden but the shown flags stay, so ui_menu_show brings back the same set of
// items.
void ui_menu_hide(c_userinterface_menu& e) {
    ui_set_visible(e.h, false);
    for (int32_t i = 0; i < e.count; i++)
        ui_textbutton_hide(e.items[size_t(i)].button);
}
void ui_menu_draw(c_userinterface_menu& e) {
    if (!e.h.visible) return;
    if (e.dirty || e.laid_x != e.x || e.laid_y != e.y) menu_layout(e);
    for (int32_t i = 0; i < e.count; i++) {
        if (!e.shown[size_t(i)]) continue;
        s_userinterface_menuitem& it = e.items[size_t(i)];
        if (it.has_icon) ui_push(it.icon);
        drawable_draw(it.button.h.parts);
    }
}
// The buttons go first, while the items their regions point to still exist.
void ui_menu_free(c_userinterface_menu& e) {
    for (int32_t i = 0; i < e.count; i++)
        ui_textbutton_free(e.items[size_t(i)].button);
    e.count = 0;
    e.items.reset();
    e.shown.clear();
    ui_free_header(e.h);
}

// [SECTION] 118 card grid ---------------------------------------------------------------------

namespace {

void grid_notify(c_userinterface_cardsgrid& e, uint8_t code, const s_userinterface_gridcell& c) {
    if (e.cell_proc) e.cell_proc(UI_GROUP_INPUT, code, c.number, e.h.user, c.count);
}

// Entering a cell makes it the hovered one, and presses and releases are reported for the hovered
// cell. Leaving is not handled, so the last cell entered keeps its frame until another is entered
// or the grid is hidden. The range test relies on the event codes from UI_EVENT_PRESS to
// UI_EVENT_RIGHT_RELEASE being consecutive.
void grid_cell_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    s_userinterface_gridcell& c = *reinterpret_cast<s_userinterface_gridcell*>(user);
    c_userinterface_cardsgrid& e = *c.grid;
    if (!e.h.visible) return;
    uint8_t ev = ui_map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER) {
        // Entering the same cell again neither restarts the blink nor notifies the owner twice.
        if (c.number == e.hovered) return;
        e.hovered = c.number;
        sprite_set_rect(ui_sprite_of(e.h, 0), float(e.x + c.dx), float(e.y + c.dy), 28, 28);
        e.blink = object_restart(e.blink);
        grid_notify(e, UI_EVENT_ENTER, c);
    } else if (ev >= UI_EVENT_PRESS && ev <= UI_EVENT_RIGHT_RELEASE && e.hovered >= 1) {
        grid_notify(e, ev, e.cells[size_t(e.hovered - 1)]);
    }
}

// Counts of 0 and 1 show no digits. For 47 digit_count is 2 and digits holds 0, 4, 7; the loop
// skips the leading 0 and puts 4 at offset 11 and 7 at 18. Above 999 the picture stays at 999
// while c.count goes on.
void grid_set_digits(c_userinterface_cardsgrid& e, s_userinterface_gridcell& c) {
    int32_t n = std::min(c.count, 999); // three digits at most
    int32_t cx = e.x + c.dx, cy = e.y + c.dy;
    c.digit_count = n < 2 ? 0 : n < 10 ? 1 : n < 100 ? 2 : 3;
    static const int32_t offsets[3][3] = {{18, 0, 0}, {11, 18, 0}, {2, 11, 18}};
    int32_t digits[3] = {n / 100, n / 10 % 10, n % 10};
    for (int32_t i = 0; i < c.digit_count; i++) {
        int32_t d = digits[3 - c.digit_count + i];
        s_skin_rect digit = skin_grid_digit(d);
        sprite_setup(c.digits[i], s_ui.res.skin, float(cx + offsets[c.digit_count - 1][i]), float(cy + 16),
                     float(digit.w), float(digit.h), float(digit.x), float(digit.y), SKIN_SIZE, UI_WHITE);
    }
}

} // namespace

void userinterface_cardsgrid_create(c_userinterface_cardsgrid& e, int32_t x, int32_t y, ui_grid_proc proc,
                                    intptr_t user) {
    ui_header_init(e.h, &e, UI_CARDSGRID, nullptr, user);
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
        s_skin_rect blank = skin_grid_cell(0, false);
        sprite_setup(c.sprite, s_ui.res.skin, float(x + c.dx), float(y + c.dy), 28, 28, float(blank.x),
                     float(blank.y), SKIN_SIZE, 0x00FFFFFFu);
        ui_region(e.h, x + c.dx, y + c.dy, 28, 28, grid_cell_proc, reinterpret_cast<intptr_t>(&c), c.region);
    }
    const s_skin_rect& hover = SKIN_GRID_HOVER;
    ui_add_sprite(e.h, s_ui.res.skin, x, y, hover.w, hover.h, hover.x, hover.y);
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
int32_t userinterface_cardsgrid_remove_copy(c_userinterface_cardsgrid& e, int32_t cell, int32_t n) {
    if (cell < 1 || cell > 100) return -1;
    s_userinterface_gridcell& c = e.cells[size_t(cell - 1)];
    if (n < 0 || size_t(n) >= c.copies.size()) return -1;
    const int32_t value = c.copies[size_t(n)];
    c.copies.erase(c.copies.begin() + n);
    if (--c.count == 0) e.types_owned--;
    e.total_copies--;
    grid_set_digits(e, c);
    return value;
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
void ui_cardsgrid_show(c_userinterface_cardsgrid& e) {
    ui_set_visible(e.h, true);
    for (int32_t k = 0; k < 100; k++)
        ui_region_enable(e.cells[size_t(k)].region, true);
}
void ui_cardsgrid_hide(c_userinterface_cardsgrid& e) {
    ui_set_visible(e.h, false);
    for (int32_t k = 0; k < 100; k++)
        ui_region_enable(e.cells[size_t(k)].region, false);
    e.hovered = 0;
}
void ui_cardsgrid_draw(c_userinterface_cardsgrid& e) {
    if (!e.h.visible) return;
    for (int32_t k = 0; k < 100; k++) {
        const s_userinterface_gridcell& c = e.cells[size_t(k)];
        ui_push(c.sprite);
        for (int32_t i = 0; i < c.digit_count; i++)
            ui_push(c.digits[i]);
    }
    if (e.hovered >= 1) ui_push(ui_sprite_of(e.h, 0));
}
void ui_cardsgrid_free(c_userinterface_cardsgrid& e) {
    object_free(e.blink);
    e.blink = -1;
    if (e.cells)
        for (int32_t k = 0; k < 100; k++)
            ui_delete_region(e.cells[size_t(k)].region);
    e.cells.reset();
    ui_free_header(e.h);
}
