// Settings: the reader of Velmora.ini, the file beside the programs holding the outside addresses of the
// client and the updater and the constants both share (launch token, archive key).
// Read with the INI reader (ini.h): section and key names ignore ASCII case, lines that are not
// "key=value" are skipped, and of two equal keys the later counts.
// A missing file, key or empty value gives the built-in default, which equals the shipped Velmora.ini.
// Called at start-up by the client and the updater.
#pragma once

#include <cstdint>
#include <string>

// Built-in defaults (the values of the shipped Velmora.ini).
constexpr const char* SETTINGS_DEFAULT_WEB_SERVER = "http://127.0.0.1:8780";
constexpr const char* SETTINGS_DEFAULT_ACCOUNT_PAGE = "http://127.0.0.1:8780/compte";
constexpr const char* SETTINGS_DEFAULT_HOME_PAGE = "http://127.0.0.1:8780/";
constexpr const char* SETTINGS_DEFAULT_UPDATE_SERVER = "http://127.0.0.1:8780";
constexpr const char* SETTINGS_DEFAULT_WEB_SITE = "http://127.0.0.1:8780/";
constexpr const char* SETTINGS_DEFAULT_PATCH_PUBLIC_KEY = "";
constexpr const char* SETTINGS_DEFAULT_LAUNCH_TOKEN = "VLM7K2Q9XR";
constexpr uint32_t SETTINGS_DEFAULT_ARCHIVE_KEY = 0x564C4D5A;
// The scrambler key's default is the wire description's WIRE_DEFAULT_SCRAMBLE_KEY.

// Replaces the loaded values by those of the file at `path`; false when it cannot be read (the defaults
// then apply). Files over 1 MiB are read up to that size.
bool settings_load(const std::string& path);
// The value of `key` in `section`, else the built-in default of a known key, else "".
std::string settings_get(const std::string& section, const std::string& key);

std::string settings_web_server();       // [client] web_server: serves /infos.vlm
std::string settings_account_page();     // [client] account_page
std::string settings_home_page();        // [client] home_page
std::string settings_update_server();    // [updater] update_server
std::string settings_web_site();         // [updater] web_site
std::string settings_patch_public_key(); // [updater] patch_public_key: 64 hex digits
std::string settings_launch_token();     // [game] launch_token
// [game] archive_key: "0x" followed by hex digits, or decimal, within 32 bits; anything else gives the
// default.
uint32_t settings_archive_key();
// [game] scramble_key: exactly 20 hex digits, the ten key bytes in order; anything else gives the default.
std::string settings_scramble_key();
