// Scene_Main_Chat: the chat view of the main scene (see scene_main_chat.h).
#include "client/scenes/scene_main_chat.h"

void chat_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screen that treats these packets is not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}

// Placeholders until the view is built.
void chat_view(uint8_t message) {
    (void)message;
}

void chat_enter() {}

void chat_leave() {}

void chat_refresh_players() {}

void chat_mark_tables(bool red) {
    (void)red;
}
