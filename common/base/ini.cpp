// Ini: the INI reader (see ini.h). Called by settings_load and by the server's config file reader.
#include "common/base/ini.h"

#include "common/base/utils.h"

std::vector<s_ini_line> ini_parse(std::string_view text) {
    std::vector<s_ini_line> lines;
    std::string section;
    size_t pos = 0;
    // A UTF-8 byte order mark from a text editor is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    int32_t number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line = utils_trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            section = utils_trim(std::string_view(line).substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? std::string() : utils_trim(line.substr(0, eq));
        if (line[0] == '[' || key.empty()) {
            lines.push_back({INI_LINE_BAD, number, section, {}, {}});
            continue;
        }
        lines.push_back({INI_LINE_ENTRY, number, section, key, utils_trim(line.substr(eq + 1))});
    }
    return lines;
}

bool ini_load(const std::string& path, std::vector<s_ini_line>& lines) {
    lines.clear();
    if (!utils_file_exists(path)) return false;
    uint32_t size = utils_file_size(path);
    if (size > INI_MAX_FILE) size = INI_MAX_FILE;
    std::string text(size, '\0');
    text.resize(utils_read_file(path, text.data(), size));
    lines = ini_parse(text);
    return true;
}
