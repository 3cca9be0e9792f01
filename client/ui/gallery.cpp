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

// Builds one screen holding both pages of sample widgets and runs it as a scene. Creation loads
// the textures and adds each element to the screen under page group 1, 2 or 0, and switching pages
// then only shows one group and hides the other. Element callbacks end in note(), which stores the
// last event and rewrites the status label, except for page clicks and the few events they filter
// out. Everything lives in the single s_gallery state, so the scene must have been created before
// it is entered, updated or drawn, and destroying it releases the screen before the textures.
constexpr uint32_t GOLD = 0xF0D890, GOLD_HOVER = 0xFFF4C8, GOLD_PRESSED = 0xC89A3C, GREY = 0x8A8070;

// The two pages are groups of the gallery's screen; the backdrops, the veil, the page buttons
// and the status line belong to both.
enum : int32_t { PAGE_1 = 1, PAGE_2 = 2 };

// There is one static instance, so the elements keep fixed addresses while the screen and the
// callbacks use them.
struct s_gallery_state {
    // Set at the end of create() and cleared by destroy(); gallery_set_page looks at it before
    // touching any element.
    bool created;
    // Counts from 0, unlike the groups PAGE_1 and PAGE_2, which start at 1 because group 0 means
    // both pages.
    int32_t page;
    int32_t textures[4]; // login backdrop 1, 2; menu backdrop 1, 2
    s_control_ref keys;
    s_gallery_event last;
    s_userinterface_screen screen;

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

// Common end of the element, list, menu and grid callbacks. The longest message, with three-digit
// bytes and an eleven-character value, takes 73 characters plus the terminator, so it fits the
// 96-byte buffer.
void note(uint8_t kind, uint8_t group, uint8_t code, int32_t value) {
    s_gallery_event& e = s_gallery.last;
    // The braces are evaluated before the assignment, so e.count + 1 reads the old count and the
    // counter runs on from event to event.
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
    // The page buttons carry 1000 and 1001 as user values, outside the byte range used for element
    // kinds, so kind - 1000 is directly the page number. The click returns here and leaves the
    // last event unchanged.
    if (group == UI_GROUP_INPUT && code == UI_EVENT_CLICK && (kind == 1000 || kind == 1001)) {
        gallery_set_page(kind - 1000);
        return;
    }
    if (code == UI_EVENT_ENTER || code == UI_EVENT_LEAVE) return; // too chatty for the status line
    // Other events of the page buttons are recorded as kind 0; a bare cast would turn 1000 into
    // 232 and look like a real element kind.
    note(uint8_t(kind > 255 ? 0 : kind), group, code, 0);
    // The arrows move the chat first and the bar follows the position the chat returns. When the
    // bar itself was moved the direction is reversed, and the chat follows the bar.
    if (kind == UI_SCROLLBAR && code == UI_EVENT_SCROLL_UP)
        userinterface_scrollbar_set(s_gallery.chat_bar, userinterface_chat_scroll_up(s_gallery.chat));
    else if (kind == UI_SCROLLBAR && code == UI_EVENT_SCROLL_DOWN)
        userinterface_scrollbar_set(s_gallery.chat_bar, userinterface_chat_scroll_down(s_gallery.chat));
    else if (kind == UI_SCROLLBAR && code == UI_EVENT_SCROLL_MOVED)
        userinterface_chat_scroll_to(s_gallery.chat, s_gallery.chat_bar.position);
}

// Handles both the list's ordinary events and its requests to draw a row. For a row, sprite, text
// and handle belong to the visible row, while item is the number given to userinterface_list_add.
void list_proc(uint8_t group, uint8_t code, int32_t row, intptr_t, s_graphic_sprite* sprite,
               s_text_record* text, int32_t handle, int32_t item) {
    if (code != UI_EVENT_LIST_DRAW_ROW) {
        if (code != UI_EVENT_ENTER) note(UI_LIST, group, code, item);
        return;
    }
    // Owner-drawn rows: a rank mark and the name, placed on the row.
    const c_userinterface_list& l = s_gallery.list;
    // Rows are 18 pixels apart and counted from the top of the list, so with l.y at 266, row 2
    // starts at 302.
    float y = float(l.y + 18 * row);
    // The item number selects both the mark and the name: item 5 gets mark 1 and the sixth name.
    // The modulo keeps any non-negative item inside the two sets.
    s_skin_rect mark = skin_row_mark(item % 4);
    sprite_setup(*sprite, userinterface_skin(), float(l.x), y, float(mark.w), float(mark.h), float(mark.x),
                 float(mark.y), SKIN_SIZE, 0xFFFFFFFFu);
    // The sprite is rebuilt on every call, but the text goes to the renderer only when its place
    // or its name differs. Exact float comparison works because both sides come from the same
    // small whole numbers. The record's string must already exist, since it is dereferenced here.
    if (text->g.x != float(l.x + 20) || text->g.y != y + 1 || *text->string != list_names[item % 7]) {
        text_set_string(*text, list_names[item % 7]);
        text_set_position(*text, float(l.x + 20), y + 1);
        graphic_renderer2D_text_update(s_graphics.renderer, handle, &text->g);
    }
}

// The recorded value is the item's position; every event other than click and press is dropped.
void menu_proc(uint8_t group, uint8_t code, int32_t position, intptr_t) {
    if (code == UI_EVENT_CLICK || code == UI_EVENT_PRESS) note(UI_MENU, group, code, position);
}

// Packs two numbers into the single event value: cell 12 with 3 copies is recorded as 12003. They
// can be read apart as long as the count stays below 1000, and the largest stack built on page 2
// is 250.
void grid_proc(uint8_t group, uint8_t code, int32_t cell, intptr_t, int32_t count) {
    if (code != UI_EVENT_ENTER) note(UI_CARDSGRID, group, code, cell * 1000 + count);
}

void keys_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t) {
    // The result is cleared first, so it is false on every path, including the keys handled below.
    result = false;
    if (kind != CONTROL_FUNCTION || code != CONTROL_PRESS) return;
    // F1 and F2 arrive as 1 and 2 while pages count from 0, hence the subtraction.
    if (param == 1 || param == 2) gallery_set_page(param - 1);
    // F3 exchanges the skin for the other colour mood, as the options menu does.
    if (param == 3) userinterface_change_skin(!userinterface_resources().skin_first);
}

