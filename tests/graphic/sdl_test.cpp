// Pixel tests of the SDL_Renderer device layer, headless: the dummy video driver's window with
// SDL's software renderer, and, where Mesa provides it, OpenGL on the offscreen video driver
// (skipped when it does not start). Frames are read back with SDL_RenderReadPixels after
// EndScene.
#include "device_sdl.h"
#include "graphic_test_util.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfxtest;

namespace {

// Draws small scenes through the graphic C interface and checks single pixels, once per Driver
// value. SetUp picks the SDL video and render drivers and opens a hidden window; start() builds
// the device on it and fetches the SDL renderer that pixel() reads from. A drawing test then loads
// textures, pushes sprites inside one frame with draw(), and probes the result. OpenGL that does
// not start counts as a skip, while the software renderer must work. A skip or fatal failure in
// start() leaves only start(), so each test checks for both before going on.
enum class Driver { software, opengl };

// Mesa's GL driver leaks small allocations that LeakSanitizer finds after SDL has unloaded the
// driver, so it cannot attribute or suppress them: sanitizer builds test the software renderer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

class SdlTest : public ::testing::TestWithParam<Driver> {
  protected:
    // Driver choice has to come before SDL_InitSubSystem, which reads SDL_VIDEODRIVER when it
    // brings video up. The render driver hint is read later, when the renderer is created, and is
    // reset for software so that an opengl hint cannot carry over.
    void SetUp() override {
        if (GetParam() == Driver::software) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        } else {
            if (kLeakChecked) GTEST_SKIP() << "OpenGL is not run under LeakSanitizer";
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        }
        select_backend(Backend::sdl);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (GetParam() == Driver::opengl) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
            FAIL() << SDL_GetError();
        }
        // The window has the size of the 640x480 picture, so sprite coordinates and the
        // coordinates read back by pixel() are the same.
        window = SDL_CreateWindow("graphic", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    // Objects go first because the device's renderer belongs to the window. TearDown also runs
    // after a skip in SetUp, when window is still null.
    void TearDown() override {
        o.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
    void start(uint8_t depth = 2, uint8_t fullscreen = 0) {
        o = std::make_unique<Objects>();
        // The result is kept, not asserted at once: a failed start is a skip for OpenGL but a
        // failure for software.
        const bool started = o->start(window, fullscreen, depth);
        renderer = sdl_device_renderer(o->dev()->device.get());
        SDL_RendererInfo info{};
        if (renderer) SDL_GetRendererInfo(renderer, &info);
        const char* expected = GetParam() == Driver::software ? "software" : "opengl";
        // The null test on renderer must stay ahead of strcmp, since info.name is a null pointer
        // until SDL_GetRendererInfo fills it. Comparing names catches SDL falling back to another
        // renderer.
        if (GetParam() == Driver::opengl && (!started || !renderer || std::strcmp(info.name, expected) != 0))
            GTEST_SKIP() << "OpenGL does not start here";
        ASSERT_TRUE(started);
        ASSERT_NE(renderer, nullptr);
        ASSERT_STREQ(info.name, expected);
    }
    int32_t load(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
        const auto block = image_block(w, h, argb);
        return graphic_textures_load_texture(o->textures, block.data(), int32_t(block.size()));
    }
    void draw(std::initializer_list<s_graphic_sprite> sprites) {
        o->frame([&] {
            for (const s_graphic_sprite& s : sprites)
                graphic_renderer2D_push_sprite(o->renderer, &s);
        });
    }
    // Alpha is masked off, so expected values are plain 0xRRGGBB and an untouched pixel reads as
    // 0.
    uint32_t pixel(int x, int y) {
        SDL_Rect r{x, y, 1, 1};
        uint32_t p = 0;
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4), 0) << SDL_GetError();
        return p & 0x00FFFFFFu;
    }
    // Channels within one step of each other (the software renderer's modulation rounds).
    static bool near(uint32_t a, uint32_t b) {
        // Shifts 0, 8 and 16 compare blue, green and red separately; a plain difference of the
        // whole words would let a borrow cross channels.
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
        return true;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Objects> o;
};

TEST_P(SdlTest, StartsWithBatchingAndA640x480Picture) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    // The fixture never sets this hint, so the value has to come from starting the device.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_RENDER_BATCHING), "1");
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(renderer, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_P(SdlTest, FullScreenUsesDesktopFullScreenAndKeepsThePicture640x480) {
    start(2, 1);
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(renderer, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_P(SdlTest, QuadModulatedByItsVertexColourLandsWhereExpected) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    // 2x2 texture, red green / blue white, stretched over 32x32 pixels at (100, 50).
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const int32_t t = load(2, 2, [&](uint32_t x, uint32_t y) { return texels[y * 2 + x]; });
    ASSERT_EQ(t, 0);
    // Each texel covers 16x16 pixels: columns 100 to 115 and 116 to 131, rows 50 to 65 and 66 to
    // 81. The tint scales 0xFF by 0x80/0xFF to 0x80, so the red texel gives 0x800000. The probes
    // sit on both sides of these borders; linear filtering would mix the colours at 115 and 116.
    draw({sprite(100, 50, 32, 32, t, 0xFF808080)});
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    for (const Probe& p : {Probe{100, 50, 0x800000}, Probe{115, 65, 0x800000}, Probe{116, 50, 0x008000},
                           Probe{131, 65, 0x008000}, Probe{100, 66, 0x000080}, Probe{131, 81, 0x808080},
                           Probe{99, 50, 0}, Probe{132, 50, 0}, Probe{100, 49, 0}, Probe{131, 82, 0}})
        EXPECT_TRUE(near(pixel(p.x, p.y), p.rgb)) << p.x << "," << p.y << " " << std::hex << pixel(p.x, p.y);
}

TEST_P(SdlTest, LaterItemsCoverEarlierOnesAcrossBatches) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    const int32_t white = load(4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    // The untextured sprite between two of the same texture catches wrong merging. If the textured
    // ones were drawn together first, green would cover blue at (22, 22); if they were drawn
    // together last, red would cover green at (17, 17).
    draw({sprite(10, 10, 20, 20, white, 0xFFFF0000), sprite(15, 15, 20, 20, -1, 0xFF00FF00),
          sprite(20, 20, 20, 20, white, 0xFF0000FF), sprite(25, 25, 5, 5, white)});
    EXPECT_PRED2(near, pixel(12, 12), 0xFF0000u);
    EXPECT_PRED2(near, pixel(17, 17), 0x00FF00u);
    EXPECT_PRED2(near, pixel(22, 22), 0x0000FFu);
    EXPECT_PRED2(near, pixel(27, 27), 0xFFFFFFu);
    EXPECT_PRED2(near, pixel(45, 45), 0u);
}

TEST_P(SdlTest, CounterClockwiseQuadsAreCulled) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    // The same quad mirrored left to right winds the other way and is not drawn.
    s_graphic_sprite mirrored = sprite(50, 50, 10, 10, -1, 0xFFFF0000);
    // SDL_Renderer has no cull state, so the device layer itself must drop quads by their winding.
    std::swap(mirrored.vertices[0], mirrored.vertices[2]);
    std::swap(mirrored.vertices[1], mirrored.vertices[3]);
    draw({sprite(10, 10, 10, 10, -1, 0xFFFF0000), mirrored});
    EXPECT_PRED2(near, pixel(15, 15), 0xFF0000u);
    EXPECT_PRED2(near, pixel(55, 55), 0u);
}

TEST_P(SdlTest, BlendModes) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    // Left texel fully transparent but coloured, right texel opaque.
    struct Case {
        uint32_t background, texel;
        uint8_t blend;
        uint32_t left, right;
    };
    // Mode 1 weighs the texel by its alpha and what lies below by the rest: half blue over red is purple.
    for (const Case& c : {Case{0xFF0000, 0xFF0000FF, 1, 0xFF0000, 0x0000FF},
                          Case{0xFF0000, 0x800000FF, 1, 0xFF0000, 0x7F0080},
                          Case{0xFF0000, 0xFF0000FF, 2, 0xFF0000, 0xFF00FF},
                          Case{0x404040, 0xFF203040, 2, 0x404040, 0x607080},
                          Case{0xF0F0F0, 0xFF303030, 2, 0xF0F0F0, 0xFFFFFF}}) {
        // The transparent texel is white on purpose: if its alpha were ignored in either mode, the
        // left half would brighten.
        const int32_t t = load(2, 1, [&](uint32_t x, uint32_t) { return x == 0 ? 0x00FFFFFFu : c.texel; });
        ASSERT_GE(t, 0);
        // An opaque sprite lays down the background first. Stretched to 40 pixels, the left texel
        // fills columns 0 to 19 and the right one 20 to 39, so x = 5 and x = 30 are well inside
        // each.
        draw({sprite(0, 0, 40, 20, -1, 0xFF000000u | c.background),
              sprite(0, 0, 40, 20, t, 0xFFFFFFFF, c.blend)});
        EXPECT_PRED2(near, pixel(5, 5), c.left) << std::hex << c.texel << " mode " << int(c.blend);
        EXPECT_PRED2(near, pixel(30, 5), c.right) << std::hex << c.texel << " mode " << int(c.blend);
        graphic_textures_unload_texture(o->textures, t);
    }
}

TEST_P(SdlTest, SixteenBitTexturesKeepTheTopFourBits) {
    start(1);
    if (IsSkipped() || HasFatalFailure()) return;
    // Truncation keeps the nibbles 7, 3 and 1, which expand to 0x77, 0x33 and 0x11. Rounding to
    // the nearest step would give 0x774422 instead.
    const int32_t t = load(1, 1, [](uint32_t, uint32_t) { return 0xFF7F3F1Fu; });
    draw({sprite(0, 0, 8, 8, t)});
    EXPECT_PRED2(near, pixel(3, 3), 0x773311u);
}

// A window a whole number of times larger than the picture (the client's window sizes) shows each
// picture pixel as a square block of one colour: nearest neighbour, nothing blurred across texels.
TEST_P(SdlTest, AnEnlargedWindowShowsEachPicturePixelAsABlock) {
    const int scale = 3;
    SDL_SetWindowSize(window, 640 * scale, 480 * scale);
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    // 4x4 texels of distinct colours, drawn 1:1 at (10, 20) and stretched to 8x8 at (30, 20).
    const int32_t t = load(
        4, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 60) << 16 | (y * 60) << 8 | 0x40; });
    ASSERT_EQ(t, 0);
    draw({sprite(10, 20, 4, 4, t, 0xFFFFFFFF), sprite(30, 20, 8, 8, t, 0xFFFFFFFF)});
    std::vector<uint32_t> frame(size_t(640 * scale) * 480 * scale);
    ASSERT_EQ(
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.data(), 640 * scale * 4), 0)
        << SDL_GetError();
    auto at = [&](int x, int y) { return frame[size_t(y) * 640 * scale + size_t(x)] & 0x00FFFFFFu; };
    for (int py = 18; py < 30; ++py)
        for (int px = 8; px < 40; ++px) {
            uint32_t expected = 0;
            if (px >= 10 && px < 14 && py >= 20 && py < 24)
                expected = uint32_t((px - 10) * 60) << 16 | uint32_t((py - 20) * 60) << 8 | 0x40;
            else if (px >= 30 && px < 38 && py >= 20 && py < 28)
                expected = uint32_t((px - 30) / 2 * 60) << 16 | uint32_t((py - 20) / 2 * 60) << 8 | 0x40;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    ASSERT_EQ(at(px * scale + dx, py * scale + dy), expected)
                        << "picture pixel " << px << "," << py << " window pixel +" << dx << ",+" << dy;
        }
}

