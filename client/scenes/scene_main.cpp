// Scene_Main: the main scene frame (see scene_main.h).
#include "client/scenes/scene_main.h"

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_login.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"

namespace {

// Texture entries of the main landscape (left and right part).
constexpr int32_t TEX_MAIN[2] = {19, 20};

struct s_main_state {
    bool created = false;
    bool started = false; // the login scene is gone
    uint8_t slot = SCENES_NONE;
    int32_t textures[2] = {-1, -1};
    c_userinterface_backdrop background;
};

s_main_state s_main;

void create() {
    controls_create_group(MAIN_GROUP);
    userinterface_set_owner(MAIN_GROUP, MAIN_GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < 2; i++)
        s_main.textures[i] = resources_load_texture(TEX_MAIN[i]);
    userinterface_backdrop_create(s_main.background, s_main.textures[0], s_main.textures[1]);
    userinterface_show(s_main.background.h);
    s_main.started = false;
    s_main.created = true;
}

void destroy() {
    if (!s_main.created) return;
    userinterface_free(s_main.background.h);
    for (int32_t& t : s_main.textures) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    s_main.created = false;
}

} // namespace

void main_packet(uint16_t id, uint32_t length) {
    (void)length;
    // The screens that treat these packets are not built yet: every id is skipped.
    switch (id) {
    default:
        break;
    }
}

void main_scene(uint8_t message) {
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
        // The login scene is left behind for good once this scene runs its first frame (never from
        // inside the login scene's own handlers).
        if (!s_main.started) {
            s_main.started = true;
            login_unregister();
        }
        controls_process(MAIN_GROUP);
        controls_end_frame();
        objects_update(MAIN_GROUP);
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        userinterface_draw(s_main.background.h);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

uint8_t main_register() {
    if (s_main.slot != SCENES_NONE) return s_main.slot;
    s_main.slot = scenes_register(main_scene);
    return s_main.slot;
}

uint8_t main_slot() {
    return s_main.slot;
}
