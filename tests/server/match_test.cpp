// The match area against a real VLMServer in process, with raw wire clients on loopback and a manual
// clock: players who start a table's match, choose their cards, play every turn (their client keeping
// its own board to check each relayed move), get the result, the winner's choice of the cards at stake
// and the rewards, with the store checked against what was announced.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log.h"
#include "login/characters.h"
#include "match/computer.h"
#include "match/match_packets.h"
#include "match/match_progress.h"
#include "server.h"
#include "store/sqlite_store.h"

#include "wire_peer.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

using Bytes = std::vector<uint8_t>;

// [SECTION] fixture: the server on a manual clock and four accounts, one character each

const char* const NAMES[] = {"Alice", "Bruno", "Chloe", "David"};
const char* const PASSWORD = "password-1";

// A database with the four accounts, made once. Their characters are past the novice level, so that
// cards may be staked.
const fs::path& template_database() {
    static TempDir dir("vlm_match_db");
    static fs::path path = [] {
        fs::path db = dir.path / "velmora.db";
        SqliteStore store;
        std::string error;
        EXPECT_TRUE(store.open(db.string(), error)) << error;
        // After the ten starting cards, five with every arrow: next to two opposing cards they open a
        // target prompt.
        std::vector<CardCopy> arrows;
        for (uint8_t n = 11; n <= 15; ++n) {
            CardCopy c;
            c.card_number = n;
            c.stats = {uint8_t(n % 7 + 3), 16, uint8_t(n % 5 + 3), uint8_t(n % 3 + 3)};
            c.arrows.fill(1);
            arrows.push_back(c);
        }
        for (const char* name : NAMES) {
            EXPECT_EQ(store.create_account_with_character(std::string(name) + "-account", PASSWORD, name,
                                                          starter_kit()),
                      StoreResult::Done);
            EXPECT_TRUE(store.add_cards(store.find_character(name)->id, arrows));
        }
        store.close();
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(db.string().c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(raw, "UPDATE characters SET level = 3, points = 250", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
        return db;
    }();
    return path;
}

struct MatchServer {
    TempDir dir{"vlm_match"};
    int64_t now_ms = 1'000'000;
    QuickLoginStore quick{PASSWORD};
    std::unique_ptr<Server> server;
    explicit MatchServer(uint32_t seed = 7) {
        log_set_level(LogLevel::Warning);
        ServerConfig c;
        c.http_port = 0;
        c.game_port = 0;
        c.data_dir = (dir.path / "data").string();
        c.match_seed = seed;
        c.content_dir = VLM_CONTENT_DIR;
        fs::create_directories(dir.path / "data");
        fs::copy_file(template_database(), dir.path / "data" / "velmora.db");
        server = std::make_unique<Server>(c, &quick);
        quick.inner = &server->store();
        server->set_clock([this] { return now_ms; });
        std::string error;
        EXPECT_TRUE(server->start(error)) << error;
    }
    ~MatchServer() { server->shutdown(); }
    // Waits a little for the answer (a login's password check runs beside the loop).
    void step() { server->step(1); }
    // What a client sent is there at once on loopback: no wait.
    void turn() { server->step(0); }
    Store& store() { return server->store(); }
    CharacterInfo character(int who) { return *store().find_character(NAMES[who]); }
};

PacketReader read(const Bytes& p) {
    return wire_read(p);
}

// [SECTION] a player's client: the wire, then its own view of the match

struct Peer : WirePeer {
    MatchServer& s;
    int who = 0;
    std::vector<Bytes> log; // every packet received since the match began, in order

    // The match as the client sees it.
    uint8_t seat = 0;
    uint8_t cells = 16;
    std::vector<bool> taken; // blocked or holding a card
    std::vector<uint32_t> hand;
    bool my_turn = false;
    bool placed = false; // this turn's card is sent
    std::optional<Bytes> prompt;
    std::optional<uint8_t> result;
    std::optional<Bytes> end_cards, transfer, rewards;
    std::vector<std::string> illegal; // relayed moves the client's board cannot take
    bool choice_sent = false;
    std::optional<Bytes> choice; // what play_end sent for this winner
    bool smart = false;          // plays the computer opponent's move (read from the server's state)
    match::Rng rng{1};

    Peer(MatchServer& server, int w)
        : WirePeer(server.server->game_port(), [&server] { server.step(); }), s(server), who(w) {
        log_in(std::string(NAMES[who]) + "-account", PASSWORD);
    }
    // Everything the server sends within a few steps, each packet taken into the client's view.
    std::vector<uint16_t> drain() {
        std::vector<uint16_t> ids;
        for (int i = 0; i < 10 && fd >= 0; ++i) {
            s.turn();
            receive();
        }
        while (auto p = take()) {
            ids.push_back(read(*p).id());
            see(*p);
        }
        return ids;
    }

    // The client's reading of a match packet.
    void see(const Bytes& p) {
        PacketReader r = read(p);
        log.push_back(p);
        switch (r.id()) {
        case PACKET_MATCH_SETUP: {
            cells = r.u8(6) == 0 ? 16 : 25;
            taken.assign(cells, false);
            hand.clear();
            for (uint32_t k = 0; k < 5; ++k)
                hand.push_back(r.u32(15 + 4 * k));
            for (uint32_t b = 0; b < r.u8(9); ++b)
                taken[r.u8(35 + b)] = true;
            my_turn = r.u8(7) == seat;
            placed = false;
            break;
        }
        case PACKET_MATCH_TURN:
            my_turn = r.u8(6) == seat;
            placed = false;
            break;
        case PACKET_MATCH_PLACE: {
            const uint8_t cell = r.u8(6);
            if (cell >= cells || taken[cell]) illegal.push_back("a card on cell " + std::to_string(cell));
            if (cell < cells) taken[cell] = true;
            // The server played for this client: the card it had left goes.
            if (r.u8(7) == seat) {
                for (size_t k = 0; k < hand.size(); ++k)
                    if (hand[k] != 0) {
                        hand[k] = 0;
                        break;
                    }
                placed = true;
            }
            break;
        }
        case PACKET_MATCH_TARGET:
            prompt = p;
            break;
        case PACKET_MATCH_RESULT:
            result = r.u8(6);
            break;
        case PACKET_END_CARDS:
            end_cards = p;
            break;
        case PACKET_END_CHOICE:
            transfer = p;
            break;
        case PACKET_END_REWARDS:
            rewards = p;
            break;
        default:
            break;
        }
    }
    // Plays what the client would: a prompt answered with its default, else on its turn its first card
    // left on an empty cell drawn from `pick`. True when it sent something.
    bool play(uint32_t pick) {
        if (prompt) {
            send(PacketWriter(PACKET_MATCH_TARGET).u8(6, read(*prompt).u8(8)).finish());
            prompt.reset();
            return true;
        }
        if (!my_turn || placed) return false;
        const match::MatchState* state = s.server->match().state_of(0);
        if (smart && state && state->current_seat() == seat && state->phase == match::Phase::Playing) {
            match::ComputerMove m = match::computer_move(*state, seat, rng);
            return place(m.uid, m.cell);
        }
        std::vector<uint8_t> empty;
        for (uint8_t c = 0; c < cells; ++c)
            if (!taken[c]) empty.push_back(c);
        auto card = std::find_if(hand.begin(), hand.end(), [](uint32_t u) { return u != 0; });
        if (empty.empty() || card == hand.end()) return false;
        return place(*card, empty[pick % empty.size()]);
    }
    bool place(uint32_t uid, uint8_t cell) {
        send(PacketWriter(PACKET_MATCH_PLACE).u32(6, uid).u8(10, cell).finish());
        std::replace(hand.begin(), hand.end(), uid, 0u);
        taken[cell] = true;
        placed = true;
        return true;
    }
    // The winner's client at the end of its clock: the first cards it may take, in row order.
    Bytes first_choice() {
        PacketReader r = read(*end_cards);
        const uint8_t n = r.u8(8);
        PacketWriter w(PACKET_END_CHOICE);
        w.u8(6, n);
        uint32_t got = 0;
        for (uint32_t i = 0; i < r.u8(6) && got < n; ++i)
            for (uint32_t j = 0; j < 5 && got < n; ++j)
                if (r.u8(9 + 76 * i) != seat && r.u8(10 + 76 * i + 15 * j) == seat) {
                    w.u8(7 + 2 * got, r.u8(9 + 76 * i)).u8(8 + 2 * got, uint8_t(j));
                    ++got;
                }
        return w.size(7 + 2 * n).finish();
    }
    // Asks for the player's data: the player is then present in the chat and hears announcements.
    bool enter() {
        send(PacketWriter(PACKET_PLAYER_DATA).finish());
        return bool(expect(PACKET_PLAYER_DATA));
    }
    std::vector<CardCopy> collection() { return s.store().cards(s.character(who).id); }
    // The five cards sent in the selection: five of the collection from `first` on (10: the cards
    // with every arrow).
    Bytes selection(size_t first = 0) {
        PacketWriter w(PACKET_MATCH_SETUP);
        std::vector<CardCopy> own = collection();
        for (uint32_t k = 0; k < 5; ++k)
            w.u32(6 + 4 * k, own[first + k].uid);
        return w.finish();
    }
};

// [SECTION] table set-ups

struct TableOptions {
    bool stake = false; // "Avec cartes"
    uint8_t time = 0;   // "15 sec"
    int computers = 0;  // computer seats after the players
    bool teams = false; // "Equipe"
};

void configure(Peer& leader, uint8_t option, uint8_t index) {
    leader.send(PacketWriter(PACKET_TABLE_CONFIGURE).u8(6, option).u8(7, index).finish());
    EXPECT_TRUE(leader.expect(PACKET_TABLE_CONFIGURE));
}

// The first peer opens a table, the others join, the computers take the next seats; the settings
// are made and the match starts. Each peer knows its seat.
void start_table(std::vector<Peer*> peers, TableOptions o) {
    Peer& leader = *peers[0];
    leader.send(PacketWriter(PACKET_TABLE_CREATE).u8(6, 0).text(7, "Match").size(49).finish());
    ASSERT_TRUE(leader.expect(PACKET_TABLE_CREATE));
    for (size_t i = 1; i < peers.size(); ++i) {
        peers[i]->send(PacketWriter(PACKET_TABLE_JOIN).u16(6, 0).size(18).finish());
        std::optional<Bytes> a = peers[i]->expect(PACKET_TABLE_CREATE);
        ASSERT_TRUE(a);
        ASSERT_EQ(read(*a).u8(6), 0);
        peers[i]->seat = uint8_t(i);
    }
    for (int c = 0; c < o.computers; ++c) {
        const uint8_t seat = uint8_t(peers.size() + size_t(c));
        leader.send(PacketWriter(PACKET_SEAT_OPEN_CLOSE).u16(6, 0).u8(8, 0).u8(9, seat).finish());
        ASSERT_TRUE(leader.expect(PACKET_SEAT_DONE));
        leader.send(PacketWriter(PACKET_SEAT_OPEN_CLOSE).u16(6, 0).u8(8, 1).u8(9, seat).finish());
        ASSERT_TRUE(leader.expect(PACKET_SEAT_DONE));
    }
    if (o.teams) configure(leader, 0, 1);
    configure(leader, 1, o.time);
    if (o.stake) configure(leader, 2, 0);
    for (size_t i = 1; i < peers.size(); ++i) {
        peers[i]->send(PacketWriter(PACKET_PLAYER_READY).finish());
        ASSERT_TRUE(peers[i]->expect(PACKET_SEAT_DONE));
    }
    leader.send(PacketWriter(PACKET_MATCH_START).finish());
    for (Peer* p : peers) {
        std::optional<Bytes> start = p->expect(PACKET_MATCH_START);
        ASSERT_TRUE(start);
        ASSERT_EQ(read(*start).u8(6), 0);
        p->log.clear();
    }
}

void select_all(std::vector<Peer*> peers) {
    for (Peer* p : peers)
        p->send(p->selection());
    for (Peer* p : peers) {
        std::optional<Bytes> setup = p->expect(PACKET_MATCH_SETUP);
        ASSERT_TRUE(setup);
        p->see(*setup);
    }
}

// Plays until every peer has its result: each peer plays its turns; when nobody can, time passes
// (the computer thinks, the animations play). `pick` draws the cells.
void play_to_result(MatchServer& s, std::vector<Peer*> peers, uint32_t pick = 0, int64_t wait_ms = 2000) {
    for (int round = 0; round < 2000; ++round) {
        bool all = true, sent = false;
        for (Peer* p : peers) {
            p->drain();
            all = all && (p->result || p->closed);
            if (!p->result) sent = p->play(pick = pick * 1103515245u + 12345u) || sent;
        }
        if (all) return;
        if (!sent) s.now_ms += wait_ms;
    }
    FAIL() << "the match did not end";
}

// The transfer as one player is shown it: row seat, column and kind per card.
struct Moved {
    uint8_t row, column, kind;
};
std::vector<Moved> moved(const Bytes& transfer) {
    PacketReader r = read(transfer);
    std::vector<Moved> out;
    for (uint32_t m = 0; m < r.u8(6); ++m)
        out.push_back({r.u8(7 + 3 * m), r.u8(8 + 3 * m), r.u8(9 + 3 * m)});
    return out;
}

bool has_uid(const std::vector<CardCopy>& cards, uint32_t uid) {
    return std::any_of(cards.begin(), cards.end(), [&](const CardCopy& c) { return c.uid == uid; });
}

// After the results: a winning peer sends its choice, time passes for a computer's; until every
// present peer has its rewards.
void play_end(MatchServer& s, std::vector<Peer*> peers) {
    for (int round = 0; round < 200; ++round) {
        bool all = true;
        for (Peer* p : peers) {
            p->drain();
            if (p->closed) continue;
            all = all && p->rewards;
            if (p->end_cards && !p->choice_sent && read(*p->end_cards).u8(7) == p->seat) {
                p->choice = p->first_choice();
                p->send(*p->choice);
                p->choice_sent = true;
            }
        }
        if (all) return;
        s.now_ms += 5000;
    }
    FAIL() << "no rewards";
}

// What a peer was told the match gave it, checked against its record in the store.
struct Snapshot {
    CharacterInfo character;
    std::vector<CardCopy> cards;
    std::vector<ItemEntry> items;
};
Snapshot snapshot(MatchServer& s, int who) {
    CharacterInfo c = s.character(who);
    return {c, s.store().cards(c.id), s.store().items(c.id)};
}

// The store moved exactly what the end packets announced: the transfer's cards, the rewards' Orins,
// CP and items, one more won, lost or drawn.
void expect_recorded(MatchServer& s, Peer& p, const Snapshot& before, const std::vector<uint32_t>& own_uids) {
    const Snapshot after = snapshot(s, p.who);
    ASSERT_TRUE(p.rewards);
    PacketReader r = read(*p.rewards);
    EXPECT_EQ(after.character.money, before.character.money + r.u16(6));
    EXPECT_EQ(after.character.points, before.character.points + r.u16(8));
    const uint8_t result = *p.result;
    EXPECT_EQ(after.character.won, before.character.won + (result == 1 || result == 255));
    EXPECT_EQ(after.character.drawn, before.character.drawn + (result == 2));
    EXPECT_EQ(after.character.lost, before.character.lost + (result == 0));
    for (uint32_t m = 0; m < r.u8(10); ++m) {
        const uint16_t item = r.u16(14 + 2 * m);
        auto count = [&](const std::vector<ItemEntry>& items) {
            for (const ItemEntry& i : items)
                if (i.id == item) return int(i.quantity);
            return 0;
        };
        EXPECT_EQ(count(after.items), std::min(255, count(before.items) + 1)) << item;
    }
    int gained = 0, lost = 0;
    if (p.transfer) {
        for (const Moved& m : moved(*p.transfer)) {
            gained += m.kind == 3;
            if (m.kind == 4) {
                ++lost;
                EXPECT_FALSE(has_uid(after.cards, own_uids[m.column])) << "a lost card stays";
            }
        }
    }
    EXPECT_EQ(int(after.cards.size()), int(before.cards.size()) + gained - lost);
}

// The five uids a peer played, in hand order.
std::vector<uint32_t> played_uids(const Peer& p) {
    for (const Bytes& b : p.log)
        if (read(b).id() == PACKET_MATCH_SETUP) {
            std::vector<uint32_t> out;
            for (uint32_t k = 0; k < 5; ++k)
                out.push_back(read(b).u32(15 + 4 * k));
            return out;
        }
    return {};
}

std::vector<uint16_t> ids_of(const std::vector<Bytes>& log) {
    std::vector<uint16_t> ids;
    for (const Bytes& p : log)
        ids.push_back(read(p).id());
    return ids;
}

std::vector<uint16_t> ids_after(const std::vector<Bytes>& log, uint16_t from) {
    std::vector<uint16_t> ids;
    bool on = false;
    for (const Bytes& p : log) {
        on = on || read(p).id() == from;
        if (on) ids.push_back(read(p).id());
    }
    return ids;
}

void reset_view(Peer& p) {
    p.log.clear();
    p.result.reset();
    p.end_cards.reset();
    p.transfer.reset();
    p.rewards.reset();
    p.prompt.reset();
    p.illegal.clear();
    p.choice_sent = false;
    p.choice.reset();
}

// The leader starts the table's match again once it waits.
void restart(std::vector<Peer*> peers) {
    for (size_t i = 1; i < peers.size(); ++i) {
        peers[i]->send(PacketWriter(PACKET_PLAYER_READY).finish());
        ASSERT_TRUE(peers[i]->expect(PACKET_SEAT_DONE));
    }
    peers[0]->send(PacketWriter(PACKET_MATCH_START).finish());
    for (Peer* p : peers) {
        std::optional<Bytes> start = p->expect(PACKET_MATCH_START);
        ASSERT_TRUE(start);
        ASSERT_EQ(read(*start).u8(6), 0);
        reset_view(*p);
    }
}

using Ids = std::vector<uint16_t>;

// Sessions marked as in a match (what the other areas read).
size_t in_match(MatchServer& s) {
    size_t n = 0;
    s.server->transport().for_each([&](Session& session) { n += session.match.playing; });
    return n;
}

// [SECTION] tests

TEST(ServerMatch, AWholeMatchAgainstTheComputerFromSelectionToRewards) {
    MatchServer s;
    Peer a(s, 0);
    a.smart = true;
    start_table({&a}, {.stake = true, .time = 0, .computers = 1});
    // Until the player wins (the computer wins some): each match is checked, the last one in full.
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (attempt) restart({&a});
        const Snapshot before = snapshot(s, 0);
        select_all({&a});
        PacketReader setup = read(a.log.back());
        // A 4x4 board, one opponent (the computer in seat 1), two blocked cells, the chosen hand.
        EXPECT_EQ(setup.u8(6), 0);
        EXPECT_EQ(setup.u8(8), 1);
        EXPECT_EQ(setup.u8(9), 2);
        EXPECT_EQ(setup.u8(10), 15);
        EXPECT_EQ((std::array<uint8_t, 4>{setup.u8(11), setup.u8(12), setup.u8(13), setup.u8(14)}),
                  (std::array<uint8_t, 4>{0, 0, 0xFF, 0xFF}));
        for (uint32_t k = 0; k < 5; ++k)
            EXPECT_EQ(setup.u32(15 + 4 * k), before.cards[k].uid);
        EXPECT_EQ(setup.length(), 35u + 2 + 1);
        EXPECT_EQ(setup.u8(37), 1); // the computer's panel
        EXPECT_EQ(in_match(s), 1u);
        play_to_result(s, {&a});
        EXPECT_TRUE(a.illegal.empty()) << a.illegal.front();
        // The first turn comes with the set-up: nine turns announced for ten cards; the computer's
        // five placements come back, the player's own never; the scores always add up to ten.
        int placements = 0, turns = 0;
        for (const Bytes& p : a.log) {
            PacketReader r = read(p);
            if (r.id() == PACKET_MATCH_PLACE) {
                ++placements;
                EXPECT_EQ(r.u8(7), 1);
            }
            turns += r.id() == PACKET_MATCH_TURN;
            if (r.id() == PACKET_MATCH_SCORES) {
                EXPECT_EQ(r.u8(6) + r.u8(7), 10);
            }
        }
        EXPECT_EQ(placements, 5);
        EXPECT_EQ(turns, 9);
        play_end(s, {&a});
        // After the result: the notice, the cards at stake when somebody won, the new data, the
        // transfer, the rewards, and the table waits again.
        Ids end = ids_after(a.log, PACKET_MATCH_RESULT);
        Ids expected = {PACKET_MATCH_RESULT, PACKET_MATCH_OVER_NOTICE};
        if (*a.result != 2) expected.push_back(PACKET_END_CARDS);
        for (uint16_t id :
             {PACKET_CHARACTER_STATS, PACKET_PLAYER_SKILLS, PACKET_PLAYER_CARDS, PACKET_PLAYER_ITEMS})
            expected.push_back(id);
        if (*a.result != 2) expected.push_back(PACKET_END_CHOICE);
        for (uint16_t id : {PACKET_END_REWARDS, PACKET_TABLE_LIST_ENTRY, PACKET_TABLE_CHANGED,
                            PACKET_TABLE_SETTINGS, PACKET_SEATS_REFRESH})
            expected.push_back(id);
        EXPECT_EQ(end, expected);
        expect_recorded(s, a, before, played_uids(a));
        EXPECT_FALSE(s.server->tables().table(0)->playing);
        EXPECT_EQ(s.server->match().match_count(), 0u);
        EXPECT_EQ(in_match(s), 0u);
        if (*a.result == 1) {
            // The player took one computer card: a new copy of it in his collection.
            const std::vector<Moved> m = moved(*a.transfer);
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].row, 1);
            EXPECT_EQ(m[0].kind, 3);
            const CardCopy got = snapshot(s, 0).cards.back();
            PacketReader cards = read(*std::find_if(
                a.log.begin(), a.log.end(), [](const Bytes& b) { return read(b).id() == PACKET_END_CARDS; }));
            EXPECT_EQ(got.card_number, cards.u8(10 + 76 + 15 * m[0].column + 1));
            return;
        }
    }
    FAIL() << "the player never won";
}

