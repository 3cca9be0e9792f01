// Dialogs: the reusable dialogs every scene builds from the widget set: message and notice boxes, the
// input form and the login box, popup menus, the chat box, the names box, the labelled button, the normal
// and header menus, the help bubble, help and status panels, the loading box, the character blocks and
// the player information box.
// A dialog is a record of elements kept in a screen record; its owner scene creates it once (with the
// scene's control group and animation key, which the dialog's elements and animations join), opens and
// closes it, draws it every frame and frees it with the scene. Input reaches the elements through their
// regions; the dialog reports the player's decision to its owner callback as (group, code, value, user),
// each dialog with its own group. A dialog registers its own address with its elements: it must not move
// in memory between its create and its free.
// dialogs.cpp: the common pieces, the boxes, the forms and the panels; dialogs_menus.cpp: popup menus,
// the chat box, the labelled button, the normal and header menus; dialogs_players.cpp: the names box,
// the character blocks and the player information box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/resources/avatars.h"
#include "client/ui/chatlog.h"
#include "client/ui/userinterface.h"

// Owner callback groups.
enum : uint8_t {
    DIALOGS_GROUP_LOGIN = 3,
    DIALOGS_GROUP_INPUTFORM = 4,
    DIALOGS_GROUP_MESSAGE = 6,
    DIALOGS_GROUP_POPUP = 8,
    DIALOGS_GROUP_BUTTON = 9,
    DIALOGS_GROUP_NAMESBOX = 10,
    DIALOGS_GROUP_NORMALMENU = 14,
    DIALOGS_GROUP_HEADERMENU = 15,
};
// Owner callback codes.
enum : uint8_t {
    DIALOGS_FADE_FIRST = 200,
    DIALOGS_DONE = 203,
    DIALOGS_CANCEL = 204,
    DIALOGS_CHOSEN = 205,
    DIALOGS_SHORT_IDENTIFIER = 207,
    DIALOGS_SHORT_PASSWORD = 208,
    DIALOGS_ACCEPT = 209,
    DIALOGS_REFUSE = 210,
    DIALOGS_ANIMATION_END = 219,
};

using dialogs_proc = void (*)(uint8_t group, uint8_t code, int32_t value, intptr_t user);

// First fields of every dialog: where its elements live (the owner's control group and animation key, the
// input layer of its regions) and whom it reports to.
struct s_dialogs_header {
    int32_t group = 0, key = 0;
    uint8_t layer = CONTROL_LAYER_TOP;
    dialogs_proc proc = nullptr;
    intptr_t user = 0;
    bool open = false;
    bool modal = false; // holds a layer entry at level 2 while open
    int32_t zoom = -1;  // the running opening animation
    // What the opening animation grows and whom it tells when done.
    c_userinterface_frame* zoom_frame = nullptr;
    void (*zoom_done)(void* dialog) = nullptr;
    void* self = nullptr;
};
void dialogs_header_init(s_dialogs_header& h, int32_t group, int32_t key, uint8_t layer, dialogs_proc proc,
                         intptr_t user);

// Opens a dialog: shows its frame and grows it from half its size to (x, y, width, height) with its alpha
// rising (255 steps of 5), then calls done(dialog); a modal dialog takes the layer entry at level 2.
void dialogs_open_zoom(s_dialogs_header& h, c_userinterface_frame& frame, int32_t x, int32_t y, int32_t width,
                       int32_t height, void (*done)(void* dialog), void* dialog, bool modal);
// Closes a dialog: stops a running opening and gives back the modal layer entry.
void dialogs_close_header(s_dialogs_header& h);
// The sound an alert kind opens a dialog with (1-4; others none).
void dialogs_play_alert(int32_t alert);
// Height of a text in a font (its lines).
int32_t dialogs_text_height(int32_t font, const std::string& text);

// [SECTION] Message box -------------------------------------------------------------------------------
enum : uint8_t { DIALOGS_MESSAGE_OK = 0, DIALOGS_MESSAGE_ACCEPT_REFUSE = 1, DIALOGS_MESSAGE_NO_BUTTON = 2 };
struct c_dialogs_messagebox {
    s_dialogs_header d;
    bool title_spaces;  // four spaces before the title
    bool report_opened; // the owner hears (6, 219) when the box has opened (off at creation)
    uint8_t kind;
    int32_t x, y, width, height;
    s_userinterface_screen screen;
    c_userinterface_frame frame;
    c_userinterface_label message;
    c_userinterface_imagebutton ok, accept, refuse;
};
void dialogs_messagebox_create(c_dialogs_messagebox& m, int32_t group, int32_t key, uint8_t layer,
                               dialogs_proc proc, intptr_t user);
