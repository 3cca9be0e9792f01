// Scene_Main_Menu's own pieces shared by the menu view (scene_main_menu.cpp) and its four sub-menus:
// Scene_Main_Menu_Cards (_cards.cpp), _Items (_items.cpp), _Skills (_skills.cpp) and _Options
// (_options.cpp). Each sub-menu has the view procedure shape (SCENE_CREATE, SCENE_DESTROY,
// SCENE_UPDATE, SCENE_DRAW), an open and a leave operation that the menu view calls through its
// sub-menu table, and (the three collection menus) the answer to its request, which the menu's packet
// handler passes on with the result byte.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/scenes.h"
#include "client/ui/dialogs.h"

// Control groups and animation keys of the sub-menus.
constexpr int32_t MENU_CARDS_GROUP = 321, MENU_ITEMS_GROUP = 322, MENU_SKILLS_GROUP = 323,
                  MENU_OPTIONS_GROUP = 324;
// The sub-menus' message boxes hold the modal layer, so the menu and the sub-menu behind wait.
constexpr uint8_t MENU_BOX_LAYER = 2;
constexpr int32_t MENU_POINTER_SPEED = 80; // the sub-menus' row pointers glide at this speed
constexpr uint32_t MENU_WHITE = 0xFFFFFF, MENU_GREY = 0x606060;

// Plays a sound effect and keeps it in the list the tests read.
void menu_play(int32_t effect);
// Opens a sub-menu's message box (kinds DIALOGS_MESSAGE_*, modal) and keeps its text for the tests.
// With `report_opened` the box tells its owner (6, 219) once it has opened.
void menu_open_box(c_dialogs_messagebox& box, const std::string& title, const std::string& text, uint8_t kind,
                   int32_t alert, bool report_opened = false);
void menu_close_box(c_dialogs_messagebox& box);
// A text cut into lines no wider than `width` pixels in the normal font (descriptions).
std::string menu_wrap(const std::string& text, int32_t width);
// Moves a sub-menu's 70x45 pointer to (x, y), gliding or at once.
void menu_move_pointer(c_userinterface_animimage& pointer, int32_t x, int32_t y, bool animated);
// Where tab t (from 1) of a header menu of `count` tabs takes the press.
void menu_tab_point(int32_t count, int32_t tab, int32_t& x, int32_t& y);

struct c_dialogs_cardsgrid;
// Where a grid's cell of card type `type` is on the screen (its centre).
void menu_grid_cell_point(const c_dialogs_cardsgrid& grid, int32_t type, int32_t& x, int32_t& y);

void menu_cards_view(uint8_t message);
void menu_cards_open();
void menu_cards_leave();
void menu_cards_answer(uint8_t result);
const c_dialogs_cardsgrid& menu_cards_grid();

void menu_items_view(uint8_t message);
void menu_items_open();
void menu_items_leave();
void menu_items_answer(uint8_t result);
const c_dialogs_cardsgrid& menu_items_grid();
std::string menu_items_description();

void menu_skills_view(uint8_t message);
void menu_skills_open();
void menu_skills_leave();
void menu_skills_answer(uint8_t result);
std::string menu_skills_description();

void menu_options_view(uint8_t message);
void menu_options_open();
void menu_options_leave();
