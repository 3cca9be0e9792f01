// The match engine and the computer opponent on their own: a table of positions with the events each
// placement gives, the refusals, forfeits and the timeout move, the end of match (cards at stake,
// rewards), and many seeded matches played to their end by the computer and by a random player.
#include "match/computer.h"
#include "match/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace vlm::match;

namespace {

// Arrow bits by direction: 0 top, then clockwise.
enum : uint8_t { T = 1, TR = 2, R = 4, BR = 8, B = 16, BL = 32, L = 64, TL = 128 };

Card make_card(uint32_t uid, uint8_t atk, uint8_t pdef, uint8_t arrows, uint8_t kind = GLYPH_PHYSICAL,
               uint8_t mdef = 0) {
    Card c;
    c.uid = uid;
    c.number = uint8_t(1 + uid % 100);
    c.stats = {atk, kind, pdef, mdef};
    for (int d = 0; d < 8; ++d)
        c.arrows[size_t(d)] = (arrows >> d) & 1;
    return c;
}

SeatSetup seat_setup(uint8_t seat, uint8_t team, uint32_t first_uid) {
    SeatSetup s;
    s.seat = seat;
    s.team = team;
    for (uint32_t k = 0; k < HAND_SIZE; ++k)
        s.cards[k] = make_card(first_uid + k, 5, 5, T | B);
    return s;
}

// Two seats on the 4x4 board, no blocked cell, seat 0 to play.
MatchState duel() {
    MatchSetup setup;
    setup.seats = {seat_setup(0, 0, 1), seat_setup(1, 0, 11)};
    setup.seed = 7;
    MoveResult r = start_match(setup);
    EXPECT_TRUE(r.ok());
    MatchState s = r.state;
    while (s.current_seat() != 0)
        s.turn_index = (s.turn_index + 1) % s.turn_order.size();
    return s;
}

void put(MatchState& s, uint8_t cell, uint8_t owner, const Card& c) {
    s.cells[cell].has_card = true;
    s.cells[cell].card = c;
    s.cells[cell].placer = s.cells[cell].owner = owner;
}

std::string kinds(const std::vector<Event>& ev) {
    std::string out;
    for (const Event& e : ev)
        out += "PTBCKSONR"[int(e.kind)];
    return out;
}

const Event* first_of(const std::vector<Event>& ev, EventKind k) {
    for (const Event& e : ev)
        if (e.kind == k) return &e;
    return nullptr;
}

} // namespace

