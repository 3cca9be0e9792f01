// The match engine's rules (see engine.h and RULES.md). Every function copies the state it is given,
// changes the copy and returns it with the events, so a refused move leaves the caller's state as it was.
#include "engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vlm::match {

namespace {
constexpr int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
} // namespace

int neighbour(const MatchState& s, int cell, int d) {
    int x = cell % s.width + DX[d], y = cell / s.width + DY[d];
    if (x < 0 || y < 0 || x >= s.width || y >= s.width) return -1;
    return y * s.width + x;
}

uint8_t stat_value(uint8_t glyph) {
    return glyph > MAX_STAT ? 0 : glyph;
}

// The starter collection writes the kind as 0 (physical) or 1 (magical): both spellings are read.
uint8_t defence_against(const Card& defender, uint8_t kind) {
    uint8_t phys = stat_value(defender.stats[STAT_PHYSICAL]), mag = stat_value(defender.stats[STAT_MAGICAL]);
    if (kind == GLYPH_MAGICAL || kind == 1) return mag;
    if (kind == GLYPH_MIXED) return std::min(phys, mag);
    return phys;
}

namespace {

int defence_index(const Card& defender, uint8_t kind) {
    if (kind == GLYPH_MAGICAL || kind == 1) return STAT_MAGICAL;
    if (kind == GLYPH_MIXED)
        return stat_value(defender.stats[STAT_MAGICAL]) < stat_value(defender.stats[STAT_PHYSICAL])
                   ? STAT_MAGICAL
                   : STAT_PHYSICAL;
    return STAT_PHYSICAL;
}

// A statistic's battle number: 16 v + 15, so 15 for 0 up to 255 for F.
uint8_t battle_start(uint8_t v) {
    return uint8_t(16 * v + 15);
}
// The roll: the number falls by up to half of itself.
uint8_t battle_roll(Rng& rng, uint8_t start) {
    return uint8_t(start - rng.below(start / 2u + 1u));
}

MoveResult refuse(const MatchState& s, Refusal r) {
    MoveResult m;
    m.refusal = r;
    m.state = s;
    return m;
}

bool seat_has_cards(const SeatState& seat) {
    return std::any_of(seat.in_hand.begin(), seat.in_hand.end(), [](bool b) { return b; });
}

void record_played(MatchState& s, uint8_t seat, int slot, uint8_t cell) {
    s.seats[seat].in_hand[size_t(slot)] = false;
    s.seats[seat].cell[size_t(slot)] = cell;
}

void push_scores_if_changed(const MatchState& s, const std::array<uint8_t, 4>& before,
                            std::vector<Event>& ev) {
    std::array<uint8_t, 4> now = scores(s);
    if (now == before) return;
    Event e;
    e.kind = EventKind::Scores;
    e.values = now;
    ev.push_back(e);
}

Event result_event(const MatchState& s) {
    Event e;
    e.kind = EventKind::Result;
    e.values = match_outcome(s).results;
    return e;
}

// After a placement is resolved: the match ends when no hand holds a card, else the next seat with
// cards plays.
void next_turn(MatchState& s, std::vector<Event>& ev) {
    s.phase = Phase::Playing;
    s.target_attacker = NO_CELL;
    s.target_candidates.clear();
    for (size_t i = 1; i <= s.turn_order.size(); ++i) {
        size_t k = (s.turn_index + i) % s.turn_order.size();
        if (seat_has_cards(s.seats[s.turn_order[k]])) {
            s.turn_index = k;
            Event e;
            e.kind = EventKind::Turn;
            e.seat = s.turn_order[k];
            ev.push_back(e);
            return;
        }
    }
    s.phase = Phase::Over;
    ev.push_back(result_event(s));
}

// Cells the card at `cell` takes without a battle (an opposing card with no arrow facing back) and the
// cells it may battle (facing arrow), in direction order.
void scan(const MatchState& s, int cell, std::vector<uint8_t>& plain, std::vector<uint8_t>& battles) {
    const BoardCell& c = s.cells[size_t(cell)];
    uint8_t colour = s.colour_of(c.owner);
    for (int d = 0; d < 8; ++d) {
        if (!c.card.arrows[size_t(d)]) continue;
        int n = neighbour(s, cell, d);
        if (n < 0) continue;
        const BoardCell& o = s.cells[size_t(n)];
        if (!o.has_card || s.colour_of(o.owner) == colour) continue;
        if (o.card.arrows[size_t((d + 4) % 8)])
            battles.push_back(uint8_t(n));
        else
            plain.push_back(uint8_t(n));
    }
}

// The card at `source` was just captured by `seat`: it takes every opposing card its arrows point at,
// and each card so taken does the same, breadth first. One Combo event per card that takes something.
void combos(MatchState& s, uint8_t source, uint8_t seat, std::vector<Event>& ev) {
    std::vector<uint8_t> queue{source};
    uint8_t colour = s.colour_of(seat);
    for (size_t q = 0; q < queue.size(); ++q) {
        uint8_t from = queue[q];
        Event e;
        e.kind = EventKind::Combo;
        e.cell = from;
        e.seat = seat;
        for (int d = 0; d < 8; ++d) {
            if (!s.cells[from].card.arrows[size_t(d)]) continue;
            int n = neighbour(s, from, d);
            if (n < 0) continue;
            BoardCell& o = s.cells[size_t(n)];
            if (!o.has_card || s.colour_of(o.owner) == colour) continue;
            o.owner = seat;
            e.cells.push_back(uint8_t(n));
            e.directions.push_back(uint8_t(d));
            queue.push_back(uint8_t(n));
        }
        if (!e.cells.empty()) ev.push_back(std::move(e));
    }
}

// Plays out the placement at `attacker`, with the battle against `target` (NO_CELL: none).
void resolve(MatchState& s, uint8_t attacker, uint8_t target, std::vector<Event>& ev) {
    std::array<uint8_t, 4> before = scores(s);
    BoardCell& a = s.cells[attacker];
    uint8_t seat = a.owner;
    bool attacker_holds = true;
    if (target != NO_CELL) {
        BoardCell& d = s.cells[target];
        uint8_t kind = a.card.stats[STAT_KIND];
        uint8_t a_start = battle_start(stat_value(a.card.stats[STAT_ATTACK]));
        uint8_t d_start = battle_start(defence_against(d.card, kind));
        uint8_t a_final = battle_roll(s.rng, a_start);
        uint8_t d_final = battle_roll(s.rng, d_start);
        bool attacker_wins = d_final < a_final; // equal numbers beat the attacker
        uint8_t winner = attacker_wins ? seat : d.owner;
        Event b;
        b.kind = EventKind::Battle;
        b.seat = winner;
        b.cell = attacker;
        b.other_cell = target;
        b.numbers = {a_start, a_final, d_start, d_final};
        ev.push_back(b);
        uint8_t loser_cell = attacker_wins ? target : attacker;
        uint8_t winner_cell = attacker_wins ? attacker : target;
        s.cells[loser_cell].owner = winner;
        // The winning card hardens: +1 on the statistic it fought with.
        BoardCell& w = s.cells[winner_cell];
        int idx = attacker_wins ? STAT_ATTACK : defence_index(w.card, kind);
        if (stat_value(w.card.stats[size_t(idx)]) < MAX_STAT && w.card.stats[size_t(idx)] <= MAX_STAT) {
            w.card.stats[size_t(idx)] = uint8_t(w.card.stats[size_t(idx)] + 1);
            Event st;
            st.kind = EventKind::CardStats;
            st.cell = winner_cell;
            st.card = w.card;
            ev.push_back(st);
        }
        combos(s, loser_cell, winner, ev);
        attacker_holds = attacker_wins;
    }
    if (attacker_holds) {
        std::vector<uint8_t> plain, battles;
        scan(s, attacker, plain, battles);
        if (!plain.empty()) {
            for (uint8_t c : plain)
                s.cells[c].owner = seat;
            Event e;
            e.kind = EventKind::Capture;
            e.seat = seat;
            e.cells = plain;
            ev.push_back(e);
        }
    }
    push_scores_if_changed(s, before, ev);
    next_turn(s, ev);
}

} // namespace

