// Effects: sprite and text records for the 2D renderer, and drawables (parts shown, faded,
// tinted and queued together).
#include "client/ui/effects.h"

#include "client/core/client.h"
#include "client/ui/objects.h"

namespace {

// Turns plain coordinates and colours into renderer records, and applies visibility, alpha and
// colour to a drawable's whole list of parts. Sprites are four vertices that the sprite helpers
// rewrite in place; text parts also own a renderer handle, so a changed text record has to be sent
// again before the renderer shows it. Immediate fades and tints edit the parts directly, while
// animated ones hand the part list to the objects module and get their events back through
// drawable_adapter. A text part must be attached before drawable_draw will queue it.
float texture_scale(int32_t size) {
    switch (size) {
    case 128:
        return 1.0f / 128;
    case 256:
        return 1.0f / 256;
    case 512:
        return 1.0f / 512;
    default:
        return 1.0f;
    }
}

// Forwards a drawable's fade and flash events to its owner; tag 0 means nobody listens.
void drawable_adapter(uint8_t kind, uint8_t code, intptr_t user, uint8_t tag) {
    // The user value is the drawable's own address, passed by drawable_fade and drawable_tint, so
    // the drawable must not move or die while such an animation is alive.
    const s_drawable* d = reinterpret_cast<const s_drawable*>(user);
    if (!tag || !d || !d->proc) return;
    // Owners see 1 for a fade and 4 for a flash instead of the object kinds; a fade keeps its
    // code, so threshold and end can be told apart.
    if (kind == OBJECT_FADE && (code == OBJECT_THRESHOLD || code == OBJECT_END))
        d->proc(1, code, d->user);
    else if (kind == OBJECT_FLASH)
        d->proc(4, OBJECT_END, d->user);
}

} // namespace

// Width and height serve both as the screen size and as the size of the texture area, so the
// picture starts unscaled; sprite_set_size can stretch it afterwards without touching the source.
void sprite_setup(s_graphic_sprite& sprite, int32_t texture, float x, float y, float width, float height,
                  float u, float v, int32_t texture_size, uint32_t colour) {
    sprite.texture = texture;
    sprite.blend = GRAPHIC_BLEND_ALPHA;
    for (s_graphic_vertex2D& vx : sprite.vertices) {
        vx.z = 0.5f;
        vx.rhw = 1.0f;
        vx.colour = colour;
    }
    sprite_set_rect(sprite, x, y, width, height);
    sprite_set_source(sprite, texture_size, u, v, width, height);
}

void sprite_set_rect(s_graphic_sprite& sprite, float x, float y, float width, float height) {
    // Vertices sit half a pixel up and left of the given corner: x 10 with width 32 gives edges
    // 9.5 and 41.5. sprite_x and sprite_y add the half back, so both places must change together.
    float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x0 + width, y1 = y0 + height;
    s_graphic_vertex2D* v = sprite.vertices;
    v[0].x = x0, v[0].y = y1; // bottom-left
    v[1].x = x0, v[1].y = y0; // top-left
    v[2].x = x1, v[2].y = y1; // bottom-right
    v[3].x = x1, v[3].y = y0; // top-right
}

void sprite_set_size(s_graphic_sprite& sprite, float width, float height) {
    sprite_set_rect(sprite, sprite_x(sprite), sprite_y(sprite), width, height);
}

float sprite_x(const s_graphic_sprite& sprite) {
    return sprite.vertices[1].x + 0.5f;
}
float sprite_y(const s_graphic_sprite& sprite) {
    return sprite.vertices[1].y + 0.5f;
}

// Source coordinates are in texels and are divided by the texture size: u 64 and width 32 in a 256
// texture give 0.25 to 0.375. A size that texture_scale does not list leaves the values undivided.
void sprite_set_source(s_graphic_sprite& sprite, int32_t texture_size, float u, float v, float width,
                       float height) {
    float s = texture_scale(texture_size);
    float u0 = u * s, v0 = v * s, u1 = (u + width) * s, v1 = (v + height) * s;
    s_graphic_vertex2D* vx = sprite.vertices;
    vx[0].u = u0, vx[0].v = v1;
    vx[1].u = u0, vx[1].v = v0;
    vx[2].u = u1, vx[2].v = v1;
    vx[3].u = u1, vx[3].v = v0;
}

