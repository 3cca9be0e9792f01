// The chat area against a real VLMServer in process, driven by raw wire clients on loopback and a
// manual clock: the player's data on entering, the channels, absence, presence, moderator commands,
// the flood limit, game announcements; then the admin command that sets an access level.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chat/chat.h"
#include "chat/player_data.h"
#include "common/wire/scrambler.h"
#include "log.h"
#include "login/characters.h"
#include "login/login.h"
#include "net/packet.h"
#include "server.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

using Bytes = std::vector<uint8_t>;

// [SECTION] fixture

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vlm_chat_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() { fs::remove_all(path); }
};

struct ChatServer {
    TempDir dir;
    int64_t now_ms = 1'000'000;
    std::unique_ptr<Server> server;
    ChatServer() {
        log_set_level(LogLevel::Warning);
        start();
    }
    ~ChatServer() { server->shutdown(); }
    void start() {
        ServerConfig c;
        c.http_port = 0;
        c.game_port = 0;
        c.data_dir = (dir.path / "data").string();
        c.demo_account = "demo";
        c.demo_password = "demo-pass";
        c.welcome = "Bonjour à tous !\\nDeuxième ligne.";
        server = std::make_unique<Server>(c);
        server->set_clock([this] { return now_ms; });
        std::string error;
        EXPECT_TRUE(server->start(error)) << error;
    }
    // A new server on the same data folder, as after a stop and a start.
    void restart() {
        server->shutdown();
        server.reset();
        start();
    }
    Store& store() { return server->store(); }
    void step() { server->step(2); }
    // An account "<name>-acc" (password "secret") with one character `name` at `level`, holding the
    // starting kit or `cards` cards of it.
    void add_player(const std::string& name, uint8_t level, size_t cards = 10) {
        CharacterKit kit = starter_kit();
        kit.cards.resize(cards);
        ASSERT_EQ(store().create_account_with_character(name + "-acc", "secret", name, kit),
                  StoreResult::Done);
        ASSERT_EQ(store().set_access_level(name, level), StoreResult::Done);
    }
};

PacketReader read(const Bytes& p) {
    return PacketReader(p.data(), uint32_t(p.size()));
}

// A raw game client that logs in, chooses a character and asks for its data.
struct Player {
    ChatServer& s;
    int fd = -1;
    Bytes in;
    bool closed = false;
    std::vector<Bytes> data; // the packets answering PACKET_PLAYER_DATA, the final one included

