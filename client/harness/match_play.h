// A player's side of a match played by clicks through the harness, for the tests and the headless demo:
// the default target of an open choice, else the first card in hand onto the first free cell.
#pragma once

#include <cstdint>

// One move, or nothing when it is not the player's to make; true when something was clicked.
bool match_play_step();

// The winner's pick at the end of a match, once his choice is asked: the cards he may take clicked in
// row order until the confirmation opens, which is accepted. The number of cards clicked (0 when none
// became selectable).
int32_t match_take_winnings();