void sprite_set_alpha(s_graphic_sprite& sprite, uint8_t alpha) {
    for (s_graphic_vertex2D& v : sprite.vertices)
        v.colour = (v.colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

void sprite_set_rgb(s_graphic_sprite& sprite, uint32_t rgb) {
    for (s_graphic_vertex2D& v : sprite.vertices)
        v.colour = (v.colour & 0xFF000000u) | (rgb & 0x00FFFFFFu);
}

void text_setup(s_text_record& text, const std::string& string, float x, float y, uint32_t colour,
                int32_t font) {
    text.g = s_graphic_text{};
    text_set_string(text, string);
    text.g.x = x;
    text.g.y = y;
    text.g.colour = colour;
    text.g.font = font;
}

// The assignment may reallocate the characters, so g.text is taken again each time. An attached
// text needs a renderer update after this, or the renderer goes on with the old pointer.
void text_set_string(s_text_record& text, const std::string& string) {
    if (!text.string) text.string = std::make_unique<std::string>();
    *text.string = string;
    text.g.text = text.string->c_str();
}

void text_set_position(s_text_record& text, float x, float y) {
    text.g.x = x;
    text.g.y = y;
}

void text_set_alpha(s_text_record& text, uint8_t alpha) {
    text.g.colour = (text.g.colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

void text_set_rgb(s_text_record& text, uint32_t rgb) {
    text.g.colour = (text.g.colour & 0xFF000000u) | (rgb & 0x00FFFFFFu);
}

// Parts are dropped here without releasing renderer handles; a drawable that still has attached
// text goes through drawable_clear first.
void drawable_init(s_drawable& d, int32_t key, drawable_proc proc, intptr_t user) {
    d.visible = false;
    d.parts.clear();
    d.key = key;
    d.proc = proc;
    d.user = user;
    d.spare[0] = d.spare[1] = 0;
}

// Returns the index of the new part. Growing the vector can move the parts, so callers keep this
// index rather than a reference.
int32_t drawable_add_part(s_drawable& d, uint8_t kind) {
    d.parts.emplace_back();
    d.parts.back().kind = kind;
    if (kind == PART_TEXT) text_setup(d.parts.back().text, "", 0, 0, 0xFFFFFFFFu, 0);
    return int32_t(d.parts.size()) - 1;
}

void drawable_attach_text(s_drawable& d, int32_t part) {
    s_drawable_part& p = d.parts[size_t(part)];
    if (p.handle < 0)
        p.handle = graphic_renderer2D_text_attach(s_graphics.renderer, &p.text.g);
    else
        graphic_renderer2D_text_update(s_graphics.renderer, p.handle, &p.text.g);
}

void drawable_update_text(s_drawable& d, int32_t part) {
    s_drawable_part& p = d.parts[size_t(part)];
    if (p.handle >= 0) graphic_renderer2D_text_update(s_graphics.renderer, p.handle, &p.text.g);
}

// Handles are released before the parts go, because the part is the only place here that remembers
// them.
void drawable_clear(s_drawable& d) {
    for (s_drawable_part& p : d.parts)
        if (p.kind == PART_TEXT && p.handle >= 0) {
            graphic_renderer2D_text_remove(s_graphics.renderer, p.handle);
            p.handle = -1;
        }
    d.parts.clear();
}

// Without animation the target alpha is set at once and the owner gets no event. With animation
// the object works on the parts vector itself and frees its slot at the end; if the slot table is
// full, obj is -1 and object_set_running ignores it, so nothing fades.
void drawable_fade(s_drawable& d, bool animated, uint8_t from_alpha, uint8_t to_alpha, int32_t step,
                   int32_t threshold, uint8_t tag) {
    if (!animated) {
        for (size_t i = 0; i < d.parts.size(); i++) {
            s_drawable_part& p = d.parts[i];
            if (p.kind == PART_TEXT) {
                text_set_alpha(p.text, to_alpha);
                drawable_update_text(d, int32_t(i));
            } else {
                sprite_set_alpha(p.sprite, to_alpha);
            }
        }
        return;
    }
    int32_t obj =
        object_create_fade(d.key, true, false, tag, &d.parts, 0, int32_t(d.parts.size()), false, from_alpha,
                           to_alpha, step, threshold, drawable_adapter, reinterpret_cast<intptr_t>(&d));
    object_set_running(obj, true);
}

// Only the red, green and blue bits change, so a tint leaves the alpha set by a fade alone. The
// animated form starts from white and moves to rgb.
void drawable_tint(s_drawable& d, bool animated, uint32_t rgb, int32_t step, uint8_t tag) {
    if (!animated) {
        for (size_t i = 0; i < d.parts.size(); i++) {
            s_drawable_part& p = d.parts[i];
            if (p.kind == PART_TEXT) {
                text_set_rgb(p.text, rgb);
                drawable_update_text(d, int32_t(i));
            } else {
                sprite_set_rgb(p.sprite, rgb);
            }
        }
        return;
    }
    int32_t obj = object_create_flash(d.key, true, false, tag, &d.parts, 0, int32_t(d.parts.size()), false,
                                      rgb, step, drawable_adapter, reinterpret_cast<intptr_t>(&d));
    object_set_running(obj, true);
}

void drawable_draw(const s_drawable& d) {
    if (!d.visible) return;
    // Parts are queued in list order; text parts that have not been attached yet are passed over.
    for (const s_drawable_part& p : d.parts) {
        if (p.kind == PART_SPRITE)
            graphic_renderer2D_push_sprite(s_graphics.renderer, &p.sprite);
        else if (p.handle >= 0)
            graphic_renderer2D_push_text(s_graphics.renderer, p.handle);
    }
}

s_rect rect_make(int32_t x, int32_t y, int32_t width, int32_t height) {
    return s_rect{x, y, width, height};
}

// Both far edges count as inside: with x 0 and width 10, px may be 0 to 10, which is eleven
// values, so two touching rectangles share an edge.
bool rect_contains(int32_t px, int32_t py, const s_rect& r) {
    return px >= r.x && px <= r.x + r.width && py >= r.y && py <= r.y + r.height;
}
