// packager_test_util.h: what the archive library's tests share: a scratch folder per test, file
// helpers, deterministic test content and a whole-archive comparison.
#pragma once

#include "packager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace packager_test {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;
using content = std::map<std::string, bytes>; // entry name -> unpacked bytes

inline constexpr uint32_t kKey = PACKAGER_DEFAULT_KEY;

// A fresh folder for each test, removed afterwards.
class scratch_test : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "packager_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

inline bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline bytes text_bytes(const std::string& text) {
    return bytes(text.begin(), text.end());
}

// Incompressible bytes: zstd stores them raw, so a flipped byte reaches the CRC check.
inline bytes random_bytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out(size);
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}

// Compressible bytes: repeated text with numbers in it.
inline bytes text_like(size_t size, uint32_t seed) {
    std::string s;
    std::mt19937 rng(seed);
    while (s.size() < size)
        s += "line " + std::to_string(rng() % 1000) + " of the card table\r\n";
    s.resize(size);
    return text_bytes(s);
}

// Builds an archive from a content map (entries in the map's name order).
inline int32_t create(const std::string& path, const content& c, uint32_t key = kKey, int32_t level = 3) {
    std::vector<const char*> names;
    std::vector<const void*> datas;
    std::vector<uint32_t> sizes;
    for (const auto& [name, data] : c) {
        names.push_back(name.c_str());
        datas.push_back(data.data());
        sizes.push_back(uint32_t(data.size()));
    }
    return packager_create(path.c_str(), key, uint32_t(names.size()), names.data(), datas.data(),
                           sizes.data(), level);
}

// Reads every entry of an open archive; fails the test on any read error.
inline content read_all(packager_handle& h) {
    content out;
    for (uint32_t i = 0; i < h.count; ++i) {
        packager_memory m;
        EXPECT_EQ(packager_get_to_memory(&h, int32_t(i), &m), PACKAGER_SUCCESS) << h.entries[i].name;
        const auto* p = static_cast<const uint8_t*>(m.data);
        out[h.entries[i].name] = m.size ? bytes(p, p + m.size) : bytes();
        packager_free_in_memory(&m);
    }
    return out;
}

// Opens, reads every entry and closes; the result code of the open goes to `result`.
inline content open_and_read(const std::string& path, int32_t& result, int32_t mode = PACKAGER_MODE_ARCHIVE) {
    packager_handle h;
    result = packager_open(&h, path.c_str(), kKey, mode);
    if (result != PACKAGER_SUCCESS) return {};
    content c = read_all(h);
    packager_close(&h);
    return c;
}

inline std::vector<std::string> entry_names(const packager_handle& h) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < h.count; ++i)
        names.push_back(h.entries[i].name);
    return names;
}

} // namespace packager_test
