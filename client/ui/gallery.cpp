// Widget gallery: every element kind on two pages over the login and menu backdrops; each element
// reports to one callback that remembers the last event (shown at the bottom of the page).
#include "client/ui/gallery.h"

#include <cstdio>
#include <string>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/resources/resources.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"

namespace {

constexpr uint32_t GOLD = 0xF0D890, GOLD_HOVER = 0xFFF4C8, GOLD_PRESSED = 0xC89A3C, GREY = 0x8A8070;

struct s_gallery_state {
    bool created;
    int32_t page;
    int32_t textures[4]; // login backdrop 1, 2; menu backdrop 1, 2
    s_control_ref keys;
    s_gallery_event last;

    // both pages
    c_userinterface_backdrop backdrop[2];
    c_userinterface_image curtain;
    c_userinterface_textbutton page_button[2];
    c_userinterface_label status;

    // page 1
    c_userinterface_frame buttons_frame, pictures_panel, anim_inset, bubble;
    c_userinterface_imagebutton image_buttons[4];
    c_userinterface_label image_captions[3];
    c_userinterface_textbutton text_buttons[4];
    c_userinterface_editbox edit_name, edit_password;
    c_userinterface_label edit_captions[2];
    c_userinterface_separator separator;
    c_userinterface_gauge gauges[3];
    c_userinterface_tristate tristates[3];
    c_userinterface_animimage pointer;
    c_userinterface_simplelayerset icons;
    c_userinterface_label bubble_text;

    // page 2
    c_userinterface_frame chat_frame, list_panel, menu_frame, grid_inset;
    c_userinterface_chat chat;
    c_userinterface_scrollbar chat_bar;
    c_userinterface_list list;
    c_userinterface_menu menu;
    c_userinterface_cardsgrid grid;
    std::string status_text;
};

s_gallery_state s_gallery;

const char* const list_names[] = {"Aldric", "Brunehilde", "Cassandre", "Dorian",
                                  "Elwyn",  "Faelan",     "Gwendoline"};

void note(uint8_t kind, uint8_t group, uint8_t code, int32_t value) {
    s_gallery_event& e = s_gallery.last;
    e = {kind, group, code, value, e.count + 1};
    char text[96];
    std::snprintf(text, sizeof text,
                  "Dernier \xE9v\xE9nement : \xE9l\xE9ment %d, groupe %d, code %d, valeur %d", kind, group,
                  code, value);
    s_gallery.status_text = text;
    userinterface_label_set_text(s_gallery.status, s_gallery.status_text);
}

void element_proc(uint8_t group, uint8_t code, intptr_t user) {
    // The user value is the element kind; page buttons flip the page on a click.
    int32_t kind = int32_t(user);
    if (group == UI_GROUP_INPUT && code == UI_EVENT_CLICK && (kind == 1000 || kind == 1001)) {
        gallery_set_page(kind - 1000);
        return;
    }
    if (code == UI_EVENT_ENTER || code == UI_EVENT_LEAVE) return; // too chatty for the status line
    note(uint8_t(kind > 255 ? 0 : kind), group, code, 0);
    if (kind == UI_SCROLLBAR && code == UI_EVENT_SCROLL_UP)
        userinterface_scrollbar_set(s_gallery.chat_bar, userinterface_chat_scroll_up(s_gallery.chat));
    else if (kind == UI_SCROLLBAR && code == UI_EVENT_SCROLL_DOWN)
        userinterface_scrollbar_set(s_gallery.chat_bar, userinterface_chat_scroll_down(s_gallery.chat));
    else if (kind == UI_SCROLLBAR && code == UI_EVENT_SCROLL_MOVED)
        userinterface_chat_scroll_to(s_gallery.chat, s_gallery.chat_bar.position);
}

void list_proc(uint8_t group, uint8_t code, int32_t row, intptr_t, s_graphic_sprite* sprite,
               s_text_record* text, int32_t handle, int32_t item) {
    if (code != UI_EVENT_LIST_DRAW_ROW) {
        if (code != UI_EVENT_ENTER) note(UI_LIST, group, code, item);
        return;
    }
    // Owner-drawn rows: a rank mark and the name, placed on the row.
    const c_userinterface_list& l = s_gallery.list;
    float y = float(l.y + 18 * row);
    sprite_setup(*sprite, userinterface_skin(), float(l.x), y, 16, 16, float(43 + 19 * (item % 4)), 173, 512,
                 0xFFFFFFFFu);
    if (text->g.x != float(l.x + 20) || text->g.y != y + 1 || *text->string != list_names[item % 7]) {
        text_set_string(*text, list_names[item % 7]);
        text_set_position(*text, float(l.x + 20), y + 1);
        graphic_renderer2D_text_update(s_graphics.renderer, handle, &text->g);
    }
}

void menu_proc(uint8_t group, uint8_t code, int32_t position, intptr_t) {
    if (code == UI_EVENT_CLICK || code == UI_EVENT_PRESS) note(UI_MENU, group, code, position);
}

void grid_proc(uint8_t group, uint8_t code, int32_t cell, intptr_t, int32_t count) {
    if (code != UI_EVENT_ENTER) note(UI_CARDSGRID, group, code, cell * 1000 + count);
}

void keys_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t) {
    result = false;
    if (kind != CONTROL_FUNCTION || code != CONTROL_PRESS) return;
    if (param == 1 || param == 2) gallery_set_page(param - 1);
    // F3 exchanges the skin for the other colour mood, as the options menu does.
    if (param == 3) userinterface_change_skin(!userinterface_resources().skin_first);
}

