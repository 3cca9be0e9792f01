// The collection area: its rules alone (item effects, stones), then against a real VLMServer in process
// with a raw wire client on loopback and a manual clock (throwing a card away, using an item, switching
// a skill, forged ids, a player at a table, the data sent again before the answer), and the admin's
// gift commands.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "collection/rules.h"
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

// [SECTION] rules

CardCopy plain_card() {
    CardCopy c = new_card_copy(3);
    c.stats = {4, CARD_KIND_PHYSICAL, 15, 2};
    c.arrows = {1, 0, 0, 0, 0, 0, 0, 0};
    c.badge = 1;
    c.skill_id = 0;
    c.progress = 5, c.progress_max = 10;
    return c;
}

TEST(CollectionRules, EachItemChangesWhatItSaysOrNothing) {
    struct Case {
        uint16_t item;
        bool changed;
        std::array<uint8_t, 4> stats;
        uint8_t arrow1, badge;
        uint16_t progress;
    } cases[] = {
        {101, true, {5, 16, 15, 2}, 0, 1, 5},  // +1 attack
        {105, true, {6, 16, 15, 2}, 0, 1, 5},  // +2 attack
        {102, true, {4, 18, 15, 2}, 0, 1, 5},  // the kind becomes mixed
        {103, false, {4, 16, 15, 2}, 0, 1, 5}, // physical defence at F already
        {108, true, {4, 16, 15, 4}, 0, 1, 5},  // +2 magical defence
        {109, false, {4, 16, 15, 2}, 0, 1, 5}, // the top arrow is there
        {110, true, {4, 16, 15, 2}, 1, 1, 5},  // top-right arrow added
        {117, true, {5, 16, 15, 3}, 0, 1, 5},  // +1 to every value that can rise
        {118, false, {4, 16, 15, 2}, 0, 1, 5}, // no skill to forget
        {119, true, {4, 16, 15, 2}, 0, 1, 10}, // progress, up to its target
        {121, false, {4, 16, 15, 2}, 0, 1, 5}, // bronze already
        {123, true, {4, 16, 15, 2}, 0, 3, 5},  // gold
        {124, false, {4, 16, 15, 2}, 0, 1, 5}, // acts on nothing a copy holds
        {201, false, {4, 16, 15, 2}, 0, 1, 5}, // a treasure is not used on cards
    };
    for (const Case& k : cases) {
        CardCopy c = plain_card();
        EXPECT_EQ(item_apply(k.item, c, 0), k.changed) << k.item;
        EXPECT_EQ(c.stats, k.stats) << k.item;
        EXPECT_EQ(c.arrows[1], k.arrow1) << k.item;
        EXPECT_EQ(c.badge, k.badge) << k.item;
        EXPECT_EQ(c.progress, k.progress) << k.item;
    }
    CardCopy f = plain_card();
    f.stats = {15, CARD_KIND_MIXED, 15, 15};
    EXPECT_FALSE(item_apply(130, f, 7)); // star dust with nothing left to raise
    EXPECT_FALSE(item_apply(102, f, 0)); // mixed already
    EXPECT_TRUE(item_usable_on_card(130));
    EXPECT_FALSE(item_usable_on_card(201));
}

TEST(CollectionRules, SkillsSpendAndGiveBackTheirStones) {
    struct Case {
        SkillEntry skill;
        bool on;
        bool done;
        std::array<uint8_t, 4> stones_after;
    } cases[] = {
        {{101, 1, 0, 0, false, 0}, true, true, {1, 2, 1, 1}},    // passive on: one stone spent
        {{101, 1, 0, 0, true, 0}, false, false, {2, 2, 1, 1}},   // a passive one never goes off
        {{102, 3, 0, 0, false, 0}, true, false, {2, 2, 1, 1}},   // too few stones
        {{103, 1, 5, 20, false, 0}, true, false, {2, 2, 1, 1}},  // not learned
        {{1001, 1, 0, 0, false, 0}, true, true, {2, 2, 0, 1}},   // active on
        {{1001, 1, 0, 0, true, 0}, false, true, {2, 2, 1, 1}},   // active off: the stone is back
        {{1002, 1, 0, 0, false, 0}, false, false, {2, 2, 1, 1}}, // off while off
    };
    for (const Case& k : cases) {
        SkillEntry s = k.skill;
        std::array<uint8_t, 4> stones = k.skill.id == 1001 && !k.on ? std::array<uint8_t, 4>{2, 2, 0, 1}
                                                                    : std::array<uint8_t, 4>{2, 2, 1, 1};
        EXPECT_EQ(skill_switch(s, k.on, stones) == SkillSwitch::Done, k.done) << k.skill.id;
        EXPECT_EQ(stones, k.stones_after) << k.skill.id;
        EXPECT_EQ(s.active, k.done ? k.on : k.skill.active) << k.skill.id;
    }
}

