// Frame cost of the Graphic library's 2D renderer against the same geometry sent straight to
// SDL_RenderGeometry, on SDL's software renderer (dummy video driver) and on OpenGL (offscreen
// video driver, Mesa) where it starts. Two frames: 2000 sprites of 85x103 from one 512x512
// texture, and a busy UI frame (full-screen background, 300 small sprites, 2000 glyphs).
// Each frame ends by reading one pixel back, which waits for the GPU. Run by scripts/bench;
// on a shared machine use --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and compare the "min" rows.
// Wall times on a busy machine vary by more than the difference between the two paths; under
// callgrind (bench/graphic/instructions) each benchmark runs a fixed number of frames and counts
// the instructions of the thread that builds them, frames 4 and later only, which the load does
// not change.
#include "device_sdl.h"
#include "graphic.h"
#include "graphic_internal.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Scene description, shared by both paths ------------------------------------------------

struct Image {
    uint32_t w, h;
    std::vector<uint32_t> argb;
};

// The image is a grid of 64-pixel tiles with one disc each, and the same seed gives the same
// pixels on each run. Callers pass seeds 1 to 4, which shift the colours and slightly change the
// disc radius.
Image make_image(uint32_t w, uint32_t h, uint32_t seed) {
    Image im{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Rounded blobs with transparent corners, like game art.
            const uint32_t cx = x % 64, cy = y % 64;
            // cx - 32 wraps below zero for cx under 32, but the square is still right modulo 2^32:
            // cx = 30 gives 4. A tile corner gives 1024 + 1024 = 2048, above the limit of about
            // 900, so it stays transparent.
            const bool inside = (cx - 32) * (cx - 32) + (cy - 32) * (cy - 32) < 30 * 30 + seed % 7;
            const uint32_t c = (x * 7 + y * 13 + seed * 31) & 0xFF;
            // Pixels are 0xAARRGGBB. With seed 1, x = y = 32 gives c = 671 & 0xFF = 0x9F, so the
            // pixel is 0xFF9F60C5. Outside the disc only the alpha is cleared; the colour bits
            // remain.
            im.argb[size_t(y) * w + x] = (inside ? 0xFF000000u : 0u) | c << 16 | (255 - c) << 8 | (c ^ 0x5A);
        }
    return im;
}

// Layout passed to graphic_textures_load_texture: 4 bytes of width, 4 of height, then the pixels
// with no row padding. A 512x512 image takes 8 + 1048576 bytes.
std::vector<uint8_t> image_block(const Image& im) {
    std::vector<uint8_t> b(8 + im.argb.size() * 4);
    std::memcpy(b.data(), &im.w, 4);
    std::memcpy(b.data() + 4, &im.h, 4);
    std::memcpy(b.data() + 8, im.argb.data(), im.argb.size() * 4); // little-endian: B, G, R, A
    return b;
}

// Position and size are in pixels from the top left corner, texture coordinates run from 0 to 1,
// and the colour is 0xAARRGGBB. Both paths build their vertices from this.
struct Quad {
    float x, y, w, h;
    float u0, v0, u1, v1;
    uint32_t colour;
};

// A run of quads on one texture (index into the scene's images), or a text object.
struct Item {
    // Exactly one of image and text is set in the items the scenes build; -1 marks the other as
    // unused, and the loops branch on its sign.
    int image = -1;
    Quad quad{};
    int text = -1;
};

struct Text {
    std::string s;
    float x, y;
    uint32_t colour;
};

// Widths and coords are indexed by character code minus 32, and each coords entry is u0, v0, u1,
// v1. The image field indexes Scene::images and is read only when the scene has texts.
struct FontSpec {
    int image;
    uint8_t line = 14, cell = 12, spacing = 1;
    std::vector<uint8_t> widths;
    std::vector<std::array<float, 4>> coords;
};

struct Scene {
    std::vector<Image> images;
    std::vector<Item> items;
    std::vector<Text> texts;
    FontSpec font;
};