uint64_t Rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t Rng::below(uint32_t n) {
    return n == 0 ? 0 : uint32_t(next() % n);
}

uint8_t MatchState::colour_of(uint8_t seat) const {
    if (seat >= MAX_SEATS) return NO_SEAT;
    return seats[seat].team > 0 ? uint8_t(seats[seat].team - 1) : seat;
}

const char* refusal_text(Refusal r) {
    switch (r) {
    case Refusal::None:
        return "accepted";
    case Refusal::BadSetup:
        return "the seats or cards cannot make a match";
    case Refusal::MatchOver:
        return "the match is over";
    case Refusal::NotPlaying:
        return "the seat takes no part in the match";
    case Refusal::NotYourTurn:
        return "not this seat's turn";
    case Refusal::PromptPending:
        return "a target must be chosen first";
    case Refusal::NoPrompt:
        return "no target was asked for";
    case Refusal::NotACandidate:
        return "that cell was not offered as a target";
    case Refusal::CellOffBoard:
        return "no such cell";
    case Refusal::CellBlocked:
        return "the cell is blocked";
    case Refusal::CellOccupied:
        return "the cell holds a card";
    case Refusal::CardNotInHand:
        return "the card is not in the seat's hand";
    }
    return "refused";
}

// [SECTION] moves
MoveResult start_match(const MatchSetup& setup) {
    MatchState s;
    if (setup.kind > 2 || setup.seats.size() < 2 || setup.seats.size() > MAX_SEATS)
        return refuse(MatchState{}, Refusal::BadSetup);
    s.kind = setup.kind;
    s.width = setup.kind == 0 ? 4 : 5;
    s.stake = std::min<uint8_t>(setup.stake, HAND_SIZE);
    s.rng.state = setup.seed;
    int cells = s.cell_count();
    int cards = int(setup.seats.size()) * HAND_SIZE;
    if (cards > cells) return refuse(MatchState{}, Refusal::BadSetup);
    bool teams = setup.seats[0].team != 0;
    std::vector<uint32_t> uids;
    for (const SeatSetup& ss : setup.seats) {
        if (ss.seat >= MAX_SEATS || s.seats[ss.seat].playing || ss.team > 2 || (ss.team != 0) != teams)
            return refuse(MatchState{}, Refusal::BadSetup);
        SeatState& seat = s.seats[ss.seat];
        seat.playing = true;
        seat.team = ss.team;
        seat.cards = ss.cards;
        seat.in_hand.fill(true);
        seat.cell.fill(NO_CELL);
        for (const Card& c : ss.cards) {
            if (c.number == 0 || c.number > 100) return refuse(MatchState{}, Refusal::BadSetup);
            uids.push_back(c.uid);
        }
    }
    // Instance ids name the card a client places: they must be unique in the match.
    std::sort(uids.begin(), uids.end());
    if (std::adjacent_find(uids.begin(), uids.end()) != uids.end())
        return refuse(MatchState{}, Refusal::BadSetup);
    // Teams: both present.
    if (teams) {
        int t1 = 0, t2 = 0;
        for (const SeatSetup& ss : setup.seats)
            (ss.team == 1 ? t1 : t2)++;
        if (t1 == 0 || t2 == 0) return refuse(MatchState{}, Refusal::BadSetup);
    }

    s.cells.assign(size_t(cells), BoardCell{});
    int blocked = std::min(int(setup.blocked_cells), cells - cards);
    std::vector<uint8_t> free_cells;
    for (int c = 0; c < cells; ++c)
        free_cells.push_back(uint8_t(c));
    for (int i = 0; i < blocked; ++i) {
        size_t k = s.rng.below(uint32_t(free_cells.size()));
        uint8_t c = free_cells[k];
        free_cells.erase(free_cells.begin() + long(k));
        s.cells[c].blocked = true;
        s.blocked.push_back(c);
    }

    // Turn order: seat order, teams alternating, starting with a seat drawn from the seed.
    std::vector<uint8_t> playing;
    for (uint8_t i = 0; i < MAX_SEATS; ++i)
        if (s.seats[i].playing) playing.push_back(i);
    s.starting_seat = playing[s.rng.below(uint32_t(playing.size()))];
    if (teams) {
        std::vector<uint8_t> mine, theirs;
        uint8_t t = s.seats[s.starting_seat].team;
        for (uint8_t i : playing)
            (s.seats[i].team == t ? mine : theirs).push_back(i);
        std::rotate(mine.begin(), std::find(mine.begin(), mine.end(), s.starting_seat), mine.end());
        for (size_t i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
            if (i < mine.size()) s.turn_order.push_back(mine[i]);
            if (i < theirs.size()) s.turn_order.push_back(theirs[i]);
        }
    } else {
        s.turn_order = playing;
        std::rotate(s.turn_order.begin(),
                    std::find(s.turn_order.begin(), s.turn_order.end(), s.starting_seat), s.turn_order.end());
    }
    s.turn_index = 0;
    MoveResult m;
    // The client's score panel starts at 10 per seat on a kind 2 board and 5 otherwise: when the real
    // scores differ (teams on another kind, no teams on kind 2), they follow the set-up at once.
    std::array<uint8_t, 4> shown{0xFF, 0xFF, 0xFF, 0xFF};
    for (uint8_t i : playing)
        shown[i] = s.kind == 2 ? 10 : 5;
    if (scores(s) != shown) {
        Event e;
        e.kind = EventKind::Scores;
        e.values = scores(s);
        m.events.push_back(e);
    }
    m.state = std::move(s);
    return m;
}