// The match's state as the server holds it (the tests compare it across refused moves).
match::MatchState state(MatchServer& s) {
    const match::MatchState* st = s.server->match().state_of(0);
    return st ? *st : match::MatchState{};
}

TEST(ServerMatch, TwoPlayersPlayEachOtherAndTheWinnerChoosesACheckedCard) {
    MatchServer s;
    Peer a(s, 0), b(s, 1), watcher(s, 2);
    ASSERT_TRUE(watcher.enter());
    start_table({&a, &b}, {.stake = true});
    std::optional<Bytes> started = watcher.expect(PACKET_GAME_STARTED);
    ASSERT_TRUE(started);
    EXPECT_EQ(read(*started).u8(6), 2);
    EXPECT_EQ(read(*started).text(7, 32), "Alice");
    EXPECT_EQ(read(*started).text(39, 32), "Bruno");
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (attempt) restart({&a, &b});
        const Snapshot before_a = snapshot(s, 0), before_b = snapshot(s, 1);
        select_all({&a, &b});
        play_to_result(s, {&a, &b}, uint32_t(attempt));
        for (Peer* p : {&a, &b}) {
            EXPECT_TRUE(p->illegal.empty()) << p->illegal.front();
            // Each sees the other's five placements, never its own.
            int others = 0;
            for (const Bytes& packet : p->log)
                if (read(packet).id() == PACKET_MATCH_PLACE) {
                    EXPECT_NE(read(packet).u8(7), p->seat);
                    ++others;
                }
            EXPECT_EQ(others, 5);
        }
        std::optional<Bytes> ended = watcher.expect(PACKET_GAME_ENDED);
        ASSERT_TRUE(ended);
        PacketReader e = read(*ended);
        EXPECT_EQ(e.u8(6), 2);
        EXPECT_EQ(e.u8(7), 0);
        EXPECT_EQ(e.u8(8) + e.u8(8 + 34), 10);
        EXPECT_EQ((std::pair{e.u8(9), e.u8(9 + 34)}), (std::pair<uint8_t, uint8_t>{0, 1}));
        EXPECT_EQ(e.text(10, 32), "Alice");
        if (*a.result == 2) {
            EXPECT_EQ(*b.result, 2);
            play_end(s, {&a, &b});
            continue;
        }
        EXPECT_EQ(*a.result + *b.result, 1) << "one wins, one loses";
        Peer& winner = *a.result == 1 ? a : b;
        Peer& loser = *a.result == 1 ? b : a;
        for (int i = 0; i < 50 && !(winner.end_cards && loser.end_cards); ++i) {
            winner.drain();
            loser.drain();
        }
        ASSERT_TRUE(winner.end_cards && loser.end_cards);
        EXPECT_EQ(*winner.end_cards, *loser.end_cards);
        PacketReader cards = read(*winner.end_cards);
        ASSERT_EQ(cards.u8(8), 1) << "one card per opposing seat";
        const Bytes right = winner.first_choice();
        const uint8_t loser_row = read(right).u8(7) == 0 ? 0 : 1;
        // A card of the loser's row that kept its owner's colour, and one of the winner's own row.
        uint8_t kept = 0xFF;
        for (uint8_t j = 0; j < 5; ++j)
            if (cards.u8(10 + 76 * loser_row + 15 * j) == loser.seat) kept = j;
        struct Case {
            const char* what;
            Peer* from;
            Bytes packet;
        };
        std::vector<Case> cases = {
            {"the loser's choice", &loser, right},
            {"two cards for one", &winner,
             PacketWriter(PACKET_END_CHOICE)
                 .u8(6, 2)
                 .u8(7, read(right).u8(7))
                 .u8(8, read(right).u8(8))
                 .size(11)
                 .finish()},
            {"a short packet", &winner,
             PacketWriter(PACKET_END_CHOICE).u8(6, 1).u8(7, read(right).u8(7)).finish()},
            {"his own card", &winner,
             PacketWriter(PACKET_END_CHOICE).u8(6, 1).u8(7, winner.seat).u8(8, 0).finish()},
            {"a column past the row", &winner,
             PacketWriter(PACKET_END_CHOICE).u8(6, 1).u8(7, loser.seat).u8(8, 5).finish()},
            {"a seat not at the table", &winner,
             PacketWriter(PACKET_END_CHOICE).u8(6, 1).u8(7, 3).u8(8, 0).finish()},
            {"nothing", &winner, PacketWriter(PACKET_END_CHOICE).u8(6, 0).finish()},
        };
        if (kept != 0xFF)
            cases.push_back(
                {"a card its owner kept", &winner,
                 PacketWriter(PACKET_END_CHOICE).u8(6, 1).u8(7, loser.seat).u8(8, kept).finish()});
        for (const Case& k : cases) {
            k.from->send(k.packet);
            EXPECT_TRUE(winner.drain().empty()) << k.what;
            EXPECT_TRUE(loser.drain().empty()) << k.what;
            EXPECT_EQ(s.server->match().match_count(), 1u) << k.what;
        }
        winner.send(right);
        winner.choice_sent = true;
        play_end(s, {&a, &b});
        const std::vector<Moved> w = moved(*winner.transfer), l = moved(*loser.transfer);
        ASSERT_EQ(w.size(), 1u);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(w[0].kind, 3);
        EXPECT_EQ(l[0].kind, 4);
        EXPECT_EQ(w[0].row, loser.seat);
        const uint32_t uid = played_uids(loser)[w[0].column];
        EXPECT_TRUE(has_uid(winner.collection(), uid));
        EXPECT_FALSE(has_uid(loser.collection(), uid));
        expect_recorded(s, a, before_a, played_uids(a));
        expect_recorded(s, b, before_b, played_uids(b));
        return;
    }
    FAIL() << "every match was a draw";
}

