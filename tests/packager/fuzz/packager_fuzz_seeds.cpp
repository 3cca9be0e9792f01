// packager_fuzz_seeds.cpp: writes a few small valid archives (and one avatar block) into a folder,
// as the starting corpus of packager_fuzz. Usage: packager_fuzz_seeds FOLDER
#include "packager.h"

#include <cstdio>
#include <string>
#include <vector>

// Builds a text and a noise buffer in memory, then writes archives seed1 to seed4, each holding
// the first one to four entries. It then merges seed1 into seed2 and adds one compressed block.
// Failures are counted and turned into exit code 1 at the end, so one bad step does not stop the
// others.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: packager_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string text, noise;
    for (int i = 0; i < 300; ++i)
        text += "TEX texture" + std::to_string(i) + ".tex\r\n";
    // A fixed start value gives the same noise on each run; the unsigned product wraps by
    // definition.
    for (unsigned i = 0, x = 1; i < 2000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 7);
    }
    const char* names[] = {"FilesTable.txt", "noise.bin", "empty", "merged/after"};
    const void* datas[] = {text.data(), noise.data(), nullptr, text.data()};
    // The third entry is empty, with null data; the fourth reuses the first 40 bytes of the text.
    const uint32_t sizes[] = {uint32_t(text.size()), uint32_t(noise.size()), 0, 40};
    int failures = 0;
    for (uint32_t count = 1; count <= 4; ++count) {
        const std::string path = folder + "/seed" + std::to_string(count) + ".zpk";
        if (packager_create(path.c_str(), PACKAGER_DEFAULT_KEY, count, names, datas, sizes, 3) !=
            PACKAGER_SUCCESS)
            ++failures;
    }
    // A merged archive: two tables, both slots in use.
    packager_handle h;
    // Both files come from the loop above, so the merge has to follow it.
    const std::string merged = folder + "/seed2.zpk", package = folder + "/seed1.zpk";
    if (packager_open(&h, package.c_str(), PACKAGER_DEFAULT_KEY, 0) != PACKAGER_SUCCESS ||
        packager_merge_pack(&h, merged.c_str(), PACKAGER_DEFAULT_KEY, 0) != PACKAGER_SUCCESS)
        ++failures;
    packager_close(&h);

    std::vector<uint8_t> block(65544, 7), packed(packager_compress_bound(65544));
    uint32_t packed_size = 0;
    if (packager_compress(block.data(), 65544, packed.data(), uint32_t(packed.size()), 3, &packed_size) !=
        PACKAGER_SUCCESS)
        ++failures;
    if (FILE* f = std::fopen((folder + "/avatar.bin").c_str(), "wb")) {
        std::fwrite(packed.data(), 1, packed_size, f);
        std::fclose(f);
    }
    return failures ? 1 : 0;
}
