// Window settings: the window size choice in Window.ini (see window_settings.h).
#include "common/base/window_settings.h"

#include "common/base/ini.h"
#include "common/base/options.h"
#include "common/base/utils.h"

#include <vector>

namespace {

bool window_settings_valid(uint8_t scale) {
    return scale == WINDOW_SCALE_AUTO || (scale >= 1 && scale <= WINDOW_SCALE_MAX);
}

} // namespace

std::string window_settings_path() {
    const size_t slash = options_path.find_last_of('/');
    return (slash == std::string::npos ? std::string() : options_path.substr(0, slash + 1)) + "Window.ini";
}

uint8_t window_settings_load() {
    std::vector<s_ini_line> lines;
    if (!ini_load(window_settings_path(), lines)) return WINDOW_SCALE_DEFAULT;
    uint8_t scale = WINDOW_SCALE_DEFAULT;
    // The later of two entries counts, as in the other INI files of the game.
    for (const s_ini_line& line : lines) {
        if (line.kind != INI_LINE_ENTRY || utils_lower(line.section) != "window" ||
            utils_lower(line.key) != "scale")
            continue;
        const std::string value = utils_lower(line.value);
        if (value == "auto")
            scale = WINDOW_SCALE_AUTO;
        else if (value.size() == 1 && value[0] >= '1' && value[0] <= char('0' + WINDOW_SCALE_MAX))
            scale = uint8_t(value[0] - '0');
        else
            scale = WINDOW_SCALE_DEFAULT;
    }
    return scale;
}

void window_settings_save(uint8_t scale) {
    if (!window_settings_valid(scale)) scale = WINDOW_SCALE_DEFAULT;
    const std::string text =
        "; Size of the game's window: 1, 2 or 3 times 640x480, or auto (the largest that\n"
        "; fits the desktop). Written by the updater's options dialog.\n"
        "[window]\nscale=" +
        (scale == WINDOW_SCALE_AUTO ? std::string("auto") : std::to_string(scale)) + "\n";
    utils_write_file(window_settings_path(), text.data(), uint32_t(text.size()));
}
