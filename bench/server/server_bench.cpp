// The chat area's presence with N players: each iteration changes one player's status, so the next
// game loop step builds the list of connected players once and queues it to all N, and the transport
// sends it; the peers' ends (socket pairs adopted by the transport) are then drained. The players
// enter through the real PACKET_PLAYER_DATA handler; their accounts and characters are written into
// the database directly (an Argon2id hash per account would make the setup take minutes).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "log.h"
#include "server.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

struct Crowd {
    fs::path dir;
    std::unique_ptr<Server> server;
    std::vector<int> peers;
    std::vector<uint64_t> ids;
    bool ok = false;

    explicit Crowd(int n) {
        log_set_level(LogLevel::Error);
        std::string pattern = (fs::temp_directory_path() / "vlm_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        dir = pattern;
        ServerConfig c;
        c.http_port = 0;
        c.game_port = 0;
        c.max_clients = uint32_t(n + 16);
        c.max_per_address = uint32_t(n + 16);
        c.data_dir = (dir / "data").string();
        server = std::make_unique<Server>(c);
        std::string error;
        if (!server->start(error) || !fill_store(n)) return;
        for (int i = 0; i < n; ++i) {
            int fds[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
            if (!server->transport().adopt(fds[0], "10.0.0.1")) return;
            peers.push_back(fds[1]);
        }
        // Sessions come in order of arrival: account i + 1 plays character "Joueur<i>".
        server->transport().for_each([&](Session& s) {
            SessionAccount& a = s.account;
            a.logged_in = true;
            a.stage = LoginStage::Playing;
            a.account_id = a.character_id = int64_t(s.connection.id);
            a.character_name = "Joueur" + std::to_string(s.connection.id - 1);
            ids.push_back(s.connection.id);
        });
        const std::vector<uint8_t> ask = PacketWriter(PACKET_PLAYER_DATA).finish();
        for (uint64_t id : ids)
            if (Session* s = server->transport().find(id))
                server->packets().dispatch(server->transport(), *s,
                                           PacketReader(ask.data(), uint32_t(ask.size())));
        step_and_drain();
        ok = server->chat().player_count() == size_t(n);
    }
    ~Crowd() {
        for (int fd : peers)
            close(fd);
        if (server) server->shutdown();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    bool fill_store(int n) {
        sqlite3* db = nullptr;
        if (sqlite3_open((dir / "data" / "velmora.db").string().c_str(), &db) != SQLITE_OK) return false;
        std::string sql = "BEGIN;";
        for (int i = 0; i < n; ++i) {
            std::string id = std::to_string(i + 1);
            sql += "INSERT INTO accounts (id, identifier, password_hash) VALUES (" + id + ", 'bench" + id +
                   "', 'x');INSERT INTO characters (id, account_id, slot, name) VALUES (" + id + ", " + id +
                   ", 0, 'Joueur" + std::to_string(i) + "');";
        }
        sql += "COMMIT;";
        bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    // Steps until the transport has handed everything queued to the sockets, reading the peers' ends.
    size_t step_and_drain() {
        size_t bytes = 0;
        char buffer[1 << 16];
        for (int pass = 0; pass < 4; ++pass) {
            server->step(0);
            for (int fd : peers)
                for (ssize_t r; (r = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                    bytes += size_t(r);
        }
        return bytes;
    }
};

void BM_ListChange(benchmark::State& state) {
    Crowd crowd(int(state.range(0)));
    if (!crowd.ok) {
        state.SkipWithError("setup failed");
        return;
    }
    uint8_t status = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        status ^= 1;
        if (Session* s = crowd.server->transport().find(crowd.ids[0]))
            crowd.server->chat().set_status(*s, status);
        bytes += crowd.step_and_drain();
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["list_bytes"] = double(10 + CHAT_PLAYER_ENTRY * uint32_t(state.range(0)));
}
BENCHMARK(BM_ListChange)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