intptr_t kind_user(int32_t kind) {
    return intptr_t(kind);
}

void caption(c_userinterface_label& l, int32_t x, int32_t y, const char* text, int32_t font = UI_FONT_SMALL) {
    userinterface_label_create(l, x, y, 200, 14, font);
    userinterface_label_set_text(l, text);
    userinterface_label_set_colour(l, GOLD);
}

void frame(c_userinterface_frame& f, uint8_t look, int32_t x, int32_t y, int32_t w, int32_t h,
           const char* title, bool title_bar = false) {
    userinterface_frame_create(f, look, x, y, w, h, title, true, title_bar);
    userinterface_frame_set_alpha(f, 235);
}

void create_page1() {
    s_gallery_state& g = s_gallery;
    int32_t skin = userinterface_skin();
    frame(g.buttons_frame, UI_FRAME_TITLED, 16, 22, 608, 172, "Boutons, champs et jauges");
    static const int32_t columns[4] = {124, 197, 270, 343};
    for (int32_t i = 0; i < 4; i++) {
        // Button i shows state i (the fourth is the "Envoyer" button, live).
        int32_t u = columns[i];
        userinterface_imagebutton_create(g.image_buttons[i], 36 + 80 * i, 44, 70, 25, skin, u, 201, u, 228, u,
                                         255, element_proc, kind_user(UI_IMAGEBUTTON));
        if (i < 3) userinterface_imagebutton_set_state(g.image_buttons[i], i);
    }
    caption(g.image_captions[0], 50, 72, "normal");
    caption(g.image_captions[1], 126, 72, "survol");
    caption(g.image_captions[2], 204, 72, "appuy\xE9");
    static const char* const names[4] = {"Normal", "Survol", "Appuy\xE9", "Inactif"};
    for (int32_t i = 0; i < 4; i++) {
        userinterface_textbutton_create(g.text_buttons[i], names[i], 372 + 62 * i, 48, UI_FONT_BOLD, GOLD,
                                        GOLD_HOVER, GOLD_PRESSED, GREY, element_proc,
                                        kind_user(UI_TEXTBUTTON));
        if (i < 3) userinterface_textbutton_set_enabled(g.text_buttons[i], true);
        if (i == 1 || i == 2) userinterface_textbutton_set_state(g.text_buttons[i], i);
    }
    caption(g.edit_captions[0], 42, 92, "Identifiant");
    userinterface_editbox_create(g.edit_name, 42, 106, 230, 24, 213, 48, UI_FONT_NORMAL, 20, false, 0,
                                 element_proc, kind_user(UI_EDITBOX));
    userinterface_editbox_set_text(g.edit_name, "Velmora");
    caption(g.edit_captions[1], 42, 136, "Mot de passe (masqu\xE9)");
    userinterface_editbox_create(g.edit_password, 42, 150, 230, 24, 213, 48, UI_FONT_NORMAL, 20, true, 0,
                                 element_proc, kind_user(UI_EDITBOX));
    userinterface_editbox_set_text(g.edit_password, "secret");
    userinterface_separator_create(g.separator, 300, 90, 296);
    userinterface_gauge_create(g.gauges[0], 300, 110, 0);
    userinterface_gauge_set(g.gauges[0], 3, 5);
    userinterface_gauge_create(g.gauges[1], 300, 142, 1);
    userinterface_gauge_set(g.gauges[1], 1, 3);
    userinterface_gauge_create(g.gauges[2], 450, 142, 2);
    userinterface_gauge_set(g.gauges[2], 7, 7);

    frame(g.pictures_panel, UI_FRAME_PANEL, 16, 218, 346, 142, "Portraits", true);
    for (int32_t i = 0; i < 3; i++) {
        userinterface_tristate_create(g.tristates[i], 30 + 108 * i, 240);
        userinterface_tristate_set(g.tristates[i], i);
    }
    frame(g.anim_inset, UI_FRAME_INSET, 378, 218, 246, 142, "");
    userinterface_animimage_create(g.pointer, 1001, 398, 238, 70, 45, skin, 4, 0, true, element_proc,
                                   kind_user(UI_ANIMIMAGE));
    userinterface_layerset_create(g.icons);
    for (int32_t k = 0; k < 8; k++)
        userinterface_layerset_add(g.icons, 398 + 26 * k, 306, 18, 18, skin, 352 + 18 * k, 1);

    frame(g.bubble, UI_FRAME_BUBBLE, 16, 384, 346, 56, "");
    userinterface_frame_set_tail(g.bubble, 2, 40);
    userinterface_label_create(g.bubble_text, 36, 404, 300, 14, UI_FONT_NORMAL);
    userinterface_label_set_text(g.bubble_text, "Bulle d'aide : survolez un \xE9l\xE9ment.");
}

