// graphic.h: the one public header of the Graphic rendering library (DLL/libGraphic.so).
// The game client calls these 42 functions for all drawing: the device and frame calls, the
// texture set and the 2D sprite and text renderer. Every export has C linkage and its plain name;
// nothing else leaves the library. The client keeps three opaque handle objects (device, texture
// set, renderer) for the whole run and passes the matching one first to every call.
//
// Conventions: a "byte" result is 0 (false) or 1 (true); texture handles are int32 slot numbers
// 0-299, -1 for none; integers in image blocks and font data are little-endian.
#ifndef VLM_GRAPHIC_H
#define VLM_GRAPHIC_H

#include <stdint.h>

#if defined(GRAPHIC_BUILDING_LIBRARY)
#define GRAPHIC_API __attribute__((visibility("default")))
#else
#define GRAPHIC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 2D vertex: pre-transformed screen position (pixel centres at integer coordinates, so a quad
// that covers pixels exactly runs from x - 0.5 to x - 0.5 + width), colour 0xAARRGGBB, texture
// coordinates 0..1. z is 0.5 and rhw 1.0 for every 2D vertex.
typedef struct s_graphic_vertex2D {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
} s_graphic_vertex2D;

// 3D vertex, filled by graphic_set_vertex3D; no drawing path uses it.
typedef struct s_graphic_vertex3D {
    float x, y, z;
    uint32_t colour;
    float u, v;
} s_graphic_vertex3D;

// Blend modes of a sprite: 1 ordinary alpha blending, 2 additive.
enum { GRAPHIC_BLEND_ALPHA = 1, GRAPHIC_BLEND_ADDITIVE = 2 };

// Sprite queued by graphic_renderer2D_push_sprite: four vertices in triangle-strip order
// (bottom-left, top-left, bottom-right, top-right), the texture handle (-1 for none) and the
// blend mode. The renderer copies the vertices at push time.
typedef struct s_graphic_sprite {
    s_graphic_vertex2D vertices[4];
    int32_t texture;
    uint8_t blend;
} s_graphic_sprite;

// Text object attached to the renderer. The renderer keeps the text pointer, not a copy: the
// caller keeps the zero-terminated Windows-1252 text alive and unchanged while the object is
// attached, and calls graphic_renderer2D_text_update after changing anything. A null text marks
// a free slot. Width and height limits of 0 mean none.
typedef struct s_graphic_text {
    const char* text;
    float x, y;
    float width, height;
    uint32_t colour;
    int32_t font;
} s_graphic_text;

// Caller routine that fills a texture: writes width x height pixels, packed rows from the top,
// each pixel already in the texture format (32-bit 0xAARRGGBB or 16-bit 0xARGB, little-endian).
typedef void (*graphic_fill_routine)(void* buffer, int32_t width, int32_t height, int32_t bytes_per_pixel,
                                     void* user);

// ---- Device and frame -----------------------------------------------------------------------
// graphic_init's window handle is the client's SDL_Window*. Full screen uses desktop full screen
// with the 640x480 picture scaled to fit and letterboxed, presented on vertical retrace; windowed
// presents at once. Depth 1 gives 16-bit ARGB4444 textures, any other value 32-bit ARGB8888.
// graphic_device_testcooplevel: 0 usable, 1 lost, 2 lost and ready for graphic_device_reset.
GRAPHIC_API void* graphic_device_create(void);
GRAPHIC_API uint8_t graphic_init(uint8_t fullscreen, void* device, void* window, uint8_t depth);
GRAPHIC_API uint8_t graphic_device_testcooplevel(void* device);
GRAPHIC_API uint8_t graphic_device_reset(void* device);
GRAPHIC_API int32_t graphic_device_clear(void* device);
GRAPHIC_API int32_t graphic_device_begin(void* device);
GRAPHIC_API int32_t graphic_device_end(void* device);
GRAPHIC_API uint8_t graphic_device_render(void* device);
GRAPHIC_API s_graphic_vertex2D* graphic_set_vertex2D(s_graphic_vertex2D* vertex, float x, float y,
                                                     uint32_t colour, float u, float v);
GRAPHIC_API s_graphic_vertex3D* graphic_set_vertex3D(s_graphic_vertex3D* vertex, float x, float y, float z,
                                                     uint32_t colour, float u, float v);
