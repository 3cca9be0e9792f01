// Scene_Main_Lobby_Select: the card selection: the player picks five cards of the collection and confirms
// them; the server answers when every player has chosen.
// Created, destroyed, updated and drawn by the lobby (scene_main_lobby.h) through its view procedure,
// which gets SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and SCENE_DRAW.
#pragma once

#include <cstdint>

void select_view(uint8_t message);
void select_set_table(uint16_t number);
// The match begins (0x7070 with result 0): the view opens on the player's collection.
void select_start();
// The selection is over (the match set-up arrived): the view lets its widgets go.
void select_end();
// PACKET_SELECTION_CANCELLED (0x7080): the match is called off; the player goes back to the room.
void select_cancelled();