// [SECTION] positions
// Cell 5 of the 4x4 board has neighbours 1 (top), 2, 6 (right), 10, 9 (bottom), 8, 4 (left) and 0.
TEST(MatchEngine, PositionsGiveTheirCapturesBattlesAndCombos) {
    struct Case {
        const char* name;
        std::vector<std::tuple<uint8_t, uint8_t, Card>> board; // cell, owner, card
        Card placed;
        uint8_t cell;
        std::string events; // P placed, T prompt, B battle, C capture, K combo, S stats, O scores, N turn
        std::vector<uint8_t> first_cells;                // cells of the first capture, combo or prompt event
        std::vector<std::pair<uint8_t, uint8_t>> owners; // cell, owner after the move
        std::array<uint8_t, 2> score;                    // seats 0 and 1 after the move
    };
    const Card none = make_card(11, 0, 0, 0);
    const std::vector<Case> cases = {
        {"arrow onto an opposing card captures it",
         {{6, 1, none}},
         make_card(1, 0, 0, R),
         5,
         "PCON",
         {6},
         {{6, 0}},
         {6, 5}},
        {"no arrow, no capture", {{6, 1, none}}, make_card(1, 0, 0, L), 5, "PN", {}, {{6, 1}}, {5, 6}},
        {"own cards stay", {{6, 0, none}}, make_card(1, 0, 0, R), 5, "PN", {}, {{6, 0}}, {6, 5}},
        {"diagonals capture in direction order",
         {{0, 1, none}, {10, 1, none}, {2, 1, none}},
         make_card(1, 0, 0, TL | BR | TR),
         5,
         "PCON",
         {2, 10, 0},
         {{0, 0}, {2, 0}, {10, 0}},
         {8, 5}},
        {"arrows off the board take nothing",
         {{5, 1, none}},
         make_card(1, 0, 0, T | L | TL),
         0,
         "PN",
         {},
         {{5, 1}},
         {5, 6}},
        {"facing arrows fight; the stronger attacker wins and hardens",
         {{6, 1, make_card(12, 0, 0, L)}},
         make_card(1, 14, 0, R),
         5,
         "PBSON",
         {},
         {{5, 0}, {6, 0}},
         {6, 5}},
        {"a weak attacker loses itself to the defender, who hardens",
         {{6, 1, make_card(12, 0, 14, L)}},
         make_card(1, 0, 0, R),
         5,
         "PBSON",
         {},
         {{5, 1}, {6, 1}},
         {4, 7}},
        {"a lost battle takes nothing plainly",
         {{6, 1, make_card(12, 0, 15, L)}, {9, 1, none}},
         make_card(1, 0, 0, R | B),
         5,
         "PBON",
         {},
         {{5, 1}, {9, 1}},
         {4, 8}},
        {"a beaten card chains combos along its arrows",
         {{6, 1, make_card(12, 0, 0, L | B)}, {10, 1, make_card(13, 0, 0, B)}, {14, 1, none}},
         make_card(1, 15, 0, R),
         5,
         "PBKKON",
         {10},
         {{6, 0}, {10, 0}, {14, 0}},
         {8, 5}},
        {"the beaten attacker combos for the defender",
         {{6, 1, make_card(12, 0, 15, L)}, {4, 0, none}},
         make_card(1, 0, 0, R | L),
         5,
         "PBKON",
         {4},
         {{5, 1}, {4, 1}},
         {4, 8}},
        {"magical attack meets magical defence",
         {{6, 1, make_card(12, 0, 0, L, GLYPH_PHYSICAL, 15)}},
         make_card(1, 0, 0, R, GLYPH_MAGICAL),
         5,
         "PBON",
         {},
         {{5, 1}},
         {4, 7}},
        {"two facing arrows open a target prompt",
         {{6, 1, make_card(12, 0, 0, L)}, {9, 1, make_card(13, 0, 0, T)}},
         make_card(1, 15, 0, R | B),
         5,
         "PT",
         {6, 9},
         {{6, 1}, {9, 1}},
         {5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchState s = duel();
        s.seats[0].cards[0] = c.placed;
        for (const auto& [cell, owner, card] : c.board)
            put(s, cell, owner, card);
        MoveResult r = place_card(s, 0, c.placed.uid, c.cell);
        ASSERT_TRUE(r.ok()) << refusal_text(r.refusal);
        EXPECT_EQ(kinds(r.events), c.events);
        const Event* first = nullptr;
        for (const Event& e : r.events)
            if (!first && (e.kind == EventKind::Capture || e.kind == EventKind::Combo ||
                           e.kind == EventKind::TargetPrompt))
                first = &e;
        if (!c.first_cells.empty()) {
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->cells, c.first_cells);
        }
        for (auto [cell, owner] : c.owners)
            EXPECT_EQ(r.state.cells[cell].owner, owner) << int(cell);
        // The scores event, when there is one, is what the state counts.
        std::array<uint8_t, 4> expected_scores{c.score[0], c.score[1], 0xFF, 0xFF};
        EXPECT_EQ(scores(r.state), expected_scores);
        if (const Event* o = first_of(r.events, EventKind::Scores)) {
            EXPECT_EQ(o->values, expected_scores);
        }
    }
}

TEST(MatchEngine, BattleNumbersFollowTheStatisticsAndTheSeed) {
    MatchState s = duel();
    s.seats[0].cards[0] = make_card(1, 9, 0, R);
    put(s, 6, 1, make_card(12, 0, 7, L));
    MoveResult r = place_card(s, 0, 1, 5);
    const Event* b = first_of(r.events, EventKind::Battle);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cell, 5);
    EXPECT_EQ(b->other_cell, 6);
    EXPECT_EQ(b->numbers[0], 16 * 9 + 15);
    EXPECT_EQ(b->numbers[2], 16 * 7 + 15);
    for (int i : {0, 2}) {
        EXPECT_LE(b->numbers[i + 1], b->numbers[i]);
        EXPECT_GE(b->numbers[i + 1], b->numbers[i] - b->numbers[i] / 2);
    }
    // Equal final numbers beat the attacker.
    EXPECT_EQ(b->seat, b->numbers[3] < b->numbers[1] ? 0 : 1);
    EXPECT_EQ(place_card(s, 0, 1, 5).events, r.events); // same state, same rolls
    // Over many seeds the rolls spread over their range and the weaker side sometimes wins.
    int attacker_wins = 0;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        s.rng.state = seed;
        attacker_wins += first_of(place_card(s, 0, 1, 5).events, EventKind::Battle)->seat == 0;
    }
    EXPECT_GT(attacker_wins, 100);
    EXPECT_LT(attacker_wins, 200);
}

