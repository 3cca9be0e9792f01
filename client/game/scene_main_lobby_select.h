// Scene_Main_Lobby_Select: the card selection: the player picks five cards of the collection and confirms
// them; the server answers when every player has chosen.
// Created, destroyed, updated and drawn by the lobby (scene_main_lobby.h) through its view procedure,
// which gets SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and SCENE_DRAW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void select_view(uint8_t message);
void select_set_table(uint16_t number);
// The match begins (0x7070 with result 0): the view opens on the player's collection.
void select_start();
// The selection is over (the match set-up arrived): the view lets its widgets go.
void select_end();
// PACKET_SELECTION_CANCELLED (0x7080): the match is called off; the player goes back to the room.
void select_cancelled();

// Whether the game-tables view is shown (input and the view's waits depend on it): lobby_shown by
// default; tests put their own in its place (nullptr gives the default back).
void select_set_shown_probe(bool (*shown)());

// The view as the player sees it (tests, the headless demo).
constexpr int32_t SELECT_CHOSEN = 5;
// The chosen collection entries (indices into pinfos_cards, -1 for an empty slot), filled from the front.
const int32_t* select_chosen();
uint8_t select_chosen_count();
// The text of the dialog while it is open, else "".
std::string select_box_text();
// The front copy the viewer shows (index into pinfos_cards), -1 none.
int32_t select_viewer_copy();
bool select_banner_shown();
// Every sound effect the view played, in order.
const std::vector<int32_t>& select_sounds();
// Where to point at the grid's cell of card type `type`, at chosen card `slot`, at the dialog's accept
// (or, with `second`, refuse) button.
void select_grid_point(int32_t type, int32_t& x, int32_t& y);
void select_chosen_point(int32_t slot, int32_t& x, int32_t& y);
void select_box_button_point(bool second, int32_t& x, int32_t& y);
