// Scene_Main: the main scene frame. Registered and made current by the login scene once the server has
// confirmed the character. It loads everything at entry behind a gauge, asks the server for the player's
// data, then shows one of four views (chat, menus, game tables, shop) and switches between them with a
// fade; it refuses to quit while the player sits at a table and ends the program when the connection is
// lost.
// Its packet handler receives the 0x20xx to 0x26xx packets: the initial player data and its updates; the
// dispatcher calls it for every such packet, whatever scene is current.
//
// Each view is a module with the scene procedure shape for SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and
// SCENE_DRAW, plus an enter and a leave operation called around a switch:
//   chat   (scene_main_chat.h)          chat_view,  chat_enter,  chat_leave
//   menus  (scene_main_menu.h)          menu_view,  menu_enter,  menu_leave
//   tables (client/game/scene_main_lobby.h) lobby_view, lobby_enter, lobby_leave
//   shop   (scene_main_shop.h)          shop_view,  shop_enter,  shop_leave
#pragma once

#include <cstdint>

constexpr int32_t MAIN_GROUP = 300; // control group, super-group and animation key of the frame

// Views, in the order of the frame's "current view".
enum : uint8_t {
    MAIN_VIEW_NONE = 0, // loading: waiting for the end of the player's data
    MAIN_VIEW_CHAT = 1,
    MAIN_VIEW_MENU = 2,
    MAIN_VIEW_LOBBY = 3,
    MAIN_VIEW_SHOP = 4,
};

// Reads the packet being handled (id, total length) with the network read primitives.
void main_packet(uint16_t id, uint32_t length);

void main_scene(uint8_t message);
// Registers the scene (its create runs) and returns its slot (SCENES_NONE when the table is full).
uint8_t main_register();
uint8_t main_slot();

// Starts the fade to view v (MAIN_VIEW_*); nothing happens when v is already shown. The switch itself is
// done when the fade has covered the screen.
void main_switch_view(uint8_t view);
uint8_t main_current_view();

// True while the player sits at a game table: the game-tables view keeps running behind the others and
// the window refuses to close. Set and cleared by the lobby.
bool main_at_table();
void main_set_at_table(bool at_table);

// A new deck arrived while the chat was not shown (set by the chat's handler); while set, the cards and
// items sub-menus refuse their own requests with code 3. Cleared by those menus.
uint8_t main_new_deck();
void main_set_new_deck(uint8_t flag);

// The lobby has news while it is not the shown view: "Tables de jeu" turns red in the navigation bar.
void main_mark_lobby_news();

// The frame as the player sees it (tests, the headless demo): whether a switch's fade runs, the text of
// the frame's message box ("" when closed) and where its OK button is.
bool main_switching();
const char* main_box_text();
void main_box_button_point(int32_t& x, int32_t& y);
