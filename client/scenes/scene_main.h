// Scene_Main: the main scene frame.
// Its packet handler receives the 0x20xx to 0x26xx packets: the initial player data and its updates; the
// dispatcher calls it for every such packet, whatever scene is current.
#pragma once

#include <cstdint>

// Reads the packet being handled (id, total length) with the network read primitives.
void main_packet(uint16_t id, uint32_t length);
