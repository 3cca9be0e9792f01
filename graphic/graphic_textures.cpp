// graphic_textures.cpp: the texture set of the Graphic library, a table of 300 managed-pool
// textures addressed by int32 handles. Decodes the client's image blocks (width, height, BGRA
// bytes) into ARGB8888 or ARGB4444 and fills textures through caller routines. Called by the
// client's resource loading and widgets; the renderer turns handles back into textures.
#include "graphic_internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace gfx {

namespace {

TextureSet* as_set(void* p) {
    return static_cast<TextureSet*>(p);
}

bool set_ready(const TextureSet* s) {
    return s && s->device && s->device->device;
}

bool handle_in_range(int32_t handle) {
    return handle >= 0 && handle < TEXTURE_SLOTS;
}

int32_t find_free_slot(const TextureSet* s) {
    for (int32_t i = 0; i < TEXTURE_SLOTS; ++i)
        if (s->slots[i] == 0) return i;
    return -1;
}

TextureId create(TextureSet* s, uint32_t width, uint32_t height) {
    TextureId id = 0;
    if (failed(s->device->device->create_texture(width, height, 1, 0, s->device->texture_format, POOL_MANAGED,
                                                 &id)))
        return 0;
    return id;
}

// Copies packed rows into the locked level 0 of a texture, honouring its row pitch.
bool upload(TextureSet* s, TextureId id, const uint8_t* pixels, uint32_t width, uint32_t height,
            uint32_t bpp) {
    Device& dev = *s->device->device;
    // A size larger than the texture (a caller's mistake) would write past the surface.
    uint32_t level_width = 0, level_height = 0;
    if (failed(dev.get_level_desc(id, 0, &level_width, &level_height)) || width > level_width ||
        height > level_height)
        return false;
    LockedRect rect;
    if (failed(dev.lock_rect(id, 0, &rect, 0)) || !rect.bits) return false;
    const size_t row = size_t(width) * bpp;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(rect.bits) + size_t(y) * rect.pitch, pixels + y * row, row);
    dev.unlock_rect(id, 0);
    return true;
}

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Loads an image block into an empty slot; false leaves the slot empty.
bool load_into(TextureSet* s, int32_t slot, const void* block, int32_t size) {
    if (!block || size < 8) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    const uint32_t width = read_u32(bytes);
    const uint32_t height = read_u32(bytes + 4);
    const TextureId id = create(s, width, height);
    if (id == 0) return false;

    // Whole pixels present after the header, never more than the image holds; the rest of a
    // short block stays transparent black.
    const Format format = s->device->texture_format;
    const uint32_t bpp = bytes_per_pixel(format);
    const uint64_t count = uint64_t(width) * height;
    const uint64_t present = std::min<uint64_t>(count, (uint64_t(size) - 8) / 4);
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(count * bpp, 0);
    } catch (const std::bad_alloc&) {
        s->device->device->release_texture(id);
        return false;
    }
    const uint8_t* src = bytes + 8;
    if (bpp == 4) {
        // Stored bytes B, G, R, A are already the little-endian value 0xAARRGGBB.
        std::memcpy(buffer.data(), src, present * 4);
    } else {
        for (uint64_t i = 0; i < present; ++i, src += 4) {
            const uint16_t v =
                uint16_t((src[3] >> 4) << 12 | (src[2] >> 4) << 8 | (src[1] >> 4) << 4 | (src[0] >> 4));
            buffer[i * 2] = uint8_t(v);
            buffer[i * 2 + 1] = uint8_t(v >> 8);
        }
    }
    if (!upload(s, id, buffer.data(), width, height, bpp)) {
        s->device->device->release_texture(id);
        return false;
    }
    s->slots[slot] = id;
    return true;
}

// Runs the stored fill routine into a buffer and uploads it.
bool fill_texture(TextureSet* s, TextureId id, uint32_t width, uint32_t height, void* user) {
    uint32_t level_width = 0, level_height = 0;
    if (failed(s->device->device->get_level_desc(id, 0, &level_width, &level_height)) ||
        width > level_width || height > level_height)
        return false;
    const uint32_t bpp = bytes_per_pixel(s->device->texture_format);
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(size_t(width) * height * bpp, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    s->fill(buffer.data(), int32_t(width), int32_t(height), int32_t(bpp), user);
    return upload(s, id, buffer.data(), width, height, bpp);
}

} // namespace

TextureId textures_lookup(const TextureSet* set, int32_t handle) {
    if (!set || !handle_in_range(handle)) return 0;
    return set->slots[handle];
}

} // namespace gfx

using namespace gfx;

extern "C" {

GRAPHIC_API void* graphic_textures_create(void) {
    return new (std::nothrow) TextureSet;
}

GRAPHIC_API uint8_t graphic_textures_init(void* textures, void* device) {
    TextureSet* s = as_set(textures);
    if (!s || !device) return 0;
    s->device = static_cast<DeviceObject*>(device);
    s->slots.fill(0);
    return 1;
}

GRAPHIC_API int32_t graphic_textures_load_texture(void* textures, const void* block, int32_t size) {
    TextureSet* s = as_set(textures);
    if (!set_ready(s)) return -1;
    const int32_t slot = find_free_slot(s);
    if (slot < 0 || !load_into(s, slot, block, size)) return -1;
    return slot;
}

GRAPHIC_API uint8_t graphic_textures_change_texture(void* textures, int32_t handle, const void* block,
                                                    int32_t size) {
    TextureSet* s = as_set(textures);
    if (!set_ready(s) || !handle_in_range(handle)) return 0;
    if (s->slots[handle]) {
        s->device->device->release_texture(s->slots[handle]);
        s->slots[handle] = 0;
    }
    return load_into(s, handle, block, size) ? 1 : 0;
}

GRAPHIC_API uint8_t graphic_textures_unload_texture(void* textures, int32_t handle) {
    TextureSet* s = as_set(textures);
    if (!set_ready(s) || !handle_in_range(handle) || s->slots[handle] == 0) return 0;
    s->device->device->release_texture(s->slots[handle]);
    s->slots[handle] = 0;
    return 1;
}

GRAPHIC_API int32_t graphic_textures_create_texture(void* textures, int32_t width, int32_t height,
                                                    graphic_fill_routine fill, void* user) {
    TextureSet* s = as_set(textures);
    if (!set_ready(s) || width <= 0 || height <= 0) return -1;
    const int32_t slot = find_free_slot(s);
    if (slot < 0) return -1;
    const TextureId id = create(s, uint32_t(width), uint32_t(height));
    if (id == 0) return -1;
    s->fill = fill;
    if (fill && !fill_texture(s, id, uint32_t(width), uint32_t(height), user)) {
        s->device->device->release_texture(id);
        return -1;
    }
    s->slots[slot] = id;
    return slot;
}

GRAPHIC_API void graphic_textures_update_texture(void* textures, int32_t handle, int32_t width,
                                                 int32_t height, void* user) {
    TextureSet* s = as_set(textures);
    if (!set_ready(s) || !handle_in_range(handle) || s->slots[handle] == 0 || !s->fill) return;
    if (width <= 0 || height <= 0) return;
    fill_texture(s, s->slots[handle], uint32_t(width), uint32_t(height), user);
}

GRAPHIC_API void graphic_textures_shutdown(void* textures) {
    TextureSet* s = as_set(textures);
    if (!s) return;
    for (TextureId& id : s->slots) {
        if (id && s->device && s->device->device) s->device->device->release_texture(id);
        id = 0;
    }
}

} // extern "C"