Scene sprites_scene() {
    Scene sc;
    sc.images.push_back(make_image(512, 512, 1));
    // A fixed start value for the generator puts the sprites in the same places on each run and
    // for both paths, so their times compare like with like.
    uint32_t r = 12345;
    for (int i = 0; i < 2000; ++i) {
        r = r * 1103515245u + 12345u;
        // The texture is cut into 6 columns and 4 rows of 85x103 cells, 510x412 pixels in all,
        // which fits 512x512. Cell 8 is column 2, row 1, so u = 170/512 and v = 103/512.
        const int cell = int(r >> 16) % 24;
        // x stays within 0 to 554 and y within 0 to 376, so each sprite lies wholly inside the
        // 640x480 window and none of its cost is lost to clipping.
        const float x = float((r >> 8) % (640 - 85)), y = float((r >> 3) % (480 - 103));
        const float u = float(cell % 6 * 85) / 512, v = float(cell / 6 * 103) / 512;
        sc.items.push_back(
            Item{0, Quad{x, y, 85, 103, u, v, u + 85.0f / 512, v + 103.0f / 512, 0xFFFFFFFF}, -1});
    }
    return sc;
}

Scene ui_scene() {
    Scene sc;
    // The order of these three images matters: items refer to them by index, 0 for the background,
    // 1 for the icons and 2 for the font.
    sc.images.push_back(make_image(640, 480, 2)); // background
    for (uint32_t& p : sc.images[0].argb)
        p |= 0xFF000000u;
    sc.images.push_back(make_image(256, 256, 3)); // icon atlas
    sc.images.push_back(make_image(256, 128, 4)); // font
    sc.font.image = 2;
    // 224 glyphs cover codes 32 to 255 in 32 columns and 7 rows of 8x12 cells. 'A' (65) is glyph
    // 33: column 1, row 1, width 5 + 33 % 4 = 6.
    for (int i = 0; i < 224; ++i) {
        sc.font.widths.push_back(uint8_t(5 + i % 4));
        const float col = float(i % 32), row = float(i / 32);
        sc.font.coords.push_back({col * 8 / 256, row * 12 / 128, (col * 8 + 8) / 256, (row * 12 + 12) / 128});
    }
    sc.items.push_back(Item{0, Quad{0, 0, 640, 480, 0, 0, 1, 1, 0xFFFFFFFF}, -1});
    const int groups = 40, sprites = 300, glyphs_per_text = 50;
    int made = 0;
    for (int g = 0; g < groups; ++g) {
        // Multiplying before dividing spreads 300 sprites over 40 groups without loss: the running
        // total goes 7, 15, 22, 30 and ends at exactly 300.
        for (; made < (g + 1) * sprites / groups; ++made) {
            const float u = float(made % 8) / 8, v = float(made / 8 % 8) / 8;
            const uint32_t tint = made % 10 == 0 ? 0xFFC0C0FFu : 0xFFFFFFFFu;
            // 20 icons of 32 pixels fill a row and 300 icons make 15 rows, so the grid covers
            // 640x480 exactly.
            sc.items.push_back(Item{1,
                                    Quad{float(made % 20 * 32), float(made / 20 * 32), 32, 32, u, v,
                                         u + 0.125f, v + 0.125f, tint},
                                    -1});
        }
        std::string s;
        for (int k = 0; k < glyphs_per_text; ++k)
            s += char(33 + (g * 7 + k * 3) % 90);
        sc.texts.push_back(
            Text{s, float(20 + g % 2 * 310), float(20 + g / 2 * 22), g % 4 == 0 ? 0xFFFFD060u : 0xFFFFFFFFu});
        // The text follows its group's icons, so the frame switches between icon and font textures
        // 40 times over rather than drawing each texture in one go.
        sc.items.push_back(Item{-1, {}, int(sc.texts.size() - 1)});
    }
    return sc;
}

// ---- Counted frames under callgrind ---------------------------------------------------------