intptr_t kind_user(int32_t kind) {
    return intptr_t(kind);
}

// Every element is listed once, in draw order, with the page it belongs to (0: both).
void add(s_userinterface_header& element, int32_t page) {
    userinterface_screen_add(s_gallery.screen, element, page);
}

// Creates, fills, colours and adds a label in one go; the fixed 200 by 14 box holds one short line
// in the small font.
void caption(c_userinterface_label& l, int32_t x, int32_t y, const char* text, int32_t page,
             int32_t font = UI_FONT_SMALL) {
    userinterface_label_create(l, x, y, 200, 14, font);
    userinterface_label_set_text(l, text);
    userinterface_label_set_colour(l, GOLD);
    add(l.h, page);
}

// The frame is added to the screen before this returns, so it has to be called before the elements
// that lie on it are added, or it would be drawn over them.
void frame(c_userinterface_frame& f, uint8_t look, int32_t x, int32_t y, int32_t w, int32_t h,
           const char* title, int32_t page, bool title_bar = false) {
    userinterface_frame_create(f, look, x, y, w, h, title, true, title_bar);
    // 235 of 255 is about 92 percent opaque, which lets a little of the veiled backdrop show
    // through.
    userinterface_frame_set_alpha(f, 235);
    add(f.h, page);
}

