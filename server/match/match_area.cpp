// The match area (see match_area.h and MATCH.md). Moves a client cannot send in a correct state are
// refused by the engine and ignored: nothing is relayed and nothing changes.
#include "match/match_area.h"

#include <sodium.h>

#include <algorithm>
#include <set>

#include "chat/player_data.h"
#include "log.h"
#include "login/characters.h"
#include "match/computer.h"
#include "match/match_packets.h"
#include "match/match_progress.h"

namespace vlm {

using namespace match;

namespace {

constexpr uint8_t TURN_SECONDS[5] = {15, 30, 45, 60, 0};
constexpr int MAX_LOGGED_REFUSALS = 10;
// Instance ids of a computer's cards: far above the store's numbers.
constexpr uint32_t COMPUTER_UID_BASE = 0xC0000000u;

std::string table_text(uint16_t table) {
    return "table " + std::to_string(table + 1);
}

// How long the clients take to show a batch of events before the next turn begins on screen (their
// queue plays one event at a time with waits and animations); the turn clock starts after it.
int64_t show_ms(const std::vector<Event>& events) {
    int64_t ms = 0;
    for (const Event& e : events) {
        switch (e.kind) {
        case EventKind::Placed:
            ms += 100;
            break;
        case EventKind::Battle:
            ms += 3500;
            break;
        case EventKind::Combo:
            ms += 2200;
            break;
        case EventKind::Capture:
        case EventKind::CardStats:
            ms += 1200;
            break;
        case EventKind::Turn:
            ms += 700;
            break;
        default:
            break;
        }
    }
    return ms;
}

// The opening: the board fades in, the blocked cells fall one by one, the starter animation plays.
int64_t opening_ms(const MatchState& s) {
    return 5000 + 700 * int64_t(s.blocked.size());
}

Card card_of(const CardCopy& c) {
    Card card;
    card.uid = c.uid;
    card.number = c.card_number;
    card.skill_id = c.skill_id;
    card.stats = c.stats;
    card.badge = c.badge;
    card.arrows = c.arrows;
    return card;
}

// A computer's value for a card it may take: the sum of its four statistics and its arrows.
int card_worth(const Card& c) {
    int v = 0;
    for (size_t i : {size_t(STAT_ATTACK), size_t(STAT_PHYSICAL), size_t(STAT_MAGICAL)})
        v += c.stats[i] < 16 ? c.stats[i] : 0;
    for (uint8_t a : c.arrows)
        v += a ? 1 : 0;
    return v;
}

uint64_t random_seed() {
    uint64_t seed = 0;
    while (seed == 0)
        randombytes_buf(&seed, sizeof seed);
    return seed;
}

} // namespace

MatchArea::MatchArea(Store& store, TablesArea& tables, ChatArea& chat, MatchSettings settings)
    : store_(store), tables_(tables), chat_(chat), settings_(std::move(settings)) {}

void MatchArea::install(Transport& transport, PacketTable& table) {
    auto bind = [this](void (MatchArea::*handler)(Transport&, Session&, const PacketReader&)) {
        return [this, handler](Transport& t, Session& s, const PacketReader& p) {
            if (s.account.stage != LoginStage::Playing) {
                const s_wire_packet* w = wire_packet_find(p.id());
                t.drop(s, std::string("out of order: ") + (w ? w->name : "?"));
                return;
            }
            (this->*handler)(t, s, p);
        };
    };
    // The tables area starts the match and lets a player leave a playing table: the match hears of
    // both around its handlers.
    tables_start_ = table.handler(PACKET_MATCH_START);
    tables_leave_ = table.handler(PACKET_TABLE_LEAVE);
    table.set(PACKET_MATCH_START,
              [this](Transport& t, Session& s, const PacketReader& p) { on_start(t, s, p); });
    table.set(PACKET_TABLE_LEAVE,
              [this](Transport& t, Session& s, const PacketReader& p) { on_leave(t, s, p); });
    table.set(PACKET_MATCH_SETUP, bind(&MatchArea::on_selection));
    table.set(PACKET_MATCH_PLACE, bind(&MatchArea::on_place));
    table.set(PACKET_MATCH_TARGET, bind(&MatchArea::on_target));
    table.set(PACKET_END_CHOICE, bind(&MatchArea::on_choice));
    transport.add_disconnect_handler([this](Transport& t, Session& s) { on_disconnect(t, s); });
}

std::optional<uint64_t> MatchArea::seed_of(uint16_t table) const {
    auto it = matches_.find(table);
    return it == matches_.end() ? std::nullopt : std::optional<uint64_t>(it->second.seed);
}

const MatchState* MatchArea::state_of(uint16_t table) const {
    auto it = matches_.find(table);
    return it == matches_.end() || it->second.stage == Stage::Selection ? nullptr : &it->second.state;
}

// [SECTION] helpers

MatchArea::Match* MatchArea::match_of(const Session& s, uint8_t& seat) {
    auto p = players_.find(s.connection.id);
    if (p == players_.end()) return nullptr;
    auto it = matches_.find(p->second);
    if (it == matches_.end()) return nullptr;
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        const std::optional<Seat>& st = it->second.seats[i];
        if (st && !st->computer && st->present && st->connection == s.connection.id) {
            seat = i;
            return &it->second;
        }
    }
    return nullptr;
}

