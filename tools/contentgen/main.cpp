// contentgen: builds the game's data archive from the sources in content/.
//   contentgen --content DIR --out FILE [--fonts DIR] [--preview DIR]
// Run by the build (tools/contentgen/CMakeLists.txt) to produce <game dir>/Data.zpk; --preview also
// writes every picture as a PNG so that people can look at them.
#include "contentgen.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    cg_build_options options;
    std::filesystem::path out, icon;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--content") && has_value)
            options.content_dir = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && has_value)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--fonts") && has_value)
            options.font_dir = argv[++i];
        else if (!std::strcmp(argv[i], "--preview") && has_value)
            options.preview_dir = argv[++i];
        else if (!std::strcmp(argv[i], "--icon") && has_value)
            icon = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: contentgen --content DIR --out FILE [--fonts DIR] [--preview DIR] [--icon PNG]\n");
            return 2;
        }
    }
    if (options.content_dir.empty() || out.empty()) {
        std::fprintf(
            stderr,
            "usage: contentgen --content DIR --out FILE [--fonts DIR] [--preview DIR] [--icon PNG]\n");
        return 2;
    }
    std::vector<cg_entry> entries;
    std::string error;
    if (!content_build(options, entries, error) || !archive_write(out, entries, error)) {
        std::fprintf(stderr, "CONTENTGEN: %s\n", error.c_str());
        return 1;
    }
    cg_image picture;
    if (!icon.empty() &&
        (!art_app_icon({options.font_dir, nullptr}, 256, picture) || !image_write_png(picture, icon))) {
        std::fprintf(stderr, "CONTENTGEN: %s: icon not written\n", icon.string().c_str());
        return 1;
    }
    return 0;
}