void create_page2() {
    s_gallery_state& g = s_gallery;
    int32_t skin = userinterface_skin();
    frame(g.chat_frame, UI_FRAME_TITLED, 16, 22, 290, 196, "Discussion");
    userinterface_chat_create(g.chat, 30, 40, 236, 165, 11);
    static const char* const lines[][2] = {
        {"Bienvenue sur Velmora Online !", "3"},
        {"Aldric : quelqu'un pour une partie en 4 x 4 ?", "0"},
        {"Brunehilde rejoint le canal.", "7"},
        {"Cassandre : je prends la table 3, r\xE8gle du combo.", "4"},
        {"Vous avez gagn\xE9 une carte : Dragon des cimes.", "2"},
        {"Attention : le serveur red\xE9marre dans dix minutes, pensez \xE0 terminer vos parties en cours.",
         "1"},
        {"Dorian vous murmure : merci pour l'\xE9"
         "change !",
         "6"},
        {"Elwyn : bonne chance \xE0 tous.", "0"},
        {"Faelan a obtenu le titre de Ma\xEEtre des cartes.", "5"},
        {"Gwendoline : GG !", "0"},
        {"Une nouvelle boutique ouvre ses portes demain.", "8"},
        {"Aldric : partie termin\xE9"
         "e, 5 \xE0 3.",
         "0"},
        {"Brunehilde : revanche ?", "0"},
    };
    for (const auto& l : lines)
        userinterface_chat_add_text(g.chat, std::string("[21:04:17] ") + l[0],
                                    userinterface_chat_colour(uint8_t(l[1][0] - '0')));
    userinterface_scrollbar_create(g.chat_bar, 274, 36, 172, element_proc, kind_user(UI_SCROLLBAR));
    userinterface_scrollbar_set(g.chat_bar, 1.0);

    frame(g.list_panel, UI_FRAME_PANEL, 16, 248, 210, 176, "Joueurs", true);
    userinterface_list_create(g.list, 32, 266, 178, 8, 0xE0B050, list_proc, 0);
    for (int32_t i = 0; i < 6; i++)
        userinterface_list_add(g.list, i);

    frame(g.menu_frame, UI_FRAME_TITLED, 472, 342, 152, 104, "Menu");
    userinterface_menu_create(g.menu, 496, 358, 6, 20, 3, menu_proc, 0);
    static const char* const items[] = {"Cartes", "Discuter", "Infos",
                                        "\xC9"
                                        "changer",
                                        "Bannir"};
    for (int32_t i = 0; i < 5; i++)
        userinterface_menu_add(g.menu, items[i], UI_FONT_NORMAL, GOLD, GOLD_HOVER, GOLD_PRESSED, GREY, skin,
                               512, 352 + 18 * i, 1, 18, 18);
    userinterface_menu_enable_item(g.menu, 3, false); // shows the disabled colour
    userinterface_menu_show_item(g.menu, 4, false);   // hidden items take no room

    frame(g.grid_inset, UI_FRAME_INSET, 318, 22, 312, 312, "");
    userinterface_cardsgrid_create(g.grid, 325, 29, grid_proc, 0);
    static const int32_t copies[] = {1, 2, 12, 1, 3, 1, 250, 1, 5, 1, 1, 9, 2, 1, 1, 30, 1, 4};
    for (int32_t k = 1; k <= 100; k++) {
        int32_t cat = (k * 7) % 8;
        int32_t n = copies[k % 18];
        if ((k * 7) % 9 == 4) continue; // a card the player does not own: an empty cell
        userinterface_cardsgrid_set_cell(g.grid, k, 124 + 30 * cat, n > 1 ? 444 : 414);
        for (int32_t c = 0; c < n; c++)
            userinterface_cardsgrid_add_copy(g.grid, k, k);
    }
}