TEST(ServerMatch, ForgedMovesAreRefusedWithoutRelay) {
    MatchServer s;
    Peer a(s, 0), b(s, 1);
    start_table({&a, &b}, {});
    // Selections that cannot be taken; the other player has chosen, so a taken one would set up the
    // match.
    b.send(b.selection());
    a.drain();
    b.drain();
    const std::vector<CardCopy> own = a.collection(), theirs = b.collection();
    auto selection = [](std::vector<uint32_t> uids) {
        PacketWriter w(PACKET_MATCH_SETUP);
        for (uint32_t k = 0; k < uids.size(); ++k)
            w.u32(6 + 4 * k, uids[k]);
        return w.finish();
    };
    struct Pick {
        const char* what;
        Bytes packet;
    };
    const Pick picks[] = {
        {"a card twice", selection({own[0].uid, own[1].uid, own[2].uid, own[3].uid, own[0].uid})},
        {"another player's card", selection({own[0].uid, own[1].uid, own[2].uid, own[3].uid, theirs[0].uid})},
        {"a card nobody has", selection({own[0].uid, own[1].uid, own[2].uid, own[3].uid, 999999})},
        {"four cards", selection({own[0].uid, own[1].uid, own[2].uid, own[3].uid})},
        {"six cards", selection({own[0].uid, own[1].uid, own[2].uid, own[3].uid, own[4].uid, own[5].uid})},
    };
    for (const Pick& k : picks) {
        a.send(k.packet);
        EXPECT_TRUE(a.drain().empty()) << k.what;
        EXPECT_TRUE(b.drain().empty()) << k.what;
        EXPECT_EQ(s.server->match().state_of(0), nullptr) << k.what;
    }
    a.send(a.selection());
    for (Peer* p : {&a, &b}) {
        std::optional<Bytes> setup = p->expect(PACKET_MATCH_SETUP);
        ASSERT_TRUE(setup);
        p->see(*setup);
    }
    const match::MatchState start = state(s);
    Peer& on = start.current_seat() == 0 ? a : b;
    Peer& off = start.current_seat() == 0 ? b : a;
    const uint32_t spare = on.collection()[5].uid; // owned, not chosen
    uint8_t empty = 0;
    while (start.cells[empty].blocked)
        ++empty;
    auto place = [](uint32_t uid, uint8_t cell) {
        return PacketWriter(PACKET_MATCH_PLACE).u32(6, uid).u8(10, cell).finish();
    };
    struct Case {
        const char* what;
        Peer* from;
        Bytes packet;
    };
    const Case cases[] = {
        {"out of turn", &off, place(off.hand[0], empty)},
        {"a blocked cell", &on, place(on.hand[0], start.blocked[0])},
        {"a cell off the board", &on, place(on.hand[0], 16)},
        {"a card owned but not chosen", &on, place(spare, empty)},
        {"the other player's card", &on, place(off.hand[0], empty)},
        {"a short placement", &on, PacketWriter(PACKET_MATCH_PLACE).u32(6, on.hand[0]).finish()},
        {"a target answer with no prompt", &on, PacketWriter(PACKET_MATCH_TARGET).u8(6, empty).finish()},
        {"a second selection", &on, on.selection()},
        {"a choice during the match", &on,
         PacketWriter(PACKET_END_CHOICE).u8(6, 1).u8(7, 0).u8(8, 0).finish()},
    };
    for (const Case& k : cases) {
        k.from->send(k.packet);
        EXPECT_TRUE(a.drain().empty()) << k.what;
        EXPECT_TRUE(b.drain().empty()) << k.what;
        EXPECT_EQ(state(s), start) << k.what;
    }
    // A real move; then the next player's card on that cell, and the first player's card again.
    ASSERT_TRUE(on.place(on.hand[0], empty));
    for (int i = 0; i < 5 && state(s).current_seat() == on.seat; ++i) {
        on.drain();
        off.drain();
        on.play(0);
    }
    on.drain();
    off.drain();
    ASSERT_EQ(state(s).current_seat(), off.seat);
    const match::MatchState after = state(s);
    const uint32_t played = played_uids(on)[0];
    for (const Case& k : {Case{"an occupied cell", &off, place(off.hand[0], empty)},
                          Case{"a card already played", &on, place(played, uint8_t(empty + 1))}}) {
        k.from->send(k.packet);
        EXPECT_TRUE(a.drain().empty()) << k.what;
        EXPECT_TRUE(b.drain().empty()) << k.what;
        EXPECT_EQ(state(s), after) << k.what;
    }
}

