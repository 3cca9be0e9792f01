// A player's side of a match played by clicks through the harness, for the tests and the headless demo:
// the default target of an open choice, else the first card in hand onto the first free cell.
#pragma once

#include <cstdint>
#include <vector>

// One move, or nothing when it is not the player's to make; true when something was clicked.
bool match_play_step();

// The winner's pick at the end of a match, once his choice is asked: the cards he may take clicked in
// row order until the confirmation opens, which is accepted. The number of cards clicked (0 when none
// became selectable).
int32_t match_take_winnings();

// A scripted match without a server (benchmarks): the collection holds five hand cards (ids 900 to 904)
// and table `table` four named seats, the local player in seat 0; the definitions are loaded.
void match_play_four_players(uint16_t table);
// A packet handed to the match view as if it had arrived.
void match_play_feed(uint16_t id, const std::vector<uint8_t>& payload);
// The set-up of a 5x5 match of those four players (30 s turns, no blocked cell, no teams), `starting`
// seat first, then the frames of its opening.
void match_play_feed_setup(uint8_t starting);
