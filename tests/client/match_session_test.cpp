// Whole matches of the in-process client against a real VLMServer: from the room through the card
// selection, every turn played by clicks, the result, the winner's choice, the rewards page and back to
// the room, with the store changed as the client showed (a win and a loss with a card at stake); a team
// match of four; the clock playing the automatic move; a player leaving during the selection and
// mid-match; a match against a scripted second player. The seeds were found by replaying the engine
// with each side's moves as the tests make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_end.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/game/scene_main_lobby_select.h"
#include "client/harness/harness.h"
#include "client/harness/match_play.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "common/base/timer.h"
#include "common/wire/packets.h"
#include "main_session.h"
#include "net/packet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Seed 38: the client's cards 1 to 5 (picked in that order) against the computer's, the client playing
// its first card in hand on the first free cell and taking the default target: the computer begins, the
// client wins after two battles (one of them its own), plain captures, combos and one target choice of
// its own; one card at stake.
constexpr uint32_t SEED_WIN = 38;

void click(int32_t x, int32_t y) {
    harness_click(x, y);
    harness_step(2);
}

uint16_t u16(const Bytes& p, size_t at) {
    return at + 1 < p.size() ? uint16_t(p[at] | p[at + 1] << 8) : 0;
}

uint32_t u32(const Bytes& p, size_t at) {
    return at + 3 < p.size() ? uint32_t(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24)
                             : 0;
}

uint16_t id_of(const Bytes& p) {
    return u16(p, 0);
}

bool played(int32_t code) {
    const std::vector<int32_t>& v = game_state().played;
    return std::find(v.begin(), v.end(), code) != v.end();
}

class MatchSessionTest : public MainSessionTest {
  protected:
    void SetUp() override {}