// Lays out the first page with fixed pixel positions. Each block adds its frame, then the elements
// inside it, and the userinterface_ calls that set a state come after the element's own create
// call.
void create_page1() {
    s_gallery_state& g = s_gallery;
    int32_t skin = userinterface_skin();
    frame(g.buttons_frame, UI_FRAME_TITLED, 16, 22, 608, 172, "Boutons, champs et jauges", PAGE_1);
    static const s_skin_button* const buttons[4] = {&SKIN_BUTTON_OK, &SKIN_BUTTON_ACCEPT, &SKIN_BUTTON_REFUSE,
                                                    &SKIN_BUTTON_SEND};
    for (int32_t i = 0; i < 4; i++) {
        // Button i shows state i (the fourth is the "Envoyer" button, live).
        userinterface_imagebutton_create_skin(g.image_buttons[i], 36 + 80 * i, 44, *buttons[i], element_proc,
                                              kind_user(UI_IMAGEBUTTON));
        // States 0, 1 and 2 match the captions below the buttons. The fourth button is left in the
        // state it was created with.
        if (i < 3) userinterface_imagebutton_set_state(g.image_buttons[i], i);
        add(g.image_buttons[i].h, PAGE_1);
    }
    caption(g.image_captions[0], 50, 72, "normal", PAGE_1);
    caption(g.image_captions[1], 126, 72, "survol", PAGE_1);
    caption(g.image_captions[2], 204, 72, "appuy\xE9", PAGE_1);
    static const char* const names[4] = {"Normal", "Survol", "Appuy\xE9", "Inactif"};
    for (int32_t i = 0; i < 4; i++) {
        userinterface_textbutton_create(g.text_buttons[i], names[i], 372 + 62 * i, 48, UI_FONT_BOLD, GOLD,
                                        GOLD_HOVER, GOLD_PRESSED, GREY, element_proc,
                                        kind_user(UI_TEXTBUTTON));
        // The first three buttons are enabled and the fourth is left as created, to show the look
        // named by its "Inactif" label. Buttons 1 and 2 are then forced into hover and pressed;
        // button 0 needs no forcing.
        if (i < 3) userinterface_textbutton_set_enabled(g.text_buttons[i], true);
        if (i == 1 || i == 2) userinterface_textbutton_set_state(g.text_buttons[i], i);
        add(g.text_buttons[i].h, PAGE_1);
    }
    const s_skin_rect& field = SKIN_FIELD_FORM;
    caption(g.edit_captions[0], 42, 92, "Identifiant", PAGE_1);
    userinterface_editbox_create(g.edit_name, 42, 106, field.w, field.h, field.x, field.y, UI_FONT_NORMAL, 20,
                                 false, 0, element_proc, kind_user(UI_EDITBOX));
    userinterface_editbox_set_text(g.edit_name, "Velmora");
    add(g.edit_name.h, PAGE_1);
    caption(g.edit_captions[1], 42, 136, "Mot de passe (masqu\xE9)", PAGE_1);
    // Same field as the one above except for the flag set to true, which masks the typed
    // characters.
    userinterface_editbox_create(g.edit_password, 42, 150, field.w, field.h, field.x, field.y, UI_FONT_NORMAL,
                                 20, true, 0, element_proc, kind_user(UI_EDITBOX));
    userinterface_editbox_set_text(g.edit_password, "secret");
    add(g.edit_password.h, PAGE_1);
    userinterface_separator_create(g.separator, 300, 90, 296);
    add(g.separator.h, PAGE_1);
    // Each row is x, y, the look given to create, and the two numbers given to set. The last row
    // passes 7 and 7, so a gauge with two equal numbers is on the page too.
    static const int32_t gauges[3][5] = {{300, 110, 0, 3, 5}, {300, 142, 1, 1, 3}, {450, 142, 2, 7, 7}};
    for (int32_t i = 0; i < 3; i++) {
        userinterface_gauge_create(g.gauges[i], gauges[i][0], gauges[i][1], uint8_t(gauges[i][2]));
        userinterface_gauge_set(g.gauges[i], gauges[i][3], gauges[i][4]);
        add(g.gauges[i].h, PAGE_1);
    }

    frame(g.pictures_panel, UI_FRAME_PANEL, 16, 218, 346, 142, "Portraits", PAGE_1, true);
    // The three pictures stand 108 pixels apart, at x 30, 138 and 246, and show states 0, 1 and 2.
    for (int32_t i = 0; i < 3; i++) {
        userinterface_tristate_create(g.tristates[i], 30 + 108 * i, 240);
        userinterface_tristate_set(g.tristates[i], i);
        add(g.tristates[i].h, PAGE_1);
    }
    frame(g.anim_inset, UI_FRAME_INSET, 378, 218, 246, 142, "", PAGE_1);
    // The 1001 here is an argument of the create call and has nothing to do with the second page
    // button; element_proc receives UI_ANIMIMAGE for this element.
    userinterface_animimage_create(g.pointer, 1001, 398, 238, 70, 45, skin, 4, 0, true, element_proc,
                                   kind_user(UI_ANIMIMAGE));
    add(g.pointer.h, PAGE_1);
    userinterface_layerset_create(g.icons);
    for (int32_t k = 0; k < SKIN_POPUP_ICONS; k++) {
        // Popup icons are numbered from 1, so k is shifted by one here, while the position uses k
        // itself: the fourth icon lands at x 476.
        s_skin_rect icon = skin_popup_icon(k + 1);
        userinterface_layerset_add(g.icons, 398 + 26 * k, 306, icon.w, icon.h, skin, icon.x, icon.y);
    }
    add(g.icons.h, PAGE_1);

    frame(g.bubble, UI_FRAME_BUBBLE, 16, 384, 346, 56, "", PAGE_1);
    userinterface_frame_set_tail(g.bubble, 2, 40);
    userinterface_label_create(g.bubble_text, 36, 404, 300, 14, UI_FONT_NORMAL);
    userinterface_label_set_text(g.bubble_text, "Bulle d'aide : survolez un \xE9l\xE9ment.");
    add(g.bubble_text.h, PAGE_1);
}

