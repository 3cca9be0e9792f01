// Text, number, date and random helpers of common/base/utils.
#include "common/base/utils.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

// Most tests here walk a table of inputs and expected results, printing the input when a case
// fails. Together they fix the edge rules of the helpers: what counts as a blank, what a parser
// refuses, and where numbers saturate. The date and time test reads the real clock, so it checks
// only the shape of the text, and the random test repeats its draws from a fixed seed.
TEST(UtilsText, SplitWords) {
    // Outer blanks are dropped first, then every single blank cuts: "  a  b " becomes "a  b",
    // whose two blanks enclose an empty word.
    struct {
        const char* text;
        TStringArray words;
    } cases[] = {
        {"  a  b ", {"a", "", "b"}},
        {"", {}},
        {" \t\r\n ", {}},
        {"one", {"one"}},
        {"/msg bob hello  there", {"/msg", "bob", "hello", "", "there"}},
        {"a\tb c", {"a\tb", "c"}}, // only the blank cuts
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils_split_words(c.text), c.words) << '"' << c.text << '"';
}

TEST(UtilsText, JoinWordsAppendsFromFirstThenTrims) {
    // The words are joined by one blank, with none put before the first, so "x " plus "b" gives "x
    // b". A negative start counts as 0. A start past the end adds nothing, yet the text is still
    // trimmed.
    struct {
        TStringArray words;
        int first;
        const char* before;
        const char* after;
    } cases[] = {
        {{"a", "b", "c"}, 0, "", "a b c"}, {{"/msg", "bob", "hi", "", "you"}, 2, "", "hi  you"},
        {{"a", "b"}, 1, "x ", "x b"},      {{"a", "b"}, 5, " x ", "x"},
        {{"a", "b"}, -3, "", "a b"},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        utils_join_words(c.words, c.first, text);
        EXPECT_EQ(text, c.after);
    }
}

TEST(UtilsText, TrimAndBlankControls) {
    // The length is passed because the text begins with a zero byte, which would end a plain
    // literal at once.
    EXPECT_EQ(utils_trim(std::string("\0\x01 ab c \x1F\x20", 9)), "ab c");
    EXPECT_EQ(utils_trim(""), "");
    EXPECT_EQ(utils_trim("   "), "");
    EXPECT_EQ(utils_trim("\xA0x\xA0"), "\xA0x\xA0"); // 160 is not a blank
    // The literal is cut after \x01 and \x1F because a hex escape takes every hex digit that
    // follows: "\x01b" would be the single byte 0x1B. Controls turn into blanks and the ends are
    // trimmed.
    EXPECT_EQ(utils_blank_controls("\x02 a\x01"
                                   "b\tc\x1F"
                                   "d \n"),
              "a b c d");
}

TEST(UtilsText, CaseChangesAsciiOnly) {
    EXPECT_EQ(utils_lower("AbZ \xC9\xE9"), "abz \xC9\xE9");
    EXPECT_EQ(utils_upper("aBz \xC9\xE9"), "ABZ \xC9\xE9");
    EXPECT_EQ(utils_lower("\xC9"), "\xC9");
    EXPECT_EQ(utils_lower("A"), "a");
}

