// The tables area against a real VLMServer in process, with raw wire clients on loopback and a manual
// clock: players who log in, choose a character, then create, see, join and leave tables, run the
// seats, settings and start, and chat at the table.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/wire/scrambler.h"
#include "log.h"
#include "login/characters.h"
#include "login/login.h"
#include "net/packet.h"
#include "server.h"
#include "store/sqlite_store.h"

#include "forwarding_store.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

using Bytes = std::vector<uint8_t>;

// [SECTION] fixture: the server on a manual clock and four accounts, one character each

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vlm_tables_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() { fs::remove_all(path); }
};

const char* const NAMES[] = {"Alice", "Bruno", "Chloe", "David"};
const char* const PASSWORD = "password-1";

// A database with the four accounts, made once: every test starts from a copy, so that the password
// hashes are made only here.
const fs::path& template_database() {
    static TempDir dir;
    static fs::path path = [] {
        fs::path db = dir.path / "velmora.db";
        SqliteStore store;
        std::string error;
        EXPECT_TRUE(store.open(db.string(), error)) << error;
        for (const char* name : NAMES)
            EXPECT_EQ(store.create_account_with_character(std::string(name) + "-account", PASSWORD, name,
                                                          starter_kit()),
                      StoreResult::Done);
        store.close();
        return db;
    }();
    return path;
}

// The server's store as the game areas see it, but for the password hashes: the four accounts log in
// against a hash of PASSWORD with the smallest work factors (the login tests cover the real ones).
class QuickLoginStore final : public ForwardingStore {
  public:
    std::string password_hash(const std::string& identifier) override {
        static const std::string cheap = cheap_password_hash(PASSWORD);
        return inner->find_account(identifier) ? cheap : "";
    }
};

struct TablesServer {
    TempDir dir;
    int64_t now_ms = 1'000'000;
    QuickLoginStore quick;
    std::unique_ptr<Server> server;
    explicit TablesServer(TablesLimits limits = {}) {
        log_set_level(LogLevel::Warning);
        ServerConfig c;
        c.http_port = 0;
        c.game_port = 0;
        c.data_dir = (dir.path / "data").string();
        fs::create_directories(dir.path / "data");
        fs::copy_file(template_database(), dir.path / "data" / "velmora.db");
        server = std::make_unique<Server>(c, &quick);
        quick.inner = &server->store();
        server->set_clock([this] { return now_ms; });
        server->tables().set_limits(limits);
        std::string error;
        EXPECT_TRUE(server->start(error)) << error;
    }
    ~TablesServer() { server->shutdown(); }
    void step() { server->step(1); }
    TablesArea& tables() { return server->tables(); }
};

PacketReader read(const Bytes& p) {
    return PacketReader(p.data(), uint32_t(p.size()));
}

struct Player {
    TablesServer& s;
    int fd = -1;
    Bytes in;
    bool closed = false;
    std::string name;

