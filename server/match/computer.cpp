// The computer opponent's greedy choice (see computer.h). A placement is worth the cards it takes at
// once: the plain captures, plus, for the best battle it may start, 1 + the cards the beaten card would
// take in a combo when the attacker's number is the larger on average, or -1 when it is not.
#include "computer.h"

namespace vlm::match {

namespace {

// The worth of a battle of `card` (placed at `from`, colour `colour`) against the card at `target`.
int battle_worth(const MatchState& s, const Card& card, uint8_t colour, int target) {
    const BoardCell& t = s.cells[size_t(target)];
    if (stat_value(card.stats[STAT_ATTACK]) <= defence_against(t.card, card.stats[STAT_KIND])) return -1;
    int combo = 0;
    for (int d = 0; d < 8; ++d) {
        if (!t.card.arrows[size_t(d)]) continue;
        int n = neighbour(s, target, d);
        if (n >= 0 && s.cells[size_t(n)].has_card && s.colour_of(s.cells[size_t(n)].owner) != colour) ++combo;
    }
    return 1 + combo;
}

// Keeps the best candidate so far; equal candidates are picked evenly (reservoir of one).
struct Best {
    int worth = -1000;
    int ties = 0;
    ComputerMove move;
    void offer(int w, const ComputerMove& m, Rng& rng) {
        if (w > worth) {
            worth = w;
            ties = 1;
            move = m;
        } else if (w == worth && rng.below(uint32_t(++ties)) == 0) {
            move = m;
        }
    }
};

} // namespace

ComputerMove computer_move(const MatchState& s, uint8_t seat, Rng& rng) {
    Best best;
    if (seat >= MAX_SEATS) return best.move;
    uint8_t colour = s.colour_of(seat);
    if (s.phase == Phase::Target) {
        const Card& card = s.cells[s.target_attacker].card;
        for (uint8_t c : s.target_candidates)
            best.offer(battle_worth(s, card, colour, c), {true, 0, c}, rng);
        return best.move;
    }
    const SeatState& hand = s.seats[seat];
    for (int slot = 0; slot < HAND_SIZE; ++slot) {
        if (!hand.in_hand[size_t(slot)]) continue;
        const Card& card = hand.cards[size_t(slot)];
        for (int cell = 0; cell < s.cell_count(); ++cell) {
            const BoardCell& bc = s.cells[size_t(cell)];
            if (bc.blocked || bc.has_card) continue;
            int plain = 0, battle = -1000;
            for (int d = 0; d < 8; ++d) {
                if (!card.arrows[size_t(d)]) continue;
                int n = neighbour(s, cell, d);
                if (n < 0) continue;
                const BoardCell& o = s.cells[size_t(n)];
                if (!o.has_card || s.colour_of(o.owner) == colour) continue;
                if (o.card.arrows[size_t((d + 4) % 8)]) {
                    int w = battle_worth(s, card, colour, n);
                    if (w > battle) battle = w;
                } else {
                    ++plain;
                }
            }
            // A lost battle gives the card away and the plain captures with it.
            int worth = battle == -1000 ? plain : battle < 0 ? -1 : plain + battle;
            best.offer(worth, {false, card.uid, uint8_t(cell)}, rng);
        }
    }
    return best.move;
}

MoveResult apply_computer_move(const MatchState& state, uint8_t seat, const ComputerMove& move) {
    return move.answer ? answer_target(state, seat, move.cell) : place_card(state, seat, move.uid, move.cell);
}

} // namespace vlm::match