TEST(MatchEngine, TargetPromptWaitsForTheAnswer) {
    MatchState s = duel();
    s.seats[0].cards[0] = make_card(1, 15, 0, R | B);
    put(s, 6, 1, make_card(12, 0, 0, L));
    put(s, 9, 1, make_card(13, 0, 0, T));
    MoveResult p = place_card(s, 0, 1, 5);
    ASSERT_EQ(p.state.phase, Phase::Target);
    EXPECT_EQ(p.state.current_seat(), 0);
    MoveResult a = answer_target(p.state, 0, 9);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(kinds(a.events), "BON"); // attack F cannot harden further
    EXPECT_EQ(a.events[0].other_cell, 9);
    EXPECT_EQ(a.state.cells[9].owner, 0);
    EXPECT_EQ(a.state.cells[6].owner, 1); // the other candidate is left alone
    EXPECT_EQ(a.state.current_seat(), 1);
}

TEST(MatchEngine, TeamMatesCardsAreNeverCapturedAndScoresCountTheTeam) {
    MatchSetup setup;
    setup.kind = 2;
    setup.seats = {seat_setup(0, 1, 1), seat_setup(1, 2, 11), seat_setup(2, 1, 21), seat_setup(3, 2, 31)};
    MoveResult r = start_match(setup);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(scores(r.state), (std::array<uint8_t, 4>{10, 10, 10, 10}));
    EXPECT_TRUE(r.events.empty()); // what the client shows after a kind 2 set-up
    // Teams on a kind 1 board, and a kind 2 board without teams, correct the client's first scores.
    setup.kind = 1;
    EXPECT_EQ(kinds(start_match(setup).events), "O");
    EXPECT_EQ(start_match(setup).events[0].values, (std::array<uint8_t, 4>{10, 10, 10, 10}));
    MatchSetup free_for_all;
    free_for_all.kind = 2;
    free_for_all.seats = {seat_setup(0, 0, 1), seat_setup(2, 0, 11)};
    EXPECT_EQ(start_match(free_for_all).events[0].values, (std::array<uint8_t, 4>{5, 0xFF, 5, 0xFF}));
    EXPECT_TRUE(
        start_match(MatchSetup{0, {seat_setup(0, 0, 1), seat_setup(1, 0, 11)}, 0, 0, 0}).events.empty());
    setup.kind = 2;
    // Teams alternate in the turn order.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(r.state.seats[r.state.turn_order[i]].team,
                  r.state.seats[r.state.turn_order[(i + 1) % 4]].team);
    MatchState s = r.state;
    while (s.current_seat() != 0)
        s.turn_index = (s.turn_index + 1) % 4;
    s.seats[0].cards[0] = make_card(1, 0, 0, R | L);
    put(s, 7, 2, make_card(21, 0, 0, 0)); // team mate, right of cell 6 on the 5x5 board
    put(s, 5, 1, make_card(11, 0, 0, 0)); // opponent on the left
    MoveResult m = place_card(s, 0, 1, 6);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(kinds(m.events), "PCON");
    EXPECT_EQ(m.events[1].cells, std::vector<uint8_t>{5});
    EXPECT_EQ(m.state.cells[7].owner, 2);
    std::array<uint8_t, 4> sc = scores(m.state);
    EXPECT_EQ(sc[0], sc[2]);
    EXPECT_EQ(sc[1], sc[3]);
    EXPECT_EQ(sc[0] + sc[1], 22); // 20 hand cards + the two put on the board by hand
}

