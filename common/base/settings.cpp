// Settings: Velmora.ini reader (see settings.h).
#include "common/base/settings.h"

#include "common/base/ini.h"
#include "common/base/utils.h"
#include "common/wire/scrambler.h"

#include <map>
#include <utility>

namespace {

using settings_key = std::pair<std::string, std::string>; // lower-case section and key

// Keyed by lower-case section and key, so a lookup has to lower its names the same way. Empty
// until the first successful settings_load; until then settings_get answers from
// settings_defaults.
struct s_settings_state {
    std::map<settings_key, std::string> values;
};

s_settings_state settings;

struct s_settings_default {
    const char* section;
    const char* key;
    const char* value;
};

// Section and key must be written in lower case here, because settings_get compares them with
// lowered names. The archive_key text has to stay equal to SETTINGS_DEFAULT_ARCHIVE_KEY, which
// settings_archive_key falls back on.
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

} // namespace

bool settings_load(const std::string& path) {
    // Cleared before the read, so a failed load leaves the built-in defaults and not the values of
    // an earlier file.
    settings.values.clear();
    std::vector<s_ini_line> lines;
    if (!ini_load(path, lines)) return false;
    // Lines that are not "key=value" mean nothing here; the later of two equal keys counts.
    for (const s_ini_line& line : lines)
        if (line.kind == INI_LINE_ENTRY)
            settings.values[{utils_lower(line.section), utils_lower(line.key)}] = line.value;
    return true;
}

std::string settings_get(const std::string& section, const std::string& key) {
    std::string s = utils_lower(section), k = utils_lower(key);
    auto it = settings.values.find({s, k});
    // An entry left empty counts as absent: "web_server=" gives the built-in address, not "".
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
    uint32_t key = SETTINGS_DEFAULT_ARCHIVE_KEY;
    // Relies on utils_parse_u32 writing its output only on success: with "0xZZ" in the file, key
    // keeps the default set above.
    utils_parse_u32(settings_get("game", "archive_key"), key);
    return key;
}

std::string settings_scramble_key() {
    std::string key = settings_get("game", "scramble_key");
    uint8_t bytes[10];
    // The decoded bytes are dropped; the parse only checks for 20 hex digits. The text itself is
    // returned, with its letter case as in the file.
    return utils_parse_hex_bytes(key, bytes, sizeof bytes) ? key : WIRE_DEFAULT_SCRAMBLE_KEY;
}