    // The server with `seed`, the client logged in (a veteran may stake cards), in a new table's room.
    void begin(uint32_t seed, bool veteran) {
        config_.match_seed = seed;
        ASSERT_NO_FATAL_FAILURE(start_server());
        if (veteran) {
            ASSERT_NO_FATAL_FAILURE(raise_level("Aldric"));
        }
        ASSERT_NO_FATAL_FAILURE(enter_main());
        main_switch_view(MAIN_VIEW_LOBBY);
        ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_LOBBY; }, 40));
        harness_step(12);
        int32_t x, y;
        lobby_create_point(x, y);
        click(x, y);
        harness_step(14);
        harness_key(SDLK_RETURN);
        harness_step(2);
        harness_key(SDLK_RETURN);
        harness_step(2);
        ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_ROOM; }, 200));
        harness_step(4);
    }

    vlm::CharacterInfo aldric() {
        vlm::CharacterInfo out;
        with_store([&](vlm::SqliteStore& store) { out = *store.find_character("Aldric"); });
        return out;
    }
    std::vector<vlm::CardCopy> aldric_cards() {
        std::vector<vlm::CardCopy> out;
        with_store([&](vlm::SqliteStore& store) { out = store.cards(store.find_character("Aldric")->id); });
        return out;
    }

    // A scripted player `name` (Bruno by default) sits at the client's table, in `seat` (the next open
    // one), and is ready unless told to wait; a veteran may stake cards.
    std::unique_ptr<MainPeer> seat_peer(const std::string& name = "Bruno", int32_t seat = 1,
                                        bool veteran = false, bool is_ready = true) {
        add_player(name);
        if (veteran) raise_level(name);
        auto p = std::make_unique<MainPeer>(server_->game_port());
        EXPECT_TRUE(p->join(name + "-acc", "secret"));
        p->send(vlm::PacketWriter(PACKET_TABLE_JOIN).u16(6, lobby_current_table()).size(18).finish());
        EXPECT_TRUE(main_step_until([&] { return room_seat_state(seat) == 2; }));
        if (is_ready) ready(*p, seat);
        return p;
    }
    void ready(MainPeer& p, int32_t seat) {
        p.send(vlm::PacketWriter(PACKET_PLAYER_READY).finish());
        EXPECT_TRUE(main_step_until([&] {
            const s_pinfos_room& t = pinfos_rooms[size_t(pinfos_room_index(lobby_current_table()))];
            return t.seats[seat].ready != 0;
        }));
    }
    // Level 2: no longer a novice, so that cards may be staked.
    void raise_level(const std::string& name) {
        with_store([&](vlm::SqliteStore& store) {
            std::optional<vlm::CharacterInfo> c = store.find_character(name);
            ASSERT_TRUE(c);
            vlm::MatchRecord r;
            r.characters.push_back({});
            r.characters[0].character_id = c->id;
            r.characters[0].level = 2;
            ASSERT_TRUE(store.record_match(r));
        });
    }
    // Bruno (or `name`) chooses his first five cards.
    void peer_chooses(MainPeer& p, const std::string& name = "Bruno") {
        std::vector<vlm::CardCopy> cards;
        with_store([&](vlm::SqliteStore& store) { cards = store.cards(store.find_character(name)->id); });
        ASSERT_GE(cards.size(), 5u);
        vlm::PacketWriter w(PACKET_MATCH_SETUP);
        for (uint32_t k = 0; k < 5; k++)
            w.u32(6 + 4 * k, cards[k].uid);
        p.send(w.size(26).finish());
    }

    // The leader's seat button: open -> closed -> computer.
    void seat_computer(int32_t seat) {
        for (uint8_t wanted : {uint8_t(1), uint8_t(2)}) {
            int32_t x, y;
            room_seat_button_point(seat, x, y);
            click(x, y);
            ASSERT_TRUE(main_step_until(
                [&] { return room_seat_state(seat) == wanted && room_dialog_text().empty(); }));
        }
    }
    // A room option to `index` through its next button.
    void set_option(int32_t option, int32_t index) {
        for (int32_t i = 0; i < 5 && room_option_index(option) != index; i++) {
            int32_t x, y;
            room_option_next_point(option, x, y);
            click(x, y);
            ASSERT_TRUE(main_step_until([] { return room_dialog_text().empty(); }));
        }
        ASSERT_EQ(room_option_index(option), index);
    }
    void start_match() {
        int32_t x, y;
        room_start_point(x, y);
        click(x, y);
        ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_SELECT; }, 600));
        harness_step(20); // the selection fades in
    }
    // Card types picked on the grid in this order, then the confirmation.
    void choose(const std::array<int32_t, 5>& types) {
        int32_t x, y;
        for (int32_t t : types) {
            select_grid_point(t, x, y);
            harness_mouse_move(x, y);
            harness_step(2);
            click(x, y);
        }
        ASSERT_EQ(select_chosen_count(), 5);
        ASSERT_TRUE(main_step_until([] { return !select_box_text().empty(); }));
        harness_step(14);
        select_box_button_point(false, x, y);
        click(x, y);
        ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_MATCH; }, 2000))
            << "the set-up did not come";
    }

    // The match played until its closing fade hands over to the end view.
    void play_to_end() {
        ASSERT_TRUE(main_step_until(
            [] {
                match_play_step();
                return lobby_state() != LOBBY_MATCH;
            },
            40000))
            << "the match did not end";
        ASSERT_EQ(lobby_state(), LOBBY_END);
    }
    // The end view's rewards page, then "Retour" to the room.
    void rewards_then_room() {
        ASSERT_TRUE(main_step_until([] { return end_back_enabled(); }, 4000)) << "no rewards page";
        EXPECT_TRUE(end_rewards_shown());
        int32_t x, y;
        end_back_point(x, y);
        click(x, y);
        ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_ROOM; }, 200));
        harness_step(20); // the room fades in
    }
};

