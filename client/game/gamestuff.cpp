// GameStuff: the game's ten texture sheets, the card, the board cell and the item icon. Called by the
// main scene (sheets) and by every view that shows cards: hands, board, card viewer, menus, shop.
// A card is fifteen layers (frame, picture, four statistic glyphs, eight arrows, badge) plus an overlay
// and two gloss strips; its flip and push run on a fade object of the owner's key whose every step
// re-lays the card, and its blinking arrows advance once per draw.
#include "client/game/gamestuff.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/resources/definitions.h"
#include "client/resources/resources.h"
#include "client/ui/objects.h"

namespace {

// [SECTION] Module state and sheet places -------------------------------------------------------

struct s_gamestuff_state {
    int32_t sheets[GAMESTUFF_SHEETS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool quiet = false; // an object is switching its own input area: no leave event
};
s_gamestuff_state s_gamestuff;

// Texture catalogue entries of sheets 0 to 9: game sheets 0, 1, 2, card sheets 0-4, item sheets 0-1.
constexpr int32_t SHEET_ENTRIES[GAMESTUFF_SHEETS] = {5, 27, 25, 6, 7, 8, 9, 10, 11, 12};
constexpr int32_t SHEET_SIZE = 512;
constexpr int32_t ITEM_SHEET_SIZE = 256;

constexpr int32_t BIG_W = 85, BIG_H = 103, SMALL_W = 68, SMALL_H = 82;
constexpr s_rect CARD_BACK = {1, 224, 85, 103};
constexpr s_rect CELL_EMPTY = {87, 224, 85, 103};
constexpr s_rect CELL_BLOCKED = {173, 224, 85, 103};
constexpr s_rect OVERLAY = {362, 1, 85, 103};
constexpr s_rect EDGE_LEFT = {0, 0, 14, 101};
constexpr s_rect EDGE_TOP = {362, 105, 83, 14};
constexpr int32_t DIGIT_W = 25, DIGIT_H = 32;
constexpr int32_t BACKGROUND_ALPHA = 185; // the empty cell's background after its fade-in
constexpr uint8_t DIMMED_ALPHA = 150;
constexpr int32_t TURN_STEP = 30; // overlay alpha per frame of a flip or push
constexpr int32_t HIGHLIGHT_ANIMATION = 1008, HIGHLIGHT_SIZE = 38, HIGHLIGHT_DELAY = 3;

// Normal arrow cells of directions 0..7 (the highlighted row is 45 pixels lower).
constexpr int32_t ARROW_SOURCE[8][2] = {{27, 414}, {14, 427}, {1, 414},  {27, 427},
                                        {40, 414}, {40, 427}, {14, 414}, {1, 427}};
constexpr int32_t ARROW_HIGHLIGHT_DY = 45;

// Layer places relative to the card's corner, big then small.
struct s_layer_place {
    int32_t x, y, w, h;
};
constexpr s_layer_place ARROW_BIG[8] = {{36, 0, 13, 13},  {69, 2, 13, 13}, {72, 45, 13, 13}, {69, 87, 13, 13},
                                        {36, 90, 13, 13}, {2, 87, 13, 13}, {0, 45, 13, 13},  {2, 2, 13, 13}};
constexpr s_layer_place ARROW_SMALL[8] = {{28, -1, 10, 10}, {54, 0, 10, 10},  {56, 35, 10, 10},
                                          {54, 68, 10, 10}, {28, 70, 10, 10}, {0, 68, 10, 10},
                                          {-1, 35, 10, 10}, {0, 0, 10, 10}};

s_layer_place layer_place(int32_t layer, bool small) {
    const int32_t w = small ? SMALL_W : BIG_W, h = small ? SMALL_H : BIG_H;
    if (layer <= GAMESTUFF_LAYER_PICTURE) return {0, 0, w, h};
    if (layer < GAMESTUFF_LAYER_ARROW) {
        const int32_t i = layer - GAMESTUFF_LAYER_GLYPH;
        return small ? s_layer_place{8 + 11 * i, 55, 15, 14} : s_layer_place{17 + 11 * i, 75, 19, 18};
    }
    if (layer < GAMESTUFF_LAYER_BADGE)
        return (small ? ARROW_SMALL : ARROW_BIG)[layer - GAMESTUFF_LAYER_ARROW];
    return small ? s_layer_place{44, 5, 14, 14} : s_layer_place{58, 7, 18, 17};
}

int32_t sheet_texture(int32_t n) {
    return n >= 0 && n < GAMESTUFF_SHEETS ? s_gamestuff.sheets[n] : -1;
}

// The card sheet of a definition; a sheet number outside the five card sheets draws nothing.
int32_t card_texture(uint8_t definition) {
    if (definition == 0) return sheet_texture(GAMESTUFF_SHEET_GAME);
    const uint8_t k = card_definitions[definition < DEFINITIONS_CARDS ? definition : 0].sheet;
    return k < 5 ? sheet_texture(GAMESTUFF_SHEET_CARDS + k) : -1;
}

// [SECTION] Pointer translation -----------------------------------------------------------------

uint8_t pointer_event(uint8_t code, int32_t param) {
    if (code == CONTROL_ENTER) return GAMESTUFF_EVENT_ENTER;
    if (code == CONTROL_PRESS)
        return param == INPUT_BUTTON_RIGHT ? GAMESTUFF_EVENT_RIGHT_PRESS : GAMESTUFF_EVENT_PRESS;
    if (code == CONTROL_RELEASE)
        return param == INPUT_BUTTON_RIGHT ? GAMESTUFF_EVENT_RIGHT_RELEASE : GAMESTUFF_EVENT_CLICK;
    return GAMESTUFF_EVENT_LEAVE;
}

// The shared translation: every object kind starts with its kind byte.
void pointer_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    if (kind != CONTROL_BUTTON || s_gamestuff.quiet) return;
    const uint8_t event = pointer_event(code, param);
    const uint8_t object_kind = *reinterpret_cast<const uint8_t*>(user);
    if (object_kind == GAMESTUFF_KIND_CARD) {
        const c_gamestuff_card& c = *reinterpret_cast<const c_gamestuff_card*>(user);
        if (c.on_event) c.on_event(GAMESTUFF_SOURCE_CARD, event, c.user_data);
    } else if (object_kind == GAMESTUFF_KIND_ITEM) {
        const c_gamestuff_item& i = *reinterpret_cast<const c_gamestuff_item*>(user);
        if (i.on_event) i.on_event(GAMESTUFF_SOURCE_ITEM, event, i.user_data);
    } else if (object_kind == GAMESTUFF_KIND_BOARDCELL) {
        const c_gamestuff_boardcell& b = *reinterpret_cast<const c_gamestuff_boardcell*>(user);
        if (b.on_event) b.on_event(GAMESTUFF_SOURCE_BOARDCELL, event, b.index, b.user_data, 0);
    }
}

// Enables or disables an input area; the owner hears the leave event only when the pointer was on it.
void area_enable(s_control_ref ref, bool enabled) {
    const s_control* control = controls_get(ref);
    if (!control || control->enabled == enabled) return;
    s_gamestuff.quiet = !control->hovered;
    controls_set_enabled(ref, enabled);
    s_gamestuff.quiet = false;
}

void area_delete(s_control_ref& ref) {
    area_enable(ref, false);
    controls_delete(ref);
    ref = CONTROL_NONE;
}

void stop_object(int32_t& object) {
    if (object >= 0) object_free(object);
    object = -1;
}

// [SECTION] Card --------------------------------------------------------------------------------

s_graphic_sprite& layer_sprite(c_gamestuff_card& c, int32_t layer) {
    return c.layers.images[size_t(layer)]->h.parts.parts[0].sprite;
}

void layer_show(c_gamestuff_card& c, int32_t layer, bool shown) {
    s_userinterface_header& h = c.layers.images[size_t(layer)]->h;
    shown ? userinterface_show(h) : userinterface_hide(h);
}

void set_source(s_graphic_sprite& s, int32_t size, int32_t u, int32_t v, int32_t w, int32_t h) {
    sprite_set_source(s, size, float(u), float(v), float(w), float(h));
}

// Places every layer, the overlay and the strips for the card's rectangle, size, flip squeeze and
// push offset. A flip narrows the card about its vertical centre line.
void card_layout(c_gamestuff_card& c) {
    const float x = float(c.rect.x + c.offset_x), y = float(c.rect.y + c.offset_y);
    const float centre = float(c.rect.width) / 2;
    auto place = [&](s_graphic_sprite& s, float lx, float ly, float lw, float lh) {
        sprite_set_rect(s, x + centre + (lx - centre) * c.squeeze, y + ly, lw * c.squeeze, lh);
    };
    for (int32_t layer = 0; layer < GAMESTUFF_LAYERS; layer++) {
        const s_layer_place p = layer_place(layer, c.small);
        place(layer_sprite(c, layer), float(p.x), float(p.y), float(p.w), float(p.h));
    }
    place(c.extras.parts[0].sprite, 0, 0, float(c.rect.width), float(c.rect.height));
    place(c.extras.parts[1].sprite, 1, 1, float(EDGE_LEFT.width), float(c.rect.height - 2));
    place(c.extras.parts[2].sprite, 1, 1, float(c.rect.width - 2), float(EDGE_TOP.height));
}

void card_arrow_source(c_gamestuff_card& c, int32_t i, bool highlighted) {
    set_source(layer_sprite(c, GAMESTUFF_LAYER_ARROW + i), SHEET_SIZE, ARROW_SOURCE[i][0],
               ARROW_SOURCE[i][1] + (highlighted ? ARROW_HIGHLIGHT_DY : 0), 13, 13);
}

void card_glyph_sources(c_gamestuff_card& c) {
    for (int32_t i = 0; i < 4; i++)
        set_source(layer_sprite(c, GAMESTUFF_LAYER_GLYPH + i), SHEET_SIZE, 86 + 19 * c.glyphs[i],
                   i == 1 ? 432 : 414, 19, 18);
    set_source(layer_sprite(c, GAMESTUFF_LAYER_BADGE), SHEET_SIZE, 1 + 18 * c.badge, 441, 18, 17);
}

// The overlay at rest: black and half covering when dimmed, else white and clear.
void card_overlay_rest(c_gamestuff_card& c) {
    s_graphic_sprite& s = c.extras.parts[0].sprite;
    sprite_set_rgb(s, c.dimmed ? 0x000000 : 0xFFFFFF);
    sprite_set_alpha(s, c.dimmed ? DIMMED_ALPHA : 0);
}

// Glyphs and badge show once statistics are given, and never over the back: the game sheet's
// battle digits and counters lie where a card sheet keeps its glyph strips.
void card_stats_show(c_gamestuff_card& c) {
    const bool shown = c.stats_set && c.definition != 0;
    for (int32_t i = 0; i < 4; i++)
        layer_show(c, GAMESTUFF_LAYER_GLYPH + i, shown);
    layer_show(c, GAMESTUFF_LAYER_BADGE, shown);
}

void card_area_update(c_gamestuff_card& c) {
    area_enable(c.input_area, c.enabled && c.visible);
}

// Push offset at a share t (0..1) of the way out: straight pushes go out in one stage; diagonal
// pushes go out sideways first, then up or down, and come back the same way.
void card_push_offset(c_gamestuff_card& c, double t) {
    static constexpr int32_t DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int32_t DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int32_t d = c.push_direction & 7;
    const double distance = c.small ? 10 : 12;
    if (d % 2 == 0) {
        c.offset_x = int32_t(std::lround(DX[d] * distance * t));
        c.offset_y = int32_t(std::lround(DY[d] * distance * t));
    } else {
        c.offset_x = int32_t(std::lround(DX[d] * distance * std::min(1.0, 2 * t)));
        c.offset_y = int32_t(std::lround(DY[d] * distance * std::max(0.0, 2 * t - 1)));
    }
}

// Back at its place, full width, overlay at rest, no flip or push.
void card_rest(c_gamestuff_card& c) {
    c.animation = GAMESTUFF_ANIM_NONE;
    c.phase = 0;
    c.squeeze = 1;
    c.offset_x = c.offset_y = 0;
    card_overlay_rest(c);
    card_layout(c);
}

// Ends a running flip or push at once, as if it had played out, without telling the owner.
void card_stop_turn(c_gamestuff_card& c) {
    if (c.animation == GAMESTUFF_ANIM_NONE) return;
    stop_object(c.turn_object);
    if (c.phase == 1) gamestuff_card_set_colour(c, c.pending_colour);
    card_rest(c);
}

void card_turn_step(c_gamestuff_card& c, int32_t alpha) {
    const double t = alpha / 255.0;
    s_graphic_sprite& overlay = c.extras.parts[0].sprite;
    if (c.animation == GAMESTUFF_ANIM_FLIP) {
        c.squeeze = float(1 - t);
        sprite_set_alpha(overlay, uint8_t(alpha));
    } else {
        card_push_offset(c, t);
        sprite_set_alpha(overlay, uint8_t(alpha / 2));
    }
    card_layout(c);
}

void card_object_proc(uint8_t kind, uint8_t code, intptr_t user, uint8_t tag) {
    c_gamestuff_card& c = *reinterpret_cast<c_gamestuff_card*>(user);
    if (kind == OBJECT_MOVE) {
        if (code == OBJECT_STEP) {
            const s_object_params* p = object_current_params();
            if (!p) return;
            c.rect.x = p->x, c.rect.y = p->y;
            card_layout(c);
        } else if (code == OBJECT_END) {
            c.move_object = -1;
            c.rect.x = c.target.x, c.rect.y = c.target.y;
            card_layout(c);
            controls_set_rect(c.input_area, c.rect.x, c.rect.y, c.rect.width, c.rect.height);
            if (tag != 0 && c.on_event) c.on_event(GAMESTUFF_SOURCE_CARD, GAMESTUFF_EVENT_END, c.user_data);
        }
        return;
    }
    // The flip or push clock: a looping fade, out to 255 (the middle) and back to 0 (the end).
    if (code != OBJECT_STEP) return;
    const s_object_params* p = object_current_params();
    if (!p) return;
    const int32_t alpha = p->current;
    card_turn_step(c, alpha);
    if (c.phase == 1 && alpha == 255) {
        c.phase = 2;
        gamestuff_card_set_colour(c, c.pending_colour);
        if (c.on_event) c.on_event(GAMESTUFF_SOURCE_CARD, GAMESTUFF_EVENT_MIDDLE, c.user_data);
    } else if (c.phase == 2 && alpha == 0) {
        stop_object(c.turn_object);
        card_rest(c);
        if (c.on_event) c.on_event(GAMESTUFF_SOURCE_CARD, GAMESTUFF_EVENT_TURNED, c.user_data);
    }
}

void card_start_turn(c_gamestuff_card& c, uint8_t animation, uint8_t colour) {
    card_stop_turn(c);
    c.pending_colour = colour;
    c.animation = animation;
    sprite_set_rgb(c.extras.parts[0].sprite, 0xFFFFFF);
    sprite_set_alpha(c.extras.parts[0].sprite, 0);
    c.phase = 1;
    c.turn_object = object_create_fade(c.group, true, true, 0, nullptr, 0, 0, true, 0, 255, TURN_STEP, -1,
                                       card_object_proc, reinterpret_cast<intptr_t>(&c));
    if (c.turn_object >= 0) {
        object_set_running(c.turn_object, true);
        return;
    }
    // The animation table is full: the card takes its colour at once and the owner, who may be
    // waiting for the end, hears the middle and the end all the same.
    gamestuff_card_set_colour(c, colour);
    card_rest(c);
    if (c.on_event) c.on_event(GAMESTUFF_SOURCE_CARD, GAMESTUFF_EVENT_MIDDLE, c.user_data);
    if (c.on_event) c.on_event(GAMESTUFF_SOURCE_CARD, GAMESTUFF_EVENT_TURNED, c.user_data);
}

void card_blink_step(c_gamestuff_card& c) {
    if (c.blink_counter == 0) return;
    if (c.blink_counter % 2 == 1) {
        for (int32_t i = 0; i < 8; i++)
            if (c.blink_arrows[i]) card_arrow_source(c, i, c.blink_phase);
        c.blink_phase = !c.blink_phase;
    }
    c.blink_counter++;
    if (c.blink_counter > 40) c.blink_counter = 0;
}

// [SECTION] Board cell helpers ------------------------------------------------------------------

void cell_card_proc(uint8_t, uint8_t event, intptr_t user) {
    const c_gamestuff_boardcell& b = *reinterpret_cast<const c_gamestuff_boardcell*>(user);
    if (event == GAMESTUFF_EVENT_TURNED && b.on_event)
        b.on_event(GAMESTUFF_SOURCE_BOARDCELL, GAMESTUFF_EVENT_TURNED, b.index, b.user_data, 0);
}

void cell_fade_proc(uint8_t, uint8_t code, intptr_t user, uint8_t) {
    c_gamestuff_boardcell& b = *reinterpret_cast<c_gamestuff_boardcell*>(user);
    if (code != OBJECT_END) return;
    b.fade_object = -1;
    if (b.fade_notify && b.on_event)
        b.on_event(GAMESTUFF_SOURCE_BOARDCELL, GAMESTUFF_EVENT_END, b.index, b.user_data, 0);
}

void cell_area_update(c_gamestuff_boardcell& b) {
    area_enable(b.input_area, b.enabled && b.visible);
}

// One step of the battle number's count-down. A count that would have to rise (the start below
// the target) cannot follow the falling curve: it takes the target at once so the match goes on.
void cell_count_step(c_gamestuff_boardcell& b) {
    if (b.number_target < b.number_value) {
        if (b.number_value > b.number_previous) {
            b.number_value = b.number_target;
        } else {
            b.number_previous = b.number_value;
            b.number_step += 20;
            const double s = std::sin(b.number_step * std::numbers::pi / 1000.0);
            b.number_value = b.number_start + int32_t(std::lround(s * (b.number_target - b.number_start)));
        }
    } else {
        b.number_value = b.number_target;
        b.number_counting = false;
        if (b.on_event)
            b.on_event(GAMESTUFF_SOURCE_BOARDCELL, GAMESTUFF_EVENT_COUNTED, b.index, b.user_data, 0);
    }
}

void cell_draw_number(c_gamestuff_boardcell& b) {
    const int32_t value = std::clamp(b.number_value, 0, 999);
    const int32_t digits = value < 10 ? 1 : (value < 100 ? 2 : 3);
    int32_t x = b.rect.x + (b.rect.width - DIGIT_W * digits) / 2;
    const int32_t y = b.rect.y + (b.rect.height - DIGIT_H) / 2;
    int32_t divisor = digits == 1 ? 1 : (digits == 2 ? 10 : 100);
    for (int32_t k = 0; k < digits; k++, divisor /= 10, x += DIGIT_W) {
        const int32_t d = value / divisor % 10;
        set_source(b.number_sprite, SHEET_SIZE, 1 + DIGIT_W * d, 409, DIGIT_W, DIGIT_H);
        sprite_set_rect(b.number_sprite, float(x), float(y), float(DIGIT_W), float(DIGIT_H));
        graphic_renderer2D_push_sprite(s_graphics.renderer, &b.number_sprite);
    }
}

void one_sprite(s_drawable& d, int32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                const s_rect& source, int32_t size) {
    drawable_init(d, 0, nullptr, 0);
    const int32_t part = drawable_add_part(d, PART_SPRITE);
    s_graphic_sprite& s = d.parts[size_t(part)].sprite;
    sprite_setup(s, texture, float(x), float(y), float(w), float(h), float(source.x), float(source.y), size,
                 0xFFFFFFFF);
    sprite_set_source(s, size, float(source.x), float(source.y), float(source.width), float(source.height));
    d.visible = true;
}

} // namespace

