// contentgen_music: writes the six looping music tracks 01.mp3 to 06.mp3.
//   contentgen_music --out DIR
// Run by the build (tools/contentgen/CMakeLists.txt) to fill <game dir>/BGM/.
#include "audio.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
        std::fprintf(stderr, "usage: contentgen_music --out DIR\n");
        return 2;
    }
    std::string error;
    if (!music_write_all(argv[2], error)) {
        std::fprintf(stderr, "CONTENTGEN: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