TEST_F(MatchSessionTest, AWholeMatchAgainstTheComputerFromTheRoomBackToTheRoom) {
    ASSERT_NO_FATAL_FAILURE(begin(SEED_WIN, true));
    ASSERT_NO_FATAL_FAILURE(seat_computer(1));
    ASSERT_NO_FATAL_FAILURE(set_option(2, 0)); // "Avec cartes"
    const vlm::CharacterInfo before = aldric();
    const std::vector<vlm::CardCopy> cards_before = aldric_cards();
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(choose({1, 2, 3, 4, 5}));
    EXPECT_EQ(game_state().kind, 0) << "two seats: the 4x4 board";
    ASSERT_NO_FATAL_FAILURE(play_to_end());
    for (int32_t code : {510, 500, 400, 601}) // a target choice, a battle, a capture, a combo
        EXPECT_TRUE(played(code)) << code;
    EXPECT_EQ(game_state().result, 1) << "the seed gives the client the win";

    // The winner picks the one card at stake by a click and confirms.
    ASSERT_TRUE(main_step_until([] { return !end_choice_text().empty(); }, 2000));
    EXPECT_EQ(end_choice_text(), "Choisissez 1 carte !\n0 / 1");
    int32_t picked_row = -1, picked_column = -1;
    ASSERT_TRUE(main_step_until([&] {
        for (int32_t row = 0; row < 2; row++)
            for (int32_t column = 0; column < 5; column++)
                if (end_card_enabled(row, column)) picked_row = row, picked_column = column;
        return picked_row >= 0;
    })) << "no card may be taken";
    EXPECT_EQ(picked_row, 1) << "the computer's row";
    int32_t x, y;
    end_card_point(picked_row, picked_column, x, y);
    harness_mouse_move(x, y);
    harness_step(2);
    click(x, y);
    ASSERT_TRUE(main_step_until([] { return end_box_text() == "Confirmez-vous ?   "; }));
    harness_step(14);
    end_box_button_point(false, x, y);
    click(x, y);
    ASSERT_TRUE(main_step_until([] { return !end_transfer_text().empty(); }, 2000));
    EXPECT_EQ(end_transfer_text().rfind("Carte obtenue : ", 0), 0u) << end_transfer_text();
    const std::string taken = end_transfer_text().substr(16);
    EXPECT_EQ(end_banner(), 1);

    ASSERT_TRUE(main_step_until([] { return end_rewards_shown(); }, 4000));
    const std::string orins = end_rewards_value(false), cp = end_rewards_value(true);
    ASSERT_NO_FATAL_FAILURE(rewards_then_room());

    // The store as the client showed it: Orins and CP of the rewards page, one win, the card taken.
    const vlm::CharacterInfo after = aldric();
    EXPECT_EQ(std::to_string(after.money - before.money), orins);
    EXPECT_EQ(std::to_string(after.points - before.points), cp);
    EXPECT_EQ(after.won, before.won + 1);
    EXPECT_EQ(after.lost, before.lost);
    const std::vector<vlm::CardCopy> cards_after = aldric_cards();
    ASSERT_EQ(cards_after.size(), cards_before.size() + 1);
    const vlm::CardCopy& won = cards_after.back(); // the newest copy
    EXPECT_TRUE(std::none_of(cards_before.begin(), cards_before.end(),
                             [&](const vlm::CardCopy& c) { return c.uid == won.uid; }));
    EXPECT_EQ(card_definitions[won.card_number].name, taken) << "the card the transfer named";
    // And the client's own copy of its data agrees.
    EXPECT_EQ(pinfos_cards.size(), cards_after.size());
    EXPECT_GE(pinfos_card_index(won.uid), 0);
    EXPECT_EQ(pinfos_characters[pinfos_current].money, after.money);
    EXPECT_EQ(pinfos_characters[pinfos_current].won, after.won);
    EXPECT_EQ(room_start_caption(), "Commencer !") << "the room is back, the client leads";
    EXPECT_TRUE(room_dialog_text().empty());

    // A second match starts from the room again.
    ASSERT_NO_FATAL_FAILURE(start_match());
    EXPECT_EQ(select_chosen_count(), 0);
}

// Bruno's side of a match, from his packets: his hand, the cells taken, whose turn it is.
struct PeerPlayer {
    explicit PeerPlayer(MainPeer& p, uint8_t at = 1) : peer(p), seat(at) {}
    MainPeer& peer;
    uint8_t seat;
    std::vector<uint32_t> hand;
    std::vector<bool> taken;
    bool my_turn = false;
    std::vector<uint8_t> prompt; // candidates of an open target prompt
    uint8_t result = 0xFF;

