// Windows-1252 <-> UTF-8 converter of common/base/cp1252.
#include "common/base/cp1252.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string utf8 = cp1252_to_utf8(all);
    EXPECT_EQ(utf8_to_cp1252(utf8), all);
    EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '?'),
              1); // only '?' itself: nothing was lost on the way out
}

TEST(Cp1252, ToUtf8) {
    struct {
        const char* cp1252;
        const char* utf8;
    } cases[] = {
        {"A z", "A z"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80", "\xE2\x82\xAC"},         // euro sign
        {"\x9F", "\xC5\xB8"},             // Y with diaeresis
        {"\x92", "\xE2\x80\x99"},         // right single quotation mark
        {"\x81\x9D", "\xC2\x81\xC2\x9D"}, // undefined bytes keep their C1 code point
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8) << c.cp1252;
}

TEST(Cp1252, FromUtf8) {
    struct {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"\xC3\x89t\xC3\xA9", "\xC9t\xE9"},
        {"\xE2\x82\xAC 5", "\x80 5"},
        {"\xE6\x97\xA5", "?"},       // no Windows-1252 form
        {"\xF0\x9F\x98\x80!", "?!"}, // outside the BMP
        {"\xC2\x80", "?"},           // U+0080: byte 0x80 is the euro sign
        {"\xC2\x8D", "\x8D"},
        {"\xC3", "?"},   // truncated at the end
        {"\xC3(", "?("}, // truncated before a plain byte
        {"\xE2\x82", "?"},
        {"\x80\xBF", "??"},        // stray continuation bytes
        {"\xC0\xAF", "?"},         // overlong
        {"\xED\xA0\x80", "?"},     // surrogate
        {"\xF4\x90\x80\x80", "?"}, // past U+10FFFF
        {"\xFF\xFE", "??"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Cp1252, AnyBytesConvertWithoutGrowing) {
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(random() % 16, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 8 == 0 ? 0x80 | (random() % 64) : random());
        std::string out = utf8_to_cp1252(bytes);
        ASSERT_LE(out.size(), bytes.size());
        ASSERT_EQ(utf8_to_cp1252(cp1252_to_utf8(bytes)), bytes);
    }
}
