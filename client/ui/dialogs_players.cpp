// Dialogs, third file: the dialogs that show players from the shared player records: the names box with
// its popup menu, the character blocks of the character choice and the main menu, and the player
// information box. Called by the login scene, the chat view and the main menu.
#include "client/ui/dialogs.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "common/base/utils.h"
#include "content/skin.h"
#include "graphic/graphic.h"

namespace {

// Plain RGB with an empty top byte. names_draw_row puts the row's alpha into bits 24 to 31 before
// a colour is used.
constexpr uint32_t WHITE = 0xFFFFFF, ORANGE = 0xF7AF2A, AWAY_GREY = 0xBBBBBB;
constexpr uint32_t NAMES_HIGHLIGHT = 0xFF5050;
// ROW_H sets the top of each row and the height of the scroll bar, so the two stay in step.
// NAME_WIDTH is counted from the left edge of the box and includes the marks in front of a name,
// not the name alone.
constexpr int32_t ROW_H = 18, NAME_WIDTH = 114;

// Passes an event to the dialog's owner. A dialog may be made without a proc, as the character
// block is, and then nothing is sent.
void report(const s_dialogs_header& h, uint8_t group, uint8_t code, int32_t value = 0) {
    if (h.proc) h.proc(group, code, value, h.user);
}

// Each label is made 300 by 14 whatever its text. Labels whose content depends on a player start
// empty here and get their lines from a fill function later.
void text_label(c_userinterface_label& l, int32_t x, int32_t y, int32_t font, const std::string& text = "") {
    userinterface_label_create(l, x, y, 300, 14, font);
    userinterface_label_set_text(l, text);
}

std::string number(uint32_t n) {
    return std::to_string(n);
}

// The longest start of `text` that fits `width` pixels in a font.
std::string cut_to_width(const std::string& text, int32_t font, int32_t width) {
    // Drops one byte at a time from the end and measures again. The test for empty comes first, so
    // a width too small for even one character gives an empty string rather than an endless loop.
    std::string cut = text;
    while (!cut.empty() && userinterface_text_width(font, cut.c_str()) > width)
        cut.pop_back();
    return cut;
}

// The index is tested before the array is read: with pinfos_current at 3 or above there is no
// character to compare with, and no name counts as the player's own.
bool is_own_name(const std::string& name) {
    return pinfos_current < 3 && pinfos_characters[pinfos_current].name == name;
}

} // namespace

// [SECTION] Names box ---------------------------------------------------------------------------------

