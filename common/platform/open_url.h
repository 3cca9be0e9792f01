// Open URL: hands a web address or a document to the desktop's opener (SDL_OpenURL: xdg-open on Linux).
// For the client's links to web pages (account page, home page).
#pragma once

#include <string_view>

// Opens `target` (Windows-1252) with the desktop's handler, without waiting for it; nothing happens when
// there is none.
void utils_open_url(std::string_view target);
