// UserInterface, the scrolled kinds: the scroll window that chat panes and lists show their lines
// and items through, the scroll bar (114) their owners tie to it, the chat pane (115) with its
// line wrapping, and the owner-drawn list (116). [SECTION] markers separate the kinds.
#include <algorithm>
#include <cmath>

#include "client/core/client.h"
#include "client/ui/userinterface_internal.h"
#include "common/base/utils.h"

// [SECTION] Scroll window ---------------------------------------------------------------------

double ui_scroll_position(const s_userinterface_scrollwindow& w, int32_t count) {
    // The span is the largest first entry that still fills the window. With 50 entries, 10 shown
    // and first at 20, the result is 20 / 40 = 0.5. When everything fits it is 0, which also
    // avoids dividing by zero.
    int32_t span = count - w.shown;
    return span > 0 ? double(w.first) / span : 0.0;
}

// Returns whether the view moved, which lets the chat pane redraw only when it has to.
bool ui_scroll_up(s_userinterface_scrollwindow& w) {
    if (w.first <= 0) return false;
    w.first--;
    return true;
}

bool ui_scroll_down(s_userinterface_scrollwindow& w, int32_t count) {
    // At count - shown the last entry is already in view. A list shorter than the window gives a
    // negative limit, so it cannot scroll at all.
    if (w.first >= count - w.shown) return false;
    w.first++;
    return true;
}

// The first shown entry at fraction x (count - shown), halves rounded to the even neighbour.
bool ui_scroll_to(s_userinterface_scrollwindow& w, int32_t count, double fraction) {
    // With 15 entries and 10 shown the span is 5, and a fraction of 0.5 gives 2.5, which becomes
    // 2; with a span of 7, 3.5 becomes 4. When everything fits, the view is left as it is and
    // false is returned.
    int32_t span = count - w.shown;
    if (span <= 0) return false;
    w.first = std::clamp(ui_round_even(std::clamp(fraction, 0.0, 1.0) * span), 0, span);
    return true;
}

void ui_scroll_to_end(s_userinterface_scrollwindow& w, int32_t count) {
    w.first = std::max(0, count - w.shown);
}

// [SECTION] 114 scroll bar --------------------------------------------------------------------

namespace {

// Redraws the thumb from position and dragging, so it has to be called after either changes.
// Sprite 1 is the thumb because userinterface_scrollbar_create adds the track first.
void scrollbar_place_thumb(c_userinterface_scrollbar& e) {
    const s_skin_rect& thumb = e.dragging ? SKIN_SCROLL_THUMB_HELD : SKIN_SCROLL_THUMB;
    sprite_set_rect(ui_sprite_of(e.h, 1), float(e.x), float(userinterface_scrollbar_thumb_y(e)), 20, 20);
    sprite_set_source(ui_sprite_of(e.h, 1), SKIN_SIZE, float(thumb.x), float(thumb.y), 20, 20);
}

// The arrow buttons only report; they do not change the position. The owner scrolls its own
// content and passes the resulting fraction to userinterface_scrollbar_set. The tag tells the two
// apart, 1 being the upper one.
void scrollbar_button_proc(uint8_t, uint8_t code, intptr_t user) {
    c_userinterface_imagebutton& b = *reinterpret_cast<c_userinterface_imagebutton*>(user);
    c_userinterface_scrollbar& e = *static_cast<c_userinterface_scrollbar*>(b.h.parent);
    if (code == UI_EVENT_CLICK)
        ui_report(e.h, UI_GROUP_INPUT, b.h.tag == 1 ? UI_EVENT_SCROLL_UP : UI_EVENT_SCROLL_DOWN);
}

// A press on the thumb starts a drag; a press on the track beside it moves by a fifth.
void scrollbar_track_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    c_userinterface_scrollbar& e = *reinterpret_cast<c_userinterface_scrollbar*>(user);
    uint8_t ev = ui_map_event(kind, code, param);
    if (ev == UI_EVENT_PRESS) {
        int32_t mx, my;
        controls_mouse_position(mx, my);
        int32_t thumb = userinterface_scrollbar_thumb_y(e);
        if (my >= thumb && my <= thumb + 20) {
            e.dragging = true;
            // The distance from the thumb's top to the pointer is kept so that the thumb does not
            // jump when grabbed. Gripped 5 pixels down, it stays 5 pixels above the pointer for
            // the whole drag.
            e.drag_dy = my - thumb;
            scrollbar_place_thumb(e);
        } else {
            // The setter clamps, so a press above the thumb at position 0.1 ends at 0 and not at
            // -0.1.
            userinterface_scrollbar_set(e, e.position + (my < thumb ? -0.2 : 0.2));
            ui_report(e.h, UI_GROUP_INPUT, UI_EVENT_SCROLL_MOVED);
        }
    } else if (ev == UI_EVENT_CLICK || ev == UI_EVENT_LEAVE) {
        // Leaving the track ends a drag just as releasing the button does, and the thumb gets its
        // normal picture back.
        e.dragging = false;
        scrollbar_place_thumb(e);
    }
}

} // namespace