    // Reads what has come; true once the set-up is in.
    void read() {
        while (std::optional<Bytes> p = peer.next(0)) {
            const Bytes& b = *p;
            switch (id_of(b)) {
            case PACKET_MATCH_SETUP: {
                taken.assign(b[6] == 0 ? 16 : 25, false);
                for (uint32_t k = 0; k < 5; k++)
                    hand.push_back(u32(b, 15 + 4 * k));
                for (uint32_t i = 0; i < b[9]; i++)
                    taken[b[35 + i]] = true;
                my_turn = b[7] == seat;
                break;
            }
            case PACKET_MATCH_TURN:
                my_turn = b[6] == seat;
                break;
            case PACKET_MATCH_PLACE:
                taken[b[6]] = true;
                break;
            case PACKET_MATCH_TARGET:
                prompt.assign(b.begin() + 8, b.begin() + 8 + std::min<size_t>(b[7], 8));
                break;
            case PACKET_MATCH_RESULT:
                result = b[6];
                my_turn = false;
                break;
            default:
                break;
            }
        }
    }
    // His first card on the first free cell, or the first target offered.
    void play() {
        if (!prompt.empty()) {
            peer.send(vlm::PacketWriter(PACKET_MATCH_TARGET).u8(6, prompt[0]).size(7).finish());
            prompt.clear();
            return;
        }
        if (!my_turn || hand.empty()) return;
        const uint8_t cell = uint8_t(std::find(taken.begin(), taken.end(), false) - taken.begin());
        taken[cell] = true;
        peer.send(vlm::PacketWriter(PACKET_MATCH_PLACE).u32(6, hand.front()).u8(10, cell).size(11).finish());
        hand.erase(hand.begin());
        my_turn = false;
    }
};

// The computer wins with a card at stake (seed 2: it begins and wins): the client waits while it
// chooses, is shown the loss with its banner, and the copy leaves the collection in the store and in the
// client's data.
TEST_F(MatchSessionTest, TheComputerWinsAndTakesACard) {
    ASSERT_NO_FATAL_FAILURE(begin(2, true));
    ASSERT_NO_FATAL_FAILURE(seat_computer(1));
    ASSERT_NO_FATAL_FAILURE(set_option(2, 0)); // "Avec cartes"
    const vlm::CharacterInfo before = aldric();
    const std::vector<vlm::CardCopy> cards_before = aldric_cards();
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(choose({1, 2, 3, 4, 5}));
    ASSERT_NO_FATAL_FAILURE(play_to_end());
    EXPECT_EQ(game_state().result, 0);
    ASSERT_TRUE(main_step_until([] { return !end_box_text().empty(); }, 2000));
    EXPECT_EQ(end_box_text(), "Veuillez patienter pendant que le vainqueur choisit son gain ...");
    EXPECT_EQ(end_choice_text(), "");
    ASSERT_TRUE(main_step_until([] { return !end_transfer_text().empty(); }, 6000));
    EXPECT_EQ(end_transfer_text().rfind("Carte perdue : ", 0), 0u) << end_transfer_text();
    EXPECT_EQ(end_banner(), 2);
    const std::string lost_name = end_transfer_text().substr(15);
    ASSERT_TRUE(main_step_until([] { return end_rewards_shown(); }, 4000));
    const std::string orins = end_rewards_value(false);
    ASSERT_NO_FATAL_FAILURE(rewards_then_room());

    const vlm::CharacterInfo after = aldric();
    EXPECT_EQ(after.lost, before.lost + 1);
    EXPECT_EQ(std::to_string(after.money - before.money), orins);
    const std::vector<vlm::CardCopy> cards_after = aldric_cards();
    ASSERT_EQ(cards_after.size() + 1, cards_before.size());
    for (const vlm::CardCopy& c : cards_before) {
        const bool kept = std::any_of(cards_after.begin(), cards_after.end(),
                                      [&](const vlm::CardCopy& k) { return k.uid == c.uid; });
        if (kept) continue;
        EXPECT_EQ(card_definitions[c.card_number].name, lost_name) << "the card the transfer named";
        EXPECT_LT(pinfos_card_index(c.uid), 0) << "gone from the client's collection too";
    }
    EXPECT_EQ(pinfos_cards.size(), cards_after.size());
}

