// Scene_Main_Lobby_End: the end of the match: the cards at stake, the winner's choice, the transfers with
// their notices, the rewards page, and "Retour" to the room.
// Created, destroyed, updated and drawn by the lobby (scene_main_lobby.h) through its view procedure,
// which gets SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and SCENE_DRAW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The packets of the end of the match: 0x7410, 0x7411, 0x7510.
void end_packet(uint16_t id, uint32_t length);

void end_view(uint8_t message);
void end_set_table(uint16_t number);
// The match result has been shown: the end view opens and waits for the cards at stake.
void end_start();

// Whether the game-tables view is shown (input and the view's one-frame pauses wait for it): lobby_shown
// by default; tests put their own in its place (nullptr gives the default back).
void end_set_shown_probe(bool (*shown)());

// The view as the player sees it (tests, the headless demo).
constexpr uint16_t END_NO_POSITION = 0xFFFF; // a card's position is row * 256 + column
// The winner's picks so far, in picking order (END_NO_POSITION in the free places).
const std::vector<uint16_t>& end_choice_list();
// The choice text at the winner's row ("" when hidden), the timer text ("" when hidden).
std::string end_choice_text();
std::string end_timer_text();
// Whether card (row, column) is shown dimmed, may be clicked, is shown at all; its frame colour.
bool end_card_dimmed(int32_t row, int32_t column);
bool end_card_enabled(int32_t row, int32_t column);
bool end_card_visible(int32_t row, int32_t column);
uint8_t end_card_colour(int32_t row, int32_t column);
// The message box's text while open, the notice box's and the transfer notice's texts while open ("" else).
std::string end_box_text();
std::string end_notice_text();
std::string end_notice_title();
std::string end_transfer_text();
// 0 no transfer banner, 1 the gain banner, 2 the loss banner.
int32_t end_banner();
// The rewards page: shown, its two values, the item lines' names, "Aucun objet obtenu" shown, "Retour" live.
bool end_rewards_shown();
std::string end_rewards_value(bool cp);
std::vector<std::string> end_rewards_items();
bool end_no_item_shown();
bool end_back_enabled();
// Every sound effect the view played, in order.
const std::vector<int32_t>& end_sounds();
// Where to point at card (row, column), at the message box's accept (or refuse) button, at "Retour".
void end_card_point(int32_t row, int32_t column, int32_t& x, int32_t& y);
void end_box_button_point(bool second, int32_t& x, int32_t& y);
void end_back_point(int32_t& x, int32_t& y);
