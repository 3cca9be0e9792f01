// Client start-up and shutdown: the launch token, the single-instance lock, a missing archive and
// the start-up picture.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "client/core/client.h"
#include "client/core/form.h"
#include "common/base/error_report.h"
#include "common/base/instance_lock.h"
#include "common/base/settings.h"
#include "client/harness/harness.h"

namespace fs = std::filesystem;

namespace {

std::string harness_game_dir() {
    return VLM_TEST_GAME_DIR;
}

TEST(ClientStart, WithoutTheLaunchTokenNoWindowIsMade) {
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"WRONGTOKEN"}, {"vlm7k2q9xr"}}) {
        EXPECT_FALSE(harness_start(harness_game_dir(), args));
        EXPECT_EQ(window_handle(), nullptr);
        EXPECT_FALSE(utils_instance_running("VLMCLIENT")); // and no lock left behind
        harness_stop();
    }
}

TEST(ClientStart, MissingArchiveShowsOneReportThenExits) {
    fs::path empty = fs::temp_directory_path() / ("vlm_empty_game_" + std::to_string(getpid()));
    fs::create_directories(empty);
    utils_error_capture_begin();
    EXPECT_FALSE(harness_start(empty.string()));
    std::vector<s_error_report> reports = utils_error_capture_end();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].caption, "Velmora Online");
    EXPECT_NE(reports[0].text.find("Module :  Gestionnaire ZPK"), std::string::npos);
    EXPECT_NE(reports[0].text.find("Data.zpk\r\nErr ID > PACKAGE NOT FOUND"), std::string::npos);
    EXPECT_EQ(window_handle(), nullptr);
    EXPECT_FALSE(utils_instance_running("VLMCLIENT"));
    harness_stop();
    fs::remove_all(empty);
}

TEST(ClientStart, ASecondClientExitsAtOnceAndLeavesTheFirstAlone) {
    utils_error_capture_begin();
    ASSERT_TRUE(harness_start(harness_game_dir()));
    EXPECT_TRUE(utils_error_capture_end().empty());
    harness_step(3);
    // A second process with the same lock folder finds the lock taken and returns at once,
    // silently.
    pid_t child = fork();
    if (child == 0) {
        std::string token = settings_launch_token();
        char name[] = "VLMClient";
        char* argv[] = {name, token.data()};
        utils_error_capture_begin();
        bool started = client_startup(2, argv);
        _exit(!started && utils_error_capture_end().empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(utils_instance_running("VLMCLIENT"));
    EXPECT_NE(window_handle(), nullptr);
    harness_step(1);
    harness_stop();
    EXPECT_FALSE(utils_instance_running("VLMCLIENT"));
}

TEST(ClientStart, StartUpPictureMatchesItsGolden) {
    ASSERT_TRUE(harness_start(harness_game_dir()));
    s_harness_picture picture = harness_read_window_surface();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    EXPECT_EQ(picture.at(0, 0) & 0xFFFFFF, 0u); // top row and left column stay black
    EXPECT_EQ(picture.at(5, 0) & 0xFFFFFF, 0u);
    std::string why;
    EXPECT_TRUE(harness_matches_golden(picture, VLM_TEST_GOLDEN_DIR "/startup.png", 2, why)) << why;
    harness_stop();
}

} // namespace