// [SECTION] refusals, forfeits, timeout
TEST(MatchEngine, MovesACorrectClientCannotSendAreRefusedAndChangeNothing) {
    MatchSetup setup;
    setup.seats = {seat_setup(0, 0, 1), seat_setup(1, 0, 11)};
    setup.blocked_cells = 3;
    setup.seed = 3;
    MatchState s = start_match(setup).state;
    ASSERT_EQ(s.blocked.size(), 3u);
    uint8_t me = s.current_seat(), other = uint8_t(1 - me);
    uint32_t my_uid = s.seats[me].cards[0].uid;
    uint8_t free_cell = 0, second_free = 1;
    while (s.cells[free_cell].blocked)
        ++free_cell;
    second_free = uint8_t(free_cell + 1);
    while (s.cells[second_free].blocked)
        ++second_free;
    MatchState placed = place_card(s, me, my_uid, free_cell).state;
    MatchState my_turn_again = placed;
    my_turn_again.turn_index =
        size_t(std::find(placed.turn_order.begin(), placed.turn_order.end(), me) - placed.turn_order.begin());
    MatchState over = forfeit(s, other).state;
    MatchState prompt = duel();
    prompt.seats[0].cards[0] = make_card(1, 15, 0, R | B);
    put(prompt, 6, 1, make_card(12, 0, 0, L));
    put(prompt, 9, 1, make_card(13, 0, 0, T));
    prompt = place_card(prompt, 0, 1, 5).state;

    struct Case {
        const char* name;
        const MatchState* state;
        std::function<MoveResult(const MatchState&)> move;
        Refusal expected;
    };
    const std::vector<Case> cases = {
        {"out of turn", &s,
         [&](auto& st) { return place_card(st, other, st.seats[other].cards[0].uid, free_cell); },
         Refusal::NotYourTurn},
        {"blocked cell", &s, [&](auto& st) { return place_card(st, me, my_uid, st.blocked[0]); },
         Refusal::CellBlocked},
        {"occupied cell", &placed,
         [&](auto& st) {
             return place_card(st, st.current_seat(), st.seats[st.current_seat()].cards[1].uid, free_cell);
         },
         Refusal::CellOccupied},
        {"off the board", &s, [&](auto& st) { return place_card(st, me, my_uid, 16); },
         Refusal::CellOffBoard},
        {"another seat's card", &s,
         [&](auto& st) { return place_card(st, me, st.seats[other].cards[0].uid, free_cell); },
         Refusal::CardNotInHand},
        {"a card already played", &my_turn_again,
         [&](auto& st) { return place_card(st, me, my_uid, second_free); }, Refusal::CardNotInHand},
        {"a seat not at the table", &s, [&](auto& st) { return place_card(st, 3, 1, free_cell); },
         Refusal::NotPlaying},
        {"an answer with no prompt", &s, [&](auto& st) { return answer_target(st, me, free_cell); },
         Refusal::NoPrompt},
        {"an answer naming another cell", &prompt, [](auto& st) { return answer_target(st, 0, 4); },
         Refusal::NotACandidate},
        {"a placement while the prompt is open", &prompt, [](auto& st) { return place_card(st, 0, 2, 0); },
         Refusal::PromptPending},
        {"an answer from another seat", &prompt, [](auto& st) { return answer_target(st, 1, 6); },
         Refusal::NotYourTurn},
        {"a move after the end", &over, [&](auto& st) { return place_card(st, me, my_uid, free_cell); },
         Refusal::MatchOver},
        {"a second forfeit", &over, [&](auto& st) { return forfeit(st, me); }, Refusal::MatchOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveResult r = c.move(*c.state);
        EXPECT_EQ(r.refusal, c.expected) << refusal_text(r.refusal);
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(r.state == *c.state);
    }
}

TEST(MatchEngine, ForfeitEndsTheMatchForTheLeaverAndHisTeam) {
    MatchState s = duel();
    MoveResult r = forfeit(s, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(kinds(r.events), "R");
    EXPECT_EQ(r.events[0].values, (std::array<uint8_t, 4>{RESULT_ABANDON, RESULT_DEFEAT, 0xFF, 0xFF}));
    EXPECT_EQ(r.state.phase, Phase::Over);
    EXPECT_EQ(match_outcome(r.state).winner_seat, 0);

    MatchSetup setup;
    setup.kind = 2;
    setup.seats = {seat_setup(0, 1, 1), seat_setup(1, 2, 11), seat_setup(2, 1, 21), seat_setup(3, 2, 31)};
    MoveResult t = forfeit(start_match(setup).state, 3);
    EXPECT_EQ(t.events[0].values,
              (std::array<uint8_t, 4>{RESULT_ABANDON, RESULT_DEFEAT, RESULT_ABANDON, RESULT_DEFEAT}));
    EXPECT_EQ(match_outcome(t.state).winner_colour, 0);
}

TEST(MatchEngine, TimeoutPlaysTheFirstCardOnAnEmptyCellOrTheDefaultTarget) {
    MatchState s = duel();
    s.seats[0].in_hand[0] = false; // the first card is already on the board
    MoveResult r = timeout_move(s);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.events[0].kind, EventKind::Placed);
    EXPECT_EQ(r.events[0].card.uid, s.seats[0].cards[1].uid);
    EXPECT_FALSE(s.cells[r.events[0].cell].has_card);

    MatchState p = duel();
    p.seats[0].cards[0] = make_card(1, 15, 0, R | B);
    put(p, 6, 1, make_card(12, 0, 0, L));
    put(p, 9, 1, make_card(13, 0, 0, T));
    p = place_card(p, 0, 1, 5).state;
    MoveResult a = timeout_move(p);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.events[0].kind, EventKind::Battle);
    EXPECT_EQ(a.events[0].other_cell, 6);
}