namespace {

// Row i of the list: the value mark, the access mark and the name, in the list's current alpha.
void names_draw_row(c_dialogs_namesbox& n, int32_t row, s_graphic_sprite& sprite, s_text_record& text,
                    int32_t handle, int32_t item) {
    // item is an index into the shared pinfos_names, which can change apart from the list. An
    // index outside it leaves the row undrawn.
    if (item < 0 || size_t(item) >= pinfos_names.size()) return;
    const s_pinfos_name& p = pinfos_names[size_t(item)];
    // The list's fade arrives in the top byte of the text colour: 0x80FFFFFF gives an alpha of
    // 128. A top byte of zero is taken as fully opaque.
    uint32_t alpha = (text.g.colour >> 24) ? (text.g.colour >> 24) : 255;
    int32_t top = n.y + ROW_H * row;
    int32_t start = n.x;
    int32_t skin = userinterface_skin();
    // Only an extra_value of zero puts this first mark in the row. It takes 17 pixels, and the
    // access mark and name shift right by that much.
    if (p.extra_value == 0) {
        // A mark, and the row's content after it so that the two never overlap.
        s_graphic_sprite mark{};
        s_skin_rect r = skin_row_mark(0);
        sprite_setup(mark, skin, float(n.x), float(top + 2), float(r.w), float(r.h), float(r.x), float(r.y),
                     SKIN_SIZE, alpha << 24 | 0xFFFFFF);
        graphic_renderer2D_push_sprite(s_graphics.renderer, &mark);
        start = n.x + 17;
    }
    // Access levels 1, 2 and 3 pick marks 3, 2 and 1. Any other level gives 0, which here means no
    // access mark, although index 0 is also the picture of the mark above.
    int32_t k = p.access_level >= 1 && p.access_level <= 3 ? 4 - p.access_level : 0;
    s_skin_rect r = skin_row_mark(k);
    // The row's own sprite is the access mark; a player without one shows none (an empty rectangle).
    sprite_setup(sprite, skin, float(start), float(top + 2), float(k ? r.w : 0), float(k ? r.h : 0),
                 float(r.x), float(r.y), SKIN_SIZE, alpha << 24 | 0xFFFFFF);
    if (k) start += 18;
    // Status 1 wins over away: such a player stays orange even when absent. The menu title and the
    // information box follow the same order.
    uint32_t colour = p.status == 1 ? ORANGE : (p.away ? AWAY_GREY : WHITE);
    // What the marks have used is taken off the room for the name. With both marks start is 17 +
    // 18 = 35 pixels in, which leaves 114 - 35 = 79; with none the full 114 remain.
    std::string shown = cut_to_width(p.name, UI_FONT_NORMAL, NAME_WIDTH - (start - n.x));
    uint32_t argb = alpha << 24 | colour;
    // The text is rebuilt only when something visible has changed, since this runs for each row
    // drawn. The alpha is part of argb, so a fade step also counts as a change.
    if (*text.string != shown || text.g.x != float(start) || text.g.y != float(top) ||
        text.g.colour != argb) {
        text_set_string(text, shown);
        text_set_position(text, float(start), float(top));
        text.g.colour = argb;
        text.g.font = UI_FONT_NORMAL;
        graphic_renderer2D_text_update(s_graphics.renderer, handle, &text.g);
    }
}

// Fits the one shared menu to the clicked player just before it opens. Texts and visible entries
// are set afresh on each opening, so nothing carries over from the previous player.
void names_open_menu(c_dialogs_namesbox& n, int32_t item) {
    if (item < 0 || size_t(item) >= pinfos_names.size()) return;
    const s_pinfos_name& p = pinfos_names[size_t(item)];
    // Kept for the owner, who gets only the chosen entry from the menu and asks
    // dialogs_namesbox_player whom it concerns.
    n.player = item;
    bool own = is_own_name(p.name);
    dialogs_popupmenu_set_text(n.menu, DIALOGS_NAMES_AWAY, pinfos_away ? "Revenir" : "S'absenter");
    // On the player's own row only the absence entry is offered, and on another's row the private
    // chat and information entries. Trading also needs n.trading, while the deck entry depends on
    // rights alone and can appear on either kind of row.
    dialogs_popupmenu_show_item(n.menu, DIALOGS_NAMES_AWAY, own);
    dialogs_popupmenu_show_item(n.menu, DIALOGS_NAMES_PRIVATE, !own);
    dialogs_popupmenu_show_item(n.menu, DIALOGS_NAMES_INFOS, !own);
    dialogs_popupmenu_show_item(n.menu, DIALOGS_NAMES_TRADE, !own && n.trading);
    dialogs_popupmenu_show_item(n.menu, DIALOGS_NAMES_DECK, pinfos_has_rights(2));
    std::string status = p.away && p.status != 1 ? "Absent" : pinfos_status_name(p.status);
    std::string title = p.name + "\n" + pinfos_guild_name(p.guild) + " | " + status;
    int32_t x, y;
    controls_mouse_position(x, y);
    dialogs_popupmenu_open(n.menu, x, y, title, true);
}

// One callback both draws the rows and handles the mouse. user is the address of the box itself,
// so the box must stay at the same place in memory from its creation until it is freed.
void names_list_proc(uint8_t, uint8_t code, int32_t row, intptr_t user, s_graphic_sprite* sprite,
                     s_text_record* text, int32_t handle, int32_t item) {
    c_dialogs_namesbox& n = *reinterpret_cast<c_dialogs_namesbox*>(user);
    if (code == UI_EVENT_LIST_DRAW_ROW) {
        if (sprite && text) names_draw_row(n, row, *sprite, *text, handle, item);
    } else if (code == UI_EVENT_ENTER) {
        sound_play_effect(0);
    } else if (code == UI_EVENT_PRESS) {
        sound_play_effect(1);
    } else if (code == UI_EVENT_CLICK) {
        names_open_menu(n, item);
    }
}

// Forwards the chosen entry's position unchanged as the value of the report, under the names box
// group so that the owner can tell it from other dialogs.
void names_menu_proc(uint8_t, uint8_t code, int32_t position, intptr_t user) {
    c_dialogs_namesbox& n = *reinterpret_cast<c_dialogs_namesbox*>(user);
    if (code == DIALOGS_CHOSEN) report(n.d, DIALOGS_GROUP_NAMESBOX, DIALOGS_CHOSEN, position);
}

// Keeps list and bar together in both directions. For a step up or down the list moves first and
// the bar takes the position it returns; when the bar itself has moved, the list follows the bar.
void names_bar_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_namesbox& n = *reinterpret_cast<c_dialogs_namesbox*>(user);
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_SCROLL_UP)
        userinterface_scrollbar_set(n.bar, userinterface_list_scroll_up(n.list));
    else if (code == UI_EVENT_SCROLL_DOWN)
        userinterface_scrollbar_set(n.bar, userinterface_list_scroll_down(n.list));
    else if (code == UI_EVENT_SCROLL_MOVED)
        userinterface_list_scroll_to(n.list, n.bar.position);
}

} // namespace

