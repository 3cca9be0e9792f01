// Open URL over SDL_OpenURL (see open_url.h).
#include "common/platform/open_url.h"

#include "common/base/cp1252.h"

#include <SDL.h>
#include <string>

void utils_open_url(std::string_view target) {
    std::string url = cp1252_to_utf8(target);
    SDL_OpenURL(url.c_str());
}
