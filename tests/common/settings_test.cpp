// Velmora.ini reader of common/base/settings: defaults, the shipped file, overrides, bad input.
#include "common/base/settings.h"

#include "test_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

// Ties a key's place in the file to its getter. The getter is called anew after each load, so one
// table serves to read both the built-in and the loaded values.
struct s_known_key {
    const char* section;
    const char* key;
    std::string (*get)();
};

// archive_key is not in the table because its getter returns a number; the tests check it
// separately.
const s_known_key known_keys[] = {
    {"client", "web_server", settings_web_server},
    {"client", "account_page", settings_account_page},
    {"client", "home_page", settings_home_page},
    {"updater", "update_server", settings_update_server},
    {"updater", "web_site", settings_web_site},
    {"updater", "patch_public_key", settings_patch_public_key},
    {"game", "launch_token", settings_launch_token},
};

} // namespace

TEST(Settings, MissingFileGivesTheDefaults) {
    s_test_dir dir;
    // A false result still leaves the settings usable: the getters answer with the defaults, and
    // an unknown key gives an empty string.
    EXPECT_FALSE(settings_load(dir.file("Velmora.ini")));
    EXPECT_EQ(settings_web_server(), "http://127.0.0.1:8780");
    EXPECT_EQ(settings_account_page(), "http://127.0.0.1:8780/compte");
    EXPECT_EQ(settings_home_page(), "http://127.0.0.1:8780/");
    EXPECT_EQ(settings_update_server(), "http://127.0.0.1:8780");
    EXPECT_EQ(settings_web_site(), "http://127.0.0.1:8780/");
    EXPECT_EQ(settings_patch_public_key(), "");
    EXPECT_EQ(settings_launch_token(), "VLM7K2Q9XR");
    EXPECT_EQ(settings_archive_key(), 0x564C4D5Au);
    EXPECT_EQ(settings_get("game", "nothing"), "");
}

// The built-in defaults and the shipped file must never drift apart.
TEST(Settings, DefaultsEqualTheShippedFile) {
    std::vector<std::string> defaults;
    settings_load("");
    // The defaults are copied out first, because loading the shipped file replaces what the
    // getters return.
    for (const auto& k : known_keys)
        defaults.push_back(k.get());
    uint32_t key = settings_archive_key();
    std::string shipped = std::string(VLM_SOURCE_DIR) + "/common/Velmora.ini";
    ASSERT_TRUE(settings_load(shipped));
    for (size_t i = 0; i < std::size(known_keys); ++i) {
        EXPECT_EQ(known_keys[i].get(), defaults[i]) << known_keys[i].key;
        // Each key is really in the file (not just falling back), except the empty public key.
        if (!defaults[i].empty()) {
            // The search is for the exact text key=value, so blanks around '=' in the shipped file
            // would fail here although the reader accepts them.
            EXPECT_NE(test_read(shipped).find(std::string(known_keys[i].key) + "=" + defaults[i]),
                      std::string::npos)
                << known_keys[i].key;
        }
    }
    EXPECT_EQ(settings_archive_key(), key);
    EXPECT_NE(test_read(shipped).find("archive_key=0x564C4D5A"), std::string::npos);
}