// Lays out the second page. The chat, the list, the menu and the grid are filled before they are
// added, so the page is complete the first time it is shown.
void create_page2() {
    s_gallery_state& g = s_gallery;
    int32_t skin = userinterface_skin();
    frame(g.chat_frame, UI_FRAME_TITLED, 16, 22, 290, 196, "Discussion", PAGE_2);
    userinterface_chat_create(g.chat, 30, 40, 236, 165, 11);
    // The second string of each pair is one digit that selects the colour, and together the lines
    // use each of the codes 0 to 8. Two literals are split after a hex escape because the next
    // letter is itself a hex digit and would be read as part of the escape.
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
    // The time prefix is a constant, so the page looks the same on every run. The digit becomes a
    // number by subtracting '0': "7" gives colour 7.
    for (const auto& l : lines)
        userinterface_chat_add_text(g.chat, std::string("[21:04:17] ") + l[0],
                                    userinterface_chat_colour(uint8_t(l[1][0] - '0')));
    add(g.chat.h, PAGE_2);
    // The bar knows nothing of the chat; element_proc joins the two when it sees the kind
    // UI_SCROLLBAR, so a second scrollbar with the same user value would move this chat as well.
    userinterface_scrollbar_create(g.chat_bar, 274, 36, 172, element_proc, kind_user(UI_SCROLLBAR));
    userinterface_scrollbar_set(g.chat_bar, 1.0);
    add(g.chat_bar.h, PAGE_2);

    frame(g.list_panel, UI_FRAME_PANEL, 16, 248, 210, 176, "Joueurs", PAGE_2, true);
    userinterface_list_create(g.list, 32, 266, 178, 8, 0xE0B050, list_proc, 0);
    // The numbers 0 to 5 come back to list_proc as item, where they pick the name and the mark.
    for (int32_t i = 0; i < 6; i++)
        userinterface_list_add(g.list, i);
    add(g.list.h, PAGE_2);

    frame(g.menu_frame, UI_FRAME_TITLED, 472, 342, 152, 104, "Menu", PAGE_2);
    userinterface_menu_create(g.menu, 496, 358, 6, 20, CONTROL_LAYER_TOP, menu_proc, 0);
    // "\311" is É in Windows-1252 (an octal escape, since a hex one would swallow the "c" after it).
    static const char* const items[] = {"Cartes", "Discuter", "Infos", "\311changer", "Bannir"};
    // Items go in in array order, which the positions 3 and 4 used after the loop rely on: a new
    // entry placed before them shifts both.
    for (int32_t i = 0; i < 5; i++) {
        s_skin_rect icon = skin_popup_icon(i + 1);
        userinterface_menu_add(g.menu, items[i], UI_FONT_NORMAL, GOLD, GOLD_HOVER, GOLD_PRESSED, GREY, skin,
                               SKIN_SIZE, icon.x, icon.y, icon.w, icon.h);
    }
    userinterface_menu_enable_item(g.menu, 3, false); // shows the disabled colour
    userinterface_menu_show_item(g.menu, 4, false);   // hidden items take no room
    add(g.menu.h, PAGE_2);

    frame(g.grid_inset, UI_FRAME_INSET, 318, 22, 312, 312, "", PAGE_2);
    userinterface_cardsgrid_create(g.grid, 325, 29, grid_proc, 0);
    // Stack sizes repeat every 18 cells. All of them are at least 1, so empty cells come only from
    // the test in the loop.
    static const int32_t copies[] = {1, 2, 12, 1, 3, 1, 250, 1, 5, 1, 1, 9, 2, 1, 1, 30, 1, 4};
    for (int32_t k = 1; k <= 100; k++) {
        // 7 and 8 share no factor, so neighbouring cells walk through all eight categories: cells
        // 1, 2 and 3 get 7, 6 and 5.
        int32_t cat = (k * 7) % 8;
        int32_t n = copies[k % 18];
        // True for k 7, 16, 25 and so on up to 97, which leaves 11 empty cells and 89 filled ones.
        if ((k * 7) % 9 == 4) continue; // a card the player does not own: an empty cell
        // A stack of two or more asks for a different cell picture than a single card: cell 6 has
        // category 2 and 250 copies, so it takes the stacked one.
        s_skin_rect cell = skin_grid_cell(cat, n > 1);
        userinterface_cardsgrid_set_cell(g.grid, k, cell.x, cell.y);
        for (int32_t c = 0; c < n; c++)
            userinterface_cardsgrid_add_copy(g.grid, k, k);
    }
    add(g.grid.h, PAGE_2);
}