void show_page() {
    s_gallery_state& g = s_gallery;
    bool one = g.page == 0;
    auto both = [&](auto& e, bool on) { on ? userinterface_show(e) : userinterface_hide(e); };
    both(g.backdrop[0], one);
    both(g.backdrop[1], !one);
    both(g.buttons_frame, one), both(g.pictures_panel, one), both(g.anim_inset, one), both(g.bubble, one);
    for (auto& e : g.image_buttons)
        both(e, one);
    for (auto& e : g.image_captions)
        both(e, one);
    for (auto& e : g.text_buttons)
        both(e, one);
    for (auto& e : g.edit_captions)
        both(e, one);
    both(g.edit_name, one), both(g.edit_password, one), both(g.separator, one);
    for (auto& e : g.gauges)
        both(e, one);
    for (auto& e : g.tristates)
        both(e, one);
    both(g.pointer, one), both(g.icons, one), both(g.bubble_text, one);
    both(g.chat_frame, !one), both(g.chat, !one), both(g.chat_bar, !one), both(g.list_panel, !one);
    both(g.list, !one), both(g.menu_frame, !one), both(g.menu, !one), both(g.grid_inset, !one),
        both(g.grid, !one);
    userinterface_textbutton_set_enabled(g.page_button[0], !one);
    userinterface_textbutton_set_enabled(g.page_button[1], one);
}

void create() {
    s_gallery_state& g = s_gallery;
    g.page = 0;
    g.last = {};
    controls_create_group(GALLERY_GROUP);
    sgroup_create(GALLERY_GROUP);
    sgroup_add(GALLERY_GROUP, GALLERY_GROUP);
    userinterface_set_owner(GALLERY_GROUP, GALLERY_GROUP, 3);
    static const int32_t backdrops[4] = {17, 18, 23, 24};
    for (int32_t i = 0; i < 4; i++)
        g.textures[i] = resources_load_texture(backdrops[i]);
    userinterface_backdrop_create(g.backdrop[0], g.textures[0], g.textures[1]);
    userinterface_backdrop_create(g.backdrop[1], g.textures[2], g.textures[3]);
    // A dark veil over the backdrops so that the panels stand out.
    userinterface_screenimage_create(g.curtain, -1, 0, 0);
    sprite_set_rgb(g.curtain.h.parts.parts[0].sprite, 0x000000);
    sprite_set_alpha(g.curtain.h.parts.parts[0].sprite, 96);
    create_page1();
    create_page2();
    userinterface_textbutton_create(g.page_button[0], "\xAB Page 1", 470, 452, UI_FONT_BOLD, GOLD, GOLD_HOVER,
                                    GOLD_PRESSED, GREY, element_proc, 1000);
    userinterface_textbutton_create(g.page_button[1], "Page 2 \xBB", 556, 452, UI_FONT_BOLD, GOLD, GOLD_HOVER,
                                    GOLD_PRESSED, GREY, element_proc, 1001);
    userinterface_label_create(g.status, 16, 454, 440, 14, UI_FONT_SMALL);
    g.status_text = "Galerie des \xE9l\xE9ments d'interface (F1, F2 : pages, F3 : habillage)";
    userinterface_label_set_text(g.status, g.status_text);
    userinterface_label_set_colour(g.status, 0xE8E0D0);
    controls_create_key_target(GALLERY_GROUP, keys_proc, 0, g.keys);
    controls_set_enabled(g.keys, true);
    userinterface_show(g.curtain);
    userinterface_show(g.page_button[0]);
    userinterface_show(g.page_button[1]);
    userinterface_show(g.status);
    g.created = true;
    show_page();
}