void userinterface_scrollbar_create(c_userinterface_scrollbar& e, int32_t x, int32_t y, int32_t height,
                                    ui_proc proc, intptr_t user) {
    ui_header_init(e.h, &e, UI_SCROLLBAR, proc, user);
    e.x = x, e.y = y, e.height = height, e.position = 0, e.dragging = false, e.drag_dy = 0;
    // The order of the parts matters: the track is sprite 0 and the thumb sprite 1. A bar lower
    // than 50 pixels gets a track of height 0 rather than a negative one.
    int32_t track = drawable_add_part(e.h.parts, PART_SPRITE);
    ui_stretch(ui_sprite_of(e.h, track), x + 9, y + 25, 2, std::max(0, height - 50), SKIN_SCROLL_TRACK);
    const s_skin_rect& thumb = SKIN_SCROLL_THUMB;
    ui_add_sprite(e.h, s_ui.res.skin, x, y + 22, thumb.w, thumb.h, thumb.x, thumb.y);
    uint8_t layer = s_ui.layer;
    // Both arrows are created on the bar's own layer, whatever the current one is, and the current
    // layer is restored afterwards.
    s_ui.layer = e.h.layer;
    userinterface_imagebutton_create_skin(e.up, x, y, SKIN_SCROLL_UP, scrollbar_button_proc,
                                          reinterpret_cast<intptr_t>(&e.up));
    userinterface_imagebutton_create_skin(e.down, x, y + height - SKIN_SCROLL_DOWN.h, SKIN_SCROLL_DOWN,
                                          scrollbar_button_proc, reinterpret_cast<intptr_t>(&e.down));
    s_ui.layer = layer;
    // The parent is set after creation because the create call takes none. scrollbar_button_proc
    // casts it back to the bar, so it must be this very object.
    e.up.h.parent = e.down.h.parent = &e;
    e.up.h.tag = 1;
    e.down.h.tag = 2;
    ui_region(e.h, x, y + 25, 20, std::max(0, height - 50), scrollbar_track_proc,
              reinterpret_cast<intptr_t>(&e), e.track);
    scrollbar_place_thumb(e);
}
// Between the two buttons: y + 22 at 0, y + h - 42 at 1.
int32_t userinterface_scrollbar_thumb_y(const c_userinterface_scrollbar& e) {
    // A bar 200 high leaves 200 - 64 = 136 pixels of travel, so position 0.5 puts the thumb at y +
    // 22 + 68 = y + 90. ui_scrollbar_draw inverts this formula, so the two must change together.
    return e.y + 22 + ui_round_even((e.height - 44 - 20) * e.position);
}
// A position that is not a number counts as 0, since clamping would let it through to the
// rounding. Nothing is reported from here, so an owner can call it while answering one of the
// bar's events without setting off another.
void userinterface_scrollbar_set(c_userinterface_scrollbar& e, double position) {
    e.position = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    scrollbar_place_thumb(e);
}
void userinterface_scrollbar_set_enabled(c_userinterface_scrollbar& e, bool enabled) {
    userinterface_imagebutton_set_enabled(e.up, enabled);
    userinterface_imagebutton_set_enabled(e.down, enabled);
    ui_region_enable(e.track, enabled && e.h.visible);
}
void ui_scrollbar_show(c_userinterface_scrollbar& e) {
    ui_set_visible(e.h, true);
    ui_imagebutton_show(e.up);
    ui_imagebutton_show(e.down);
    ui_region_enable(e.track, true);
}
void ui_scrollbar_hide(c_userinterface_scrollbar& e) {
    ui_set_visible(e.h, false);
    ui_imagebutton_hide(e.up);
    ui_imagebutton_hide(e.down);
    ui_region_enable(e.track, false);
    // A drag cut short by hiding must not go on when the bar is shown again.
    e.dragging = false;
}
void ui_scrollbar_draw(c_userinterface_scrollbar& e) {
    if (!e.h.visible) return;
    if (e.dragging) {
        // The held thumb follows the pointer within the track.
        int32_t mx, my;
        controls_mouse_position(mx, my);
        // The travel is the height less 64, as in userinterface_scrollbar_thumb_y. With y at 0, a
        // height of 164, the pointer at 77 and a grip of 5, the result is (77 - 5 - 22) / 100 =
        // 0.5.
        int32_t range = e.height - 64;
        double p = range > 0 ? double(my - e.drag_dy - (e.y + 22)) / range : 0.0;
        p = std::clamp(p, 0.0, 1.0);
        // The drag is polled on every draw, so this test keeps a thumb that is held still from
        // reporting each time.
        if (p != e.position) {
            userinterface_scrollbar_set(e, p);
            ui_report(e.h, UI_GROUP_INPUT, UI_EVENT_SCROLL_MOVED);
        }
    }
    drawable_draw(e.h.parts);
    drawable_draw(e.up.h.parts);
    drawable_draw(e.down.h.parts);
}
void ui_scrollbar_free(c_userinterface_scrollbar& e) {
    ui_imagebutton_free(e.up);
    ui_imagebutton_free(e.down);
    ui_delete_region(e.track);
    ui_free_header(e.h);
}