// [SECTION] Sheets ------------------------------------------------------------------------------

void gamestuff_textures_load() {
    gamestuff_textures_free();
    for (int32_t n = 0; n < GAMESTUFF_SHEETS; n++)
        s_gamestuff.sheets[n] = resources_load_texture(SHEET_ENTRIES[n]);
}

void gamestuff_textures_free() {
    for (int32_t& t : s_gamestuff.sheets) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
}

int32_t gamestuff_sheet(int32_t kind) {
    return kind >= 1 && kind <= 4 ? s_gamestuff.sheets[kind - 1] : -1;
}

int32_t gamestuff_texture(int32_t n) {
    return sheet_texture(n);
}

// [SECTION] Card --------------------------------------------------------------------------------

void gamestuff_card_create(c_gamestuff_card& c, int32_t group, int32_t x, int32_t y, gamestuff_proc on_event,
                           intptr_t user_data, bool small) {
    c = c_gamestuff_card{};
    c.group = group;
    c.on_event = on_event;
    c.user_data = user_data;
    c.small = small;
    c.rect = rect_make(x, y, small ? SMALL_W : BIG_W, small ? SMALL_H : BIG_H);
    c.target = c.rect;
    const int32_t game = sheet_texture(GAMESTUFF_SHEET_GAME);
    userinterface_layerset_create(c.layers);
    for (int32_t layer = 0; layer < GAMESTUFF_LAYERS; layer++)
        userinterface_layerset_add(c.layers, x, y, 1, 1, game, 0, 0, SHEET_SIZE);
    userinterface_show(c.layers.h);
    drawable_init(c.extras, group, nullptr, 0);
    const s_rect extras[3] = {OVERLAY, EDGE_LEFT, EDGE_TOP};
    for (const s_rect& r : extras) {
        const int32_t part = drawable_add_part(c.extras, PART_SPRITE);
        s_graphic_sprite& s = c.extras.parts[size_t(part)].sprite;
        sprite_setup(s, game, float(x), float(y), float(r.width), float(r.height), float(r.x), float(r.y),
                     SHEET_SIZE, 0xFFFFFFFF);
    }
    c.extras.visible = true;
    card_overlay_rest(c);
    gamestuff_card_set_colour(c, 0);
    for (int32_t i = 0; i < 8; i++)
        card_arrow_source(c, i, false);
    card_glyph_sources(c);
    gamestuff_card_set_definition(c, 0);
    layer_show(c, GAMESTUFF_LAYER_FRAME, false);
    card_layout(c);
    controls_create_button(group, c.rect.x, c.rect.y, c.rect.width, c.rect.height, pointer_proc,
                           reinterpret_cast<intptr_t>(&c), c.input_area);
    controls_set_enabled(c.input_area, false);
}

