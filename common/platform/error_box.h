// Error box: the client's error report hook, a modal SDL message box. The client's start-up installs it
// (utils_set_error_hook(error_box_show)) and gives it the window as owner once the window exists.
// Without SDL video on a real display (headless runs, the dummy and offscreen drivers) a report goes to
// stderr, as with the base library's default.
#pragma once

#include <string>

struct SDL_Window;

// The hook: a message box with an OK button and the information icon, titled `caption`, showing `text`
// (both Windows-1252); returns when it is closed.
void error_box_show(const std::string& caption, const std::string& text);
// The window that owns the boxes: none at start, the client window while it exists.
void error_box_set_owner(SDL_Window* owner);