// Team play, the client and Celia (seat 2) in team 1 against Bruno and Damien, all three scripted: the
// client's cards take his team's colour from the selection on, on the 5x5 team board; the winning team's
// first seat (the client) takes the two cards at stake from the other team's rows, never his mate's.
// Seed 46: every seat plays its first card on the first free cell, the client's cards 6 to 10 against
// the others' 1 to 5; team 1 wins after battles and a target choice of the client's.
TEST_F(MatchSessionTest, ATeamMatchOfFour) {
    ASSERT_NO_FATAL_FAILURE(begin(46, true));
    const char* names[] = {"Bruno", "Celia", "Damien"};
    std::vector<std::unique_ptr<MainPeer>> peers;
    for (int32_t i = 0; i < 3; i++)
        peers.push_back(seat_peer(names[i], i + 1, true, false));
    ASSERT_NO_FATAL_FAILURE(set_option(0, 1)); // "Equipe": even seats in team 1, odd ones in team 2
    ASSERT_EQ(room_my_team(), 1);
    ASSERT_NO_FATAL_FAILURE(set_option(2, 0)); // "Avec cartes"
    for (int32_t i = 0; i < 3; i++)
        ASSERT_NO_FATAL_FAILURE(ready(*peers[size_t(i)], i + 1));
    const size_t cards_before = aldric_cards().size();
    ASSERT_NO_FATAL_FAILURE(start_match()) << room_dialog_text();
    EXPECT_EQ(my_colour, 1) << "0x7070 names the seat";
    EXPECT_EQ(select_frame_colour(), 0) << "team 1's colour";
    for (int32_t i = 0; i < 3; i++)
        ASSERT_NO_FATAL_FAILURE(peer_chooses(*peers[size_t(i)], names[i]));
    ASSERT_NO_FATAL_FAILURE(choose({6, 7, 8, 9, 10}));
    const s_match_state& s = game_state();
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.hand[0].colour, 0) << "the hand in team 1's colour";
    std::vector<PeerPlayer> players;
    for (uint8_t i = 0; i < 3; i++)
        players.emplace_back(*peers[i], uint8_t(i + 1));
    bool own_seen = false;
    ASSERT_TRUE(main_step_until(
        [&] {
            for (PeerPlayer& p : players) {
                p.read();
                p.play();
            }
            if (match_play_step())
                for (int32_t cell = 0; cell < gameboard_cell_count(game_state().board); cell++) {
                    c_gamestuff_boardcell& c = *gameboard_cell(game_state().board, cell);
                    // The client's first card (type 6) where it lies, in its team's colour.
                    if (gamestuff_boardcell_get_type(c) == GAMESTUFF_BOARDCELLTYPE_CARD &&
                        gamestuff_boardcell_get_card(c) == 6 && !own_seen)
                        own_seen = c.card.colour == 0;
                }
            return lobby_state() != LOBBY_MATCH;
        },
        40000));
    EXPECT_TRUE(own_seen);
    EXPECT_TRUE(played(510)) << "a target choice";
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(players[1].result, 1) << "the team mate won too";
    ASSERT_TRUE(main_step_until([] { return !end_choice_text().empty(); }, 2000));
    EXPECT_EQ(end_choice_text(), "Choisissez 2 cartes !\n0 / 2");
    ASSERT_TRUE(main_step_until([] {
        for (int32_t row = 1; row < 4; row++)
            for (int32_t column = 0; column < 5; column++)
                if (end_card_enabled(row, column)) return true;
        return false;
    }));
    for (int32_t column = 0; column < 5; column++)
        EXPECT_FALSE(end_card_enabled(2, column)) << "the team mate's row is not at stake";
    EXPECT_EQ(match_take_winnings(), 2);
    ASSERT_NO_FATAL_FAILURE(rewards_then_room());
    EXPECT_EQ(aldric_cards().size(), cards_before + 2);
}