void dialogs_messagebox_open(c_dialogs_messagebox& m, const std::string& title, const std::string& message,
                             uint8_t kind, int32_t alert, bool modal);
void dialogs_messagebox_close(c_dialogs_messagebox& m);
// The Enter key of owners: a click on OK (or accept).
void dialogs_messagebox_default(c_dialogs_messagebox& m);
void dialogs_messagebox_draw(c_dialogs_messagebox& m);
void dialogs_messagebox_free(c_dialogs_messagebox& m);

// [SECTION] Notice box --------------------------------------------------------------------------------
struct c_dialogs_dialogbox {
    s_dialogs_header d;
    bool title_spaces;
    int32_t icon;
    int32_t x, y, width, height;
    s_userinterface_screen screen;
    c_userinterface_frame frame;
    c_userinterface_label text;
    c_userinterface_image icons[4];
};
void dialogs_dialogbox_create(c_dialogs_dialogbox& b, int32_t group, int32_t key, uint8_t layer);
// Opens at a point: centred on x = 320 when centre_x, else on px; centred on y = 240 when centre_y, else
// its top at py.
void dialogs_dialogbox_open(c_dialogs_dialogbox& b, const std::string& title, const std::string& text,
                            int32_t icon, int32_t alert, int32_t px, int32_t py, bool centre_x,
                            bool centre_y);
void dialogs_dialogbox_close(c_dialogs_dialogbox& b);
void dialogs_dialogbox_draw(c_dialogs_dialogbox& b);
void dialogs_dialogbox_free(c_dialogs_dialogbox& b);

// [SECTION] Input form and login box ------------------------------------------------------------------
struct s_dialogs_field {
    c_userinterface_label label;
    c_userinterface_editbox edit;
    std::string default_text;
    int32_t min_length = 0;
};
struct c_dialogs_inputform {
    s_dialogs_header d;
    bool two_fields;
    int32_t focused; // 0 or 1
    s_userinterface_screen screen;
    c_userinterface_frame frame;
    s_dialogs_field fields[2];
    c_userinterface_imagebutton ok, cancel;
    c_userinterface_animimage pointer;
};
void dialogs_inputform_create(c_dialogs_inputform& f, int32_t group, int32_t key, uint8_t layer,
                              dialogs_proc proc, intptr_t user, bool two_fields);
// Field 0 or 1: its label (shown after "» "), default text, least and most characters, masked text. A
// field number out of range sets field 0 with at most 10 characters and no least.
void dialogs_inputform_set_field(c_dialogs_inputform& f, int32_t field, const std::string& label,
                                 const std::string& default_text, int32_t min_length, int32_t max_length = 30,
                                 bool masked = false);
void dialogs_inputform_open(c_dialogs_inputform& f);
void dialogs_inputform_close(c_dialogs_inputform& f);
const std::string& dialogs_inputform_text(const c_dialogs_inputform& f, int32_t field);
void dialogs_inputform_draw(c_dialogs_inputform& f);
void dialogs_inputform_free(c_dialogs_inputform& f);

struct c_dialogs_loginbox {
    s_dialogs_header d;
    int32_t focused;
    s_userinterface_screen screen;
    c_userinterface_frame frame;
    c_userinterface_label labels[2];
    c_userinterface_editbox fields[2]; // identifier, password
    c_userinterface_animimage pointer;
};
void dialogs_loginbox_create(c_dialogs_loginbox& l, int32_t group, int32_t key, uint8_t layer,
                             dialogs_proc proc, intptr_t user);
void dialogs_loginbox_open(c_dialogs_loginbox& l);
void dialogs_loginbox_close(c_dialogs_loginbox& l);
const std::string& dialogs_loginbox_identifier(const c_dialogs_loginbox& l);
const std::string& dialogs_loginbox_password(const c_dialogs_loginbox& l);
void dialogs_loginbox_draw(c_dialogs_loginbox& l);
void dialogs_loginbox_free(c_dialogs_loginbox& l);

// [SECTION] Help bubble, help and status panels, loading box ------------------------------------------
struct c_dialogs_helpbubble {
    s_dialogs_header d;
    int32_t width, height;
    int32_t object; // the growth
    c_userinterface_frame frame;
    c_userinterface_label text;
};
void dialogs_helpbubble_create(c_dialogs_helpbubble& b, int32_t group, int32_t key);
void dialogs_helpbubble_set_text(c_dialogs_helpbubble& b, const std::string& text);
// Grows the bubble from 30x28 at (x, y) to its size, keeping the anchor (0-3, as a frame resize), with a
// tail look 0-3 (-1 none) at an offset along its edge.
void dialogs_helpbubble_open(c_dialogs_helpbubble& b, int32_t x, int32_t y, int32_t anchor, int32_t tail_look,
                             int32_t tail_offset);