Session* MatchArea::player(Transport& t, const Match& m, uint8_t seat) {
    const std::optional<Seat>& st = m.seats[seat];
    if (!st || st->computer || !st->present) return nullptr;
    return t.find(st->connection);
}

void MatchArea::send_all(Transport& t, const Match& m, const std::vector<uint8_t>& packet) {
    for (uint8_t i = 0; i < MAX_SEATS; ++i)
        if (Session* s = player(t, m, i)) t.send(*s, packet);
}

void MatchArea::send_events(Transport& t, Match& m, const std::vector<Event>& events, bool placer_too) {
    for (const Event& e : events) {
        if (e.kind == EventKind::Result) {
            for (uint8_t i = 0; i < MAX_SEATS; ++i)
                if (Session* s = player(t, m, i)) t.send(*s, match_result_packet(e.values[i]));
            continue;
        }
        const std::vector<uint8_t> packet = match_event_packet(e);
        if (e.kind == EventKind::TargetPrompt) {
            if (Session* s = player(t, m, e.seat)) t.send(*s, packet);
            continue;
        }
        for (uint8_t i = 0; i < MAX_SEATS; ++i)
            if (e.kind != EventKind::Placed || placer_too || i != e.seat)
                if (Session* s = player(t, m, i)) t.send(*s, packet);
    }
}

void MatchArea::refused(Match& m, uint8_t seat, const std::string& what) {
    Seat& st = *m.seats[seat];
    if (st.refusals++ < MAX_LOGGED_REFUSALS)
        log_info("match", table_text(m.table) + ": " + log_sanitize(st.name) + ": " + what + " refused");
}

std::vector<std::string> MatchArea::names(const Match& m) const {
    std::vector<std::string> out;
    for (const std::optional<Seat>& st : m.seats)
        if (st) out.push_back(st->name);
    return out;
}

// [SECTION] handlers

void MatchArea::on_start(Transport& t, Session& s, const PacketReader& p) {
    if (tables_start_) tables_start_(t, s, p);
    if (!s.table.seated || matches_.count(s.table.number)) return;
    const GameTable* table = tables_.table(s.table.number);
    if (table && table->playing) begin(t, *table);
}

void MatchArea::on_leave(Transport& t, Session& s, const PacketReader& p) {
    if (tables_leave_) tables_leave_(t, s, p);
    // Only a player the tables area let go leaves the match (a request over its budget is dropped).
    if (!s.table.seated) leave(t, s, false);
}

void MatchArea::on_disconnect(Transport& t, Session& s) {
    leave(t, s, true);
}

void MatchArea::on_selection(Transport& t, Session& s, const PacketReader& p) {
    uint8_t seat = 0;
    Match* m = match_of(s, seat);
    if (!m || m->stage != Stage::Selection || m->seats[seat]->chosen) return;
    Seat& st = *m->seats[seat];
    std::array<uint32_t, HAND_SIZE> uids{};
    for (uint32_t k = 0; k < HAND_SIZE; ++k)
        uids[k] = p.u32(6 + 4 * k);
    std::set<uint32_t> distinct(uids.begin(), uids.end());
    if (p.length() != 26 || distinct.size() != HAND_SIZE)
        return refused(*m, seat, "a selection of five distinct cards");
    const std::vector<CardCopy> owned = store_.cards(st.character_id);
    for (uint32_t k = 0; k < HAND_SIZE; ++k) {
        auto it =
            std::find_if(owned.begin(), owned.end(), [&](const CardCopy& c) { return c.uid == uids[k]; });
        if (it == owned.end()) return refused(*m, seat, "a selection of cards not owned");
        st.cards[k] = card_of(*it);
        st.copies[k] = *it;
    }
    st.chosen = true;
    for (const std::optional<Seat>& other : m->seats)
        if (other && !other->chosen) return;
    set_up(t, *m);
}