void dialogs_namesbox_create(c_dialogs_namesbox& n, int32_t group, int32_t key, uint8_t layer,
                             dialogs_proc proc, intptr_t user, int32_t x, int32_t y, int32_t width,
                             uint8_t rows) {
    dialogs_header_init(n.d, group, key, layer, proc, user);
    n.x = x, n.y = y, n.width = width, n.rows = rows;
    n.trading = false;
    // No row has been clicked yet.
    n.player = -1;
    // The menu comes first and one layer below the list (see the chat box).
    dialogs_popupmenu_create(n.menu, group, key, uint8_t(std::max(1, layer - 1)), names_menu_proc,
                             reinterpret_cast<intptr_t>(&n), 5);
    dialogs_popupmenu_add(n.menu, "S'absenter", 8);
    dialogs_popupmenu_add(n.menu, "Chat priv\xE9", 2);
    dialogs_popupmenu_add(n.menu, "Informations", 3);
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the \"c\" of \"changer\" would be read as part of the character code.
    dialogs_popupmenu_add(n.menu,
                          "\xC9"
                          "changer",
                          4);
    dialogs_popupmenu_add(n.menu, "Nouveau deck", 1);
    // The create calls for the list and the bar take no group, key or layer, so these are set
    // here. It has to come after the menu, which is given a lower layer of its own.
    userinterface_set_owner(group, key, layer);
    userinterface_list_create(n.list, x, y, width, rows, NAMES_HIGHLIGHT, names_list_proc,
                              reinterpret_cast<intptr_t>(&n));
    // The bar stands 4 pixels right of the list and is as tall as its rows: 10 rows make 180
    // pixels.
    userinterface_scrollbar_create(n.bar, x + width + 4, y, ROW_H * rows, names_bar_proc,
                                   reinterpret_cast<intptr_t>(&n));
    userinterface_scrollbar_set_enabled(n.bar, false);
}

// Replaces the whole list. The numbers are indexes into pinfos_names, not player ids, so the list
// has to be set again when those records change order.
void dialogs_namesbox_set(c_dialogs_namesbox& n, const std::vector<int32_t>& players) {
    userinterface_list_clear(n.list);
    for (int32_t p : players)
        userinterface_list_add(n.list, p);
    // The bar works only when there is something to scroll: with 10 rows, 10 players leave it
    // disabled and 11 enable it. The position goes back to the top in both cases.
    userinterface_scrollbar_set_enabled(n.bar, int32_t(players.size()) > n.rows);
    userinterface_scrollbar_set(n.bar, 0);
}

// Only stores the flag. It is read when the menu opens, so a menu already on screen keeps its
// entries.
void dialogs_namesbox_set_trading(c_dialogs_namesbox& n, bool trading) {
    n.trading = trading;
}

// The index of the last row clicked, or -1 before the first click. It stays set after the menu
// closes, so it can still be read while a choice is being handled.
int32_t dialogs_namesbox_player(const c_dialogs_namesbox& n) {
    return n.player;
}

// Hiding the list also closes its menu, which would otherwise stay up with no list behind it.
// Showing the list does not bring the menu back.
void dialogs_namesbox_show(c_dialogs_namesbox& n, bool shown) {
    n.d.open = shown;
    for (s_userinterface_header* e : {&n.list.h, &n.bar.h})
        shown ? userinterface_show(*e) : userinterface_hide(*e);
    if (!shown) dialogs_popupmenu_close(n.menu);
}