TEST(ServerMatch, LeavingCallsOffTheSelectionAndForfeitsTheMatch) {
    struct Case {
        const char* what;
        bool in_match;
        bool hang_up;
    };
    const Case cases[] = {
        {"leaves during the selection", false, false},
        {"drops during the selection", false, true},
        {"leaves during the match", true, false},
        {"drops during the match", true, true},
    };
    for (const Case& k : cases) {
        MatchServer s;
        Peer a(s, 0), b(s, 1), watcher(s, 2);
        ASSERT_TRUE(watcher.enter());
        start_table({&a, &b}, {});
        const Snapshot before_a = snapshot(s, 0), before_b = snapshot(s, 1);
        if (k.in_match) select_all({&a, &b});
        if (k.hang_up)
            a.hang_up();
        else
            a.send(PacketWriter(PACKET_TABLE_LEAVE).finish());
        b.drain();
        for (int i = 0; i < 20 && !b.rewards; ++i)
            b.drain();
        const Ids got = ids_of(b.log);
        auto has = [&](uint16_t id) { return std::find(got.begin(), got.end(), id) != got.end(); };
        ASSERT_FALSE(s.server->tables().table(0)->playing) << k.what;
        EXPECT_EQ(s.server->match().match_count(), 0u) << k.what;
        // The chat hears of the end, or of the match called off.
        std::optional<Bytes> told = watcher.expect(k.in_match ? PACKET_GAME_ENDED : PACKET_GAME_CANCELLED);
        ASSERT_TRUE(told) << k.what;
        if (!k.in_match) {
            EXPECT_EQ(read(*told).u8(6), 2) << k.what;
            EXPECT_EQ(read(*told).text(7, 32), "Alice") << k.what;
            EXPECT_EQ(read(*told).text(39, 32), "Bruno") << k.what;
            EXPECT_TRUE(has(PACKET_SELECTION_CANCELLED)) << k.what;
            EXPECT_TRUE(has(PACKET_MATCH_CANCELLED_NOTICE)) << k.what;
            EXPECT_FALSE(has(PACKET_MATCH_RESULT)) << k.what;
            EXPECT_EQ(s.character(0).lost, before_a.character.lost) << k.what;
            continue;
        }
        ASSERT_TRUE(b.result) << k.what;
        EXPECT_EQ(*b.result, match::RESULT_ABANDON) << k.what;
        EXPECT_TRUE(has(PACKET_END_REWARDS)) << k.what;
        expect_recorded(s, b, before_b, played_uids(b));
        const CharacterInfo leaver = s.character(0);
        EXPECT_EQ(leaver.lost, before_a.character.lost + 1) << k.what;
        EXPECT_EQ(leaver.money, before_a.character.money) << k.what << ": a forfeit earns nothing";
        if (!k.hang_up) {
            // The leaver is out of the table and hears nothing of the end.
            const Ids left = a.drain();
            EXPECT_NE(std::find(left.begin(), left.end(), PACKET_TABLE_LEFT), left.end()) << k.what;
            EXPECT_EQ(std::find(left.begin(), left.end(), PACKET_END_REWARDS), left.end()) << k.what;
        }
    }
}

