// The computer opponent: picks a legal move for any seat of a match, greedy on captures. It reads the
// match state only through what a player at that seat could see (the board and its own hand): a battle
// is judged on the cards' statistics, never on the match generator's coming rolls. The match area
// calls it when a computer seat's turn begins or its target prompt opens; it takes microseconds.
#pragma once

#include "engine.h"

namespace vlm::match {

struct ComputerMove {
    bool answer = false; // true: answer the target prompt with `cell`; false: place `uid` on `cell`
    uint32_t uid = 0;
    uint8_t cell = NO_CELL;
};

// The move for `seat`, which must be the seat whose turn it is in a match still running. Ties are broken
// by `rng`, the computer's own generator (the match's is left alone).
ComputerMove computer_move(const MatchState& state, uint8_t seat, Rng& rng);

// Plays the move on the engine.
MoveResult apply_computer_move(const MatchState& state, uint8_t seat, const ComputerMove& move);

} // namespace vlm::match
