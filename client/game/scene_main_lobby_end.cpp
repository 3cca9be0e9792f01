// Placeholder until the view is built: every operation does nothing.
#include "client/game/scene_main_lobby_end.h"

void end_packet(uint16_t id, uint32_t length) {
    (void)id;
    (void)length;
}

void end_view(uint8_t message) {
    (void)message;
}

void end_set_table(uint16_t number) {
    (void)number;
}

void end_start() {}
