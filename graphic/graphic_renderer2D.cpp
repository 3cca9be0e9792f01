// graphic_renderer2D.cpp: the 2D renderer of the Graphic library. Each frame the client queues
// sprites (copied straight into the locked dynamic sprite buffer) and persistent text objects;
// render_end issues the draw calls in queue order, binding textures and blend modes only when
// they change, and builds text from bitmap fonts through a 500-vertex buffer. Called by the
// client's drawables and widgets; also measures text for layout.
#include "graphic_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gfx {

// Every entry starts as 0, so codes 2-9 draw black until graphic_renderer2D_set_textcolor is
// called. Initialising one renderer clears the colours of all of them.
std::array<uint32_t, 8> g_palette{};

namespace {

// Glyph codes run from 32 to 255, so a font never needs more glyphs than this.
constexpr uint32_t MAX_USEFUL_GLYPHS = 224;
// Larger glyph counts can only come from a damaged block.
constexpr uint32_t MAX_GLYPH_COUNT = 65536;

Renderer* as_renderer(void* p) {
    return static_cast<Renderer*>(p);
}

// The device object can outlive the device inside it (graphic_shutdown drops only the inner one),
// so both levels are tested.
bool has_device(const Renderer* r) {
    return r && r->device && r->device->device;
}

// The pointer leads into the fonts vector, which add_font may move: use it at once and do not keep
// it.
const Font* font_at(const Renderer* r, int32_t font) {
    if (!r || font < 0 || size_t(font) >= r->fonts.size()) return nullptr;
    return &r->fonts[font];
}

// Leaves both buffer ids at 0, so a second call does nothing. Without a device the ids are merely
// forgotten. A sprite buffer still locked by an open frame is unlocked before it is released.
void release_buffers(Renderer* r) {
    Device* dev = has_device(r) ? r->device->device.get() : nullptr;
    if (r->sprite_buffer && dev) {
        if (r->sprite_data) dev->unlock_vertex_buffer(r->sprite_buffer);
        dev->release_vertex_buffer(r->sprite_buffer);
    }
    if (r->text_buffer && dev) dev->release_vertex_buffer(r->text_buffer);
    r->sprite_buffer = 0;
    r->sprite_buffer_vertices = 0;
    r->sprite_data = nullptr;
    r->text_buffer = 0;
}

// Locks the whole buffer with discard, so glyphs of a draw call already issued are not overwritten
// by the next batch. Null on failure, which ends the glyph loop in draw_text.
s_graphic_vertex2D* lock_text_buffer(Renderer* r) {
    void* data = nullptr;
    if (failed(r->device->device->lock_vertex_buffer(r->text_buffer, 0, 0, &data, LOCK_DISCARD)))
        return nullptr;
    return static_cast<s_graphic_vertex2D*>(data);
}

// Draws one text object through the text buffer. Returns false when it issued no call (removed
// object, unknown font), so that the sprite state stays as it was.
bool draw_text(Renderer* r, int32_t index) {
    if (index < 0 || size_t(index) >= r->texts.size()) return false;
    const s_graphic_text t = r->texts[index];
    const Font* f = font_at(r, t.font);
    if (!t.text || !f || !r->text_buffer) return false;
    Device& dev = *r->device->device;

    float x = t.x, y = t.y;
    const float right = t.x + t.width, bottom = t.y + t.height;
    const float line_start = t.x;
    uint32_t colour = t.colour;
    const int32_t line = f->line_height;
    const int32_t spacing = f->spacing;

    dev.set_stream_source(0, r->text_buffer, 0, VERTEX2D_STRIDE);
    dev.set_texture(0, textures_lookup(r->textures, f->texture));
    device_set_blend_mode(r->device, 1);
    s_graphic_vertex2D* v = lock_text_buffer(r);
    uint32_t triangles = 0;

    // Bytes are read as unsigned, so codes 128-255 select glyphs 96-223 instead of turning
    // negative. The loop also ends when a lock has failed and v is null.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t.text); v && *p; ++p) {
        const unsigned k = *p;
        if (k < 32) {
            if (k == 1) {
                colour = t.colour;
            } else if (k >= 2 && k <= 9) {
                // Alpha comes from the object and the other three bytes from the palette: object
                // colour 0x80FFFFFF with entry 0x00FF0000 gives 0x80FF0000.
                colour = (t.colour & 0xFF000000u) | (g_palette[k - 2] & 0x00FFFFFFu);
            } else if (k >= 10 && k <= 12) {
                x = line_start;
                // Integer division rounds down: a line height of 15 moves y by 15, 7 or 3.
                y += float(k == 10 ? line : k == 11 ? line / 2 : line / 4);
            }
            continue;
        }
        const uint32_t g = k - 32;
        if (g >= f->widths.size()) continue; // no such glyph: nothing drawn, no advance
        const int32_t gw = f->widths[g];
        const auto& c = f->coords[g];
        // The half-pixel shift puts the quad edges between pixel centres: x = 10 with a width of 8
        // runs from 9.5 to 17.5 and covers pixels 10 to 17.
        const float x0 = x - 0.5f, y0 = y - 0.5f;
        const float x1 = x0 + float(gw), y1 = y0 + float(f->cell_height);
        s_graphic_vertex2D* q = v + triangles * 3;
        // Two separate triangles, bottom-left, top-left, bottom-right and bottom-right, top-left,
        // top-right. Both run clockwise on screen, as the fixed CULL_CCW state requires; another
        // order would make half of the glyph vanish.
        q[0] = {x0, y1, 0.5f, 1.0f, colour, c[0], c[3]};
        q[1] = {x0, y0, 0.5f, 1.0f, colour, c[0], c[1]};
        q[2] = {x1, y1, 0.5f, 1.0f, colour, c[2], c[3]};
        q[3] = {x1, y1, 0.5f, 1.0f, colour, c[2], c[3]};
        q[4] = {x0, y0, 0.5f, 1.0f, colour, c[0], c[1]};
        q[5] = {x1, y0, 0.5f, 1.0f, colour, c[2], c[1]};
        triangles += 2;
        // The limit leaves room for one whole glyph of 6 vertices. After 82 glyphs 492 vertices
        // are in use and the next still fits in 500; after 83 there are 498, so the batch is drawn
        // and the buffer starts again at 0.
        if (3 * triangles > TEXT_FLUSH_VERTICES) {
            dev.unlock_vertex_buffer(r->text_buffer);
            dev.draw_primitive(PT_TRIANGLELIST, 0, triangles);
            triangles = 0;
            v = lock_text_buffer(r);
        }
        // Spacing is subtracted, so it pulls glyphs together: width 8 with spacing 1 advances 7.
        x += float(gw - spacing);
        // Wrap when a next glyph as wide as this one would cross the right edge.
        if (t.width != 0.0f && x + float(gw - spacing) > right) {
            // Wrapping happens between any two glyphs, not at words, and needs a height limit:
            // with height 0 the text ends at the first overflow. The test uses the top of the line
            // just filled. With y = 0, height 20 and line height 15, lines start at 0, 15 and 30,
            // and the text ends when the third is full.
            if (t.height != 0.0f && !(y > bottom)) {
                x = line_start;
                y += float(line);
            } else {
                break;
            }
        }
    }
    if (v) dev.unlock_vertex_buffer(r->text_buffer);
    if (v && triangles) dev.draw_primitive(PT_TRIANGLELIST, 0, triangles);
    // True even if no glyph was drawn, because the stream and texture were already changed above
    // and render_end must bind its own again.
    return true;
}

} // namespace

} // namespace gfx