void dialogs_helpbubble_close(c_dialogs_helpbubble& b);
void dialogs_helpbubble_draw(c_dialogs_helpbubble& b);
void dialogs_helpbubble_free(c_dialogs_helpbubble& b);

// A frame with one text: the help panel ("Aide") and the status panel.
struct c_dialogs_panel {
    s_dialogs_header d;
    c_userinterface_frame frame;
    c_userinterface_label text;
};
void dialogs_helppanel_create(c_dialogs_panel& p, int32_t group, int32_t key);
void dialogs_statuspanel_create(c_dialogs_panel& p, int32_t group, int32_t key);
void dialogs_panel_set_text(c_dialogs_panel& p, const std::string& text);
void dialogs_panel_show(c_dialogs_panel& p, bool shown);
void dialogs_panel_draw(c_dialogs_panel& p);
void dialogs_panel_free(c_dialogs_panel& p);

struct c_dialogs_loadingbox {
    s_dialogs_header d;
    c_userinterface_frame frame;
    c_userinterface_label text;
    c_userinterface_gauge gauge;
};
void dialogs_loadingbox_create(c_dialogs_loadingbox& b, int32_t group, int32_t key);
void dialogs_loadingbox_show(c_dialogs_loadingbox& b, bool shown);
void dialogs_loadingbox_set(c_dialogs_loadingbox& b, double done, double total);
void dialogs_loadingbox_draw(c_dialogs_loadingbox& b);
void dialogs_loadingbox_free(c_dialogs_loadingbox& b);

// [SECTION] Popup menu (dialogs_menus.cpp) --------------------------------------------------------------
struct c_dialogs_popupmenu {
    s_dialogs_header d;
    bool has_title;
    int32_t x, y, width, height;
    s_userinterface_screen screen;
    c_userinterface_frame frame;
    c_userinterface_label title;
    c_userinterface_menu menu;
    c_userinterface_imagebutton close_box;
};
void dialogs_popupmenu_create(c_dialogs_popupmenu& p, int32_t group, int32_t key, uint8_t layer,
                              dialogs_proc proc, intptr_t user, uint8_t max_items);
// Icon 0 none, 1-8 the skin's popup icons; returns the item's position, -1 when full.
int32_t dialogs_popupmenu_add(c_dialogs_popupmenu& p, const std::string& text, int32_t icon);
void dialogs_popupmenu_show_item(c_dialogs_popupmenu& p, int32_t position, bool shown);
void dialogs_popupmenu_set_text(c_dialogs_popupmenu& p, int32_t position, const std::string& text);
// Opens at (px, py), to the point's right or left, with a title ("" none).
void dialogs_popupmenu_open(c_dialogs_popupmenu& p, int32_t px, int32_t py, const std::string& title,
                            bool to_left);
void dialogs_popupmenu_close(c_dialogs_popupmenu& p);
void dialogs_popupmenu_draw(c_dialogs_popupmenu& p);
void dialogs_popupmenu_free(c_dialogs_popupmenu& p);

// [SECTION] Chat box ----------------------------------------------------------------------------------
struct c_dialogs_chatbox {
    s_dialogs_header d;
    std::string name;      // log name; "ChatJeu" is never saved on free
    std::string character; // the player's character, written in saved logs
    s_chatlog_file log;    // the automatic log, opened with the first line
    s_userinterface_screen screen;
    c_userinterface_chat pane;
    c_userinterface_scrollbar bar;
    c_dialogs_popupmenu menu;
    s_control_ref region, wheel;
};
void dialogs_chatbox_create(c_dialogs_chatbox& c, int32_t group, int32_t key, uint8_t layer, int32_t x,
                            int32_t y, int32_t width, int32_t height, uint8_t lines, const std::string& name);
void dialogs_chatbox_set_character(c_dialogs_chatbox& c, const std::string& character);
// Adds a message stamped with the time. With automatic logs on (and a box other than "ChatJeu"), the
// first line opens the box's log file and every line is written to it as it arrives.
void dialogs_chatbox_add(c_dialogs_chatbox& c, const std::string& message, uint8_t colour_kind);
// Writes the whole pane into Logs/<name>_<date>_<time>.txt beside the client and tells the pane where;
// false when nothing was written.
bool dialogs_chatbox_save(c_dialogs_chatbox& c);
// The text a saved log holds (header box, blank line, the lines), for a given date and time.
std::string dialogs_chatbox_log_text(const c_dialogs_chatbox& c, const std::string& date,
                                     const std::string& time);
