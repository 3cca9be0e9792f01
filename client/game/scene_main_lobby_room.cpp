// Placeholder until the view is built: every operation does nothing.
#include "client/game/scene_main_lobby_room.h"

void room_packet(uint16_t id, uint32_t length) {
    (void)id;
    (void)length;
}

void room_view(uint8_t message) {
    (void)message;
}

void room_set_table(uint16_t number) {
    (void)number;
}

void room_start() {}

void room_resume() {}

void room_close_dialogs() {}
