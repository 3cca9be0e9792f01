// Update: download, signature check, installation by Actions.txt, repack and version (see update.h).
// Downloads go through common/http (temporary file, renamed when whole); archives through the packager
// library, whose merge and repack leave every archive openable if the process dies half way.
#include "update.h"

#include "script.h"

#include "common/base/cp1252.h"
#include "common/base/temp_file.h"
#include "common/base/utils.h"
#include "common/platform/http.h"
#include "packager.h"

#include <QSettings>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A patch downloaded in this pass: the signed message hashed while its bytes arrived, and which file
// they went to (the hash stands for the file at the path only while it is still that file).
struct s_update_download {
    crypto_sign_state hash;
    s_http_file file;
};

// One change of the patch being installed, made ready before any is made (see update_install_one).
struct s_update_step {
    enum kind_t { WRITE, MERGE, REMOVE } kind = WRITE;
    std::string target;        // the script's path, for the log
    std::string path;          // the game file
    std::string temp;          // WRITE: the entry's bytes, written and flushed beside `path`
    packager_handle package{}; // MERGE: the entry as a package, opened and checked whole
    bool merged = false;       // WRITE: a later line merged into it (the archive is repacked)
};

// The steps of the patch being installed, and what its earlier lines will have done to the game folder.
struct s_update_stage {
    std::vector<s_update_step> steps;
    std::map<std::string, size_t> written; // game path -> the last WRITE step
    std::set<std::string> deleted;         // game paths a DEL line removes (and nothing writes after)
    bool damaged = false;                  // staging failed on the patch's own bytes (not on the game folder)
};

struct s_update_state {
    bool open = false;
    s_update_config config;
    uint8_t public_key[32] = {};
    bool has_key = false;
    std::vector<s_patch> patchs;
    int32_t installed_version = 0; // the last patch installed
    int32_t stored_version = 0;    // as read from or last written to Updater.ini
    std::string failure;           // status text for the patch the installation stopped at
    std::vector<std::string> repack_list;
    std::map<int32_t, s_update_download> downloads; // by patch number
    s_update_stage stage;
    // The packager's repack callbacks are plain functions: they report through these.
    const update_progress* repack_progress = nullptr;
    s_update_report repack_report;
};

s_update_state update;

void update_log(const std::string& line) {
    std::fprintf(stderr, "UPDATER: %s\n", cp1252_to_utf8(line).c_str());
    std::fflush(stderr);
}

std::string update_cache_dir() {
    return update.config.app_dir + "Cache/";
}

// Script and list texts are Windows-1252; the file system takes UTF-8.
std::string update_game_path(std::string_view relative) {
    std::string path(relative);
    std::replace(path.begin(), path.end(), '\\', '/');
    return update.config.app_dir + cp1252_to_utf8(path);
}

// Whether the game path `relative` meets a symbolic link at any of its steps below the game folder,
// the last included: a link planted in the game folder (say BGM pointing elsewhere) would let REP, ADD
// or DEL write or delete outside it. Steps that do not exist yet are made as plain folders later.
bool update_path_through_link(std::string_view relative) {
    std::string path(relative);
    std::replace(path.begin(), path.end(), '\\', '/');
    path = cp1252_to_utf8(path);
    std::string prefix = update.config.app_dir;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            prefix.append(path, start, end - start);
            struct stat st;
            if (::lstat(prefix.c_str(), &st) != 0) return false;
            if (S_ISLNK(st.st_mode)) return true;
            prefix += '/';
        }
        start = end + 1;
    }
    return false;
}

// Whether `name` is a temporary file made beside `of` by temp_file_create (the entries a patch installs
// are written so before they are renamed into place): "." + of + ".tmp" + pid + "-" + counter.
bool update_is_staged_leftover(const std::string& name, const std::string& of) {
    const std::string start = "." + of + ".tmp";
    if (name.compare(0, start.size(), start) != 0) return false;
    const size_t dash = name.find('-', start.size());
    const auto digits = [&name](size_t from, size_t to) {
        return to > from && name.find_first_not_of("0123456789", from) >= to;
    };
    return dash != std::string::npos && digits(start.size(), dash) && digits(dash + 1, name.size());
}

