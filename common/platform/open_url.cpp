// Open URL over SDL_OpenURL (see open_url.h).
#include "common/platform/open_url.h"

#include "common/base/cp1252.h"

#include <SDL.h>
#include <string>

namespace {
// While null, targets go to the desktop; a set hook replaces that path entirely and receives the
// bytes as passed, before any UTF-8 conversion.
open_url_hook s_open_url_hook = nullptr;
}

void utils_set_open_url_hook(open_url_hook hook) {
    s_open_url_hook = hook;
}

void utils_open_url(std::string_view target) {
    if (s_open_url_hook) {
        s_open_url_hook(target);
        return;
    }
    std::string url = cp1252_to_utf8(target);
    SDL_OpenURL(url.c_str());
}