TEST_P(SdlTest, GlyphsCoverWholePixels) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    const int32_t t = load(8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    // Every glyph 4 pixels wide, 8 high, drawn from the whole texture.
    std::vector<uint8_t> font{10, 8, 0, 224, 0, 0, 0};
    font.insert(font.end(), 224, 4);
    for (int i = 0; i < 224; ++i) {
        const float c[4] = {0, 0, 1, 1};
        const auto* p = reinterpret_cast<const uint8_t*>(c);
        // The four floats go in as raw bytes, 16 per glyph. They begin at byte 7 + 224 = 231,
        // which is not a multiple of four.
        font.insert(font.end(), p, p + 16);
    }
    ASSERT_EQ(graphic_renderer2D_add_font(o->renderer, t, font.data()), 0);
    const s_graphic_text text = text_object("AB", 200, 100, 0, 0, 0xFF00FF00);
    const int32_t i = graphic_renderer2D_text_attach(o->renderer, &text);
    o->frame([&] { graphic_renderer2D_push_text(o->renderer, i); });
    // Two glyphs of 4 pixels cover columns 200 to 207 and rows 100 to 107. The probes take
    // opposite corners and the first pixels outside, so a shift of one pixel shows.
    EXPECT_PRED2(near, pixel(200, 100), 0x00FF00u);
    EXPECT_PRED2(near, pixel(207, 107), 0x00FF00u);
    EXPECT_PRED2(near, pixel(208, 100), 0u);
    EXPECT_PRED2(near, pixel(199, 100), 0u);
    EXPECT_PRED2(near, pixel(200, 108), 0u);
}