// Removes the temporary files beside `path` left by a pass killed while writing it (the packager's and
// the staged entries'): only one updater runs at a time and the client is not running, so no live writer
// owns them, except this pass's own staged entries, which are kept.
void update_drop_leftovers_beside(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string of = target.filename().string();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!packager_is_leftover(name.c_str(), of.c_str()) && !update_is_staged_leftover(name, of)) continue;
        const bool ours =
            std::any_of(update.stage.steps.begin(), update.stage.steps.end(), [&](const s_update_step& step) {
                return step.path == path && std::filesystem::path(step.temp).filename() == name;
            });
        if (!ours && entry.is_regular_file(ec)) utils_delete_file(entry.path().string());
    }
}

void update_make_parent(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
}

void update_report(const update_progress& progress, int code, int item, int count, int64_t done,
                   int64_t total) {
    if (progress) progress({code, item, count, done, total});
}

// Lines of `text` cut at LF, each without its CR.
std::vector<std::string_view> update_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The bytes of the plain file at `path` (a link there is not followed: empty).
std::string update_read_whole(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    return bytes;
}

void update_repack_count(int32_t, int32_t) {
    ++update.repack_report.total;
}

void update_repack_step(int32_t, int32_t position) {
    update.repack_report.done = int64_t(position) + 1;
    update.repack_report.code = UPDATE_REPACK_ITEMS;
    if (update.repack_progress && *update.repack_progress) (*update.repack_progress)(update.repack_report);
}

// [SECTION] Installing one patch: every change is made ready (entries unpacked, CRC-checked, written and
// flushed beside their destinations; packages to merge opened and checked), then all are made in script
// order. A damaged entry or a file that cannot be written thus installs nothing of the patch.

// The archive library's answer `result` blames the bytes read (a damaged entry or frame), not a write.
bool update_damage(int32_t result) {
    return result == PACKAGER_INVALID_CRC || result == PACKAGER_INVALID_CONTAINER_DATA ||
           result == PACKAGER_INVALID_ARCHIVE;
}

void update_drop_stage() {
    for (s_update_step& step : update.stage.steps) {
        if (!step.temp.empty()) ::unlink(step.temp.c_str());
        packager_close(&step.package);
    }
    update.stage = s_update_stage{};
}

// Writes entry `index` of the patch beside `path` under a temporary name (created exclusively), flushed.
bool update_stage_file(packager_handle& patch, int32_t index, const std::string& target,
                       const std::string& path) {
    s_update_stage& stage = update.stage;
    int32_t result = PACKAGER_SUCCESS;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) result = PACKAGER_CANNOT_CREATE_FILE;
    std::string temp;
    if (result == PACKAGER_SUCCESS) {
        update_make_parent(path);
        const int fd = temp_file_create(path, temp);
        if (fd < 0) {
            result = PACKAGER_CANNOT_CREATE_FILE;
        } else {
            result = packager_get_to_fd(&patch, index, fd);
            if (result == PACKAGER_SUCCESS && ::fdatasync(fd) != 0) result = PACKAGER_CANNOT_CREATE_FILE;
            if (::close(fd) != 0 && result == PACKAGER_SUCCESS) result = PACKAGER_CANNOT_CREATE_FILE;
            if (result != PACKAGER_SUCCESS) ::unlink(temp.c_str());
        }
    }
    if (result != PACKAGER_SUCCESS) {
        update_log("writing " + target + " failed: " + packager_result_text(result));
        stage.damaged = update_damage(result);
        return false;
    }
    stage.written[path] = stage.steps.size();
    stage.deleted.erase(path);
    stage.steps.push_back({s_update_step::WRITE, target, path, temp, {}, false});
    return true;
}