    Player(TablesServer& server, int who, bool choose = true) : s(server), name(NAMES[who]) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        // Small packets go out at once: drain() reads what the server answers within a few steps.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(s.server->game_port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        std::optional<Bytes> challenge = next();
        EXPECT_TRUE(challenge);
        if (!challenge) return;
        std::string answer =
            wire_scramble(std::string(challenge->begin() + 6, challenge->end()), wire_default_key());
        send(PacketWriter(PACKET_CHALLENGE_ANSWER)
                 .text(6, answer)
                 .size(16)
                 .u16(16, LOGIN_PROTOCOL_VERSION)
                 .finish());
        EXPECT_EQ(id_of(next()), PACKET_CREDENTIALS_REQUEST);
        send(PacketWriter(PACKET_LOGIN).text(6, name + "-account").text(38, PASSWORD).size(70).finish());
        EXPECT_EQ(id_of(next()), PACKET_LOGIN_ACCEPTED);
        send(PacketWriter(PACKET_CHARACTER_LIST).finish());
        EXPECT_EQ(id_of(next()), PACKET_CHARACTER_LIST);
        if (!choose) return;
        send(PacketWriter(PACKET_CHARACTER_CHOICE).u8(6, 1).finish());
        EXPECT_EQ(id_of(next()), PACKET_CHARACTER_CHOICE);
    }
    ~Player() { close(fd); }
    static uint16_t id_of(const std::optional<Bytes>& p) { return p ? read(*p).id() : 0xFFFF; }
    void send(const Bytes& packet) {
        EXPECT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(packet.size()));
    }
    void receive() {
        uint8_t b[65536];
        for (;;) {
            ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
            if (n > 0) in.insert(in.end(), b, b + n);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) closed = true;
            if (n <= 0) return;
        }
    }
    std::optional<Bytes> take() {
        s_wire_frame f = wire_frame(in);
        if (f.result != WIRE_FRAME_COMPLETE) return std::nullopt;
        Bytes p(in.begin(), in.begin() + f.total);
        in.erase(in.begin(), in.begin() + f.total);
        return p;
    }
    std::optional<Bytes> next(int steps = 2000) {
        for (int i = 0; i < steps; ++i) {
            if (auto p = take()) return p;
            if (closed) return std::nullopt;
            s.step();
            receive();
        }
        return take();
    }
    // Everything the server sends within a few steps (the server answers within one).
    std::vector<Bytes> drain() {
        std::vector<Bytes> out;
        for (int i = 0; i < 20; ++i) {
            s.step();
            receive();
        }
        while (auto p = take())
            out.push_back(*p);
        return out;
    }
    std::vector<uint16_t> drain_ids() {
        std::vector<uint16_t> ids;
        for (const Bytes& p : drain())
            ids.push_back(read(p).id());
        return ids;
    }
    // The next packet with this id, skipping others; nothing when none comes.
    std::optional<Bytes> expect(uint16_t id) {
        while (auto p = next())
            if (read(*p).id() == id) return p;
        return std::nullopt;
    }
    bool ends() {
        while (!closed && next())
            ;
        return closed;
    }
    void create(const std::string& table, const std::string& password = "") {
        PacketWriter w(PACKET_TABLE_CREATE);
        w.u8(6, !password.empty()).text(7, table).size(49);
        if (!password.empty()) w.text(39, password);
        send(w.finish());
    }
    void join(uint16_t number, const std::string& password = "") {
        PacketWriter w(PACKET_TABLE_JOIN);
        w.u16(6, number).size(18);
        if (!password.empty()) w.text(8, password);
        send(w.finish());
    }
    // A join or create answer: the result and the table number.
    std::pair<int, uint32_t> seated() {
        std::optional<Bytes> a = expect(PACKET_TABLE_CREATE);
        if (!a) return {-1, 0};
        return {read(*a).u8(6), read(*a).u32(7)};
    }
    void say(uint16_t id, const std::string& text) { send(PacketWriter(id).text(6, text).finish()); }
    void whisper(const std::string& to, const std::string& text) {
        send(PacketWriter(PACKET_TABLE_WHISPER).text(6, to).size(38).text(38, text).finish());
    }
};

using Ids = std::vector<uint16_t>;

// A seat of a 344-byte record (as 0x2401 and 0x2400 carry it, at `base`).
struct SeatView {
    int32_t id;
    std::string name;
    uint8_t level, team, ready;
};
SeatView seat_of(const Bytes& packet, uint32_t base, int j) {
    PacketReader r = read(packet);
    uint32_t o = base + 38 + 76 * uint32_t(j);
    return {int32_t(r.u32(o)), r.text(o + 4, 32), r.u8(o + 36), r.u8(o + 74), r.u8(o + 75)};
}

// The table's record as the lobby gets it now.
Bytes record(TablesServer& s, uint16_t number) {
    const GameTable* t = s.tables().table(number);
    return t ? TablesArea::entry(*t) : Bytes();
}

// A table of A (leader, seat 0) and B (seat 1), everybody's pending packets read.
void seat_two(Player& a, Player& b) {
    a.create("Duo");
    ASSERT_EQ(a.seated().first, 0);
    b.join(0);
    ASSERT_EQ(b.seated().first, 0);
    a.drain();
    b.drain();
}

// [SECTION] tests

