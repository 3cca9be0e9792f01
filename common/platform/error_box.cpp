// Error box: the SDL message box behind the client's error reports (see error_box.h).
#include "common/platform/error_box.h"

#include "common/base/cp1252.h"
#include "common/base/error_report.h"

#include <SDL.h>
#include <cstring>

namespace {

// Shows a report as an SDL box attached to the stored owner window, or passes the unconverted
// texts to utils_error_print when there is no visible display or SDL fails. The owner is the only
// state kept between calls; null gives a box without a parent.
struct s_error_box_state {
    SDL_Window* owner = nullptr;
};

s_error_box_state error_box;

bool error_box_has_display() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

} // namespace

void error_box_show(const std::string& caption, const std::string& text) {
    if (error_box_has_display()) {
        std::string title = cp1252_to_utf8(caption);
        std::string message = cp1252_to_utf8(text);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(),
                                     error_box.owner) == 0)
            return;
    }
    utils_error_print(caption, text);
}

// The window is not owned here, so reset this to null before destroying it.
void error_box_set_owner(SDL_Window* owner) {
    error_box.owner = owner;
}