// Unpacks entry `index` of the patch (a package named `work`) to a work file in Cache/ and opens it,
// every entry checked. The work file is made anew (whatever stands at its name is removed, never
// followed) and deleted again once open: the handle reads it through its descriptor.
int32_t update_stage_package(packager_handle& patch, int32_t index, const std::string& work,
                             packager_handle& package) {
    const std::string work_path = update_cache_dir() + "." + cp1252_to_utf8(work) + ".tmp-merge";
    ::unlink(work_path.c_str());
    const int fd = ::open(work_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return PACKAGER_CANNOT_CREATE_FILE;
    int32_t result = packager_get_to_fd(&patch, index, fd);
    if (result == PACKAGER_SUCCESS)
        result = packager_open_fd(&package, fd, update.config.archive_key, PACKAGER_MODE_PACKAGE);
    ::close(fd);
    ::unlink(work_path.c_str());
    return result;
}

// Makes the prepared changes in script order; false at the first that fails (the rest are dropped).
bool update_commit_stage() {
    bool ok = true;
    std::set<std::string> folders;
    for (s_update_step& step : update.stage.steps) {
        if (step.kind == s_update_step::REMOVE) {
            ::unlink(step.path.c_str());
            folders.insert(std::filesystem::path(step.path).parent_path().string());
        } else if (step.kind == s_update_step::WRITE) {
            if (std::rename(step.temp.c_str(), step.path.c_str()) != 0) {
                update_log("writing " + step.target + " failed: " + std::strerror(errno));
                ok = false;
                break;
            }
            step.temp.clear();
            folders.insert(std::filesystem::path(step.path).parent_path().string());
            if (step.merged) update.repack_list.push_back(step.path);
        } else {
            const int32_t result =
                packager_merge_pack(&step.package, step.path.c_str(), update.config.archive_key, 0);
            packager_close(&step.package);
            if (result != PACKAGER_SUCCESS) {
                update_log("merge into " + step.target + " failed: " + packager_result_text(result));
                ok = false;
                break;
            }
            update.repack_list.push_back(step.path);
        }
    }
    // The files were flushed when written; each folder once, so that the renames last.
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
    }
    update_drop_stage();
    return ok;
}

// Makes ready one script line of the open patch. A malformed line, a refused path (absolute, leaving the
// game folder, or going through a link in it) or an entry the patch lacks is skipped (only a refused path is
// worth a log line: the patch was built wrongly or tampered with). False when an entry could not be written
// or merged: the patch is then not installed (update.stage.damaged tells whose fault).
bool update_run_line(packager_handle& patch, std::string_view raw) {
    s_update_action action;
    if (!update_parse_script_line(raw, action)) return true;
    const std::string& target = action.target;
    if (!update_path_safe(target)) {
        update_log("refused script path \"" + target + "\" (absolute or outside the game folder)");
        return true;
    }
    if (update_path_through_link(target)) {
        update_log("refused script path \"" + target + "\" (it goes through a link in the game folder)");
        return true;
    }
    const std::string path = update_game_path(target);
    s_update_stage& stage = update.stage;
    if (action.kind == UPDATE_ACTION_DEL) {
        stage.steps.push_back({s_update_step::REMOVE, target, path, {}, {}, false});
        stage.written.erase(path);
        stage.deleted.insert(path);
        return true;
    }
    const int32_t index = packager_find(&patch, action.entry.c_str());
    if (index < 0) return true;
    update_drop_leftovers_beside(path);
    const auto written = stage.written.find(path);
    const bool exists =
        written != stage.written.end() || (stage.deleted.count(path) == 0 && utils_file_exists(path));
    if (action.kind == UPDATE_ACTION_REP || !exists) return update_stage_file(patch, index, target, path);
    // ADD into an existing archive: the entry is itself a package, merged in place.
    std::string work = action.entry;
    std::replace(work.begin(), work.end(), '\\', '/');
    work = work.substr(work.rfind('/') + 1);
    if (work.empty() || work == "." || work == "..") return true;
    packager_handle package{};
    int32_t result = update_stage_package(patch, index, work, package);
    if (result == PACKAGER_SUCCESS && written != stage.written.end()) {
        // An archive this patch writes itself: merged into its prepared copy now.
        s_update_step& step = stage.steps[written->second];
        result = packager_merge_pack(&package, step.temp.c_str(), update.config.archive_key, 0);
        packager_close(&package);
        step.merged = true;
    } else if (result == PACKAGER_SUCCESS) {
        // The archive must open now, so that the merge made later does not fail on it half way through
        // the patch's changes.
        packager_handle archive{};
        result = packager_open(&archive, path.c_str(), update.config.archive_key, PACKAGER_MODE_ARCHIVE);
        packager_close(&archive);
        if (result != PACKAGER_SUCCESS) {
            packager_close(&package);
            update_log("merge into " + target + " failed: the archive does not open (" +
                       packager_result_text(result) + ")");
            return false;
        }
        stage.steps.push_back({s_update_step::MERGE, target, path, {}, package, false});
    }
    if (result != PACKAGER_SUCCESS) {
        update_log("merge into " + target + " failed: " + packager_result_text(result));
        stage.damaged = update_damage(result);
    }
    return result == PACKAGER_SUCCESS;
}