// [SECTION] fixture

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vlm_collection_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() { fs::remove_all(path); }
};

PacketReader read(const Bytes& p) {
    return PacketReader(p.data(), uint32_t(p.size()));
}

struct Game {
    TempDir dir;
    int64_t now_ms = 1'000'000;
    ServerConfig config;
    std::unique_ptr<Server> server;
    int fd = -1;
    Bytes in;
    int64_t character = 0;

    Game() {
        log_set_level(LogLevel::Error);
        config.http_port = 0;
        config.game_port = 0;
        config.data_dir = (dir.path / "data").string();
        config.demo_account = "demo";
        config.demo_password = "demo-pass";
        server = std::make_unique<Server>(config);
        server->set_clock([this] { return now_ms; });
        std::string error;
        EXPECT_TRUE(server->start(error)) << error;
        character = store().find_character("Aldric")->id;
    }
    ~Game() {
        if (fd >= 0) close(fd);
        server->shutdown();
    }
    Store& store() { return server->store(); }
    void send(const Bytes& packet) {
        EXPECT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(packet.size()));
    }
    std::optional<Bytes> next(int steps = 2000) {
        for (int i = 0; i < steps; ++i) {
            s_wire_frame f = wire_frame(in);
            if (f.result == WIRE_FRAME_COMPLETE) {
                Bytes p(in.begin(), in.begin() + f.total);
                in.erase(in.begin(), in.begin() + f.total);
                return p;
            }
            server->step(2);
            uint8_t b[65536];
            ssize_t n;
            while ((n = recv(fd, b, sizeof b, MSG_DONTWAIT)) > 0)
                in.insert(in.end(), b, b + n);
            if (n == 0) return std::nullopt;
        }
        return std::nullopt;
    }
    // Logs in as the demo account, chooses Aldric and takes the data on entering.
    void enter() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(server->game_port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        std::optional<Bytes> challenge = next();
        ASSERT_TRUE(challenge);
        std::string answer =
            wire_scramble(std::string(challenge->begin() + 6, challenge->end()), wire_default_key());
        send(PacketWriter(PACKET_CHALLENGE_ANSWER)
                 .text(6, answer)
                 .size(16)
                 .u16(16, LOGIN_PROTOCOL_VERSION)
                 .finish());
        ASSERT_TRUE(next());
        send(PacketWriter(PACKET_LOGIN).text(6, "demo").text(38, "demo-pass").size(70).finish());
        ASSERT_TRUE(next());
        send(PacketWriter(PACKET_CHARACTER_LIST).finish());
        ASSERT_TRUE(next());
        send(PacketWriter(PACKET_CHARACTER_CHOICE).u8(6, 1).finish());
        ASSERT_TRUE(next());
        send(PacketWriter(PACKET_PLAYER_DATA).finish());
        for (std::optional<Bytes> p = next(); p; p = next())
            if (read(*p).id() == PACKET_PLAYER_DATA) return;
        FAIL() << "no player data";
    }
    // Sends a request and gathers the packets up to its answer: the ids in order and the result.
    struct Answer {
        std::vector<uint16_t> ids;
        std::vector<Bytes> packets;
        int result = -1;
    };
    Answer ask(const Bytes& request) {
        send(request);
        Answer a;
        const uint16_t id = read(request).id();
        for (std::optional<Bytes> p = next(); p; p = next()) {
            const uint16_t got = read(*p).id();
            if (got == PACKET_PLAYER_LIST || got == PACKET_PLAYER_JOINED) continue;
            a.ids.push_back(got);
            a.packets.push_back(*p);
            if (got == id) {
                a.result = read(*p).u8(6);
                break;
            }
        }
        return a;
    }
    Answer discard(uint32_t uid) { return ask(PacketWriter(PACKET_CARD_DISCARD).u32(6, uid).finish()); }
    Answer use(uint16_t item, uint32_t uid) {
        return ask(PacketWriter(PACKET_ITEM_USE).u16(6, item).u32(8, uid).finish());
    }
    Answer skill(uint16_t id, bool on) {
        return ask(PacketWriter(PACKET_SKILL_SWITCH).u16(6, id).u8(8, on ? 1 : 0).finish());
    }
    void seat(bool seated) {
        server->transport().for_each([&](Session& s) { s.table.seated = seated; });
    }
    std::vector<CardCopy> cards() { return store().cards(character); }
    uint8_t item_count(uint16_t id) {
        for (const ItemEntry& i : store().items(character))
            if (i.id == id) return i.quantity;
        return 0;
    }
    int admin(const std::vector<std::string>& words) {
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        int status = admin_run(config, words, stdin, out, err);
        std::fclose(out);
        std::fclose(err);
        return status;
    }
};