TEST(ServerTables, ProtectedTableIsSeenRefusedThenJoined) {
    TablesServer s;
    Player a(s, 0), b(s, 1);
    a.create("Ma table", "secret");
    // The creator: the record, its notice, the answer, the settings (leader), the seats.
    std::vector<Bytes> got = a.drain();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(
        (Ids{read(got[0]).id(), read(got[1]).id(), read(got[2]).id(), read(got[3]).id(), read(got[4]).id()}),
        (Ids{PACKET_TABLE_LIST_ENTRY, PACKET_TABLE_CHANGED, PACKET_TABLE_CREATE, PACKET_TABLE_SETTINGS,
             PACKET_SEATS_REFRESH}));
    EXPECT_EQ(read(got[2]).u8(6), 0);
    EXPECT_EQ(read(got[3]).u8(8), 1); // leader
    // The other player sees it appear.
    std::optional<Bytes> rec = b.expect(PACKET_TABLE_LIST_ENTRY);
    ASSERT_TRUE(rec);
    PacketReader r = read(*rec);
    EXPECT_EQ(r.u16(6), 0);
    EXPECT_EQ(r.u8(8), 1); // password
    EXPECT_EQ(r.text(9, 32), "Ma table");
    EXPECT_EQ(r.u8(6 + 35), 1);
    EXPECT_EQ(r.u8(6 + 36), 4);
    EXPECT_EQ(seat_of(*rec, 6, 0).name, "Alice");
    EXPECT_EQ(seat_of(*rec, 6, 1).id, TABLE_SEAT_OPEN_ID);
    std::optional<Bytes> notice = b.expect(PACKET_TABLE_CHANGED);
    ASSERT_TRUE(notice);
    EXPECT_EQ(read(*notice).u16(6), 0);
    // Wrong passwords, then the right one.
    for (const char* wrong : {"", "Secret", "secret!", "secre"}) {
        b.join(0, wrong);
        EXPECT_EQ(b.seated().first, TABLE_WRONG_PASSWORD) << wrong;
    }
    EXPECT_EQ(s.tables().table(0)->taken(), 1);
    b.join(0, "secret");
    std::vector<Bytes> joined = b.drain();
    Ids ids;
    for (const Bytes& p : joined)
        ids.push_back(read(p).id());
    EXPECT_EQ(ids, (Ids{PACKET_TABLE_LIST_ENTRY, PACKET_TABLE_CHANGED, PACKET_TABLE_CREATE,
                        PACKET_TABLE_SETTINGS, PACKET_SEATS_REFRESH}));
    EXPECT_EQ(read(joined[2]).u8(6), 0);
    EXPECT_EQ(read(joined[3]).u8(8), 0); // not the leader
    // The leader hears of it: record, notice, settings, the player's arrival, the seat.
    std::vector<Bytes> told = a.drain();
    ASSERT_EQ(told.size(), 5u);
    EXPECT_EQ(read(told[2]).id(), PACKET_TABLE_SETTINGS);
    EXPECT_EQ(read(told[2]).u8(8), 1);
    EXPECT_EQ(read(told[3]).id(), PACKET_TABLE_PLAYER_JOINED);
    EXPECT_EQ(read(told[3]).text(6, 32), "Bruno");
    EXPECT_EQ(read(told[4]).id(), PACKET_SEAT_CHANGED);
    EXPECT_EQ(read(told[4]).u8(6), 1);
    // The whole list: one table, two players, no password bytes anywhere.
    Bytes list = s.tables().list_packet();
    EXPECT_EQ(read(list).u32(6), 1u);
    EXPECT_EQ(list.size(), 10u + TABLE_ENTRY_SIZE);
    EXPECT_EQ(read(list).u8(10 + 35), 2);
    EXPECT_EQ(std::search(list.begin(), list.end(), std::begin("secret"), std::end("secret") - 1),
              list.end());
}