// Bruno leaves while the cards are chosen: the match is called off, the client sees the banner and is
// back in the room, where a new match can start.
TEST_F(MatchSessionTest, LeavingDuringTheSelectionCallsTheMatchOff) {
    ASSERT_NO_FATAL_FAILURE(begin(SEED_WIN, false));
    std::unique_ptr<MainPeer> bruno = seat_peer();
    ASSERT_NO_FATAL_FAILURE(start_match());
    bruno->send(vlm::PacketWriter(PACKET_TABLE_LEAVE).finish());
    ASSERT_TRUE(main_step_until([] { return select_banner_shown(); }));
    ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_ROOM; }, 600));
    harness_step(20);
    EXPECT_EQ(room_seat_state(1), 0) << "Bruno's seat is open";
    EXPECT_EQ(room_start_caption(), "Commencer !");
    ASSERT_NO_FATAL_FAILURE(seat_computer(1));
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(choose({1, 2, 3, 4, 5}));
}

// The clock runs out on the client's turn (15 s, cut short here): the client plays its first card on a
// free cell by itself and the server takes the move. Then the client leaves mid-match: it forfeits, the
// store counts a defeat and nothing else.
TEST_F(MatchSessionTest, TheClockPlaysTheAutomaticMoveAndALeaverForfeits) {
    ASSERT_NO_FATAL_FAILURE(begin(SEED_WIN, false));
    ASSERT_NO_FATAL_FAILURE(seat_computer(1));
    ASSERT_NO_FATAL_FAILURE(set_option(1, 0)); // "15 sec"
    const vlm::CharacterInfo before = aldric();
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(choose({1, 2, 3, 4, 5}));
    EXPECT_FALSE(lobby_chat_bar_usable()) << "a match with a turn time hides the chat bar";
    s_match_state& s = game_state();
    ASSERT_TRUE(main_step_until([&] { return s.my_turn && s.timer_running; }, 20000));
    EXPECT_EQ(s.turn_seconds, 15);
    s.turn_deadline = int64_t(timer_seconds()); // the 15 seconds are over
    harness_step(2);
    EXPECT_FALSE(s.my_turn && s.timer_running);
    EXPECT_EQ(std::count(std::begin(s.hand_ids), std::end(s.hand_ids), -1), 1) << "one card left the hand";
    int32_t own = 0;
    for (int32_t cell = 0; cell < gameboard_cell_count(s.board); cell++)
        own += gamestuff_boardcell_get_type(*gameboard_cell(s.board, cell)) == GAMESTUFF_BOARDCELLTYPE_CARD;
    EXPECT_GE(own, 1);
    // The server took it: the turn comes back to the client after the computer's move.
    ASSERT_TRUE(main_step_until([&] { return s.my_turn && s.timer_running; }, 20000));
    EXPECT_EQ(std::count(std::begin(s.hand_ids), std::end(s.hand_ids), -1), 1);

    network_wfifohead(PACKET_TABLE_LEAVE, 6);
    network_wfifoset(6);
    ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_LIST; }));
    ASSERT_TRUE(main_step_until([&] { return aldric().lost == before.lost + 1; }, 400));
    const vlm::CharacterInfo after = aldric();
    EXPECT_EQ(after.won, before.won);
    EXPECT_EQ(after.money, before.money) << "a leaver earns nothing";
    EXPECT_EQ(after.points, before.points);
}

