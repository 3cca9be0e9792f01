// Scene_Title: the first screen of the client. Two landscapes that take turns every ten seconds, a
// column of five buttons that slides in from the left, a hint line beside the button pointed at, the
// animated logo and the title music. Connexion leads to the login scene, Inscription and Conditions
// open the game's web pages, Quitter closes the client. Registered by the client's start-up.
#pragma once

#include <cstdint>

constexpr int32_t TITLE_GROUP = 100; // control group, super-group and animation key
constexpr int32_t TITLE_BUTTONS = 5;

enum : int32_t {
    TITLE_BUTTON_LOGIN = 0,
    TITLE_BUTTON_ACCOUNT = 1,
    TITLE_BUTTON_TERMS = 2,
    TITLE_BUTTON_CREDITS = 3,
    TITLE_BUTTON_QUIT = 4,
};

// Where the title stands: buttons coming in, the menu, buttons going out, handed over to the login scene.
enum : uint8_t { TITLE_ENTERING = 0, TITLE_MENU = 1, TITLE_LEAVING = 2, TITLE_DONE = 3 };

void title_scene(uint8_t message);
// Registers the scene (its create runs) and returns its slot.
uint8_t title_register();
// Unregisters the scene (its destroy runs); the main scene calls it when it starts.
void title_unregister();
// Makes the title current (notifying it), activates its super-group and starts the background timer.
void title_make_current(uint8_t slot);

uint8_t title_state();
int32_t title_background(); // the shown landscape, 0 or 1
// Final place of button b in the column.
void title_button_place(int32_t b, int32_t& x, int32_t& y);
