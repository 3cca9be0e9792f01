// Skin layout: where every piece of the interface skin lies. The skin is a 512x512 picture (texture
// entries 3 "normal" and 4 "classique", the pieces at the same places in both); places are skin
// pixels. tools/contentgen/art_skin.cpp draws the pieces at these places and the client's widgets
// (client/ui/) show them from here, so the two cannot drift apart; content/skin.md describes them.
// A new piece needs a free place: the content tests check that no two pieces overlap.
#pragma once

#include <cstdint>

struct s_skin_point {
    int32_t x, y;
};
struct s_skin_rect {
    int32_t x, y, w, h;
};
// A button drawn in three states of one size: normal, hover, pressed.
struct s_skin_button {
    int32_t w, h;
    s_skin_point normal, hover, pressed;
};
// A window-frame look: corners and edges b thick, edge and fill tiles SKIN_TILE long.
struct s_skin_frame {
    int32_t b;
    s_skin_point tl, tr, bl, br, top, bottom, left, right, fill;
};

constexpr int32_t SKIN_SIZE = 512;
constexpr int32_t SKIN_TILE = 68;

// [SECTION] Window frames -------------------------------------------------------------------------

constexpr s_skin_frame SKIN_FRAME_BUBBLE = {18,       {2, 89},   {22, 89}, {2, 109},  {22, 109},
                                            {43, 89}, {43, 109}, {2, 130}, {22, 130}, {114, 89}};
constexpr s_skin_frame SKIN_FRAME_TITLED = {23,        {2, 201},  {27, 201}, {2, 226},  {27, 226},
                                            {53, 201}, {53, 226}, {2, 252},  {27, 252}, {53, 252}};
// The panel shares the titled window's fill.
constexpr s_skin_frame SKIN_FRAME_PANEL = {18,        {2, 338},  {22, 338}, {2, 358},  {22, 358},
                                           {43, 338}, {43, 358}, {2, 379},  {22, 379}, {53, 252}};
constexpr s_skin_frame SKIN_FRAME_INSET = {21,         {442, 305}, {465, 305}, {442, 328}, {465, 328},
                                           {442, 352}, {442, 375}, {442, 399}, {465, 399}, {371, 305}};

// Bubble extras: the title tab and the tails (below-left, below-right, above-left, above-right).
constexpr s_skin_rect SKIN_BUBBLE_TAB = {86, 130, 23, 8};
constexpr int32_t SKIN_BUBBLE_TAIL_SIZE = 19;
constexpr s_skin_point SKIN_BUBBLE_TAILS[4] = {{43, 130}, {64, 130}, {43, 151}, {64, 151}};
// Panel title bar, 12 high: left end, middle tile, right end.
constexpr s_skin_rect SKIN_TITLEBAR_LEFT = {2, 323, 18, 12};
constexpr s_skin_rect SKIN_TITLEBAR_MIDDLE = {22, 323, SKIN_TILE, 12};
constexpr s_skin_rect SKIN_TITLEBAR_RIGHT = {92, 323, 18, 12};

// [SECTION] Buttons and controls -------------------------------------------------------------------

// Push buttons 70x25 with their labels drawn in: "OK", "Accepter", "Annuler", "Envoyer".
constexpr s_skin_button SKIN_BUTTON_OK = {70, 25, {124, 201}, {124, 228}, {124, 255}};
constexpr s_skin_button SKIN_BUTTON_ACCEPT = {70, 25, {197, 201}, {197, 228}, {197, 255}};
constexpr s_skin_button SKIN_BUTTON_REFUSE = {70, 25, {270, 201}, {270, 228}, {270, 255}};
constexpr s_skin_button SKIN_BUTTON_SEND = {70, 25, {343, 201}, {343, 228}, {343, 255}};
// Big button and tab slot 99x25; the selected tab shows SKIN_TAB_SELECTED, or `pressed` when
// pointed at.
constexpr s_skin_button SKIN_BUTTON_BIG = {99, 25, {124, 305}, {124, 332}, {124, 359}};
constexpr s_skin_rect SKIN_TAB_SELECTED = {124, 386, 99, 25};
constexpr s_skin_button SKIN_TAB_LEFT = {24, 25, {226, 305}, {226, 332}, {226, 359}};
constexpr s_skin_button SKIN_TAB_RIGHT = {24, 25, {253, 305}, {253, 332}, {253, 359}};
constexpr s_skin_rect SKIN_TAB_MORE = {226, 387, 29, 21};
// Tab icons 15x14: a private conversation, then the channel kinds 1-5 (general, actions, admin,
// alliance, animation).
constexpr s_skin_rect SKIN_TAB_ICON_PRIVATE = {280, 305, 15, 14};
constexpr s_skin_rect skin_tab_icon(int32_t kind) {
    return {280, 321 + 16 * (kind - 1), 15, 14};
}
constexpr s_skin_button SKIN_CLOSE_BOX = {13, 13, {118, 159}, {131, 159}, {144, 159}};
constexpr s_skin_button SKIN_SCROLL_UP = {20, 22, {416, 201}, {416, 225}, {416, 249}};
constexpr s_skin_button SKIN_SCROLL_DOWN = {20, 22, {439, 201}, {439, 225}, {439, 249}};
constexpr s_skin_rect SKIN_SCROLL_THUMB = {462, 201, 20, 20};
constexpr s_skin_rect SKIN_SCROLL_THUMB_HELD = {462, 245, 20, 20};
constexpr s_skin_rect SKIN_SCROLL_TRACK = {485, 201, 2, 10};
// Edit fields (light, written in grey): the chat line and the form field.
constexpr s_skin_rect SKIN_FIELD_CHAT = {124, 283, 339, 19};
constexpr s_skin_rect SKIN_FIELD_FORM = {213, 48, 230, 24};
constexpr s_skin_button SKIN_LOBBY_BUTTON = {28, 23, {403, 20}, {431, 20}, {459, 20}};
// Popup menu icons 18x18, k = 1 cards, 2 chat, 3 information, 4 exchange, 5 cross, 6 star, 7 gear,
// 8 moon (away).
constexpr int32_t SKIN_POPUP_ICONS = 8;
constexpr s_skin_rect skin_popup_icon(int32_t k) {
    return {352 + 18 * (k - 1), 1, 18, 18};
}

