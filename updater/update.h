// Update: the updater's side of the update protocol. Fetches the launch data record and the patch
// list from the update server, downloads the signed patch archives into Cache/, checks each one's
// Ed25519 signature, installs it by its Actions.txt, repacks the archives merged into and stores the
// installed version in Updater.ini. Plain module state, one pass per run, main thread only.
// Called by the main window (frm_main.cpp), the tests and the benchmark.
//
// Texts are Windows-1252 bytes. Every path given by the server or a patch script is relative to the
// updater's folder and must stay inside it.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Codes of the progress reports.
enum : int {
    UPDATE_DOWNLOAD_START = 100, // a download begins: item k of n
    UPDATE_DOWNLOAD_END = 101,   // a download ended, also when it failed
    UPDATE_DOWNLOAD_DATA = 102,  // done = bytes received, total = announced length (0: none announced)
    UPDATE_INSTALL_START = 200,  // installation of patch k of n begins
    UPDATE_INSTALL_LINES = 201,  // done = script lines carried out, total = line count
    UPDATE_REPACK_START = 300,   // repacking of archive k of n begins
    UPDATE_REPACK_ITEMS = 301,   // done = entries rewritten, total = entry count
};

struct s_update_report {
    int code = 0;
    int item = 0;  // 1-based item of the current stage
    int count = 0; // items of the current stage
    int64_t done = 0;
    int64_t total = 0;
};
using update_progress = std::function<void(const s_update_report& report)>;

// The launch data record: 14 lines of "name=value" from /update/data/data.php.
struct s_userinterface_webdata {
    int32_t maintenance = 0; // non-zero keeps Play disabled
    std::string patchs_url;
    std::string event_url;  // the banner JPEG
    std::string event_link; // opened by a click on the banner
    std::string news1_link;
    std::string news1_title;
    std::string news1_date;
    int32_t news1_icon = 0; // 1 to 3, other values: no icon
    std::string news1_content;
    std::string news2_link;
    std::string news2_title;
    std::string news2_date;
    int32_t news2_icon = 0;
    std::string news2_content;
    QImage event_image; // null when the banner could not be fetched or decoded
};

// One entry of the patch list.
struct s_patch {
    int32_t number = 0;
    std::string url;
    std::string file; // number + ".zpk"
};

// Bounds of what the update server may send: a download past its size or time is abandoned and leaves
// no file behind. The defaults fit real updates with a wide margin; tests use small ones.
struct s_update_limits {
    uint64_t webdata_bytes = uint64_t(64) << 10; // launch data (14 short lines)
    uint64_t banner_bytes = uint64_t(4) << 20;   // event banner JPEG
    uint64_t list_bytes = uint64_t(16) << 20;    // patch list (about 400,000 lines)
    uint64_t patch_bytes = uint64_t(1) << 30;    // one patch archive
    int32_t small_seconds = 60;   // whole transfer of the launch data, banner, list, a signature
    int32_t patch_seconds = 3600; // whole transfer of one patch archive
};

// What the pass needs to know about its surroundings (read from Velmora.ini by the program).
struct s_update_config {
    std::string app_dir;    // the updater's folder, ending with '/'
    std::string server;     // update server base address, e.g. "http://127.0.0.1:8780"
    std::string public_key; // 64 hex digits of the Ed25519 key patches are signed with
    uint32_t archive_key = 0;
    s_update_limits limits;
};

constexpr int UPDATE_FIELD_MAX = 1024; // characters kept of a launch data field or a patch address

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The pass, in the order the main window calls it
// ---------------------------------------------------------------------------------------------------------

// Resets the module, remembers the configuration, creates Cache/ and decodes the public key (a missing
// or malformed key is logged once; every patch is then refused).
void update_open(const s_update_config& config);
void update_close();
// Downloads `url` to `path` with reports 100, 102..., 101; false when nothing was written (also when the
// body passes `max_bytes` or the transfer `seconds`). Nothing happens while the module is closed. An
// address starting with '/' is taken on the update server.
bool update_download(std::string_view url, const std::string& path, int item, const update_progress& progress,
                     int count, uint64_t max_bytes, int32_t seconds);
