// graphic_test_util.h: fixtures and builders shared by the Graphic library's tests: the three
// handle objects on the recording device, image blocks, font data and frame helpers.
#ifndef VLM_TESTS_GRAPHIC_TEST_UTIL_H
#define VLM_TESTS_GRAPHIC_TEST_UTIL_H

#include "device_recording.h"
#include "graphic.h"
#include "graphic_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace gfxtest {

// Image block of the texture set: width, height, then B, G, R, A bytes per pixel.
inline std::vector<uint8_t> image_block(uint32_t w, uint32_t h,
                                        const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
    std::vector<uint8_t> b(8 + size_t(4) * w * h);
    std::memcpy(b.data(), &w, 4);
    std::memcpy(b.data() + 4, &h, 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = argb(x, y);
            uint8_t* p = b.data() + 8 + 4 * (size_t(y) * w + x);
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = uint8_t(c >> 24);
        }
    return b;
}

inline std::vector<uint8_t> solid_block(uint32_t w, uint32_t h, uint32_t argb) {
    return image_block(w, h, [argb](uint32_t, uint32_t) { return argb; });
}

// Font data with `count` glyphs of the given widths (one width repeated when a single one is
// given); glyph i takes the column i/count..(i+1)/count of its texture.
inline std::vector<uint8_t> font_data(uint8_t line, uint8_t cell, uint8_t spacing,
                                      std::vector<uint8_t> widths, uint32_t count = 224) {
    if (widths.size() == 1) widths.assign(count, widths[0]);
    count = uint32_t(widths.size());
    std::vector<uint8_t> b(7 + size_t(17) * count);
    b[0] = line, b[1] = cell, b[2] = spacing;
    std::memcpy(&b[3], &count, 4);
    if (count) std::memcpy(&b[7], widths.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        const float c[4] = {float(i) / float(count), 0.0f, float(i + 1) / float(count), 1.0f};
        std::memcpy(&b[7 + count + 16 * size_t(i)], c, 16);
    }
    return b;
}

// A quad covering pixels x..x+w-1, y..y+h-1, in the client's vertex order.
inline s_graphic_sprite sprite(float x, float y, float w, float h, int32_t texture,
                               uint32_t colour = 0xFFFFFFFF, uint8_t blend = 1) {
    s_graphic_sprite s{};
    graphic_set_vertex2D(&s.vertices[0], x - 0.5f, y - 0.5f + h, colour, 0, 1);
    graphic_set_vertex2D(&s.vertices[1], x - 0.5f, y - 0.5f, colour, 0, 0);
    graphic_set_vertex2D(&s.vertices[2], x - 0.5f + w, y - 0.5f + h, colour, 1, 1);
    graphic_set_vertex2D(&s.vertices[3], x - 0.5f + w, y - 0.5f, colour, 1, 0);
    s.texture = texture;
    s.blend = blend;
    return s;
}

inline s_graphic_text text_object(const char* s, float x, float y, float w = 0, float h = 0,
                                  uint32_t colour = 0xFFFFFFFF, int32_t font = 0) {
    return s_graphic_text{s, x, y, w, h, colour, font};
}

// Address of a record for the one call that copies it.
template <class T> const T* ptr(const T& record) {
    return &record;
}

// The three handle objects, on the device layer the fixture selects.
struct Objects {
    void* device = graphic_device_create();
    void* textures = graphic_textures_create();
    void* renderer = graphic_renderer2D_create();

    gfx::DeviceObject* dev() const { return static_cast<gfx::DeviceObject*>(device); }
    gfx::TextureSet* set() const { return static_cast<gfx::TextureSet*>(textures); }

    // Start-up as the client does it; false when the device could not be made.
    bool start(void* window, uint8_t fullscreen = 0, uint8_t depth = 2) {
        if (!graphic_init(fullscreen, device, window, depth)) return false;
        graphic_textures_init(textures, device);
        graphic_renderer2D_init(renderer, device, textures);
        graphic_renderer2D_construct(renderer, 2000, 3000);
        return graphic_renderer2D_validate(renderer) == 1;
    }
    // One whole frame; `draw` queues the items.
    void frame(const std::function<void()>& draw) {
        graphic_device_clear(device);
        graphic_device_begin(device);
        graphic_renderer2D_render_begin(renderer);
        draw();
        graphic_renderer2D_render_end(renderer);
        graphic_device_end(device);
    }
    ~Objects() {
        graphic_renderer2D_shutdown(renderer);
        graphic_textures_shutdown(textures);
        graphic_shutdown(device);
        graphic_device_free(device);
        graphic_textures_free(textures);
        graphic_renderer2D_free(renderer);
    }
};

// Tests on the recording device: a fresh log and default switches for every test.
class RecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gfx::select_backend(gfx::Backend::recording);
        gfx::recording_reset();
    }
    static gfx::Recording& rec() { return gfx::recording(); }
    static size_t mark() { return gfx::recording().calls.size(); }
    // Ops recorded since `from`, keeping only those named.
    static std::vector<gfx::Op> ops_since(size_t from, std::initializer_list<gfx::Op> keep) {
        std::vector<gfx::Op> out;
        const auto& calls = gfx::recording().calls;
        for (size_t i = from; i < calls.size(); ++i)
            for (gfx::Op k : keep)
                if (calls[i].op == k) out.push_back(k);
        return out;
    }
    static std::vector<const gfx::Call*> calls_since(size_t from, gfx::Op op) {
        std::vector<const gfx::Call*> out;
        const auto& calls = gfx::recording().calls;
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].op == op) out.push_back(&calls[i]);
        return out;
    }
};

} // namespace gfxtest

#endif
