// Window: the input event mapping, the drag clamps, the close path and the clipboard.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/core/form.h"
#include "common/base/options.h"
#include "common/base/window_settings.h"
#include "graphic/graphic.h"

namespace {

// Drives a window through SDL's event queue and checks what comes back through its callbacks. The
// fixture creates the window, registers record_input and on_close, and empties the queue; a test
// then pushes made-up events or calls window functions, pumps with drain and compares the results.
// The recorded inputs and the close answer are globals shared by the tests, so SetUp resets them
// each time. The nap test stands apart: it opens its own window for each row and counts calls to
// the SDL_Delay defined at the end.
struct Input {
    int kind, code, p1, p2;
    bool operator==(const Input&) const = default;
};
std::vector<Input> s_inputs;
void record_input(uint8_t kind, uint8_t code, int32_t p1, int32_t p2) {
    s_inputs.push_back({kind, code, p1, p2});
}

bool s_allow_close = true;
int s_close_asked = 0;
void on_close(bool& allow) {
    s_close_asked++;
    allow = s_allow_close;
}

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window_create(false, "VLMCLIENT", "Velmora Online", 640, 480, false, nullptr, on_close));
        window_set_input_handler(record_input);
        // The handler is already recording here, so whatever window creation queued is pumped out
        // first and cleared afterwards. Clearing first would leave those inputs in the test's log.
        drain();
        s_inputs.clear();
        s_close_asked = 0;
        s_allow_close = true;
    }
    void TearDown() override {
        // The drag test sets the override from a local that no longer exists at this point, and it
        // must not carry over to the next test's window.
        window_set_desktop_override(nullptr);
        window_destroy();
    }
    // Pumps until the queue is empty (or the loop would end).
    bool drain() {
        // The i > 0 test forces at least one pump even when the queue looks empty, since peeking
        // alone gathers no new events. False means the pump reported the end of the loop; the cap
        // of 1000 stops a steady stream of events from hanging the test, and also returns true.
        for (int i = 0; i < 1000; i++) {
            if (!SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) && i > 0)
                return true;
            if (!window_pump_message()) return false;
        }
        return true;
    }
};

SDL_Event key(SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text(const char* utf8) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

SDL_Event mouse(Uint32 type, int a, int b = 0) {
    SDL_Event e = {};
    e.type = type;
    // The meaning of a depends on the type: x position for motion, vertical steps for the wheel,
    // otherwise the button number. Only motion uses b.
    if (type == SDL_MOUSEMOTION)
        e.motion.x = a, e.motion.y = b;
    else if (type == SDL_MOUSEWHEEL)
        e.wheel.y = a;
    else
        e.button.button = Uint8(a);
    return e;
}

TEST_F(FormTest, EventsMapToInputCodes) {
    // An empty expected list means the event must produce no input at all. Control letters arrive
    // as their place in the alphabet, so Ctrl+C gives 3 and Ctrl+Z gives 26, while left Ctrl with
    // right Alt is AltGr and must give nothing. Text is decoded from UTF-8 to one Windows-1252
    // byte per character: C3 A9 becomes 0xE9, the euro sign E2 82 AC becomes 0x80, and a character
    // with no such byte becomes '?'.
    struct Case {
        const char* what;
        SDL_Event event;
        std::vector<Input> expected;
    } cases[] = {
        {"move", mouse(SDL_MOUSEMOTION, 10, 20), {{0, 101, 10, 20}}},
        {"left down", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), {{0, 102, 201, 0}}},
        {"right up", mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), {{0, 103, 202, 0}}},
        {"middle", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), {}},
        {"wheel up", mouse(SDL_MOUSEWHEEL, 1), {{0, 104, 1, 0}}},
        {"wheel down", mouse(SDL_MOUSEWHEEL, -1), {{0, 104, -1, 0}}},
        {"fine wheel", mouse(SDL_MOUSEWHEEL, 0), {{0, 104, 0, 0}}},
        {"F1", key(SDLK_F1), {{1, 105, 1, 0}}},
        {"F6", key(SDLK_F6), {{1, 105, 6, 0}}},
        {"F7", key(SDLK_F7), {}},
        {"Insert", key(SDLK_INSERT), {}},
        {"Left", key(SDLK_LEFT), {{1, 106, 201, 0}}},
        {"Down", key(SDLK_DOWN), {{1, 106, 204, 0}}},
        {"Delete", key(SDLK_DELETE), {{1, 106, 207, 0}}},
        {"Enter", key(SDLK_RETURN), {{1, 107, 13, 0}}},
        {"keypad Enter", key(SDLK_KP_ENTER), {{1, 107, 13, 0}}},
        {"Backspace", key(SDLK_BACKSPACE), {{1, 107, 8, 0}}},
        {"Tab", key(SDLK_TAB), {{1, 107, 9, 0}}},
        {"Escape", key(SDLK_ESCAPE), {{1, 107, 27, 0}}},
        {"Ctrl+C", key(SDLK_c, KMOD_LCTRL), {{1, 107, 3, 0}}},
        {"Ctrl+Z", key(SDLK_z, KMOD_RCTRL), {{1, 107, 26, 0}}},
        {"AltGr+E", key(SDLK_e, KMOD_LCTRL | KMOD_RALT), {}},
        {"plain letter key", key(SDLK_a), {}},
        {"text", text("ab"), {{1, 107, 'a', 0}, {1, 107, 'b', 0}}},
        {"accented text", text("\xC3\xA9\xE2\x82\xAC"), {{1, 107, 0xE9, 0}, {1, 107, 0x80, 0}}},
        {"text outside Windows-1252", text("\xE4\xB8\xAD"), {{1, 107, '?', 0}}},
    };
    for (Case& c : cases) {
        s_inputs.clear();
        ASSERT_EQ(SDL_PushEvent(&c.event), 1);
        ASSERT_TRUE(drain());
        EXPECT_EQ(s_inputs, c.expected) << c.what;
    }
}