TEST(ServerMatch, ASilentPlayerIsPlayedForOnlyPastTheGrace) {
    MatchServer s;
    Peer a(s, 0);
    start_table({&a}, {.time = 0, .computers = 1});
    select_all({&a});
    // Until it is the player's turn.
    for (int i = 0; i < 50 && !a.my_turn; ++i) {
        s.now_ms += 1000;
        a.drain();
    }
    ASSERT_TRUE(a.my_turn);
    // The client's clock (15 s) starts after the show of what came before: a placement 4.9 s past
    // the clock's end, counted from the turn's arrival, is still taken.
    const int64_t turn_at = s.now_ms;
    s.now_ms = turn_at + 15000 + 4900;
    const match::MatchState before = state(s);
    ASSERT_TRUE(a.play(3));
    a.drain();
    EXPECT_NE(state(s), before) << "the late placement is taken";
    // The next turn of the player: silent until the grace is over, and a little more.
    for (int i = 0; i < 50 && !(a.my_turn && !a.placed); ++i) {
        s.now_ms += 1000;
        a.drain();
    }
    ASSERT_TRUE(a.my_turn && !a.placed);
    // Placements the server made for the player, as his client is told of them.
    const size_t seen = a.log.size();
    auto played_for = [&] {
        int n = 0;
        for (size_t i = seen; i < a.log.size(); ++i)
            n += read(a.log[i]).id() == PACKET_MATCH_PLACE && read(a.log[i]).u8(7) == a.seat;
        return n;
    };
    const int64_t silent_from = s.now_ms;
    s.now_ms = silent_from + 15000 + MATCH_GRACE_MS - 1;
    a.drain();
    EXPECT_EQ(played_for(), 0) << "played for him too early";
    s.now_ms = silent_from + 60000;
    a.drain();
    EXPECT_EQ(played_for(), 1);
    EXPECT_TRUE(a.illegal.empty());
    play_to_result(s, {&a});
}

