// Scene_Main_Lobby: the game-tables view of the main scene (see scene_main_lobby.h).
#include "client/game/scene_main_lobby.h"

void lobby_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screen that treats these packets is not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}

// Placeholders until the view is built.
void lobby_view(uint8_t message) {
    (void)message;
}

void lobby_enter() {}

void lobby_leave() {}

void lobby_rooms_changed(bool removal) {
    (void)removal;
}

uint8_t lobby_state() {
    return LOBBY_LIST;
}

void lobby_set_state(uint8_t state) {
    (void)state;
}

uint16_t lobby_current_table() {
    return 0;
}

bool lobby_shown() {
    return false;
}

void lobby_set_match_running(bool running) {
    (void)running;
}

void lobby_chat_add(uint8_t colour, const std::string& text) {
    (void)colour;
    (void)text;
}