TEST(MatchEngine, SetupsThatCannotMakeAMatchAreRefused) {
    auto two = [] { return std::vector<SeatSetup>{seat_setup(0, 0, 1), seat_setup(1, 0, 11)}; };
    std::vector<MatchSetup> bad(6);
    bad[0].seats = {seat_setup(0, 0, 1)}; // one seat
    bad[1].seats = {seat_setup(0, 0, 1), seat_setup(1, 0, 11), seat_setup(2, 0, 21), seat_setup(3, 0, 31)};
    bad[2].seats = {seat_setup(0, 0, 1), seat_setup(0, 0, 11)}; // same seat twice
    bad[3].seats = {seat_setup(0, 0, 1), seat_setup(1, 0, 3)};  // shared instance ids
    bad[4].seats = {seat_setup(0, 1, 1), seat_setup(1, 1, 11)}; // one team only
    bad[5].seats = two();
    bad[5].kind = 3;
    bad[1].kind = 0; // 20 cards do not fit 16 cells
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(start_match(bad[i]).refusal, Refusal::BadSetup) << i;
    // Blocked cells give way to the cards.
    MatchSetup many;
    many.seats = two();
    many.blocked_cells = 200;
    EXPECT_EQ(start_match(many).state.blocked.size(), 6u);
}