TEST(ServerTables, SeatsOpenCloseAndTakeAComputer) {
    TablesServer s;
    Player a(s, 0);
    a.create("Solo");
    ASSERT_EQ(a.seated().first, 0);
    a.drain();
    struct s_case {
        const char* what;
        uint16_t id;
        uint8_t open; // 0x7020 only
        uint8_t seat;
        int32_t seat_id; // afterwards
        uint8_t max_players, players;
    };
    const s_case cases[] = {
        {"close an open seat", PACKET_SEAT_OPEN_CLOSE, 0, 2, TABLE_SEAT_CLOSED_ID, 3, 1},
        {"close it again: nothing", PACKET_SEAT_OPEN_CLOSE, 0, 2, TABLE_SEAT_CLOSED_ID, 3, 1},
        {"open a closed seat: a computer", PACKET_SEAT_OPEN_CLOSE, 1, 2, TABLE_SEAT_COMPUTER_ID, 4, 2},
        {"eject the computer: open", PACKET_SEAT_EJECT, 0, 2, TABLE_SEAT_OPEN_ID, 4, 1},
        {"close seat 3", PACKET_SEAT_OPEN_CLOSE, 0, 3, TABLE_SEAT_CLOSED_ID, 3, 1},
        {"the leader's own seat: nothing", PACKET_SEAT_OPEN_CLOSE, 0, 0, 0, 3, 1},
        {"eject oneself: nothing", PACKET_SEAT_EJECT, 0, 0, 0, 3, 1},
    };
    for (const s_case& k : cases) {
        PacketWriter w(k.id);
        w.u16(6, 0);
        if (k.id == PACKET_SEAT_OPEN_CLOSE)
            w.u8(8, k.open).u8(9, k.seat);
        else
            w.u8(8, k.seat);
        a.send(w.finish());
        // The leader's request is always answered on its seat, so that its dialog closes.
        std::optional<Bytes> done = a.expect(PACKET_SEAT_DONE);
        ASSERT_TRUE(done) << k.what;
        EXPECT_EQ(read(*done).u8(6), k.seat) << k.what;
        Bytes rec = record(s, 0);
        const int32_t expected =
            k.seat == 0 ? int32_t(s.tables().table(0)->seats[0].character_id) : k.seat_id;
        EXPECT_EQ(seat_of(rec, 0, k.seat).id, expected) << k.what;
        EXPECT_EQ(rec[36], k.max_players) << k.what;
        EXPECT_EQ(rec[35], k.players) << k.what;
    }
    // The computer as the seat records show it.
    a.send(PacketWriter(PACKET_SEAT_OPEN_CLOSE).u16(6, 0).u8(8, 1).u8(9, 3).finish());
    ASSERT_TRUE(a.expect(PACKET_SEAT_DONE));
    SeatView cpu = seat_of(record(s, 0), 0, 3);
    EXPECT_EQ(cpu.name, "Ordinateur 4");
    EXPECT_EQ(cpu.level, 1);
    EXPECT_EQ(cpu.ready, 1);
    // With a ready computer the leader may start: the match begins on seat 0's colour.
    a.send(PacketWriter(PACKET_MATCH_START).finish());
    std::optional<Bytes> start = a.expect(PACKET_MATCH_START);
    ASSERT_TRUE(start);
    EXPECT_EQ(read(*start).u8(6), 0);
    EXPECT_EQ(read(*start).u32(7), 1u);
    EXPECT_TRUE(s.tables().table(0)->playing);
    EXPECT_EQ(record(s, 0)[343], 1);
    // While it plays the room's requests are ignored (the start's record alone comes); once over, the table
    // waits again and the leader's room is put back in step.
    a.send(PacketWriter(PACKET_SEAT_OPEN_CLOSE).u16(6, 0).u8(8, 0).u8(9, 1).finish());
    EXPECT_EQ(a.drain_ids(), (Ids{PACKET_TABLE_LIST_ENTRY, PACKET_TABLE_CHANGED}));
    s.tables().match_over(s.server->transport(), 0);
    EXPECT_EQ(a.drain_ids(), (Ids{PACKET_TABLE_LIST_ENTRY, PACKET_TABLE_CHANGED, PACKET_TABLE_SETTINGS,
                                  PACKET_SEATS_REFRESH}));
    EXPECT_FALSE(s.tables().table(0)->playing);
    EXPECT_EQ(seat_of(record(s, 0), 0, 1).id, TABLE_SEAT_OPEN_ID);
}

