// Client start-up and shutdown: the launch token, the single-instance lock, a missing archive, a
// window that cannot be made, the start-up picture, the window's cursor and icon, and the window's
// place on an X server without a window manager.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

TEST(ClientStart, AWindowThatCannotBeMadeIsReportedInWindows1252) {
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    utils_error_capture_begin();
    EXPECT_FALSE(harness_start(harness_game_dir()));
    std::vector<s_error_report> reports = utils_error_capture_end();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    harness_stop();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].caption, "Velmora Online");
    // Everything before SDL's reason, the accents as single Windows-1252 bytes (the error box converts
    // the whole text to UTF-8 once).
    const std::string text = utils_error_text("Erreur syst\xE8me", "Impossible de cr\xE9"
                                                                   "er la fen\xEAtre : ");
    const std::string head = text.substr(0, text.find("\r\n\r\nContactez"));
    EXPECT_EQ(reports[0].text.substr(0, head.size()), head);
    EXPECT_NE(reports[0].text.find("no_such_driver", head.size()), std::string::npos)
        << "SDL's reason follows";
    EXPECT_FALSE(utils_instance_running("VLMCLIENT"));
}

// What the window asked SDL for: the cursor's and the icon's pictures (the dummy driver keeps neither).
struct s_looks_seen {
    int cursors = 0, icons = 0;
    int cursor_w = 0, cursor_h = 0, hot_x = -1, hot_y = -1, icon_w = 0, icon_h = 0;
    int cursor_drawn = 0, icon_drawn = 0; // pixels with some alpha
};
s_looks_seen s_looks;

int drawn_pixels(SDL_Surface* s) {
    int n = 0;
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return -1;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            n += (static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x] >> 24) != 0;
    return n;
}
SDL_Cursor* seen_cursor(SDL_Surface* picture, int hot_x, int hot_y) {
    s_looks.cursors++;
    s_looks.cursor_w = picture->w, s_looks.cursor_h = picture->h;
    s_looks.hot_x = hot_x, s_looks.hot_y = hot_y;
    s_looks.cursor_drawn = drawn_pixels(picture);
    return SDL_CreateColorCursor(picture, hot_x, hot_y);
}
void seen_icon(SDL_Window* window, SDL_Surface* icon) {
    s_looks.icons++;
    s_looks.icon_w = icon->w, s_looks.icon_h = icon->h;
    s_looks.icon_drawn = drawn_pixels(icon);
    SDL_SetWindowIcon(window, icon);
}

TEST(ClientStart, TheWindowTakesItsCursorAndIconFromTheArchive) {
    const s_window_looks looks = {seen_cursor, seen_icon};
    s_looks = {};
    window_set_looks_override(&looks);
    const bool started = harness_start(harness_game_dir());
    window_set_looks_override(nullptr);
    ASSERT_TRUE(started);
    harness_step(1);
    harness_stop();
    EXPECT_EQ(s_looks.cursors, 1);
    EXPECT_EQ(s_looks.cursor_w, 32);
    EXPECT_EQ(s_looks.cursor_h, 32);
    EXPECT_TRUE(s_looks.hot_x >= 0 && s_looks.hot_x < 32 && s_looks.hot_y >= 0 && s_looks.hot_y < 32);
    EXPECT_GT(s_looks.cursor_drawn, 60);
    EXPECT_EQ(s_looks.icons, 1);
    EXPECT_EQ(s_looks.icon_w, 64);
    EXPECT_EQ(s_looks.icon_h, 64);
    EXPECT_GT(s_looks.icon_drawn, 64 * 64 / 3);
}

// An X server of its own (Xvfb, no window manager), named by the display number it reports once ready.
struct s_xvfb {
    pid_t pid = 0;
    std::string display; // ":N"; empty when Xvfb could not start
};
s_xvfb xvfb_start(const char* screen) {
    s_xvfb x;
    int ready[2];
    if (pipe(ready) != 0) return x;
    x.pid = fork();
    if (x.pid == 0) {
        close(ready[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    close(ready[1]);
    char c;
    std::string number;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (!number.empty()) x.display = ":" + number;
    return x;
}
void xvfb_stop(s_xvfb& x) {
    if (x.pid <= 0) return;
    kill(x.pid, SIGTERM);
    waitpid(x.pid, nullptr, 0);
    x.pid = 0;
}

TEST(ClientStart, OnAnXServerWithoutWindowManagerTheWindowOpensCentred) {
    s_xvfb x = xvfb_start("1280x1024x24");
    if (x.display.empty()) {
        xvfb_stop(x);
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    }
    // The whole start-up in a child process of its own, on the X server: the start-up picture and the
    // device's renderer are what once sent the window to the top-left corner.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        int place[2] = {-1, -1};
        if (harness_start(harness_game_dir())) {
            harness_step(3);
            SDL_GetWindowPosition(window_handle(), &place[0], &place[1]);
        }
        harness_stop();
        (void)!write(report[1], place, sizeof place);
        _exit(0);
    }
    close(report[1]);
    int place[2] = {-2, -2};
    const bool read_all = read(report[0], place, sizeof place) == sizeof place;
    close(report[0]);
    waitpid(child, nullptr, 0);
    xvfb_stop(x);
    ASSERT_TRUE(read_all) << "the client's process ended without a report";
    EXPECT_EQ(place[0], (1280 - 640) / 2);
    EXPECT_EQ(place[1], (1024 - 480) / 2);
}

} // namespace