// [SECTION] 115 chat pane ---------------------------------------------------------------------

void userinterface_chat_create(c_userinterface_chat& e, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint8_t lines) {
    ui_header_init(e.h, &e, UI_CHAT, nullptr, 0);
    e.x = x, e.y = y, e.width = width, e.height = height;
    // Each visible line has one text part, 15 pixels below the one before, and the part's index is
    // the row. Scrolling changes which stored lines the parts show and does not add or move parts.
    e.view = {0, lines};
    e.newest = 0, e.redraw = 0;
    e.lines.clear();
    e.wrap_margin = userinterface_text_width(UI_FONT_CHAT, "ii");
    for (int32_t i = 0; i < lines; i++)
        ui_add_text(e.h, "", x, y + 15 * i, UI_WHITE, UI_FONT_CHAT);
}

// The result is plain RGB; ui_chat_draw adds the opaque alpha. Unlisted kinds come out white.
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

bool userinterface_chat_add(c_userinterface_chat& e, const std::string& message, uint8_t colour_kind) {
    // The time stamp is added before wrapping, so it takes up room on the first line and carries
    // the message's colour.
    return userinterface_chat_add_text(e, "[" + utils_time_text(':') + "] " + message,
                                       userinterface_chat_colour(colour_kind));
}

std::vector<std::string> userinterface_chat_wrap(const std::string& text, int32_t width,
                                                 int32_t wrap_margin) {
    // A text that fits is returned as one line even if trimming leaves it empty, so a blank
    // message still takes a line. Here the full width counts, while the refill below keeps
    // wrap_margin free.
    if (userinterface_text_width(UI_FONT_CHAT, text.c_str()) <= width) return {utils_trim(text)};
    // Refilled word by word. The split keeps an empty word for each blank after the first of a run,
    // and each word carries its blank, so a run of blanks inside a line stays as it was typed. A
    // line is stored trimmed; one left blank by a run at a line end carries nothing and is dropped.
    std::vector<std::string> lines;
    auto store = [&lines](const std::string& line) {
        std::string trimmed = utils_trim(line);
        if (!trimmed.empty()) lines.push_back(std::move(trimmed));
    };
    int32_t room = width - wrap_margin;
    std::string line;
    bool first = true;
    for (const std::string& word : utils_split_words(text)) {
        // The first word is taken without measuring, because there is no earlier line to break
        // after.
        if (first)
            line = word + " "; // a word wider than the pane keeps a line of its own
        else if (userinterface_text_width(UI_FONT_CHAT, (line + word).c_str()) <= room)
            line += word + " ";
        else {
            store(line);
            line = word + " ";
        }
        first = false;
    }
    // The loop stores a line only when the next word overflows it, so the last line is still
    // waiting here.
    store(line);
    return lines;
}

