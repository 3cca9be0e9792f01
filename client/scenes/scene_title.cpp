// Scene_Title: the title screen (see scene_title.h). Its elements report to one callback; the user
// value names the element, so the entrance and the exit are chains of animation ends: the background's
// fade starts button 0's move, each move's end starts the next, the last one's end opens the menu or,
// on the way out, fades the background whose end hands over to the login scene.
#include "client/scenes/scene_title.h"

#include <string>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_login.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"
#include "common/base/settings.h"
#include "common/base/timer.h"
#include "common/base/utils.h"
#include "common/platform/open_url.h"

namespace {

// Texture entries: the two landscapes (left and right part each), the button sheet, the logo sheet.
constexpr int32_t TEX_BACKGROUNDS[2][2] = {{13, 14}, {15, 16}};
constexpr int32_t TEX_TITLE_SHEET = 26;
constexpr int32_t TEX_LOGO_SHEET = 34;
constexpr int32_t LOGO_ANIMATION = 1010;
constexpr int32_t LOGO_X = 428, LOGO_Y = 384, LOGO_W = 200, LOGO_H = 90;

constexpr int32_t BUTTON_W = 185, BUTTON_H = 50;
constexpr int32_t COLUMN_X = 70, COLUMN_Y = 50, COLUMN_STEP = 80;
constexpr int32_t MOVE_SPEED = 40; // about 13 frames a button
constexpr int32_t BACKGROUND_FADE_STEP = 8;
constexpr int32_t EXIT_FADE_STEP = 13; // about 20 frames
constexpr uint32_t ALTERNATION_SECONDS = 10;

constexpr uint32_t HINT_COLOUR = 0xF8ECC8, HINT_STRIP = 0x0C1024;

// User values of the elements.
enum : intptr_t { USER_BUTTON = 0, USER_BACKGROUND = 10, USER_LOGO = 20 };

const char* const HINTS[TITLE_BUTTONS] = {
    "Se connecter \xE0 Velmora Online.",
    "Cr\xE9"
    "er un compte utilisateur.",
    "Consulter les Conditions d'Utilisation.",
    "Voir les cr\xE9"
    "dits.",
    "Quitter Velmora Online.",
};

struct s_title_state {
    bool created;
    uint8_t slot = SCENES_NONE;
    uint8_t state;
    int32_t variant; // the shown background
    uint32_t timer;  // second of the last background change, 0: stopped
    int32_t moving;  // the button whose move runs, -1 none
    int32_t textures[6];
    s_userinterface_screen screen;
    c_userinterface_backdrop backgrounds[2];
    c_userinterface_imagebutton buttons[TITLE_BUTTONS];
    c_userinterface_animimage logo;
    c_userinterface_animimage cursor;
    c_userinterface_image hint_frame; // a dark strip under the hint
    c_userinterface_label hint;
};

s_title_state s_title;

void start_move(int32_t b, bool out) {
    int32_t x, y;
    title_button_place(b, x, y);
    s_title.moving = b;
    userinterface_move_animated(s_title.buttons[b].h, out ? x : -BUTTON_W, y, out ? 640 : x, y, BUTTON_W,
                                BUTTON_H, MOVE_SPEED);
}

void set_buttons_enabled(bool enabled) {
    for (c_userinterface_imagebutton& b : s_title.buttons)
        userinterface_imagebutton_set_enabled(b, enabled);
}

void hide_hint() {
    userinterface_hide(s_title.hint_frame.h);
    userinterface_hide(s_title.hint.h);
}

void open_menu() {
    s_title.state = TITLE_MENU;
    sound_play_effect(8);
    int32_t x, y;
    title_button_place(0, x, y);
    userinterface_animimage_move(s_title.cursor, x - 70, y + 3);
    userinterface_show(s_title.cursor.h);
    set_buttons_enabled(true);
}

// Pointer on button b: the cursor and the hint line come beside it.
void point_at(int32_t b) {
    int32_t x, y;
    title_button_place(b, x, y);
    userinterface_animimage_move(s_title.cursor, x - 70, y + 3);
    userinterface_label_set_text(s_title.hint, HINTS[b]);
    int32_t width = userinterface_text_width(UI_FONT_NORMAL, HINTS[b]);
    userinterface_image_move(s_title.hint_frame, x + BUTTON_W + 14, y + 13, width + 24, 24);
    userinterface_label_move(s_title.hint, x + BUTTON_W + 26, y + 18);
    userinterface_show(s_title.hint_frame.h);
    userinterface_show(s_title.hint.h);
}

void leave_title() {
    s_title.state = TITLE_LEAVING;
    set_buttons_enabled(false);
    hide_hint();
    userinterface_hide(s_title.cursor.h);
    userinterface_fade(s_title.logo.h, true, 255, 0, 16);
    start_move(0, true);
}

void click(int32_t b) {
    switch (b) {
    case TITLE_BUTTON_LOGIN:
        leave_title();
        break;
    case TITLE_BUTTON_ACCOUNT:
        utils_open_url(settings_account_page());
        break;
    case TITLE_BUTTON_TERMS:
        utils_open_url(settings_home_page());
        break;
    case TITLE_BUTTON_QUIT:
        window_close(true);
        break;
    default:
        break; // the credits have no page yet: the press sound is all
    }
}

void move_ended(int32_t b) {
    int32_t x, y;
    title_button_place(b, x, y);
    // The move placed the picture; the button's region follows it now.
    userinterface_imagebutton_move(s_title.buttons[b], s_title.state == TITLE_LEAVING ? 640 : x, y);
    s_title.moving = -1;
    if (b + 1 < TITLE_BUTTONS) {
        start_move(b + 1, s_title.state == TITLE_LEAVING);
        return;
    }
    if (s_title.state == TITLE_ENTERING) {
        open_menu();
        return;
    }
    // The last button is out: the background goes and its end hands over.
    s_title.timer = 0;
    userinterface_fade(s_title.backgrounds[s_title.variant].h, true, 255, 0, EXIT_FADE_STEP);
}

void background_faded(int32_t which) {
    if (which != s_title.variant) return; // the background that went away
    if (s_title.state == TITLE_ENTERING && s_title.moving < 0 && s_title.buttons[0].x < 0) {
        start_move(0, false);
    } else if (s_title.state == TITLE_LEAVING && s_title.timer == 0 && s_title.moving < 0) {
        s_title.state = TITLE_DONE;
        uint8_t login = login_slot();
        scenes_switch(login, true);
        sgroup_activate(200);
    }
}

void element_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (user >= USER_BUTTON && user < USER_BUTTON + TITLE_BUTTONS) {
        int32_t b = int32_t(user - USER_BUTTON);
        if (group == UI_GROUP_MOVE && code == UI_EVENT_END) {
            move_ended(b);
            return;
        }
        if (group != UI_GROUP_INPUT || s_title.state != TITLE_MENU) return;
        if (code == UI_EVENT_ENTER) {
            sound_play_effect(0);
            point_at(b);
        } else if (code == UI_EVENT_LEAVE) {
            hide_hint();
        } else if (code == UI_EVENT_PRESS) {
            sound_play_effect(1);
        } else if (code == UI_EVENT_CLICK) {
            click(b);
        }
    } else if (user == USER_BACKGROUND || user == USER_BACKGROUND + 1) {
        if (group == UI_GROUP_FADE && code == UI_EVENT_END) background_faded(int32_t(user - USER_BACKGROUND));
    }
}