TEST(Settings, OverridesCommentsAndGarbage) {
    s_test_dir dir;
    // One text covers the reader's rules: a byte order mark, CRLF and LF line ends, section and
    // key names in another case, blanks around '=', a key before any section, malformed lines, a
    // repeated key and a last line without a line end.
    test_write(dir.file("Velmora.ini"), "\xEF\xBB\xBF; comment\r\n"
                                        "orphan=before any section\r\n"
                                        "[Client]\r\n"
                                        "  Web_Server =  http://example.test:9000  \r\n"
                                        "# account_page=http://commented.out/\r\n"
                                        "home_page=\r\n"
                                        "this line means nothing\r\n"
                                        "=no key\r\n"
                                        "[broken\r\n"
                                        "account_page=http://example.test/a=b;c#d\r\n"
                                        "[updater]\n"
                                        "update_server=http://first/\n"
                                        "update_server=http://second/\n"
                                        "[extra]\n"
                                        "thing = 42\n"
                                        "[game]\n"
                                        "launch_token=ABCDEFGHIJ");
    ASSERT_TRUE(settings_load(dir.file("Velmora.ini")));
    EXPECT_EQ(settings_web_server(), "http://example.test:9000");
    EXPECT_EQ(settings_account_page(), "http://example.test/a=b;c#d"); // "[broken" kept the section
    EXPECT_EQ(settings_home_page(), "http://127.0.0.1:8780/");         // empty value: default
    EXPECT_EQ(settings_update_server(), "http://second/");             // the last one counts
    EXPECT_EQ(settings_web_site(), "http://127.0.0.1:8780/");
    EXPECT_EQ(settings_launch_token(), "ABCDEFGHIJ");
    EXPECT_EQ(settings_get("EXTRA", "Thing"), "42");
    EXPECT_EQ(settings_get("", "orphan"), "before any section");
    EXPECT_EQ(settings_get("client", "this line means nothing"), "");
    // Loading another file forgets the first one.
    EXPECT_FALSE(settings_load(dir.file("missing.ini")));
    EXPECT_EQ(settings_web_server(), "http://127.0.0.1:8780");
}

// A value counts only if the whole of it is a decimal or 0x number that fits 32 bits; anything
// else gives the default. So 4294967295 is taken, while 4294967296 does not wrap round to 0, and a
// plain 0 is a key of its own, not a missing one.
TEST(Settings, ArchiveKey) {
    struct {
        const char* value;
        uint32_t key;
    } cases[] = {
        {"0x1234abcd", 0x1234ABCD}, {"0X10", 16},
        {"305419896", 0x12345678},  {"4294967295", 0xFFFFFFFF},
        {"0xFFFFFFFF", 0xFFFFFFFF}, {"0", 0},
        {"0x", 0x564C4D5A},         {"0x123456789", 0x564C4D5A},
        {"4294967296", 0x564C4D5A}, {"-1", 0x564C4D5A},
        {"12z", 0x564C4D5A},        {"0xG1", 0x564C4D5A},
        {"1 2", 0x564C4D5A},        {"+5", 0x564C4D5A},
    };
    s_test_dir dir;
    for (const auto& c : cases) {
        test_write(dir.file("k.ini"), std::string("[game]\narchive_key=") + c.value + "\n");
        ASSERT_TRUE(settings_load(dir.file("k.ini")));
        EXPECT_EQ(settings_archive_key(), c.key) << c.value;
    }
}

// Random bytes before a well-formed section must neither crash the reader nor stop it: the section
// after them is still read (a fresh token and key each time, so a value left over cannot pass).
TEST(Settings, AnyBytesParseWithoutHarmAndTheLinesAfterThemStillCount) {
    s_test_dir dir;
    // The fixed seed repeats the same 200 inputs on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    // The characters with a meaning in the format appear next to a zero byte and bytes above 0x7F.
    // sizeof counts past the embedded zero, and the minus one below drops just the terminator,
    // leaving 15 to choose from.
    const char alphabet[] = "[]=;#\r\n \t\0abc\x80\xFF";
    for (int i = 0; i < 200; ++i) {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes)
            c = alphabet[random() % (sizeof alphabet - 1)];
        std::string token(10, 'A');
        for (char& c : token)
            c = char('A' + random() % 26);
        const uint32_t key = random();
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", key);
        // The line break after the random bytes ends whatever line they left open; without it a
        // trailing "ab" would give "ab[game]" and the section would be missed. The bytes hold no
        // letters but a, b and c, so they cannot spell either key themselves.
        test_write(dir.file("g.ini"),
                   bytes + "\n[game]\nlaunch_token=" + token + "\narchive_key=" + hex + "\n");
        ASSERT_TRUE(settings_load(dir.file("g.ini")));
        EXPECT_EQ(settings_launch_token(), token) << "after " << bytes.size() << " random bytes";
        EXPECT_EQ(settings_archive_key(), key) << "after " << bytes.size() << " random bytes";
    }
}
