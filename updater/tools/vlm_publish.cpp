// vlm_publish: writes the patch list and the launch data of an update tree.
//   vlm_publish --tree DIR --launch LAUNCH_FILE [--banner JPEG] [--base URL]
// The tree is what the update server serves under /update/:
//   DIR/data/data.php       launch data: 14 "name=value" lines, Windows-1252, CR LF
//   DIR/patchs.txt          patch list: one "N=address" line per patch, CR LF
//   DIR/patchs/N.zpk        patch N (vlm_patch), with DIR/patchs/N.zpk.sig, its signature
//   DIR/event.jpg           event banner (copied from --banner when given)
// Every N.zpk of DIR/patchs that has its .sig is listed. Addresses are "/update/..." (the updater takes
// them on its configured update server) unless --base gives a prefix such as http://host:port.
// LAUNCH_FILE (UTF-8, "name=value" lines, '#' comments) gives: maintenance, event_link, news1_link,
// news1_title, news1_date, news1_icon, news1_content, and the same for news2; "|" breaks a content line.
#include "update.h"

#include "common/base/cp1252.h"
#include "common/base/utils.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

constexpr const char* LAUNCH_KEYS[] = {"maintenance",   "patchs",       "event",       "event_link",
                                       "news1_link",    "news1_title",  "news1_date",  "news1_icon",
                                       "news1_content", "news2_link",   "news2_title", "news2_date",
                                       "news2_icon",    "news2_content"};

int usage() {
    std::fprintf(stderr, "usage: vlm_publish --tree DIR --launch LAUNCH_FILE [--banner JPEG] [--base URL]\n");
    return 2;
}

bool write_text(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    utils_write_file(path.string(), text.data(), uint32_t(text.size()));
    return utils_file_size(path.string()) == text.size();
}

} // namespace

int main(int argc, char** argv) {
    std::string tree, launch_path, banner, base;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--tree") && value)
            tree = argv[++i];
        else if (!std::strcmp(argv[i], "--launch") && value)
            launch_path = argv[++i];
        else if (!std::strcmp(argv[i], "--banner") && value)
            banner = argv[++i];
        else if (!std::strcmp(argv[i], "--base") && value)
            base = argv[++i];
        else
            return usage();
    }
    if (tree.empty() || launch_path.empty()) return usage();
    while (!base.empty() && base.back() == '/')
        base.pop_back();

    std::ifstream in(launch_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vlm_publish: %s: cannot be read\n", launch_path.c_str());
        return 1;
    }
    std::map<std::string, std::string> launch;
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        line = utils_trim(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? line : utils_trim(line.substr(0, eq));
        if (eq == std::string::npos ||
            std::find(std::begin(LAUNCH_KEYS), std::end(LAUNCH_KEYS), name) == std::end(LAUNCH_KEYS)) {
            std::fprintf(stderr, "vlm_publish: %s:%d: expected one of the launch data names=value\n",
                         launch_path.c_str(), line_number);
            return 1;
        }
        const std::string value = utf8_to_cp1252(utils_trim(line.substr(eq + 1)));
        if (value.find_first_of("\r\n") != std::string::npos || value.size() > UPDATE_FIELD_MAX) {
            std::fprintf(stderr, "vlm_publish: %s:%d: value too long\n", launch_path.c_str(), line_number);
            return 1;
        }
        launch[name] = value;
    }
    launch["patchs"] = base + "/update/patchs.txt";
    launch["event"] = base + "/update/event.jpg";
    if (launch["maintenance"].empty()) launch["maintenance"] = "0";

    std::error_code ec;
    if (!banner.empty() &&
        !fs::copy_file(banner, fs::path(tree) / "event.jpg", fs::copy_options::overwrite_existing, ec)) {
        std::fprintf(stderr, "vlm_publish: %s: %s\n", banner.c_str(), ec.message().c_str());
        return 1;
    }

    std::vector<int32_t> numbers;
    for (auto it = fs::directory_iterator(fs::path(tree) / "patchs", ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string stem = p.stem().string();
        const int32_t n = utils_str_to_int(stem);
        if (p.extension() != ".zpk" || n <= 0 || std::to_string(n) != stem) continue;
        if (!fs::exists(p.string() + ".sig")) {
            std::fprintf(stderr, "vlm_publish: %s has no .sig, left out of the list\n", p.c_str());
            continue;
        }
        numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    std::string list;
    for (int32_t n : numbers)
        list += std::to_string(n) + "=" + base + "/update/patchs/" + std::to_string(n) + ".zpk\r\n";

    std::string data;
    for (const char* key : LAUNCH_KEYS)
        data += std::string(key) + "=" + launch[key] + "\r\n";
    if (!write_text(fs::path(tree) / "patchs.txt", list) ||
        !write_text(fs::path(tree) / "data" / "data.php", data)) {
        std::fprintf(stderr, "vlm_publish: %s: cannot be written\n", tree.c_str());
        return 1;
    }
    std::printf("%s: %zu patches listed, launch data written\n", tree.c_str(), numbers.size());
    return 0;
}