// Brings the group visibility and the page buttons in line with g.page. The button of the page on
// show is disabled, so only the other one can be clicked; elements of group 0 are not touched.
void show_page() {
    s_gallery_state& g = s_gallery;
    bool one = g.page == 0;
    userinterface_screen_show_group(g.screen, PAGE_1, one);
    userinterface_screen_show_group(g.screen, PAGE_2, !one);
    userinterface_textbutton_set_enabled(g.page_button[0], !one);
    userinterface_textbutton_set_enabled(g.page_button[1], one);
}

// Builds the whole screen once, for both pages. The calls to add() fix the layers from back to
// front: backdrops, veil, page contents, then page buttons and status line.
void create() {
    s_gallery_state& g = s_gallery;
    // The page and the event count start afresh each time the scene is created, so a page chosen
    // earlier is not kept.
    g.page = 0;
    g.last = {};
    userinterface_screen_init(g.screen);
    controls_create_group(GALLERY_GROUP);
    sgroup_create(GALLERY_GROUP);
    sgroup_add(GALLERY_GROUP, GALLERY_GROUP);
    // The create calls of the elements name no control group, so the owner is set once, ahead of
    // them all.
    userinterface_set_owner(GALLERY_GROUP, GALLERY_GROUP, CONTROL_LAYER_TOP);
    static const int32_t backdrops[4] = {17, 18, 23, 24};
    for (int32_t i = 0; i < 4; i++)
        g.textures[i] = resources_load_texture(backdrops[i]);
    userinterface_backdrop_create(g.backdrop[0], g.textures[0], g.textures[1]);
    add(g.backdrop[0].h, PAGE_1);
    userinterface_backdrop_create(g.backdrop[1], g.textures[2], g.textures[3]);
    add(g.backdrop[1].h, PAGE_2);
    // A dark veil over the backdrops so that the panels stand out.
    userinterface_screenimage_create(g.curtain, -1, 0, 0);
    // Writes straight into the image's first part, so this has to follow its create call. 96 of
    // 255 darkens the backdrops by about 38 percent, and since each helper keeps the bits of the
    // other, their order does not matter.
    sprite_set_rgb(g.curtain.h.parts.parts[0].sprite, 0x000000);
    sprite_set_alpha(g.curtain.h.parts.parts[0].sprite, 96);
    add(g.curtain.h, 0);
    create_page1();
    create_page2();
    // The user values 1000 and 1001 must stay in step with the test in element_proc, which derives
    // the page from them.
    userinterface_textbutton_create(g.page_button[0], "\xAB Page 1", 470, 452, UI_FONT_BOLD, GOLD, GOLD_HOVER,
                                    GOLD_PRESSED, GREY, element_proc, 1000);
    add(g.page_button[0].h, 0);
    userinterface_textbutton_create(g.page_button[1], "Page 2 \xBB", 556, 452, UI_FONT_BOLD, GOLD, GOLD_HOVER,
                                    GOLD_PRESSED, GREY, element_proc, 1001);
    add(g.page_button[1].h, 0);
    userinterface_label_create(g.status, 16, 454, 440, 14, UI_FONT_SMALL);
    // The help text stays until the first recorded event replaces it through note().
    g.status_text = "Galerie des \xE9l\xE9ments d'interface (F1, F2 : pages, F3 : habillage)";
    userinterface_label_set_text(g.status, g.status_text);
    userinterface_label_set_colour(g.status, 0xE8E0D0);
    add(g.status.h, 0);
    // The key target belongs to no element; it receives function keys once the scene gives it the
    // focus on SCENE_ENTER.
    controls_create_key_target(GALLERY_GROUP, keys_proc, 0, g.keys);
    controls_set_enabled(g.keys, true);
    g.created = true;
    // The page's group is chosen before the screen is shown, so the two pages are not shown on top
    // of each other.
    show_page();
    userinterface_screen_show(g.screen);
}

