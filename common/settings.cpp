// Settings: Velmora.ini reader (see settings.h).
#include "common/settings.h"

#include "common/utils.h"
#include "common/wire/scrambler.h"

#include <map>
#include <utility>

namespace {

// Upper bound of one read, 1 MiB: settings_load cuts a longer file here, and keys past the cut
// fall back to their defaults.
constexpr uint32_t SETTINGS_MAX_FILE = 1u << 20;

using settings_key = std::pair<std::string, std::string>; // lower-case section and key

struct s_settings_state {
    // Holds only what the file supplied, under lower-case names; defaults are never copied in, so
    // settings_get has to consult both.
    std::map<settings_key, std::string> values;
};

s_settings_state settings;

struct s_settings_default {
    const char* section;
    const char* key;
    const char* value;
};

// Sections and keys must be written in lower case here, because settings_get lowers the requested
// names and then compares them exactly.
const s_settings_default settings_defaults[] = {
    {"client", "web_server", SETTINGS_DEFAULT_WEB_SERVER},
    {"client", "account_page", SETTINGS_DEFAULT_ACCOUNT_PAGE},
    {"client", "home_page", SETTINGS_DEFAULT_HOME_PAGE},
    {"updater", "update_server", SETTINGS_DEFAULT_UPDATE_SERVER},
    {"updater", "web_site", SETTINGS_DEFAULT_WEB_SITE},
    {"updater", "patch_public_key", SETTINGS_DEFAULT_PATCH_PUBLIC_KEY},
    {"game", "launch_token", SETTINGS_DEFAULT_LAUNCH_TOKEN},
    {"game", "archive_key", "0x564C4D5A"},
    {"game", "scramble_key", WIRE_DEFAULT_SCRAMBLE_KEY},
};

// Adds to the stored values without clearing them; a repeated key keeps its last value, and keys
// ahead of the first header are filed under an empty section name.
void settings_parse(const std::string& text) {
    std::string section;
    size_t pos = 0;
    // A UTF-8 byte order mark from a text editor is not part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = utils_trim(std::string_view(text).substr(pos, end - pos));
        // When the last line has no newline, end is the text size, so pos moves one past it and
        // the loop stops.
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // "[Client]" has 8 characters, so the 6 after the bracket give "client". A header
            // lacking its closing bracket is skipped and the previous section stays in force.
            if (line.back() == ']') section = utils_lower(utils_trim(line.substr(1, line.size() - 2)));
            continue;
        }
        // Only the first '=' separates, so "a=b=c" stores "b=c" under "a"; the value keeps its
        // letter case.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = utils_lower(utils_trim(line.substr(0, eq)));
        if (key.empty()) continue;
        settings.values[{section, key}] = utils_trim(line.substr(eq + 1));
    }
}

// Parses "0x" + hex or decimal digits within 32 bits.
bool settings_parse_u32(const std::string& text, uint32_t& out) {
    // A bare "0x" is too short to count as hex, so it is read as decimal and rejected at the 'x'.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    size_t i = hex ? 2 : 0;
    if (i >= text.size()) return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum cannot wrap however long the text is.
        if (value > UINT32_MAX) return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

} // namespace

bool settings_load(const std::string& path) {
    // Clearing comes before the existence check, so a missing file leaves the defaults in effect
    // rather than values from an earlier load.
    settings.values.clear();
    if (!utils_file_exists(path)) return false;
    uint32_t size = utils_file_size(path);
    if (size > SETTINGS_MAX_FILE) size = SETTINGS_MAX_FILE;
    std::string text(size, '\0');
    // Shrinks the buffer to the bytes really read, so no zero padding reaches the parser after a
    // short or failed read.
    text.resize(utils_read_file(path, text.data(), size));
    settings_parse(text);
    return true;
}

std::string settings_get(const std::string& section, const std::string& key) {
    std::string s = utils_lower(section), k = utils_lower(key);
    auto it = settings.values.find({s, k});
    // An entry present but empty, such as "home_page=", counts as unset and takes the default.
    if (it != settings.values.end() && !it->second.empty()) return it->second;
    for (const s_settings_default& d : settings_defaults)
        if (s == d.section && k == d.key) return d.value;
    return "";
}

std::string settings_web_server() {
    return settings_get("client", "web_server");
}
std::string settings_account_page() {
    return settings_get("client", "account_page");
}
std::string settings_home_page() {
    return settings_get("client", "home_page");
}
std::string settings_update_server() {
    return settings_get("updater", "update_server");
}
std::string settings_web_site() {
    return settings_get("updater", "web_site");
}
std::string settings_patch_public_key() {
    return settings_get("updater", "patch_public_key");
}
std::string settings_launch_token() {
    return settings_get("game", "launch_token");
}

uint32_t settings_archive_key() {
    uint32_t key;
    // key is assigned only when parsing succeeds; malformed or oversized text from the file ends
    // at the constant below.
    if (settings_parse_u32(settings_get("game", "archive_key"), key)) return key;
    return SETTINGS_DEFAULT_ARCHIVE_KEY;
}

std::string settings_scramble_key() {
    std::string key = settings_get("game", "scramble_key");
    // Starts from the length test and can only turn false in the loop: one non-hex character or a
    // length other than 20 discards the whole configured key.
    bool hex = key.size() == 20;
    for (char c : key)
        hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    return hex ? key : SETTINGS_DEFAULT_SCRAMBLE_KEY;
}
