// The match's packets (see match_packets.h).
#include "match/match_packets.h"

#include <algorithm>

#include "net/packet.h"

namespace vlm {

using namespace match;

namespace {

constexpr size_t MAX_LISTED = 8; // cells a capture, combo or prompt can name

// Definition, four glyphs, badge and eight arrows (0 or 1) at `at`.
void put_card(PacketWriter& w, uint32_t at, const Card& c) {
    w.u8(at, c.number).bytes(at + 1, c.stats.data(), 4).u8(at + 5, c.badge);
    for (uint32_t a = 0; a < 8; ++a)
        w.u8(at + 6 + a, c.arrows[a] ? 1 : 0);
}

void put_cells(PacketWriter& w, uint32_t at, const std::vector<uint8_t>& cells) {
    for (size_t i = 0; i < std::min(cells.size(), MAX_LISTED); ++i)
        w.u8(at + uint32_t(i), cells[i]);
}

} // namespace

std::vector<uint8_t> match_setup_packet(const MatchState& s, uint8_t seat, uint8_t turn_seconds) {
    std::vector<uint8_t> opponents;
    for (uint8_t i = 0; i < MAX_SEATS; ++i)
        if (s.seats[i].playing && i != seat) opponents.push_back(i);
    PacketWriter w(PACKET_MATCH_SETUP);
    w.u8(6, s.kind).u8(7, s.starting_seat).u8(8, uint8_t(opponents.size())).u8(9, uint8_t(s.blocked.size()));
    w.u8(10, turn_seconds);
    for (uint8_t i = 0; i < MAX_SEATS; ++i)
        w.u8(11 + i, s.seats[i].playing ? s.seats[i].team : 0xFF);
    if (seat < MAX_SEATS)
        for (uint32_t k = 0; k < HAND_SIZE; ++k)
            w.u32(15 + 4 * k, s.seats[seat].cards[k].uid);
    uint32_t at = 35;
    for (uint8_t c : s.blocked)
        w.u8(at++, c);
    for (uint8_t o : opponents)
        w.u8(at++, o);
    return w.size(at).finish();
}

std::vector<uint8_t> match_event_packet(const Event& e) {
    switch (e.kind) {
    case EventKind::Placed: {
        PacketWriter w(PACKET_MATCH_PLACE);
        w.u8(6, e.cell).u8(7, e.seat);
        put_card(w, 8, e.card);
        return w.finish();
    }
    case EventKind::TargetPrompt: {
        PacketWriter w(PACKET_MATCH_TARGET);
        w.u8(6, e.cell).u8(7, uint8_t(std::min(e.cells.size(), MAX_LISTED))).size(16);
        put_cells(w, 8, e.cells);
        return w.finish();
    }
    case EventKind::Battle: {
        PacketWriter w(PACKET_MATCH_BATTLE);
        w.u8(6, e.seat).u8(7, e.cell).u8(8, e.other_cell).bytes(9, e.numbers.data(), 4);
        return w.finish();
    }
    case EventKind::Capture: {
        PacketWriter w(PACKET_MATCH_CAPTURE);
        w.u8(6, e.seat).u8(7, uint8_t(std::min(e.cells.size(), MAX_LISTED))).size(16);
        put_cells(w, 8, e.cells);
        return w.finish();
    }
    case EventKind::Combo: {
        PacketWriter w(PACKET_MATCH_COMBO);
        w.u8(6, e.cell).u8(7, e.seat).u8(8, uint8_t(std::min(e.cells.size(), MAX_LISTED)));
        put_cells(w, 9, e.cells);
        for (uint32_t i = 0; i < MAX_LISTED; ++i)
            w.u8(17 + i, i < e.directions.size() ? e.directions[i] : 0xFF);
        return w.finish();
    }
    case EventKind::CardStats: {
        PacketWriter w(PACKET_MATCH_CARD_STATS);
        w.u8(6, e.cell).bytes(7, e.card.stats.data(), 4).u8(11, e.card.badge);
        return w.finish();
    }
    case EventKind::Scores:
        return PacketWriter(PACKET_MATCH_SCORES).bytes(6, e.values.data(), 4).finish();
    case EventKind::Turn:
        return PacketWriter(PACKET_MATCH_TURN).u8(6, e.seat).finish();
    case EventKind::Result:
        break;
    }
    return {};
}

std::vector<uint8_t> match_result_packet(uint8_t result) {
    return PacketWriter(PACKET_MATCH_RESULT).u8(6, result).finish();
}

std::vector<uint8_t> end_cards_packet(const MatchState& s, const Outcome& o) {
    PacketWriter w(PACKET_END_CARDS);
    w.u8(6, uint8_t(o.rows.size())).u8(7, o.winner_seat).u8(8, o.picks);
    for (uint32_t i = 0; i < o.rows.size(); ++i) {
        const StakeRow& row = o.rows[i];
        const uint32_t r = 9 + 76 * i;
        w.u8(r, row.seat);
        for (uint32_t j = 0; j < HAND_SIZE; ++j) {
            const StakeCard& sc = row.cards[j];
            uint8_t cell = s.seats[row.seat].cell[j];
            uint8_t seat = sc.colour == s.colour_of(row.seat) ? row.seat
                           : sc.colour == o.winner_colour     ? o.winner_seat
                           : cell != NO_CELL                  ? s.cells[cell].owner
                                                              : row.seat;
            w.u8(r + 1 + 15 * j, seat);
            put_card(w, r + 2 + 15 * j, sc.card);
        }
    }
    return w.size(9 + 76 * uint32_t(o.rows.size())).finish();
}

std::vector<uint8_t> end_transfer_packet(const std::vector<Transfer>& transfers, uint8_t seat) {
    PacketWriter w(PACKET_END_CHOICE);
    w.u8(6, uint8_t(transfers.size()));
    for (uint32_t m = 0; m < transfers.size(); ++m) {
        const Transfer& t = transfers[m];
        w.u8(7 + 3 * m, t.row_seat)
            .u8(8 + 3 * m, t.column)
            .u8(9 + 3 * m, seat < MAX_SEATS ? t.kinds[seat] : 0);
    }
    return w.size(7 + 3 * uint32_t(transfers.size())).finish();
}

std::vector<uint8_t> end_rewards_packet(const EndRewards& r) {
    const size_t items = std::min<size_t>(r.items.size(), 5);
    PacketWriter w(PACKET_END_REWARDS);
    w.u16(6, r.money).u16(8, r.cp).u8(10, uint8_t(items)).u8(11, uint8_t(r.skills.size()));
    w.u8(12, r.stone ? 1 : 0).u8(13, r.stake ? 1 : 0);
    uint32_t at = 14;
    for (size_t i = 0; i < items; ++i, at += 2)
        w.u16(at, r.items[i]);
    for (uint16_t k : r.skills) {
        w.u16(at, k);
        at += 2;
    }
    return w.size(at).finish();
}

} // namespace vlm