namespace {
Refusal check_seat(const MatchState& s, uint8_t seat) {
    if (s.phase == Phase::Over) return Refusal::MatchOver;
    if (seat >= MAX_SEATS || !s.seats[seat].playing || s.seats[seat].forfeited) return Refusal::NotPlaying;
    if (seat != s.current_seat()) return Refusal::NotYourTurn;
    return Refusal::None;
}
} // namespace

MoveResult place_card(const MatchState& state, uint8_t seat, uint32_t uid, uint8_t cell) {
    if (Refusal r = check_seat(state, seat); r != Refusal::None) return refuse(state, r);
    if (state.phase == Phase::Target) return refuse(state, Refusal::PromptPending);
    if (cell >= state.cell_count()) return refuse(state, Refusal::CellOffBoard);
    if (state.cells[cell].blocked) return refuse(state, Refusal::CellBlocked);
    if (state.cells[cell].has_card) return refuse(state, Refusal::CellOccupied);
    const SeatState& hand = state.seats[seat];
    int slot = -1;
    for (int i = 0; i < HAND_SIZE; ++i)
        if (hand.in_hand[size_t(i)] && hand.cards[size_t(i)].uid == uid) slot = i;
    if (slot < 0) return refuse(state, Refusal::CardNotInHand);

    MoveResult m;
    m.state = state;
    MatchState& s = m.state;
    BoardCell& c = s.cells[cell];
    c.has_card = true;
    c.card = hand.cards[size_t(slot)];
    c.placer = c.owner = seat;
    record_played(s, seat, slot, cell);
    Event p;
    p.kind = EventKind::Placed;
    p.seat = seat;
    p.cell = cell;
    p.card = c.card;
    m.events.push_back(p);

    std::vector<uint8_t> plain, battles;
    scan(s, cell, plain, battles);
    if (battles.size() > 1) {
        s.phase = Phase::Target;
        s.target_attacker = cell;
        s.target_candidates = battles;
        Event t;
        t.kind = EventKind::TargetPrompt;
        t.seat = seat;
        t.cell = cell;
        t.cells = battles;
        m.events.push_back(t);
        return m;
    }
    resolve(s, cell, battles.empty() ? NO_CELL : battles[0], m.events);
    return m;
}