// Fetches /update/data/data.php and the banner it names.
bool update_fetch_webdata(s_userinterface_webdata& webdata);
// Fetches the patch list at `url` (field 1 of the launch data), sorts it and reads the installed version.
void update_fetch_patchs(std::string_view url);
// The list is not empty and its highest number is above the installed version.
bool update_needed();
// Downloads the patches above the installed version, with their signatures, into Cache/, in number
// order; stops at the first that cannot be downloaded (the installation stops there too). A patch is
// hashed for its signature as it arrives; a download cut off keeps its partial file (with its address and
// the server's validator) and the next pass continues it by range. Partials of patches no longer to
// install are deleted.
void update_download_patchs(const update_progress& progress);
// Installs the downloaded patches above the installed version in number order and stops at the first
// that fails (not downloaded, bad signature, unreadable archive or script, a damaged entry, an entry
// that cannot be written or merged): the installed version becomes the last patch installed, and
// update_failure() says which patch failed and why. Files of patches not installed are deleted. Each
// patch file is opened once, never through a link; its signature is checked and its entries installed
// from that one descriptor. All its lines are made ready (entries written and flushed beside their
// destinations) before any change is made, so a failing line installs nothing of the patch. False
// when a patch failed, or when no patch could be checked for want of a public key.
bool update_install_patchs(const update_progress& progress);
// The status text for the patch the last installation stopped at (Windows-1252), empty when none did.
const std::string& update_failure();
// Content was merged into an archive during this pass.
bool update_merges_done();
// Repacks every archive merged into, once each, in order of first merge.
void update_repack(const update_progress& progress);
// Writes the last installed patch number to Updater.ini (when it changed).
void update_store_version();

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Pieces, for the window, the tests and the fuzz targets
// ---------------------------------------------------------------------------------------------------------

const std::vector<s_patch>& update_patchs();
int32_t update_installed_version();
// Replaces the patch list and the installed version (tests and the benchmark skip the fetch with it).
void update_use_patchs(std::vector<s_patch> patchs, int32_t installed_version);
// Installed version of Updater.ini (section "data", key "version"), 0 when missing.
int32_t update_read_version(const std::string& ini_path);
bool update_write_version(const std::string& ini_path, int32_t version);
// Launch data text: exactly 14 lines, field = text after the first '=', "|" as CR LF in the contents.
bool update_parse_webdata(std::string_view text, s_userinterface_webdata& webdata);
// Patch list text: "number=address" lines, sorted by number; malformed lines and repeated numbers (all
// but the first) are skipped. O(n log n) in the line count.
std::vector<s_patch> update_parse_patchs(std::string_view text);
// A script path may be used: relative, not empty, no ".." part ('\' counts as '/').
bool update_path_safe(std::string_view path);
// Patch signatures bind the patch's number to its bytes: the signed message is UPDATE_SIGNATURE_CONTEXT
// (with its final NUL), the number as 4 bytes little-endian, then the archive's bytes, signed with
// Ed25519ph (libsodium's multi-part crypto_sign_init/update/final). A signature made for another
// number, or over the bytes alone, does not check.
constexpr char UPDATE_SIGNATURE_CONTEXT[] = "Velmora patch signature v2";
// Signs the file at `path` as patch `number` with the 64-byte secret key into `signature` (64 bytes).
bool update_sign_file(const std::string& path, int32_t number, const uint8_t secret_key[64],
                      uint8_t signature[64]);
// The signature `signature` (64 bytes) of the file at `path` as patch `number` checks against `public_key`.
bool update_verify_file(const std::string& path, int32_t number, std::string_view signature,
                        const uint8_t public_key[32]);
// Decodes 64 hex digits; false for anything else.
bool update_decode_key(std::string_view hex, uint8_t out[32]);
