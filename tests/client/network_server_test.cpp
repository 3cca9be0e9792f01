// The real client against the real VLMServer on loopback: the client started by the harness fetches
// /infos.vlm, connects to the game port it names, receives the server's login challenge, sends its
// keepalive after 29 seconds of the manual clock, and receives the server's answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "client/harness/harness.h"
#include "client/network/dispatcher.h"
#include "client/network/network.h"
#include "log.h"
#include "server.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint16_t> received;
void record(uint16_t id, uint32_t) {
    received.push_back(id);
}

// Waits in real time (bounded) for the server thread to catch up.
template <class F> bool wait_for(F done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(ClientAgainstServer, DownloadsInfosConnectsAndExchangesKeepalives) {
    fs::path dir = fs::temp_directory_path() / ("vlm_e2e_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "game");
    vlm::log_set_level(vlm::LogLevel::Warning);
    vlm::ServerConfig config;
    config.http_port = 0;
    config.game_port = 0;
    config.data_dir = (dir / "data").string();
    vlm::Server server(config);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    std::atomic<bool> stop{false};
    std::thread loop([&] { server.run(stop); });

    // A game folder of our own: the real data archive, and a Velmora.ini naming this server.
    for (const char* name : {"Data.zpk", "BGM"})
        if (fs::exists(fs::path(VLM_TEST_GAME_DIR) / name))
            fs::create_symlink(fs::path(VLM_TEST_GAME_DIR) / name, dir / "game" / name);
    std::ofstream(dir / "game" / "Velmora.ini")
        << "[client]\nweb_server=http://127.0.0.1:" << server.http_port() << "\n";
    ASSERT_TRUE(harness_start((dir / "game").string()));
    dispatcher_set_tap(record);

    network_download_infos();
    EXPECT_EQ(network_state().server_host, "127.0.0.1");
    EXPECT_EQ(network_state().server_port, server.game_port());
    ASSERT_TRUE(network_connect());
    EXPECT_TRUE(wait_for([&] { return server.transport().client_count() == 1; }));

    harness_step(29 * 40 - 1); // 28.975 s: nothing yet
    harness_step(1);
    EXPECT_TRUE(wait_for([&] { return server.transport().keepalives_received() == 1; }));
    // The answer arrives within the next frames; it is routed nowhere and changes nothing. The
    // challenge that greets every connection came first.
    for (int i = 0; i < 200 && received.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        harness_step(1);
    }
    EXPECT_EQ(received, (std::vector<uint16_t>{PACKET_CHALLENGE, PACKET_KEEPALIVE}));
    EXPECT_EQ(server.transport().keepalives_received(), 1u);
    EXPECT_NE(network_state().counter, 0u);
    EXPECT_EQ(server.transport().client_count(), 1u);

    dispatcher_set_tap(nullptr);
    harness_stop();
    EXPECT_TRUE(wait_for([&] { return server.transport().client_count() == 0; }));
    stop = true;
    loop.join();
    server.shutdown();
    fs::remove_all(dir);
}

} // namespace
