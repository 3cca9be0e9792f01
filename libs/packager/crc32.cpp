// crc32.cpp: CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320) with slice-by-8 tables built at
// compile time. The archive reader checks every unpacked entry with it, so it has to keep up with zstd.
#include "packager_internal.h"

#include <array>
#include <cstring>

namespace packager {
namespace {

using crc_tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr crc_tables make_tables() {
    crc_tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    // t[k][i]: CRC of byte i followed by k zero bytes, so eight bytes fold in one step.
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr crc_tables kTables = make_tables();

} // namespace

uint32_t crc32_update(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~crc;
    while (size >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4); // the archive format and the tables are little-endian
        std::memcpy(&hi, p + 4, 4);
        lo ^= c;
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
            kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size--)
        c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    return ~c;
}

uint32_t key_check(uint32_t key) {
    uint8_t bytes[8] = {
        'V', 'Z', 'P', 'K', uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
    return crc32_update(0, bytes, sizeof bytes);
}

} // namespace packager

extern "C" uint32_t packager_crc32(uint32_t crc, const void* data, size_t size) {
    return packager::crc32_update(crc, data, size);
}
