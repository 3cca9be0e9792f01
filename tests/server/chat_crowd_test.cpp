// The chat area with a crowd present: past CHAT_LIST_EVERY_STEP players the list of connected players
// is paced, and the change that waits is still sent once its time comes. The players are socket
// pairs adopted by the transport and entered through the real PACKET_PLAYER_DATA handler; their
// accounts and characters are written into the database directly (a hash per account would be slow).
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "chat/chat.h"
#include "log.h"
#include "server.h"
#include "wire_peer.h"

using namespace vlm;

namespace {

constexpr int CROWD = int(CHAT_LIST_EVERY_STEP) + 36;

struct Crowd {
    TempDir dir{"vlm_crowd"};
    int64_t now_ms = 1'000'000;
    std::unique_ptr<Server> server;
    std::vector<int> peers;
    std::vector<uint64_t> ids;

    Crowd() {
        log_set_level(LogLevel::Warning);
        ServerConfig c;
        c.http_port = 0;
        c.game_port = 0;
        c.max_clients = c.max_per_address = CROWD + 8;
        c.data_dir = (dir.path / "data").string();
        server = std::make_unique<Server>(c);
        server->set_clock([this] { return now_ms; });
        std::string error;
        EXPECT_TRUE(server->start(error)) << error;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((dir.path / "data" / "velmora.db").string().c_str(), &db), SQLITE_OK);
        std::string sql = "BEGIN;";
        for (int i = 1; i <= CROWD; ++i) {
            const std::string id = std::to_string(i);
            sql += "INSERT INTO accounts (id, identifier, password_hash) VALUES (" + id + ", 'crowd" + id +
                   "', 'x');INSERT INTO characters (id, account_id, slot, name) VALUES (" + id + ", " + id +
                   ", 0, 'Joueur" + id + "');";
        }
        EXPECT_EQ(sqlite3_exec(db, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        for (int i = 0; i < CROWD; ++i) {
            int fds[2];
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            EXPECT_TRUE(server->transport().adopt(fds[0], "10.0.0.1"));
            peers.push_back(fds[1]);
        }
        // Connection i + 1 plays character i + 1, as after its login and choice.
        server->transport().for_each([&](Session& s) {
            s.account.logged_in = true;
            s.account.stage = LoginStage::Playing;
            s.account.account_id = s.account.character_id = int64_t(s.connection.id);
            s.account.character_name = "Joueur" + std::to_string(s.connection.id);
            ids.push_back(s.connection.id);
        });
        const std::vector<uint8_t> ask = PacketWriter(PACKET_PLAYER_DATA).finish();
        for (uint64_t id : ids)
            server->packets().dispatch(server->transport(), *server->transport().find(id), wire_read(ask));
        lists(0);
    }
    ~Crowd() {
        for (int fd : peers)
            close(fd);
        server->shutdown();
    }
    // Steps the server a few times and returns the lists of connected players that peer `who` got,
    // as the status of character 1 in each.
    std::vector<uint8_t> lists(size_t who) {
        std::vector<uint8_t> statuses;
        std::vector<uint8_t> in;
        for (int pass = 0; pass < 4; ++pass) {
            server->step(0);
            for (size_t k = 0; k < peers.size(); ++k) {
                uint8_t b[1 << 16];
                for (ssize_t n; (n = recv(peers[k], b, sizeof b, MSG_DONTWAIT)) > 0;)
                    if (k == who) in.insert(in.end(), b, b + n);
            }
        }
        for (s_wire_frame f; (f = wire_frame(in)).result == WIRE_FRAME_COMPLETE;) {
            PacketReader p(in.data(), f.total);
            if (p.id() == PACKET_PLAYER_LIST)
                for (uint32_t i = 0; i < p.u32(6); ++i)
                    if (p.text(10 + CHAT_PLAYER_ENTRY * i, 32) == "Joueur1")
                        statuses.push_back(p.u8(10 + CHAT_PLAYER_ENTRY * i + 39));
            in.erase(in.begin(), in.begin() + f.total);
        }
        return statuses;
    }
};

TEST(ServerChatCrowd, ThePlayersListIsPacedButTheLastChangeIsSent) {
    Crowd crowd;
    ASSERT_EQ(crowd.server->chat().player_count(), size_t(CROWD));
    Session* first = crowd.server->transport().find(crowd.ids[0]);
    ASSERT_TRUE(first);
    crowd.now_ms += 10'000;
    crowd.server->chat().set_status(*first, CHAT_STATUS_PLAYING);
    EXPECT_EQ(crowd.lists(1), std::vector<uint8_t>{CHAT_STATUS_PLAYING}); // the first change goes at once
    // Two more changes within the interval: nothing yet, then one list with the last state.
    crowd.server->chat().set_status(*first, CHAT_STATUS_FREE);
    crowd.now_ms += 1;
    crowd.server->chat().set_status(*first, CHAT_STATUS_PLAYING);
    EXPECT_TRUE(crowd.lists(1).empty());
    crowd.now_ms += CROWD * CHAT_LIST_MS_PER_PLAYER;
    EXPECT_EQ(crowd.lists(1), std::vector<uint8_t>{CHAT_STATUS_PLAYING});
}

} // namespace