void MatchArea::on_place(Transport& t, Session& s, const PacketReader& p) {
    uint8_t seat = 0;
    Match* m = match_of(s, seat);
    if (!m || m->stage != Stage::Playing) return;
    if (p.length() != 11) return refused(*m, seat, "a placement of the wrong length");
    MoveResult r = place_card(m->state, seat, p.u32(6), p.u8(10));
    if (!r.ok()) return refused(*m, seat, std::string("a placement (") + refusal_text(r.refusal) + ")");
    const int64_t left = std::max<int64_t>(0, m->deadline_ms - t.now());
    m->state = std::move(r.state);
    send_events(t, *m, r.events, false);
    // A prompt: the client's clock goes on from what was left of the turn when it gets it.
    if (m->state.phase == Phase::Target && m->act_ms) {
        m->deadline_ms = t.now() + left;
        m->act_ms = m->deadline_ms + MATCH_GRACE_MS;
    }
    after_move(t, *m, r.events);
}

void MatchArea::on_target(Transport& t, Session& s, const PacketReader& p) {
    uint8_t seat = 0;
    Match* m = match_of(s, seat);
    if (!m || m->stage != Stage::Playing) return;
    if (p.length() != 7) return refused(*m, seat, "a target answer of the wrong length");
    MoveResult r = answer_target(m->state, seat, p.u8(6));
    if (!r.ok()) return refused(*m, seat, std::string("a target answer (") + refusal_text(r.refusal) + ")");
    m->state = std::move(r.state);
    send_events(t, *m, r.events, false);
    after_move(t, *m, r.events);
}

void MatchArea::on_choice(Transport& t, Session& s, const PacketReader& p) {
    uint8_t seat = 0;
    Match* m = match_of(s, seat);
    if (!m || m->stage != Stage::Choice) return;
    const uint8_t n = p.u8(6);
    if (p.length() != 7 + 2 * uint32_t(n)) return refused(*m, seat, "a choice of the wrong length");
    std::vector<StakePick> picks;
    for (uint32_t i = 0; i < n; ++i)
        picks.push_back({p.u8(7 + 2 * i), p.u8(8 + 2 * i)});
    std::string error;
    std::vector<Transfer> transfers = end_choice(m->outcome, seat, picks, error);
    if (!error.empty()) return refused(*m, seat, "a choice (" + error + ")");
    finish(t, *m, transfers);
}

// [SECTION] stages

void MatchArea::begin(Transport& t, const GameTable& table) {
    Match& m = matches_[table.number];
    m.table = table.number;
    m.turn_seconds = TURN_SECONDS[std::min<uint8_t>(table.turn_time, 4)];
    m.stake = table.stake == 0;
    m.seed = settings_.seed ? settings_.seed + matches_started_ : random_seed();
    ++matches_started_;
    m.computer_rng.state = m.seed ^ 0x9E3779B97F4A7C15ull;
    const std::vector<CardCopy> deck = starter_kit().cards;
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        const TableSeat& ts = table.seats[i];
        if (!ts.taken()) continue;
        Seat st;
        st.computer = ts.kind == SeatKind::Computer;
        st.connection = ts.connection;
        st.character_id = ts.character_id;
        st.name = ts.name;
        st.team = ts.team;
        if (st.computer) {
            // Five distinct cards of the starting collection, drawn from the match's seed.
            std::vector<CardCopy> left = deck;
            for (uint32_t k = 0; k < HAND_SIZE && !left.empty(); ++k) {
                size_t at = m.computer_rng.below(uint32_t(left.size()));
                st.copies[k] = left[at];
                st.copies[k].uid = COMPUTER_UID_BASE + 16u * i + k;
                st.cards[k] = card_of(st.copies[k]);
                left.erase(left.begin() + long(at));
            }
            st.chosen = true;
        } else {
            players_[ts.connection] = table.number;
            if (Session* s = t.find(ts.connection)) {
                s->match.playing = true;
                s->match.table = table.number;
                s->match.seat = i;
                chat_.set_status(*s, CHAT_STATUS_PLAYING);
            }
        }
        m.seats[i] = st;
    }
    log_info("match", table_text(table.number) + ": card selection, seed " + std::to_string(m.seed));
    chat_.announce_game_start(t, names(m));
}