void dialogs_chatbox_show(c_dialogs_chatbox& c, bool shown);
void dialogs_chatbox_draw(c_dialogs_chatbox& c);
void dialogs_chatbox_free(c_dialogs_chatbox& c);

// [SECTION] Labelled button ---------------------------------------------------------------------------
struct c_dialogs_labelbutton {
    s_dialogs_header d;
    int32_t x, y;
    c_userinterface_imagebutton button;
    c_userinterface_label label;
};
void dialogs_labelbutton_create(c_dialogs_labelbutton& b, int32_t group, int32_t key, uint8_t layer,
                                dialogs_proc proc, intptr_t user, int32_t x, int32_t y,
                                const std::string& label);
void dialogs_labelbutton_show(c_dialogs_labelbutton& b, bool shown);
void dialogs_labelbutton_set_enabled(c_dialogs_labelbutton& b, bool enabled);
// A new caption, centred as at creation.
void dialogs_labelbutton_set_label(c_dialogs_labelbutton& b, const std::string& label);
void dialogs_labelbutton_move(c_dialogs_labelbutton& b, int32_t x, int32_t y);
// Fades the button and its label; the end reports (9, 200) and (9, 219).
void dialogs_labelbutton_fade(c_dialogs_labelbutton& b, uint8_t from, uint8_t to, int32_t step);
void dialogs_labelbutton_draw(c_dialogs_labelbutton& b);
void dialogs_labelbutton_free(c_dialogs_labelbutton& b);

// [SECTION] Normal menu -------------------------------------------------------------------------------
struct c_dialogs_normalmenu {
    s_dialogs_header d;
    int32_t x, y, width, height;
    int32_t current;
    bool collapsed;
    c_userinterface_frame frame;
    c_userinterface_menu menu;
    c_userinterface_animimage pointer;
    c_userinterface_label title;
    c_userinterface_imagebutton close_box;
    int32_t pointer_move; // the pointer's running move
};
void dialogs_normalmenu_create(c_dialogs_normalmenu& m, int32_t group, int32_t key, dialogs_proc proc,
                               intptr_t user, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint8_t max_items);
int32_t dialogs_normalmenu_add(c_dialogs_normalmenu& m, const std::string& name);
void dialogs_normalmenu_collapse(c_dialogs_normalmenu& m, int32_t item);
void dialogs_normalmenu_expand(c_dialogs_normalmenu& m);
void dialogs_normalmenu_reset(c_dialogs_normalmenu& m);
void dialogs_normalmenu_enable_item(c_dialogs_normalmenu& m, int32_t item, bool enabled);
void dialogs_normalmenu_enable_all(c_dialogs_normalmenu& m, bool enabled);
void dialogs_normalmenu_enable_close(c_dialogs_normalmenu& m, bool enabled);
void dialogs_normalmenu_show(c_dialogs_normalmenu& m, bool shown);
void dialogs_normalmenu_draw(c_dialogs_normalmenu& m);
void dialogs_normalmenu_free(c_dialogs_normalmenu& m);

// [SECTION] Header menu -------------------------------------------------------------------------------
constexpr int32_t DIALOGS_HEADER_TABS = 8;
struct c_dialogs_headermenu;
struct s_dialogs_tab {
    c_dialogs_headermenu* menu;
    int32_t number; // 1 to n
    c_userinterface_textbutton label;
    s_control_ref region;
};
struct c_dialogs_headermenu {
    s_dialogs_header d;
    int32_t count;
    int32_t selected; // tab number
    c_userinterface_frame frame;
    s_dialogs_tab tabs[DIALOGS_HEADER_TABS];
    c_userinterface_animimage pointer;
};
void dialogs_headermenu_create(c_dialogs_headermenu& m, int32_t group, int32_t key, dialogs_proc proc,
                               intptr_t user, const std::vector<std::string>& names);
void dialogs_headermenu_reset(c_dialogs_headermenu& m);
void dialogs_headermenu_show(c_dialogs_headermenu& m, bool shown);
void dialogs_headermenu_set_enabled(c_dialogs_headermenu& m, bool enabled);
void dialogs_headermenu_draw(c_dialogs_headermenu& m);
void dialogs_headermenu_free(c_dialogs_headermenu& m);

