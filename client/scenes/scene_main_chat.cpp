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
