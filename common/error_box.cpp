// Error box: the one modal report of a failure the user must see.
// Every report goes through one hook: by default an SDL message box when SDL video runs on a real
// display, otherwise stderr (headless runs, tools). The updater installs its own hook; tests capture.
#include "common/utils.h"

#include "common/cp1252.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// Builds the French report text and delivers each report to one destination: the capture list
// while a capture runs, otherwise the installed hook, otherwise the default box. The setters and
// the capture pair only change the single state object below, which has no lock. The default path
// needs no set-up, because it prints whenever a box cannot be shown.
struct s_error_box_state {
    utils_error_hook hook = nullptr;
    SDL_Window* owner = nullptr;
    bool capturing = false;
    std::vector<s_error_report> captured;
};

s_error_box_state error_box;

// The dummy and offscreen drivers initialise normally, yet nobody would see or close a box there,
// so the driver name is checked too.
bool error_box_has_display() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

void error_box_print(const std::string& caption, const std::string& text) {
    std::string out = cp1252_to_utf8(caption) + ":\n";
    // Dropping '\r' turns the report's "\r\n" line ends into plain '\n' for the terminal.
    for (char c : cp1252_to_utf8(text))
        if (c != '\r') out += c;
    std::fprintf(stderr, "%s\n", out.c_str());
    std::fflush(stderr);
}

void error_box_default(const std::string& caption, const std::string& text) {
    if (error_box_has_display()) {
        std::string title = cp1252_to_utf8(caption);
        std::string message = cp1252_to_utf8(text);
        // Zero means the box was shown; on failure control falls through to stderr, so the report
        // is not lost.
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(),
                                     error_box.owner) == 0)
            return;
    }
    error_box_print(caption, text);
}

} // namespace

std::string utils_error_text(std::string_view module, std::string_view report) {
    std::string text = "Une erreur est survenue !\r\n\r\nModule :  ";
    text += module;
    text += "\r\n\r\n";
    text += "Rapport d'erreur :";
    text += "\r\n";
    text += report;
    text += "\r\n\r\n";
    text += "Contactez le support technique pour plus d'informations.";
    return text;
}

void utils_show_error(std::string_view caption, std::string_view module, std::string_view report) {
    std::string title(caption);
    std::string text = utils_error_text(module, report);
    // Tested before the hook, so a capture also silences an installed hook.
    if (error_box.capturing) {
        error_box.captured.push_back({title, text});
        return;
    }
    (error_box.hook ? error_box.hook : error_box_default)(title, text);
}

void utils_set_error_hook(utils_error_hook hook) {
    error_box.hook = hook;
}

// Only the pointer is kept: pass null before destroying the window.
void utils_set_error_owner(SDL_Window* owner) {
    error_box.owner = owner;
}

// A second begin discards what was captured so far.
void utils_error_capture_begin() {
    error_box.captured.clear();
    error_box.capturing = true;
}

std::vector<s_error_report> utils_error_capture_end() {
    error_box.capturing = false;
    std::vector<s_error_report> reports;
    // The swap also leaves the stored list empty.
    reports.swap(error_box.captured);
    return reports;
}