TEST(ServerTables, NonLeaderRequestsChangeNothing) {
    TablesServer s;
    Player a(s, 0), b(s, 1);
    seat_two(a, b);
    const Bytes before = record(s, 0);
    struct s_case {
        const char* what;
        Bytes packet;
        uint16_t answer; // what puts the sender back in step
    };
    const s_case cases[] = {
        {"close a seat", PacketWriter(PACKET_SEAT_OPEN_CLOSE).u16(6, 0).u8(8, 0).u8(9, 2).finish(),
         PACKET_SEAT_REFRESH},
        {"eject the leader", PacketWriter(PACKET_SEAT_EJECT).u16(6, 0).u8(8, 0).finish(),
         PACKET_SEAT_REFRESH},
        {"team mode", PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, 0).u8(7, 1).finish(), PACKET_TABLE_SETTINGS},
        {"stake", PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, 2).u8(7, 0).finish(), PACKET_TABLE_SETTINGS},
        {"start", PacketWriter(PACKET_MATCH_START).finish(), PACKET_MATCH_START},
    };
    for (const s_case& k : cases) {
        b.send(k.packet);
        std::vector<Bytes> got = b.drain();
        ASSERT_EQ(got.size(), 1u) << k.what;
        EXPECT_EQ(read(got[0]).id(), k.answer) << k.what;
        if (k.answer == PACKET_MATCH_START) {
            EXPECT_EQ(read(got[0]).u8(6), TABLE_START_NOT_LEADER);
        }
        if (k.answer == PACKET_TABLE_SETTINGS) {
            EXPECT_EQ(read(got[0]).u8(8), 0) << k.what; // not the leader
        }
        EXPECT_EQ(record(s, 0), before) << k.what;
        EXPECT_TRUE(a.drain().empty()) << k.what;
    }
    // The leader's own settings change is taken, and everyone at the table hears it.
    a.send(PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, 0).u8(7, 1).finish());
    EXPECT_TRUE(a.expect(PACKET_TABLE_CONFIGURE));
    std::optional<Bytes> settings = b.expect(PACKET_TABLE_SETTINGS);
    ASSERT_TRUE(settings);
    EXPECT_EQ(read(*settings).u8(9), 1);
    EXPECT_EQ(read(*settings).u8(12), 2); // seat 1: team 2
}

TEST(ServerTables, StartNeedsPlayersEvenTeamsReadinessAndNoNovice) {
    TablesServer s;
    Player a(s, 0), b(s, 1);
    a.create("Start");
    ASSERT_EQ(a.seated().first, 0);
    auto start = [&] {
        a.send(PacketWriter(PACKET_MATCH_START).finish());
        std::optional<Bytes> r = a.expect(PACKET_MATCH_START);
        return r ? int(read(*r).u8(6)) : -1;
    };
    auto configure = [&](uint8_t option, uint8_t index) {
        a.send(PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, option).u8(7, index).finish());
        EXPECT_TRUE(a.expect(PACKET_TABLE_CONFIGURE));
    };
    EXPECT_EQ(start(), TABLE_START_PLAYERS_MISSING);
    b.join(0);
    ASSERT_EQ(b.seated().first, 0);
    EXPECT_EQ(start(), TABLE_START_NOT_READY);
    b.send(PacketWriter(PACKET_PLAYER_READY).finish());
    ASSERT_TRUE(b.expect(PACKET_SEAT_DONE));
    EXPECT_EQ(seat_of(record(s, 0), 0, 1).ready, 1);
    configure(0, 1); // team mode: seat 0 team 1, seat 1 team 2
    b.send(PacketWriter(PACKET_TABLE_TEAM).u8(6, 1).finish());
    ASSERT_TRUE(b.expect(PACKET_SEAT_DONE));
    EXPECT_EQ(start(), TABLE_START_TEAMS_UNEVEN);
    configure(0, 0);
    configure(2, 0); // cards at stake, and both starting characters are novices
    EXPECT_EQ(start(), TABLE_START_NOVICE);
    configure(2, 1);
    b.drain();
    EXPECT_EQ(start(), 0);
    std::optional<Bytes> b_start = b.expect(PACKET_MATCH_START);
    ASSERT_TRUE(b_start);
    EXPECT_EQ(read(*b_start).u32(7), 2u); // seat 1's colour
    // A playing table takes nobody else.
    Player c(s, 2);
    c.join(0);
    EXPECT_EQ(c.seated().first, TABLE_PLAYING);
}

