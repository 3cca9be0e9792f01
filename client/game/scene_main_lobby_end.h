// Scene_Main_Lobby_End: the end of the match: the cards at stake, the winner's choice, the transfers with
// their notices, the rewards page, and "Retour" to the room.
// Created, destroyed, updated and drawn by the lobby (scene_main_lobby.h) through its view procedure,
// which gets SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and SCENE_DRAW.
#pragma once

#include <cstdint>

// The packets of the end of the match: 0x7410, 0x7411, 0x7510.
void end_packet(uint16_t id, uint32_t length);

void end_view(uint8_t message);
void end_set_table(uint16_t number);
// The match result has been shown: the end view opens and waits for the cards at stake.
void end_start();