// Collects the frames of one benchmark run after the first three (shader compilation, first
// uploads); prints how many were collected, so that the instruction count divides by it.
struct Counted {
    static constexpr long WARM_UP = 3;
    static inline long collected = 0;
    long frame = 0;
    void next() {
        if (frame++ == WARM_UP) CALLGRIND_TOGGLE_COLLECT;
        if (frame > WARM_UP) ++collected;
    }
    void stop() {
        if (frame > WARM_UP) CALLGRIND_TOGGLE_COLLECT;
        frame = 0;
    }
};
struct CountedReport {
    ~CountedReport() {
        if (RUNNING_ON_VALGRIND) std::fprintf(stderr, "frames collected: %ld\n", Counted::collected);
    }
} counted_report;

// ---- Video setup -----------------------------------------------------------------------------

enum class Driver { software, opengl };

// Owns the video subsystem and the window for one benchmark run. It is the first local in run_ours
// and run_raw, so it is destroyed last, after they have torn down their renderers.
struct Video {
    SDL_Window* window = nullptr;
    bool ok = false;
    std::string error;

    explicit Video(Driver d) {
        // Overwriting is needed because benchmarks for both drivers run in one process, and SDL
        // reads the variable during the initialisation below. The render driver hint is read
        // later, when a renderer is created.
        setenv("SDL_VIDEODRIVER", d == Driver::software ? "dummy" : "offscreen", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, d == Driver::software ? "software" : "opengl");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, d == Driver::opengl ? SDL_WINDOW_OPENGL : 0);
        if (!window) error = SDL_GetError();
        ok = window != nullptr;
    }
    ~Video() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The driver hint is only a preference: SDL may fall back to another renderer, and the times would
// then appear under the wrong name. The error string is written only on failure.
bool renderer_matches(SDL_Renderer* r, Driver d, std::string* error) {
    SDL_RendererInfo info;
    if (!r || SDL_GetRendererInfo(r, &info) != 0) {
        *error = "no renderer";
        return false;
    }
    const char* want = d == Driver::software ? "software" : "opengl";
    if (std::strcmp(info.name, want) != 0) {
        *error = std::string("renderer is ") + info.name;
        return false;
    }
    return true;
}

void read_one_pixel(SDL_Renderer* r) {
    SDL_Rect rect{320, 240, 1, 1};
    uint32_t p = 0;
    // Reading makes SDL flush its queued drawing first, so that work falls inside the iteration.
    // Both paths read before presenting, as the back buffer's contents are not dependable
    // afterwards. The 4 is the row pitch: one pixel of 4 bytes.
    SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    benchmark::DoNotOptimize(p);
}

// ---- Our layer ----------------------------------------------------------------------------