TEST_F(FormTest, DragMovesTheWindowAndClampsNearTheScreenEdges) {
    s_window_desktop desktop = {1024, 768, 0, 0};
    int x, y;
    window_position(x, y);
    EXPECT_EQ(x, 1024 / 2 - 320); // centred at creation
    EXPECT_EQ(y, 768 / 2 - 240);
    // The rows build on each other, so their order matters: each move starts where the last one
    // left the window. From 202, a dx of 1000 gives 1202, past 1024 - 40 = 984, so x snaps to 974
    // and the result is false. From there -2000 gives -1026, past -600, so x snaps to -590.
    struct Case {
        int dx, dy;
        bool result;
        int x, y;
    } cases[] = {
        {0, 0, true, 192, 144},
        {10, -4, true, 202, 140},
        {1000, 0, false, 1024 - 50, 140},    // past screen width - 40: snaps to a 50-pixel margin
        {-2000, 0, false, -(640 - 50), 140}, // past -(outer width - 40)
        {0, 2000, false, -(640 - 50), 768 - 50},
        {0, -3000, false, -(640 - 50), -(480 - 50)},
    };
    for (const Case& c : cases) {
        // A move is refused when the cursor is outside the window, and the window has shifted
        // since the previous row, so the cursor is placed on it again before each move.
        window_position(desktop.cursor_x, desktop.cursor_y); // cursor on the window's top-left corner
        window_set_desktop_override(&desktop);
        EXPECT_EQ(window_move(c.dx, c.dy), c.result) << c.dx << "," << c.dy;
        window_position(x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    desktop.cursor_x = x - 1; // outside the window: no move
    window_set_desktop_override(&desktop);
    EXPECT_FALSE(window_move(5, 5));
}

TEST_F(FormTest, RefusedCloseKeepsRunningAndForcedCloseIsNotAsked) {
    s_allow_close = false;
    window_close(false);
    EXPECT_TRUE(drain());
    EXPECT_EQ(s_close_asked, 1);
    // s_allow_close is still false, so the loop ending here shows that a forced close ignores the
    // refusal, and the unchanged count shows that on_close was not called again.
    window_close(true);
    EXPECT_FALSE(drain());
    EXPECT_EQ(s_close_asked, 1);
    EXPECT_FALSE(window_pump_message()); // stays ended
}

TEST_F(FormTest, ClipboardTextArrivesAsWindows1252) {
    std::string t = "kept";
    SDL_SetClipboardText("");
    window_clipboard_text(t);
    EXPECT_EQ(t, "kept"); // no text on the clipboard: unchanged
    // C3 89 and C3 A9 are two-byte UTF-8 sequences that shrink to C9 and E9, so five bytes become
    // three. As t still holds "kept", the comparison also proves that the old text is replaced and
    // not appended to.
    SDL_SetClipboardText("\xC3\x89t\xC3\xA9");
    window_clipboard_text(t);
    EXPECT_EQ(t, "\xC9t\xE9");
}

// ---------------------------------------------------------------------------------------------------------
// Window size
// ---------------------------------------------------------------------------------------------------------

struct WindowScale : ::testing::Test {
    void TearDown() override {
        window_destroy();
        window_set_scale(1);
        window_set_desktop_override(nullptr);
    }
    // Makes the window for `choice` on a desktop of `screen` with `usable` of it free of panels.
    void create(uint8_t choice, SDL_Point screen, SDL_Point usable) {
        desktop = {screen.x, screen.y, 0, 0, usable.x, usable.y};
        window_set_desktop_override(&desktop);
        window_set_scale(choice);
        ASSERT_TRUE(window_create(false, "VLMCLIENT", "Velmora Online", 640, 480, false, nullptr, nullptr));
        window_set_input_handler(record_input);
    }
    s_window_desktop desktop = {};
};

TEST_F(WindowScale, SizeFollowsTheChoiceWithinTheUsableArea) {
    const struct {
        const char* what;
        uint8_t choice;
        SDL_Point screen, usable;
        int scale;
    } cases[] = {
        {"1x", 1, {1920, 1080}, {1920, 1040}, 1},
        {"2x", 2, {1920, 1080}, {1920, 1040}, 2},
        {"3x that does not fit", 3, {1920, 1080}, {1920, 1040}, 2},
        {"3x", 3, {2560, 1440}, {2560, 1440}, 3},
        {"auto, small desktop", WINDOW_SCALE_AUTO, {1024, 768}, {1024, 740}, 1},
        {"auto, too small for even 1x", WINDOW_SCALE_AUTO, {600, 400}, {600, 400}, 1},
        {"auto, panel takes the room of 3x", WINDOW_SCALE_AUTO, {1920, 1440}, {1920, 1400}, 2},
        {"auto, large desktop", WINDOW_SCALE_AUTO, {3840, 2160}, {3840, 2100}, 4},
        {"auto, usable area unknown", WINDOW_SCALE_AUTO, {1920, 1080}, {0, 0}, 2},
    };
    for (const auto& c : cases) {
        create(c.choice, c.screen, c.usable);
        EXPECT_EQ(window_scale(), c.scale) << c.what;
        int w = 0, h = 0, x = 0, y = 0;
        SDL_GetWindowSize(window_handle(), &w, &h);
        EXPECT_EQ(w, 640 * c.scale) << c.what;
        EXPECT_EQ(h, 480 * c.scale) << c.what;
        window_position(x, y);
        EXPECT_EQ(x, c.screen.x / 2 - w / 2) << c.what; // centred on the screen
        EXPECT_EQ(y, c.screen.y / 2 - h / 2) << c.what;
        window_destroy();
    }
    create(2, {1920, 1080}, {1920, 1040});
    window_destroy();
    ASSERT_TRUE(window_create(true, "VLMCLIENT", "Velmora Online", 640, 480, false, nullptr, nullptr));
    EXPECT_EQ(window_scale(), 1); // full screen keeps its own scaling
}

// Mouse positions come in window pixels and go out in picture pixels, before the device exists and
// once it draws into the window.
TEST_F(WindowScale, MousePositionsMapBackToThePicture) {
    for (int scale : {2, 3}) {
        for (bool device : {false, true}) {
            create(uint8_t(scale), {2560, 1600}, {2560, 1560});
            ASSERT_EQ(window_scale(), scale);
            void* dev = nullptr;
            if (device) {
                dev = graphic_device_create();
                ASSERT_EQ(graphic_init(0, dev, window_handle(), 2), 1);
            }
            const SDL_Point points[][2] = {
                {{0, 0}, {0, 0}},
                {{scale * 100 + scale - 1, scale * 50}, {100, 50}}, // every window pixel of a picture pixel
                {{640 * scale - 1, 480 * scale - 1}, {639, 479}},
            };
            for (const auto& p : points) {
                s_inputs.clear();
                SDL_Event e = mouse(SDL_MOUSEMOTION, p[0].x, p[0].y);
                e.motion.windowID = SDL_GetWindowID(window_handle());
                ASSERT_EQ(SDL_PushEvent(&e), 1);
                while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
                    ASSERT_TRUE(window_pump_message());
                const std::vector<Input> expected = {{0, 101, p[1].x, p[1].y}};
                EXPECT_EQ(s_inputs, expected) << scale << "x, device " << device << ", " << p[0].x;
            }
            if (dev) {
                graphic_shutdown(dev);
                graphic_device_free(dev);
            }
            window_destroy();
        }
    }
}

// The drag's deltas are picture pixels: the window follows the cursor at its own scale, and the
// clamps use the enlarged outer size.
TEST_F(WindowScale, DragMovesByWholeWindowPixelsAndClampsWithTheEnlargedSize) {
    create(2, {2560, 1440}, {2560, 1440});
    int x = 0, y = 0;
    window_position(x, y);
    EXPECT_EQ(x, 1280 - 640);
    EXPECT_EQ(y, 720 - 480);
    const struct {
        int dx, dy;
        bool result;
        int x, y;
    } cases[] = {
        {10, -4, true, 660, 232},
        {1000, 0, false, 2560 - 50, 232},
        {-2000, 0, false, -(1280 - 50), 232},
        {0, 1000, false, -(1280 - 50), 1440 - 50},
        {0, -2000, false, -(1280 - 50), -(960 - 50)},
    };
    for (const auto& c : cases) {
        window_position(desktop.cursor_x, desktop.cursor_y);
        window_set_desktop_override(&desktop);
        EXPECT_EQ(window_move(c.dx, c.dy), c.result) << c.dx << "," << c.dy;
        window_position(x, y);
        EXPECT_EQ(x, c.x) << c.dx << "," << c.dy;
        EXPECT_EQ(y, c.y) << c.dx << "," << c.dy;
    }
}

// The choice written by the updater is the size of the next start.
TEST_F(WindowScale, ChosenScaleSurvivesARestart) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vlm-form-scale-test";
    std::filesystem::create_directories(dir);
    const std::string kept_path = options_path;
    options_path = (dir / "Options.vlm").string();
    window_settings_save(3);
    create(window_settings_load(), {2560, 1600}, {2560, 1560});
    EXPECT_EQ(window_scale(), 3);
    window_destroy();
    window_settings_save(WINDOW_SCALE_AUTO);
    create(window_settings_load(), {1366, 768}, {1366, 728}); // a small desktop: auto is 1x
    EXPECT_EQ(window_scale(), 1);
    options_path = kept_path;
    std::filesystem::remove_all(dir);
}

// The pump's naps, counted: this program's SDL_Delay takes the place of SDL's for the code linked into
// it (SDL's own calls inside the library keep the real one), so whether the pump sleeps is seen
// without measuring time.
int s_naps = 0;

// Full screen never drags and never sleeps, even when the options ask to save the processor; a
// window sleeps a millisecond per pump only when asked to.
TEST(FormPump, NapsOnlyInAWindowThatSavesTheProcessor) {
    const struct {
        const char* what;
        bool full_screen, cpu_saving;
        int naps_in_ten_pumps;
    } cases[] = {
        {"full screen, saving asked", true, true, 0},
        {"full screen", true, false, 0},
        {"window, saving", false, true, 10},
        {"window", false, false, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window_create(c.full_screen, "VLMCLIENT", "Velmora Online", 640, 480, c.cpu_saving,
                                  nullptr, nullptr))
            << c.what;
        // Reset after creation, so that only naps made by the ten pumps are counted.
        s_naps = 0;
        for (int i = 0; i < 10; i++)
            ASSERT_TRUE(window_pump_message()) << c.what;
        EXPECT_EQ(s_naps, c.naps_in_ten_pumps) << c.what;
        if (c.full_screen) {
            EXPECT_FALSE(window_move(1, 1)) << c.what;
        }
        window_destroy();
    }
}

} // namespace

// Needs C linkage and a place outside the unnamed namespace, or it would not stand in for SDL's
// symbol. It returns at once, so a counted nap costs no time.
extern "C" void SDL_Delay(Uint32) {
    ++s_naps;
}
