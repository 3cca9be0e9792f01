// graphic_fuzz.cpp: libFuzzer target for the blocks the Graphic library reads from memory: image
// blocks (graphic_textures_load_texture and _change_texture) and font blocks (graphic_renderer2D_add_font,
// then text drawn and measured with the font), on the recording device, headless.
// Input: a flags byte, then the rest.
//   bit 0: 16-bit textures (ARGB4444) instead of 32-bit.
//   bit 1 clear: the rest is an image block, handed over in a buffer of exactly its size.
//   bit 1 set: the rest is a text length byte n, n bytes of text, then a font block. The font call
//     takes no size, so the client hands it only blocks that hold the glyph tables their count
//     announces (resources_add_font); the target does the same, in a buffer of exactly that size.
//     Bits 2-4 and 5-7 give the text object's width and height limits (0: none).
// Checked besides what the sanitizers catch: an image of a size the device accepts always loads and
// reloads under its handle, with its first pixel converted and the pixels past a short block left
// transparent black; every draw call lies inside its vertex buffer.
// Seeds (seeds/): images as the content generator writes them, a short block and impossible sizes;
// fonts with full and partial glyph tables, control codes and wrapping texts.
#include "device_recording.h"
#include "graphic.h"
#include "graphic_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct s_fuzz_graphic {
    void* device = nullptr;
    void* textures = nullptr;
    void* renderer = nullptr;
};

s_fuzz_graphic g;

void check(bool ok) {
    if (!ok) std::abort();
}

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The texel at pixel `i` of a recording texture, as the device stores it.
uint32_t texel(const gfx::RecordingTexture& t, uint64_t i) {
    const uint32_t bpp = gfx::bytes_per_pixel(t.format);
    const uint8_t* p = t.bits.data() + size_t(i / t.width) * size_t(t.pitch) + size_t(i % t.width) * bpp;
    return bpp == 4 ? read_u32(p) : uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t converted(const uint8_t* bgra, bool small) {
    if (!small) return read_u32(bgra);
    return uint32_t(bgra[3] >> 4) << 12 | uint32_t(bgra[2] >> 4) << 8 | uint32_t(bgra[1] >> 4) << 4 |
           uint32_t(bgra[0] >> 4);
}

void check_image(int32_t handle, const std::vector<uint8_t>& block, bool small) {
    const gfx::TextureSet* set = static_cast<const gfx::TextureSet*>(g.textures);
    const gfx::RecordingTexture* t = gfx::recording_texture(set->slots[handle]);
    check(t && t->width == read_u32(block.data()) && t->height == read_u32(block.data() + 4));
    const uint64_t count = uint64_t(t->width) * t->height, present = (block.size() - 8) / 4;
    if (present > 0) check(texel(*t, 0) == converted(block.data() + 8, small));
    if (present < count) check(texel(*t, count - 1) == 0);
}

void fuzz_image(const uint8_t* data, size_t size, bool small) {
    const std::vector<uint8_t> block(data, data + size);
    const int32_t handle = graphic_textures_load_texture(g.textures, block.data(), int32_t(block.size()));
    // The recording device takes every size from 1x1 to 4096x4096.
    const bool loadable = size >= 8 && read_u32(data) - 1 < 4096 && read_u32(data + 4) - 1 < 4096;
    check((handle >= 0) == loadable);
    if (handle < 0) return;
    check_image(handle, block, small);
    check(graphic_textures_change_texture(g.textures, handle, block.data(), int32_t(block.size())) == 1);
    check_image(handle, block, small);
    check(graphic_textures_unload_texture(g.textures, handle) == 1);
}

// Every draw of the frame was accepted by the device, which refuses one that leaves its buffer.
void check_draws() {
    for (const gfx::Call& call : gfx::recording().calls)
        if (call.op == gfx::Op::draw_primitive) check(!call.vertices.empty());
}

void fuzz_font(const uint8_t* data, size_t size, uint8_t flags) {
    if (size < 1) return;
    const size_t text_length = std::min<size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data) + 1, text_length);
    data += 1 + text_length;
    size -= 1 + text_length;
    if (size < 7 || read_u32(data + 3) > (size - 7) / 17) return; // the client never hands it over
    const std::vector<uint8_t> block(data, data + 7 + size_t(read_u32(data + 3)) * 17);

    graphic_renderer2D_init(g.renderer, g.device, g.textures);
    graphic_renderer2D_construct(g.renderer, 4, 4);
    check(graphic_renderer2D_validate(g.renderer) == 1);
    const int32_t font = graphic_renderer2D_add_font(g.renderer, 0, block.data());
    check(font == 0);
    const s_graphic_text object{
        text.c_str(), 3.0f, 5.0f, float((flags >> 2) & 7) * 40.0f, float(flags >> 5) * 20.0f,
        0xFFFFFFFFu,  font};
    const int32_t index = graphic_renderer2D_text_attach(g.renderer, &object);
    graphic_device_clear(g.device);
    graphic_device_begin(g.device);
    graphic_renderer2D_render_begin(g.renderer);
    graphic_renderer2D_push_text(g.renderer, index);
    graphic_renderer2D_render_end(g.renderer);
    graphic_device_end(g.device);
    check_draws();
    volatile int32_t sink = graphic_renderer2D_get_textwidth(g.renderer, font, text.c_str()) +
                            graphic_renderer2D_get_textheight(g.renderer, font, text.c_str());
    (void)sink;
    graphic_renderer2D_shutdown(g.renderer);
}

// Shutdown as the client does it, before the library's statics go.
void stop_graphic() {
    graphic_renderer2D_shutdown(g.renderer);
    graphic_textures_shutdown(g.textures);
    graphic_shutdown(g.device);
    graphic_device_free(g.device);
    graphic_textures_free(g.textures);
    graphic_renderer2D_free(g.renderer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gfx::select_backend(gfx::Backend::recording);
    gfx::recording_reset();
    g.device = graphic_device_create();
    g.textures = graphic_textures_create();
    g.renderer = graphic_renderer2D_create();
    if (!graphic_init(0, g.device, nullptr, 2) || !graphic_textures_init(g.textures, g.device)) std::abort();
    // The font's texture, for the text draws.
    const uint8_t white[12] = {1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    if (graphic_textures_load_texture(g.textures, white, sizeof white) != 0) std::abort();
    std::atexit(stop_graphic);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    const uint8_t flags = data[0];
    gfx::recording_reset();
    // The texture format is chosen once per device; the target switches it per input.
    const bool small = flags & 1;
    static_cast<gfx::DeviceObject*>(g.device)->texture_format = small ? gfx::FMT_A4R4G4B4 : gfx::FMT_A8R8G8B8;
    if (flags & 2)
        fuzz_font(data + 1, size - 1, flags);
    else
        fuzz_image(data + 1, size - 1, small);
    return 0;
}