void run_ours(benchmark::State& state, const Scene& sc, Driver d) {
    Video video(d);
    if (!video.ok) return state.SkipWithError(video.error.c_str());
    gfx::select_backend(gfx::Backend::sdl);
    void* device = graphic_device_create();
    void* textures = graphic_textures_create();
    void* renderer = graphic_renderer2D_create();
    std::string error;
    if (!graphic_init(0, device, video.window, 2)) error = "graphic_init failed";
    graphic_textures_init(textures, device);
    graphic_renderer2D_init(renderer, device, textures);
    graphic_renderer2D_construct(renderer, 2000, 3000);
    if (error.empty() && !graphic_renderer2D_validate(renderer)) error = "validate failed";
    SDL_Renderer* sdl = gfx::sdl_device_renderer(static_cast<gfx::DeviceObject*>(device)->device.get());
    if (error.empty()) renderer_matches(sdl, d, &error);

    std::vector<int32_t> handles;
    for (const Image& im : sc.images) {
        const auto block = image_block(im);
        handles.push_back(graphic_textures_load_texture(textures, block.data(), int32_t(block.size())));
    }
    std::vector<int32_t> text_ids;
    if (!sc.texts.empty()) {
        std::vector<uint8_t> fd{sc.font.line, sc.font.cell, sc.font.spacing, 0, 0, 0, 0};
        const uint32_t n = uint32_t(sc.font.widths.size());
        std::memcpy(fd.data() + 3, &n, 4);
        fd.insert(fd.end(), sc.font.widths.begin(), sc.font.widths.end());
        for (const auto& c : sc.font.coords) {
            const auto* p = reinterpret_cast<const uint8_t*>(c.data());
            fd.insert(fd.end(), p, p + 16);
        }
        graphic_renderer2D_add_font(renderer, handles[sc.font.image], fd.data());
        for (const Text& t : sc.texts) {
            const s_graphic_text rec{t.s.c_str(), t.x, t.y, 0, 0, t.colour, 0};
            text_ids.push_back(graphic_renderer2D_text_attach(renderer, &rec));
        }
    }
    // Sprite records as the client keeps them: built once, pushed every frame.
    std::vector<s_graphic_sprite> sprites(sc.items.size());
    for (size_t i = 0; i < sc.items.size(); ++i) {
        const Item& it = sc.items[i];
        if (it.image < 0) continue;
        const Quad& q = it.quad;
        s_graphic_sprite& s = sprites[i];
        graphic_set_vertex2D(&s.vertices[0], q.x - 0.5f, q.y - 0.5f + q.h, q.colour, q.u0, q.v1);
        graphic_set_vertex2D(&s.vertices[1], q.x - 0.5f, q.y - 0.5f, q.colour, q.u0, q.v0);
        graphic_set_vertex2D(&s.vertices[2], q.x - 0.5f + q.w, q.y - 0.5f + q.h, q.colour, q.u1, q.v1);
        graphic_set_vertex2D(&s.vertices[3], q.x - 0.5f + q.w, q.y - 0.5f, q.colour, q.u1, q.v0);
        s.texture = handles[it.image];
        s.blend = 1;
    }

    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    } else {
        Counted counted;
        for (auto _ : state) {
            counted.next();
            graphic_device_clear(device);
            graphic_device_begin(device);
            graphic_renderer2D_render_begin(renderer);
            for (size_t i = 0; i < sc.items.size(); ++i) {
                if (sc.items[i].text >= 0)
                    graphic_renderer2D_push_text(renderer, text_ids[sc.items[i].text]);
                else
                    graphic_renderer2D_push_sprite(renderer, &sprites[i]);
            }
            graphic_renderer2D_render_end(renderer);
            graphic_device_end(device);
            read_one_pixel(sdl);
            graphic_device_render(device);
        }
        counted.stop();
    }
    graphic_renderer2D_shutdown(renderer);
    graphic_textures_shutdown(textures);
    graphic_shutdown(device);
    graphic_device_free(device);
    graphic_textures_free(textures);
    graphic_renderer2D_free(renderer);
}

// ---- The same geometry straight to SDL_RenderGeometry ---------------------------------------

