// Scene_Main_Lobby: the game-tables view of the main scene. It owns the list of tables and, once the
// player sits at one, the four table views that follow one another there: the room
// (scene_main_lobby_room.h), the card selection (scene_main_lobby_select.h), the match
// (scene_main_lobby_game.h) and the end of the match (scene_main_lobby_end.h), with the table chat they
// share. The view keeps running while another view of the main scene is shown, so a match goes on there.
// Its packet handler receives the 0x35xx table-chat packets and the 0x7xxx table, room, match and
// end-of-match packets; the dispatcher calls it for every such packet, whatever scene is current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Control groups and animation keys of the game-tables view and its table views.
constexpr int32_t LOBBY_GROUP = 330;        // the table list
constexpr int32_t LOBBY_CHAT_GROUP = 331;   // the table chat shared by the four table views, drawn above them
constexpr int32_t LOBBY_ROOM_GROUP = 332;   // the room
constexpr int32_t LOBBY_SELECT_GROUP = 333; // the card selection
constexpr int32_t LOBBY_MATCH_GROUP = 334;  // the match
constexpr int32_t LOBBY_END_GROUP = 335;    // the end of the match

enum : uint8_t { LOBBY_LIST = 0, LOBBY_ROOM = 1, LOBBY_SELECT = 2, LOBBY_MATCH = 3, LOBBY_END = 4 };

// Reads the packet being handled (id, total length) with the network read primitives.
void lobby_packet(uint16_t id, uint32_t length);

// View procedure (SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE, SCENE_DRAW) and the switch operations.
void lobby_view(uint8_t message);
void lobby_enter();
void lobby_leave();

// The stored table list changed (0x2400 and 0x2401: rebuilt; 0x2402: rebuilt with the removed ones
// taken out).
void lobby_rooms_changed(bool removal);

// Which table view runs. The table views change it as a match goes on (room to selection, selection to
// match or back to the room, match to end, end to room); the lobby plays the music of the new state when
// the view is shown.
uint8_t lobby_state();
void lobby_set_state(uint8_t state);
// The number of the table the player sits at (meaningful from LOBBY_ROOM on).
uint16_t lobby_current_table();
// True when the game-tables view is the one the main scene shows: input and one-frame pauses of the
// table views wait while it is not.
bool lobby_shown();
// While a match with a turn time runs the chat box's button bar is hidden and its button disabled.
void lobby_set_match_running(bool running);
// The lobby sheet's texture (content/lobby_sheet.h), loaded with the lobby for it and its table views;
// -1 before the lobby is created.
int32_t lobby_sheet();
// A line in the table chat box, in a colour code of the table chat (0 say, 1 error, 2 notice, 3 help,
// 4 emote, 6 whisper); every colour but the notices also goes to the pop-up chat panel, which pops up
// while the chat box is closed.
void lobby_chat_add(uint8_t colour, const std::string& text);
// Empties the table chat box (/clear).
void lobby_chat_clear();
// The start of a match: the chat box is hidden and its input and buttons disabled until the card
// selection opens.
void lobby_chat_suspend(bool suspended);

// What the tests read of the list.
uint8_t lobby_selected_tile();
bool lobby_waiting_only();
// The player was ejected while the end view was shown: the list comes back once the room does.
bool lobby_ejected_pending();
uint8_t lobby_page();
uint8_t lobby_page_count();
// The table a tile (1-8) shows, 0xFFFF for an empty tile.
uint16_t lobby_tile_table(int32_t tile);
// The text of the open message dialog, "" when none is open.
std::string lobby_message_text();
// The table chat box's lines, oldest first.
std::vector<std::string> lobby_chat_lines();
void lobby_message_ok_point(int32_t& x, int32_t& y);
// Points of the list's buttons: "Joindre" of tile 1-8, the create and sort buttons, the next page.
void lobby_join_point(int32_t tile, int32_t& x, int32_t& y);
void lobby_create_point(int32_t& x, int32_t& y);
void lobby_sort_point(int32_t& x, int32_t& y);
void lobby_next_page_point(int32_t& x, int32_t& y);
