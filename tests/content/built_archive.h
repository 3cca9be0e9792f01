// built_archive.h: the fixture of the content tests: the data archive the build made
// (<game folder>/Data.zpk, named by VLM_BUILT_ARCHIVE), opened once per test program through the archive
// library with the game's key, with the catalogue read from its FilesTable.txt. A program of content
// tests is declared with content_test() in tests/content/CMakeLists.txt, which builds the archive first
// and passes its path.
//
//   TEST_F(ContentArchive, Something) {
//       const std::vector<uint8_t> skin = entry(cat.tex.at(3)); // a catalogue entry's bytes
//       EXPECT_EQ(u32(skin, 0), 512u);                        // little-endian fields
//   }
//
// Tests read the archive, never rebuild it: content_test.cpp compares one fresh build with it.
#pragma once

#include "packager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace built_archive {

inline const std::filesystem::path BUILT_ARCHIVE = VLM_BUILT_ARCHIVE;

// FilesTable.txt's names, by category, in catalogue order (a catalogue number is an index here).
struct s_catalogue {
    std::vector<std::string> tex, dat, sfx;
};

inline std::vector<uint8_t> read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian fields of an entry's bytes.
inline uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
inline float f32(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t v = u32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

class ContentArchive : public ::testing::Test {
  protected:
    static inline packager_handle archive{};
    static inline s_catalogue cat;
    static inline std::string setup_error;

    // A failure here must fail every test of the suite, not skip it, so it is recorded and checked
    // again in SetUp.
    static void SetUpTestSuite() { setup_error = open_archive(); }
    static void TearDownTestSuite() { packager_close(&archive); }
    void SetUp() override { ASSERT_EQ(setup_error, ""); }

    static std::string open_archive() {
        if (packager_open(&archive, BUILT_ARCHIVE.string().c_str(), PACKAGER_DEFAULT_KEY,
                          PACKAGER_MODE_ARCHIVE) != PACKAGER_SUCCESS)
            return BUILT_ARCHIVE.string() + " does not open with the game's key";
        cat = {};
        const std::vector<uint8_t> table = entry("FilesTable.txt");
        const std::string text(table.begin(), table.end());
        size_t at = 0;
        while (at < text.size()) {
            const size_t cr = text.find("\r\n", at);
            if (cr == std::string::npos) return "a FilesTable.txt line does not end with CR LF";
            const std::string line = text.substr(at, cr - at);
            at = cr + 2;
            if (line.size() < 5 || line[3] != ' ') return "bad FilesTable.txt line: " + line;
            if (line.compare(0, 3, "TEX") == 0) cat.tex.push_back(line.substr(4));
            if (line.compare(0, 3, "DAT") == 0) cat.dat.push_back(line.substr(4));
            if (line.compare(0, 3, "SFX") == 0) cat.sfx.push_back(line.substr(4));
        }
        return "";
    }

    // The unpacked bytes of the entry of that name; empty when it is missing or unreadable.
    static std::vector<uint8_t> entry(const std::string& name) {
        const int32_t index = packager_find(&archive, name.c_str());
        if (index < 0) return {};
        packager_memory memory{};
        if (packager_get_to_memory(&archive, index, &memory) != PACKAGER_SUCCESS) return {};
        std::vector<uint8_t> out(static_cast<uint8_t*>(memory.data),
                                 static_cast<uint8_t*>(memory.data) + memory.size);
        packager_free_in_memory(&memory);
        return out;
    }
    // Catalogue entry n of a category's names; empty when there is none.
    static std::vector<uint8_t> numbered(const std::vector<std::string>& names, size_t n) {
        return n < names.size() ? entry(names[n]) : std::vector<uint8_t>{};
    }
};

} // namespace built_archive