// The menu is drawn last so that it lies over the rows.
void dialogs_namesbox_draw(c_dialogs_namesbox& n) {
    userinterface_draw(n.list.h);
    userinterface_draw(n.bar.h);
    dialogs_popupmenu_draw(n.menu);
}

// The box has no screen to own its elements, so each is freed by hand.
void dialogs_namesbox_free(c_dialogs_namesbox& n) {
    dialogs_popupmenu_free(n.menu);
    userinterface_free(n.list.h);
    userinterface_free(n.bar.h);
}

// [SECTION] Character block ---------------------------------------------------------------------------

namespace {

enum : int32_t {
    BLOCK_FILLED = 1,
    BLOCK_EMPTY = 2,
    BLOCK_HEADING = 3,
    BLOCK_LOGIN = 4,
    BLOCK_PICTURE = 5, // empty slot or default picture
    BLOCK_AVATAR = 6,  // the character's own avatar
};
constexpr int32_t BLOCK_RESULTS_X = 531; // the login scene's won / lost / drawn column
constexpr int32_t SCREEN_W = 640;
// The main menu's blocks stand further left and up, with a narrower frame, to leave the menu of entries
// its column on the right; their figures run two lines longer, so the frame with the state comes a line
// lower.
constexpr int32_t MAIN_MENU_DX = -104, MAIN_MENU_DY = -60, FRAME_W = 283, MAIN_MENU_FRAME_W = 240;
constexpr int32_t MAIN_MENU_STATE_DY = 14;

// The character's avatar can be shown when the cache holds a sound picture under its current key;
// otherwise the block shows the default picture (the avatar is fetched by whoever asks the server).
bool avatar_cached(const s_pinfos_character& c) {
    // An empty slot or an avatar number of 0 ends the test before the cache is asked.
    return c.present != 0 && c.avatar_number != 0 && !avatar_needs_download(c.avatar_number, c.avatar_key);
}

} // namespace

void dialogs_charblock_create(c_dialogs_charblock& b, int32_t group, int32_t key, int32_t slot,
                              bool main_menu) {
    dialogs_header_init(b.d, group, key, CONTROL_LAYER_TOP, nullptr, 0);
    b.slot = std::clamp(slot, 0, 2);
    b.main_menu = main_menu;
    const int32_t dx = main_menu ? MAIN_MENU_DX : 0, dy = main_menu ? MAIN_MENU_DY : 0;
    const int32_t state_dy = main_menu ? MAIN_MENU_STATE_DY : 0;
    int32_t top = 111 + 120 * b.slot + dy;
    userinterface_screen_init(b.screen);
    text_label(b.heading, 172 + dx, 86 + dy, UI_FONT_BOLD, "Personnages");
    userinterface_screen_add(b.screen, b.heading.h, BLOCK_HEADING);
    // The panel look: 43 high is less than the titled look's two corners.
    userinterface_frame_create(b.frame, UI_FRAME_PANEL, 331 + dx, 170 + 120 * b.slot + dy + state_dy,
                               main_menu ? MAIN_MENU_FRAME_W : FRAME_W, 43, "");
    userinterface_frame_set_alpha(b.frame, 255);
    userinterface_screen_add(b.screen, b.frame.h);
    userinterface_tristate_create(b.picture, 172 + dx, top);
    userinterface_screen_add(b.screen, b.picture.h, BLOCK_PICTURE);
    avatar_picture_create(b.avatar, 172 + dx, top);
    userinterface_screen_add(b.screen, b.avatar.image.h, BLOCK_AVATAR);
    text_label(b.empty, 345 + dx, top + 20, UI_FONT_NORMAL, "Bloc non utilis\xE9.");
    userinterface_screen_add(b.screen, b.empty.h, BLOCK_EMPTY);
    text_label(b.who, 287 + dx, top, UI_FONT_NORMAL);
    userinterface_screen_add(b.screen, b.who.h, BLOCK_FILLED);
    text_label(b.figures, 431 + dx, top, UI_FONT_NORMAL);
    userinterface_screen_add(b.screen, b.figures.h, BLOCK_FILLED);
    text_label(b.results, BLOCK_RESULTS_X, top, UI_FONT_NORMAL);
    userinterface_screen_add(b.screen, b.results.h, BLOCK_LOGIN);
    text_label(b.state, 345 + dx, top + 74 + state_dy, UI_FONT_NORMAL);
    userinterface_screen_add(b.screen, b.state.h, BLOCK_FILLED);
    dialogs_charblock_fill(b);
}

