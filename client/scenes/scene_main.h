// Scene_Main: the main scene frame. For now it shows its landscape; the chat, the menus and the player
// data screens come with their own work. Registered and made current by the login scene once the
// server has confirmed the character; it unregisters the login scene when it starts.
// Its packet handler receives the 0x20xx to 0x26xx packets: the initial player data and its updates; the
// dispatcher calls it for every such packet, whatever scene is current.
#pragma once

#include <cstdint>

constexpr int32_t MAIN_GROUP = 300; // control group and animation key

// Reads the packet being handled (id, total length) with the network read primitives.
void main_packet(uint16_t id, uint32_t length);

void main_scene(uint8_t message);
// Registers the scene (its create runs) and returns its slot (SCENES_NONE when the table is full).
uint8_t main_register();
uint8_t main_slot();