// [SECTION] Gauges, separators, pictures ------------------------------------------------------------

constexpr s_skin_rect SKIN_GAUGE_FRAME = {212, 74, 226, 15};      // style 0; fill area 210x7 at (+8, +4)
constexpr s_skin_rect SKIN_GAUGE_FRAME_SMALL = {1, 496, 128, 15}; // styles 1-2; fill area 112x7
constexpr s_skin_rect SKIN_GAUGE_FILL = {440, 75, 2, 7};          // style 0, style 2 below full
constexpr s_skin_rect SKIN_GAUGE_FILL_ALT = {444, 75, 2, 7};      // style 1
constexpr s_skin_rect SKIN_GAUGE_FILL_FULL = {448, 75, 2, 7};     // style 2 when full
constexpr s_skin_rect SKIN_GAUGE_ICON_STAR = {118, 173, 16, 15};  // style 1
constexpr s_skin_rect SKIN_GAUGE_ICON_RUNE = {134, 173, 16, 15};  // style 2
constexpr s_skin_rect SKIN_SEPARATOR_END = {43, 192, 3, 3};
constexpr s_skin_rect SKIN_SEPARATOR_BODY = {48, 192, 32, 3};
// Three-state pictures 100x100, i = 0 empty slot, 1 default avatar, 2 chosen.
constexpr s_skin_rect skin_tristate(int32_t i) {
    return {185 + 102 * i, 91, 100, 100};
}
// Player row marks 16x16, i = 0 no value, 1 access 3 (crown), 2 access 2 (shield), 3 access 1 (star).
constexpr s_skin_rect skin_row_mark(int32_t i) {
    return {43 + 19 * i, 173, 16, 16};
}
constexpr s_skin_rect SKIN_MENU_MARKER = {85, 140, 26, 30};

// [SECTION] Lobby, cards, skills --------------------------------------------------------------------

constexpr s_skin_rect SKIN_TABLE_FULL = {452, 47, 44, 17};    // "PLEIN"
constexpr s_skin_rect SKIN_TABLE_PLAYING = {452, 64, 55, 17}; // "EN JEU"
constexpr s_skin_rect SKIN_LOCK_OPEN = {465, 281, 19, 22};
constexpr s_skin_rect SKIN_LOCK_CLOSED = {484, 281, 19, 22};
constexpr s_skin_rect SKIN_TEAM_MARK = {95, 479, 23, 16};
// Room team badges 36x38, teams 1 and 2: the seat's badge and the room's team buttons.
constexpr s_skin_rect SKIN_TEAM_BADGES[2] = {{394, 397, 36, 38}, {394, 435, 36, 38}};
// Table numbers 1 to 8.
constexpr s_skin_rect SKIN_TABLE_NUMBERS[8] = {{488, 304, 22, 34}, {484, 246, 21, 34}, {91, 378, 31, 33},
                                               {61, 378, 29, 34},  {57, 413, 34, 34},  {95, 444, 27, 34},
                                               {63, 448, 31, 34},  {489, 211, 22, 34}};
// Card grid: copy-count digits 9x11, the hover frame, cells 28x28 of category c (0-7) with one copy
// or several.
constexpr s_skin_rect skin_grid_digit(int32_t d) {
    return {257 + 9 * d, 401, 9, 11};
}
constexpr s_skin_rect SKIN_GRID_HOVER = {93, 414, 28, 28};
constexpr s_skin_rect skin_grid_cell(int32_t category, bool several) {
    return {124 + 30 * category, several ? 444 : 414, 28, 28};
}
constexpr s_skin_rect SKIN_CARD_INFO_MARK = {348, 386, 21, 20};
// Skill icons 24x21: learned passive and active (also notice icons 1 and 2), not learned, not owned.
constexpr s_skin_rect SKIN_SKILL_PASSIVE = {389, 375, 24, 21};
constexpr s_skin_rect SKIN_SKILL_ACTIVE = {413, 375, 24, 21};
constexpr s_skin_rect SKIN_SKILL_PASSIVE_LOCKED = {38, 449, 24, 21};
constexpr s_skin_rect SKIN_SKILL_ACTIVE_LOCKED = {38, 470, 24, 21};
constexpr s_skin_rect SKIN_SKILL_NOT_OWNED = {478, 469, 24, 21};
// Notice icons 1 to 4 (1 and 2 are the skill icons).
constexpr s_skin_rect SKIN_NOTICE_ICONS[4] = {
    SKIN_SKILL_PASSIVE, SKIN_SKILL_ACTIVE, {488, 398, 23, 25}, {488, 423, 23, 25}};