// Copies the slot's shared record into the labels and then chooses the visible groups. The block
// does not follow the record by itself, so this has to be called again after the record or the
// cached avatar changes.
void dialogs_charblock_fill(c_dialogs_charblock& b) {
    const s_pinfos_character& c = pinfos_characters[b.slot];
    bool filled = c.present != 0;
    bool own_avatar = avatar_cached(c);
    userinterface_tristate_set(b.picture, filled ? 1 : 0);
    // (a cache file spoilt since the check makes avatar_show fall back to the default picture)
    if (own_avatar) avatar_show(b.avatar, c.avatar_key, nullptr, true, c.avatar_number, 0);
    if (filled) {
        const char* kind = b.slot == 0 ? "Personnage principal" : "Personnage secondaire";
        userinterface_label_set_text(b.who,
                                     utils_format("%s\n%s\n%s", {kind, c.name, pinfos_guild_name(c.guild)}));
        std::string level = pinfos_level_title(c.level);
        // The main menu has no results column, so there the won, lost and drawn counts go under
        // the points and the money is left out. The login scene shows the money here and the
        // counts in their own column.
        if (b.main_menu)
            userinterface_label_set_text(
                b.figures,
                utils_format("Niv.  %s\n%s points\nGagn\xE9 :  %s\nPerdu :  %s\nMatch nul :  %s",
                             {level, number(c.points), number(c.won), number(c.lost), number(c.drawn)}));
        else
            userinterface_label_set_text(b.figures, utils_format("Niv.  %s\n%s points\nOrins :  %s",
                                                                 {level, number(c.points), number(c.money)}));
        userinterface_label_set_text(b.results,
                                     utils_format("Gagn\xE9 :  %s\nPerdu :  %s\nMatch nul :  %s",
                                                  {number(c.won), number(c.lost), number(c.drawn)}));
        // A long level title ("Le Grand Ma\xEEtre") would run into the results: they move right, as
        // far as the screen's edge allows.
        const int32_t figures_end =
            b.figures.x +
            userinterface_text_width(UI_FONT_NORMAL, userinterface_label_text(b.figures).c_str());
        const int32_t results_w =
            userinterface_text_width(UI_FONT_NORMAL, userinterface_label_text(b.results).c_str());
        // Never left of 531, and moved right only as far as the results still end 4 pixels inside
        // the screen. With figures ending at 561 and results 80 wide, the wish is 571 but the
        // limit is 640 - 4 - 80 = 556, so 556 is used. Figures ending at 510 give 520, and the
        // column stays at 531.
        userinterface_label_move(
            b.results, std::max(BLOCK_RESULTS_X, std::min(figures_end + 10, SCREEN_W - 4 - results_w)),
            b.results.y);
        userinterface_label_set_text(b.state, std::string(c.banned ? "[BANNI]" : "[OK]") + "   Temps  " +
                                                  utils_duration_text(c.play_time));
    }
    // For an empty slot the labels keep their earlier texts and are merely hidden. avatar_cached
    // is false for such a slot, so it gets the default picture in its empty state.
    userinterface_screen_show_group(b.screen, BLOCK_FILLED, filled);
    userinterface_screen_show_group(b.screen, BLOCK_LOGIN, filled && !b.main_menu);
    userinterface_screen_show_group(b.screen, BLOCK_EMPTY, !filled);
    userinterface_screen_show_group(b.screen, BLOCK_HEADING, b.slot == 0);
    userinterface_screen_show_group(b.screen, BLOCK_PICTURE, !own_avatar);
    userinterface_screen_show_group(b.screen, BLOCK_AVATAR, own_avatar);
}

void dialogs_charblock_show(c_dialogs_charblock& b, bool shown) {
    b.d.open = shown;
    if (shown)
        userinterface_screen_show(b.screen);
    else
        userinterface_screen_hide(b.screen);
}

void dialogs_charblock_draw(c_dialogs_charblock& b) {
    userinterface_screen_draw(b.screen);
}

void dialogs_charblock_free(c_dialogs_charblock& b) {
    userinterface_screen_free(b.screen);
    avatar_picture_free(b.avatar); // the avatar's texture (its element went with the screen)
}