// [SECTION] end of match
TEST(MatchEngine, WinnerTakesOnlyCapturedCardsOfTheOtherSide) {
    MatchState s = duel();
    s.stake = 2;
    // Seat 0 captured two of seat 1's cards; seat 1 captured none.
    for (int k = 0; k < HAND_SIZE; ++k) {
        s.seats[0].in_hand[size_t(k)] = s.seats[1].in_hand[size_t(k)] = false;
        put(s, uint8_t(k), 0, s.seats[0].cards[size_t(k)]);
        s.seats[0].cell[size_t(k)] = uint8_t(k);
        put(s, uint8_t(8 + k), k < 2 ? 0 : 1, s.seats[1].cards[size_t(k)]);
        s.seats[1].cell[size_t(k)] = uint8_t(8 + k);
    }
    s.phase = Phase::Over;
    Outcome o = match_outcome(s);
    EXPECT_EQ(o.results, (std::array<uint8_t, 4>{RESULT_VICTORY, RESULT_DEFEAT, 0xFF, 0xFF}));
    EXPECT_EQ(o.scores, (std::array<uint8_t, 4>{7, 3, 0xFF, 0xFF}));
    ASSERT_EQ(o.rows.size(), 2u);
    EXPECT_EQ(o.picks, 2);
    EXPECT_EQ(o.rows[1].cards[0].colour, 0);
    EXPECT_FALSE(o.rows[0].cards[0].selectable); // his own row

    std::string error;
    struct Bad {
        uint8_t seat;
        std::vector<StakePick> picks;
    };
    for (const Bad& b : std::vector<Bad>{{1, {{1, 0}, {1, 1}}},
                                         {0, {{1, 0}}},
                                         {0, {{1, 0}, {1, 0}}},
                                         {0, {{1, 0}, {1, 2}}},
                                         {0, {{0, 0}, {1, 1}}},
                                         {0, {{1, 0}, {1, 9}}}}) {
        EXPECT_TRUE(end_choice(o, b.seat, b.picks, error).empty());
        EXPECT_FALSE(error.empty());
    }
    std::vector<Transfer> t = end_choice(o, 0, {{1, 1}, {1, 0}}, error);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].uid, s.seats[1].cards[1].uid);
    EXPECT_EQ(t[0].kinds, (std::array<uint8_t, 4>{TRANSFER_GAINED, TRANSFER_LOST, 0, 0}));

    // A draw has no winner and no card stage.
    s.cells[8].owner = 1;
    s.cells[9].owner = 1;
    Outcome d = match_outcome(s);
    EXPECT_EQ(d.scores[0], d.scores[1]);
    EXPECT_EQ(d.results, (std::array<uint8_t, 4>{RESULT_DRAW, RESULT_DRAW, 0xFF, 0xFF}));
    EXPECT_EQ(d.picks, 0);
}

TEST(MatchEngine, RewardsFollowTheResultAndTheCardsPlayed) {
    Catalogue cat;
    std::string error;
    ASSERT_TRUE(load_catalogue(VLM_CONTENT_DIR, cat, error)) << error;
    EXPECT_EQ(cat.card_skill[3], 102);
    EXPECT_FALSE(cat.reward_items.empty());
    EXPECT_FALSE(load_catalogue("/nonexistent", cat, error));

    MatchState s = duel();
    s.seats[0].cards[0].number = 3; // carries skill 102
    s.seats[0].cards[1].skill_id = 1005;
    for (int k = 0; k < 2; ++k) {
        s.seats[0].in_hand[size_t(k)] = false;
        s.seats[0].cell[size_t(k)] = uint8_t(k);
        put(s, uint8_t(k), 0, s.seats[0].cards[size_t(k)]);
    }
    MatchState won = forfeit(s, 1).state;
    Outcome o = match_outcome(won);
    Rewards w = match_rewards(won, o, 0, cat, 99);
    EXPECT_EQ(w.money, 100 + 10 * o.scores[0]);
    EXPECT_EQ(w.cp, 20);
    EXPECT_EQ(w.skill_points, (std::vector<std::pair<uint16_t, uint16_t>>{{102, 2}, {1005, 2}}));
    EXPECT_LE(w.items.size(), 1u);
    EXPECT_EQ(match_rewards(won, o, 0, cat, 99).items, w.items);
    Rewards leaver = match_rewards(won, o, 1, cat, 99);
    EXPECT_EQ(leaver.money, 0);
    EXPECT_TRUE(leaver.skill_points.empty());
    // Some seeds give a winner an item from the catalogue, some do not.
    int with_item = 0;
    for (uint64_t seed = 0; seed < 40; ++seed)
        with_item += !match_rewards(won, o, 0, cat, seed).items.empty();
    EXPECT_GT(with_item, 5);
    EXPECT_LT(with_item, 35);
}

