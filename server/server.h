// VLMServer as one object: prepares the data folder (database, demo account, update tree), starts
// the web server and the game server, and runs the game loop until asked to stop. Used by main and,
// in process, by the tests.
#pragma once

#include <atomic>
#include <string>

#include "config.h"
#include "database.h"
#include "game.h"
#include "web.h"

namespace vlm {

class Server {
  public:
    explicit Server(ServerConfig config) : config_(std::move(config)) {}
    // Data folder, database, demo account, then both listeners. False with `error` on failure.
    bool start(std::string& error);
    // Runs the game loop until `stop` becomes true (checked several times a second).
    void run(const std::atomic<bool>& stop);
    void shutdown();
    uint16_t http_port() const { return web_.port(); }
    uint16_t game_port() const { return game_.port(); }
    GameServer& game() { return game_; }
    Database& database() { return db_; }
    const ServerConfig& config() const { return config_; }

  private:
    ServerConfig config_;
    Database db_;
    WebServer web_;
    GameServer game_;
};

} // namespace vlm
