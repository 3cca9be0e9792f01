// The match's packets as the server sends them: the set-up, one packet per engine event, the cards at
// stake, the transfer and the rewards, built from the engine's values. Pure: no sockets, no store.
// Used by the match area (match_area.h), which decides who gets which.
#pragma once

#include <cstdint>
#include <vector>

#include "match/engine.h"

namespace vlm {

// The set-up for the player at `seat`: board kind, starting seat, blocked cells, his hand, and the
// other seats of the match (team mates included) in seat order, which is the order of his panels.
std::vector<uint8_t> match_setup_packet(const match::MatchState& state, uint8_t seat, uint8_t turn_seconds);

// The packet of one engine event; EventKind::Result has one per seat (match_result_packet).
std::vector<uint8_t> match_event_packet(const match::Event& event);
std::vector<uint8_t> match_result_packet(uint8_t result);

// Every seat's five match cards and the number the winner takes. Each card's colour byte names a seat
// rather than a colour: the winning seat for a card that ends in the winner's colour, its row's seat for
// a card that ends in its owner's colour, else the seat that holds it. The end view compares that byte
// with seats (its row's seat, the winner's), which in team play differ from the colours.
std::vector<uint8_t> end_cards_packet(const match::MatchState& state, const match::Outcome& outcome);

// The transfer as `seat` is shown it.
std::vector<uint8_t> end_transfer_packet(const std::vector<match::Transfer>& transfers, uint8_t seat);

struct EndRewards {
    uint16_t money = 0, cp = 0;
    std::vector<uint16_t> items;  // at most 5 are sent
    std::vector<uint16_t> skills; // skills learned
    bool stone = false;           // "Runolithe bleu +1 !"
    bool stake = false;           // "Mise de carte débloquée !"
};
std::vector<uint8_t> end_rewards_packet(const EndRewards& rewards);

} // namespace vlm
