// Form on SDL2: window, one-event-per-call pump, input mapping, clipboard, drag and splash.
#include "client/core/form.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "client/resources/resources.h"
#include "common/base/cp1252.h"
#include "libs/packager/packager.h"

namespace {

// Catalogue numbers of the window's own pictures.
constexpr int32_t POINTER_DATA_ENTRY = 16; // the "Pointer" cursor: u32 hot x, u32 hot y, image block
constexpr int32_t ICON_TEXTURE_ENTRY = 31; // the 64x64 application icon (SDL takes one size)

void input_nothing(uint8_t, uint8_t, int32_t, int32_t) {}

SDL_Cursor* create_cursor_sdl(SDL_Surface* picture, int hot_x, int hot_y) {
    return SDL_CreateColorCursor(picture, hot_x, hot_y);
}
const s_window_looks looks_sdl = {create_cursor_sdl, SDL_SetWindowIcon};

struct s_form_state {
    SDL_Window* window;
    std::string class_name;
    bool full_screen;
    bool cpu_saving;
    bool close_forced;
    bool quit_posted;        // close accepted: the next pump reports the end of the loop
    bool minimised;          // from the window's own events; some drivers keep no flag
    int x, y, width, height; // outer position and size, screen pixels
    window_paint_proc on_paint;
    window_close_proc on_close;
    input_proc input;
    bool desktop_overridden;
    s_window_desktop desktop;
    SDL_Cursor* cursor; // the "Pointer" cursor; none when the archive or the driver has none
    const s_window_looks* looks;
};

s_form_state s_form = {nullptr, {}, false,   false,   false,         false, false, 0,       0,
                       0,       0,  nullptr, nullptr, input_nothing, false, {},    nullptr, &looks_sdl};

// An image block of the archive (u32 width, u32 height, then 0xAARRGGBB pixels) at `offset` of `mem`,
// as a surface over the same bytes; null unless the block fills the rest of the entry exactly.
SDL_Surface* picture_surface(const packager_memory& mem, size_t offset) {
    if (!mem.data || mem.size < offset + 8) return nullptr;
    const uint8_t* block = static_cast<const uint8_t*>(mem.data) + offset;
    uint32_t w = 0, h = 0;
    std::memcpy(&w, block, 4);
    std::memcpy(&h, block + 4, 4);
    if (!w || !h || w > 4096 || h > 4096 || mem.size - offset != 8 + 4ull * w * h) return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(block + 8), int(w), int(h), 32, int(4 * w),
                                              SDL_PIXELFORMAT_ARGB8888);
}

// The "Pointer" cursor from the archive; the system's arrow when there is none.
void load_cursor() {
    packager_memory mem = {};
    if (resources_read_entry(resources_data_entry(POINTER_DATA_ENTRY), mem)) {
        uint32_t hot_x = 0, hot_y = 0;
        if (mem.size >= 8) {
            std::memcpy(&hot_x, mem.data, 4);
            std::memcpy(&hot_y, static_cast<const uint8_t*>(mem.data) + 4, 4);
        }
        SDL_Surface* picture = picture_surface(mem, 8);
        if (picture && hot_x < uint32_t(picture->w) && hot_y < uint32_t(picture->h))
            s_form.cursor = s_form.looks->create_cursor(picture, int(hot_x), int(hot_y));
        SDL_FreeSurface(picture); // SDL keeps its own copy of a cursor's picture
        packager_free_in_memory(&mem);
    }
    SDL_SetCursor(s_form.cursor ? s_form.cursor : SDL_GetDefaultCursor());
}

// The application icon from the archive; the window keeps the system's when there is none.
void load_icon() {
    packager_memory mem = {};
    if (!resources_read_entry(resources_texture_entry(ICON_TEXTURE_ENTRY), mem)) return;
    if (SDL_Surface* icon = picture_surface(mem, 0)) {
        s_form.looks->set_icon(s_form.window, icon); // copied by SDL
        SDL_FreeSurface(icon);
    }
    packager_free_in_memory(&mem);
}

s_window_desktop current_desktop() {
    if (s_form.desktop_overridden) return s_form.desktop;
    s_window_desktop d = {};
    SDL_DisplayMode mode;
    int display = s_form.window ? SDL_GetWindowDisplayIndex(s_form.window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
        d.screen_width = mode.w;
        d.screen_height = mode.h;
    }
    SDL_GetGlobalMouseState(&d.cursor_x, &d.cursor_y);
    return d;
}

// A close request: ask the client unless forced; on acceptance hide the window and end the loop.
// The window itself stays until window_destroy, after the renderer that draws into it is gone.
void handle_close_request(bool forced) {
    bool allow = true;
    if (!forced && !s_form.close_forced && s_form.on_close) s_form.on_close(allow);
    if (!allow) return;
    if (s_form.window) SDL_HideWindow(s_form.window);
    s_form.quit_posted = true;
}

void send_char(uint8_t c) {
    s_form.input(INPUT_KIND_KEYBOARD, INPUT_CHAR, c, 0);
}