void gamestuff_card_free(c_gamestuff_card& c) {
    stop_object(c.turn_object);
    stop_object(c.move_object);
    c.animation = GAMESTUFF_ANIM_NONE;
    area_delete(c.input_area);
    userinterface_free(c.layers.h);
    drawable_clear(c.extras);
    c.visible = false;
}

void gamestuff_card_set_visible(c_gamestuff_card& c, bool visible) {
    c.visible = visible;
    card_area_update(c);
}

void gamestuff_card_set_enabled(c_gamestuff_card& c, bool enabled) {
    c.enabled = enabled;
    card_area_update(c);
}

void gamestuff_card_set_small(c_gamestuff_card& c, bool small) {
    c.small = small;
    c.rect.width = small ? SMALL_W : BIG_W;
    c.rect.height = small ? SMALL_H : BIG_H;
    card_layout(c);
    controls_set_rect(c.input_area, c.rect.x, c.rect.y, c.rect.width, c.rect.height);
}

void gamestuff_card_move(c_gamestuff_card& c, int32_t mode, int32_t x, int32_t y, int32_t speed,
                         uint8_t tag) {
    stop_object(c.move_object);
    c.target = rect_make(x, y, c.rect.width, c.rect.height);
    if (mode == 1) {
        c.move_object = object_create_move(c.group, true, true, tag, nullptr, 0, 0, false, c.rect.width,
                                           c.rect.height, c.rect.x, c.rect.y, x, y, speed, card_object_proc,
                                           reinterpret_cast<intptr_t>(&c));
        if (c.move_object >= 0) {
            object_set_running(c.move_object, true);
            return;
        }
    }
    // Mode 0, or no free animation slot: the card is there at once.
    c.rect.x = x, c.rect.y = y;
    card_layout(c);
    controls_set_rect(c.input_area, x, y, c.rect.width, c.rect.height);
}

