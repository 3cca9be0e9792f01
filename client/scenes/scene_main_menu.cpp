// Scene_Main_Menu: the main menu view and its collection menus (see scene_main_menu.h).
#include "client/scenes/scene_main_menu.h"

void menu_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screen that treats these packets is not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}

// Placeholders until the view is built.
void menu_view(uint8_t message) {
    (void)message;
}

void menu_enter() {}

void menu_leave() {}
