// Open URL: hands a web address or a document to the desktop's opener (SDL_OpenURL: xdg-open on Linux).
// For the client's links to web pages (account page, home page).
#pragma once

#include <string_view>

// Opens `target` (Windows-1252) with the desktop's handler, without waiting for it; nothing happens when
// there is none.
void utils_open_url(std::string_view target);
// Routes every later utils_open_url to `hook` instead of the desktop (tests capture the addresses); null
// restores the desktop.
using open_url_hook = void (*)(std::string_view target);
void utils_set_open_url_hook(open_url_hook hook);