// [SECTION] seeded matches
namespace {

enum class Player { Computer, Random };

struct Played {
    std::vector<Event> events;
    MatchState end;
};

Card random_card(Rng& rng, uint32_t uid) {
    uint8_t arrows = 0;
    while (!arrows)
        arrows = uint8_t(rng.below(256));
    const uint8_t kinds[3] = {GLYPH_PHYSICAL, GLYPH_MAGICAL, GLYPH_MIXED};
    Card c = make_card(uid, uint8_t(rng.below(16)), uint8_t(rng.below(16)), arrows, kinds[rng.below(3)],
                       uint8_t(rng.below(16)));
    c.number = uint8_t(1 + rng.below(100));
    return c;
}

// Plays one match to its end and checks every invariant on the way.
Played play(uint64_t seed, uint8_t kind, int seats, bool teams, const std::array<Player, 4>& players,
            bool with_forfeit) {
    Rng rng{seed * 7919 + 1};
    MatchSetup setup;
    setup.kind = kind;
    setup.seed = seed;
    setup.stake = uint8_t(rng.below(4));
    setup.blocked_cells = uint8_t(rng.below(7));
    for (int i = 0; i < seats; ++i) {
        SeatSetup ss;
        ss.seat = uint8_t(i);
        ss.team = teams ? uint8_t(1 + i % 2) : 0;
        for (int k = 0; k < HAND_SIZE; ++k)
            ss.cards[size_t(k)] = random_card(rng, uint32_t(100 * i + k + 1));
        setup.seats.push_back(ss);
    }
    MoveResult r = start_match(setup);
    EXPECT_TRUE(r.ok());
    Played out;
    MatchState s = r.state;
    int total = seats * HAND_SIZE, moves = 0;
    int forfeit_at = with_forfeit ? int(rng.below(uint32_t(total))) : -1;
    while (s.phase != Phase::Over) {
        uint8_t seat = s.current_seat();
        MoveResult m;
        if (moves == forfeit_at) {
            m = forfeit(s, uint8_t(rng.below(uint32_t(seats))));
        } else if (players[seat] == Player::Computer) {
            m = apply_computer_move(s, seat, computer_move(s, seat, rng));
        } else if (s.phase == Phase::Target) {
            m = answer_target(s, seat, s.target_candidates[rng.below(uint32_t(s.target_candidates.size()))]);
        } else {
            std::vector<uint32_t> hand;
            for (int k = 0; k < HAND_SIZE; ++k)
                if (s.seats[seat].in_hand[size_t(k)]) hand.push_back(s.seats[seat].cards[size_t(k)].uid);
            std::vector<uint8_t> empty;
            for (int c = 0; c < s.cell_count(); ++c)
                if (!s.cells[size_t(c)].blocked && !s.cells[size_t(c)].has_card) empty.push_back(uint8_t(c));
            EXPECT_FALSE(hand.empty());
            EXPECT_FALSE(empty.empty());
            if (hand.empty() || empty.empty()) break;
            m = place_card(s, seat, hand[rng.below(uint32_t(hand.size()))],
                           empty[rng.below(uint32_t(empty.size()))]);
        }
        EXPECT_TRUE(m.ok()) << refusal_text(m.refusal);
        if (!m.ok()) break;
        s = m.state;
        ++moves;
        EXPECT_LE(moves, 2 * total); // each card placed once, at most one answer each
        if (moves > 2 * total) break;
        // Cards are conserved, and the scores count them per colour.
        int hand = 0, board = 0;
        for (const SeatState& st : s.seats)
            for (bool b : st.in_hand)
                hand += b;
        for (const BoardCell& c : s.cells) {
            board += c.has_card;
            EXPECT_FALSE(c.has_card && c.blocked);
        }
        EXPECT_EQ(hand + board, total);
        std::array<uint8_t, 4> sc = scores(s);
        int sum = 0;
        for (int i = 0; i < seats; ++i)
            if (!teams || i < 2) sum += sc[size_t(i)];
        EXPECT_EQ(sum, total);
        for (const Event& e : m.events) {
            for (uint8_t c : e.cells)
                EXPECT_LT(c, s.cell_count());
            for (uint8_t d : e.directions)
                EXPECT_LT(d, 8);
            EXPECT_LE(e.cells.size(), 8u);
            if (e.kind == EventKind::Turn) {
                EXPECT_EQ(e.seat, s.current_seat());
            }
        }
        out.events.insert(out.events.end(), m.events.begin(), m.events.end());
    }
    EXPECT_EQ(s.phase, Phase::Over);
    EXPECT_EQ(out.events.back().kind, EventKind::Result);
    if (!with_forfeit) {
        EXPECT_EQ(std::count_if(out.events.begin(), out.events.end(),
                                [](const Event& e) { return e.kind == EventKind::Placed; }),
                  total);
    }
    // The end: the winner has the best score, and a legal choice of the stake goes through.
    Outcome o = match_outcome(s);
    EXPECT_LE(o.picks, s.stake);
    if (o.winner_seat != NO_SEAT && !with_forfeit) {
        for (int i = 0; i < seats; ++i)
            EXPECT_LE(o.scores[size_t(i)], o.scores[o.winner_seat]);
    }
    if (o.picks > 0) {
        std::vector<StakePick> picks;
        for (const StakeRow& row : o.rows)
            for (uint8_t k = 0; k < HAND_SIZE; ++k)
                if (row.cards[k].selectable && picks.size() < o.picks) picks.push_back({row.seat, k});
        std::string error;
        EXPECT_EQ(end_choice(o, o.winner_seat, picks, error).size(), o.picks) << error;
    }
    out.end = s;
    return out;
}

} // namespace