// The client against Bruno, a scripted player: a whole match of clicks on one side and packets on the
// other. The client opens its chat box before Bruno's last move: the result closes it and gives the bar
// back. Mid-match the player looks at the chat view. Seed 271: the client begins, so Bruno plays last.
TEST_F(MatchSessionTest, TheClientPlaysAWholeMatchAgainstAScriptedPlayer) {
    ASSERT_NO_FATAL_FAILURE(begin(271, false));
    std::unique_ptr<MainPeer> bruno = seat_peer();
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(peer_chooses(*bruno));
    ASSERT_NO_FATAL_FAILURE(choose({6, 7, 8, 9, 10}));
    EXPECT_EQ(game_state().starting_player, 0);
    PeerPlayer peer(*bruno);
    bool chat_opened = false, away = false;
    ASSERT_TRUE(main_step_until(
        [&] {
            peer.read();
            const s_match_state& s = game_state();
            if (peer.my_turn && peer.hand.size() == 3 && !away) {
                // The player looks at the chat view a while: the match goes on, Bruno's card lands.
                away = true;
                main_switch_view(MAIN_VIEW_CHAT);
                if (!main_step_until(
                        [] { return main_current_view() == MAIN_VIEW_CHAT && !main_switching(); }))
                    return true;
                const size_t placed = std::count(s.played.begin(), s.played.end(), 200);
                peer.play();
                main_step_until([] { return false; }, 60);
                if (size_t(std::count(s.played.begin(), s.played.end(), 200)) != placed + 1) return true;
                main_switch_view(MAIN_VIEW_LOBBY);
                if (!main_step_until(
                        [] { return main_current_view() == MAIN_VIEW_LOBBY && !main_switching(); }))
                    return true;
            }
            const bool client_done = std::count(std::begin(s.hand_ids), std::end(s.hand_ids), -1) == 5;
            if (peer.my_turn && peer.hand.size() == 1 && client_done && !chat_opened) {
                // The chat box's tab, at the top left, opens it.
                harness_mouse_move(60, 40);
                harness_step(2);
                click(60, 40);
                harness_step(20);
                chat_opened = lobby_chat_open();
                if (!chat_opened) return true;
            }
            peer.play();
            match_play_step();
            return lobby_state() != LOBBY_MATCH;
        },
        40000));
    ASSERT_TRUE(away);
    ASSERT_TRUE(chat_opened) << "the chat box did not open";
    ASSERT_EQ(lobby_state(), LOBBY_END);
    EXPECT_FALSE(lobby_chat_open()) << "the result closes the chat box";
    EXPECT_TRUE(lobby_chat_bar_usable()) << "and gives the bar back";
    EXPECT_NE(peer.result, 0xFF);
    EXPECT_EQ(game_state().result, peer.result == 2 ? 2 : 1 - peer.result) << "both sides saw one result";
    ASSERT_NO_FATAL_FAILURE(rewards_then_room());
    EXPECT_EQ(room_seat_state(1), 2) << "Bruno is still at the table";
}

// Bruno leaves mid-match: the client wins by his forfeit ("Abandon"), is paid as a winner and goes back
// to the room.
TEST_F(MatchSessionTest, APlayerLeavingMidMatchForfeits) {
    ASSERT_NO_FATAL_FAILURE(begin(SEED_WIN, false));
    std::unique_ptr<MainPeer> bruno = seat_peer();
    const vlm::CharacterInfo before = aldric();
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(peer_chooses(*bruno));
    ASSERT_NO_FATAL_FAILURE(choose({1, 2, 3, 4, 5}));
    PeerPlayer peer(*bruno);
    // One move each, then Bruno goes.
    ASSERT_TRUE(main_step_until(
        [&] {
            peer.read();
            peer.play();
            match_play_step();
            return peer.hand.size() == 4 && played(200);
        },
        20000));
    bruno->send(vlm::PacketWriter(PACKET_TABLE_LEAVE).finish());
    ASSERT_TRUE(main_step_until([] { return lobby_state() != LOBBY_MATCH; }, 4000));
    EXPECT_EQ(game_state().result, 255);
    ASSERT_TRUE(main_step_until([] { return end_rewards_shown(); }, 4000));
    const std::string orins = end_rewards_value(false);
    ASSERT_NO_FATAL_FAILURE(rewards_then_room());
    EXPECT_EQ(room_seat_state(1), 0) << "Bruno's seat is open";
    const vlm::CharacterInfo after = aldric();
    EXPECT_EQ(after.won, before.won + 1);
    EXPECT_EQ(std::to_string(after.money - before.money), orins);
}

// The room's hand-overs before the room view exists (a view that hands back on its own, a test scene of
// one view): nothing happens, and the room starts clean once it is created.
TEST(MatchHandOvers, TheRoomIgnoresHandOversBeforeItExists) {
    room_resume();
    room_close_dialogs();
    room_start();
    EXPECT_EQ(room_dialog_text(), "");
}

} // namespace
