// File and folder helpers and the program folder of common/base/utils.
#include "common/base/utils.h"

#include "test_dir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The file tests each make their own s_test_dir, run the helpers on real paths in it and judge the
// outcome by the state of the folder. Writes are checked from outside through test_read, stat and
// the folder's entries, since no test looks at a result of utils_write_file. The last test touches
// no file: it sets the command line and checks the program folder worked out from it.
TEST(UtilsFiles, ReadMissingFileLeavesBufferUntouched) {
    s_test_dir dir;
    char buffer[6] = "abcde";
    EXPECT_EQ(utils_read_file(dir.file("missing"), buffer, 5), 0u);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(utils_read_file(dir.path, buffer, 5), 0u); // a folder is not a file
    EXPECT_STREQ(buffer, "abcde");
}

TEST(UtilsFiles, WriteReadSizeExistsDelete) {
    s_test_dir dir;
    std::string path = dir.file("data.bin");
    EXPECT_FALSE(utils_file_exists(path));
    EXPECT_EQ(utils_file_size(path), 0u);
    // The leading zero byte shows that the length counts, not a terminator; the comparisons below
    // pass the length for the same reason.
    const char bytes[] = {'\x00', '\x01', '\xFF', 'x', 'y'};
    utils_write_file(path, bytes, 5);
    EXPECT_TRUE(utils_file_exists(path));
    EXPECT_EQ(utils_file_size(path), 5u);
    EXPECT_EQ(test_read(path), std::string(bytes, 5));
    char got[8] = {};
    EXPECT_EQ(utils_read_file(path, got, 3), 3u); // no more than asked
    EXPECT_EQ(std::string(got, 3), std::string(bytes, 3));
    EXPECT_EQ(utils_read_file(path, got, 8), 5u); // no more than there is
    utils_delete_file(path);
    EXPECT_FALSE(utils_file_exists(path));
    // No bytes still make a file. The size is 0 for a missing file too, so only the existence
    // check tells the two apart.
    utils_write_file(path, nullptr, 0);
    EXPECT_TRUE(utils_file_exists(path));
    EXPECT_EQ(utils_file_size(path), 0u);
}

TEST(UtilsFiles, WriteReplacesInOneStepAndLeavesNoTemporary) {
    s_test_dir dir;
    std::string path = dir.file("Options.vlm");
    test_write(path, "old content, longer than the new one");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    utils_write_file(path, "new", 3);
    EXPECT_EQ(test_read(path), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Options.vlm"});
    // Replaced by a rename, not rewritten in place: a new inode took the name.
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The new file exists before the rename, while the old one still holds its inode, so the
    // numbers cannot coincide by reuse.
    EXPECT_NE(before.st_ino, after.st_ino);
}

TEST(UtilsFiles, FailedWriteLeavesNothingBehind) {
    s_test_dir dir;
    utils_write_file(dir.file("no/such/folder/file"), "x", 1);
    EXPECT_TRUE(dir.entries().empty());
    // The target is a folder: the rename fails, the temporary goes away, the folder stays.
    std::filesystem::create_directory(dir.file("target"));
    utils_write_file(dir.file("target"), "x", 1);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});
    EXPECT_TRUE(utils_dir_exists(dir.file("target")));
}

TEST(UtilsFiles, Folders) {
    s_test_dir dir;
    EXPECT_TRUE(utils_dir_exists(dir.path));
    EXPECT_FALSE(utils_file_exists(dir.path));
    EXPECT_EQ(utils_file_size(dir.path), 0u);
    utils_create_dir(dir.file("a/b")); // one level only: a is missing
    EXPECT_FALSE(utils_dir_exists(dir.file("a")));
    utils_create_dir(dir.file("a"));
    utils_create_dir(dir.file("a/b"));
    EXPECT_TRUE(utils_dir_exists(dir.file("a/b")));
    test_write(dir.file("f"), "x");
    EXPECT_FALSE(utils_dir_exists(dir.file("f")));
}

TEST(UtilsFiles, AppDir) {
    std::string exe_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    struct {
        const char* argv0;
        std::string dir;
    } cases[] = {
        {"/opt/velmora/VLMClient", "/opt/velmora/"},
        {"./VLMClient", "./"},
        {"game/VLMUpdater", "game/"},
        {"VLMClient", exe_dir}, // found through PATH
    };
    for (const auto& c : cases) {
        const char* argv[] = {c.argv0, "TOKEN", nullptr};
        // The array lives for one pass of the loop, so the folder is asked for before it goes.
        utils_set_command_line(2, argv);
        EXPECT_EQ(utils_app_dir(), c.dir) << c.argv0;
    }
    // Without a program name the answer is the same as for a bare name: the folder of the running
    // program.
    utils_set_command_line(0, nullptr);
    EXPECT_EQ(utils_app_dir(), exe_dir);
}
