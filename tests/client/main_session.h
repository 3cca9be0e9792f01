// A fixture for the client's main-scene tests: a real VLMServer on loopback (its loop on a thread of
// its own), the real client started in process from the built game folder, logged in through the
// title and login screens as the demo account's first character, and waiting in the main scene's chat
// view with the player's data. Scripted peers (MainPeer) play the other players over their own
// connections.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server.h"
#include "store/sqlite_store.h"

// Steps client frames, giving the server thread real time between them, until `done` (bounded).
bool main_step_until(const std::function<bool()>& done, int frames = 400);

class MainSessionTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // What SetUp does in two steps, for tests that change the data folder before the client logs in:
    // override SetUp, call start_server(), change things through with_store, then enter_main().
    void start_server();
    void enter_main();
    void stop_server();

    // The data folder through a store of its own, as the admin commands open it (the server holds its
    // own connection to the same file).
    void with_store(const std::function<void(vlm::SqliteStore&)>& f);
    // An account "<name>-acc" with password "secret" holding one character `name` at access `level`.
    void add_player(const std::string& name, uint8_t level = 0);

    std::filesystem::path dir_;
    vlm::ServerConfig config_;
    std::unique_ptr<vlm::Server> server_;
    std::atomic<bool> stop_{false};
    std::thread loop_;
};

// A scripted player on a blocking connection with a read time limit: logs in, chooses a character,
// asks for its data, then sends and reads packets by hand.
struct MainPeer {
    int fd = -1;
    std::vector<uint8_t> in;

    explicit MainPeer(uint16_t port);
    ~MainPeer();
    MainPeer(const MainPeer&) = delete;
    MainPeer& operator=(const MainPeer&) = delete;

    // Handshake, login, choice of the character in `slot` (1 to 3) and the player's data; true when
    // the data ended with PACKET_PLAYER_DATA.
    bool join(const std::string& identifier, const std::string& password, uint8_t slot = 1);
    void send(const std::vector<uint8_t>& packet);
    // The next whole packet, or nothing when the connection ends or stays silent for `ms`.
    std::optional<std::vector<uint8_t>> next(int ms = 3000);
    // The next packet of this id, passing the others; nothing after `ms` of silence.
    std::optional<std::vector<uint8_t>> next_of(uint16_t id, int ms = 3000);
    void hang_up();
};