// Each message jumps the view to the end, even if the reader had scrolled up. The result tells
// whether there are now more lines than fit, that is, whether scrolling is of use.
bool userinterface_chat_add_text(c_userinterface_chat& e, const std::string& text, uint32_t colour) {
    for (std::string& line : userinterface_chat_wrap(text, e.width, e.wrap_margin))
        e.lines.push_back({std::move(line), colour});
    int32_t count = int32_t(e.lines.size());
    e.newest = std::max(0, count - 1);
    ui_scroll_to_end(e.view, count);
    e.redraw = 1;
    return count > e.view.shown;
}

double userinterface_chat_scroll_up(c_userinterface_chat& e) {
    // Redrawing is asked for only if the view moved. The position is returned either way, ready to
    // be handed to the scroll bar.
    if (ui_scroll_up(e.view)) e.redraw = 1;
    return ui_scroll_position(e.view, int32_t(e.lines.size()));
}
double userinterface_chat_scroll_down(c_userinterface_chat& e) {
    if (ui_scroll_down(e.view, int32_t(e.lines.size()))) e.redraw = 1;
    return ui_scroll_position(e.view, int32_t(e.lines.size()));
}
double userinterface_chat_scroll_to(c_userinterface_chat& e, double fraction) {
    if (ui_scroll_to(e.view, int32_t(e.lines.size()), fraction)) e.redraw = 1;
    return ui_scroll_position(e.view, int32_t(e.lines.size()));
}
void userinterface_chat_clear(c_userinterface_chat& e) {
    e.lines.clear();
    e.view.first = 0;
    e.newest = 0;
    // The rows are blanked here because ui_chat_draw passes over rows without a line and would
    // leave the old text standing.
    for (size_t i = 0; i < e.h.parts.parts.size(); i++)
        ui_set_text(e.h, int32_t(i), "");
    e.redraw = 0;
}
// Visible lines beyond the last chat line keep their text.
void ui_chat_draw(c_userinterface_chat& e) {
    if (!e.h.visible) return;
    // The texts are refilled only after a change; other draws just queue the parts as they are.
    if (e.redraw) {
        for (int32_t i = 0; i < e.view.shown; i++) {
            size_t n = size_t(e.view.first + i);
            if (n >= e.lines.size()) continue;
            s_text_record& t = ui_text_of(e.h, i);
            t.g.colour = 0xFF000000u | e.lines[n].colour;
            text_set_position(t, float(e.x), float(e.y + 15 * i));
            text_set_string(t, e.lines[n].text);
            drawable_update_text(e.h.parts, i);
        }
        e.redraw = 0;
    }
    drawable_draw(e.h.parts);
}
void ui_chat_free(c_userinterface_chat& e) {
    e.lines.clear();
    ui_free_header(e.h);
}

// [SECTION] 116 list --------------------------------------------------------------------------