// [SECTION] Player information box --------------------------------------------------------------------

namespace {

constexpr int32_t INFO_X = 179, INFO_Y = 75, INFO_W = 282, INFO_H = 265, INFO_H_REASON = 330;
constexpr int32_t INFO_AVATAR_X = 340, INFO_AVATAR_Y = 178; // right of the figures, above OK
enum : int32_t { INFO_WAITING = 1, INFO_FILLED = 2, INFO_REASON = 3, INFO_AVATAR = 4 };

// Hovering and pressing only make sounds. A click counts only while the box is open, so one that
// arrives after closing is not reported.
void playerinfo_ok_proc(uint8_t group, uint8_t code, intptr_t user) {
    c_dialogs_playerinfo& p = *reinterpret_cast<c_dialogs_playerinfo*>(user);
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code != UI_EVENT_CLICK || !p.d.open) return;
    // Closed before the report, so that an owner who opens the box again from its callback does
    // not have it closed straight afterwards.
    dialogs_playerinfo_close(p);
    report(p.d, DIALOGS_GROUP_MESSAGE, DIALOGS_ACCEPT);
}

// Runs when the opening zoom has ended. Until then the screen stays hidden and only the frame is
// drawn, so this is where the content first appears.
void playerinfo_opened(void* dialog) {
    c_dialogs_playerinfo& p = *static_cast<c_dialogs_playerinfo*>(dialog);
    // An answer that came during the zoom may have asked for the taller box.
    if (userinterface_screen_group_shown(p.screen, INFO_REASON))
        userinterface_frame_resize(p.frame, false, INFO_W, INFO_H_REASON, 0);
    userinterface_screen_show(p.screen);
}

} // namespace

void dialogs_playerinfo_create(c_dialogs_playerinfo& p, int32_t group, int32_t key, uint8_t layer,
                               dialogs_proc proc, intptr_t user) {
    dialogs_header_init(p.d, group, key, layer, proc, user);
    userinterface_screen_init(p.screen);
    userinterface_frame_create(p.frame, UI_FRAME_TITLED, INFO_X, INFO_Y, INFO_W, INFO_H, "Informations");
    userinterface_screen_add(p.screen, p.frame.h);
    text_label(p.waiting, 232, 223, UI_FONT_NORMAL,
               "R\xE9"
               "cup\xE9"
               "ration en cours ...");
    userinterface_screen_add(p.screen, p.waiting.h, INFO_WAITING);
    text_label(p.name, 196, 100, UI_FONT_BOLD);
    userinterface_screen_add(p.screen, p.name.h, INFO_FILLED);
    text_label(p.level, 196, 118, UI_FONT_NORMAL);
    userinterface_screen_add(p.screen, p.level.h, INFO_FILLED);
    text_label(p.rank, 310, 128, UI_FONT_NORMAL);
    userinterface_screen_add(p.screen, p.rank.h, INFO_FILLED);
    text_label(p.figures, 196, 178, UI_FONT_NORMAL);
    userinterface_screen_add(p.screen, p.figures.h, INFO_FILLED);
    text_label(p.results, 196, 228, UI_FONT_NORMAL);
    userinterface_screen_add(p.screen, p.results.h, INFO_FILLED);
    text_label(p.reason, 196, 282, UI_FONT_NORMAL);
    userinterface_screen_add(p.screen, p.reason.h, INFO_REASON);
    userinterface_imagebutton_create_skin(p.ok, 280, 290, SKIN_BUTTON_OK, playerinfo_ok_proc,
                                          reinterpret_cast<intptr_t>(&p));
    userinterface_screen_add(p.screen, p.ok.h, INFO_FILLED);
    avatar_picture_create(p.avatar, INFO_AVATAR_X, INFO_AVATAR_Y);
    userinterface_screen_add(p.screen, p.avatar.image.h, INFO_AVATAR);
}

void dialogs_playerinfo_open(c_dialogs_playerinfo& p) {
    userinterface_screen_hide(p.screen);
    userinterface_screen_show_group(p.screen, INFO_WAITING, true);
    userinterface_screen_show_group(p.screen, INFO_FILLED, false);
    userinterface_screen_show_group(p.screen, INFO_REASON, false);
    userinterface_screen_show_group(p.screen, INFO_AVATAR, false);
    sound_play_effect(5);
    dialogs_open_zoom(p.d, p.frame, INFO_X, INFO_Y, INFO_W, INFO_H, playerinfo_opened, &p, true);
}