void destroy() {
    s_gallery_state& g = s_gallery;
    // A second destroy, or one without a create, does nothing.
    if (!g.created) return;
    // The elements refer to the textures by number, so the screen goes first and the textures are
    // unloaded after it.
    userinterface_screen_free(g.screen);
    controls_delete(g.keys);
    for (int32_t& t : g.textures) {
        // A negative number means there is no texture to unload; writing -1 afterwards keeps a
        // released number from being used again.
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    g.created = false;
}

void draw() {
    graphic_renderer2D_render_begin(s_graphics.renderer);
    userinterface_screen_draw(s_gallery.screen);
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
    // Entering relies on SCENE_CREATE having run, because the focus goes to the key target made
    // there. The renderer is validated here and invalidated on leaving, so the two messages have
    // to stay paired.
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        sgroup_activate(GALLERY_GROUP);
        controls_focus_set(CONTROL_FUNCTION, s_gallery.keys);
        break;
    case SCENE_LEAVE:
        graphic_renderer2D_invalidate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        // Input comes first, so an animation started by a callback under this key gets its first
        // step in the same frame. Objects with other keys stand still while the gallery runs.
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
    // Any value other than 1 selects the first page. Before creation the number is only stored,
    // and create() sets it back to 0.
    s_gallery.page = page == 1 ? 1 : 0;
    if (s_gallery.created) show_page();
}

int32_t gallery_page() {
    return s_gallery.page;
}

// Refers to the live record, which the next event overwrites. To tell whether something new
// happened, keep a copy of the count and compare it, since two events can be alike in all other
// fields.
const s_gallery_event& gallery_last_event() {
    return s_gallery.last;
}
