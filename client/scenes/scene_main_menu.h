// Scene_Main_Menu: the main menu view and its collection menus (cards, items, skills) and the in-game
// options. The view shows the account's three characters beside a menu of nine entries; four entries
// open a sub-menu in the same view behind a curtain (scene_main_menu_internal.h names the sub-menus).
// Its packet handler receives the answers of the collection menus (PACKET_CARD_DISCARD,
// PACKET_SKILL_SWITCH, PACKET_ITEM_USE); the dispatcher calls it for every such packet, whatever scene
// is current. The frame (scene_main.h) creates the view, calls its procedure and switches to and from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t MENU_GROUP = 320; // control group, super-group and animation key of the view

// Sub-menu codes (menu_current).
enum : uint8_t {
    MENU_NONE = 0,
    MENU_ITEMS = 1,
    MENU_CARDS = 2,
    MENU_SKILLS = 3,
    MENU_OPTIONS = 8,
};

// Reads the packet being handled (id, total length) with the network read primitives.
void menu_packet(uint16_t id, uint32_t length);

// View procedure (SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE, SCENE_DRAW) and the switch operations.
void menu_view(uint8_t message);
void menu_enter();
void menu_leave();

// The view as the player sees it (tests, the headless demo).
uint8_t menu_current();
// The sub-menu switch (the curtain) is running.
bool menu_switching();
// Every sound effect the view and its sub-menus played, in order.
const std::vector<int32_t>& menu_sounds();
// The text of the last sub-menu message box opened, "" while none is open.
const std::string& menu_box_text();
// The description the items or skills sub-menu shows ("" in the others).
std::string menu_description();
// Where to click: entry k (0 to 8) of the menu, the menu's close box, the open box's first (OK or accept)
// or second (refuse) button.
void menu_entry_point(int32_t k, int32_t& x, int32_t& y);
void menu_close_point(int32_t& x, int32_t& y);
void menu_box_button_point(bool second, int32_t& x, int32_t& y);
// Cards and items: the grid cell of a card type; items: row r (1 to 20) of the list and tab t (1 to 3);
// skills: row r of the shown tab and tab t (1, 2); options: the first or second choice of row n (1 to 8; for
// the volume rows 7 and 8, minus and plus).
void menu_cell_point(int32_t type, int32_t& x, int32_t& y);
void menu_item_row_point(int32_t row, int32_t& x, int32_t& y);
void menu_items_tab_point(int32_t tab, int32_t& x, int32_t& y);
void menu_skills_tab_point(int32_t tab, int32_t& x, int32_t& y);
void menu_skill_row_point(int32_t row, int32_t& x, int32_t& y);
void menu_option_point(int32_t row, bool second, int32_t& x, int32_t& y);
