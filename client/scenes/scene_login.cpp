// Scene_Login: the login and character choice scene (see scene_login.h).
#include "client/scenes/scene_login.h"

void login_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screen that treats these packets is not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}