TEST(ServerTables, LeaderPassesOnAndTheEmptyTableGoes) {
    struct s_case {
        const char* what;
        bool disconnect; // the leader's connection ends instead of leaving
    };
    for (const s_case k : {s_case{"leaves", false}, s_case{"drops", true}}) {
        TablesServer s;
        auto a = std::make_unique<Player>(s, 0);
        Player b(s, 1), c(s, 2), d(s, 3);
        a->create("Relais");
        ASSERT_EQ(a->seated().first, 0);
        c.join(0); // seat 1, before Bruno: Chloe has sat the longest after Alice
        ASSERT_EQ(c.seated().first, 0);
        b.join(0);
        ASSERT_EQ(b.seated().first, 0);
        b.drain();
        c.drain();
        if (k.disconnect) {
            a.reset();
        } else {
            a->send(PacketWriter(PACKET_TABLE_LEAVE).finish());
            std::optional<Bytes> left = a->expect(PACKET_TABLE_LEFT);
            ASSERT_TRUE(left) << k.what;
            EXPECT_EQ(read(*left).u8(6), TABLE_LEFT_DONE) << k.what;
        }
        // Chloe leads now and is told so; everybody hears of Alice's departure.
        EXPECT_EQ(c.drain_ids(), (Ids{PACKET_TABLE_LIST_ENTRY, PACKET_TABLE_CHANGED, PACKET_TABLE_SETTINGS,
                                      PACKET_TABLE_PLAYER_LEFT, PACKET_SEATS_REFRESH}))
            << k.what;
        EXPECT_EQ(s.tables().table(0)->leader, 1) << k.what;
        EXPECT_EQ(record(s, 0)[342], 1) << k.what;
        b.send(PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, 1).u8(7, 4).finish());
        std::optional<Bytes> refused = b.expect(PACKET_TABLE_SETTINGS);
        ASSERT_TRUE(refused);
        EXPECT_EQ(read(*refused).u8(10), 1) << k.what; // unchanged
        for (Player* p : {&c, &b}) {
            p->send(PacketWriter(PACKET_TABLE_LEAVE).finish());
            ASSERT_TRUE(p->expect(PACKET_TABLE_LEFT)) << k.what;
        }
        // The last one out: the lobby is told the table is gone.
        std::optional<Bytes> removed = d.expect(PACKET_TABLE_LIST_REMOVE);
        ASSERT_TRUE(removed) << k.what;
        EXPECT_EQ(read(*removed).u16(6), 0) << k.what;
        EXPECT_TRUE(d.expect(PACKET_TABLE_CHANGED)) << k.what;
        EXPECT_EQ(s.tables().table_count(), 0u) << k.what;
    }
}

// The lobby redraws a tile from its record when the notice comes, so every change sends the record
// first: 0x2401 right before each 0x7001 (0x2402 before the one of a removal), for the same table.
TEST(ServerTables, EveryChangeReachesTheLobbyRecordFirst) {
    TablesServer s;
    Player a(s, 0), b(s, 1), lobby(s, 2);
    seat_two(a, b);
    lobby.drain();
    struct Step {
        const char* what;
        Player* who;
        Bytes packet;
        uint16_t record; // the packet that must come just before the notice
    } steps[] = {
        {"a seat closed", &a, PacketWriter(PACKET_SEAT_OPEN_CLOSE).u16(6, 0).u8(8, 0).u8(9, 2).finish(),
         PACKET_TABLE_LIST_ENTRY},
        {"a computer seated", &a, PacketWriter(PACKET_SEAT_OPEN_CLOSE).u16(6, 0).u8(8, 1).u8(9, 2).finish(),
         PACKET_TABLE_LIST_ENTRY},
        {"the turn time", &a, PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, 1).u8(7, 3).finish(),
         PACKET_TABLE_LIST_ENTRY},
        {"team mode", &a, PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, 0).u8(7, 1).finish(),
         PACKET_TABLE_LIST_ENTRY},
        {"a team chosen", &b, PacketWriter(PACKET_TABLE_TEAM).u8(6, 1).finish(), PACKET_TABLE_LIST_ENTRY},
        {"ready", &b, PacketWriter(PACKET_PLAYER_READY).finish(), PACKET_TABLE_LIST_ENTRY},
        {"the leader leaves", &a, PacketWriter(PACKET_TABLE_LEAVE).finish(), PACKET_TABLE_LIST_ENTRY},
        // Bruno is the last player: the computer alone does not keep the table.
        {"the last player leaves", &b, PacketWriter(PACKET_TABLE_LEAVE).finish(), PACKET_TABLE_LIST_REMOVE},
    };
    for (const Step& k : steps) {
        k.who->send(k.packet);
        std::vector<Bytes> got = lobby.drain();
        size_t notices = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (read(got[i]).id() != PACKET_TABLE_CHANGED) continue;
            ++notices;
            ASSERT_GT(i, 0u) << k.what;
            EXPECT_EQ(read(got[i - 1]).id(), k.record) << k.what;
            EXPECT_EQ(read(got[i - 1]).u16(6), read(got[i]).u16(6)) << k.what << ": the same table";
        }
        EXPECT_GE(notices, 1u) << k.what;
        a.drain();
        b.drain();
    }
    EXPECT_EQ(s.tables().table_count(), 0u);
}