void gamestuff_card_set_definition(c_gamestuff_card& c, uint8_t definition) {
    c.definition = definition < DEFINITIONS_CARDS ? definition : 0;
    const int32_t texture = card_texture(c.definition);
    for (int32_t layer = 0; layer < GAMESTUFF_LAYERS; layer++)
        layer_sprite(c, layer).texture = texture;
    s_graphic_sprite& picture = layer_sprite(c, GAMESTUFF_LAYER_PICTURE);
    if (c.definition == 0) {
        set_source(picture, SHEET_SIZE, CARD_BACK.x, CARD_BACK.y, CARD_BACK.width, CARD_BACK.height);
        c.stats_set = false;
        card_stats_show(c);
        const bool none[8] = {};
        gamestuff_card_set_arrows(c, none);
    } else {
        const s_card_definition& d = card_definitions[c.definition];
        set_source(picture, SHEET_SIZE, d.picture_x, d.picture_y, BIG_W, BIG_H);
        card_stats_show(c); // statistics given while the card showed its back appear now
    }
}

void gamestuff_card_set_colour(c_gamestuff_card& c, uint8_t colour) {
    c.colour = colour;
    set_source(layer_sprite(c, GAMESTUFF_LAYER_FRAME), SHEET_SIZE, 171 + 85 * colour, 310, BIG_W, BIG_H);
}

