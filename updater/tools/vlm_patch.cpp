// vlm_patch: builds one signed patch of the update server.
//   vlm_patch --key SECRET_FILE --number N --actions ACTIONS_FILE --out DIR [FOLDER]
// Packs every file under FOLDER (entry names are the paths below FOLDER, with '/') and the script as
// "Actions.txt" into DIR/N.zpk, then signs the archive as patch N into DIR/N.zpk.sig (64 bytes; the
// signed message binds N to the bytes, see update_sign_file). The script is checked first: one action a line,
// fields separated by TAB,
//   REP <entry> <destination>    extract the entry to the destination (replacing it)
//   ADD <entry> <game archive>   merge the entry (itself a .zpk, see `zpk create`) into the archive,
//                                or extract it there when the archive is missing
//   DEL <path>                   delete the file
// paths relative to the game folder, never absolute, never with "..". The script is read as UTF-8 and
// stored as Windows-1252 with CR LF line ends.
#include "update.h"

#include "common/base/cp1252.h"
#include "common/base/utils.h"
#include "packager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sodium.h>

namespace fs = std::filesystem;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vlm_patch --key SECRET_FILE --number N --actions ACTIONS_FILE --out DIR [FOLDER]\n");
    return 2;
}

bool read_all(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string key_path, actions_path, out_dir, folder;
    int number = 0;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--key") && value)
            key_path = argv[++i];
        else if (!std::strcmp(argv[i], "--number") && value)
            number = utils_str_to_int(argv[++i]);
        else if (!std::strcmp(argv[i], "--actions") && value)
            actions_path = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && value)
            out_dir = argv[++i];
        else if (argv[i][0] != '-' && folder.empty())
            folder = argv[i];
        else
            return usage();
    }
    if (key_path.empty() || actions_path.empty() || out_dir.empty() || number <= 0) return usage();
    if (sodium_init() < 0) return 1;

    std::string key_hex, script;
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    size_t key_length = 0;
    if (!read_all(key_path, key_hex) ||
        sodium_hex2bin(secret_key, sizeof secret_key, key_hex.data(), key_hex.size(), " \r\n", &key_length,
                       nullptr) != 0 ||
        key_length != sizeof secret_key) {
        std::fprintf(stderr, "vlm_patch: %s: not a secret key made by vlm_keygen\n", key_path.c_str());
        return 1;
    }
    sodium_memzero(key_hex.data(), key_hex.size());
    if (!read_all(actions_path, script)) {
        std::fprintf(stderr, "vlm_patch: %s: cannot be read\n", actions_path.c_str());
        return 1;
    }

    // Entries: the folder's files, then the script.
    std::vector<std::string> names;
    std::vector<std::string> datas;
    if (!folder.empty()) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
        if (ec) {
            std::fprintf(stderr, "vlm_patch: %s: %s\n", folder.c_str(), ec.message().c_str());
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string data;
            if (!read_all(file, data)) {
                std::fprintf(stderr, "vlm_patch: %s: cannot be read\n", file.c_str());
                return 1;
            }
            names.push_back(utf8_to_cp1252(fs::relative(file, folder).generic_string()));
            datas.push_back(std::move(data));
        }
    }
    std::string actions;
    int line_number = 0;
    for (size_t start = 0; start < script.size();) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        const std::string line =
            utf8_to_cp1252(utils_trim(std::string_view(script).substr(start, end - start)));
        start = end + 1;
        ++line_number;
        if (line.empty()) continue;
        std::vector<std::string> fields;
        for (size_t f = 0; f <= line.size();) {
            size_t tab = line.find('\t', f);
            if (tab == std::string::npos) tab = line.size();
            fields.push_back(utils_trim(std::string_view(line).substr(f, tab - f)));
            f = tab + 1;
        }
        const std::string& action = fields[0];
        const bool entry = action == "REP" || action == "ADD";
        std::string why;
        if (!entry && action != "DEL")
            why = "unknown action (REP, ADD or DEL)";
        else if (fields.size() != (entry ? 3u : 2u))
            why = "wrong number of TAB-separated fields";
        else if (!update_path_safe(fields.back()))
            why = "path is absolute or leaves the game folder";
        else if (entry && std::find(names.begin(), names.end(), fields[1]) == names.end())
            why = "no file " + cp1252_to_utf8(fields[1]) + " in the folder";
        if (!why.empty()) {
            std::fprintf(stderr, "vlm_patch: %s:%d: %s\n", actions_path.c_str(), line_number, why.c_str());
            return 1;
        }
        actions += line + "\r\n";
    }
    if (std::find(names.begin(), names.end(), "Actions.txt") != names.end()) {
        std::fprintf(stderr,
                     "vlm_patch: the folder holds its own Actions.txt; give the script with --actions\n");
        return 1;
    }
    names.push_back("Actions.txt");
    datas.push_back(actions);

    std::vector<const char*> name_ptrs;
    std::vector<const void*> data_ptrs;
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < names.size(); ++i) {
        name_ptrs.push_back(names[i].c_str());
        data_ptrs.push_back(datas[i].data());
        sizes.push_back(uint32_t(datas[i].size()));
    }
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    const std::string patch_path = (fs::path(out_dir) / (std::to_string(number) + ".zpk")).string();
    const int32_t result = packager_create(patch_path.c_str(), PACKAGER_DEFAULT_KEY, uint32_t(names.size()),
                                           name_ptrs.data(), data_ptrs.data(), sizes.data(), 0);
    if (result != PACKAGER_SUCCESS) {
        std::fprintf(stderr, "vlm_patch: %s: %s\n", patch_path.c_str(), packager_result_text(result));
        return 1;
    }
    unsigned char signature[crypto_sign_BYTES];
    if (!update_sign_file(patch_path, number, secret_key, signature)) {
        std::fprintf(stderr, "vlm_patch: %s: cannot be signed\n", patch_path.c_str());
        return 1;
    }
    sodium_memzero(secret_key, sizeof secret_key);
    utils_write_file(patch_path + ".sig", signature, sizeof signature);
    if (utils_file_size(patch_path + ".sig") != sizeof signature) {
        std::fprintf(stderr, "vlm_patch: %s.sig: cannot be written\n", patch_path.c_str());
        return 1;
    }
    std::printf("%s: %zu entries, signed\n", patch_path.c_str(), names.size());
    return 0;
}
