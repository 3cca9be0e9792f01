// Placeholder until the view is built: every operation does nothing.
#include "client/game/scene_main_lobby_select.h"

void select_view(uint8_t message) {
    (void)message;
}

void select_set_table(uint16_t number) {
    (void)number;
}

void select_start() {}

void select_end() {}

void select_cancelled() {}