void gamestuff_card_set_stats(c_gamestuff_card& c, uint8_t glyph1, uint8_t glyph2, uint8_t glyph3,
                              uint8_t glyph4, uint8_t badge) {
    c.glyphs[0] = glyph1, c.glyphs[1] = glyph2, c.glyphs[2] = glyph3, c.glyphs[3] = glyph4;
    c.badge = badge;
    card_glyph_sources(c);
    c.stats_set = true;
    layer_show(c, GAMESTUFF_LAYER_FRAME, true);
    card_stats_show(c);
}

void gamestuff_card_set_arrows(c_gamestuff_card& c, const bool arrows[8]) {
    for (int32_t i = 0; i < 8; i++) {
        c.arrows[i] = arrows[i];
        layer_show(c, GAMESTUFF_LAYER_ARROW + i, arrows[i]);
    }
}

s_rect gamestuff_card_get_rect(const c_gamestuff_card& c) {
    return c.rect;
}

void gamestuff_card_set_dimmed(c_gamestuff_card& c, bool dimmed) {
    c.dimmed = dimmed;
    if (c.animation == GAMESTUFF_ANIM_NONE) card_overlay_rest(c);
}

void gamestuff_card_flip(c_gamestuff_card& c, uint8_t colour) {
    card_start_turn(c, GAMESTUFF_ANIM_FLIP, colour);
}

