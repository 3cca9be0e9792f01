// The client's resident memory in three places: the title (its buttons in), the chat view of the main
// scene (logged in as the demo account's first character against a VLMServer started beside it, as
// the players' own server), and a full match (a 5x5 board with every cell taken, four players, fed to
// the match view as the server's packets would be). Each place runs in a child process of its own,
// forked before anything is loaded, so that one place's memory never counts in another's; the server
// is a separate VLMServer process, so its memory does not count either. Headless (dummy video, SDL's
// software renderer). Goal: under 100 MB everywhere.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/harness/harness.h"
#include "client/harness/match_play.h"
#include "common/wire/packets.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_title.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const DEMO_PASSWORD = "demo-bench-pass";

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// A loopback port nobody listens on now.
uint16_t free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// The VLMServer process with a fresh data folder and the demo account, and a game folder whose
// Velmora.ini points the client at it.
struct ServerProcess {
    fs::path dir;
    pid_t pid = 0;
    bool start() {
        std::string pattern = (fs::temp_directory_path() / "vlm_resident_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return false;
        dir = pattern;
        const uint16_t http = free_port(), game = free_port();
        { std::ofstream(dir / "demo.password") << DEMO_PASSWORD << "\n"; }
        fs::permissions(dir / "demo.password", fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(dir / "game");
        for (const char* name : {"Data.zpk", "BGM"})
            if (fs::exists(fs::path(VLM_BENCH_GAME_DIR) / name))
                fs::create_symlink(fs::path(VLM_BENCH_GAME_DIR) / name, dir / "game" / name);
        std::ofstream(dir / "game" / "Velmora.ini")
            << "[client]\nweb_server=http://127.0.0.1:" << http << "\n";
        const std::vector<std::string> argv = {VLM_BENCH_SERVER,
                                               "--data",
                                               (dir / "data").string(),
                                               "--http-port",
                                               std::to_string(http),
                                               "--game-port",
                                               std::to_string(game),
                                               "--demo-account",
                                               "demo",
                                               "--demo-password-file",
                                               (dir / "demo.password").string(),
                                               "--log-file",
                                               (dir / "server.log").string()};
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool ok = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // The demo account's Argon2id hash and both listeners take a moment.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return ok;
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// Runs `place` in a child process and returns the child's resident memory in KiB once `place` is
// done (0 when it failed).
long resident_in_child(const std::function<bool()>& place) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long rss = place() ? rss_kib() : 0;
        [[maybe_unused]] ssize_t n = write(fds[1], &rss, sizeof rss);
        _exit(0);
    }
    close(fds[1]);
    long rss = 0;
    if (read(fds[0], &rss, sizeof rss) != ssize_t(sizeof rss)) rss = 0;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return rss;
}

bool step_until(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        harness_step(1);
    }
    return done();
}

bool title(const std::string& game_dir) {
    if (!harness_start(game_dir)) return false;
    harness_step(120); // the buttons come in
    return true;
}

// The title, the login form, the character choice, then the chat view with the player's data.
bool chat(const std::string& game_dir) {
    if (!title(game_dir)) return false;
    int32_t x, y;
    title_button_place(TITLE_BUTTON_LOGIN, x, y);
    harness_click(x + 92, y + 25);
    if (!step_until([] { return login_state() == LOGIN_FORM; }, 600)) return false;
    harness_step(4);
    harness_text("demo");
    harness_step(2);
    harness_key(SDLK_TAB);
    harness_step(2);
    harness_text(DEMO_PASSWORD);
    harness_step(2);
    harness_key(SDLK_RETURN);
    harness_step(2);
    if (!step_until([] { return login_state() == LOGIN_CHOOSING; }, 600)) return false;
    harness_step(4);
    login_panel_point(0, x, y);
    harness_click(x, y);
    harness_step(14); // the question opens
    login_box_button_point(false, x, y);
    harness_click(x, y);
    if (!step_until([] { return main_current_view() == MAIN_VIEW_CHAT; }, 800)) return false;
    harness_step(40);
    return true;
}

// [SECTION] the match view on its own, fed the server's packets

void match_scene(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        gamestuff_textures_load();
        game_view(SCENE_CREATE);
        game_set_table(0);
        break;
    case SCENE_DESTROY:
        game_view(SCENE_DESTROY);
        gamestuff_textures_free();
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        game_update(true);
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        game_view(SCENE_DRAW);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

// Four players on the 5x5 board: the set-up, then every placement the others' clients would see, one
// card on each cell, each drawn from a different definition.
bool match(const std::string& game_dir) {
    if (!harness_start(game_dir)) return false;
    match_play_four_players(0);
    scenes_switch(scenes_register(match_scene), true);
    harness_step(2);
    match_play_feed_setup(1);
    for (uint8_t cell = 0; cell < 25; cell++) {
        const uint8_t seat = uint8_t(1 + cell % 3);
        match_play_feed(PACKET_MATCH_PLACE,
                        {cell, seat, uint8_t(1 + cell * 4), 9, 16, 4, 7, 0, 1, 0, 1, 0, 1, 0, 1, 0});
        harness_step(8);
    }
    harness_step(200);
    // VLM_BENCH_PNG=<file> writes the board measured, to see what it holds.
    if (const char* png = std::getenv("VLM_BENCH_PNG")) harness_write_png(harness_read_frame(), png);
    return true;
}

void report(benchmark::State& state, long kib) {
    if (kib == 0) {
        state.SkipWithError("the client did not get there");
        return;
    }
    state.counters["rss_MiB"] = double(kib) / 1024.0;
}

void BM_ResidentTitle(benchmark::State& state) {
    long kib = 0;
    for (auto _ : state)
        kib = resident_in_child([] { return title(VLM_BENCH_GAME_DIR); });
    report(state, kib);
}
BENCHMARK(BM_ResidentTitle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResidentChat(benchmark::State& state) {
    ServerProcess server;
    if (!server.start()) {
        state.SkipWithError("VLMServer did not start");
        return;
    }
    const std::string game = (server.dir / "game").string();
    long kib = 0;
    for (auto _ : state)
        kib = resident_in_child([&] { return chat(game); });
    report(state, kib);
}
BENCHMARK(BM_ResidentChat)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResidentMatch(benchmark::State& state) {
    long kib = 0;
    for (auto _ : state)
        kib = resident_in_child([] { return match(VLM_BENCH_GAME_DIR); });
    report(state, kib);
}
BENCHMARK(BM_ResidentMatch)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