// [SECTION] Names box (dialogs_players.cpp) -------------------------------------------------------------
// A list of connected players (positions in pinfos_names) drawn with their marks; a click on a row opens
// the player's popup menu. A choice reports (10, 205, item position); the player it was made for is
// dialogs_namesbox_player.
enum : int32_t {
    DIALOGS_NAMES_AWAY = 0,
    DIALOGS_NAMES_PRIVATE = 1,
    DIALOGS_NAMES_INFOS = 2,
    DIALOGS_NAMES_TRADE = 3,
    DIALOGS_NAMES_DECK = 4,
};
struct c_dialogs_namesbox {
    s_dialogs_header d;
    int32_t x, y, width, rows;
    bool trading;   // the current place allows trading
    int32_t player; // pinfos_names index of the last row clicked, -1 none
    c_userinterface_list list;
    c_userinterface_scrollbar bar;
    c_dialogs_popupmenu menu;
};
void dialogs_namesbox_create(c_dialogs_namesbox& n, int32_t group, int32_t key, uint8_t layer,
                             dialogs_proc proc, intptr_t user, int32_t x, int32_t y, int32_t width,
                             uint8_t rows);
// Replaces the rows by these players, in this order.
void dialogs_namesbox_set(c_dialogs_namesbox& n, const std::vector<int32_t>& players);
void dialogs_namesbox_set_trading(c_dialogs_namesbox& n, bool trading);
int32_t dialogs_namesbox_player(const c_dialogs_namesbox& n);
void dialogs_namesbox_show(c_dialogs_namesbox& n, bool shown);
void dialogs_namesbox_draw(c_dialogs_namesbox& n);
void dialogs_namesbox_free(c_dialogs_namesbox& n);

// [SECTION] Character block ---------------------------------------------------------------------------
struct c_dialogs_charblock {
    s_dialogs_header d;
    int32_t slot;
    bool main_menu; // the main menu's figures (won, lost, drawn) instead of the login scene's (money)
    s_userinterface_screen screen;
    c_userinterface_label heading; // "Personnages", above the blocks (slot 0)
    c_userinterface_frame frame;
    c_userinterface_tristate picture; // empty slot or default picture
    c_avatar_picture avatar;          // the character's avatar, when its cache file is sound
    c_userinterface_label who, figures, results, state, empty;
};
void dialogs_charblock_create(c_dialogs_charblock& b, int32_t group, int32_t key, int32_t slot,
                              bool main_menu);
// Shows character slot `slot` of pinfos_characters as it stands now: the character's avatar from the
// cache, or the default picture when it has none or its picture is not (soundly) cached.
void dialogs_charblock_fill(c_dialogs_charblock& b);
void dialogs_charblock_show(c_dialogs_charblock& b, bool shown);
void dialogs_charblock_draw(c_dialogs_charblock& b);
void dialogs_charblock_free(c_dialogs_charblock& b);

// [SECTION] Player information box --------------------------------------------------------------------
// What the server answers about a player.
struct s_dialogs_playerinfo {
    std::string name;
    uint8_t level = 0, access_level = 0, guild = 0, status = 0, away = 0;
    uint32_t points = 0, money = 0, cards = 0, won = 0, lost = 0, drawn = 0;
    bool has_reason = false;
    std::string reason;
};
struct c_dialogs_playerinfo {
    s_dialogs_header d;
    s_userinterface_screen screen;
    c_userinterface_frame frame;
    c_userinterface_label waiting, name, level, rank, figures, results, reason;
    c_userinterface_imagebutton ok;
    c_avatar_picture avatar; // shown once the player's picture is known
};
// OK closes the box and reports (6, 209).
void dialogs_playerinfo_create(c_dialogs_playerinfo& p, int32_t group, int32_t key, uint8_t layer,
                               dialogs_proc proc, intptr_t user);
void dialogs_playerinfo_open(c_dialogs_playerinfo& p);
void dialogs_playerinfo_fill(c_dialogs_playerinfo& p, const s_dialogs_playerinfo& info);
// Shows the player's avatar beside the figures (avatar_show's arguments: received bytes, or the cache
// when `cached`); dialogs_playerinfo_no_avatar shows none.
void dialogs_playerinfo_set_avatar(c_dialogs_playerinfo& p, const std::string& avatar_key, const void* data,
                                   bool cached, uint32_t avatar_number, uint32_t size);
void dialogs_playerinfo_no_avatar(c_dialogs_playerinfo& p);
void dialogs_playerinfo_close(c_dialogs_playerinfo& p);
void dialogs_playerinfo_draw(c_dialogs_playerinfo& p);
void dialogs_playerinfo_free(c_dialogs_playerinfo& p);
