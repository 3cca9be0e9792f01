// Scene_Main_Shop: the shop view of the main scene.
// Its packet handler receives the 0x80xx and 0x81xx answers to purchases and sales; the dispatcher calls it
// for every such packet, whatever scene is current.
#pragma once

#include <cstdint>

constexpr int32_t SHOP_GROUP = 340; // control group, super-group and animation key of the view

// Reads the packet being handled (id, total length) with the network read primitives.
void shop_packet(uint16_t id, uint32_t length);

// View procedure (SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE, SCENE_DRAW) and the switch operations.
void shop_view(uint8_t message);
void shop_enter();
void shop_leave();
