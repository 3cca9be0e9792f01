// Scene_Main_Chat: the chat view of the main scene.
// Its packet handler receives the 0x27xx, 0x30xx to 0x34xx and 0x36xx packets: players, channels,
// announcements, absence; the dispatcher calls it for every such packet, whatever scene is current.
#pragma once

#include <cstdint>

// Reads the packet being handled (id, total length) with the network read primitives.
void chat_packet(uint16_t id, uint32_t length);