// Every ten seconds while the timer runs, the other landscape takes over.
void alternate_background() {
    if (s_title.timer == 0 || s_title.state == TITLE_LEAVING || s_title.state == TITLE_DONE) return;
    uint32_t now = timer_seconds();
    if (now < s_title.timer + ALTERNATION_SECONDS) return;
    s_title.timer = now == 0 ? 1 : now;
    int32_t shown = s_title.variant, other = 1 - shown;
    userinterface_fade(s_title.backgrounds[shown].h, true, 255, 0, BACKGROUND_FADE_STEP);
    userinterface_fade(s_title.backgrounds[other].h, true, 0, 255, BACKGROUND_FADE_STEP);
    s_title.variant = other;
}

void create() {
    s_title_state& t = s_title;
    t.state = TITLE_ENTERING;
    t.timer = 0;
    t.moving = -1;
    userinterface_screen_init(t.screen);
    controls_create_group(TITLE_GROUP);
    userinterface_set_owner(TITLE_GROUP, TITLE_GROUP, CONTROL_LAYER_TOP);
    t.variant = utils_random(2);
    for (int32_t v = 0; v < 2; v++) {
        t.textures[2 * v] = resources_load_texture(TEX_BACKGROUNDS[v][0]);
        t.textures[2 * v + 1] = resources_load_texture(TEX_BACKGROUNDS[v][1]);
    }
    t.textures[4] = resources_load_texture(TEX_TITLE_SHEET);
    t.textures[5] = resources_load_texture(TEX_LOGO_SHEET);
    // The shown landscape is drawn last, so the one coming in covers the one going.
    for (int32_t v = 0; v < 2; v++) {
        c_userinterface_backdrop& b = t.backgrounds[v];
        userinterface_backdrop_create(b, t.textures[2 * v], t.textures[2 * v + 1]);
        b.h.proc = element_proc;
        b.h.user = USER_BACKGROUND + v;
        userinterface_fade(b.h, false, 0, 0, 1);
        userinterface_screen_add(t.screen, b.h);
    }
    for (int32_t b = 0; b < TITLE_BUTTONS; b++) {
        // Button b in state s is picture 3b + s of the sheet, two pictures a row.
        int32_t u[3], v[3];
        for (int32_t s = 0; s < 3; s++) {
            int32_t i = 3 * b + s;
            u[s] = 1 + (BUTTON_W + 1) * (i % 2);
            v[s] = 1 + (BUTTON_H + 1) * (i / 2);
        }
        int32_t x, y;
        title_button_place(b, x, y);
        userinterface_imagebutton_create(t.buttons[b], -BUTTON_W, y, BUTTON_W, BUTTON_H, t.textures[4], u[0],
                                         v[0], u[1], v[1], u[2], v[2], element_proc, USER_BUTTON + b);
        userinterface_screen_add(t.screen, t.buttons[b].h);
    }
    userinterface_animimage_create(t.logo, LOGO_ANIMATION, LOGO_X, LOGO_Y, LOGO_W, LOGO_H, t.textures[5], 3,
                                   0, true, element_proc, USER_LOGO);
    userinterface_screen_add(t.screen, t.logo.h);
    userinterface_animimage_create(t.cursor, 1001, 0, 0, 70, 45, userinterface_skin(), 4, 0, true, nullptr,
                                   0);
    userinterface_screen_add(t.screen, t.cursor.h, 1);
    userinterface_image_create(t.hint_frame, 0, 0, 200, 24, -1, 0, 0);
    sprite_set_rgb(t.hint_frame.h.parts.parts[0].sprite, HINT_STRIP);
    sprite_set_alpha(t.hint_frame.h.parts.parts[0].sprite, 190);
    userinterface_screen_add(t.screen, t.hint_frame.h, 1);
    userinterface_label_create(t.hint, 0, 0, 320, 14, UI_FONT_NORMAL);
    userinterface_label_set_colour(t.hint, HINT_COLOUR);
    userinterface_screen_add(t.screen, t.hint.h, 1);
    userinterface_screen_show(t.screen);
    set_buttons_enabled(false);
    t.created = true;
    sound_play_music(0);
    userinterface_fade(t.backgrounds[t.variant].h, true, 0, 255, BACKGROUND_FADE_STEP);
}

