// Client: the exact start-up and shutdown orders around the main loop.
#include "client/core/client.h"

#include <SDL.h>

#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_title.h"
#include "client/sound/sounds.h"
#include "client/ui/animations.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"
#include "common/base/cp1252.h"
#include "common/base/error_report.h"
#include "common/base/instance_lock.h"
#include "common/base/options.h"
#include "common/base/settings.h"
#include "common/base/timer.h"
#include "common/base/utils.h"
#include "common/base/window_settings.h"
#include "common/platform/error_box.h"
#include "graphic/graphic.h"

s_graphics_handles s_graphics;
bool client_running = false;

namespace {

struct s_client_state {
    bool (*may_quit)();
    bool locked; // holds the single-instance lock
    bool archive_open;
};

s_client_state s_client;

} // namespace

void client_set_quit_guard(bool (*may_quit)()) {
    s_client.may_quit = may_quit;
}

void client_on_paint() {
    if (client_running) scenes_render();
}

void client_on_close(bool& allow) {
    allow = !s_client.may_quit || s_client.may_quit();
}

bool client_startup(int argc, char** argv) {
    utils_set_command_line(argc, argv);
    // Error reports show as SDL message boxes (on stderr without a display).
    utils_set_error_hook(error_box_show);
    settings_load(utils_app_dir() + "Velmora.ini");

    // Only the updater starts the client, with the launch token as the only argument.
    if (argc < 2 || settings_launch_token() != argv[1]) return false;
    if (utils_lock_instance("VLMCLIENT")) return false;
    s_client.locked = true;
    client_running = false;

    timer_init(40);
    resources_init_paths();
    if (!resources_open_archive()) {
        utils_unlock_instance();
        s_client.locked = false;
        return false;
    }
    s_client.archive_open = true;
    options_load();

    bool full_screen = options_get(OPTIONS_FULLSCREEN);
    bool cpu_saving = full_screen ? false : options_get(OPTIONS_CPU_SAVING);
    window_set_scale(window_settings_load()); // the window size chosen in the updater, beside the options
    if (!window_create(full_screen, "VLMCLIENT", CLIENT_TITLE, 640, 480, cpu_saving, client_on_paint,
                       client_on_close)) {
        // The game's texts are Windows-1252, accents written as escapes (split where a hex digit
        // follows); SDL's own text is UTF-8.
        std::string report = "Impossible de cr\xE9"
                             "er la fen\xEAtre : ";
        report += utf8_to_cp1252(SDL_GetError());
        utils_show_error(CLIENT_TITLE, "Erreur syst\xE8me", report);
        resources_close_archive();
        s_client.archive_open = false;
        window_destroy();
        utils_unlock_instance();
        s_client.locked = false;
        return false;
    }
    error_box_set_owner(window_handle());
    window_draw_splash();

    s_graphics.device = graphic_device_create();
    s_graphics.textures = graphic_textures_create();
    s_graphics.renderer = graphic_renderer2D_create();
    graphic_init(full_screen ? 1 : 0, s_graphics.device, window_handle(),
                 options_get(OPTIONS_TEXTURES_32BIT) ? 2 : 1);
    graphic_textures_init(s_graphics.textures, s_graphics.device);
    graphic_renderer2D_init(s_graphics.renderer, s_graphics.device, s_graphics.textures);
    graphic_renderer2D_construct(s_graphics.renderer, 2000, 3000);

    sound_init(); // its result is ignored: every failed load reports itself
    sound_load_music();
    sound_load_effects();
    scenes_set_sound_update(sound_update);
    network_init();
    scenes_set_network_service(network_update);
    scenes_init();
    controls_init();
    objects_init();
    animations_init();
    userinterface_init();
    controls_create_screen_sgroups();
    // The client opens on the title; the login scene waits behind it.
    uint8_t title = title_register();
    login_register();
    title_make_current(title);

    client_running = true;
    return true;
}

void client_loop() {
    while (window_pump_message())
        scenes_frame();
}

// Undoes client_startup in its fixed order.
void client_shutdown() {
    client_running = false;
    scenes_shutdown();
    userinterface_shutdown();
    animations_shutdown();
    objects_shutdown();
    controls_shutdown();
    scenes_set_network_service(nullptr);
    network_close();
    scenes_set_sound_update(nullptr);
    sound_release_music();
    sound_release_effects();
    sound_shutdown();
    if (s_graphics.device) {
        graphic_renderer2D_shutdown(s_graphics.renderer);
        graphic_textures_shutdown(s_graphics.textures);
        graphic_shutdown(s_graphics.device);
        graphic_device_free(s_graphics.device);
        graphic_textures_free(s_graphics.textures);
        graphic_renderer2D_free(s_graphics.renderer);
        s_graphics = {};
    }
    if (s_client.archive_open) resources_close_archive();
    s_client.archive_open = false;
    // The player records go with the resources, so a client started again in the same process
    // begins with none.
    pinfos_free();
    error_box_set_owner(nullptr);
    window_destroy();
    if (s_client.locked) utils_unlock_instance();
    s_client.locked = false;
}

int client_main(int argc, char** argv) {
    if (!client_startup(argc, argv)) return 0;
    client_loop();
    client_shutdown();
    return 0;
}
