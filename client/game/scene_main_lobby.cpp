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
