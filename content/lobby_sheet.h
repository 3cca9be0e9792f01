// Lobby sheet layout: the pictures of the game-tables view that the skin has no room for (texture
// entry 37, 512x512): the selection frame of the table list and the room's seat marks. Places are
// sheet pixels. tools/contentgen/art_lobby.cpp draws them here and the lobby and the room show them
// from here; content/sheets.md describes them.
#pragma once

#include "content/skin.h"

constexpr int32_t LOBBY_SHEET_TEXTURE = 39; // its texture entry
constexpr int32_t LOBBY_SHEET_SIZE = 512;
// A gold frame around a 220x98 tile whose corner is at (+49, +8); the rest of the picture is clear.
constexpr s_skin_rect LOBBY_SHEET_FRAME = {1, 1, 270, 114};
constexpr int32_t LOBBY_SHEET_FRAME_TILE_X = 49, LOBBY_SHEET_FRAME_TILE_Y = 8;
constexpr s_skin_rect LOBBY_SHEET_CROWN = {1, 117, 28, 20};        // the leader's seat
constexpr s_skin_rect LOBBY_SHEET_READY = {31, 117, 24, 24};       // a ready player
constexpr s_skin_rect LOBBY_SHEET_TEAM_MARKER = {57, 117, 40, 42}; // ring around the chosen team button
