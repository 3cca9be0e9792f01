// contentgen_updater: builds the updater's picture archive and the event banner of the update tree.
//   contentgen_updater --out UPDATER_ZPK [--banner JPEG] [--fonts DIR]
// Run by the build (tools/contentgen/CMakeLists.txt) to produce <game dir>/Updater.zpk and the banner
// the reference server's update tree serves as /update/event.jpg.
#include "art_updater.h"

#include "common/base/utils.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    std::filesystem::path out, banner, fonts = "/usr/share/fonts/truetype/dejavu";
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--out") && has_value)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--banner") && has_value)
            banner = argv[++i];
        else if (!std::strcmp(argv[i], "--fonts") && has_value)
            fonts = argv[++i];
        else
            out.clear(), i = argc;
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: contentgen_updater --out UPDATER_ZPK [--banner JPEG] [--fonts DIR]\n");
        return 2;
    }
    std::vector<cg_entry> entries;
    std::string error;
    if (!updater_content_build(fonts, entries, error) || !archive_write(out, entries, error)) {
        std::fprintf(stderr, "CONTENTGEN: %s\n", error.c_str());
        return 1;
    }
    if (!banner.empty()) {
        const std::vector<uint8_t> jpeg = updater_event_banner(fonts);
        std::error_code ec;
        std::filesystem::create_directories(banner.parent_path(), ec);
        utils_write_file(banner.string(), jpeg.data(), uint32_t(jpeg.size()));
        if (utils_file_size(banner.string()) != jpeg.size()) {
            std::fprintf(stderr, "CONTENTGEN: %s: cannot be written\n", banner.c_str());
            return 1;
        }
    }
    return 0;
}