TEST(ServerTables, EjectionTakesThePlayerOut) {
    TablesServer s;
    Player a(s, 0), b(s, 1);
    seat_two(a, b);
    a.send(PacketWriter(PACKET_SEAT_EJECT).u16(6, 0).u8(8, 1).finish());
    std::optional<Bytes> left = b.expect(PACKET_TABLE_LEFT);
    ASSERT_TRUE(left);
    EXPECT_EQ(read(*left).u8(6), TABLE_LEFT_EJECTED);
    std::optional<Bytes> notice = a.expect(PACKET_TABLE_PLAYER_LEFT);
    ASSERT_TRUE(notice);
    EXPECT_EQ(read(*notice).text(6, 32), "Bruno");
    EXPECT_EQ(read(*notice).u8(38), 1);
    std::optional<Bytes> done = a.expect(PACKET_SEAT_DONE);
    ASSERT_TRUE(done);
    EXPECT_EQ(read(*done).u8(6), 1);
    EXPECT_EQ(seat_of(record(s, 0), 0, 1).id, TABLE_SEAT_OPEN_ID);
    // Ejected, Bruno is no longer at the table.
    b.say(PACKET_TABLE_SAY, "toujours là ?");
    EXPECT_TRUE(a.drain().empty());
}

TEST(ServerTables, ChatReachesTheTableAndWhispersTheirTarget) {
    TablesLimits limits;
    limits.chat_burst = 4;
    TablesServer s(limits);
    Player a(s, 0), b(s, 1), c(s, 2), d(s, 3);
    seat_two(a, b);
    c.join(0);
    ASSERT_EQ(c.seated().first, 0);
    a.drain();
    b.drain();
    c.drain();
    d.drain();
    a.say(PACKET_TABLE_SAY, "Bonjour à tous");
    for (Player* p : {&b, &c}) {
        std::optional<Bytes> said = p->expect(PACKET_TABLE_SAY);
        ASSERT_TRUE(said);
        EXPECT_EQ(read(*said).text(6, 32), "Alice");
        EXPECT_EQ(read(*said).text(38, 100), "Bonjour à tous");
    }
    EXPECT_TRUE(a.drain().empty()); // the sender echoes its own line
    EXPECT_TRUE(d.drain().empty()); // not at the table
    b.say(PACKET_TABLE_EMOTE, "salue");
    std::optional<Bytes> emote = a.expect(PACKET_TABLE_EMOTE);
    ASSERT_TRUE(emote);
    EXPECT_EQ(read(*emote).text(6, 32), "Bruno");
    c.drain();
    // A whisper reaches its target only (letter case ignored), or says why not.
    b.whisper("aLiCe", "psst");
    std::optional<Bytes> w = a.expect(PACKET_TABLE_WHISPER);
    ASSERT_TRUE(w);
    EXPECT_EQ(read(*w).text(6, 32), "Bruno");
    EXPECT_EQ(read(*w).text(38, 100), "psst");
    EXPECT_TRUE(c.drain().empty());
    for (auto [to, code] :
         {std::pair{"David", TABLE_CHAT_NOT_HERE}, std::pair{"Personne", TABLE_CHAT_UNKNOWN}}) {
        b.whisper(to, "hé");
        std::optional<Bytes> e = b.expect(PACKET_TABLE_CHAT_ERROR);
        ASSERT_TRUE(e) << to;
        EXPECT_EQ(read(*e).u32(6), uint32_t(code)) << to;
    }
    EXPECT_TRUE(d.drain().empty());
    // Past the length or with control bytes: not delivered. Both lines spend Chloe's chat budget of 4,
    // so two of the next four pass, and more once time has passed.
    c.say(PACKET_TABLE_SAY, std::string(129, 'x'));
    c.say(PACKET_TABLE_SAY, "\x02rouge");
    EXPECT_TRUE(a.drain().empty());
    for (int i = 0; i < 4; ++i)
        c.say(PACKET_TABLE_SAY, "ligne " + std::to_string(i));
    size_t heard = 0;
    for (const Bytes& p : a.drain())
        heard += read(p).id() == PACKET_TABLE_SAY;
    EXPECT_EQ(heard, 2u);
    s.now_ms += 60'000;
    c.say(PACKET_TABLE_SAY, "encore");
    EXPECT_TRUE(a.expect(PACKET_TABLE_SAY));
}

