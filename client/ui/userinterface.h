// UserInterface: the client's widget set (element kinds 101-118), the shared UI resources (text
// palette, the two font textures and four fonts, the skin texture chosen by the options) and the
// screen record that scenes and dialogs keep their elements in.
// An element is a drawable plus, for interactive kinds, input regions in a control group, and
// reports what the player did to its owner's callback. A screen lists each of its elements once,
// in draw order, and shows, hides, draws and frees them all with one call each; groups of elements
// (a page, a dialog) are shown and hidden together. Elements register their own address with their
// controls and their header: an element must not move in memory between its create and its free.
// The kinds live in userinterface_simple.cpp (101-113), userinterface_scrolled.cpp (114-116, around
// one scroll window) and userinterface_items.cpp (117-118); userinterface.cpp holds the resources,
// the element operations and the screens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/controls.h"
#include "client/ui/effects.h"
#include "content/skin.h"

// Element kinds.
enum : uint8_t {
    UI_BACKDROP = 101,
    UI_LABEL = 102,
    UI_IMAGEBUTTON = 103,
    UI_TEXTBUTTON = 104,
    UI_EDITBOX = 105,
    UI_SCREENIMAGE = 106,
    UI_IMAGE = 107,
    UI_LAYERSET = 108,
    UI_ANIMIMAGE = 109,
    UI_GAUGE = 110,
    UI_FRAME = 111,
    UI_SEPARATOR = 112,
    UI_TRISTATE = 113,
    UI_SCROLLBAR = 114,
    UI_CHAT = 115,
    UI_LIST = 116,
    UI_MENU = 117,
    UI_CARDSGRID = 118,
};

// Owner callback events: input events come as (UI_GROUP_INPUT, code); animation ends as
// (1, 101/102) fade, (2, 102) move, (3, 102) resize, (4, 102) blink, (5, 102) animated image.
enum : uint8_t {
    UI_GROUP_INPUT = 0,
    UI_GROUP_FADE = 1,
    UI_GROUP_MOVE = 2,
    UI_GROUP_RESIZE = 3,
    UI_GROUP_BLINK = 4,
    UI_GROUP_ANIMIMAGE = 5
};
enum : uint8_t {
    UI_EVENT_ENTER = 103,
    UI_EVENT_LEAVE = 104,
    UI_EVENT_PRESS = 105,
    UI_EVENT_CLICK = 106,
    UI_EVENT_RIGHT_PRESS = 107,
    UI_EVENT_RIGHT_RELEASE = 108,
    UI_EVENT_EDIT_CHANGED = 109,
    UI_EVENT_DIRECTION = 110,
    UI_EVENT_EDIT_UP = 111,
    UI_EVENT_EDIT_DOWN = 112,
    UI_EVENT_EDIT_ESCAPE = 113,
    UI_EVENT_EDIT_ENTER = 114,
    UI_EVENT_EDIT_TAB = 115,
    UI_EVENT_SCROLL_UP = 117,
    UI_EVENT_SCROLL_DOWN = 118,
    UI_EVENT_SCROLL_MOVED = 119,
    UI_EVENT_LIST_DRAW_ROW = 120,
    UI_EVENT_END = 102, // end of an animation
};

// Fonts by renderer index.
enum : int32_t { UI_FONT_SMALL = 0, UI_FONT_NORMAL = 1, UI_FONT_BOLD = 2, UI_FONT_CHAT = 3 };

using ui_proc = void (*)(uint8_t group, uint8_t code, intptr_t user);

// ---- Shared resources ----------------------------------------------------------------------
struct s_userinterface_resources {
    int32_t font_texture_a, font_texture_b, skin;
    int32_t fonts[4];
    bool skin_first; // the skin shows texture entry 3 (else 4)
};
// Palette, font textures and fonts, and the skin chosen by the options.
void userinterface_init();
void userinterface_shutdown();
const s_userinterface_resources& userinterface_resources();
int32_t userinterface_skin();
// Exchanges the skin picture at run time (first: texture entry 3, else 4).
void userinterface_change_skin(bool first);
// The player's choice of skin (the options menu): which 1, v 0 the skin from texture entry 3, v 1 from
// entry 4, at once and in the options file; any other which does nothing.
void ui_set_skin(int32_t which, uint8_t v);
// The control group and animation key the following creates register in (set by the screen
// that builds its elements).
void userinterface_set_owner(int32_t group, int32_t key, uint8_t layer = CONTROL_LAYER_TOP);
// Width of a text in a font.
int32_t userinterface_text_width(int32_t font, const char* text);

