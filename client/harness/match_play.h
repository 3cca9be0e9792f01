// A player's side of a match played by clicks through the harness, for the tests and the headless demo:
// the default target of an open choice, else the first card in hand onto the first free cell.
#pragma once

// One move, or nothing when it is not the player's to make; true when something was clicked.
bool match_play_step();
