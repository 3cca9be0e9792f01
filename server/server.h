// VLMServer as one object: prepares the data folder (store, demo account, update tree), starts the
// web server and the game server's transport, and runs the game loop until asked to stop. Used by
// main and, in process, by the tests.
//
// Layout, one folder per concern, each made when its first code arrives:
//   net/     sessions (a record per client, split by lifetime), the TCP transport, the packet table
//            built from the wire description (common/wire/)
//   web/     /infos.vlm and the update tree over HTTP
//   store/   the player data behind one interface (Store), SQLite with its migrations
//   login/, chat/, tables/, match/, shop/, collection/: the game areas; each fills its slots of the
//            packet table and its part of the session.
// The match engine (match/, its rules in match/RULES.md) is pure: no sockets, no SQL, no clock of its
// own, and deterministic under a seed. It takes the match state and one move and returns the new state and
// the events to send; the match area (match/match_area.h, its decisions in match/MATCH.md) turns those
// into packets and store calls. Tests drive the engine with tables of moves and expected events, without
// a server.
#pragma once

#include <atomic>
#include <string>

#include "chat/chat.h"
#include "collection/collection.h"
#include "config.h"
#include "login/login.h"
#include "match/match_area.h"
#include "net/packet_table.h"
#include "net/transport.h"
#include "shop/shop.h"
#include "store/sqlite_store.h"
#include "tables/tables.h"
#include "web/web.h"

namespace vlm {

// Opens the data folder's store (creating the folder and the database when missing) and, when the
// database is new, makes the demo account that the config names. Used by the Server at start and by
// the admin commands, so that whichever opens a fresh folder first seeds it. False with `error`.
bool server_open_store(const ServerConfig& config, SqliteStore& store, std::string& error);

// In process (main, the tests, the fuzz targets): construct with a config, optionally set a clock,
// start(), then run() on one thread, or step() by hand; shutdown() at the end.
class Server {
  public:
    // `areas_store`: the store the game areas see instead of the server's own SQLite store (which
    // the web server and the admin commands keep using). Only in-process harnesses pass one, a
    // wrapper around store() that must stay alive as long as the Server; main never does.
    explicit Server(ServerConfig config, Store* areas_store = nullptr);
    // Data folder, store, demo account, then both listeners. False with `error` on failure.
    bool start(std::string& error);
    // Runs the game loop until `stop` becomes true (checked several times a second).
    void run(const std::atomic<bool>& stop);
    // One pass of the game loop: the transport waits at most `wait_ms` for activity, then the areas'
    // deferred work that is due runs.
    void step(int wait_ms);
    // The game loop's clock in milliseconds (the transport's timeouts, the login slowdown); before
    // start. Tests pass a manual clock.
    void set_clock(Transport::Clock clock) { transport_.set_clock(std::move(clock)); }
    void shutdown();
    uint16_t http_port() const { return web_.port(); }
    uint16_t game_port() const { return transport_.port(); }
    Transport& transport() { return transport_; }
    PacketTable& packets() { return packets_; }
    // The server's own SQLite store (opened by start()).
    Store& store() { return store_; }
    LoginArea& login() { return login_; }
    TablesArea& tables() { return tables_; }
    ChatArea& chat() { return chat_; }
    CollectionArea& collection() { return collection_; }
    ShopArea& shop() { return shop_; }
    MatchArea& match() { return match_; }
    const ServerConfig& config() const { return config_; }

  private:
    ServerConfig config_;
    SqliteStore store_;
    WebServer web_;
    Transport transport_;
    PacketTable packets_;
    LoginArea login_;
    TablesArea tables_;
    ChatArea chat_;
    CollectionArea collection_;
    ShopArea shop_;
    MatchArea match_;
};

} // namespace vlm
