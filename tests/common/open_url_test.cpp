// Opening a URL with the desktop's opener, of common/platform/open_url.
#include "common/platform/open_url.h"

#include "test_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

// The desktop's opener is replaced by a script that records its argument.
TEST(OpenUrl, HandsTheUtf8AddressToTheOpener) {
    s_test_dir dir;
    test_write(dir.file("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/tmp\"\n"
                                     "mv \"$(dirname \"$0\")/tmp\" \"$(dirname \"$0\")/opened\"\n");
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path + ":" + old_path).c_str(), 1);
    utils_open_url("http://127.0.0.1:8780/caf\xE9");
    setenv("PATH", old_path.c_str(), 1);
    // The opener runs detached; wait for its file (bounded).
    for (int i = 0; i < 500 && !std::filesystem::exists(dir.file("opened")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(test_read(dir.file("opened")), "http://127.0.0.1:8780/caf\xC3\xA9");
}