MoveResult answer_target(const MatchState& state, uint8_t seat, uint8_t cell) {
    if (Refusal r = check_seat(state, seat); r != Refusal::None) return refuse(state, r);
    if (state.phase != Phase::Target) return refuse(state, Refusal::NoPrompt);
    const std::vector<uint8_t>& cand = state.target_candidates;
    if (std::find(cand.begin(), cand.end(), cell) == cand.end()) return refuse(state, Refusal::NotACandidate);
    MoveResult m;
    m.state = state;
    resolve(m.state, state.target_attacker, cell, m.events);
    return m;
}

MoveResult forfeit(const MatchState& state, uint8_t seat) {
    if (state.phase == Phase::Over) return refuse(state, Refusal::MatchOver);
    if (seat >= MAX_SEATS || !state.seats[seat].playing) return refuse(state, Refusal::NotPlaying);
    MoveResult m;
    m.state = state;
    MatchState& s = m.state;
    s.seats[seat].forfeited = true;
    s.ended_by_forfeit = true;
    s.forfeited_seat = seat;
    s.phase = Phase::Over;
    s.target_attacker = NO_CELL;
    s.target_candidates.clear();
    m.events.push_back(result_event(s));
    return m;
}

MoveResult timeout_move(const MatchState& state) {
    uint8_t seat = state.current_seat();
    if (state.phase == Phase::Over) return refuse(state, Refusal::MatchOver);
    if (state.phase == Phase::Target) return answer_target(state, seat, state.target_candidates.front());
    const SeatState& hand = state.seats[seat];
    int slot = -1;
    for (int i = HAND_SIZE - 1; i >= 0; --i)
        if (hand.in_hand[size_t(i)]) slot = i;
    std::vector<uint8_t> empty;
    for (int c = 0; c < state.cell_count(); ++c)
        if (!state.cells[size_t(c)].blocked && !state.cells[size_t(c)].has_card) empty.push_back(uint8_t(c));
    // A turn never begins without a card in hand and an empty cell (cards never outnumber free cells).
    if (slot < 0 || empty.empty()) return refuse(state, Refusal::CardNotInHand);
    MatchState drawn = state;
    uint8_t cell = empty[drawn.rng.below(uint32_t(empty.size()))];
    return place_card(drawn, seat, hand.cards[size_t(slot)].uid, cell);
}