TEST(MatchEngine, SeededMatchesKeepEveryInvariantAndReplay) {
    struct Config {
        uint8_t kind;
        int seats;
        bool teams;
    };
    const Config configs[] = {{0, 2, false}, {0, 3, false}, {1, 2, false}, {1, 4, false}, {2, 4, true}};
    const std::array<Player, 4> cc{Player::Computer, Player::Computer, Player::Computer, Player::Computer};
    const std::array<Player, 4> rc{Player::Random, Player::Computer, Player::Random, Player::Computer};
    for (const Config& c : configs) {
        for (uint64_t seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << int(c.kind) << " seats " << c.seats << " seed " << seed);
            const auto& players = seed % 2 ? cc : rc;
            Played a = play(seed, c.kind, c.seats, c.teams, players, seed % 8 == 3);
            if (seed % 10 == 0) {
                EXPECT_EQ(play(seed, c.kind, c.seats, c.teams, players, seed % 8 == 3).events, a.events);
            }
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(MatchEngine, ComputerBeatsARandomPlayerMostOfTheTime) {
    int computer = 0, random = 0;
    for (uint64_t seed = 0; seed < 300; ++seed) {
        uint8_t cseat = uint8_t(seed % 2);
        std::array<Player, 4> players{Player::Random, Player::Random, Player::Random, Player::Random};
        players[cseat] = Player::Computer;
        Outcome o =
            match_outcome(play(1000 + seed, uint8_t(seed % 3 == 0 ? 0 : 1), 2, false, players, false).end);
        computer += o.results[cseat] == RESULT_VICTORY;
        random += o.results[1 - cseat] == RESULT_VICTORY;
    }
    RecordProperty("computer_wins", computer);
    RecordProperty("random_wins", random);
    // Measured: 258 wins against 27 over these 300 matches.
    EXPECT_GE(computer, 150);
    EXPECT_GT(computer, 2 * random) << computer << " against " << random;
}