// Removes the files of patches that were not installed: a later run downloads them afresh.
void update_drop_patch_files() {
    for (const s_patch& patch : update.patchs) {
        if (patch.number <= update.installed_version) continue;
        const std::string path = update_cache_dir() + patch.file;
        utils_delete_file(path);
        utils_delete_file(path + ".sig");
    }
}

// Temporary files of downloads cut short by the end of a process ("." + name + ".tmp" + pid...), and the
// packager's temporary files of entries extracted or archives repacked there.
void update_drop_partial_files() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(update_cache_dir(), ec)) {
        const std::string name = entry.path().filename().string();
        const size_t tmp = name.rfind(".tmp");
        const bool download = name.size() > 1 && name[0] == '.' && tmp != std::string::npos;
        const bool packager =
            tmp != std::string::npos && packager_is_leftover(name.c_str(), name.substr(0, tmp).c_str());
        if ((download || packager) && entry.is_regular_file(ec)) utils_delete_file(entry.path().string());
    }
}

// Partial patch downloads (".N.zpk.part" and its ".info") are kept for the next try only while patch N
// is still to be installed; the others go, so what Cache/ keeps stays bounded by the list.
void update_drop_stale_partials() {
    std::set<std::string> wanted;
    for (const s_patch& patch : update.patchs) {
        if (patch.number <= update.installed_version) continue;
        const std::string part = http_partial_path(patch.file);
        wanted.insert(part);
        wanted.insert(http_partial_info_path(patch.file));
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(update_cache_dir(), ec)) {
        const std::string name = entry.path().filename().string();
        const bool partial =
            name.size() > 1 && name[0] == '.' &&
            (name.size() > 9 &&
             (name.compare(name.size() - 9, 9, ".zpk.part") == 0 ||
              (name.size() > 14 && name.compare(name.size() - 14, 14, ".zpk.part.info") == 0)));
        if (partial && wanted.count(name) == 0) ::unlink(entry.path().c_str());
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Pieces
// ---------------------------------------------------------------------------------------------------------

bool update_decode_key(std::string_view hex, uint8_t out[32]) {
    if (hex.size() != 64) return false;
    size_t length = 0;
    return sodium_hex2bin(out, 32, hex.data(), hex.size(), nullptr, &length, nullptr) == 0 && length == 32;
}

namespace {

// Starts the signed message of patch `number` in `state`: the context, then the number.
bool update_hash_start(crypto_sign_state& state, int32_t number) {
    if (sodium_init() < 0 || crypto_sign_init(&state) != 0) return false;
    const uint32_t n = uint32_t(number);
    const unsigned char number_bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(UPDATE_SIGNATURE_CONTEXT),
                       sizeof UPDATE_SIGNATURE_CONTEXT);
    crypto_sign_update(&state, number_bytes, sizeof number_bytes);
    return true;
}

// Feeds the whole plain file open as `fd` into `state`, read from its start.
bool update_hash_fd(crypto_sign_state& state, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::vector<unsigned char> buffer(1 << 20);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        crypto_sign_update(&state, buffer.data(), size_t(got));
        at += got;
    }
}

// Feeds the signed message of patch `number` at `path` into `state`; false when the file cannot be read.
bool update_hash_patch(crypto_sign_state& state, const std::string& path, int32_t number) {
    if (!update_hash_start(state, number)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = update_hash_fd(state, fd);
    ::close(fd);
    return ok;
}

bool update_verify_hash(crypto_sign_state& state, std::string_view signature, const uint8_t public_key[32]) {
    if (signature.size() != crypto_sign_BYTES) return false;
    unsigned char bytes[crypto_sign_BYTES];
    std::copy(signature.begin(), signature.end(), bytes);
    return crypto_sign_final_verify(&state, bytes, public_key) == 0;
}

} // namespace

bool update_sign_file(const std::string& path, int32_t number, const uint8_t secret_key[64],
                      uint8_t signature[64]) {
    crypto_sign_state state;
    return update_hash_patch(state, path, number) &&
           crypto_sign_final_create(&state, signature, nullptr, secret_key) == 0;
}

bool update_verify_file(const std::string& path, int32_t number, std::string_view signature,
                        const uint8_t public_key[32]) {
    if (signature.size() != crypto_sign_BYTES) return false;
    crypto_sign_state state;
    return update_hash_patch(state, path, number) && update_verify_hash(state, signature, public_key);
}

bool update_path_safe(std::string_view path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false; // a drive letter
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return path.find('\0') == std::string_view::npos;
}

bool update_parse_webdata(std::string_view text, s_userinterface_webdata& webdata) {
    const std::string trimmed = utils_trim(text);
    std::vector<std::string> fields;
    for (std::string_view line : update_lines(trimmed)) {
        const size_t eq = line.find('=');
        fields.emplace_back(eq == std::string_view::npos ? std::string_view()
                                                         : line.substr(eq + 1, UPDATE_FIELD_MAX));
    }
    if (fields.size() != 14) return false;
    const auto number = [&](int i) { return utils_str_to_int(utils_trim(fields[i])); };
    const auto content = [&](int i) {
        std::string out;
        for (char c : fields[i])
            out += c == '|' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    webdata.maintenance = number(0);
    webdata.patchs_url = fields[1];
    webdata.event_url = fields[2];
    webdata.event_link = fields[3];
    webdata.news1_link = fields[4];
    webdata.news1_title = fields[5];
    webdata.news1_date = fields[6];
    webdata.news1_icon = number(7);
    webdata.news1_content = content(8);
    webdata.news2_link = fields[9];
    webdata.news2_title = fields[10];
    webdata.news2_date = fields[11];
    webdata.news2_icon = number(12);
    webdata.news2_content = content(13);
    return true;
}

std::vector<s_patch> update_parse_patchs(std::string_view text) {
    std::vector<s_patch> patchs;
    for (std::string_view raw : update_lines(text)) {
        const std::string line = utils_trim(raw);
        const size_t eq = line.find('=');
        if (line.empty() || eq == std::string::npos) continue;
        const std::string number = utils_trim(std::string_view(line).substr(0, eq));
        const int32_t n = utils_str_to_int(number);
        if (n == 0 && number != "0") continue; // not a decimal number
        s_patch patch{n, utils_trim(std::string_view(line).substr(eq + 1, UPDATE_FIELD_MAX)),
                      std::to_string(n) + ".zpk"};
        if (patch.url.empty()) continue;
        patchs.push_back(std::move(patch));
    }
    // Sorting first makes repeats neighbours; the stable sort keeps the first of each number in front.
    std::stable_sort(patchs.begin(), patchs.end(),
                     [](const s_patch& a, const s_patch& b) { return a.number < b.number; });
    patchs.erase(std::unique(patchs.begin(), patchs.end(),
                             [](const s_patch& a, const s_patch& b) { return a.number == b.number; }),
                 patchs.end());
    return patchs;
}

int32_t update_read_version(const std::string& ini_path) {
    QSettings ini(QString::fromStdString(ini_path), QSettings::IniFormat);
    bool ok = false;
    const int32_t version = ini.value("data/version", 0).toInt(&ok);
    return ok ? version : 0;
}

bool update_write_version(const std::string& ini_path, int32_t version) {
    // QSettings writes the INI file through a temporary file and a rename.
    QSettings ini(QString::fromStdString(ini_path), QSettings::IniFormat);
    ini.setValue("data/version", version);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

const std::vector<s_patch>& update_patchs() {
    return update.patchs;
}

int32_t update_installed_version() {
    return update.installed_version;
}

void update_use_patchs(std::vector<s_patch> patchs, int32_t installed_version) {
    update.patchs = std::move(patchs);
    update.installed_version = installed_version;
    update.stored_version = installed_version;
    update.failure.clear();
    update.repack_list.clear();
}

const std::string& update_failure() {
    return update.failure;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The pass
// ---------------------------------------------------------------------------------------------------------

namespace {

// An address starting with '/' is taken on the update server.
std::string update_address(std::string_view url) {
    std::string address(url);
    if (!address.empty() && address[0] == '/') address = update.config.server + address;
    return address;
}

} // namespace

void update_open(const s_update_config& config) {
    update = s_update_state{};
    update.config = config;
    if (!update.config.app_dir.empty() && update.config.app_dir.back() != '/') update.config.app_dir += '/';
    while (!update.config.server.empty() && update.config.server.back() == '/')
        update.config.server.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(update_cache_dir(), ec);
    update_drop_partial_files();
    update.has_key = sodium_init() >= 0 && update_decode_key(config.public_key, update.public_key);
    if (!update.has_key)
        update_log("no valid patch_public_key in Velmora.ini: patches cannot be verified, none will be "
                   "installed");
    update.open = true;
}

void update_close() {
    update.open = false;
}

bool update_download(std::string_view url, const std::string& path, int item, const update_progress& progress,
                     int count, uint64_t max_bytes, int32_t seconds) {
    if (!update.open) return false;
    update_report(progress, UPDATE_DOWNLOAD_START, item, count, 0, 0);
    const bool ok = http_download(
        update_address(url), path,
        [&](uint64_t length, uint64_t received) {
            update_report(progress, UPDATE_DOWNLOAD_DATA, item, count, int64_t(received), int64_t(length));
        },
        s_http_limits{max_bytes, seconds});
    update_report(progress, UPDATE_DOWNLOAD_END, item, count, 0, 0);
    return ok;
}

bool update_fetch_webdata(s_userinterface_webdata& webdata) {
    const std::string data_path = update_cache_dir() + "data.txt";
    const s_update_limits& limits = update.config.limits;
    if (!update_download("/update/data/data.php", data_path, 0, nullptr, 0, limits.webdata_bytes,
                         limits.small_seconds))
        return false;
    const std::string text = update_read_whole(data_path);
    utils_delete_file(data_path);
    if (!update_parse_webdata(text, webdata)) return false;
    const std::string event_path = update_cache_dir() + "event.jpg";
    webdata.event_image = QImage();
    if (update_download(webdata.event_url, event_path, 0, nullptr, 0, limits.banner_bytes,
                        limits.small_seconds)) {
        // Read without following a link, as every file of Cache/.
        const std::string jpeg = update_read_whole(event_path);
        webdata.event_image.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), int(jpeg.size()),
                                         "JPEG");
        utils_delete_file(event_path);
    }
    return true;
}

void update_fetch_patchs(std::string_view url) {
    update.repack_list.clear();
    update.patchs.clear();
    update.failure.clear();
    const std::string list_path = update_cache_dir() + "patchslist.txt";
    if (update_download(url, list_path, 0, nullptr, 0, update.config.limits.list_bytes,
                        update.config.limits.small_seconds)) {
        update.patchs = update_parse_patchs(update_read_whole(list_path));
        utils_delete_file(list_path);
    }
    update.installed_version = update_read_version(update.config.app_dir + "Updater.ini");
    update.stored_version = update.installed_version;
    // Without a list nothing tells which partials are still wanted: they wait for a pass that has one.
    if (!update.patchs.empty()) update_drop_stale_partials();
}

bool update_needed() {
    return !update.patchs.empty() && update.patchs.back().number > update.installed_version;
}

void update_download_patchs(const update_progress& progress) {
    // Without a key nothing could be installed: spare the downloads.
    if (!update.has_key) return;
    const s_update_limits& limits = update.config.limits;
    const int count = int(std::count_if(update.patchs.begin(), update.patchs.end(), [](const s_patch& p) {
        return p.number > update.installed_version;
    }));
    update_drop_stale_partials();
    int item = 0;
    for (const s_patch& patch : update.patchs) {
        if (patch.number <= update.installed_version) continue;
        const std::string path = update_cache_dir() + patch.file;
        // A whole file left by an earlier run must not stand in for this download (its partial, with its
        // check data, is what carries over).
        utils_delete_file(path);
        utils_delete_file(path + ".sig");
        update.downloads.erase(patch.number);
        // The signed message is hashed as the bytes arrive, so the check does not read the file again.
        s_update_download download{};
        if (!update_hash_start(download.hash, patch.number)) break;
        const http_consume consume = [&download](const uint8_t* data, size_t size) {
            crypto_sign_update(&download.hash, data, size);
        };
        // Installation stops at the first patch missing: the later ones would not be used.
        update_report(progress, UPDATE_DOWNLOAD_START, ++item, count, 0, 0);
        const bool ok = http_download_resumable(
            update_address(patch.url), path,
            [&](uint64_t length, uint64_t received) {
                update_report(progress, UPDATE_DOWNLOAD_DATA, item, count, int64_t(received),
                              int64_t(length));
            },
            s_http_limits{limits.patch_bytes, limits.patch_seconds}, consume, &download.file);
        update_report(progress, UPDATE_DOWNLOAD_END, item, count, 0, 0);
        if (!ok || !update_download(patch.url + ".sig", path + ".sig", 0, nullptr, 0, crypto_sign_BYTES,
                                    limits.small_seconds))
            break;
        update.downloads[patch.number] = download;
    }
}

namespace {

// Opens the downloaded patch `patch` without following a link, checks its signature through that
// descriptor and opens the archive from it: the bytes installed are the bytes checked, whatever happens
// to the path meanwhile. Empty on success, otherwise why not (the end of the window's status text).
std::string update_open_patch(const s_patch& patch, packager_handle& handle) {
    const std::string path = update_cache_dir() + patch.file;
    const std::string signature = update_read_whole(path + ".sig");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {
    }, sig_st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::lstat((path + ".sig").c_str(), &sig_st) != 0) {
        if (fd >= 0) ::close(fd);
        return "t\xE9l\xE9"
               "chargement impossible";
    }
    // The hash made during the download stands for this file only if it is the very file written then.
    crypto_sign_state hash;
    const auto it = update.downloads.find(patch.number);
    const int64_t change_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    const bool same = it != update.downloads.end() && it->second.file.device == uint64_t(st.st_dev) &&
                      it->second.file.inode == uint64_t(st.st_ino) &&
                      it->second.file.size == uint64_t(st.st_size) &&
                      it->second.file.change_ns == change_ns && it->second.file.owner == st.st_uid;
    bool hashed;
    if (same) {
        hash = it->second.hash;
        hashed = true;
    } else {
        hashed = update_hash_start(hash, patch.number) && update_hash_fd(hash, fd);
    }
    if (!hashed || !update_verify_hash(hash, signature, update.public_key)) {
        ::close(fd);
        update_log("patch " + std::to_string(patch.number) + " refused: bad signature");
        return "signature refus\xE9"
               "e";
    }
    // Past the signature the bytes are the publisher's: each entry is checked once, when it is unpacked.
    const int32_t result = packager_open_fd(&handle, fd, update.config.archive_key, PACKAGER_MODE_ARCHIVE);
    ::close(fd);
    return result == PACKAGER_SUCCESS ? std::string() : "archive illisible";
}

// Installs the downloaded patch `patch`; empty on success, otherwise why it is not installed (the end
// of the window's status text).
std::string update_install_one(const s_patch& patch, const update_progress& progress, int item, int count) {
    packager_handle handle{};
    const std::string opened = update_open_patch(patch, handle);
    if (!opened.empty()) return opened;
    const int32_t index = packager_find(&handle, "Actions.txt");
    packager_memory script{};
    if (index < 0 || packager_get_to_memory(&handle, index, &script) != PACKAGER_SUCCESS) {
        packager_close(&handle);
        return "script illisible";
    }
    const std::string text(static_cast<const char*>(script.data), script.size);
    packager_free_in_memory(&script);
    std::vector<std::string_view> lines = update_lines(text);
    if (!lines.empty() && lines.back().empty()) lines.pop_back(); // nothing after the last CR LF
    const int64_t total = int64_t(lines.size());
    update_report(progress, UPDATE_INSTALL_LINES, item, count, 0, total);
    // Every line is made ready first (the bar moves with them), then all changes are made at once.
    update_drop_stage();
    int64_t done = 0;
    bool ok = true;
    for (std::string_view line : lines) {
        if (!update_run_line(handle, line)) {
            ok = false;
            break;
        }
        update_report(progress, UPDATE_INSTALL_LINES, item, count, ++done, total);
    }
    packager_close(&handle);
    if (!ok) {
        const bool damaged = update.stage.damaged;
        update_drop_stage();
        // Damage inside the signed archive is the archive's fault, not the game folder's.
        return damaged ? "archive illisible" : "installation impossible";
    }
    return update_commit_stage() ? std::string() : "installation impossible";
}

} // namespace

bool update_install_patchs(const update_progress& progress) {
    update.failure.clear();
    if (!update.has_key) {
        update_log("patches refused: no public key to verify them with");
        update_drop_patch_files();
        return false;
    }
    const int count = int(std::count_if(update.patchs.begin(), update.patchs.end(), [](const s_patch& p) {
        return p.number > update.installed_version;
    }));
    int item = 0;
    bool ok = true;
    for (const s_patch& patch : update.patchs) {
        if (patch.number <= update.installed_version) continue;
        update_report(progress, UPDATE_INSTALL_START, ++item, count, 0, 0);
        const std::string why = update_install_one(patch, progress, item, count);
        if (!why.empty()) {
            // A later patch may build on this one: nothing past it is installed, and the next run
            // starts again from here.
            update.failure = "Mise \xE0 jour " + std::to_string(patch.number) + " : " + why + ".";
            update_log("patch " + std::to_string(patch.number) + " not installed: " + why);
            ok = false;
            break;
        }
        update.installed_version = patch.number;
        const std::string path = update_cache_dir() + patch.file;
        utils_delete_file(path);
        utils_delete_file(path + ".sig");
    }
    update_drop_patch_files();
    return ok;
}

bool update_merges_done() {
    return !update.repack_list.empty();
}

void update_repack(const update_progress& progress) {
    // Repacking an archive twice in a row gains nothing: once each, in order of first merge.
    std::vector<std::string> archives;
    for (const std::string& path : update.repack_list)
        if (std::find(archives.begin(), archives.end(), path) == archives.end()) archives.push_back(path);
    const int count = int(archives.size());
    for (int i = 0; i < count; ++i) {
        const std::string& path = archives[size_t(i)];
        update_report(progress, UPDATE_REPACK_START, i + 1, count, 0, 0);
        update.repack_report = {UPDATE_REPACK_ITEMS, i + 1, count, 0, 0};
        update.repack_progress = &progress;
        const std::string work = update_cache_dir() + std::filesystem::path(path).filename().string();
        const int32_t result = packager_repack(path.c_str(), work.c_str(), update.config.archive_key,
                                               update_repack_count, update_repack_step);
        update.repack_progress = nullptr;
        if (result != PACKAGER_SUCCESS)
            update_log("repack of " + path + " failed: " + packager_result_text(result));
    }
    update.repack_list.clear();
}

void update_store_version() {
    if (update.installed_version == update.stored_version) return;
    if (update_write_version(update.config.app_dir + "Updater.ini", update.installed_version))
        update.stored_version = update.installed_version;
    else
        update_log("Updater.ini could not be written");
}
