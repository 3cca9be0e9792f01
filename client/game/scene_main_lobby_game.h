// Scene_Main_Lobby_Game: the match: the board, the opponents' panels and the score panel, the hand, the
// turn clock, and the server's match messages played one by one as timed events.
// Created, destroyed, updated and drawn by the lobby (scene_main_lobby.h) through its view procedure,
// which gets SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and SCENE_DRAW.
#pragma once

#include <cstdint>

// The packets of the match: 0x7100, 0x7200, 0x7210, 0x7211, 0x7212, 0x7220, 0x7300, 0x7310, 0x7320,
// 0x7400, 0x7401, 0x7500, 0x7501. The set-up (0x7100) ends the selection (select_end) and opens the match.
void game_packet(uint16_t id, uint32_t length);

void game_view(uint8_t message);
void game_set_table(uint16_t number);