void destroy() {
    s_gallery_state& g = s_gallery;
    if (!g.created) return;
    for (auto& e : g.backdrop)
        userinterface_free(e);
    userinterface_free(g.curtain);
    for (auto& e : g.page_button)
        userinterface_free(e);
    userinterface_free(g.status);
    userinterface_free(g.buttons_frame), userinterface_free(g.pictures_panel),
        userinterface_free(g.anim_inset);
    userinterface_free(g.bubble);
    for (auto& e : g.image_buttons)
        userinterface_free(e);
    for (auto& e : g.image_captions)
        userinterface_free(e);
    for (auto& e : g.text_buttons)
        userinterface_free(e);
    for (auto& e : g.edit_captions)
        userinterface_free(e);
    userinterface_free(g.edit_name), userinterface_free(g.edit_password), userinterface_free(g.separator);
    for (auto& e : g.gauges)
        userinterface_free(e);
    for (auto& e : g.tristates)
        userinterface_free(e);
    userinterface_free(g.pointer), userinterface_free(g.icons), userinterface_free(g.bubble_text);
    userinterface_free(g.chat_frame), userinterface_free(g.chat), userinterface_free(g.chat_bar);
    userinterface_free(g.list_panel), userinterface_free(g.list), userinterface_free(g.menu_frame);
    userinterface_free(g.menu), userinterface_free(g.grid_inset), userinterface_free(g.grid);
    controls_delete(g.keys);
    for (int32_t& t : g.textures) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    g.created = false;
}

void draw() {
    s_gallery_state& g = s_gallery;
    graphic_renderer2D_render_begin(s_graphics.renderer);
    userinterface_draw(g.backdrop[0]);
    userinterface_draw(g.backdrop[1]);
    userinterface_draw(g.curtain);
    // page 1
    userinterface_draw(g.buttons_frame);
    for (auto& e : g.image_buttons)
        userinterface_draw(e);
    for (auto& e : g.image_captions)
        userinterface_draw(e);
    for (auto& e : g.text_buttons)
        userinterface_draw(e);
    for (auto& e : g.edit_captions)
        userinterface_draw(e);
    userinterface_draw(g.edit_name);
    userinterface_draw(g.edit_password);
    userinterface_draw(g.separator);
    for (auto& e : g.gauges)
        userinterface_draw(e);
    userinterface_draw(g.pictures_panel);
    for (auto& e : g.tristates)
        userinterface_draw(e);
    userinterface_draw(g.anim_inset);
    userinterface_draw(g.pointer);
    userinterface_draw(g.icons);
    userinterface_draw(g.bubble);
    userinterface_draw(g.bubble_text);
    // page 2
    userinterface_draw(g.chat_frame);
    userinterface_draw(g.chat);
    userinterface_draw(g.chat_bar);
    userinterface_draw(g.list_panel);
    userinterface_draw(g.list);
    userinterface_draw(g.menu_frame);
    userinterface_draw(g.menu);
    userinterface_draw(g.grid_inset);
    userinterface_draw(g.grid);
    userinterface_draw(g.page_button[0]);
    userinterface_draw(g.page_button[1]);
    userinterface_draw(g.status);
    graphic_renderer2D_render_end(s_graphics.renderer);
}

} // namespace

void gallery_scene(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        sgroup_activate(GALLERY_GROUP);
        controls_focus_set(CONTROL_FUNCTION, s_gallery.keys);
        break;
    case SCENE_LEAVE:
        graphic_renderer2D_invalidate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        controls_process(GALLERY_GROUP);
        objects_update(GALLERY_GROUP);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        draw();
        break;
    default:
        break;
    }
}

void gallery_open() {
    uint8_t slot = scenes_register(gallery_scene);
    scenes_switch(slot, true);
}

void gallery_set_page(int32_t page) {
    s_gallery.page = page == 1 ? 1 : 0;
    if (s_gallery.created) show_page();
}

int32_t gallery_page() {
    return s_gallery.page;
}

const s_gallery_event& gallery_last_event() {
    return s_gallery.last;
}