namespace {

// Row numbers count from the top of the view: with first at 4, row 3 stands for item 7. The test
// for negative rows lets callers pass -1, the value for no row.
bool list_row_has_item(const c_userinterface_list& e, int32_t row) {
    int32_t item = e.view.first + row;
    return row >= 0 && item <= e.last && item < int32_t(e.items.size());
}

// A row without an item gives 0, which looks the same as a stored item of value 0.
int32_t list_item_at(const c_userinterface_list& e, int32_t row) {
    return list_row_has_item(e, row) ? e.items[size_t(e.view.first + row)] : 0;
}

// The sprite and text are null and the handle is -1 here, as only UI_EVENT_LIST_DRAW_ROW comes
// with something to fill. The owner has to look at the code before touching them.
void list_notify(c_userinterface_list& e, uint8_t code, int32_t row) {
    if (e.row_proc)
        e.row_proc(UI_GROUP_INPUT, code, row, e.h.user, nullptr, nullptr, -1, list_item_at(e, row));
}

void list_row_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    s_userinterface_listrow& r = *reinterpret_cast<s_userinterface_listrow*>(user);
    c_userinterface_list& e = *r.list;
    if (!e.h.visible || !list_row_has_item(e, r.row)) {
        // A row can lose its item while the pointer is on it, so its leave event still has to
        // clear the hover.
        if (code == CONTROL_LEAVE && r.row == e.hovered) e.hovered = -1;
        return;
    }
    uint8_t ev = ui_map_event(kind, code, param);
    if (ev == UI_EVENT_ENTER) {
        // The highlight is the part after the sprite and text pairs: with 10 rows those are parts
        // 0 to 19 and the highlight is 20.
        int32_t hl = 2 * e.view.shown;
        sprite_set_rect(ui_sprite_of(e.h, hl), float(e.x), float(e.y + 18 * r.row + 2), float(e.width), 16);
        // The two differ once the pointer leaves: hovered goes back to -1 and the highlight
        // disappears, while selected keeps the row.
        e.selected = e.hovered = r.row;
        list_notify(e, UI_EVENT_ENTER, r.row);
    } else if (ev == UI_EVENT_LEAVE) {
        if (r.row == e.selected) e.hovered = -1;
    } else if (ev == UI_EVENT_PRESS || ev == UI_EVENT_RIGHT_PRESS) {
        // Left and right buttons are merged, so the owner gets the same press and click codes for
        // both.
        list_notify(e, UI_EVENT_PRESS, e.selected);
    } else if (ev == UI_EVENT_CLICK || ev == UI_EVENT_RIGHT_RELEASE) {
        list_notify(e, UI_EVENT_CLICK, e.selected);
    }
}

// A view that starts beyond the last item shows the last items again and drops the selection.
void list_check_view(c_userinterface_list& e) {
    // With five items, last is 4; a view of 3 rows starting at 6 would show nothing and is moved
    // back to start at 2.
    if (e.view.first > e.last && e.view.first > 0) {
        ui_scroll_to_end(e.view, int32_t(e.items.size()));
        e.selected = e.hovered = -1;
    }
}

} // namespace