void gamestuff_card_push(c_gamestuff_card& c, uint8_t colour, uint8_t direction) {
    c.push_direction = direction & 7;
    card_start_turn(c, GAMESTUFF_ANIM_PUSH, colour);
}

void gamestuff_card_blink(c_gamestuff_card& c, const bool arrows[8]) {
    c.blink_counter = 1;
    c.blink_phase = true;
    for (int32_t i = 0; i < 8; i++)
        c.blink_arrows[i] = arrows[i];
}

void gamestuff_card_draw(c_gamestuff_card& c) {
    if (!c.visible) return;
    card_blink_step(c);
    userinterface_draw(c.layers.h);
    drawable_draw(c.extras);
}

// [SECTION] Board cell --------------------------------------------------------------------------

void gamestuff_boardcell_create(c_gamestuff_boardcell& b, int32_t group, uint8_t index, int32_t x, int32_t y,
                                gamestuff_cell_proc on_event, intptr_t user_data, bool small) {
    b.group = group;
    b.index = index;
    b.on_event = on_event;
    b.user_data = user_data;
    b.visible = false;
    b.small = small ? 1 : 0;
    b.rect = rect_make(x, y, small ? SMALL_W : BIG_W, small ? SMALL_H : BIG_H);
    b.content = GAMESTUFF_BOARDCELLTYPE_EMPTY;
    b.enabled = true;
    b.highlighted = false;
    b.fade_object = -1;
    b.fade_notify = false;
    const int32_t game = sheet_texture(GAMESTUFF_SHEET_GAME);
    one_sprite(b.background, game, x, y, b.rect.width, b.rect.height, CELL_EMPTY, SHEET_SIZE);
    sprite_set_alpha(b.background.parts[0].sprite, BACKGROUND_ALPHA);
    one_sprite(b.block, game, x, y, b.rect.width, b.rect.height, CELL_BLOCKED, SHEET_SIZE);
    sprite_setup(b.number_sprite, game, float(x), float(y), float(DIGIT_W), float(DIGIT_H), 1, 409,
                 SHEET_SIZE, 0xFFFFFFFF);
    userinterface_animimage_create(b.highlight, HIGHLIGHT_ANIMATION, x + (b.rect.width - HIGHLIGHT_SIZE) / 2,
                                   y + (b.rect.height - HIGHLIGHT_SIZE) / 2, HIGHLIGHT_SIZE, HIGHLIGHT_SIZE,
                                   userinterface_skin(), HIGHLIGHT_DELAY, 0, true, nullptr, 0);
    gamestuff_card_create(b.card, group, x, y, cell_card_proc, reinterpret_cast<intptr_t>(&b), small);
    gamestuff_card_set_enabled(b.card, false); // the cell's own area takes the pointer
    gamestuff_card_set_visible(b.card, true);
    gamestuff_boardcell_hide_number(b);
    controls_create_button(group, x, y, b.rect.width, b.rect.height, pointer_proc,
                           reinterpret_cast<intptr_t>(&b), b.input_area);
    controls_set_enabled(b.input_area, false);
}