void MatchArea::set_up(Transport& t, Match& m) {
    MatchSetup setup;
    int seats = 0;
    bool teams = false;
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        if (!m.seats[i]) continue;
        SeatSetup ss;
        ss.seat = i;
        ss.team = m.seats[i]->team;
        ss.cards = m.seats[i]->cards;
        teams = teams || ss.team != 0;
        setup.seats.push_back(ss);
        ++seats;
    }
    // 4x4 for two seats, 5x5 for more; the team board (10 a side at the start) for two teams of two.
    setup.kind = seats == 2 ? 0 : teams ? 2 : 1;
    const int cells = setup.kind == 0 ? 16 : 25;
    setup.blocked_cells = uint8_t((cells - HAND_SIZE * seats) / 3);
    // One card per opposing seat at most.
    setup.stake = m.stake ? uint8_t(seats - (teams ? seats / 2 : 1)) : 0;
    setup.seed = m.seed;
    MoveResult r = start_match(setup);
    if (!r.ok()) {
        log_error("match", table_text(m.table) + ": the match cannot be set up, called off");
        return cancel(t, m);
    }
    m.state = std::move(r.state);
    m.stage = Stage::Playing;
    for (uint8_t i = 0; i < MAX_SEATS; ++i)
        if (Session* s = player(t, m, i)) t.send(*s, match_setup_packet(m.state, i, m.turn_seconds));
    send_events(t, m, r.events, false);
    log_info("match", table_text(m.table) + ": the match begins");
    schedule_turn(t, m, opening_ms(m.state) + show_ms(r.events));
}

void MatchArea::schedule_turn(Transport& t, Match& m, int64_t show) {
    const Seat& st = *m.seats[m.state.current_seat()];
    if (st.computer) {
        m.deadline_ms = 0;
        m.act_ms = t.now() + show + MATCH_COMPUTER_MS;
    } else if (m.turn_seconds) {
        m.deadline_ms = t.now() + show + int64_t(m.turn_seconds) * 1000;
        m.act_ms = m.deadline_ms + MATCH_GRACE_MS;
    } else {
        m.deadline_ms = m.act_ms = 0;
    }
}

void MatchArea::after_move(Transport& t, Match& m, const std::vector<Event>& events) {
    if (m.state.phase == Phase::Over) return end(t, m);
    if (m.state.phase == Phase::Target) {
        if (m.seats[m.state.current_seat()]->computer) m.act_ms = t.now() + MATCH_COMPUTER_MS;
        return;
    }
    schedule_turn(t, m, show_ms(events));
}

void MatchArea::tick(Transport& t) {
    const int64_t now = t.now();
    std::vector<uint16_t> due;
    for (const auto& [number, m] : matches_)
        if (m.stage != Stage::Selection && m.act_ms && now >= m.act_ms) due.push_back(number);
    for (uint16_t number : due) {
        auto it = matches_.find(number);
        if (it != matches_.end()) act(t, it->second);
    }
}