using namespace gfx;

extern "C" {

GRAPHIC_API void* graphic_renderer2D_create(void) {
    return new (std::nothrow) Renderer;
}

// Comes before construct and validate. Buffer ids are reset without a release, so a renderer that
// holds buffers must go through invalidate or shutdown first. One free text slot is made, so the
// first attach returns 0; the draw list stays empty, and pushes are dropped, until construct.
GRAPHIC_API void graphic_renderer2D_init(void* renderer, void* device, void* textures) {
    Renderer* r = as_renderer(renderer);
    if (!r) return;
    r->device = static_cast<DeviceObject*>(device);
    r->textures = static_cast<TextureSet*>(textures);
    g_palette.fill(0);
    r->texts.assign(1, s_graphic_text{});
    r->fonts.clear();
    r->draw_list.clear();
    r->sprite_capacity = 1;
    r->item_capacity = 1;
    r->sprite_buffer = 0;
    r->sprite_buffer_vertices = 0;
    r->sprite_data = nullptr;
    r->text_buffer = 0;
    r->vertex_count = r->draw_count = 0;
    r->bound_texture = -1;
    r->sprites_pushed = r->texts_pushed = 0;
}

// Negative counts become 0. The draw list changes at once and loses what was queued, but the
// sprite capacity takes effect only at the next validate, which creates the buffer.
GRAPHIC_API void graphic_renderer2D_construct(void* renderer, int32_t sprites, int32_t items) {
    Renderer* r = as_renderer(renderer);
    if (!r) return;
    r->sprite_capacity = uint32_t(std::max(sprites, 0));
    r->item_capacity = uint32_t(std::max(items, 0));
    r->draw_list.clear();
    r->draw_list.shrink_to_fit();
    try {
        r->draw_list.resize(r->item_capacity);
    } catch (const std::bad_alloc&) {
        // The exception must not cross the C interface. The list stays empty, so every later push
        // is dropped.
        r->item_capacity = 0;
    }
    r->draw_count = 0;
}

GRAPHIC_API uint8_t graphic_renderer2D_validate(void* renderer) {
    Renderer* r = as_renderer(renderer);
    if (!has_device(r)) return 0;
    // Validating twice must not leak the buffers of the first time.
    release_buffers(r);
    Device& dev = *r->device->device;
    // Computed in 64 bits because 32 would wrap to a small buffer: 40,000,000 sprites of four
    // 28-byte vertices need 4,480,000,000 bytes, more than UINT32_MAX.
    const uint64_t sprite_bytes = uint64_t(r->sprite_capacity) * 4 * VERTEX2D_STRIDE;
    if (sprite_bytes > UINT32_MAX ||
        failed(dev.create_vertex_buffer(uint32_t(sprite_bytes), USAGE_DYNAMIC | USAGE_WRITEONLY, FVF_VERTEX2D,
                                        POOL_DEFAULT, &r->sprite_buffer)))
        return 0;
    // Push checks against this size, not sprite_capacity, which a later construct may raise
    // without enlarging the buffer.
    r->sprite_buffer_vertices = r->sprite_capacity * 4;
    if (failed(dev.create_vertex_buffer(TEXT_BUFFER_VERTICES * VERTEX2D_STRIDE,
                                        USAGE_DYNAMIC | USAGE_WRITEONLY, FVF_VERTEX2D, POOL_DEFAULT,
                                        &r->text_buffer)))
        return 0;
    // The cached handle and the device's texture are set to none together; if they disagreed,
    // render_end could skip a binding it needs.
    r->bound_texture = -1;
    dev.set_texture(0, 0);
    device_set_fvf_mode(r->device, 1);
    return 1;
}

// Buffers in the default pool must be gone before a device reset, so call this first and validate
// afterwards. Fonts, texts and capacities are kept.
GRAPHIC_API void graphic_renderer2D_invalidate(void* renderer) {
    if (Renderer* r = as_renderer(renderer)) release_buffers(r);
}

// No size is passed: the caller guarantees that the block is as long as its glyph count implies.
// The returned index stays valid until init or shutdown, as fonts are never removed singly.
GRAPHIC_API int32_t graphic_renderer2D_add_font(void* renderer, int32_t texture, const void* data) {
    Renderer* r = as_renderer(renderer);
    if (!r || !data) return -1;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    uint32_t count = 0;
    // Copied bytewise because offset 3 is not aligned for a uint32.
    std::memcpy(&count, b + 3, 4);
    if (count > MAX_GLYPH_COUNT) return -1;
    Font f;
    f.line_height = b[0];
    f.cell_height = b[1];
    f.spacing = b[2];
    f.texture = texture;
    const uint32_t kept = std::min(count, MAX_USEFUL_GLYPHS);
    f.widths.assign(b + 7, b + 7 + kept);
    f.coords.resize(kept);
    // Coordinates follow all stored widths, not just the kept ones: with 300 glyphs they start at
    // byte 307, although 224 are read.
    for (uint32_t i = 0; i < kept; ++i)
        std::memcpy(f.coords[i].data(), b + 7 + count + 16 * size_t(i), 16);
    r->fonts.push_back(std::move(f));
    return int32_t(r->fonts.size() - 1);
}

GRAPHIC_API void graphic_renderer2D_set_textcolor(void*, int32_t index, uint32_t colour) {
    if (index >= 0 && index < int32_t(g_palette.size())) g_palette[index] = colour;
}

// Takes the lowest free slot and grows the list only when none is free.
GRAPHIC_API int32_t graphic_renderer2D_text_attach(void* renderer, const s_graphic_text* text) {
    Renderer* r = as_renderer(renderer);
    if (!r || !text) return -1;
    auto free_slot =
        std::find_if(r->texts.begin(), r->texts.end(), [](const s_graphic_text& t) { return !t.text; });
    if (free_slot == r->texts.end()) free_slot = r->texts.insert(r->texts.end(), s_graphic_text{});
    *free_slot = *text;
    return int32_t(free_slot - r->texts.begin());
}

GRAPHIC_API void graphic_renderer2D_text_update(void* renderer, int32_t index, const s_graphic_text* text) {
    Renderer* r = as_renderer(renderer);
    if (!r || !text || index < 0 || size_t(index) >= r->texts.size()) return;
    r->texts[index] = *text;
}

GRAPHIC_API void graphic_renderer2D_text_remove(void* renderer, int32_t index) {
    Renderer* r = as_renderer(renderer);
    if (!r || index < 0 || size_t(index) >= r->texts.size()) return;
    // The slot is blanked, not erased, so the indices of other objects stay valid. If it is still
    // queued, draw_text skips it.
    r->texts[index] = s_graphic_text{};
}

GRAPHIC_API int32_t graphic_renderer2D_render_begin(void* renderer) {
    Renderer* r = as_renderer(renderer);
    if (!r) return 0;
    // Reset before the device test, so the counts start from 0 even in a frame that cannot draw.
    r->vertex_count = r->draw_count = 0;
    r->sprites_pushed = r->texts_pushed = 0;
    if (!has_device(r) || !r->sprite_buffer) return 0;
    void* data = nullptr;
    // A pointer left from a begin without an end means the buffer is still locked; it is reused
    // from vertex 0. If the lock fails, sprites are dropped while texts still queue.
    if (!r->sprite_data &&
        !failed(r->device->device->lock_vertex_buffer(r->sprite_buffer, 0, 0, &data, LOCK_DISCARD)))
        r->sprite_data = static_cast<s_graphic_vertex2D*>(data);
    return 0;
}

// Items past a capacity are dropped: the buffer and the draw list are never overrun.
GRAPHIC_API void graphic_renderer2D_push_sprite(void* renderer, const s_graphic_sprite* sprite) {
    Renderer* r = as_renderer(renderer);
    if (!r || !sprite || !r->sprite_data) return;
    if (r->vertex_count + 4 > r->sprite_buffer_vertices || r->draw_count >= r->draw_list.size()) return;
    std::memcpy(r->sprite_data + r->vertex_count, sprite->vertices, sizeof sprite->vertices);
    r->draw_list[r->draw_count] = DrawItem{-1, sprite->texture, r->vertex_count, sprite->blend};
    r->vertex_count += 4;
    r->draw_count += 1;
    r->sprites_pushed += 1;
}

// Queues only the index. The object is read in render_end, so an update made in between shows in
// this frame, and an index past the list is skipped there.
GRAPHIC_API void graphic_renderer2D_push_text(void* renderer, int32_t index) {
    Renderer* r = as_renderer(renderer);
    if (!r || index < 0 || r->draw_count >= r->draw_list.size()) return;
    r->draw_list[r->draw_count] = DrawItem{index, -1, 0, 0};
    r->draw_count += 1;
    r->texts_pushed += 1;
}

GRAPHIC_API void graphic_renderer2D_render_end(void* renderer) {
    Renderer* r = as_renderer(renderer);
    if (!has_device(r)) return;
    Device& dev = *r->device->device;
    // The buffer must be unlocked before the device draws from it.
    if (r->sprite_data) {
        dev.unlock_vertex_buffer(r->sprite_buffer);
        r->sprite_data = nullptr;
    }
    bool bind_stream = true;
    for (uint32_t i = 0; i < r->draw_count; ++i) {
        const DrawItem& item = r->draw_list[i];
        if (item.text >= 0) {
            if (draw_text(r, item.text)) {
                bind_stream = true;
                // -2 matches no handle. With -1, a sprite without a texture that follows text
                // would count as already bound and be drawn with the font texture.
                r->bound_texture = -2;
            }
            continue;
        }
        if (!r->sprite_buffer) continue;
        if (bind_stream) {
            dev.set_stream_source(0, r->sprite_buffer, 0, VERTEX2D_STRIDE);
            bind_stream = false;
        }
        if (item.texture != r->bound_texture) {
            r->bound_texture = item.texture;
            dev.set_texture(0, textures_lookup(r->textures, item.texture));
        }
        device_set_blend_mode(r->device, item.blend);
        dev.draw_primitive(PT_TRIANGLESTRIP, item.first_vertex, 2);
    }
}

// Sums the same advances as draw_text and returns the widest line, ignoring wrapping. Widths 8 and
// 6 with spacing 1 give 7 + 5 = 12.
GRAPHIC_API int32_t graphic_renderer2D_get_textwidth(void* renderer, int32_t font, const char* text) {
    const Font* f = font_at(as_renderer(renderer), font);
    if (!f || !text) return 0;
    int32_t run = 0, widest = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p >= 10 && *p <= 12) {
            widest = std::max(widest, run);
            run = 0;
        } else if (*p >= 32 && uint32_t(*p - 32) < f->widths.size()) {
            run += int32_t(f->widths[*p - 32]) - f->spacing;
        }
    }
    return std::max(widest, run);
}

