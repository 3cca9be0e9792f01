// Scene_Main_Menu: the main menu view and its collection menus.
// Its packet handler receives the answers of the collection menus (PACKET_CARD_DISCARD,
// PACKET_SKILL_SWITCH, PACKET_ITEM_USE); the dispatcher calls it for every such packet, whatever scene
// is current.
#pragma once

#include <cstdint>

// Reads the packet being handled (id, total length) with the network read primitives.
void menu_packet(uint16_t id, uint32_t length);
