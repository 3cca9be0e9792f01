// Scene_Main_Menu: the main menu view and its collection menus (cards, items, skills) and the in-game
// options.
// Its packet handler receives the answers of the collection menus (PACKET_CARD_DISCARD,
// PACKET_SKILL_SWITCH, PACKET_ITEM_USE); the dispatcher calls it for every such packet, whatever scene
// is current.
#pragma once

#include <cstdint>

constexpr int32_t MENU_GROUP = 320; // control group, super-group and animation key of the view

// Reads the packet being handled (id, total length) with the network read primitives.
void menu_packet(uint16_t id, uint32_t length);

// View procedure (SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE, SCENE_DRAW) and the switch operations.
void menu_view(uint8_t message);
void menu_enter();
void menu_leave();