const std::vector<uint16_t> RESENT = {PACKET_CHARACTER_STATS, PACKET_PLAYER_CARDS, PACKET_PLAYER_SKILLS,
                                      PACKET_PLAYER_ITEMS};

std::vector<uint16_t> resent_then(uint16_t answer) {
    std::vector<uint16_t> ids = RESENT;
    ids.push_back(answer);
    return ids;
}

// [SECTION] the area

TEST(ServerCollection, DiscardThrowsTheCopyAwayAndResendsTheDataFirst) {
    Game g;
    g.enter();
    std::vector<CardCopy> before = g.cards();
    ASSERT_EQ(before.size(), 10u);
    Game::Answer a = g.discard(before[3].uid);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.ids, resent_then(PACKET_CARD_DISCARD));
    EXPECT_EQ(read(a.packets[1]).u32(6), 9u); // the cards as they are now
    std::vector<CardCopy> after = g.cards();
    ASSERT_EQ(after.size(), 9u);
    for (const CardCopy& c : after)
        EXPECT_NE(c.uid, before[3].uid);
    // Down to six, then five: the sixth goes, the fifth stays.
    for (size_t i = 4; i < 8; ++i)
        ASSERT_EQ(g.discard(before[i].uid).result, 0);
    EXPECT_EQ(g.cards().size(), 5u);
    Game::Answer refused = g.discard(before[8].uid);
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.ids, std::vector<uint16_t>{PACKET_CARD_DISCARD});
    EXPECT_EQ(g.cards().size(), 5u);
}

TEST(ServerCollection, ForgedIdsAndTablesChangeNothing) {
    Game g;
    const int64_t other = g.store().find_character("Maelis")->id;
    const uint32_t not_his = g.store().cards(other)[0].uid;
    g.enter();
    const std::vector<CardCopy> cards = g.cards();
    const std::vector<ItemEntry> items = g.store().items(g.character);
    ASSERT_EQ(g.admin({"character", "give", "Aldric", "item", "201", "2"}), ADMIN_OK);
    struct Case {
        const char* what;
        Game::Answer answer;
        int result;
    } cases[] = {
        {"a card of another character", g.discard(not_his), 3},
        {"no such card", g.discard(999999), 3},
        {"an item on another's card", g.use(101, not_his), 3},
        {"an item not held", g.use(110, cards[0].uid), 3},
        {"a treasure on a card", g.use(201, cards[0].uid), 3},
        {"a skill not his", g.skill(1005, true), 2},
        {"a passive skill off", g.skill(101, false), 2},
        {"a skill not learned", g.skill(112, true), 2},
    };
    for (Case& k : cases) {
        EXPECT_EQ(k.answer.result, k.result) << k.what;
        EXPECT_EQ(k.answer.ids.size(), 1u) << k.what; // the answer alone
    }
    g.now_ms += COLLECTION_REFILL_MS * COLLECTION_BURST; // past the flood budget
    g.seat(true);
    EXPECT_EQ(g.discard(cards[0].uid).result, 2);
    EXPECT_EQ(g.use(101, cards[0].uid).result, 1);
    EXPECT_EQ(g.skill(101, true).result, 1);
    g.seat(false);
    std::vector<CardCopy> now = g.cards();
    ASSERT_EQ(now.size(), cards.size());
    for (size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i].stats, cards[i].stats);
    EXPECT_EQ(g.item_count(101), items[0].quantity);
    EXPECT_FALSE(g.store().skills(g.character)[0].active);
}