// ---- Element header ------------------------------------------------------------------------
struct s_userinterface_header {
    uint8_t visible = 0;
    s_drawable parts;
    uint8_t layer = 3;
    uint8_t kind = 0;
    ui_proc proc = nullptr;
    intptr_t user = 0;
    void* parent = nullptr;
    int32_t tag = 0;
    void* self = nullptr; // the kind's record this header heads, set by its create
};

// Operations of every kind, through the element's header: they switch on its kind.
// Show and hide set the visible flag and (de)activate the element's input regions; draw queues the
// parts of a visible element; free releases its text objects, parts and regions.
void userinterface_show(s_userinterface_header& e);
void userinterface_hide(s_userinterface_header& e);
void userinterface_draw(s_userinterface_header& e);
void userinterface_free(s_userinterface_header& e);

// Animations on an element's parts; the end comes to the owner as described above.
void userinterface_fade(s_userinterface_header& e, bool animated, uint8_t from, uint8_t to, int32_t step);
void userinterface_move_animated(s_userinterface_header& e, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 int32_t width, int32_t height, int32_t speed);
void userinterface_blink(s_userinterface_header& e, uint32_t rgb, int32_t step);

// ---- 101 backdrop --------------------------------------------------------------------------
struct c_userinterface_backdrop {
    s_userinterface_header h;
};
void userinterface_backdrop_create(c_userinterface_backdrop& e, int32_t texture1, int32_t texture2);

// ---- 102 text label ------------------------------------------------------------------------
struct c_userinterface_label {
    s_userinterface_header h;
    int32_t x, y, width, height;
    int32_t font;
};
void userinterface_label_create(c_userinterface_label& e, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t font);
void userinterface_label_set_text(c_userinterface_label& e, const std::string& text);
void userinterface_label_set_colour(c_userinterface_label& e, uint32_t rgb);
void userinterface_label_move(c_userinterface_label& e, int32_t x, int32_t y);
const std::string& userinterface_label_text(const c_userinterface_label& e);

// ---- 103 image button ----------------------------------------------------------------------
struct c_userinterface_imagebutton {
    s_userinterface_header h;
    int32_t x, y, width, height;
    int32_t texture;
    int32_t u[3], v[3]; // normal, hover, pressed
    int32_t state;
    bool enabled;
    s_control_ref control;
};
void userinterface_imagebutton_create(c_userinterface_imagebutton& e, int32_t x, int32_t y, int32_t width,
                                      int32_t height, int32_t texture, int32_t nu, int32_t nv, int32_t hu,
                                      int32_t hv, int32_t pu, int32_t pv, ui_proc proc, intptr_t user);
// The same with a button of the skin (its size and three regions).
void userinterface_imagebutton_create_skin(c_userinterface_imagebutton& e, int32_t x, int32_t y,
                                           const s_skin_button& button, ui_proc proc, intptr_t user);
void userinterface_imagebutton_set_enabled(c_userinterface_imagebutton& e, bool enabled);
// Shows state 0 normal, 1 hover or 2 pressed without input (the gallery, tutorials).
void userinterface_imagebutton_set_state(c_userinterface_imagebutton& e, int32_t state);
void userinterface_imagebutton_move(c_userinterface_imagebutton& e, int32_t x, int32_t y);

// ---- 104 text button -----------------------------------------------------------------------
enum { UI_COLOUR_NORMAL = 0, UI_COLOUR_HOVER = 1, UI_COLOUR_PRESSED = 2, UI_COLOUR_DISABLED = 3 };
struct c_userinterface_textbutton {
    s_userinterface_header h;
    int32_t x, y, width, height;
    int32_t font;
    uint32_t colours[4];
    int32_t state;
    bool enabled;
    uint8_t alpha;
    s_control_ref control;
};
void userinterface_textbutton_create(c_userinterface_textbutton& e, const std::string& text, int32_t x,
                                     int32_t y, int32_t font, uint32_t normal, uint32_t hover,
                                     uint32_t pressed, uint32_t disabled, ui_proc proc, intptr_t user);