void gamestuff_boardcell_free(c_gamestuff_boardcell& b) {
    stop_object(b.fade_object);
    area_delete(b.input_area);
    gamestuff_card_free(b.card);
    userinterface_free(b.highlight.h);
    drawable_clear(b.background);
    drawable_clear(b.block);
    b.visible = false;
}

void gamestuff_boardcell_set_visible(c_gamestuff_boardcell& b, bool visible) {
    b.visible = visible;
    cell_area_update(b);
}

void gamestuff_boardcell_set_type(c_gamestuff_boardcell& b, GAMESTUFF_BOARDCELLTYPE_SET content) {
    b.content = content;
}

void gamestuff_boardcell_set_card(c_gamestuff_boardcell& b, uint8_t definition, uint8_t colour,
                                  uint8_t glyph1, uint8_t glyph2, uint8_t glyph3, uint8_t glyph4,
                                  uint8_t badge, const bool arrows[8]) {
    b.content = GAMESTUFF_BOARDCELLTYPE_CARD;
    gamestuff_card_set_definition(b.card, definition);
    if (b.card.definition == 0) return;
    gamestuff_card_set_colour(b.card, colour);
    gamestuff_card_set_stats(b.card, glyph1, glyph2, glyph3, glyph4, badge);
    gamestuff_card_set_arrows(b.card, arrows);
}

void gamestuff_boardcell_set_stats(c_gamestuff_boardcell& b, uint8_t glyph1, uint8_t glyph2, uint8_t glyph3,
                                   uint8_t glyph4, uint8_t badge) {
    gamestuff_card_set_stats(b.card, glyph1, glyph2, glyph3, glyph4, badge);
}

GAMESTUFF_BOARDCELLTYPE_SET gamestuff_boardcell_get_type(const c_gamestuff_boardcell& b) {
    return b.content;
}

uint8_t gamestuff_boardcell_get_card(const c_gamestuff_boardcell& b) {
    return b.content == GAMESTUFF_BOARDCELLTYPE_CARD ? b.card.definition : 0;
}

void gamestuff_boardcell_set_enabled(c_gamestuff_boardcell& b, bool enabled) {
    b.enabled = enabled;
    cell_area_update(b);
}