void MatchArea::act(Transport& t, Match& m) {
    m.act_ms = 0;
    if (m.stage == Stage::Choice) return choose_for_winner(t, m);
    const uint8_t seat = m.state.current_seat();
    if (!m.seats[seat]->computer)
        log_info("match",
                 table_text(m.table) + ": plays for " + log_sanitize(m.seats[seat]->name) + ", silent");
    std::vector<Event> events;
    // A computer places, or answers its prompt (set for later, as a player would); a silent player's
    // whole move, prompt included, is played at once.
    do {
        MoveResult r = m.seats[seat]->computer
                           ? apply_computer_move(m.state, seat, computer_move(m.state, seat, m.computer_rng))
                           : timeout_move(m.state);
        if (!r.ok()) {
            // The engine always has a move for the seat whose turn it is; should it not, the seat
            // forfeits rather than hold the match for ever.
            log_error("match",
                      table_text(m.table) + ": no move for the seat (" + refusal_text(r.refusal) + ")");
            r = forfeit(m.state, seat);
            if (!r.ok()) return;
        }
        m.state = std::move(r.state);
        for (Event& e : r.events)
            if (e.kind != EventKind::TargetPrompt || m.seats[seat]->computer) events.push_back(std::move(e));
    } while (!m.seats[seat]->computer && m.state.phase == Phase::Target);
    // The client of a player the server played for does not know the card left his hand.
    send_events(t, m, events, !m.seats[seat]->computer);
    after_move(t, m, events);
}

void MatchArea::end(Transport& t, Match& m) {
    m.outcome = match_outcome(m.state);
    m.deadline_ms = m.act_ms = 0;
    send_all(t, m, PacketWriter(PACKET_MATCH_OVER_NOTICE).finish());
    // The end announcement: in team play the first entry is team 1's, the second team 2's.
    const bool teams = m.state.seats[m.state.turn_order.front()].team != 0;
    std::vector<uint8_t> order, sides[2];
    for (uint8_t i = 0; i < MAX_SEATS; ++i)
        if (m.seats[i]) (teams ? sides[m.seats[i]->team == 2] : order).push_back(i);
    for (size_t k = 0; k < sides[0].size() || k < sides[1].size(); ++k)
        for (const std::vector<uint8_t>& side : sides)
            if (k < side.size()) order.push_back(side[k]);
    std::vector<GameScore> scores;
    for (uint8_t i : order)
        scores.push_back({m.seats[i]->name, m.outcome.scores[i], m.state.colour_of(i)});
    chat_.announce_game_end(t, teams, scores);
    log_info("match", table_text(m.table) + ": the match is over");
    if (!m.stake || m.outcome.picks == 0 || m.outcome.winner_seat == NO_SEAT) return finish(t, m, {});
    m.stage = Stage::Choice;
    send_all(t, m, end_cards_packet(m.state, m.outcome));
    const Seat& winner = *m.seats[m.outcome.winner_seat];
    if (winner.computer)
        m.act_ms = t.now() + MATCH_CLOSING_MS + MATCH_COMPUTER_MS;
    else if (!winner.present)
        choose_for_winner(t, m);
    else
        m.act_ms = t.now() + MATCH_CLOSING_MS + MATCH_CHOICE_MS + MATCH_GRACE_MS;
}

void MatchArea::choose_for_winner(Transport& t, Match& m) {
    const Outcome& o = m.outcome;
    std::vector<StakePick> candidates;
    for (const StakeRow& row : o.rows)
        for (uint8_t j = 0; j < HAND_SIZE; ++j)
            if (row.cards[j].selectable) candidates.push_back({row.seat, j});
    // A computer takes the strongest cards; for a player the server takes what his client would at
    // the end of its clock: the first ones in row order.
    if (m.seats[o.winner_seat]->computer) {
        auto worth = [&](const StakePick& p) {
            for (const StakeRow& row : o.rows)
                if (row.seat == p.first) return card_worth(row.cards[p.second].card);
            return 0;
        };
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const StakePick& a, const StakePick& b) { return worth(a) > worth(b); });
    }
    candidates.resize(std::min<size_t>(candidates.size(), o.picks));
    std::string error;
    std::vector<Transfer> transfers = end_choice(o, o.winner_seat, candidates, error);
    if (!error.empty()) log_error("match", table_text(m.table) + ": no choice for the winner: " + error);
    finish(t, m, transfers);
}