void userinterface_textbutton_set_enabled(c_userinterface_textbutton& e, bool enabled);
// Shows one of the four colours (UI_COLOUR_*) without input.
void userinterface_textbutton_set_state(c_userinterface_textbutton& e, int32_t which);
void userinterface_textbutton_set_text(c_userinterface_textbutton& e, const std::string& text);
void userinterface_textbutton_move(c_userinterface_textbutton& e, int32_t x, int32_t y);
void userinterface_textbutton_set_alpha(c_userinterface_textbutton& e, uint8_t alpha);

// ---- 105 edit box --------------------------------------------------------------------------
struct c_userinterface_editbox {
    s_userinterface_header h;
    int32_t x, y, width, height;
    int32_t font;
    int32_t margin; // reserved at the right edge when the text scrolls
    bool masked;
    s_control_ref edit;
    s_control_ref region;
};
// The background is the width x height skin piece at (u, v).
void userinterface_editbox_create(c_userinterface_editbox& e, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t u, int32_t v, int32_t font, int32_t max_length,
                                  bool masked, int32_t margin, ui_proc proc, intptr_t user);
void userinterface_editbox_set_text(c_userinterface_editbox& e, const std::string& text);
const std::string& userinterface_editbox_text(const c_userinterface_editbox& e);
void userinterface_editbox_focus(c_userinterface_editbox& e);
// Redoes the shown text from the field (after any change of text or caret).
void userinterface_editbox_refresh(c_userinterface_editbox& e);
const std::string& userinterface_editbox_shown(const c_userinterface_editbox& e);

// ---- 106 screen image / 107 image ----------------------------------------------------------
struct c_userinterface_image {
    s_userinterface_header h;
    int32_t x, y, width, height;
};
void userinterface_screenimage_create(c_userinterface_image& e, int32_t texture, int32_t u, int32_t v,
                                      int32_t texture_size = 512);
void userinterface_image_create(c_userinterface_image& e, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t texture, int32_t u, int32_t v, int32_t texture_size = 512,
                                uint8_t blend = 1);
void userinterface_image_set_source(c_userinterface_image& e, int32_t u, int32_t v,
                                    int32_t texture_size = 512);