    explicit Player(ChatServer& server) : s(server) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(s.server->game_port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~Player() {
        if (fd >= 0) close(fd);
    }
    void send(const Bytes& packet) {
        EXPECT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(packet.size()));
    }
    void hang_up() {
        close(fd);
        fd = -1;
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
    // Presence news that arrives whenever players come and go.
    static bool presence(uint16_t id) { return id == PACKET_PLAYER_LIST || id == PACKET_PLAYER_JOINED; }
    // The next packet of id `id`, passing the others (the tests that mind them use others()).
    std::optional<Bytes> next_of(uint16_t id) {
        while (std::optional<Bytes> p = next())
            if (read(*p).id() == id) return p;
        return std::nullopt;
    }
    // The packets other than presence news that arrive within a few steps.
    std::vector<uint16_t> others(int steps = 30) {
        std::vector<uint16_t> ids;
        for (int i = 0; i < steps; ++i) {
            s.step();
            receive();
            while (std::optional<Bytes> p = take())
                if (!presence(read(*p).id())) ids.push_back(read(*p).id());
        }
        return ids;
    }
    // Whether the server ends the connection.
    bool ends() {
        while (!closed && next())
            ;
        return closed;
    }
    // Handshake, login and choice of the character in `slot`; true when chosen.
    bool choose(const std::string& identifier, const std::string& password, uint8_t slot = 1) {
        std::optional<Bytes> challenge = next();
        if (!challenge) return false;
        std::string answer =
            wire_scramble(std::string(challenge->begin() + 6, challenge->end()), wire_default_key());
        send(PacketWriter(PACKET_CHALLENGE_ANSWER)
                 .text(6, answer)
                 .size(16)
                 .u16(16, LOGIN_PROTOCOL_VERSION)
                 .finish());
        if (!next()) return false;
        send(PacketWriter(PACKET_LOGIN).text(6, identifier).text(38, password).size(70).finish());
        std::optional<Bytes> accepted = next();
        if (!accepted || read(*accepted).id() != PACKET_LOGIN_ACCEPTED) return false;
        send(PacketWriter(PACKET_CHARACTER_LIST).finish());
        if (!next()) return false;
        send(PacketWriter(PACKET_CHARACTER_CHOICE).u8(6, slot).finish());
        std::optional<Bytes> chosen = next();
        return chosen && read(*chosen).u8(6) == slot;
    }
    // Asks for the data and keeps it; true when it ends with PACKET_PLAYER_DATA.
    bool enter() {
        send(PacketWriter(PACKET_PLAYER_DATA).finish());
        while (std::optional<Bytes> p = next()) {
            data.push_back(*p);
            if (read(*p).id() == PACKET_PLAYER_DATA) return true;
        }
        return false;
    }
    bool join(const std::string& identifier, const std::string& password, uint8_t slot = 1) {
        return choose(identifier, password, slot) && enter();
    }
    // A request with a name field at `name_at` (32 bytes) and a trailing text at `text_at`.
    void request(uint16_t id, const std::string& name, const std::string& text, uint32_t name_at = 6,
                 uint32_t text_at = 38) {
        PacketWriter p(id);
        if (!name.empty()) p.size(name_at + 32).text(name_at, name);
        send(p.text(text_at, text).finish());
    }
    void say(uint16_t id, const std::string& text) { send(PacketWriter(id).text(6, text).finish()); }
    uint32_t refusal() {
        std::optional<Bytes> p = next_of(PACKET_COMMAND_REFUSED);
        return p ? read(*p).u32(6) : 0xFFFFFFFF;
    }
};

struct Names {
    std::vector<std::string> names;
    std::vector<uint8_t> away, levels;
};

Names list_of(const Bytes& p) {
    Names n;
    PacketReader r = read(p);
    for (uint32_t i = 0; i < r.u32(6); ++i) {
        uint32_t e = 10 + CHAT_PLAYER_ENTRY * i;
        n.names.push_back(r.text(e, 32));
        n.levels.push_back(r.u8(e + 32));
        n.away.push_back(r.u8(e + 38));
    }
    return n;
}

// [SECTION] the player's data

TEST(ServerChat, DataOnEnteringHasEveryPacketInOrderWithItsLayout) {
    ChatServer s;
    Player a(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    const uint16_t order[] = {PACKET_CHARACTER_STATS, PACKET_PLAYER_CARDS,   PACKET_PLAYER_SKILLS,
                              PACKET_PLAYER_ITEMS,    PACKET_SHOP_CATALOGUE, PACKET_TABLE_LIST,
                              PACKET_PLAYER_LIST,     PACKET_WELCOME,        PACKET_PLAYER_DATA};
    ASSERT_EQ(a.data.size(), std::size(order));
    for (size_t i = 0; i < a.data.size(); ++i)
        EXPECT_EQ(read(a.data[i]).id(), order[i]) << i;
    std::optional<CharacterInfo> c = s.store().find_character("Aldric");
    ASSERT_TRUE(c);
    PacketReader stats = read(a.data[0]);
    EXPECT_EQ(stats.length(), 25u);
    EXPECT_EQ(stats.u8(6), c->level);
    EXPECT_EQ(stats.u32(9), 1500u);

    std::vector<CardCopy> cards = s.store().cards(c->id);
    PacketReader p = read(a.data[1]);
    ASSERT_EQ(p.u32(6), 10u);
    EXPECT_EQ(p.length(), 10u + 10 * PLAYER_CARD_ENTRY);
    const uint32_t last = 10 + 9 * PLAYER_CARD_ENTRY;
    EXPECT_EQ(p.u32(last), cards[9].uid);
    EXPECT_EQ(p.u8(last + 4), cards[9].card_number);
    EXPECT_EQ(p.u16(last + 10), cards[9].progress_max);
    EXPECT_EQ(p.bytes(last + 13, 4), Bytes(cards[9].stats.begin(), cards[9].stats.end()));
    EXPECT_EQ(p.bytes(last + 18, 8), Bytes(cards[9].arrows.begin(), cards[9].arrows.end()));

    PacketReader k = read(a.data[2]);
    ASSERT_EQ(k.u32(6), 2u);
    EXPECT_EQ(k.length(), 14u + 2 * PLAYER_SKILL_ENTRY);
    EXPECT_EQ(k.bytes(10, 4), (Bytes{2, 2, 1, 1}));
    EXPECT_EQ(k.u16(14 + PLAYER_SKILL_ENTRY), 112);
    EXPECT_EQ(k.u16(14 + PLAYER_SKILL_ENTRY + 5), 20); // points needed

    // Inventory: item 101, three of them, sold back at 75; catalogue: the three card packs (315 first),
    // then 17 articles, 101 first at 150.
    PacketReader items = read(a.data[3]), shop = read(a.data[4]);
    ASSERT_EQ(items.u32(6), 3u);
    EXPECT_EQ(items.length(), 10u + 3 * PLAYER_ITEM_ENTRY);
    EXPECT_EQ(items.u16(10), 101);
    EXPECT_EQ(items.u8(12), 3);
    EXPECT_EQ(items.u32(17), 75u);
    ASSERT_EQ(shop.u32(6), 20u);
    EXPECT_EQ(shop.u16(10), 315);
    const uint32_t first_item = 10 + 3 * PLAYER_ITEM_ENTRY;
    EXPECT_EQ(shop.u16(first_item), 101);
    EXPECT_EQ(shop.u32(first_item + 3), 150u);
    EXPECT_EQ(shop.u32(first_item + 7), 75u);

    EXPECT_EQ(read(a.data[5]).length(), 10u); // no tables
    EXPECT_EQ(read(a.data[5]).u32(6), 0u);
    EXPECT_EQ(list_of(a.data[6]).names, std::vector<std::string>{"Aldric"});
    PacketReader w = read(a.data[7]);
    const std::string welcome = "Bonjour \xE0 tous !\nDeuxi\xE8me ligne.";
    EXPECT_EQ(w.u32(6), welcome.size());
    EXPECT_EQ(w.length(), 10 + welcome.size());
    EXPECT_EQ(w.text(10, w.u32(6)), welcome);
    EXPECT_EQ(read(a.data[8]).length(), 6u);
}

TEST(ServerChat, RequestsOutOfTurnEndTheConnection) {
    ChatServer s;
    struct Case {
        const char* what;
        bool choose, enter;
        uint16_t id;
    } cases[] = {
        {"data before the character choice", false, false, PACKET_PLAYER_DATA},
        {"a message before the data", true, false, PACKET_GENERAL_SAY},
        {"the data twice", true, true, PACKET_PLAYER_DATA},
    };
    for (const Case& k : cases) {
        Player a(s);
        if (k.choose) {
            ASSERT_TRUE(a.choose("demo", "demo-pass")) << k.what;
        } else {
            ASSERT_TRUE(a.next()) << k.what; // the challenge
        }
        if (k.enter) {
            ASSERT_TRUE(a.enter()) << k.what;
        }
        a.say(k.id, "hello");
        EXPECT_TRUE(a.ends()) << k.what;
    }
}

// [SECTION] channels, absence, presence

TEST(ServerChat, EnteringPlayersGetTheNewestGeneralLinesInOrderAlsoAfterARestart) {
    ChatServer s;
    s.add_player("Bob", 0);
    s.add_player("Carla", 0);
    {
        Player a(s);
        ASSERT_TRUE(a.join("demo", "demo-pass"));
        for (int i = 0; i < 25; ++i) {
            s.now_ms += CHAT_FLOOD_REFILL_MS; // within the flood limit
            a.say(i % 5 == 4 ? PACKET_GENERAL_EMOTE : PACKET_GENERAL_SAY, "ligne " + std::to_string(i));
            EXPECT_TRUE(a.others(3).empty()) << i; // nothing refused (the message arrives at its time)
        }
    }
    std::vector<std::string> expected;
    for (int i = 5; i < 25; ++i)
        expected.push_back(std::string(i % 5 == 4 ? "*" : ":") + "Aldric ligne " + std::to_string(i));
    auto history = [&](const std::string& account) {
        Player p(s);
        std::vector<std::string> lines;
        if (!p.join(account, "secret")) return lines;
        for (int i = 0; i < 30; ++i) {
            s.step();
            p.receive();
            while (std::optional<Bytes> packet = p.take()) {
                PacketReader r = read(*packet);
                if (r.id() == PACKET_GENERAL_SAY || r.id() == PACKET_GENERAL_EMOTE)
                    lines.push_back(std::string(r.id() == PACKET_GENERAL_EMOTE ? "*" : ":") + r.text(6, 32) +
                                    " " + r.text(38, r.length() - 38));
            }
        }
        return lines;
    };
    EXPECT_EQ(history("Bob-acc"), expected);
    s.restart();
    EXPECT_EQ(history("Carla-acc"), expected);
    EXPECT_EQ(s.store().chat_history(100).size(), CHAT_HISTORY_LINES); // the store keeps no more
}

TEST(ServerChat, MessagesReachTheOthersWithTheSessionsNameAndNotTheAuthor) {
    ChatServer s;
    s.add_player("Bob", 0);
    s.add_player("Modo", 1);
    s.add_player("Garde", 2);
    Player a(s), b(s), m(s), g(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    ASSERT_TRUE(m.join("Modo-acc", "secret"));
    ASSERT_TRUE(g.join("Garde-acc", "secret"));
    for (Player* p : {&a, &b, &m, &g})
        p->others();
    struct Case {
        Player& from;
        const char* author;
        uint16_t id;
        std::vector<Player*> to, not_to;
    } cases[] = {
        {a, "Aldric", PACKET_GENERAL_SAY, {&b, &m, &g}, {&a}},
        {a, "Aldric", PACKET_GENERAL_EMOTE, {&b, &m, &g}, {&a}},
        {m, "Modo", PACKET_MODERATOR_SAY, {&g}, {&a, &b, &m}},
        {g, "Garde", PACKET_MODERATOR_EMOTE, {&m}, {&a, &b, &g}},
    };
    for (const Case& k : cases) {
        s.now_ms += 1000;
        // Control bytes that would colour or break the others' lines.
        k.from.say(k.id, "Salut\x02 \x0A tous");
        for (Player* p : k.to) {
            std::optional<Bytes> got = p->next_of(k.id);
            ASSERT_TRUE(got) << std::hex << k.id;
            EXPECT_EQ(read(*got).text(6, 32), k.author);
            EXPECT_EQ(read(*got).text(38, 250), "Salut    tous");
        }
        for (Player* p : k.not_to)
            EXPECT_TRUE(p->others().empty()) << std::hex << k.id; // no echo, no leak
    }
    // A long message is cut to what the client can type.
    a.say(PACKET_GENERAL_SAY, std::string(400, 'x'));
    std::optional<Bytes> got = b.next_of(PACKET_GENERAL_SAY);
    ASSERT_TRUE(got);
    EXPECT_EQ(read(*got).text(38, 400).size(), CHAT_TEXT_MAX);
}

TEST(ServerChat, PrivateMessagesFindTheCorrespondentAndTellWhenAway) {
    ChatServer s;
    s.add_player("Bob", 0);
    Player a(s), b(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    // The correspondent's field names the other player; the sender is read from the session.
    a.request(PACKET_PRIVATE_SAY, "bOB", "coucou");
    std::optional<Bytes> got = b.next_of(PACKET_PRIVATE_SAY);
    ASSERT_TRUE(got);
    EXPECT_EQ(read(*got).text(6, 32), "Aldric");
    EXPECT_EQ(read(*got).text(38, 100), "coucou");
    EXPECT_TRUE(a.others().empty());

    a.request(PACKET_PRIVATE_SAY, "Nobody", "coucou");
    EXPECT_EQ(a.refusal(), CHAT_NOT_CONNECTED);

    b.say(PACKET_PLAYER_AWAY, "au repas");
    ASSERT_TRUE(b.next_of(PACKET_SELF_AWAY));
    a.request(PACKET_PRIVATE_EMOTE, "BOB", "sourit");
    ASSERT_TRUE(b.next_of(PACKET_PRIVATE_EMOTE));
    std::optional<Bytes> away = a.next_of(PACKET_PRIVATE_AWAY);
    ASSERT_TRUE(away);
    EXPECT_EQ(read(*away).length(), 295u);
    EXPECT_EQ(read(*away).u8(6), 1);
    EXPECT_EQ(read(*away).text(7, 32), "Bob");
    EXPECT_EQ(read(*away).text(39, 256), "au repas");
}

TEST(ServerChat, AbsenceGoesAwayChangesTheReasonAndComesBack) {
    ChatServer s;
    s.add_player("Bob", 0);
    Player a(s), b(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    struct Case {
        std::optional<std::string> reason; // nothing: payload 0
        uint16_t to_self, to_others;
        uint8_t flag;
        bool away_after;
    } cases[] = {
        {std::nullopt, PACKET_SELF_AWAY, PACKET_PLAYER_AWAY, 0, true},
        {"au repas", PACKET_SELF_AWAY_REASON, PACKET_PLAYER_AWAY_REASON, 1, true},
        {"", PACKET_SELF_BACK, PACKET_PLAYER_BACK, 0, false},
        {"au repas", PACKET_SELF_AWAY, PACKET_PLAYER_AWAY, 1, true},
        {std::nullopt, PACKET_SELF_BACK, PACKET_PLAYER_BACK, 0, false},
        {"", PACKET_SELF_AWAY, PACKET_PLAYER_AWAY, 0, true},
    };
    for (const Case& k : cases) {
        s.now_ms += 1000;
        if (k.reason)
            b.say(PACKET_PLAYER_AWAY, *k.reason);
        else
            b.send(PacketWriter(PACKET_PLAYER_AWAY).finish());
        std::optional<Bytes> self = b.next_of(k.to_self);
        ASSERT_TRUE(self);
        EXPECT_EQ(read(*self).length(), 6u);
        std::optional<Bytes> told = a.next_of(k.to_others);
        ASSERT_TRUE(told);
        PacketReader r = read(*told);
        if (k.to_others == PACKET_PLAYER_AWAY) {
            EXPECT_EQ(r.u8(6), k.flag);
            EXPECT_EQ(r.text(7, 32), "Bob");
            EXPECT_EQ(r.text(39, 256), k.flag ? "au repas" : "");
        } else if (k.to_others == PACKET_PLAYER_AWAY_REASON) {
            EXPECT_EQ(r.text(6, 32), "Bob");
            EXPECT_EQ(r.text(38, 256), "au repas");
        } else {
            EXPECT_EQ(r.text(6, 32), "Bob");
        }
        // The list the others get next shows the flag.
        if (k.to_others != PACKET_PLAYER_AWAY_REASON) {
            std::optional<Bytes> list = a.next_of(PACKET_PLAYER_LIST);
            ASSERT_TRUE(list);
            EXPECT_EQ(list_of(*list).away[1], k.away_after ? 1 : 0);
        }
    }
}

TEST(ServerChat, JoinsAndLeavesAreToldWithOneListPerStep) {
    ChatServer s;
    s.add_player("Bob", 0);
    s.add_player("Carl", 0);
    s.add_player("Dan", 0);
    Player a(s), b(s), c(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.choose("Bob-acc", "secret"));
    ASSERT_TRUE(c.choose("Carl-acc", "secret"));
    a.others(); // a's own list
    // Two arrivals in one step: two announcements, one list holding both.
    b.send(PacketWriter(PACKET_PLAYER_DATA).finish());
    c.send(PacketWriter(PACKET_PLAYER_DATA).finish());
    std::vector<Bytes> seen;
    for (int i = 0; i < 40; ++i) {
        s.step();
        a.receive();
        while (std::optional<Bytes> p = a.take())
            seen.push_back(*p);
    }
    std::vector<std::string> joined;
    size_t lists = 0;
    for (const Bytes& p : seen) {
        if (read(p).id() == PACKET_PLAYER_JOINED) joined.push_back(read(p).text(6, 32));
        if (read(p).id() == PACKET_PLAYER_LIST) {
            ++lists;
            EXPECT_EQ(list_of(p).names, (std::vector<std::string>{"Aldric", "Bob", "Carl"}));
        }
    }
    EXPECT_EQ(joined.size(), 2u);
    EXPECT_EQ(lists, 1u);

    // Leaving: hanging up, or staying silent past the idle timeout (latency).
    b.hang_up();
    std::optional<Bytes> left = a.next_of(PACKET_PLAYER_LEFT);
    ASSERT_TRUE(left);
    EXPECT_EQ(read(*left).text(6, 32), "Bob");
    std::optional<Bytes> list = a.next_of(PACKET_PLAYER_LIST);
    ASSERT_TRUE(list);
    EXPECT_EQ(list_of(*list).names, (std::vector<std::string>{"Aldric", "Carl"}));
    a.send(PacketWriter(PACKET_KEEPALIVE).finish());
    s.now_ms += (s.server->config().idle_timeout + 1) * 1000;
    std::optional<Bytes> lagged = a.next_of(PACKET_PLAYER_LAGGED_OUT);
    ASSERT_TRUE(lagged);
    EXPECT_EQ(read(*lagged).text(6, 32), "Carl");
}

TEST(ServerChat, PlayerInformationAndAvatar) {
    ChatServer s;
    s.add_player("Bob", 0);
    Player a(s), b(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    b.say(PACKET_PLAYER_AWAY, "dodo");
    ASSERT_TRUE(b.next_of(PACKET_SELF_AWAY));
    std::optional<CharacterInfo> aldric = s.store().find_character("Aldric");
    ASSERT_TRUE(aldric);
    b.request(PACKET_PLAYER_INFO, "aldric", "");
    std::optional<Bytes> info = b.next_of(PACKET_PLAYER_INFO);
    ASSERT_TRUE(info);
    PacketReader r = read(*info);
    EXPECT_EQ(r.length(), 352u);
    EXPECT_EQ(r.text(6, 32), "Aldric");
    EXPECT_EQ(r.u32(47), 1500u);
    EXPECT_EQ(r.u16(51), 10);
    EXPECT_EQ(r.u32(59), aldric->avatar_number);
    EXPECT_EQ(r.text(63, 32), aldric->avatar_key);
    EXPECT_EQ(r.u8(41), 0);
    a.request(PACKET_PLAYER_INFO, "BOB", "");
    info = a.next_of(PACKET_PLAYER_INFO);
    ASSERT_TRUE(info);
    EXPECT_EQ(read(*info).u8(41), 1);
    EXPECT_EQ(read(*info).u8(95), 1);
    EXPECT_EQ(read(*info).text(96, 256), "dodo");
    a.request(PACKET_PLAYER_INFO, "Nobody", "");
    EXPECT_EQ(a.refusal(), CHAT_NOT_CONNECTED);

    b.send(PacketWriter(PACKET_PLAYER_AVATAR).u32(6, aldric->avatar_number).finish());
    std::optional<Bytes> avatar = b.next_of(PACKET_PLAYER_AVATAR);
    ASSERT_TRUE(avatar);
    std::optional<Avatar> stored = s.store().avatar(aldric->avatar_number);
    ASSERT_TRUE(stored);
    EXPECT_EQ(read(*avatar).u8(7), 1);
    EXPECT_EQ(read(*avatar).u32(8), aldric->avatar_number);
    EXPECT_EQ(read(*avatar).u32(12), stored->data.size());
    EXPECT_EQ(read(*avatar).length(), 48 + stored->data.size());
}

// [SECTION] moderator commands

Bytes kick(const std::string& name, const std::string& reason) {
    PacketWriter p(PACKET_KICK);
    p.u8(6, reason.empty() ? 0 : 1).size(39).text(7, name);
    if (!reason.empty()) p.text(39, reason);
    return p.finish();
}

Bytes ban(uint16_t id, const std::string& name, bool account, const std::string& reason = "") {
    PacketWriter p(id);
    p.size(39).text(6, name).u8(38, account ? 1 : 0);
    if (id == PACKET_BAN_ADD) p.text(39, reason);
    return p.finish();
}

Bytes named(uint16_t id, const std::string& name) {
    return PacketWriter(id).size(38).text(6, name).finish();
}

TEST(ServerChat, APlainPlayersModeratorCommandsAreRefusedAndNothingIsRelayed) {
    ChatServer s;
    s.add_player("Bob", 0);
    Player a(s), b(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    const Bytes requests[] = {
        kick("Bob", "ouste"),
        PacketWriter(PACKET_ANNOUNCE).text(6, "annonce").finish(),
        named(PACKET_CREATION_INFO, "Bob"),
        ban(PACKET_BAN_ADD, "Bob", true, "spam"),
        ban(PACKET_BAN_REMOVE, "Bob", false),
        named(PACKET_NEW_DECK, "Bob"),
        PacketWriter(PACKET_MODERATOR_SAY).text(6, "psst").finish(),
    };
    for (const Bytes& r : requests) {
        s.now_ms += 1000;
        a.send(r);
        EXPECT_EQ(a.refusal(), CHAT_NO_RIGHT) << std::hex << read(r).id();
    }
    EXPECT_TRUE(b.others().empty());
    std::optional<AccountInfo> bob = s.store().find_account("Bob-acc");
    ASSERT_TRUE(bob);
    EXPECT_FALSE(bob->banned);
}

TEST(ServerChat, ModeratorKicksAndAnnounces) {
    ChatServer s;
    s.add_player("Bob", 0);
    s.add_player("Modo", 1);
    s.add_player("Garde", 2);
    Player a(s), b(s), m(s), g(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    ASSERT_TRUE(m.join("Modo-acc", "secret"));
    ASSERT_TRUE(g.join("Garde-acc", "secret"));

    m.say(PACKET_ANNOUNCE, "Maintenance ce soir");
    for (Player* p : {&a, &b, &m, &g}) { // the author too
        std::optional<Bytes> got = p->next_of(PACKET_ANNOUNCE);
        ASSERT_TRUE(got);
        EXPECT_EQ(read(*got).text(6, 32), "Modo");
        EXPECT_EQ(read(*got).text(38, 100), "Maintenance ce soir");
    }
    for (Player* p : {&m, &g}) {
        std::optional<Bytes> log = p->next_of(PACKET_MODERATOR_LOG);
        ASSERT_TRUE(log);
        EXPECT_EQ(read(*log).u32(6), 2u);
        EXPECT_EQ(read(*log).text(10, 32), "Modo");
    }

    // Same or higher level: refused.
    m.send(kick("garde", ""));
    EXPECT_EQ(m.refusal(), CHAT_NO_RIGHT_ON_PLAYER);
    m.send(kick("Nobody", ""));
    EXPECT_EQ(m.refusal(), CHAT_NOT_CONNECTED);

    // The reason form with an empty reason: told as a kick without a reason.
    m.send(PacketWriter(PACKET_KICK).u8(6, 1).size(39).text(7, "Aldric").text(39, "").finish());
    std::optional<Bytes> plain = a.next_of(PACKET_SELF_EJECTED);
    ASSERT_TRUE(plain);
    EXPECT_EQ(read(*plain).u8(6), 0);
    EXPECT_EQ(read(*plain).length(), 39u);
    EXPECT_TRUE(a.ends());

    m.send(kick("BOB", "spam"));
    std::optional<Bytes> self = b.next_of(PACKET_SELF_EJECTED);
    ASSERT_TRUE(self);
    EXPECT_EQ(read(*self).u8(6), 1);
    EXPECT_EQ(read(*self).text(7, 32), "Modo");
    EXPECT_EQ(read(*self).text(39, 100), "spam");
    EXPECT_TRUE(b.ends());
    // The others: g saw both ejections, the second with its reason, and no plain departure.
    std::optional<Bytes> told = g.next_of(PACKET_PLAYER_EJECTED);
    ASSERT_TRUE(told);
    EXPECT_EQ(read(*told).u8(6), 0);
    EXPECT_EQ(read(*told).text(7, 32), "Aldric");
    told = g.next_of(PACKET_PLAYER_EJECTED);
    ASSERT_TRUE(told);
    EXPECT_EQ(read(*told).u8(6), 1);
    EXPECT_EQ(read(*told).text(7, 32), "Bob");
    EXPECT_EQ(read(*told).text(39, 32), "Modo");
    EXPECT_EQ(read(*told).text(71, 100), "spam");
    std::optional<Bytes> log = m.next_of(PACKET_MODERATOR_LOG);
    ASSERT_TRUE(log);
    EXPECT_EQ(read(*log).u32(6), 1u);
    EXPECT_EQ(read(*log).text(42, 32), "Aldric");
    log = m.next_of(PACKET_MODERATOR_LOG);
    ASSERT_TRUE(log);
    EXPECT_EQ(read(*log).text(42, 32), "Bob");
    std::vector<uint16_t> after = g.others();
    EXPECT_EQ(std::count(after.begin(), after.end(), PACKET_PLAYER_LEFT), 0);
}

TEST(ServerChat, BansAreRecordedInTheStore) {
    ChatServer s;
    s.add_player("Bob", 0);
    s.add_player("Garde", 2);
    s.add_player("Eve", 0);
    ASSERT_EQ(s.store().create_character(s.store().find_account("Eve-acc")->id, "Chef", starter_kit()),
              StoreResult::Done);
    ASSERT_EQ(s.store().set_access_level("Chef", 3), StoreResult::Done);
    Player g(s);
    ASSERT_TRUE(g.join("Garde-acc", "secret"));
    struct Case {
        Bytes request;
        uint16_t answer; // 0: refused with `code`
        uint32_t code;
        bool account_banned, character_banned;
    } cases[] = {
        {ban(PACKET_BAN_ADD, "bob", false, "triche"), PACKET_BAN_ADD, 0, false, true},
        {ban(PACKET_BAN_ADD, "Bob", false, "triche"), 0, CHAT_CHARACTER_BANNED_ALREADY, false, true},
        {ban(PACKET_BAN_ADD, "Bob", true, "insultes"), PACKET_BAN_ADD, 0, true, true},
        {ban(PACKET_BAN_ADD, "Bob", true, "insultes"), 0, CHAT_ACCOUNT_BANNED_ALREADY, true, true},
        {ban(PACKET_BAN_ADD, "Nobody", true), 0, CHAT_BAN_NO_PLAYER, true, true},
        {ban(PACKET_BAN_ADD, "Garde", false), 0, CHAT_NO_RIGHT_ON_PLAYER, true, true},
        {ban(PACKET_BAN_REMOVE, "Bob", true), PACKET_BAN_REMOVE, 0, false, true},
        {ban(PACKET_BAN_REMOVE, "Bob", true), 0, CHAT_ACCOUNT_NOT_BANNED, false, true},
        {ban(PACKET_BAN_REMOVE, "BOB", false), PACKET_BAN_REMOVE, 0, false, false},
        {ban(PACKET_BAN_REMOVE, "Bob", false), 0, CHAT_CHARACTER_NOT_BANNED, false, false},
        {ban(PACKET_BAN_REMOVE, "Nobody", false), 0, CHAT_UNBAN_NO_PLAYER, false, false},
        // Eve's account also holds Chef, of a higher level than the moderator's: Eve alone may go.
        {ban(PACKET_BAN_ADD, "Eve", true, "x"), 0, CHAT_NO_RIGHT_ON_PLAYER, false, false},
        {ban(PACKET_BAN_ADD, "Eve", false, "x"), PACKET_BAN_ADD, 0, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        s.now_ms += 1000;
        g.send(k.request);
        if (k.answer) {
            std::optional<Bytes> got = g.next_of(k.answer);
            ASSERT_TRUE(got) << i;
            EXPECT_EQ(read(*got).length(), 6u) << i;
            std::optional<Bytes> log = g.next_of(PACKET_MODERATOR_LOG);
            ASSERT_TRUE(log) << i;
            EXPECT_EQ(read(*log).u32(6), k.answer == PACKET_BAN_ADD ? 4u : 5u) << i;
        } else {
            EXPECT_EQ(g.refusal(), k.code) << i;
        }
        std::optional<AccountInfo> account = s.store().find_account("Bob-acc");
        std::optional<CharacterInfo> character = s.store().find_character("Bob");
        ASSERT_TRUE(account && character);
        EXPECT_EQ(account->banned, k.account_banned) << i;
        EXPECT_EQ(character->banned, k.character_banned) << i;
        if (i == 2) {
            EXPECT_EQ(account->ban_reason, "insultes");
        }
        if (i == 0) {
            EXPECT_EQ(character->ban_reason, "triche");
        }
    }
}

TEST(ServerChat, NewDeckOnlyForFewCardsAndCreationInformation) {
    ChatServer s;
    s.add_player("Bob", 0, 3);
    s.add_player("Garde", 2);
    Player a(s), b(s), g(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    ASSERT_TRUE(g.join("Garde-acc", "secret"));

    g.send(named(PACKET_NEW_DECK, "Aldric")); // ten cards
    EXPECT_EQ(g.refusal(), CHAT_DECK_TOO_MANY_CARDS);
    g.send(named(PACKET_NEW_DECK, "bob"));
    std::optional<Bytes> cards = b.next_of(PACKET_PLAYER_CARDS);
    ASSERT_TRUE(cards);
    EXPECT_EQ(read(*cards).u32(6), 13u);
    EXPECT_TRUE(b.next_of(PACKET_NEW_DECK));
    std::optional<CharacterInfo> bob = s.store().find_character("Bob");
    EXPECT_EQ(s.store().cards(bob->id).size(), 13u);
    std::optional<Bytes> log = g.next_of(PACKET_MODERATOR_LOG);
    ASSERT_TRUE(log);
    EXPECT_EQ(read(*log).u32(6), 6u);
    EXPECT_EQ(read(*log).text(42, 32), "Bob");
    EXPECT_TRUE(a.others().empty());

    g.send(named(PACKET_CREATION_INFO, "BOB"));
    std::optional<Bytes> info = g.next_of(PACKET_CREATION_INFO);
    ASSERT_TRUE(info);
    PacketReader r = read(*info);
    EXPECT_EQ(r.length(), 64u);
    EXPECT_EQ(r.text(6, 32), "Bob");
    for (uint32_t at : {38u, 51u}) {
        std::string date = r.text(at, 8), clock = r.text(at + 8, 5);
        ASSERT_EQ(date.size(), 8u);
        EXPECT_TRUE(date[2] == '/' && date[5] == '/') << date;
        ASSERT_EQ(clock.size(), 5u);
        EXPECT_EQ(clock[2], ':');
    }
    g.send(named(PACKET_CREATION_INFO, "Nobody"));
    EXPECT_EQ(g.refusal(), CHAT_BAN_NO_PLAYER);
}

TEST(ServerChat, AccessLevelChangedInTheStoreCountsAtTheNextCommand) {
    ChatServer s;
    s.add_player("Bob", 0);
    Player b(s);
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    b.say(PACKET_ANNOUNCE, "un");
    EXPECT_EQ(b.refusal(), CHAT_NO_RIGHT);
    ASSERT_EQ(s.store().set_access_level("Bob", 1), StoreResult::Done);
    b.say(PACKET_ANNOUNCE, "deux");
    EXPECT_TRUE(b.next_of(PACKET_ANNOUNCE));
    ASSERT_EQ(s.store().set_access_level("Bob", 0), StoreResult::Done);
    b.say(PACKET_MODERATOR_SAY, "trois");
    EXPECT_EQ(b.refusal(), CHAT_NO_RIGHT);
}

// [SECTION] flood

TEST(ServerChat, FloodIsRefusedThenEjected) {
    ChatServer s;
    s.add_player("Bob", 0);
    Player a(s), b(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    for (int i = 0; i < CHAT_FLOOD_BURST; ++i)
        a.say(PACKET_GENERAL_SAY, "spam");
    for (int i = 0; i < CHAT_FLOOD_BURST; ++i)
        ASSERT_TRUE(b.next_of(PACKET_GENERAL_SAY)) << i;
    a.say(PACKET_GENERAL_SAY, "spam");
    EXPECT_EQ(a.refusal(), CHAT_FLOOD);
    // A second later one token is back.
    s.now_ms += CHAT_FLOOD_REFILL_MS;
    a.say(PACKET_GENERAL_SAY, "encore");
    ASSERT_TRUE(b.next_of(PACKET_GENERAL_SAY));
    for (int i = 1; i < CHAT_FLOOD_KICK_AFTER; ++i) {
        a.say(PACKET_GENERAL_SAY, "spam");
        EXPECT_EQ(a.refusal(), CHAT_FLOOD) << i;
    }
    a.say(PACKET_GENERAL_SAY, "spam");
    std::optional<Bytes> self = a.next_of(PACKET_SELF_EJECTED);
    ASSERT_TRUE(self);
    EXPECT_EQ(read(*self).text(7, 32), "Serveur");
    EXPECT_TRUE(a.ends());
    std::optional<Bytes> told = b.next_of(PACKET_PLAYER_EJECTED);
    ASSERT_TRUE(told);
    EXPECT_EQ(read(*told).text(7, 32), "Aldric");
}

// [SECTION] game announcements

TEST(ServerChat, GameAnnouncementsReachEveryPlayer) {
    ChatServer s;
    s.add_player("Bob", 0);
    Player a(s), b(s);
    ASSERT_TRUE(a.join("demo", "demo-pass"));
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    ChatArea& chat = s.server->chat();
    chat.announce_game_start(s.server->transport(), {"Aldric", "Bob"});
    chat.announce_game_end(s.server->transport(), false, {{"Aldric", 5, 0}, {"Bob", 3, 1}});
    chat.announce_game_cancelled(s.server->transport(), {"Aldric", "Bob", "Carl"});
    for (Player* p : {&a, &b}) {
        std::optional<Bytes> start = p->next_of(PACKET_GAME_STARTED);
        ASSERT_TRUE(start);
        EXPECT_EQ(read(*start).length(), 7u + 64);
        EXPECT_EQ(read(*start).u8(6), 2);
        EXPECT_EQ(read(*start).text(39, 32), "Bob");
        std::optional<Bytes> end = p->next_of(PACKET_GAME_ENDED);
        ASSERT_TRUE(end);
        PacketReader r = read(*end);
        EXPECT_EQ(r.length(), 8u + 4 * 34);
        EXPECT_EQ(r.u8(6), 2);
        EXPECT_EQ(r.u8(7), 0);
        EXPECT_EQ(r.u8(8 + 34), 3);
        EXPECT_EQ(r.u8(8 + 34 + 1), 1);
        EXPECT_EQ(r.text(8 + 34 + 2, 32), "Bob");
        std::optional<Bytes> cancelled = p->next_of(PACKET_GAME_CANCELLED);
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(read(*cancelled).u8(6), 3);
    }
}

// [SECTION] admin

struct CommandResult {
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ServerChatAdmin, CharacterAccessSetsTheLevelSeenAtTheNextLogin) {
    ChatServer s;
    s.add_player("Bob", 0);
    const fs::path work = s.dir.path;
    auto run = [&](const std::vector<std::string>& words) {
        std::string command = std::string(VLM_SERVER_PROGRAM) + " --data '" + (work / "data").string() + "'";
        for (const std::string& w : words)
            command += " '" + w + "'";
        command +=
            " </dev/null >'" + (work / "out.txt").string() + "' 2>'" + (work / "err.txt").string() + "'";
        int status = std::system(command.c_str());
        return CommandResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(work / "out.txt"),
                             slurp(work / "err.txt")};
    };
    struct Case {
        std::vector<std::string> words;
        int status;
        uint8_t level_after;
    } cases[] = {
        {{"character", "access", "bob", "2"}, 0, 2}, {{"character", "access", "Bob", "4"}, 1, 2},
        {{"character", "access", "Bob", "x"}, 1, 2}, {{"character", "access", "Nobody", "1"}, 1, 2},
        {{"character", "access", "Bob"}, 2, 2},
    };
    for (const Case& k : cases) {
        CommandResult r = run(k.words);
        EXPECT_EQ(r.status, k.status) << k.words.back() << r.err;
        EXPECT_EQ(s.store().find_character("Bob")->access_level, k.level_after);
    }
    Player b(s);
    ASSERT_TRUE(b.join("Bob-acc", "secret"));
    EXPECT_EQ(list_of(b.data[6]).levels, std::vector<uint8_t>{2});
}

} // namespace
