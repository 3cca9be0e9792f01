// The main-scene fixture and scripted peers (see main_session.h).
#include "main_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_title.h"
#include "common/wire/frame.h"
#include "common/wire/packets.h"
#include "common/wire/scrambler.h"
#include "log.h"
#include "login/characters.h"
#include "login/login.h"
#include "net/packet.h"

namespace fs = std::filesystem;

namespace {

const char* const DEMO_PASSWORD = "demo-pass";

void step_keys(SDL_Keycode k) {
    harness_key(k);
    harness_step(2);
}

} // namespace

bool main_step_until(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        harness_step(1);
    }
    return done();
}

void MainSessionTest::SetUp() {
    start_server();
    enter_main();
}

void MainSessionTest::TearDown() {
    harness_stop();
    stop_server();
    fs::remove_all(dir_);
}

void MainSessionTest::start_server() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("vlm_main_" + std::to_string(getpid()) + "_" + (test ? test->name() : std::string("test")));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "game");
    vlm::log_set_level(vlm::LogLevel::Warning);
    config_.http_port = 0;
    config_.game_port = 0;
    config_.data_dir = (dir_ / "data").string();
    config_.demo_account = "demo";
    config_.demo_password = DEMO_PASSWORD;
    server_ = std::make_unique<vlm::Server>(config_);
    std::string error;
    ASSERT_TRUE(server_->start(error)) << error;
    stop_ = false;
    loop_ = std::thread([this] { server_->run(stop_); });
    for (const char* name : {"Data.zpk", "BGM"})
        if (fs::exists(fs::path(VLM_TEST_GAME_DIR) / name))
            fs::create_symlink(fs::path(VLM_TEST_GAME_DIR) / name, dir_ / "game" / name);
    std::ofstream(dir_ / "game" / "Velmora.ini")
        << "[client]\nweb_server=http://127.0.0.1:" << server_->http_port() << "\n";
}

void MainSessionTest::enter_main() {
    ASSERT_TRUE(harness_start((dir_ / "game").string()));
    harness_step(120); // the title's buttons come in
    int32_t x, y;
    title_button_place(TITLE_BUTTON_LOGIN, x, y);
    harness_click(x + 92, y + 25);
    ASSERT_TRUE(main_step_until([] { return login_state() == LOGIN_FORM; }, 600));
    harness_step(4);
    harness_text("demo");
    harness_step(2);
    step_keys(SDLK_TAB);
    harness_text(DEMO_PASSWORD);
    harness_step(2);
    step_keys(SDLK_RETURN);
    ASSERT_TRUE(main_step_until([] { return login_state() == LOGIN_CHOOSING; })) << login_status();
    harness_step(4);
    login_panel_point(0, x, y);
    harness_click(x, y);
    harness_step(14); // the question opens
    login_box_button_point(false, x, y);
    harness_click(x, y);
    ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_CHAT; }, 800))
        << "the main scene did not receive the player's data";
    harness_step(2);
}

void MainSessionTest::stop_server() {
    if (!server_) return;
    stop_ = true;
    if (loop_.joinable()) loop_.join();
    server_->shutdown();
    server_.reset();
}

void MainSessionTest::with_store(const std::function<void(vlm::SqliteStore&)>& f) {
    vlm::SqliteStore store;
    std::string error;
    ASSERT_TRUE(vlm::server_open_store(config_, store, error)) << error;
    f(store);
}

void MainSessionTest::add_player(const std::string& name, uint8_t level) {
    with_store([&](vlm::SqliteStore& store) {
        ASSERT_EQ(store.create_account_with_character(name + "-acc", "secret", name, vlm::starter_kit()),
                  vlm::StoreResult::Done);
        ASSERT_EQ(store.set_access_level(name, level), vlm::StoreResult::Done);
    });
}

// [SECTION] Scripted peer

MainPeer::MainPeer(uint16_t port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
}

MainPeer::~MainPeer() {
    hang_up();
}

void MainPeer::hang_up() {
    if (fd >= 0) close(fd);
    fd = -1;
}

void MainPeer::send(const std::vector<uint8_t>& packet) {
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(packet.size()));
}

std::optional<std::vector<uint8_t>> MainPeer::next(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        s_wire_frame f = wire_frame(in);
        if (f.result == WIRE_FRAME_COMPLETE) {
            std::vector<uint8_t> p(in.begin(), in.begin() + f.total);
            in.erase(in.begin(), in.begin() + f.total);
            return p;
        }
        if (f.result != WIRE_FRAME_MORE || fd < 0) return std::nullopt;
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        if (left <= 0) return std::nullopt;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return std::nullopt;
        uint8_t b[65536];
        ssize_t n = recv(fd, b, sizeof b, 0);
        if (n <= 0) return std::nullopt;
        in.insert(in.end(), b, b + n);
    }
}

std::optional<std::vector<uint8_t>> MainPeer::next_of(uint16_t id, int ms) {
    while (std::optional<std::vector<uint8_t>> p = next(ms))
        if (vlm::PacketReader(p->data(), uint32_t(p->size())).id() == id) return p;
    return std::nullopt;
}

bool MainPeer::join(const std::string& identifier, const std::string& password, uint8_t slot) {
    std::optional<std::vector<uint8_t>> challenge = next();
    if (!challenge) return false;
    std::string answer =
        wire_scramble(std::string(challenge->begin() + 6, challenge->end()), wire_default_key());
    send(vlm::PacketWriter(PACKET_CHALLENGE_ANSWER)
             .text(6, answer)
             .size(16)
             .u16(16, vlm::LOGIN_PROTOCOL_VERSION)
             .finish());
    if (!next_of(PACKET_CREDENTIALS_REQUEST)) return false;
    send(vlm::PacketWriter(PACKET_LOGIN).text(6, identifier).text(38, password).size(70).finish());
    std::optional<std::vector<uint8_t>> accepted = next();
    if (!accepted ||
        vlm::PacketReader(accepted->data(), uint32_t(accepted->size())).id() != PACKET_LOGIN_ACCEPTED)
        return false;
    send(vlm::PacketWriter(PACKET_CHARACTER_LIST).finish());
    if (!next()) return false;
    send(vlm::PacketWriter(PACKET_CHARACTER_CHOICE).u8(6, slot).finish());
    if (!next()) return false;
    send(vlm::PacketWriter(PACKET_PLAYER_DATA).finish());
    return bool(next_of(PACKET_PLAYER_DATA));
}
