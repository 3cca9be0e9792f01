// Scene_Login: the login and character choice scene (see scene_login.h).
#include "client/scenes/scene_login.h"

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/resources/resources.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"

namespace {

// Texture entries of the login landscape (left and right part).
constexpr int32_t TEX_LOGIN[2] = {17, 18};

struct s_login_state {
    bool created;
    uint8_t slot = SCENES_NONE;
    int32_t textures[2];
    c_userinterface_backdrop background;
};

s_login_state s_login;

void create() {
    controls_create_group(LOGIN_GROUP);
    userinterface_set_owner(LOGIN_GROUP, LOGIN_GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < 2; i++)
        s_login.textures[i] = resources_load_texture(TEX_LOGIN[i]);
    userinterface_backdrop_create(s_login.background, s_login.textures[0], s_login.textures[1]);
    userinterface_show(s_login.background.h);
    s_login.created = true;
}

void destroy() {
    if (!s_login.created) return;
    userinterface_free(s_login.background.h);
    for (int32_t& t : s_login.textures) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    s_login.created = false;
}

} // namespace

void login_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screen that treats these packets is not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}

void login_scene(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        break;
    case SCENE_LEAVE:
        graphic_renderer2D_invalidate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        controls_process(LOGIN_GROUP);
        controls_end_frame();
        objects_update(LOGIN_GROUP);
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        userinterface_draw(s_login.background.h);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

uint8_t login_register() {
    s_login.slot = scenes_register(login_scene);
    return s_login.slot;
}

uint8_t login_slot() {
    return s_login.slot;
}