void userinterface_image_move(c_userinterface_image& e, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- 108 layer set -------------------------------------------------------------------------
struct c_userinterface_simplelayerset {
    s_userinterface_header h;
    std::vector<std::unique_ptr<c_userinterface_image>> images;
};
void userinterface_layerset_create(c_userinterface_simplelayerset& e);
c_userinterface_image& userinterface_layerset_add(c_userinterface_simplelayerset& e, int32_t x, int32_t y,
                                                  int32_t width, int32_t height, int32_t texture, int32_t u,
                                                  int32_t v, int32_t texture_size = 512, uint8_t blend = 1);

// ---- 109 animated image --------------------------------------------------------------------
struct c_userinterface_animimage {
    s_userinterface_header h;
    int32_t x, y, width, height;
    int32_t id, slot;
    int32_t delay, repeat_count;
    bool loop, playing;
    int32_t frame, steps, repeats;
};
void userinterface_animimage_create(c_userinterface_animimage& e, int32_t id, int32_t x, int32_t y,
                                    int32_t width, int32_t height, int32_t texture, int32_t delay,
                                    int32_t repeat_count, bool loop, ui_proc proc, intptr_t user);
void userinterface_animimage_restart(c_userinterface_animimage& e);
void userinterface_animimage_set_frame(c_userinterface_animimage& e, int32_t frame);
void userinterface_animimage_move(c_userinterface_animimage& e, int32_t x, int32_t y);

// ---- 110 gauge -----------------------------------------------------------------------------
struct c_userinterface_gauge {
    s_userinterface_header h;
    int32_t x, y;
    uint8_t style;
    double percent;
    bool full;
};
void userinterface_gauge_create(c_userinterface_gauge& e, int32_t x, int32_t y, uint8_t style);
void userinterface_gauge_set(c_userinterface_gauge& e, double done, double total);
int32_t userinterface_gauge_fill_width(const c_userinterface_gauge& e);

// ---- 111 window frame ----------------------------------------------------------------------
enum : uint8_t { UI_FRAME_BUBBLE = 0, UI_FRAME_TITLED = 1, UI_FRAME_PANEL = 2, UI_FRAME_INSET = 3 };
struct c_userinterface_frame {
    s_userinterface_header h; // parts: the title text
    int32_t x, y, width, height;
    int32_t corner_w, corner_h, side_w, side_tile_h, edge_tile_w, edge_h, fill_w, fill_h;
    uint8_t alpha;
    uint8_t look;
    bool body, title_bar;
    int32_t tail_look, tail_offset;
    std::vector<s_graphic_sprite> pieces; // rebuilt when the geometry changes
    int32_t object;                       // running animation, -1 none
};
void userinterface_frame_create(c_userinterface_frame& e, uint8_t look, int32_t x, int32_t y, int32_t width,
                                int32_t height, const std::string& title = "", bool body = true,
                                bool title_bar = false);
void userinterface_frame_set_title(c_userinterface_frame& e, const std::string& title);
void userinterface_frame_set_tail(c_userinterface_frame& e, int32_t look, int32_t offset);
void userinterface_frame_set_alpha(c_userinterface_frame& e, uint8_t alpha);
void userinterface_frame_move(c_userinterface_frame& e, bool animated, int32_t x, int32_t y,
                              int32_t speed = 25);
// Anchor 0 keeps the top-left corner, 1 the bottom edge, 2 the right edge, 3 the bottom-right.
void userinterface_frame_resize(c_userinterface_frame& e, bool animated, int32_t width, int32_t height,
                                int32_t anchor, int32_t speed = 25);
void userinterface_frame_fade(c_userinterface_frame& e, bool animated, uint8_t from, uint8_t to,
                              int32_t step);

// ---- 112 separator / 113 three-state picture ------------------------------------------------
struct c_userinterface_separator {
    s_userinterface_header h;
    int32_t x, y, width;
};
void userinterface_separator_create(c_userinterface_separator& e, int32_t x, int32_t y, int32_t width);

struct c_userinterface_tristate {
    s_userinterface_header h;
    int32_t x, y;
    int32_t state;
};
void userinterface_tristate_create(c_userinterface_tristate& e, int32_t x, int32_t y);
void userinterface_tristate_set(c_userinterface_tristate& e, int32_t state);

// ---- 114 scroll bar ------------------------------------------------------------------------
struct c_userinterface_scrollbar {
    s_userinterface_header h; // parts: track, thumb
    int32_t x, y, height;
    double position;
    bool dragging;
    int32_t drag_dy;
    c_userinterface_imagebutton up, down;
    s_control_ref track;
};
void userinterface_scrollbar_create(c_userinterface_scrollbar& e, int32_t x, int32_t y, int32_t height,
                                    ui_proc proc, intptr_t user);
void userinterface_scrollbar_set(c_userinterface_scrollbar& e, double position);
void userinterface_scrollbar_set_enabled(c_userinterface_scrollbar& e, bool enabled);
int32_t userinterface_scrollbar_thumb_y(const c_userinterface_scrollbar& e);

// ---- The scroll window of chat panes and lists -------------------------------------------------
// The part of a growing array of lines or items that a pane shows: `shown` at a time from `first`.
// Scrolling keeps the window inside the array, so the lowest view shows the newest entries; the
// position handed to a scroll bar is first / (count - shown), 0 when everything is shown.
struct s_userinterface_scrollwindow {
    int32_t first;
    int32_t shown;
};

// ---- 115 chat pane -------------------------------------------------------------------------
struct s_userinterface_chatline {
    std::string text;
    uint32_t colour;
};
struct c_userinterface_chat {
    s_userinterface_header h; // parts: the visible lines
    uint8_t redraw;
    int32_t x, y, width, height;
    s_userinterface_scrollwindow view; // view.shown: the visible lines
    int32_t newest;
    int32_t wrap_margin;
    std::vector<s_userinterface_chatline> lines;
};
void userinterface_chat_create(c_userinterface_chat& e, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint8_t lines);
uint32_t userinterface_chat_colour(uint8_t colour_kind);
// Adds a message stamped with the local time; true when the pane holds more lines than it shows.
bool userinterface_chat_add(c_userinterface_chat& e, const std::string& message, uint8_t colour_kind);
// Adds an already stamped text (the message with its prefix), cut into chat lines by
// userinterface_chat_wrap.
bool userinterface_chat_add_text(c_userinterface_chat& e, const std::string& text, uint32_t colour);
// The chat lines a text becomes in a pane `width` pixels wide: the whole text trimmed when it fits;
// else its words (cut at every blank, so runs of blanks are kept between words) refilled into lines
// no wider than the width less the wrap margin; a word wider than that keeps a line of its own.
std::vector<std::string> userinterface_chat_wrap(const std::string& text, int32_t width, int32_t wrap_margin);
double userinterface_chat_scroll_up(c_userinterface_chat& e);
double userinterface_chat_scroll_down(c_userinterface_chat& e);
double userinterface_chat_scroll_to(c_userinterface_chat& e, double fraction);
void userinterface_chat_clear(c_userinterface_chat& e);

// ---- 116 list ------------------------------------------------------------------------------
// Row callback: (group, code, row, user, row sprite, row text, row text object, item value);
// the sprite and text are given with UI_EVENT_LIST_DRAW_ROW only.
using ui_list_proc = void (*)(uint8_t group, uint8_t code, int32_t row, intptr_t user,
                              s_graphic_sprite* sprite, s_text_record* text, int32_t handle, int32_t item);
struct c_userinterface_list;
struct s_userinterface_listrow {
    c_userinterface_list* list;
    int32_t row;
};
struct c_userinterface_list {
    s_userinterface_header h; // parts: per row a sprite and a text, then the highlight
    uint8_t redraw;
    int32_t x, y, width, height;
    int32_t selected, hovered;
    s_userinterface_scrollwindow view; // view.shown: the rows (at most 255)
    int32_t last;
    std::vector<s_userinterface_listrow> row_refs;
    std::vector<int32_t> items;
    std::vector<s_control_ref> regions;
    ui_list_proc row_proc;
};
void userinterface_list_create(c_userinterface_list& e, int32_t x, int32_t y, int32_t width, uint8_t rows,
                               uint32_t highlight, ui_list_proc proc, intptr_t user);
bool userinterface_list_add(c_userinterface_list& e, int32_t item);
void userinterface_list_clear(c_userinterface_list& e);
int32_t userinterface_list_selected_item(const c_userinterface_list& e); // index, -1 none
double userinterface_list_scroll_up(c_userinterface_list& e);
double userinterface_list_scroll_down(c_userinterface_list& e);
double userinterface_list_scroll_to(c_userinterface_list& e, double fraction);

// ---- 117 menu ------------------------------------------------------------------------------
// The item callback receives (0, code, item position, user).
using ui_menu_proc = void (*)(uint8_t group, uint8_t code, int32_t position, intptr_t user);
struct c_userinterface_menu;
struct s_userinterface_menuitem {
    int32_t icon_texture, icon_texture_size;
    c_userinterface_textbutton button;
    c_userinterface_menu* menu;
    int32_t position;
    uint8_t has_icon;
    int32_t icon_u, icon_v, icon_w, icon_h;
    s_graphic_sprite icon;
};
struct c_userinterface_menu {
    s_userinterface_header h;
    int32_t x, y, width, height;
    uint8_t max_items, count;
    int32_t spacing;
    std::unique_ptr<s_userinterface_menuitem[]> items; // fixed slots: their controls hold their address
    std::vector<uint8_t> shown;
    uint8_t item_layer;
    int32_t laid_x, laid_y;
    uint8_t alpha;
    ui_menu_proc item_proc;
    bool dirty;
};
void userinterface_menu_create(c_userinterface_menu& e, int32_t x, int32_t y, uint8_t max_items,
                               int32_t spacing, uint8_t item_layer, ui_menu_proc proc, intptr_t user);
// Returns the item position, -1 when every slot is taken.
int32_t userinterface_menu_add(c_userinterface_menu& e, const std::string& text, int32_t font,
                               uint32_t normal, uint32_t hover, uint32_t pressed, uint32_t disabled,
                               int32_t icon_texture = -1, int32_t icon_texture_size = 512, int32_t icon_u = 0,
                               int32_t icon_v = 0, int32_t icon_w = 18, int32_t icon_h = 18);
void userinterface_menu_show_item(c_userinterface_menu& e, int32_t position, bool shown);
void userinterface_menu_enable_item(c_userinterface_menu& e, int32_t position, bool enabled);
void userinterface_menu_enable_all(c_userinterface_menu& e, bool enabled);
void userinterface_menu_set_text(c_userinterface_menu& e, int32_t position, const std::string& text);
void userinterface_menu_set_layer(c_userinterface_menu& e, uint8_t layer);
void userinterface_menu_set_alpha(c_userinterface_menu& e, uint8_t alpha);
void userinterface_menu_move(c_userinterface_menu& e, int32_t x, int32_t y);
void userinterface_menu_size(const c_userinterface_menu& e, int32_t& width, int32_t& height);

// ---- 118 card grid -------------------------------------------------------------------------
struct c_userinterface_cardsgrid;
struct s_userinterface_gridcell {
    std::vector<int32_t> copies;
    c_userinterface_cardsgrid* grid;
    int32_t number; // 1-100
    int32_t dx, dy;
    int32_t count;
    s_graphic_sprite sprite;
    s_graphic_sprite digits[3];
    uint8_t digit_count;
    s_control_ref region;
};
// Cell callback: (group, code, cell number, user, copy count).
using ui_grid_proc = void (*)(uint8_t group, uint8_t code, int32_t cell, intptr_t user, int32_t count);
struct c_userinterface_cardsgrid {
    s_userinterface_header h; // parts: the hover frame
    int32_t x, y, width, height;
    uint8_t layout;
    std::unique_ptr<s_userinterface_gridcell[]> cells; // 100, fixed
    int32_t total_copies, types_owned;
    int32_t blink;   // hover-frame animation object
    int32_t hovered; // cell number, 0 none
    ui_grid_proc cell_proc;
};
void userinterface_cardsgrid_create(c_userinterface_cardsgrid& e, int32_t x, int32_t y, ui_grid_proc proc,
                                    intptr_t user);
// The cell's picture: a 28x28 piece of the skin.
void userinterface_cardsgrid_set_cell(c_userinterface_cardsgrid& e, int32_t cell, int32_t u, int32_t v);
void userinterface_cardsgrid_add_copy(c_userinterface_cardsgrid& e, int32_t cell, int32_t value);
// Takes the n-th copy (from 0) out of a cell, keeping the others in order; returns its value, or -1
// when the cell has no n-th copy.
int32_t userinterface_cardsgrid_remove_copy(c_userinterface_cardsgrid& e, int32_t cell, int32_t n);
void userinterface_cardsgrid_clear(c_userinterface_cardsgrid& e);

// ---- Screens ---------------------------------------------------------------------------------
// A screen (a scene, a view, a dialog) keeps its elements in draw order, each with the group it is
// shown with: group 0 is shown whenever the screen is, any other group only while it is shown too
// (a page, a dialog, a box that comes and goes; a screen that hides one element on its own puts it
// in a group of its own). Between the widgets, a screen may draw things of its own (a board, a
// dialog with its own draw routine) through drawing procs placed in the same order.
using ui_draw_proc = void (*)(intptr_t user);
struct s_userinterface_element {
    s_userinterface_header* widget; // null for a drawing proc
    ui_draw_proc draw;
    intptr_t user;
    int32_t group;
};
struct s_userinterface_screen {
    std::vector<s_userinterface_element> elements; // draw order
    std::vector<uint8_t> groups_shown;             // by group number; group 0 is always shown
    bool shown = false;
};
void userinterface_screen_init(s_userinterface_screen& s);
// Appends a created element (its header) or a drawing proc in draw order.
void userinterface_screen_add(s_userinterface_screen& s, s_userinterface_header& element, int32_t group = 0);
void userinterface_screen_add_drawing(s_userinterface_screen& s, ui_draw_proc draw, intptr_t user,
                                      int32_t group = 0);
// Shows the elements of group 0 and of the shown groups; hide hides every element.
void userinterface_screen_show(s_userinterface_screen& s);
void userinterface_screen_hide(s_userinterface_screen& s);
// Shows or hides one group (its elements at once while the screen is shown).
void userinterface_screen_show_group(s_userinterface_screen& s, int32_t group, bool shown);
bool userinterface_screen_group_shown(const s_userinterface_screen& s, int32_t group);
// Draws the shown elements and drawing procs in order; nothing while the screen is hidden.
void userinterface_screen_draw(s_userinterface_screen& s);
// Frees every element and forgets them all; the screen can be filled again.
void userinterface_screen_free(s_userinterface_screen& s);