// One whole match against the computer, the player drawing cells from `pick`: every packet the
// player received from the set-up to the rewards.
std::vector<Bytes> scripted_match(uint32_t seed, uint32_t pick) {
    MatchServer s(seed);
    Peer a(s, 0);
    start_table({&a}, {.stake = true, .computers = 1});
    select_all({&a});
    play_to_result(s, {&a}, pick);
    play_end(s, {&a});
    return a.log;
}

TEST(ServerMatch, ASeededMatchReplaysIdentically) {
    const std::vector<Bytes> first = scripted_match(42, 5);
    EXPECT_EQ(scripted_match(42, 5), first);
    EXPECT_NE(scripted_match(43, 5), first) << "the seed changes the match";
}

TEST(ServerMatch, SeededMatchesKeepTheirInvariantsThroughTheArea) {
    struct Case {
        const char* what;
        int players;
        TableOptions options;
        int cards; // on the board and in the hands
    };
    const Case cases[] = {
        {"one player, one computer", 1, {.stake = true, .computers = 1}, 10},
        {"two players, one computer on 5x5", 2, {.stake = true, .time = 4, .computers = 1}, 15},
        {"one player, three computers", 1, {.stake = true, .time = 1, .computers = 3}, 20},
        {"two teams of a player and a computer", 2, {.stake = true, .computers = 2, .teams = true}, 20},
    };
    for (const Case& k : cases) {
        MatchServer s(uint32_t(1000 + k.cards));
        std::vector<std::unique_ptr<Peer>> owned;
        std::vector<Peer*> peers;
        for (int i = 0; i < k.players; ++i) {
            owned.push_back(std::make_unique<Peer>(s, i));
            peers.push_back(owned.back().get());
        }
        start_table(peers, k.options);
        for (int round = 0; round < 3; ++round) {
            if (round) restart(peers);
            std::vector<Snapshot> before;
            for (Peer* p : peers)
                before.push_back(snapshot(s, p->who));
            select_all(peers);
            play_to_result(s, peers, uint32_t(round * 7 + k.cards));
            play_end(s, peers);
            for (size_t i = 0; i < peers.size(); ++i) {
                Peer& p = *peers[i];
                EXPECT_TRUE(p.illegal.empty()) << k.what << ": " << p.illegal.front();
                for (const Bytes& packet : p.log) {
                    PacketReader r = read(packet);
                    if (r.id() != PACKET_MATCH_SCORES) continue;
                    // In team play both seats of a team show the team's score.
                    int sum = 0;
                    for (uint32_t j = 0; j < 4; ++j)
                        sum += r.u8(6 + j) == 0xFF ? 0 : r.u8(6 + j);
                    EXPECT_EQ(sum, k.options.teams ? 2 * k.cards : k.cards) << k.what;
                }
                expect_recorded(s, p, before[i], played_uids(p));
                // A winner's client finds the cards it may take by the colour bytes: the server takes
                // what it chose (in team play too).
                if (p.choice) {
                    PacketReader c = read(*p.choice);
                    const std::vector<Moved> got = moved(*p.transfer);
                    ASSERT_EQ(got.size(), c.u8(6)) << k.what;
                    for (uint32_t m = 0; m < got.size(); ++m)
                        EXPECT_EQ((std::pair{got[m].row, got[m].column}),
                                  (std::pair{c.u8(7 + 2 * m), c.u8(8 + 2 * m)}))
                            << k.what;
                }
                // In the cards at stake, every colour byte names a seat at the table.
                if (!p.end_cards) continue;
                PacketReader cards = read(*p.end_cards);
                std::vector<uint8_t> rows;
                for (uint32_t row = 0; row < cards.u8(6); ++row)
                    rows.push_back(cards.u8(9 + 76 * row));
                for (uint32_t row = 0; row < rows.size(); ++row)
                    for (uint32_t j = 0; j < 5; ++j)
                        EXPECT_NE(std::find(rows.begin(), rows.end(), cards.u8(10 + 76 * row + 15 * j)),
                                  rows.end())
                            << k.what;
            }
            EXPECT_EQ(s.server->match().match_count(), 0u) << k.what;
        }
    }
}