TEST_P(SdlTest, SimulatedDeviceLossRecoversAndDrawsAgain) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    const int32_t t = load(1, 1, [](uint32_t, uint32_t) { return 0xFF20C040u; });
    draw({sprite(10, 10, 10, 10, t)});
    ASSERT_EQ(graphic_device_render(o->device), 1);
    ASSERT_EQ(graphic_device_testcooplevel(o->device), 0);

    sdl_device_simulate_loss(o->dev()->device.get());
    // From here testcooplevel reports 2 until the reset. Drawing into the lost device must still
    // return normally, while graphic_device_render reports 0.
    EXPECT_EQ(graphic_device_testcooplevel(o->device), 2);
    draw({sprite(10, 10, 10, 10, t)});
    EXPECT_EQ(graphic_device_render(o->device), 0);

    // The client's recovery: release the default pool, reset, make the renderer valid again.
    graphic_renderer2D_invalidate(o->renderer);
    ASSERT_EQ(graphic_device_reset(o->device), 1);
    EXPECT_EQ(graphic_device_testcooplevel(o->device), 0);
    ASSERT_EQ(graphic_renderer2D_validate(o->renderer), 1);
    // The reset may have replaced the SDL renderer, so the pointer is fetched again before pixel()
    // uses it.
    renderer = sdl_device_renderer(o->dev()->device.get());
    ASSERT_NE(renderer, nullptr);
    // A new position tells this frame from the old one: (15, 15) was covered before the loss and
    // must now be black.
    draw({sprite(30, 30, 10, 10, t)});
    EXPECT_PRED2(near, pixel(35, 35), 0x20C040u); // the texture was rebuilt from its managed copy
    EXPECT_PRED2(near, pixel(15, 15), 0u);
    EXPECT_EQ(graphic_device_render(o->device), 1);
}

TEST_P(SdlTest, RenderDeviceResetEventLosesTheDevice) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    SDL_Event e{};
    e.type = SDL_RENDER_DEVICE_RESET;
    // SDL_PushEvent returns 1 only when the event was queued, not filtered out. Nothing is drawn
    // before the next query, so testcooplevel alone must show the loss.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_EQ(graphic_device_testcooplevel(o->device), 2);
    graphic_renderer2D_invalidate(o->renderer);
    EXPECT_EQ(graphic_device_reset(o->device), 1);
    EXPECT_EQ(graphic_device_testcooplevel(o->device), 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SdlTest, ::testing::Values(Driver::software, Driver::opengl),
                         [](const ::testing::TestParamInfo<Driver>& p) {
                             // The returned word becomes the end of the test name, where
                             // googletest accepts only letters, digits and underscores.
                             return std::string(p.param == Driver::software ? "software" : "opengl");
                         });

} // namespace