// Empty or null text counts as one line. Line height 15 with one code 10 and one code 12 gives 15
// + 15 + 3 = 33; wrapped lines are not counted.
GRAPHIC_API int32_t graphic_renderer2D_get_textheight(void* renderer, int32_t font, const char* text) {
    const Font* f = font_at(as_renderer(renderer), font);
    if (!f) return 0;
    const int32_t line = f->line_height;
    int32_t height = line;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        if (*p == 10)
            height += line;
        else if (*p == 11)
            height += line / 2;
        else if (*p == 12)
            height += line / 4;
    }
    return height;
}

// Counts accepted sprites only, and can be read until the next render_begin.
GRAPHIC_API int32_t graphic_renderer2D_get_pushsprcount(void* renderer) {
    const Renderer* r = as_renderer(renderer);
    return r ? r->sprites_pushed : 0;
}

GRAPHIC_API int32_t graphic_renderer2D_get_pushtxtcount(void* renderer) {
    const Renderer* r = as_renderer(renderer);
    return r ? r->texts_pushed : 0;
}

// Call it before graphic_shutdown: the buffers can be released only while the device exists. The
// object itself remains for graphic_renderer2D_free.
GRAPHIC_API void graphic_renderer2D_shutdown(void* renderer) {
    Renderer* r = as_renderer(renderer);
    if (!r) return;
    r->texts.clear();
    r->texts.shrink_to_fit();
    r->draw_list.clear();
    r->draw_list.shrink_to_fit();
    r->draw_count = 0;
    release_buffers(r);
    r->fonts.clear();
    r->fonts.shrink_to_fit();
}

} // extern "C"
