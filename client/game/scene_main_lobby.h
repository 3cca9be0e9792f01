// Scene_Main_Lobby: the game-tables view of the main scene.
// Its packet handler receives the 0x35xx table-chat packets and the 0x7xxx table, room, match and
// end-of-match packets; the dispatcher calls it for every such packet, whatever scene is current.
#pragma once

#include <cstdint>

// Reads the packet being handled (id, total length) with the network read primitives.
void lobby_packet(uint16_t id, uint32_t length);
