// Placeholder until the view is built: every operation does nothing.
#include "client/game/scene_main_lobby_game.h"

void game_packet(uint16_t id, uint32_t length) {
    (void)id;
    (void)length;
}

void game_view(uint8_t message) {
    (void)message;
}

void game_set_table(uint16_t number) {
    (void)number;
}