// The room asks for its seats' avatars as it opens and as seats change: those requests have a budget
// of their own and leave the table requests theirs.
TEST(ServerTables, AvatarRequestsSpendABudgetOfTheirOwn) {
    TablesLimits limits;
    limits.request_burst = 2;
    limits.avatar_burst = 4;
    TablesServer s(limits);
    Player a(s, 0);
    a.create("Avatars"); // one table request
    ASSERT_EQ(a.seated().first, 0);
    a.drain();
    for (int i = 0; i < 6; ++i)
        a.send(PacketWriter(PACKET_SEAT_AVATAR_REQUEST).u16(6, 0).u8(8, uint8_t(i % 4)).finish());
    size_t answers = 0;
    for (const Bytes& p : a.drain())
        answers += read(p).id() == PACKET_SEAT_AVATAR;
    EXPECT_EQ(answers, 4u) << "past the avatar budget, requests are dropped";
    a.send(PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, 1).u8(7, 2).finish());
    EXPECT_TRUE(a.expect(PACKET_TABLE_CONFIGURE)) << "the table request still has its budget";
}

TEST(ServerTables, OutOfTurnPacketsAndLimits) {
    TablesLimits limits;
    limits.max_tables = 1;
    limits.request_burst = 100;
    TablesServer s(limits);
    Player a(s, 0), b(s, 1);
    // Not at a table: leaving is answered, the room's requests and chat are ignored.
    b.send(PacketWriter(PACKET_TABLE_LEAVE).finish());
    std::optional<Bytes> left = b.expect(PACKET_TABLE_LEFT);
    ASSERT_TRUE(left);
    EXPECT_EQ(read(*left).u8(6), TABLE_LEFT_NOT_SEATED);
    for (uint16_t id : {PACKET_SEAT_OPEN_CLOSE, PACKET_SEAT_EJECT, PACKET_TABLE_CONFIGURE, PACKET_TABLE_TEAM,
                        PACKET_MATCH_START, PACKET_PLAYER_READY, PACKET_TABLE_SAY, PACKET_TABLE_WHISPER})
        b.send(PacketWriter(id).size(40).finish());
    EXPECT_TRUE(b.drain().empty());
    // A table that does not exist has no seat to take.
    b.join(7);
    EXPECT_EQ(b.seated().first, TABLE_FULL);
    // The table limit, then joining or creating twice.
    a.create("   "); // a blank name takes the form's default
    ASSERT_EQ(a.seated().first, 0);
    EXPECT_EQ(s.tables().table(0)->name, "Velmora !");
    b.create("Deux");
    EXPECT_EQ(b.seated().first, TABLE_LIMIT_REACHED);
    a.join(0);
    EXPECT_EQ(a.seated().first, TABLE_ALREADY_SEATED);
    a.create("Encore");
    EXPECT_EQ(a.seated().first, TABLE_ALREADY_SEATED);
    b.join(0);
    EXPECT_EQ(b.seated().first, 0);
    b.join(0);
    EXPECT_EQ(b.seated().first, TABLE_ALREADY_SEATED);
    EXPECT_EQ(s.tables().table(0)->taken(), 2);
    // What the client cannot send ends the connection: a name past the form's limit or with control
    // bytes, or a table packet before a character is chosen.
    struct s_case {
        const char* what;
        bool choose;
        std::string name;
    };
    const s_case cases[] = {
        {"name of 21 bytes", true, std::string(21, 'n')},
        {"name with a colour byte", true, "a\x03z"},
        {"before the choice", false, "Table"},
    };
    for (const s_case& k : cases) {
        Player c(s, 2, k.choose);
        c.create(k.name);
        EXPECT_TRUE(c.ends()) << k.what;
    }
}

} // namespace
