// The one Windows-1252 <-> UTF-8 converter. Text is Windows-1252 bytes inside both programs; it is
// converted only at the edges (SDL text input and clipboard, message boxes, Qt, console output).
// Called by the error box, the window module, the updater's forms.
#pragma once

#include <string>
#include <string_view>

// Every byte has a UTF-8 form: the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become U+0081 etc., so cp1252 -> UTF-8 -> cp1252 gives back any byte string unchanged.
std::string cp1252_to_utf8(std::string_view text);
// Characters without a Windows-1252 form, and every byte of malformed UTF-8, become '?'.
std::string utf8_to_cp1252(std::string_view text);