TEST(ServerMatchProgress, StatisticsLevelStonesStakeAndSkills) {
    CharacterInfo novice;
    novice.id = 9;
    novice.level = 1;
    novice.points = 90;
    CharacterInfo seasoned = novice;
    seasoned.level = 3;
    seasoned.points = 250;
    const std::vector<SkillEntry> skills = {{101, 1, 0, 0, false, 0}, {112, 1, 19, 20, false, 4}};
    match::Rewards win;
    win.money = 150;
    win.cp = 20;
    win.items = {103};
    win.skill_points = {{101, 2}, {112, 2}, {150, 2}};
    match::Rewards defeat;
    defeat.money = 26;
    defeat.cp = 5;
    struct Case {
        const char* what;
        const CharacterInfo& character;
        uint8_t result;
        bool forfeited;
        const match::Rewards& rewards;
        uint16_t won, lost, drawn;
        uint32_t money;
        uint8_t level, stones;
        bool stake;
        std::vector<uint16_t> learned;
    };
    const Case cases[] = {
        {"a novice's win past 100 CP", novice, 1, false, win, 1, 0, 0, 150, 2, 1, true, {112}},
        {"a defeat within the level", seasoned, 0, false, defeat, 0, 1, 0, 26, 0, 0, false, {}},
        {"a draw", seasoned, 2, false, defeat, 0, 0, 1, 26, 0, 0, false, {}},
        {"a win by forfeit", seasoned, 255, false, defeat, 1, 0, 0, 26, 0, 0, false, {}},
        {"the forfeit itself", novice, 0, true, win, 0, 1, 0, 0, 0, 0, false, {}},
    };
    for (const Case& k : cases) {
        MatchProgress p = match_progress(k.character, skills, k.result, k.forfeited, k.rewards, {{150, 42}});
        EXPECT_EQ(p.change.character_id, 9) << k.what;
        EXPECT_EQ((std::array{p.change.won, p.change.lost, p.change.drawn}),
                  (std::array{k.won, k.lost, k.drawn}))
            << k.what;
        EXPECT_EQ(p.change.money, k.money) << k.what;
        EXPECT_EQ(p.change.level, k.level) << k.what;
        EXPECT_EQ(p.change.active_stones, k.stones) << k.what;
        EXPECT_EQ(p.stone, k.stones > 0) << k.what;
        EXPECT_EQ(p.stake_unlocked, k.stake) << k.what;
        EXPECT_EQ(p.learned, k.learned) << k.what;
    }
    // The skill rows written: the learned one full, the new one with the card that taught it, the
    // one learned from the start left alone.
    MatchProgress p = match_progress(novice, skills, 1, false, win, {{150, 42}});
    ASSERT_EQ(p.change.skills.size(), 2u);
    EXPECT_EQ(p.change.skills[0].id, 112);
    EXPECT_EQ(p.change.skills[0].points, 20);
    EXPECT_EQ(p.change.skills[0].card_number, 4);
    EXPECT_EQ(p.change.skills[1].id, 150);
    EXPECT_EQ(p.change.skills[1].points, 2);
    EXPECT_EQ(p.change.skills[1].points_needed, PROGRESS_SKILL_POINTS);
    EXPECT_EQ(p.change.skills[1].card_number, 42);
    EXPECT_EQ(p.change.items, (std::vector<uint16_t>{103}));
}

