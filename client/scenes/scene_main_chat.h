// Scene_Main_Chat: the chat view of the main scene, with the navigation bar that drives the frame's
// view switching.
// Its packet handler receives the 0x27xx, 0x30xx to 0x34xx and 0x36xx packets: players, channels,
// announcements, absence; the dispatcher calls it for every such packet, whatever scene is current.
#pragma once

#include <cstdint>

constexpr int32_t CHAT_GROUP = 310; // control group, super-group and animation key of the view

// Reads the packet being handled (id, total length) with the network read primitives.
void chat_packet(uint16_t id, uint32_t length);

// View procedure (SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE, SCENE_DRAW) and the switch operations.
void chat_view(uint8_t message);
void chat_enter();
void chat_leave();

// A new list of connected players has been stored (pinfos_names): redraw the players list.
void chat_refresh_players();
// Marks the navigation bar's "Tables de jeu" in red (true) or white (false).
void chat_mark_tables(bool red);
