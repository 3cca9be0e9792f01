// Scene_Main_Shop: the shop view of the main scene (see scene_main_shop.h).
#include "client/scenes/scene_main_shop.h"

void shop_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screen that treats these packets is not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}

// Placeholders until the view is built.
void shop_view(uint8_t message) {
    (void)message;
}

void shop_enter() {}

void shop_leave() {}
