// Error report: the one modal report of a failure the user must see, as a hook that the program installs.
// Every report goes through the hook: the client installs the SDL message box (common/platform/
// error_box.h), the updater a Qt message box; without one the report goes to stderr. Tests record the
// reports instead (capture). Called by every failure path of the client and the updater. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One shown error: the caption and the full text of the box (Windows-1252).
struct s_error_report {
    std::string caption;
    std::string text;
};

// Receives every error report: caption and full text, both Windows-1252. Must return when the user has
// acknowledged the error (modal).
using utils_error_hook = void (*)(const std::string& caption, const std::string& text);

// Shows the modal error box titled `caption` naming `module` and the `report`; returns when it is closed.
void utils_show_error(std::string_view caption, std::string_view module, std::string_view report);
// The text utils_show_error shows for `module` and `report`.
std::string utils_error_text(std::string_view module, std::string_view report);
// Installs the hook that shows error reports; nullptr restores the default (utils_error_print).
void utils_set_error_hook(utils_error_hook hook);
// The default report: caption and text on stderr in UTF-8, without the carriage returns. Hooks that
// cannot show a box (no display) fall back to it.
void utils_error_print(const std::string& caption, const std::string& text);
// Tests: from begin to end, error reports are recorded instead of shown; end returns them in order.
void utils_error_capture_begin();
std::vector<s_error_report> utils_error_capture_end();
