// packager_zpk_test.cpp: the zpk tool as a developer runs it: a folder packed and extracted byte for
// byte, damaged and truncated archives refused, unsafe entry names refused, usage errors reported.
#include "packager_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>

using namespace packager_test;

namespace {

// Runs zpk with the arguments (no shell quoting needed: scratch paths hold no blanks); returns its exit
// status.
int zpk(const std::string& arguments, const std::string& output = "/dev/null") {
    const std::string command = std::string(ZPK_PROGRAM) + " " + arguments + " >" + output + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const fs::path& path) {
    const bytes b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

} // namespace

class packager_zpk : public scratch_test {};

TEST_F(packager_zpk, FolderRoundTripsByteForByte) {
    const content files = {{"FilesTable.txt", text_bytes("TEX a.tex\r\n")},
                           {"empty", {}},
                           {"Textures/a.tex", random_bytes(50000, 1)},
                           {"Textures/deep/b.tex", text_like(300000, 2)}};
    for (const auto& [name, data] : files) {
        fs::create_directories((dir / "in" / name).parent_path());
        write_bytes(dir / "in" / name, data);
    }
    ASSERT_EQ(zpk("create " + path("a.zpk") + " " + path("in")), 0);
    ASSERT_EQ(zpk("verify " + path("a.zpk")), 0);
    ASSERT_EQ(zpk("list " + path("a.zpk"), path("list.txt")), 0);
    for (const auto& [name, data] : files)
        EXPECT_NE(read_text(path("list.txt")).find(name), std::string::npos);
    ASSERT_EQ(zpk("extract " + path("a.zpk") + " " + path("out")), 0);
    for (const auto& [name, data] : files)
        EXPECT_EQ(read_bytes(dir / "out" / name), data) << name;
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(path("out")), fs::recursive_directory_iterator()), 6);

    // The library reads what the tool wrote, with the game's key.
    int32_t result;
    EXPECT_EQ(open_and_read(path("a.zpk"), result), files);

    // One named entry only; a name that is not there fails.
    ASSERT_EQ(zpk("extract " + path("a.zpk") + " " + path("one") + " Textures/a.tex"), 0);
    EXPECT_EQ(read_bytes(dir / "one/Textures/a.tex"), files.at("Textures/a.tex"));
    EXPECT_FALSE(fs::exists(dir / "one/empty"));
    EXPECT_NE(zpk("extract " + path("a.zpk") + " " + path("two") + " nothing"), 0);

    // Merge and repack through the tool.
    ASSERT_EQ(zpk("create " + path("p.zpk") + " " + path("in/empty")), 0);
    ASSERT_EQ(zpk("merge " + path("p.zpk") + " " + path("a.zpk")), 0);
    ASSERT_EQ(zpk("repack " + path("a.zpk")), 0);
    EXPECT_EQ(open_and_read(path("a.zpk"), result), files);
}

TEST_F(packager_zpk, RefusesBadArchivesAndBadUse) {
    ASSERT_EQ(create(path("a.zpk"), {{"raw", random_bytes(40000, 3)}, {"text", text_like(9000, 4)}}),
              PACKAGER_SUCCESS);
    const bytes good = read_bytes(path("a.zpk"));
    bytes damaged = good;
    damaged[80 + 20000] ^= 1;
    write_bytes(path("damaged.zpk"), damaged);
    write_bytes(path("truncated.zpk"), bytes(good.begin(), good.begin() + long(good.size() / 2)));

    EXPECT_EQ(zpk("verify " + path("a.zpk")), 0);
    EXPECT_EQ(zpk("verify " + path("damaged.zpk"), path("err.txt")), 1);
    EXPECT_NE(read_text(path("err.txt")).find("INVALID CRC"), std::string::npos);
    EXPECT_EQ(zpk("verify " + path("truncated.zpk"), path("err.txt")), 1);
    EXPECT_NE(read_text(path("err.txt")).find("INVALID ARCHIVE"), std::string::npos);
    EXPECT_EQ(zpk("list " + path("truncated.zpk")), 1);
    EXPECT_EQ(zpk("extract " + path("damaged.zpk") + " " + path("out")), 1);
    EXPECT_EQ(zpk("--key 0x1234 list " + path("a.zpk"), path("err.txt")), 1);
    EXPECT_NE(read_text(path("err.txt")).find("INVALID CONTAINER"), std::string::npos);
    EXPECT_EQ(zpk("--key 0x564C4D5A list " + path("a.zpk")), 0);

    EXPECT_EQ(zpk("--help", path("help.txt")), 0);
    EXPECT_NE(read_text(path("help.txt")).find("usage: zpk"), std::string::npos);
    EXPECT_EQ(zpk(""), 2);
    EXPECT_EQ(zpk("frobnicate " + path("a.zpk")), 2);
    EXPECT_EQ(zpk("--key nonsense list " + path("a.zpk")), 2);
    EXPECT_EQ(zpk("create " + path("b.zpk") + " " + path("no-such-input")), 1);
}

