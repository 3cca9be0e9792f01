// Scene_Login: the login and character choice scene.
// Its packet handler receives the 0x00xx and 0x1xxx packets: handshake, identification, characters and their
// avatars; the dispatcher calls it for every such packet, whatever scene is current. The scene itself draws
// its landscape; the login box and the character choice come with the login screen's own work.
#pragma once

#include <cstdint>

constexpr int32_t LOGIN_GROUP = 200; // control group, super-group and animation key

// Reads the packet being handled (id, total length) with the network read primitives.
void login_packet(uint16_t id, uint32_t length);

void login_scene(uint8_t message);
// Registers the scene (its create runs) and returns its slot; login_slot gives it afterwards.
uint8_t login_register();
uint8_t login_slot();
