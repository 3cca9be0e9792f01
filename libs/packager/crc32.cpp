// crc32.cpp: CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320). The archive reader checks every
// unpacked entry with it, so it has to stay well ahead of zstd: on processors with carry-less
// multiplication (PCLMULQDQ) the bulk is folded 64 bytes at a time; everything else, and the ends,
// go through slice-by-8 tables built at compile time.
#include "packager_internal.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Table-driven CRC on the raw register (no inversion at either end).
uint32_t crc32_tables(uint32_t c, const uint8_t* p, size_t size) {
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
    return c;
}

#if defined(__x86_64__)
#define PACKAGER_CLMUL __attribute__((target("pclmul,sse4.1")))

PACKAGER_CLMUL inline __m128i load(const uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x_low * k_low ^ x_high * k_high ^ next: moves 128 bits of remainder forward by the constants' distance.
PACKAGER_CLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                         next);
}

// Folding with carry-less multiplication (Intel, "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ"): the constants are powers of x modulo the bit-reflected polynomial, then a Barrett
// reduction from 64 to 32 bits. `size` is a multiple of 16 and at least 64; works on the raw register.
PACKAGER_CLMUL uint32_t crc32_folded(uint32_t c, const uint8_t* p, size_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4); // fold 512 bits
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0); // fold 128 bits
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);             // fold 64 to 32 bits
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641); // Barrett: u', P'
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64, size -= 64;
    while (size >= 64) {
        x1 = fold(x1, k1k2, load(p));
        x2 = fold(x2, k1k2, load(p + 16));
        x3 = fold(x3, k1k2, load(p + 32));
        x4 = fold(x4, k1k2, load(p + 48));
        p += 64, size -= 64;
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    while (size >= 16) {
        x1 = fold(x1, k3k4, load(p));
        p += 16, size -= 16;
    }
    // 128 -> 64 bits, then 64 -> 32 bits.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), _mm_srli_si128(x1, 4));
    // Barrett reduction.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool detect_clmul() {
    __builtin_cpu_init(); // may run before the compiler's own start-up code has filled the feature bits
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
const bool kHasClmul = detect_clmul();
#endif

} // namespace

uint32_t crc32_update(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~crc;
#if defined(__x86_64__)
    if (kHasClmul && size >= 64) {
        const size_t bulk = size & ~size_t(15);
        c = crc32_folded(c, p, bulk);
        p += bulk, size -= bulk;
    }
#endif
    return ~crc32_tables(c, p, size);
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