TEST_F(packager_zpk, ExtractRefusesNamesLeavingTheFolder) {
    const content c = {{"../escape", text_bytes("x")},
                       {"/absolute", text_bytes("y")},
                       {"a/../../up", text_bytes("z")},
                       {"fine/..name", text_bytes("ok")}};
    ASSERT_EQ(create(path("a.zpk"), c), PACKAGER_SUCCESS);
    fs::create_directory(path("out"));
    EXPECT_EQ(zpk("extract " + path("a.zpk") + " " + path("out")), 1);
    EXPECT_FALSE(fs::exists(path("escape")));
    EXPECT_FALSE(fs::exists(path("up")));
    EXPECT_FALSE(fs::exists(path("out/absolute")));
    EXPECT_EQ(read_bytes(path("out/fine/..name")), text_bytes("ok")) << "a dot-dot inside a name is harmless";
}

// Links planted in the output folder do not carry files out of it: a name whose path meets a link (a
// folder link on the way, or a link at the file's own place) is refused and nothing is written through
// it; the other entries are still extracted.
TEST_F(packager_zpk, ExtractDoesNotFollowLinksInTheOutputFolder) {
    const content c = {{"BGM/01.mp3", text_bytes("music")},
                       {"Data/deep/x.txt", text_bytes("deep")},
                       {"Logs/victim", text_bytes("overwritten")},
                       {"plain.txt", text_bytes("plain")}};
    ASSERT_EQ(create(path("a.zpk"), c), PACKAGER_SUCCESS);
    fs::create_directories(path("outside"));
    fs::create_directories(path("out/Data"));
    write_bytes(path("victim"), text_bytes("precious"));
    fs::create_directory_symlink(path("outside"), path("out/BGM"));       // a folder link on the way
    fs::create_directory_symlink(path("outside"), path("out/Data/deep")); // deeper down
    fs::create_directories(path("out/Logs"));
    fs::create_symlink(path("victim"), path("out/Logs/victim")); // a link at the file's own place

    EXPECT_EQ(zpk("extract " + path("a.zpk") + " " + path("out"), path("err.txt")), 1);
    EXPECT_TRUE(fs::is_empty(path("outside")));
    EXPECT_EQ(read_bytes(path("victim")), text_bytes("precious"));
    EXPECT_TRUE(fs::is_symlink(path("out/Logs/victim")));
    EXPECT_EQ(read_bytes(path("out/plain.txt")), text_bytes("plain"));
    const std::string err = read_text(path("err.txt"));
    for (const char* name : {"BGM/01.mp3", "Data/deep/x.txt", "Logs/victim"})
        EXPECT_NE(err.find(name), std::string::npos) << name;
    EXPECT_EQ(err.find("plain.txt"), std::string::npos);

    // A file where a folder of the name should be is refused too, and stays as it was.
    ASSERT_EQ(create(path("b.zpk"), {{"plain.txt/inner", text_bytes("no")}}), PACKAGER_SUCCESS);
    EXPECT_EQ(zpk("extract " + path("b.zpk") + " " + path("out")), 1);
    EXPECT_EQ(read_bytes(path("out/plain.txt")), text_bytes("plain"));
}

// Control characters of entry names reach the terminal escaped, in list and in error messages.
TEST_F(packager_zpk, ListEscapesControlCharacters) {
    const std::string escape_sequence = "evil\x1b]0;owned\x07\r\nname\x7f\\end";
    ASSERT_EQ(create(path("a.zpk"), {{escape_sequence, text_bytes("x")}, {"caf\xe9", text_bytes("y")}}),
              PACKAGER_SUCCESS);
    ASSERT_EQ(zpk("list " + path("a.zpk"), path("list.txt")), 0);
    const std::string list = read_text(path("list.txt"));
    EXPECT_NE(list.find("evil\\x1B]0;owned\\x07\\x0D\\x0Aname\\x7F\\x5Cend\n"), std::string::npos) << list;
    EXPECT_NE(list.find("caf\xc3\xa9\n"), std::string::npos) << "Windows-1252 text is shown as UTF-8";
    for (char control : {'\x1b', '\x07', '\r', '\x7f'})
        EXPECT_EQ(list.find(control), std::string::npos) << int(control);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2);
}