// [SECTION] scores and end of match
std::array<uint8_t, 4> scores(const MatchState& s) {
    std::array<int, 4> per_colour{};
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        if (!s.seats[i].playing) continue;
        for (bool b : s.seats[i].in_hand)
            if (b) per_colour[s.colour_of(i)]++;
    }
    for (const BoardCell& c : s.cells)
        if (c.has_card) per_colour[s.colour_of(c.owner)]++;
    std::array<uint8_t, 4> out{0xFF, 0xFF, 0xFF, 0xFF};
    for (uint8_t i = 0; i < MAX_SEATS; ++i)
        if (s.seats[i].playing) out[i] = uint8_t(per_colour[s.colour_of(i)]);
    return out;
}

Outcome match_outcome(const MatchState& s) {
    Outcome o;
    o.scores = scores(s);
    if (s.phase != Phase::Over) return o;
    uint8_t lost_colour = s.ended_by_forfeit ? s.colour_of(s.forfeited_seat) : NO_SEAT;
    // Best colour among those still in the match.
    int best = -1, best_count = 0;
    uint8_t best_colour = NO_SEAT;
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        if (!s.seats[i].playing || s.colour_of(i) == lost_colour) continue;
        int v = o.scores[i];
        if (v > best) {
            best = v;
            best_colour = s.colour_of(i);
            best_count = 1;
        } else if (v == best && s.colour_of(i) != best_colour) {
            best_count++;
        }
    }
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        if (!s.seats[i].playing) continue;
        uint8_t col = s.colour_of(i);
        if (col == lost_colour)
            o.results[i] = RESULT_DEFEAT;
        else if (s.ended_by_forfeit)
            o.results[i] = RESULT_ABANDON;
        else if (o.scores[i] == best)
            o.results[i] = best_count == 1 ? RESULT_VICTORY : RESULT_DRAW;
        else
            o.results[i] = RESULT_DEFEAT;
    }
    if (best_count == 1) {
        o.winner_colour = best_colour;
        for (uint8_t i = 0; i < MAX_SEATS && o.winner_seat == NO_SEAT; ++i)
            if (s.seats[i].playing && s.colour_of(i) == best_colour) o.winner_seat = i;
    }
    int selectable = 0;
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        if (!s.seats[i].playing) continue;
        StakeRow row;
        row.seat = i;
        for (size_t k = 0; k < HAND_SIZE; ++k) {
            StakeCard& sc = row.cards[k];
            sc.card = s.seats[i].cards[k];
            uint8_t cell = s.seats[i].cell[k];
            sc.colour = cell == NO_CELL ? s.colour_of(i) : s.colour_of(s.cells[cell].owner);
            // The winner takes only what he captured from the other side: never a team mate's card.
            sc.selectable = o.winner_colour != NO_SEAT && s.colour_of(i) != o.winner_colour &&
                            sc.colour == o.winner_colour;
            selectable += sc.selectable;
        }
        o.rows.push_back(row);
    }
    o.picks = uint8_t(std::min<int>(s.stake, selectable));
    return o;
}