void handle_key_down(const SDL_KeyboardEvent& key) {
    SDL_Keycode sym = key.keysym.sym;
    Uint16 mod = key.keysym.mod;
    if (sym >= SDLK_F1 && sym <= SDLK_F6) {
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_FUNCTION_KEY, int32_t(sym - SDLK_F1 + 1), 0);
        return;
    }
    switch (sym) {
    case SDLK_LEFT:
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, INPUT_KEY_LEFT, 0);
        return;
    case SDLK_RIGHT:
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, INPUT_KEY_RIGHT, 0);
        return;
    case SDLK_UP:
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, INPUT_KEY_UP, 0);
        return;
    case SDLK_DOWN:
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, INPUT_KEY_DOWN, 0);
        return;
    case SDLK_HOME:
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, INPUT_KEY_HOME, 0);
        return;
    case SDLK_END:
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, INPUT_KEY_END, 0);
        return;
    case SDLK_DELETE:
        s_form.input(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, INPUT_KEY_DELETE, 0);
        return;
    // Keys that the system's translation turns into control characters.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        send_char(INPUT_CHAR_ENTER);
        return;
    case SDLK_BACKSPACE:
        send_char(INPUT_CHAR_BACKSPACE);
        return;
    case SDLK_TAB:
        send_char(INPUT_CHAR_TAB);
        return;
    case SDLK_ESCAPE:
        send_char(INPUT_CHAR_ESCAPE);
        return;
    default:
        break;
    }
    // Ctrl+letter gives its control code; with Alt held it is AltGr, whose text comes as text input.
    if ((mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_MODE)) && sym >= SDLK_a && sym <= SDLK_z)
        send_char(uint8_t(sym - SDLK_a + 1));
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        handle_close_request(true);
        break; // the system ends the session: no question
    case SDL_WINDOWEVENT:
        if (!s_form.window || e.window.windowID != SDL_GetWindowID(s_form.window)) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            handle_close_request(false);
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && s_form.on_paint)
            s_form.on_paint();
        else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
            s_form.minimised = true;
        else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
            s_form.minimised = false;
        break;
    case SDL_MOUSEMOTION:
        s_form.input(INPUT_KIND_MOUSE, INPUT_MOUSE_MOVE, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int32_t button = e.button.button == SDL_BUTTON_LEFT    ? INPUT_BUTTON_LEFT
                         : e.button.button == SDL_BUTTON_RIGHT ? INPUT_BUTTON_RIGHT
                                                               : 0;
        if (!button) break;
        s_form.input(INPUT_KIND_MOUSE, e.type == SDL_MOUSEBUTTONDOWN ? INPUT_MOUSE_DOWN : INPUT_MOUSE_UP,
                     button, 0);
        break;
    }
    case SDL_MOUSEWHEEL: {
        // SDL already counts whole notches; fine-grained wheels below one notch give 0.
        int32_t notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        s_form.input(INPUT_KIND_MOUSE, INPUT_MOUSE_WHEEL, notches, 0);
        break;
    }
    case SDL_KEYDOWN:
        handle_key_down(e.key);
        break;
    case SDL_TEXTINPUT: {
        std::string text = utf8_to_cp1252(e.text.text);
        for (unsigned char c : text)
            if (c >= 32) send_char(c);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool window_create(bool full_screen, const std::string& class_name, const std::string& title, int width,
                   int height, bool cpu_saving, window_paint_proc on_paint, window_close_proc on_close) {
    s_form.class_name = class_name;
    s_form.on_paint = on_paint;
    s_form.on_close = on_close;
    s_form.input = input_nothing;
    s_form.close_forced = false;
    s_form.quit_posted = false;
    s_form.minimised = false;

    // The class name becomes the X11/Wayland window class, which desktop tools match on.
    setenv("SDL_VIDEO_X11_WMCLASS", class_name.c_str(), 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", class_name.c_str(), 1);
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;

    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (full_screen) {
        s_form.cpu_saving = false;
        s_form.full_screen = true;
        s_form.x = s_form.y = 0;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        s_form.cpu_saving = cpu_saving;
        s_form.full_screen = false;
        flags |= SDL_WINDOW_BORDERLESS;
    }
    s_form.width = width;
    s_form.height = height;
    if (!full_screen) {
        // Made centred rather than moved there afterwards: on X11, SDL remakes the window for the
        // first OpenGL renderer (the start-up picture's, then the device's) at the place it was made
        // at or last heard it moved to, and a move of the window still hidden is neither. Without a
        // window manager to place it, the window then opened in the top-left corner.
        s_window_desktop d = current_desktop();
        s_form.x = d.screen_width / 2 - width / 2;
        s_form.y = d.screen_height / 2 - height / 2;
    }
    std::string utf8_title = cp1252_to_utf8(title);
    s_form.window = SDL_CreateWindow(utf8_title.c_str(), s_form.x, s_form.y, width, height, flags);
    if (!s_form.window) return false;
    load_icon();
    s_form.cursor = nullptr;
    load_cursor();
    SDL_ShowWindow(s_form.window);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StartTextInput();
    return true;
}

void window_destroy() {
    SDL_ShowCursor(SDL_DISABLE);
    if (s_form.window) SDL_DestroyWindow(s_form.window);
    s_form.window = nullptr;
    if (s_form.cursor) SDL_FreeCursor(s_form.cursor); // the system's arrow takes its place
    s_form.cursor = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool window_pump_message() {
    if (s_form.quit_posted) return false;
    SDL_Event e;
    if (SDL_PollEvent(&e)) {
        handle_event(e);
        if (s_form.quit_posted) return false;
    }
    if (s_form.cpu_saving || !window_is_shown()) SDL_Delay(1);
    return true;
}

void window_close(bool force) {
    s_form.close_forced = force;
    if (!s_form.window) return;
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(s_form.window);
    SDL_PushEvent(&e);
}

void window_set_input_handler(input_proc proc) {
    s_form.input = proc ? proc : input_nothing;
}

SDL_Window* window_handle() {
    return s_form.window;
}

bool window_is_shown() {
    return s_form.window && !s_form.minimised && !(SDL_GetWindowFlags(s_form.window) & SDL_WINDOW_MINIMIZED);
}

void window_clipboard_text(std::string& text) {
    if (!SDL_HasClipboardText()) return;
    char* utf8 = SDL_GetClipboardText();
    text = utf8 ? utf8_to_cp1252(utf8) : std::string();
    SDL_free(utf8);
}

bool window_move(int dx, int dy) {
    if (s_form.full_screen || !s_form.window) return false;
    s_window_desktop d = current_desktop();
    if (d.cursor_x < s_form.x || d.cursor_x > s_form.x + s_form.width || d.cursor_y < s_form.y ||
        d.cursor_y > s_form.y + s_form.height)
        return false;
    if (dx == 0 && dy == 0) return true;
    int x = s_form.x + dx, y = s_form.y + dy;
    bool clamped = false;
    // Never further than 40 pixels from fully off-screen; snap back to a 50-pixel margin.
    if (x > d.screen_width - 40)
        x = d.screen_width - 50, clamped = true;
    else if (x < -(s_form.width - 40))
        x = -(s_form.width - 50), clamped = true;
    if (y > d.screen_height - 40)
        y = d.screen_height - 50, clamped = true;
    else if (y < -(s_form.height - 40))
        y = -(s_form.height - 50), clamped = true;
    s_form.x = x;
    s_form.y = y;
    SDL_SetWindowPosition(s_form.window, x, y);
    return !clamped;
}

void window_set_desktop_override(const s_window_desktop* desktop) {
    s_form.desktop_overridden = desktop != nullptr;
    if (desktop) s_form.desktop = *desktop;
}

void window_position(int& x, int& y) {
    x = s_form.x;
    y = s_form.y;
}

void window_set_looks_override(const s_window_looks* looks) {
    s_form.looks = looks ? looks : &looks_sdl;
}

void window_draw_splash() {
    if (!s_form.window) return;
    packager_memory mem = {};
    if (!resources_read_entry(resources_texture_entry(0), mem)) return;
    // Only a block whose size matches its header is shown.
    if (SDL_Surface* picture = picture_surface(mem, 0)) {
        const int w = picture->w, h = picture->h;
        SDL_Surface* target = SDL_GetWindowSurface(s_form.window);
        if (target) {
            SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
            SDL_FillRect(target, nullptr, 0);
            // The picture keeps a black top row and left column, as the game has always shown it.
            SDL_Rect src = {1, 1, w - 1, h - 1};
            float scale = std::min(float(target->w) / float(w), float(target->h) / float(h));
            int out_w = int(float(w) * scale), out_h = int(float(h) * scale);
            int ox = (target->w - out_w) / 2, oy = (target->h - out_h) / 2;
            SDL_Rect dst = {ox + int(scale), oy + int(scale), out_w - int(scale), out_h - int(scale)};
            if (scale == 1.0f)
                SDL_BlitSurface(picture, &src, target, &dst);
            else
                SDL_BlitScaled(picture, &src, target, &dst);
            SDL_UpdateWindowSurface(s_form.window);
        }
        SDL_FreeSurface(picture);
    }
    packager_free_in_memory(&mem);
}

namespace {

bool window_active_sdl(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// A desktop that cannot flash a window simply does not: there is nothing to report.
void window_flash_sdl(SDL_Window* window) {
    SDL_FlashWindow(window, SDL_FLASH_BRIEFLY);
}

const s_window_attention attention_sdl = {window_active_sdl, window_flash_sdl};
const s_window_attention* s_attention = &attention_sdl;

} // namespace

void window_flash() {
    if (!s_form.window || s_attention->is_active(s_form.window)) return;
    s_attention->flash(s_form.window);
}

void window_set_attention_override(const s_window_attention* attention) {
    s_attention = attention ? attention : &attention_sdl;
}
