// Form: the client's only window with its cursor and icon, its message pump, input events, clipboard,
// the in-game drag and the start-up picture. Built on SDL2; headless runs use SDL's dummy video driver.
// Called by the client's start-up and main loop, the controls (input, drag) and the scenes.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Cursor;
struct SDL_Surface;
struct SDL_Window;

// Input event kinds and codes handed to the input handler.
enum : uint8_t { INPUT_KIND_MOUSE = 0, INPUT_KIND_KEYBOARD = 1 };
enum : uint8_t {
    INPUT_MOUSE_MOVE = 101,   // param1 x, param2 y (picture pixels)
    INPUT_MOUSE_DOWN = 102,   // param1 INPUT_BUTTON_*
    INPUT_MOUSE_UP = 103,     // param1 INPUT_BUTTON_*
    INPUT_MOUSE_WHEEL = 104,  // param1 signed notches
    INPUT_FUNCTION_KEY = 105, // param1 1..6 for F1..F6
    INPUT_SPECIAL_KEY = 106,  // param1 INPUT_KEY_*
    INPUT_CHAR = 107,         // param1 Windows-1252 character or control code
};
enum : int32_t { INPUT_BUTTON_LEFT = 201, INPUT_BUTTON_RIGHT = 202 };
enum : int32_t {
    INPUT_KEY_LEFT = 201,
    INPUT_KEY_RIGHT = 202,
    INPUT_KEY_UP = 203,
    INPUT_KEY_DOWN = 204,
    INPUT_KEY_HOME = 205,
    INPUT_KEY_END = 206,
    INPUT_KEY_DELETE = 207,
};

// Control characters among the INPUT_CHAR codes (Windows-1252 below 32); printable text starts at
// INPUT_CHAR_PRINTABLE.
enum : uint8_t {
    INPUT_CHAR_BACKSPACE = 8,
    INPUT_CHAR_TAB = 9,
    INPUT_CHAR_ENTER = 13,
    INPUT_CHAR_PASTE = 22, // Ctrl+V
    INPUT_CHAR_ESCAPE = 27,
    INPUT_CHAR_PRINTABLE = 32,
};

using input_proc = void (*)(uint8_t kind, uint8_t code, int32_t param1, int32_t param2);
using window_paint_proc = void (*)();
using window_close_proc = void (*)(bool& allow);

// Creates and shows the window, centred (windowed) or covering the desktop (full screen).
// Returns false when SDL cannot make a window.
bool window_create(bool full_screen, const std::string& class_name, const std::string& title, int width,
                   int height, bool cpu_saving, window_paint_proc on_paint, window_close_proc on_close);
void window_destroy();
bool window_pump_message();
void window_close(bool force);
void window_set_input_handler(input_proc proc);
SDL_Window* window_handle();
bool window_is_shown();
void window_clipboard_text(std::string& text);
bool window_move(int dx, int dy);
void window_draw_splash();

// The screen-size and cursor queries window_move depends on, replaceable by tests.
struct s_window_desktop {
    int screen_width, screen_height;
    int cursor_x, cursor_y; // screen coordinates
};
void window_set_desktop_override(const s_window_desktop* desktop);
void window_position(int& x, int& y);

// The SDL calls that give the window its "Pointer" cursor and its icon, replaceable by tests to see
// what the window asks for (SDL's dummy video driver keeps neither). Pictures are ARGB8888 surfaces
// that the calls copy. nullptr restores SDL's own calls.
struct s_window_looks {
    SDL_Cursor* (*create_cursor)(SDL_Surface* picture, int hot_x, int hot_y);
    void (*set_icon)(SDL_Window* window, SDL_Surface* icon);
};
void window_set_looks_override(const s_window_looks* looks);

// Asks the desktop to draw the player's eye to the window with one brief flash (its task-bar entry)
// when it is not the active window; nothing while it has the input focus or before it exists. Called
// once per event worth the player's attention.
void window_flash();

// The focus query and the flash request behind window_flash, replaceable by tests (SDL's dummy video
// driver has neither focus nor flashing). nullptr restores SDL's own calls.
struct s_window_attention {
    bool (*is_active)(SDL_Window* window);
    void (*flash)(SDL_Window* window);
};
void window_set_attention_override(const s_window_attention* attention);