// The store writes a match's changes whole, or not at all.
TEST(ServerMatchStore, AMatchRecordIsAppliedWholeOrNotAtAll) {
    MatchServer s;
    const CharacterInfo a = s.character(0), b = s.character(1);
    const std::vector<CardCopy> a_cards = s.store().cards(a.id);
    MatchRecord record;
    MatchCharacterChange change;
    change.character_id = a.id;
    change.won = 1;
    change.money = 120;
    change.points = 20;
    change.items = {101, 140};
    change.skills = {{112, 1, 5, 20, false, 0}};
    record.characters.push_back(change);
    record.cards.push_back({a_cards[0].uid, a.id, b.id, {}});
    CardCopy fresh = a_cards[1];
    fresh.uid = 0;
    record.cards.push_back({0, 0, b.id, fresh});           // from a computer
    record.cards.push_back({a_cards[2].uid, a.id, 0, {}}); // to a computer
    // One character that does not exist: nothing at all is written.
    MatchRecord broken = record;
    MatchCharacterChange nobody;
    nobody.character_id = 999999;
    broken.characters.push_back(nobody);
    EXPECT_FALSE(s.store().record_match(broken));
    EXPECT_EQ(s.store().cards(a.id).size(), a_cards.size());
    EXPECT_EQ(s.character(0).money, a.money);
    ASSERT_TRUE(s.store().record_match(record));
    const CharacterInfo after = s.character(0);
    EXPECT_EQ(after.won, a.won + 1);
    EXPECT_EQ(after.money, a.money + 120);
    EXPECT_EQ(after.points, a.points + 20);
    EXPECT_EQ(s.store().cards(a.id).size(), a_cards.size() - 2);
    EXPECT_EQ(s.store().cards(b.id).size(), a_cards.size() + 2);
    EXPECT_TRUE(has_uid(s.store().cards(b.id), a_cards[0].uid));
    std::map<uint16_t, int> items;
    for (const ItemEntry& i : s.store().items(a.id))
        items[i.id] = i.quantity;
    EXPECT_EQ(items[101], 4);
    EXPECT_EQ(items[140], 1);
    // A copy that is no longer the loser's is left where it is.
    ASSERT_TRUE(s.store().record_match({{}, {{a_cards[0].uid, a.id, a.id, {}}}}));
    EXPECT_TRUE(has_uid(s.store().cards(b.id), a_cards[0].uid));
}

TEST(ServerMatch, TargetPromptsGoToThePlacerAndAreAnsweredOrPlayedForHim) {
    MatchServer s;
    Peer a(s, 0), b(s, 1);
    start_table({&a, &b}, {});
    int prompts = 0;
    for (int attempt = 0; attempt < 10 && prompts < 2; ++attempt) {
        if (attempt) restart({&a, &b});
        for (Peer* p : {&a, &b})
            p->send(p->selection(10));
        for (Peer* p : {&a, &b}) {
            std::optional<Bytes> setup = p->expect(PACKET_MATCH_SETUP);
            ASSERT_TRUE(setup);
            p->see(*setup);
        }
        for (int round = 0; round < 500 && !(a.result && b.result); ++round) {
            a.drain();
            b.drain();
            Peer* asked = a.prompt ? &a : b.prompt ? &b : nullptr;
            if (!asked) {
                if (!a.play(uint32_t(round)) && !b.play(uint32_t(round))) s.now_ms += 2000;
                continue;
            }
            Peer& other = asked == &a ? b : a;
            EXPECT_FALSE(other.prompt) << "the prompt goes to the placer alone";
            PacketReader r = read(*asked->prompt);
            ASSERT_GE(r.u8(7), 2);
            ++prompts;
            if (prompts == 1) {
                // Answers that cannot be taken: from the other player, a cell not offered.
                const match::MatchState before = state(s);
                other.send(PacketWriter(PACKET_MATCH_TARGET).u8(6, r.u8(8)).finish());
                asked->send(PacketWriter(PACKET_MATCH_TARGET).u8(6, r.u8(6)).finish());
                EXPECT_TRUE(a.drain().empty());
                EXPECT_TRUE(b.drain().empty());
                EXPECT_EQ(state(s), before);
                asked->play(0);
            } else if (prompts == 2) {
                // The placer stays silent: past his clock and the grace the server answers for him.
                asked->prompt.reset();
                s.now_ms += 60000;
                a.drain();
                b.drain();
                EXPECT_NE(state(s).phase, match::Phase::Target);
            } else {
                asked->play(0);
            }
        }
        ASSERT_TRUE(a.result && b.result);
        play_end(s, {&a, &b});
        EXPECT_TRUE(a.illegal.empty() && b.illegal.empty());
    }
    EXPECT_GE(prompts, 2);
}

} // namespace