void gamestuff_boardcell_fade_in(c_gamestuff_boardcell& b, bool notify) {
    stop_object(b.fade_object);
    b.fade_notify = notify;
    sprite_set_alpha(b.background.parts[0].sprite, 0);
    b.fade_object =
        object_create_fade(b.group, true, false, 0, &b.background.parts, 0, 1, false, 0, BACKGROUND_ALPHA, 5,
                           -1, cell_fade_proc, reinterpret_cast<intptr_t>(&b));
    if (b.fade_object >= 0) {
        object_set_running(b.fade_object, true);
        return;
    }
    // No free animation slot: the background shows at once and the end is told all the same.
    sprite_set_alpha(b.background.parts[0].sprite, BACKGROUND_ALPHA);
    cell_fade_proc(OBJECT_FADE, OBJECT_END, reinterpret_cast<intptr_t>(&b), 0);
}

void gamestuff_boardcell_set_dimmed(c_gamestuff_boardcell& b, bool dimmed) {
    if (b.content == GAMESTUFF_BOARDCELLTYPE_CARD) gamestuff_card_set_dimmed(b.card, dimmed);
}

void gamestuff_boardcell_flip(c_gamestuff_boardcell& b, uint8_t colour) {
    gamestuff_card_flip(b.card, colour);
}

void gamestuff_boardcell_push(c_gamestuff_boardcell& b, uint8_t colour, uint8_t direction) {
    gamestuff_card_push(b.card, colour, direction);
}

void gamestuff_boardcell_blink(c_gamestuff_boardcell& b, const bool arrows[8]) {
    gamestuff_card_blink(b.card, arrows);
}

void gamestuff_boardcell_show_number(c_gamestuff_boardcell& b, int32_t start, int32_t target) {
    b.number_start = b.number_value = b.number_previous = start;
    b.number_target = target;
    b.number_step = 0;
    b.number_shown = true;
}

void gamestuff_boardcell_count_number(c_gamestuff_boardcell& b) {
    b.number_counting = true;
}

void gamestuff_boardcell_hide_number(c_gamestuff_boardcell& b) {
    b.number_start = b.number_target = b.number_value = b.number_previous = b.number_step = 0;
    b.number_counting = false;
    b.number_shown = false;
}

void gamestuff_boardcell_set_highlight(c_gamestuff_boardcell& b, bool shown) {
    b.highlighted = shown;
    if (shown) {
        userinterface_show(b.highlight.h);
        userinterface_animimage_restart(b.highlight);
    } else {
        userinterface_hide(b.highlight.h);
    }
}

void gamestuff_boardcell_draw(c_gamestuff_boardcell& b) {
    if (!b.visible) return;
    drawable_draw(b.background);
    if (b.content == GAMESTUFF_BOARDCELLTYPE_BLOC) drawable_draw(b.block);
    if (b.content == GAMESTUFF_BOARDCELLTYPE_CARD) gamestuff_card_draw(b.card);
    if (b.highlighted) userinterface_draw(b.highlight.h);
    if (!b.number_shown) return;
    if (b.number_counting) cell_count_step(b);
    cell_draw_number(b);
}

// [SECTION] Item icon ---------------------------------------------------------------------------

void gamestuff_item_create(c_gamestuff_item& i, int32_t group, int32_t x, int32_t y, intptr_t user_data,
                           uint16_t item_id) {
    i.kind = GAMESTUFF_KIND_ITEM;
    i.group = group;
    i.on_event = nullptr;
    i.user_data = user_data;
    i.visible = false;
    i.x = x, i.y = y;
    one_sprite(i.sprite, -1, x, y, 31, 31, s_rect{0, 0, 31, 31}, ITEM_SHEET_SIZE);
    gamestuff_item_set_item(i, item_id);
    controls_create_button(group, x, y, 31, 31, pointer_proc, reinterpret_cast<intptr_t>(&i), i.input_area);
    controls_set_enabled(i.input_area, false);
}

void gamestuff_item_free(c_gamestuff_item& i) {
    area_delete(i.input_area);
    drawable_clear(i.sprite);
    i.visible = false;
}

void gamestuff_item_set_visible(c_gamestuff_item& i, bool visible) {
    i.visible = visible;
    area_enable(i.input_area, visible);
}

void gamestuff_item_set_item(c_gamestuff_item& i, uint16_t item_id) {
    i.item = item_id;
    const s_item_definition& d = item_definitions[item_index(item_id)];
    s_graphic_sprite& s = i.sprite.parts[0].sprite;
    // "Aucun" and unknown items have no picture: nothing is drawn for them.
    s.texture =
        item_id != 0 && d.picture_x >= 0 && d.sheet < 2 ? sheet_texture(GAMESTUFF_SHEET_ITEMS + d.sheet) : -1;
    if (s.texture >= 0) set_source(s, ITEM_SHEET_SIZE, d.picture_x, d.picture_y, 31, 31);
}

void gamestuff_item_draw(c_gamestuff_item& i) {
    if (!i.visible || i.sprite.parts[0].sprite.texture < 0) return;
    drawable_draw(i.sprite);
}