void destroy() {
    s_title_state& t = s_title;
    if (!t.created) return;
    userinterface_screen_free(t.screen);
    for (int32_t& texture : t.textures) {
        if (texture >= 0) graphic_textures_unload_texture(s_graphics.textures, texture);
        texture = -1;
    }
    t.created = false;
}

void draw() {
    graphic_renderer2D_render_begin(s_graphics.renderer);
    // The shown landscape last, over the other.
    userinterface_draw(s_title.backgrounds[1 - s_title.variant].h);
    userinterface_draw(s_title.backgrounds[s_title.variant].h);
    for (c_userinterface_imagebutton& b : s_title.buttons)
        userinterface_draw(b.h);
    userinterface_draw(s_title.logo.h);
    userinterface_draw(s_title.cursor.h);
    userinterface_draw(s_title.hint_frame.h);
    userinterface_draw(s_title.hint.h);
    graphic_renderer2D_render_end(s_graphics.renderer);
}

} // namespace

void title_scene(uint8_t message) {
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
        controls_process(TITLE_GROUP);
        controls_end_frame();
        alternate_background();
        objects_update(TITLE_GROUP);
        break;
    case SCENE_DRAW:
        draw();
        break;
    default:
        break;
    }
}

uint8_t title_register() {
    s_title.slot = scenes_register(title_scene);
    return s_title.slot;
}

void title_unregister() {
    if (s_title.slot == SCENES_NONE) return;
    uint8_t slot = s_title.slot;
    s_title.slot = SCENES_NONE;
    scenes_unregister(slot);
}

void title_make_current(uint8_t slot) {
    scenes_switch(slot, true);
    sgroup_activate(TITLE_GROUP);
    uint32_t now = timer_seconds();
    s_title.timer = now == 0 ? 1 : now;
}

uint8_t title_state() {
    return s_title.state;
}

int32_t title_background() {
    return s_title.variant;
}

void title_button_place(int32_t b, int32_t& x, int32_t& y) {
    x = COLUMN_X;
    y = COLUMN_Y + COLUMN_STEP * b;
}
