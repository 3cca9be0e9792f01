// Scene_Main_Shop: the shop view of the main scene: the "Boutique" menu (buy, sell, back) with its hint
// line, and the buying and selling panels (Scene_Main_Shop_Buy, Scene_Main_Shop_Sell, in
// scene_main_shop_panel.h): a list of entries with their prices, the player's money and how many of the
// entry he owns, its description, a confirmation, then the server's answer played as a timed sequence (for
// a card pack, the cards presented one by one). Nothing changes locally: the money, cards and items are
// the main scene's data packets, which the server sends before each answer.
// Created and destroyed with the main scene, entered and left by its view switch (scene_main.h).
// Its packet handler receives the 0x80xx and 0x81xx answers to purchases and sales; the dispatcher calls it
// for every such packet, whatever scene is current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t SHOP_GROUP = 340; // control group, super-group and animation key of the view

// Reads the packet being handled (id, total length) with the network read primitives.
void shop_packet(uint16_t id, uint32_t length);

// View procedure (SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE, SCENE_DRAW) and the switch operations.
void shop_view(uint8_t message);
void shop_enter();
void shop_leave();

// [SECTION] What tests and the demo read and where they point.

// The panel shown: 0 none, 1 buying, 2 selling; a panel's state (SHOP_STATE_*, scene_main_shop_panel.h).
uint8_t shop_current_panel();
uint8_t shop_panel_state(uint8_t kind);
// The panel's prompt line, the names its rows show (with whether each is shown available), the money and
// "Possédé(s)" values, the confirmation box's text ("" when closed).
const std::string& shop_prompt(uint8_t kind);
std::vector<std::string> shop_rows(uint8_t kind, std::vector<bool>* shown_available = nullptr);
std::string shop_money_text(uint8_t kind);
std::string shop_owned_text(uint8_t kind);
std::string shop_box_text(uint8_t kind);
// Points on the screen: row 1-15 of the shown panel, menu entry 0-2, the box's accept or refuse button
// (false while the box is closed or opening).
void shop_row_point(int32_t row, int32_t& x, int32_t& y);
void shop_menu_point(int32_t entry, int32_t& x, int32_t& y);
bool shop_box_button_point(uint8_t kind, bool second, int32_t& x, int32_t& y);
// The presentation: how many cards it shows (0 when none runs), their x and definitions; the text under the
// card turned last ("" when hidden).
int32_t shop_presented_cards(int32_t* xs, uint8_t* definitions);
std::string shop_card_box_text();
