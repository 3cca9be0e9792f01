// The server's config file, read with the game's INI reader: line forms, names in any case, values
// checked, and every refusal naming the file and the line without echoing the value.
#include "config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace vlm;

namespace {

using Key = std::array<uint8_t, 10>;
// The key that must still be in place when a file sets no scramble_key; a change of the server's
// default has to be made here as well.
const Key DEFAULT_KEY = {0x3D, 0x7A, 0x11, 0xC4, 0x52, 0x9E, 0x27, 0x68, 0xB3, 0xC2};

// Each test gets a fresh folder. The process id in its name keeps test programs running side by
// side apart; tests within one process run in turn, so they can share the name.
struct ConfigFileTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("vlm_config_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // Replaces the file on each call, so no case sees the text of the one before. The unnamed
    // stream is destroyed at the end of its statement, which flushes and closes the file before
    // the path is returned.
    std::string write(const std::string& text) {
        std::string path = (dir / "VLMServer.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

} // namespace

TEST_F(ConfigFileTest, AcceptedFiles) {
    // The last case takes both ends of the port range, 0 and 65535, and a key of 20 hex digits
    // that gives ten bytes in the order written: the first pair, 00, is key[0] and the last, 99,
    // is key[9].
    struct {
        const char* text;
        uint16_t game_port;
        uint16_t http_port;
        Key key;
    } cases[] = {
        {"", 8781, 8780, DEFAULT_KEY},
        {"[Game]\nPORT = 9001\n", 9001, 8780, DEFAULT_KEY},
        {"\xEF\xBB\xBF; saved by an editor\r\n[http]\r\nport=9002\r\n", 8781, 9002, DEFAULT_KEY},
        {"[game]\nscramble_key=00112233445566778899\nport=0\n[http]\nport=65535\n",
         0,
         65535,
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}},
    };
    for (const auto& c : cases) {
        // A new config per case, so that a value set by an earlier file cannot pass for a default.
        ServerConfig config;
        std::string error;
        ASSERT_TRUE(config_load_file(write(c.text), config, error)) << c.text << ": " << error;
        EXPECT_EQ(config.game_port, c.game_port) << c.text;
        EXPECT_EQ(config.http_port, c.http_port) << c.text;
        EXPECT_EQ(config.scramble_key, c.key) << c.text;
    }
}

TEST_F(ConfigFileTest, RefusalsNameTheLine) {
    // Comments and blank lines count as lines, hence the 4 in the last case, whose 24 hex digits
    // are two bytes more than the key holds. An unknown section is reported at its first setting,
    // not at its header, and names are repeated in the case the file used.
    struct {
        const char* text;
        const char* error; // after "<path>:"
    } cases[] = {
        {"[game]\nport=9001\nbogus\n", "3: expected key=value"},
        {"[game]\n[broken\nport=1\n", "2: expected key=value"},
        {"=5\n", "1: expected key=value"},
        {"port=1\n", "1: unknown setting [] port"},
        {"[nope]\r\nX=1\r\n", "2: unknown setting [nope] X"},
        {"[game]\nport=70000\n", "2: bad value for [game] port"},
        {"[game]\nport=+80\n", "2: bad value for [game] port"},
        {"[game]\nidle_timeout=0\n", "2: bad value for [game] idle_timeout"},
        {"[game]\nmax_per_address=0\n", "2: bad value for [game] max_per_address"},
        {"[http]\nworkers=0\n", "2: bad value for [http] workers"},
        {"[http]\nread_timeout=0\n", "2: bad value for [http] read_timeout"},
        {"[game]\nlogin_timeout=0\n", "2: bad value for [game] login_timeout"},
        {"[game]\nreceive_memory=15\n", "2: bad value for [game] receive_memory"},
        {"[demo]\npassword=zq\n", "2: bad value for [demo] password"},
        {"# comment\n\n[game]\nscramble_key = 00112233445566778899aabb\n",
         "4: bad value for [game] scramble_key"},
    };
    for (const auto& c : cases) {
        ServerConfig config;
        std::string error;
        std::string path = write(c.text);
        EXPECT_FALSE(config_load_file(path, config, error)) << c.text;
        // Comparing the whole message, not a part of it, also proves that the refused value is not
        // repeated in it.
        EXPECT_EQ(error, path + ":" + c.error) << c.text;
    }
    ServerConfig config;
    std::string error;
    EXPECT_FALSE(config_load_file(dir.string(), config, error)); // a folder is no config file
    EXPECT_EQ(error, "cannot read " + dir.string());
}

TEST_F(ConfigFileTest, ClientLimits) {
    ServerConfig defaults;
    EXPECT_EQ(defaults.max_per_address, 8u);
    EXPECT_EQ(defaults.login_timeout, 30u);
    EXPECT_EQ(defaults.receive_memory, 256u);
    EXPECT_EQ(defaults.http_workers, 64u);
    EXPECT_EQ(defaults.http_read_timeout, 5u);
    ServerConfig config;
    std::string error;
    // Each value differs from its default checked above, so a setting that was read but not stored
    // would show. 16 is the smallest receive_memory accepted, since 15 is refused above.
    const char* text = "[game]\nmax_per_address=2\nlogin_timeout=5\nreceive_memory=16\n"
                       "[http]\nworkers=3\nread_timeout=2\n";
    ASSERT_TRUE(config_load_file(write(text), config, error)) << error;
    EXPECT_EQ(config.max_per_address, 2u);
    EXPECT_EQ(config.login_timeout, 5u);
    EXPECT_EQ(config.receive_memory, 16u);
    EXPECT_EQ(config.http_workers, 3u);
    EXPECT_EQ(config.http_read_timeout, 2u);
}
