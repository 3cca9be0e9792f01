// Scene_Login: the login and character choice scene.
// Its packet handler receives the 0x00xx and 0x1xxx packets: handshake, identification, characters and their
// avatars; the dispatcher calls it for every such packet, whatever scene is current.
#pragma once

#include <cstdint>

// Reads the packet being handled (id, total length) with the network read primitives.
void login_packet(uint16_t id, uint32_t length);
