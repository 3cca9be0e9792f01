// vlm_bot's core with 20 bots against a VLMServer in process whose clock runs 20 times faster than the
// wall clock (the computer's thinking time and the shows between turns shrink with it, so matches end
// within the run). The bots log in, chat, make and join tables, play, leave and come back; no protocol
// error may show.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>

#include "bot.h"
#include "log.h"
#include "login/characters.h"
#include "server.h"
#include "wire_peer.h"

using namespace vlm;

namespace {

constexpr int BOTS = 20;
constexpr const char* PASSWORD = "bots-secret";

int64_t wall_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(ServerBots, TwentyBotsPlayWithoutProtocolErrors) {
    log_set_level(LogLevel::Error);
    TempDir dir("vlm_bots");
    bot::BotOptions o;
    o.bots = BOTS;
    o.password = PASSWORD;
    o.seconds = 4;
    o.chat_every_ms = 400;
    o.lobby_ms = 200;
    o.host_wait_ms = 300;
    o.move_ms = 40;
    o.reconnect_chance = 0.3;
    {
        // Accounts written straight into the database: the areas' store checks every password against
        // one cheap hash (an Argon2id hash per account would make the setup slow).
        SqliteStore store;
        std::string error;
        ASSERT_TRUE(store.open((dir.path / "velmora.db").string(), error)) << error;
        store.close();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path / "velmora.db").string().c_str(), &db), SQLITE_OK);
        for (int i = 0; i < BOTS; ++i) {
            const std::string sql = "INSERT INTO accounts (id, identifier, password_hash) VALUES (" +
                                    std::to_string(i + 1) + ", '" + bot::bot_account(o, i) + "', 'x')";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
        ASSERT_TRUE(store.open((dir.path / "velmora.db").string(), error)) << error;
        for (int i = 0; i < BOTS; ++i)
            ASSERT_EQ(store.create_character(i + 1, bot::bot_character(o, i), starter_kit()),
                      StoreResult::Done);
    }
    ServerConfig c;
    c.http_port = 0;
    c.game_port = 0;
    c.data_dir = dir.path.string();
    c.max_clients = 2 * BOTS;
    c.max_per_address = 2 * BOTS;
    // The deadlines count on the fast clock: a slow machine (a sanitizer build) must not meet them.
    c.login_timeout = 600;
    c.idle_timeout = 3600;
    QuickLoginStore quick(PASSWORD);
    Server server(c, &quick);
    quick.inner = &server.store();
    const int64_t origin = wall_ms();
    server.set_clock([origin] { return origin + (wall_ms() - origin) * 20; });
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    std::atomic<bool> stop{false};
    std::thread loop([&] { server.run(stop); });
    o.port = server.game_port();
    const bot::BotReport r = bot::bot_run(o);
    stop = true;
    loop.join();
    server.shutdown();
    std::printf("%s", bot::bot_report_text(r).c_str());
    for (const std::string& e : r.first_errors)
        ADD_FAILURE() << e;
    EXPECT_EQ(r.errors, 0u);
    EXPECT_GE(r.logins, uint64_t(BOTS));
    EXPECT_GT(r.chat_received, 0u);
    EXPECT_GE(r.matches, 1u);
}

} // namespace
