// Scene_Main: the main scene frame (see scene_main.h).
#include "client/scenes/scene_main.h"

void main_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screen that treats these packets is not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}