void MatchArea::finish(Transport& t, Match& m, const std::vector<Transfer>& transfers) {
    const Outcome& o = m.outcome;
    MatchRecord record;
    std::array<MatchProgress, MAX_SEATS> progress{};
    std::array<Rewards, MAX_SEATS> rewards{};
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        if (!m.seats[i] || m.seats[i]->computer) continue;
        const Seat& st = *m.seats[i];
        // The character as the store holds it now (level, CP, skills).
        std::optional<CharacterInfo> found = store_.find_character(st.name);
        if (!found || found->id != st.character_id) continue;
        rewards[i] = match_rewards(m.state, o, i, settings_.catalogue, m.seed);
        std::map<uint16_t, uint8_t> teaching;
        for (size_t k = 0; k < HAND_SIZE; ++k) {
            const Card& c = m.state.seats[i].cards[k];
            uint16_t skill = c.skill_id ? c.skill_id : settings_.catalogue.card_skill[c.number];
            if (skill && m.state.seats[i].cell[k] != NO_CELL) teaching.emplace(skill, c.number);
        }
        progress[i] = match_progress(*found, store_.skills(st.character_id), o.results[i],
                                     m.state.seats[i].forfeited, rewards[i], teaching);
        record.characters.push_back(progress[i].change);
    }
    for (const Transfer& tr : transfers) {
        const Seat& from = *m.seats[tr.row_seat];
        const Seat& to = *m.seats[o.winner_seat];
        MatchCardMove move;
        move.uid = tr.uid;
        move.from = from.computer ? 0 : from.character_id;
        move.to = to.computer ? 0 : to.character_id;
        move.card = from.copies[tr.column];
        move.card.uid = 0;
        if (move.from || move.to) record.cards.push_back(move);
    }
    const bool stored = store_.record_match(record);
    if (!stored)
        log_error("match", table_text(m.table) + ": the store refused the match's changes; none made");
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        Session* s = player(t, m, i);
        if (!s) continue;
        const Seat& st = *m.seats[i];
        // The new data first: the packets after it make the client redraw.
        if (std::optional<CharacterInfo> c = store_.find_character(st.name); c && c->id == st.character_id) {
            t.send(*s, player_stats_packet(*c));
            t.send(*s, player_skills_packet(store_.skills(c->id), c->stones));
        }
        t.send(*s, player_cards_packet(store_.cards(st.character_id)));
        t.send(*s, player_items_packet(store_.items(st.character_id), store_.catalogue()));
        if (m.stage == Stage::Choice)
            t.send(*s, end_transfer_packet(stored ? transfers : std::vector<Transfer>{}, i));
        EndRewards er;
        if (stored) {
            er.money = rewards[i].money;
            er.cp = rewards[i].cp;
            er.items = rewards[i].items;
            er.skills = progress[i].learned;
            er.stone = progress[i].stone;
            er.stake = progress[i].stake_unlocked;
        }
        t.send(*s, end_rewards_packet(er));
    }
    close(t, m);
}

void MatchArea::cancel(Transport& t, Match& m) {
    send_all(t, m, PacketWriter(PACKET_SELECTION_CANCELLED).finish());
    send_all(t, m, PacketWriter(PACKET_MATCH_CANCELLED_NOTICE).finish());
    chat_.announce_game_cancelled(t, names(m));
    log_info("match", table_text(m.table) + ": the match is called off");
    close(t, m);
}

void MatchArea::close(Transport& t, Match& m) {
    const uint16_t number = m.table;
    for (uint8_t i = 0; i < MAX_SEATS; ++i) {
        if (!m.seats[i] || m.seats[i]->computer) continue;
        players_.erase(m.seats[i]->connection);
        if (Session* s = player(t, m, i)) {
            chat_.set_status(*s, CHAT_STATUS_FREE);
            s->end_match();
        }
    }
    matches_.erase(number);
    tables_.match_over(t, number);
}

void MatchArea::leave(Transport& t, Session& s, bool disconnected) {
    uint8_t seat = 0;
    Match* m = match_of(s, seat);
    if (!m) return;
    m->seats[seat]->present = false;
    players_.erase(s.connection.id);
    s.end_match();
    if (!disconnected) chat_.set_status(s, CHAT_STATUS_FREE);
    log_info("match", table_text(m->table) + ": " + log_sanitize(m->seats[seat]->name) +
                          (disconnected ? " is gone" : " leaves"));
    switch (m->stage) {
    case Stage::Selection:
        return cancel(t, *m);
    case Stage::Playing: {
        MoveResult r = forfeit(m->state, seat);
        if (!r.ok()) return;
        m->state = std::move(r.state);
        send_events(t, *m, r.events, false);
        return end(t, *m);
    }
    case Stage::Choice:
        if (m->outcome.winner_seat == seat) choose_for_winner(t, *m);
        return;
    }
}

} // namespace vlm