TEST(ServerCollection, AnItemImprovesTheCardAndIsUsedUpUnlessItChangesNothing) {
    Game g;
    g.enter();
    const CardCopy card = g.cards()[0];
    ASSERT_EQ(g.item_count(101), 3);
    Game::Answer a = g.use(101, card.uid);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.ids, resent_then(PACKET_ITEM_USE));
    EXPECT_EQ(g.cards()[0].stats[0], card.stats[0] + 1);
    EXPECT_EQ(g.item_count(101), 2);
    // The last one of an item goes from the inventory.
    ASSERT_EQ(g.use(103, card.uid).result, 0);
    EXPECT_EQ(g.item_count(103), 0);
    EXPECT_EQ(read(g.use(103, card.uid).packets.back()).u8(6), 3);
    // An arrow the card has already: nothing changes and the item is kept.
    uint16_t arrow_item = 0;
    for (uint16_t k = 0; k < 8; ++k)
        if (card.arrows[k]) arrow_item = uint16_t(109 + k);
    ASSERT_NE(arrow_item, 0);
    ASSERT_EQ(g.admin({"character", "give", "Aldric", "item", std::to_string(arrow_item), "1"}), ADMIN_OK);
    Game::Answer same = g.use(arrow_item, card.uid);
    EXPECT_EQ(same.result, 2);
    EXPECT_EQ(g.item_count(arrow_item), 1);
    EXPECT_EQ(g.cards()[0].arrows, card.arrows);
}

TEST(ServerCollection, SkillsSwitchWithTheirStones) {
    Game g;
    g.enter();
    Game::Answer a = g.skill(101, true);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.ids, resent_then(PACKET_SKILL_SWITCH));
    EXPECT_EQ(read(a.packets[2]).bytes(10, 4), (Bytes{1, 2, 1, 1})); // one passive stone spent
    EXPECT_TRUE(g.store().skills(g.character)[0].active);
    EXPECT_EQ(g.store().find_character("Aldric")->stones[0], 1);
    EXPECT_EQ(g.skill(101, true).result, 2); // on already
}

TEST(ServerCollection, FloodsAreRefusedAnswered) {
    Game g;
    g.enter();
    int refused = 0;
    for (int i = 0; i < COLLECTION_BURST + 3; ++i)
        refused += g.discard(999999).result == 3;
    EXPECT_EQ(refused, COLLECTION_BURST + 3); // every one answered
    g.now_ms += COLLECTION_REFILL_MS * COLLECTION_BURST;
    EXPECT_EQ(g.skill(101, true).result, 0);
}

// [SECTION] admin gifts

TEST(ServerCollection, AdminGivesCardsAndItems) {
    Game g;
    struct Case {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{"character", "give", "Aldric", "card", "42"}, ADMIN_OK},
        {{"character", "give", "aldric", "item", "120", "5"}, ADMIN_OK},
        {{"character", "give", "Aldric", "item", "120", "251"}, ADMIN_FAILED}, // past 255 held
        {{"character", "give", "Aldric", "card", "101"}, ADMIN_FAILED},
        {{"character", "give", "Aldric", "item", "150", "1"}, ADMIN_FAILED},
        {{"character", "give", "Aldric", "item", "120", "0"}, ADMIN_FAILED},
        {{"character", "give", "Nobody", "card", "1"}, ADMIN_FAILED},
        {{"character", "give", "Aldric", "horse", "1"}, ADMIN_USAGE},
        {{"character", "give", "Aldric", "card"}, ADMIN_USAGE},
    };
    for (const Case& k : cases)
        EXPECT_EQ(g.admin(k.words), k.status) << k.words[3];
    std::vector<CardCopy> cards = g.cards();
    ASSERT_EQ(cards.size(), 11u);
    EXPECT_EQ(cards.back().card_number, 42);
    EXPECT_EQ(g.item_count(120), 5);
}

} // namespace