void userinterface_list_create(c_userinterface_list& e, int32_t x, int32_t y, int32_t width, uint8_t rows,
                               uint32_t highlight, ui_list_proc proc, intptr_t user) {
    ui_header_init(e.h, &e, UI_LIST, nullptr, user);
    e.x = x, e.y = y, e.width = width, e.height = 18 * rows;
    e.view = {0, rows};
    e.selected = e.hovered = -1;
    e.last = -1, e.redraw = 0;
    e.items.clear();
    e.row_proc = proc;
    // Both arrays get their full size before the loop, since the regions keep the addresses of
    // row_refs entries. Resizing that array later would leave them pointing at freed memory.
    e.row_refs.assign(rows, {});
    e.regions.assign(rows, CONTROL_NONE);
    for (int32_t j = 0; j < rows; j++) {
        // Each row adds a sprite and then a text, giving parts 2j and 2j + 1. Both start out empty
        // and are the owner's to fill.
        ui_add_sprite(e.h, -1, x, y + 18 * j, 0, 0, 0, 0, SKIN_SIZE, 0);
        ui_add_text(e.h, "", x, y, UI_WHITE, UI_FONT_NORMAL);
        e.row_refs[size_t(j)] = {&e, j};
        ui_region(e.h, x - 5, y + 18 * j, width + 5, 16, list_row_proc,
                  reinterpret_cast<intptr_t>(&e.row_refs[size_t(j)]), e.regions[size_t(j)]);
    }
    ui_add_sprite(e.h, -1, x, y + 2, width, 16, 0, 0, SKIN_SIZE, 85u << 24 | (highlight & 0xFFFFFFu));
}
// Unlike the chat pane, the view stays where it is. The result tells whether there are more items
// than rows.
bool userinterface_list_add(c_userinterface_list& e, int32_t item) {
    e.items.push_back(item);
    e.last = int32_t(e.items.size()) - 1;
    e.redraw = 1;
    return int32_t(e.items.size()) > e.view.shown;
}
void userinterface_list_clear(c_userinterface_list& e) {
    e.items.clear();
    e.last = -1;
    e.selected = e.hovered = -1;
    e.view.first = 0;
    for (int32_t j = 0; j < e.view.shown; j++)
        ui_set_text(e.h, 2 * j + 1, "");
}
// Returns an index into the items, not the item's value: first at 10 and row 3 selected give 13.
// The selection is kept as a row, so scrolling changes the item it stands for.
int32_t userinterface_list_selected_item(const c_userinterface_list& e) {
    return e.selected >= 0 && list_row_has_item(e, e.selected) ? e.view.first + e.selected : -1;
}
double userinterface_list_scroll_up(c_userinterface_list& e) {
    ui_scroll_up(e.view);
    return ui_scroll_position(e.view, int32_t(e.items.size()));
}
double userinterface_list_scroll_down(c_userinterface_list& e) {
    ui_scroll_down(e.view, int32_t(e.items.size()));
    return ui_scroll_position(e.view, int32_t(e.items.size()));
}
double userinterface_list_scroll_to(c_userinterface_list& e, double fraction) {
    ui_scroll_to(e.view, int32_t(e.items.size()), fraction);
    list_check_view(e);
    return ui_scroll_position(e.view, int32_t(e.items.size()));
}
void ui_list_show(c_userinterface_list& e) {
    ui_set_visible(e.h, true);
    for (s_control_ref r : e.regions)
        ui_region_enable(r, true);
}
void ui_list_hide(c_userinterface_list& e) {
    ui_set_visible(e.h, false);
    for (s_control_ref r : e.regions)
        ui_region_enable(r, false);
    // Only the hover is dropped; the selected row can still be asked for after the list is hidden.
    e.hovered = -1;
}
// Rows are owner-drawn: the owner fills each row that holds an item, then it is queued.
void ui_list_draw(c_userinterface_list& e) {
    if (!e.h.visible) return;
    list_check_view(e);
    for (int32_t i = 0; i < e.view.shown; i++) {
        if (!list_row_has_item(e, i)) continue;
        s_drawable_part& sp = e.h.parts.parts[size_t(2 * i)];
        s_drawable_part& tp = e.h.parts.parts[size_t(2 * i + 1)];
        // The owner is called for each filled row on every draw. It receives pointers into the
        // parts, so it must not add parts to this list meanwhile. The text is queued by its
        // handle, which is why the handle is passed along.
        if (e.row_proc)
            e.row_proc(UI_GROUP_INPUT, UI_EVENT_LIST_DRAW_ROW, i, e.h.user, &sp.sprite, &tp.text, tp.handle,
                       e.items[size_t(e.view.first + i)]);
        ui_push(sp.sprite);
        graphic_renderer2D_push_text(s_graphics.renderer, tp.handle);
    }
    // Pushed after the rows; its alpha of 85 out of 255 lets a third of the colour through.
    if (e.hovered >= 0 && list_row_has_item(e, e.hovered)) ui_push(ui_sprite_of(e.h, 2 * e.view.shown));
}
void ui_list_free(c_userinterface_list& e) {
    // The regions hold addresses of row_refs entries, so they are deleted while the list still
    // exists.
    for (s_control_ref& r : e.regions)
        ui_delete_region(r);
    e.items.clear();
    ui_free_header(e.h);
}