struct Run {
    // Borrowed: run_raw creates the textures and destroys them itself. Each quad adds 4 vertices
    // and 6 indices.
    SDL_Texture* texture;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

void add_quad(Run& run, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              uint32_t c) {
    const SDL_Color col{Uint8(c >> 16), Uint8(c >> 8), Uint8(c), Uint8(c >> 24)};
    // Taken before the vertices are added, so indices are relative to this quad. The second quad
    // has base 4 and gets 4, 5, 6 and 6, 5, 7, two triangles sharing a diagonal.
    const int base = int(run.vertices.size());
    run.vertices.push_back(SDL_Vertex{{x0, y1}, col, {u0, v1}});
    run.vertices.push_back(SDL_Vertex{{x0, y0}, col, {u0, v0}});
    run.vertices.push_back(SDL_Vertex{{x1, y1}, col, {u1, v1}});
    run.vertices.push_back(SDL_Vertex{{x1, y0}, col, {u1, v0}});
    for (int k : {0, 1, 2, 2, 1, 3})
        run.indices.push_back(base + k);
}

void run_raw(benchmark::State& state, const Scene& sc, Driver d) {
    Video video(d);
    if (!video.ok) return state.SkipWithError(video.error.c_str());
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Renderer* r = SDL_CreateRenderer(
        video.window, -1, d == Driver::software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
    std::string error;
    if (!renderer_matches(r, d, &error)) {
        if (r) SDL_DestroyRenderer(r);
        return state.SkipWithError(error.c_str());
    }
    SDL_RenderSetLogicalSize(r, 640, 480);
    std::vector<SDL_Texture*> tex;
    for (const Image& im : sc.images) {
        SDL_Texture* t =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, int(im.w), int(im.h));
        SDL_UpdateTexture(t, nullptr, im.argb.data(), int(im.w * 4));
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        tex.push_back(t);
    }
    // One geometry call per run of items on the same texture.
    std::vector<Run> runs;
    auto run_for = [&](SDL_Texture* t) -> Run& {
        if (runs.empty() || runs.back().texture != t) runs.push_back(Run{t, {}, {}});
        return runs.back();
    };
    for (const Item& it : sc.items) {
        if (it.image >= 0) {
            const Quad& q = it.quad;
            add_quad(run_for(tex[it.image]), q.x, q.y, q.x + q.w, q.y + q.h, q.u0, q.v0, q.u1, q.v1,
                     q.colour);
            continue;
        }
        const Text& t = sc.texts[it.text];
        Run& run = run_for(tex[sc.font.image]);
        float x = t.x;
        for (unsigned char ch : t.s) {
            const int g = ch - 32;
            const auto& c = sc.font.coords[g];
            const float gw = sc.font.widths[g];
            add_quad(run, x, t.y, x + gw, t.y + sc.font.cell, c[0], c[1], c[2], c[3], t.colour);
            x += gw - sc.font.spacing;
        }
    }
    Counted counted;
    for (auto _ : state) {
        counted.next();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        for (const Run& run : runs)
            SDL_RenderGeometry(r, run.texture, run.vertices.data(), int(run.vertices.size()),
                               run.indices.data(), int(run.indices.size()));
        read_one_pixel(r);
        SDL_RenderPresent(r);
    }
    counted.stop();
    state.counters["geometry_calls"] = double(runs.size());
    for (SDL_Texture* t : tex)
        SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
}

// Both scenes are built on the first call, whichever is asked for. That happens while the
// arguments of run_ours or run_raw are evaluated, before their timed loops.
const Scene& scene(int which) {
    static const Scene sprites = sprites_scene();
    static const Scene ui = ui_scene();
    return which == 0 ? sprites : ui;
}

// The machine is shared: the fastest repetition is the one least disturbed by others.
double fastest(const std::vector<double>& v) {
    // An empty list has no minimum to dereference, hence the guard.
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// A second of frames; under valgrind, where a frame takes far longer, a fixed count.
void timing(benchmark::internal::Benchmark* b) {
    if (RUNNING_ON_VALGRIND)
        b->Iterations(8);
    else
        b->MinTime(1.0);
}

int register_all() {
    for (Driver d : {Driver::software, Driver::opengl})
        for (int which : {0, 1}) {
            const std::string name = std::string(which == 0 ? "sprites2000" : "busy_ui") +
                                     (d == Driver::software ? "/software" : "/opengl");
            benchmark::RegisterBenchmark(("ours/" + name).c_str(),
                                         [=](benchmark::State& s) { run_ours(s, scene(which), d); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Apply(timing)
                ->ComputeStatistics("min", fastest);
            benchmark::RegisterBenchmark(("raw/" + name).c_str(),
                                         [=](benchmark::State& s) { run_raw(s, scene(which), d); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Apply(timing)
                ->ComputeStatistics("min", fastest);
        }
    return 0;
}
const int registered = register_all();

} // namespace

BENCHMARK_MAIN();