// May be called during the zoom or after it. Texts and groups are set at once in both cases; only
// the resizing of the frame depends on the zoom.
void dialogs_playerinfo_fill(c_dialogs_playerinfo& p, const s_dialogs_playerinfo& info) {
    if (!p.d.open) return; // an answer that comes after the box was closed
    userinterface_label_set_text(p.name, info.name);
    userinterface_label_set_text(p.level, std::string("Niv.  ") + pinfos_level_title(info.level));
    std::string access = pinfos_access_level_name(info.access_level), guild = pinfos_guild_name(info.guild);
    // Absence replaces the status name unless the status is 1, as in the menu title of the names
    // box.
    if (info.away && info.status != 1)
        userinterface_label_set_text(
            p.rank, utils_format("Rang :  %s\nGuild :  %s\nStatut :  Absent", {access, guild}));
    else
        userinterface_label_set_text(p.rank, utils_format("Rang :  %s\nGuild :  %s\nStatut :  %s",
                                                          {access, guild, pinfos_status_name(info.status)}));
    userinterface_label_set_text(p.figures,
                                 utils_format("%s points\nOrins :  %s\nCartes :  %s",
                                              {number(info.points), number(info.money), number(info.cards)}));
    userinterface_label_set_text(p.results,
                                 utils_format("Gagn\xE9 :  %s\nPerdu :  %s\nMatch nul :  %s",
                                              {number(info.won), number(info.lost), number(info.drawn)}));
    if (info.has_reason) {
        userinterface_label_set_text(p.reason, utils_format("Raison de l'absence :\n%s", {info.reason}));
        // A negative zoom means that no zoom is running. While one runs the frame is left alone,
        // and playerinfo_opened applies the taller size at its end.
        if (p.d.zoom < 0) userinterface_frame_resize(p.frame, false, INFO_W, INFO_H_REASON, 0);
        userinterface_imagebutton_move(p.ok, 280, 355);
    } else {
        // Brings the box back to its normal height if an earlier answer had made it taller. During
        // the zoom nothing is needed, since the zoom already ends at this size.
        if (p.d.zoom < 0) userinterface_frame_resize(p.frame, false, INFO_W, INFO_H, 0);
        userinterface_imagebutton_move(p.ok, 280, 290);
    }
    // Swaps the waiting text for the content. If the zoom is still running, the choice of groups
    // is kept and takes effect when playerinfo_opened shows the screen.
    userinterface_screen_show_group(p.screen, INFO_WAITING, false);
    userinterface_screen_show_group(p.screen, INFO_FILLED, true);
    userinterface_screen_show_group(p.screen, INFO_REASON, info.has_reason);
    userinterface_imagebutton_set_enabled(p.ok, true);
    sound_play_effect(6);
}

void dialogs_playerinfo_set_avatar(c_dialogs_playerinfo& p, const std::string& avatar_key, const void* data,
                                   bool cached, uint32_t avatar_number, uint32_t size) {
    if (!p.d.open) return;
    avatar_show(p.avatar, avatar_key, data, cached, avatar_number, size);
    userinterface_screen_show_group(p.screen, INFO_AVATAR, true);
}

void dialogs_playerinfo_no_avatar(c_dialogs_playerinfo& p) {
    userinterface_screen_show_group(p.screen, INFO_AVATAR, false);
}

// Closes without telling the owner. Only the OK button's callback sends a report, so code that
// calls this directly gets none.
void dialogs_playerinfo_close(c_dialogs_playerinfo& p) {
    dialogs_close_header(p.d);
    userinterface_screen_hide(p.screen);
}

void dialogs_playerinfo_draw(c_dialogs_playerinfo& p) {
    // During the zoom only the frame is drawn, as the labels have fixed places that would not fit
    // a frame still growing. Afterwards the screen draws the frame together with its content.
    if (p.d.zoom >= 0)
        userinterface_draw(p.frame.h);
    else
        userinterface_screen_draw(p.screen);
}

void dialogs_playerinfo_free(c_dialogs_playerinfo& p) {
    dialogs_close_header(p.d);
    userinterface_screen_free(p.screen);
    avatar_picture_free(p.avatar); // the avatar's texture (its element went with the screen)
}