GRAPHIC_API void graphic_getvram(int32_t* total, int32_t* available);
GRAPHIC_API void graphic_shutdown(void* device);
// graphic_device_free, graphic_textures_free and graphic_renderer2D_free are one routine: they
// free the object's memory (null does nothing) and release no device resource.
GRAPHIC_API void graphic_device_free(void* object);

// ---- Textures -------------------------------------------------------------------------------
// Image block: width uint32, height uint32, then width x height pixels of four bytes, rows from
// the top, each row left to right. Channel order of a stored pixel: B, G, R, A (byte 0 blue,
// byte 3 alpha), which is the little-endian 32-bit value 0xAARRGGBB. The content generator
// writes the same order. A well-formed block is 8 + 4 x width x height bytes long.
GRAPHIC_API void* graphic_textures_create(void);
GRAPHIC_API uint8_t graphic_textures_init(void* textures, void* device);
GRAPHIC_API int32_t graphic_textures_load_texture(void* textures, const void* block, int32_t size);
GRAPHIC_API uint8_t graphic_textures_change_texture(void* textures, int32_t handle, const void* block,
                                                    int32_t size);
GRAPHIC_API uint8_t graphic_textures_unload_texture(void* textures, int32_t handle);
GRAPHIC_API int32_t graphic_textures_create_texture(void* textures, int32_t width, int32_t height,
                                                    graphic_fill_routine fill, void* user);
GRAPHIC_API void graphic_textures_update_texture(void* textures, int32_t handle, int32_t width,
                                                 int32_t height, void* user);
GRAPHIC_API void graphic_textures_shutdown(void* textures);
GRAPHIC_API void graphic_textures_free(void* object);

// ---- 2D renderer ----------------------------------------------------------------------------
// Font data: line height (byte), glyph cell height (byte), spacing (byte), glyph count N
// (uint32), N glyph widths (bytes), then N x four float32 texture coordinates (left u, top v,
// right u, bottom v). Glyph i draws character code 32 + i. Codes in a text: 0 ends it, 1 back
// to the object's colour, 2-9 palette entry 0-7 with the object's alpha, 10/11/12 new line by a
// full/half/quarter line height, other codes below 32 are ignored.
GRAPHIC_API void* graphic_renderer2D_create(void);
GRAPHIC_API void graphic_renderer2D_init(void* renderer, void* device, void* textures);
GRAPHIC_API void graphic_renderer2D_construct(void* renderer, int32_t sprites, int32_t items);
GRAPHIC_API uint8_t graphic_renderer2D_validate(void* renderer);
GRAPHIC_API void graphic_renderer2D_invalidate(void* renderer);
GRAPHIC_API int32_t graphic_renderer2D_add_font(void* renderer, int32_t texture, const void* data);
GRAPHIC_API void graphic_renderer2D_set_textcolor(void* renderer, int32_t index, uint32_t colour);
GRAPHIC_API int32_t graphic_renderer2D_text_attach(void* renderer, const s_graphic_text* text);
GRAPHIC_API void graphic_renderer2D_text_update(void* renderer, int32_t index, const s_graphic_text* text);
GRAPHIC_API void graphic_renderer2D_text_remove(void* renderer, int32_t index);
GRAPHIC_API int32_t graphic_renderer2D_render_begin(void* renderer);
GRAPHIC_API void graphic_renderer2D_push_sprite(void* renderer, const s_graphic_sprite* sprite);
GRAPHIC_API void graphic_renderer2D_push_text(void* renderer, int32_t index);
GRAPHIC_API void graphic_renderer2D_render_end(void* renderer);
GRAPHIC_API int32_t graphic_renderer2D_get_textwidth(void* renderer, int32_t font, const char* text);
GRAPHIC_API int32_t graphic_renderer2D_get_textheight(void* renderer, int32_t font, const char* text);
GRAPHIC_API int32_t graphic_renderer2D_get_pushsprcount(void* renderer);
GRAPHIC_API int32_t graphic_renderer2D_get_pushtxtcount(void* renderer);
GRAPHIC_API void graphic_renderer2D_shutdown(void* renderer);
GRAPHIC_API void graphic_renderer2D_free(void* object);

#ifdef __cplusplus
}
#endif

#endif
