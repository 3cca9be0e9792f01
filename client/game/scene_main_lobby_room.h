// Scene_Main_Lobby_Room: the room of a game table: the four seats with their players and avatars, the
// leader's seat controls and table settings, the side and ready choices, and the start of the match. Created,
// destroyed, updated and drawn by the lobby (scene_main_lobby.h) through its view procedure, which gets
// SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and SCENE_DRAW.
#pragma once

#include <cstdint>
#include <string>

// The packets of the room: 0x3500-0x3510 (table chat) and 0x7011, 0x7021-0x7024, 0x7030, 0x7060, 0x7070.
void room_packet(uint16_t id, uint32_t length);

void room_view(uint8_t message);
void room_set_table(uint16_t number);
// The player has just sat down: the room is prepared, with its avatar requests.
void room_start();
// Back in the room after a match (the end view closed) or a cancelled selection.
void room_resume();
// Closes the room's dialogs (the player left the table).
void room_close_dialogs();
// A table chat line the player typed (from the chat box or the pop-up panel): plain text is said, the
// commands /help, /clear, /me and /tell act; other commands do nothing here.
void room_chat_typed(const std::string& text);
