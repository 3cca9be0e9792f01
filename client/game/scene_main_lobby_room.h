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

// What the tests read of the room.
// Seat 0-3: 0 open, 1 closed, 2 occupied; and the point of its button.
uint8_t room_seat_state(int32_t seat);
void room_seat_button_point(int32_t seat, int32_t& x, int32_t& y);
const std::string& room_seat_caption(int32_t seat);
bool room_seat_button_enabled(int32_t seat);
const std::string& room_start_caption();
int32_t room_option_index(int32_t option);
bool room_options_enabled();
// The point of an option selector's next button.
void room_option_next_point(int32_t option, int32_t& x, int32_t& y);
// The player's team (0 none), and whether the team buttons are shown.
uint8_t room_my_team();
bool room_team_choice_shown();
void room_team_point(uint8_t team, int32_t& x, int32_t& y);
// The open dialog's text, "" when none is open; the point of its OK button.
std::string room_dialog_text();
void room_dialog_ok_point(int32_t& x, int32_t& y);
void room_start_point(int32_t& x, int32_t& y);