TEST(UtilsText, StrToInt) {
    // A refused text gives 0, just like a real zero. Numbers out of range are refused as well, not
    // clamped: 2147483648 gives 0, not INT32_MAX.
    struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12a", 0},
        {"-7", -7},
        {"", 0},
        {"+3", 3},
        {"-", 0},
        {"+", 0},
        {" 5", 0},
        {"5 ", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"99999999999999999999", 0},
        {"--1", 0},
        {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils_str_to_int(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(utils_int_to_str(-7), "-7");
    EXPECT_EQ(utils_int_to_str(0), "0");
    // The magnitude of INT32_MIN does not fit an int32_t, so a conversion that simply negates the
    // value would overflow.
    EXPECT_EQ(utils_int_to_str(INT32_MIN), "-2147483648");
}

// The parsers leave `out` untouched on failure: 77 marks "refused".
TEST(UtilsText, ParseNumbers) {
    struct {
        const char* text;
        uint32_t decimal; // utils_parse_decimal
        uint32_t u32;     // utils_parse_u32: "0x" + hex, or decimal
    } cases[] = {
        {"0", 0, 0},
        {"8780", 8780, 8780},
        {"007", 7, 7},
        {"4294967295", 4294967295u, 4294967295u},
        {"4294967296", 77, 77},
        {"99999999999999999999", 77, 77},
        {"", 77, 77},
        {"+5", 77, 77},
        {"-1", 77, 77},
        {" 5", 77, 77},
        {"5 ", 77, 77},
        {"12z", 77, 77},
        {"0x1234abcd", 77, 0x1234ABCD},
        {"0X10", 77, 16},
        {"0xFFFFFFFF", 77, 0xFFFFFFFF},
        {"0x123456789", 77, 77},
        {"0x", 77, 77},
        {"0xG1", 77, 77},
        {"0x-1", 77, 77},
        {"ff", 77, 77},
    };
    for (const auto& c : cases) {
        // Both start at the marker for each text, so a value left by an earlier case cannot pass.
        // No text in the table stands for 77, which keeps the marker unambiguous.
        uint32_t decimal = 77, u32 = 77;
        EXPECT_EQ(utils_parse_decimal(c.text, decimal), c.decimal != 77) << '"' << c.text << '"';
        EXPECT_EQ(decimal, c.decimal) << '"' << c.text << '"';
        EXPECT_EQ(utils_parse_u32(c.text, u32), c.u32 != 77) << '"' << c.text << '"';
        EXPECT_EQ(u32, c.u32) << '"' << c.text << '"';
    }
}

TEST(UtilsText, ParseHexBytes) {
    struct {
        const char* text;
        std::vector<uint8_t> bytes; // empty: refused
    } cases[] = {
        {"3D7A11C4529E2768B3C2", {0x3D, 0x7A, 0x11, 0xC4, 0x52, 0x9E, 0x27, 0x68, 0xB3, 0xC2}},
        {"3d7a11c4529e2768b3c2", {0x3D, 0x7A, 0x11, 0xC4, 0x52, 0x9E, 0x27, 0x68, 0xB3, 0xC2}},
        {"00FF00ff00FF00ff00Ff", {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}},
        {"3D7A11C4529E2768B3C", {}},   // 19 digits
        {"3D7A11C4529E2768B3C2F", {}}, // 21 digits
        {"3D7A11C4529E2768B3CG", {}},
        {"3D7A11C4529E2768B3 2", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // Ten bytes need exactly 20 digits. The filler shows partial writes: in the text ending in
        // "CG" nine good pairs precede the bad one, and still no byte may change.
        std::vector<uint8_t> out(10, 0x77);
        bool ok = utils_parse_hex_bytes(c.text, out.data(), out.size());
        EXPECT_EQ(ok, !c.bytes.empty()) << c.text;
        EXPECT_EQ(out, ok ? c.bytes : std::vector<uint8_t>(10, 0x77)) << c.text;
    }
}

TEST(UtilsText, Format) {
    EXPECT_EQ(utils_format("J%s - H%s:%s:%s", {"001", "02", "03", "04"}), "J001 - H02:03:04");
    EXPECT_EQ(utils_format("%s%s", {"a", "%s"}), "a%s"); // arguments are not scanned again
    // Only "%s" is a place to fill; other percent signs stay as they are and the spare argument is
    // dropped.
    EXPECT_EQ(utils_format("100% %d", {"x"}), "100% %d");
    EXPECT_EQ(utils_format("%s et %s", {"a"}), "a et %s");
    EXPECT_EQ(utils_format("%", {"a"}), "%");
}

TEST(UtilsText, DurationText) {
    EXPECT_EQ(utils_duration_text(0), "J000 - H00:00:00");
    EXPECT_EQ(utils_duration_text(86400 + 3600 + 60 + 1), "J001 - H01:01:01");
    EXPECT_EQ(utils_duration_text(86399), "J000 - H23:59:59");
    EXPECT_EQ(utils_duration_text(100 * 86400 + 10 * 3600), "J100 - H10:00:00");
    // 4294967295 s is 49710 days and 23295 s, that is 6 h, 28 min and 15 s. The day field grows
    // past three digits rather than being cut.
    EXPECT_EQ(utils_duration_text(UINT32_MAX), "J49710 - H06:28:15");
}

TEST(UtilsText, Padding) {
    EXPECT_EQ(utils_pad2(0), "00");
    EXPECT_EQ(utils_pad2(9), "09");
    EXPECT_EQ(utils_pad2(10), "10");
    EXPECT_EQ(utils_pad2(255), "255");
    EXPECT_EQ(utils_pad3(5), "005");
    EXPECT_EQ(utils_pad3(42), "042");
    EXPECT_EQ(utils_pad3(100), "100");
    EXPECT_EQ(utils_pad3(65535), "65535");
}

TEST(UtilsText, Numbers) {
    // Values beyond the int32_t range are clamped to its ends, since converting such a float
    // directly is undefined in C++.
    struct {
        float x;
        int32_t ceil;
    } cases[] = {{1.0f, 1},  {1.2f, 2},          {0.0f, 0},          {-1.5f, -1},
                 {-0.2f, 0}, {1e10f, INT32_MAX}, {-1e10f, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(utils_ceil(c.x), c.ceil) << c.x;
    // NaN fails every ordered comparison, so range checks alone would not catch it.
    EXPECT_EQ(utils_ceil(std::nanf("")), 0);
    EXPECT_EQ(utils_min(1.5f, -2.0f), -2.0f);
    EXPECT_EQ(utils_max(1.5f, -2.0f), 1.5f);
}

TEST(UtilsText, SameTextAndCopyToBuffer) {
    EXPECT_TRUE(utils_same_text("abc", "abc"));
    EXPECT_FALSE(utils_same_text("abc", "abd"));
    EXPECT_FALSE(utils_same_text("Abc", "abc"));
    EXPECT_FALSE(utils_same_text("ab", "abc"));
    EXPECT_TRUE(utils_same_text(std::string_view("ab\0cd", 5), "ab")); // zero-terminated texts
    char buffer[8];
    // The filler shows which bytes the copy touches: three letters and the terminator, with the
    // last four left alone.
    std::memset(buffer, 'x', sizeof buffer);
    utils_copy_to_buffer(buffer, "abc");
    EXPECT_EQ(std::string(buffer, 8), std::string("abc\0xxxx", 8));
}

TEST(UtilsText, DateAndTimeTextShape) {
    auto digits_at = [](const std::string& s, std::initializer_list<int> positions) {
        for (int p : positions)
            if (p >= static_cast<int>(s.size()) || s[p] < '0' || s[p] > '9') return false;
        return true;
    };
    std::string ymd = utils_date_text(true, '-');
    // The size is asserted before single characters are indexed below.
    ASSERT_EQ(ymd.size(), 10u) << ymd;
    EXPECT_TRUE(digits_at(ymd, {0, 1, 2, 3, 5, 6, 8, 9})) << ymd;
    EXPECT_EQ(ymd[4], '-');
    EXPECT_EQ(ymd[7], '-');
    std::string dmy = utils_date_text(false, '.');
    ASSERT_EQ(dmy.size(), 10u) << dmy;
    EXPECT_TRUE(digits_at(dmy, {0, 1, 3, 4, 6, 7, 8, 9})) << dmy;
    EXPECT_EQ(dmy[2], '.');
    EXPECT_EQ(dmy[5], '.');
    std::string hms = utils_time_text(':');
    ASSERT_EQ(hms.size(), 8u) << hms;
    EXPECT_TRUE(digits_at(hms, {0, 1, 3, 4, 6, 7})) << hms;
    EXPECT_EQ(hms[2], ':');
    EXPECT_EQ(hms[5], ':');
}

TEST(UtilsText, RandomStaysInRangeAndReplaysFromASeed) {
    utils_random_seed(1234);
    std::vector<int32_t> first;
    bool seen[16] = {};
    for (int i = 0; i < 400; ++i) {
        int32_t r = utils_random(16);
        // The range is asserted before r is used as an index into seen.
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 16);
        seen[r] = true;
        first.push_back(r);
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    // The same seed must give the same 400 draws in the same order, with the same bound.
    utils_random_seed(1234);
    for (int32_t r : first)
        ASSERT_EQ(utils_random(16), r);
    // A bound of zero or less has no valid range and gives 0.
    EXPECT_EQ(utils_random(0), 0);
    EXPECT_EQ(utils_random(-5), 0);
    EXPECT_EQ(utils_random(1), 0);
}