std::vector<Transfer> end_choice(const Outcome& o, uint8_t seat, const std::vector<StakePick>& picks,
                                 std::string& error) {
    std::vector<Transfer> out;
    error.clear();
    if (o.picks == 0 || seat != o.winner_seat) {
        error = "no choice is expected from this seat";
        return out;
    }
    if (picks.size() != o.picks) {
        error = "wrong number of cards";
        return out;
    }
    for (size_t i = 0; i < picks.size(); ++i) {
        const StakeRow* row = nullptr;
        for (const StakeRow& r : o.rows)
            if (r.seat == picks[i].first) row = &r;
        if (!row || picks[i].second >= HAND_SIZE || !row->cards[picks[i].second].selectable) {
            error = "a card that cannot be taken";
            out.clear();
            return out;
        }
        for (size_t j = 0; j < i; ++j)
            if (picks[j] == picks[i]) {
                error = "a card taken twice";
                out.clear();
                return out;
            }
        Transfer t;
        t.row_seat = picks[i].first;
        t.column = picks[i].second;
        t.uid = row->cards[t.column].card.uid;
        for (const StakeRow& r : o.rows)
            t.kinds[r.seat] = r.seat == seat         ? TRANSFER_GAINED
                              : r.seat == t.row_seat ? TRANSFER_LOST
                                                     : TRANSFER_SEEN;
        out.push_back(t);
    }
    return out;
}

// [SECTION] rewards
namespace {
std::vector<std::vector<std::string>> read_tsv(const std::string& path, std::string& error) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return rows;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t'))
            cols.push_back(col);
        rows.push_back(cols);
    }
    return rows;
}

bool to_number(const std::string& text, unsigned long max, unsigned long& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoul(text);
    return out <= max;
}
} // namespace

bool load_catalogue(const std::string& dir, Catalogue& out, std::string& error) {
    Catalogue c;
    error.clear();
    auto cards = read_tsv(dir + "/cards.tsv", error);
    if (!error.empty()) return false;
    int seen = 0;
    for (const auto& r : cards) {
        unsigned long number = 0, skill = 0;
        if (r.size() < 4 || !to_number(r[0], 100, number) || number == 0 || !to_number(r[3], 0xFFFF, skill)) {
            error = "cards.tsv: bad line";
            return false;
        }
        c.card_skill[number] = uint16_t(skill);
        ++seen;
    }
    if (seen != 100) {
        error = "cards.tsv: 100 cards expected";
        return false;
    }
    auto items = read_tsv(dir + "/items.tsv", error);
    if (!error.empty()) return false;
    for (const auto& r : items) {
        unsigned long id = 0, kind = 0;
        if (r.size() < 2 || !to_number(r[0], 0xFFFF, id) || !to_number(r[1], 3, kind)) {
            error = "items.tsv: bad line";
            return false;
        }
        if (kind == 1) c.reward_items.push_back(uint16_t(id)); // the "Utiliser" items
    }
    out = std::move(c);
    return true;
}

Rewards match_rewards(const MatchState& s, const Outcome& o, uint8_t seat, const Catalogue& catalogue,
                      uint64_t seed) {
    Rewards r;
    if (seat >= MAX_SEATS || !s.seats[seat].playing || s.seats[seat].forfeited || s.phase != Phase::Over)
        return r;
    uint8_t result = o.results[seat];
    unsigned score = o.scores[seat];
    bool won = result == RESULT_VICTORY || result == RESULT_ABANDON;
    if (won) {
        r.money = uint16_t(100 + 10 * score);
        r.cp = 20;
    } else if (result == RESULT_DRAW) {
        r.money = uint16_t(50 + 5 * score);
        r.cp = 10;
    } else {
        r.money = uint16_t(20 + 2 * score);
        r.cp = 5;
    }
    Rng rng{seed ^ (0x51ED2701ull * (seat + 1u))};
    if (won && !catalogue.reward_items.empty() && rng.below(2) == 0)
        r.items.push_back(catalogue.reward_items[rng.below(uint32_t(catalogue.reward_items.size()))]);
    // Each card the seat played trains the skill it carries (its copy's, else its definition's).
    for (size_t k = 0; k < HAND_SIZE; ++k) {
        if (s.seats[seat].cell[k] == NO_CELL) continue;
        const Card& c = s.seats[seat].cards[k];
        uint16_t skill = c.skill_id ? c.skill_id : catalogue.card_skill[c.number];
        if (!skill) continue;
        uint16_t gain = won ? 2 : 1;
        auto it = std::find_if(r.skill_points.begin(), r.skill_points.end(),
                               [&](const auto& p) { return p.first == skill; });
        if (it == r.skill_points.end())
            r.skill_points.push_back({skill, gain});
        else
            it->second = uint16_t(it->second + gain);
    }
    return r;
}

} // namespace vlm::match
