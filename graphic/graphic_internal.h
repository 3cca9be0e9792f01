// graphic_internal.h: the three handle objects of the Graphic library and the library-wide
// state they share, for the library's own files and its tests. Nothing here is exported.
#ifndef VLM_GRAPHIC_INTERNAL_H
#define VLM_GRAPHIC_INTERNAL_H

#include "device.h"
#include "graphic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {

// Which device layer the next context is made with. The shared library always uses SDL; the
// tests switch to the recording layer before graphic_init.
enum class Backend { sdl, recording };
void select_backend(Backend backend);

// Tag at the start of every handle object so that the one free routine knows what it frees.
enum class ObjectKind : uint32_t { device = 0x44455631, textures = 0x54455831, renderer = 0x52454E31 };

struct DeviceObject {
    ObjectKind kind = ObjectKind::device;
    void* window = nullptr;
    std::unique_ptr<Device> device;
    PresentParams params;
    Format texture_format = FMT_A8R8G8B8;
    uint8_t fvf_mode = 0;
    uint8_t blend_mode = 0;
};

constexpr int TEXTURE_SLOTS = 300;

struct TextureSet {
    ObjectKind kind = ObjectKind::textures;
    DeviceObject* device = nullptr;
    std::array<TextureId, TEXTURE_SLOTS> slots{};
    graphic_fill_routine fill = nullptr;
};

struct Font {
    uint8_t line_height = 0;
    uint8_t cell_height = 0;
    uint8_t spacing = 0;
    int32_t texture = -1;
    std::vector<uint8_t> widths;
    std::vector<std::array<float, 4>> coords; // left u, top v, right u, bottom v
};

struct DrawItem {
    int32_t text = -1; // text-object index, -1 for a sprite
    int32_t texture = -1;
    uint32_t first_vertex = 0;
    uint8_t blend = 0;
};

constexpr uint32_t TEXT_BUFFER_VERTICES = 500;
constexpr uint32_t TEXT_FLUSH_VERTICES = 494;

struct Renderer {
    ObjectKind kind = ObjectKind::renderer;
    DeviceObject* device = nullptr;
    TextureSet* textures = nullptr;
    BufferId sprite_buffer = 0;
    uint32_t sprite_buffer_vertices = 0;       // size of the buffer made by the last validate
    s_graphic_vertex2D* sprite_data = nullptr; // locked sprite buffer while a frame is open
    BufferId text_buffer = 0;
    std::vector<Font> fonts;
    std::vector<s_graphic_text> texts;
    std::vector<DrawItem> draw_list; // sized to the draw-list capacity
    uint32_t sprite_capacity = 1;
    uint32_t item_capacity = 1;
    uint32_t vertex_count = 0;
    uint32_t draw_count = 0;
    int32_t bound_texture = -1;
    int32_t sprites_pushed = 0;
    int32_t texts_pushed = 0;
};

// The free routine reads the tag through a pointer to the object, so the tag comes first in each.
// Checked with offsetof rather than is_standard_layout: clang's view of libstdc++ does not count
// std::unique_ptr, hence DeviceObject, as standard layout, although the tag still sits at offset 0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(DeviceObject, kind) == 0 && offsetof(TextureSet, kind) == 0 &&
              offsetof(Renderer, kind) == 0);
#pragma GCC diagnostic pop

// Cached modes of the device object: no call when the value is unchanged.
void device_set_fvf_mode(DeviceObject* d, uint8_t mode);
void device_set_blend_mode(DeviceObject* d, uint8_t mode);

// The texture under a handle for drawing: none for a negative, out-of-range or empty handle.
TextureId textures_lookup(const TextureSet* set, int32_t handle);

// The library-wide text palette (0x00RRGGBB), shared by every renderer.
extern std::array<uint32_t, 8> g_palette;

} // namespace gfx

#endif
