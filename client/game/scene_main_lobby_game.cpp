// Scene_Main_Lobby_Game: the match view (see scene_main_lobby_game.h). The packet handler cuts each
// server message into queued events with waits between them; match_queue_step plays one entry a frame and
// stops while a flip, a push or a battle count runs, or for a one-frame pause after the events the player
// must see; the opening (board fade-in, falling blocks, the draw of the starting player) holds the queue
// until the first turn has begun.
#include "client/game/scene_main_lobby_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_end.h"
#include "client/game/scene_main_lobby_select.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/objects.h"
#include "common/base/timer.h"
#include "common/wire/frame.h"

namespace {

// [SECTION] Module state and places -------------------------------------------------------------

s_match_state s_game;

constexpr int32_t G = LOBBY_MATCH_GROUP;
constexpr int32_t SHEET_SIZE = 512;
constexpr int32_t BOARD_X = 182, BOARD_Y = 30;
constexpr int32_t HAND_X = 558, HAND_Y = 31, HAND_PITCH = 83, HAND_CARD_W = 68, HAND_CARD_H = 82;
constexpr int32_t MARKER_W = 70, MARKER_H = 45, MARKER_ANIMATION = 1001, MARKER_DELAY = 4;
constexpr int32_t MARKER_HAND_X = 505, MARKER_HAND_Y = 30, MARKER_CELL_DX = 53, MARKER_CELL_DY = 1;
constexpr int32_t MARKER_PANEL_X = -25, MARKER_PANEL_Y = 118;
constexpr int32_t OPPONENT_X = 22, OPPONENT_Y = 100, OPPONENT_PITCH = 84;
constexpr int32_t SCORE_X = 55, SCORE_Y = 372;
constexpr int32_t TIMER_X = 354, TIMER_Y = 455;
constexpr uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000;
// The starter: five 100x100 pictures on game sheet 1 (a neutral token, then the four colours) that
// turn round the colours before stopping on the starting player's.
constexpr int32_t STARTER_X = 302, STARTER_Y = 183, STARTER_SIZE = 100, STARTER_U = 1, STARTER_V = 355;
constexpr int32_t STARTER_PITCH = 101, STARTER_DELAY = 3, STARTER_ROUNDS = 3;
constexpr s_rect BLOCK_PICTURE = {173, 224, 85, 103};
constexpr int32_t FALL_DX = 42, FALL_DY = 51, FALL_SPEED = 65;
constexpr int32_t GLIDE_TURN = 50, GLIDE_POINT = 80;
constexpr uint8_t TAG_FIRST_TURN = 2, TAG_PLAIN = 1;

enum : int32_t {
    SFX_POINT = 16,
    SFX_CHOOSE = 17,
    SFX_CANCEL = 18,
    SFX_DRAW = 22,
    SFX_BLOCK = 23,
    SFX_YOUR_TURN = 35,
};

// Events of the queue.
enum : int32_t {
    EV_BLOCKS_DONE = 0,
    EV_STARTER = 1,
    EV_FIRST_MARKER = 2,
    EV_TURN = 100,
    EV_PLACED = 200,
    EV_SCORES = 300,
    EV_CAPTURE = 400,
    EV_BATTLE = 500,
    EV_CLASH = 501,
    EV_COUNT = 502,
    EV_FLIP_LOSER = 503,
    EV_HIDE_NUMBERS = 504,
    EV_TARGET = 510,
    EV_STATS_EFFECT = 520,
    EV_STATS = 521,
    EV_BLINK = 600,
    EV_COMBO = 601,
    EV_HIDE_COMBO = 602,
    EV_RESULT = 700,
    EV_CLOSE = 701,
};
constexpr int32_t FRAME_PAUSE_CODES[] = {200, 500, 501, 504, 520, 521, 600, 602, 700, 701};

// What a paused queue waits for from the board.
enum : uint8_t { AWAIT_NONE = 0, AWAIT_TURNED = 1, AWAIT_COUNTED = 2 };

int64_t now_seconds() {
    return int64_t(timer_seconds());
}

// [SECTION] Packet bytes ------------------------------------------------------------------------

struct s_reader {
    std::span<const uint8_t> p;
    uint8_t b(uint32_t offset) const { return uint8_t(wire_read(p, offset, 1)); }
    uint32_t l(uint32_t offset) const { return wire_read(p, offset, 4); }
    // Four bytes in one event parameter.
    int32_t pack(uint32_t offset) const {
        return int32_t(uint32_t(b(offset)) | uint32_t(b(offset + 1)) << 8 | uint32_t(b(offset + 2)) << 16 |
                       uint32_t(b(offset + 3)) << 24);
    }
};

uint8_t unpack(int32_t packed, int32_t i) {
    return uint8_t(uint32_t(packed) >> (8 * i));
}

// Eight bytes from two packed parameters.
void unpack8(int32_t low, int32_t high, uint8_t out[8]) {
    for (int32_t i = 0; i < 4; i++) {
        out[i] = unpack(low, i);
        out[4 + i] = unpack(high, i);
    }
}

// [SECTION] Seats and colours ---------------------------------------------------------------------

const s_pinfos_roomplayer* seat_record(uint8_t seat) {
    const int32_t i = pinfos_room_index(s_game.table);
    return i >= 0 && seat < 4 ? &pinfos_rooms[size_t(i)].seats[seat] : nullptr;
}

uint8_t seat_team(uint8_t seat) {
    const s_pinfos_roomplayer* p = seat_record(seat);
    return p ? p->team : 0;
}

uint8_t seat_colour(uint8_t seat) {
    const uint8_t team = seat_team(seat);
    return team > 0 ? uint8_t((team - 1) & 3) : uint8_t(seat & 3);
}

// The local player's seat is my_colour - 1; in team play his cards take his team's colour, as everyone
// else's do.
uint8_t own_colour() {
    return my_colour > 0 ? seat_colour(uint8_t((my_colour - 1) & 3)) : 0;
}

int32_t opponent_panel(uint8_t seat) {
    for (int32_t i = 0; i < MATCH_OPPONENTS; i++)
        if (s_game.opponents[i].shown && gameopponent_seat(s_game.opponents[i]) == seat) return i;
    return -1;
}

// [SECTION] Hand and marker -------------------------------------------------------------------------

bool in_hand(int32_t slot) {
    return slot >= 1 && slot <= MATCH_HAND && s_game.hand_ids[slot - 1] != -1;
}

int32_t first_in_hand() {
    for (int32_t s = 1; s <= MATCH_HAND; s++)
        if (in_hand(s)) return s;
    return 1;
}

// Rank (from 0) of a slot among the cards still in hand.
int32_t hand_rank(int32_t slot) {
    int32_t k = 0;
    for (int32_t s = 1; s < slot; s++)
        if (in_hand(s)) k++;
    return k;
}

void hand_layout() {
    for (int32_t s = 1; s <= MATCH_HAND; s++)
        if (in_hand(s))
            gamestuff_card_move(s_game.hand[s - 1], 0, HAND_X, HAND_Y + HAND_PITCH * hand_rank(s), 0, 0);
}

void hand_enable(bool enabled) {
    for (int32_t s = 1; s <= MATCH_HAND; s++)
        gamestuff_card_set_enabled(s_game.hand[s - 1], enabled && in_hand(s));
}

void hand_undim() {
    for (c_gamestuff_card& c : s_game.hand)
        gamestuff_card_set_dimmed(c, false);
}

void cell_corner(int32_t cell, int32_t& x, int32_t& y) {
    const bool big = s_game.board.board_type != GAMEBOARD_5X5;
    const int32_t w = big ? 4 : 5;
    x = BOARD_X + (big ? 87 : 70) * (cell % w);
    y = BOARD_Y + (big ? 105 : 84) * (cell / w);
}

void marker_place_hand(int32_t slot, int32_t& x, int32_t& y) {
    x = MARKER_HAND_X;
    y = MARKER_HAND_Y + HAND_PITCH * hand_rank(slot);
}

void marker_place_cell(int32_t cell, int32_t& x, int32_t& y) {
    cell_corner(cell, x, y);
    x -= MARKER_CELL_DX;
    y -= MARKER_CELL_DY;
}

void marker_place_seat(uint8_t seat, int32_t& x, int32_t& y) {
    const int32_t panel = opponent_panel(seat);
    if (panel < 0) {
        marker_place_hand(first_in_hand(), x, y);
        return;
    }
    x = MARKER_PANEL_X;
    y = MARKER_PANEL_Y + OPPONENT_PITCH * panel;
}

void begin_turn(uint8_t seat);
void marker_arrived(uint8_t tag);

// A glide cut short still arrives: the first turn must begin whatever stops the marker.
void marker_stop() {
    if (s_game.marker_move >= 0) object_free(s_game.marker_move);
    s_game.marker_move = -1;
    if (!s_game.first_turn_glide) return;
    s_game.first_turn_glide = false;
    marker_arrived(TAG_FIRST_TURN);
}

void marker_arrived(uint8_t tag) {
    if (tag != TAG_FIRST_TURN) return;
    s_game.first_turn_glide = false;
    begin_turn(s_game.starting_player);
    if (s_game.my_turn) window_flash();
    s_game.queue.paused = false;
}

void marker_proc(uint8_t, uint8_t code, intptr_t, uint8_t tag) {
    if (code != OBJECT_END) return;
    s_game.marker_move = -1;
    if (const s_object_params* p = object_current_params()) s_game.marker.x = p->x1, s_game.marker.y = p->y1;
    marker_arrived(tag);
}

void marker_show(bool shown) {
    shown ? userinterface_show(s_game.marker.h) : userinterface_hide(s_game.marker.h);
}

// At once, or gliding from where the marker stands; a glide with TAG_FIRST_TURN begins the first turn.
void marker_to(int32_t x, int32_t y, int32_t speed, uint8_t tag) {
    marker_stop();
    c_userinterface_animimage& m = s_game.marker;
    if (speed > 0) {
        const s_graphic_sprite& s = m.h.parts.parts[0].sprite;
        const int32_t x0 = int32_t(std::lround(sprite_x(s))), y0 = int32_t(std::lround(sprite_y(s)));
        s_game.marker_move =
            object_create_move(G, true, false, tag, &m.h.parts.parts, 0, int32_t(m.h.parts.parts.size()),
                               false, MARKER_W, MARKER_H, x0, y0, x, y, speed, marker_proc, 0);
        if (s_game.marker_move >= 0) {
            object_set_running(s_game.marker_move, true);
            s_game.first_turn_glide = tag == TAG_FIRST_TURN;
            return;
        }
    }
    userinterface_animimage_move(m, x, y);
    marker_arrived(tag);
}

// [SECTION] Requests ----------------------------------------------------------------------------------

void send_place(uint32_t id, uint8_t cell) {
    network_wfifohead(PACKET_MATCH_PLACE, WIRE_HEADER_SIZE + 5);
    network_wfifol(6, id);
    network_wfifob(10, cell);
    network_wfifoset(11);
}

void send_target(uint8_t cell) {
    network_wfifohead(PACKET_MATCH_TARGET, WIRE_HEADER_SIZE + 1);
    network_wfifob(6, cell);
    network_wfifoset(7);
}

// [SECTION] The player's moves ------------------------------------------------------------------------

int64_t clock_left() {
    return std::max<int64_t>(0, s_game.turn_deadline - now_seconds());
}

// The chosen hand card goes onto the cell and the server is told.
void place(uint8_t cell) {
    const int32_t slot = s_game.selected_slot;
    if (!in_hand(slot)) return;
    s_game.saved_seconds = s_game.timer_running ? clock_left() : 0;
    s_game.timer_running = false;
    s_game.placing = false;
    controls_set_enabled(s_game.cancel_area, false);
    const uint32_t id = uint32_t(s_game.hand_ids[slot - 1]);
    s_game.hand_ids[slot - 1] = -1;
    gamestuff_card_set_visible(s_game.hand[slot - 1], false);
    hand_enable(false);
    hand_layout();
    marker_stop();
    marker_show(false);
    hand_undim();
    cardpopup_show(s_game.popup, false);
    const int32_t copy = pinfos_card_index(id);
    if (copy >= 0) {
        const s_pinfos_card& c = pinfos_cards[size_t(copy)];
        bool arrows[8];
        for (int32_t i = 0; i < 8; i++)
            arrows[i] = c.arrows[i] != 0;
        gameboard_set_card(s_game.board, cell, c.card_number, own_colour(), c.stats, c.badge, arrows);
    } else {
        const uint8_t none[4] = {};
        const bool no_arrows[8] = {};
        gameboard_set_card(s_game.board, cell, 0, own_colour(), none, 0, no_arrows);
    }
    send_place(id, cell);
}

void answer_target(uint8_t cell) {
    s_game.target_pending = false;
    if (s_game.timer_running) s_game.saved_seconds = clock_left();
    s_game.timer_running = false;
    marker_stop();
    marker_show(false);
    cardpopup_show(s_game.popup, false);
    send_target(cell);
}

void choose_card(int32_t slot) {
    sound_play_effect(SFX_CHOOSE);
    s_game.placing = true;
    s_game.selected_slot = uint8_t(slot);
    s_game.marker_cell = 0;
    int32_t x, y;
    marker_place_cell(0, x, y);
    marker_to(x, y, GLIDE_POINT, TAG_PLAIN);
    gameboard_set_enabled(s_game.board, true);
    controls_set_enabled(s_game.cancel_area, true);
    for (int32_t s = 1; s <= MATCH_HAND; s++)
        gamestuff_card_set_dimmed(s_game.hand[s - 1], s != slot);
    hand_enable(false);
}

void cancel_choice() {
    if (!s_game.placing) return;
    sound_play_effect(SFX_CANCEL);
    s_game.placing = false;
    cardpopup_show(s_game.popup, false);
    gameboard_set_enabled(s_game.board, false);
    int32_t x, y;
    marker_place_hand(s_game.selected_slot, x, y);
    marker_to(x, y, GLIDE_POINT, TAG_PLAIN);
    controls_set_enabled(s_game.cancel_area, false);
    hand_enable(true);
    hand_undim();
}

// The clock ran out: the default target of an open prompt, else the first card in hand on a random
// empty cell.
void time_out() {
    if (s_game.target_pending) {
        s_game.auto_play = true;
        gameboard_end_choice(s_game.board);
        answer_target(s_game.default_target);
        return;
    }
    if (!s_game.my_turn) return;
    s_game.auto_play = true;
    hand_enable(false);
    s_game.selected_slot = uint8_t(first_in_hand());
    const uint8_t cell = gameboard_random_empty_cell(s_game.board);
    if (cell == GAMEBOARD_NO_CELL) return;
    gameboard_set_enabled(s_game.board, false);
    place(cell);
}

void clock_step() {
    if (!s_game.timer_running) return;
    int64_t left = s_game.turn_deadline - now_seconds();
    if (left > s_game.turn_seconds || left < 0) left = 0;
    const uint32_t colour = left > 0 && left < 5 ? RED : WHITE;
    if (colour != s_game.timer_colour) {
        s_game.timer_colour = colour;
        userinterface_label_set_colour(s_game.timer, colour);
    }
    userinterface_label_set_text(s_game.timer, "Temps restant : " + std::to_string(left) + " sec");
    if (left > 0) return;
    s_game.timer_running = false;
    time_out();
}

// [SECTION] Widgets' callbacks ------------------------------------------------------------------------

void hand_proc(uint8_t, uint8_t event, intptr_t user) {
    const int32_t slot = int32_t(user);
    if (!in_hand(slot)) return;
    if (event == GAMESTUFF_EVENT_ENTER && !s_game.placing && slot != s_game.selected_slot) {
        sound_play_effect(SFX_POINT);
        s_game.selected_slot = uint8_t(slot);
        int32_t x, y;
        marker_place_hand(slot, x, y);
        marker_to(x, y, GLIDE_POINT, TAG_PLAIN);
    } else if (event == GAMESTUFF_EVENT_CLICK && !s_game.placing) {
        choose_card(slot);
    }
}

void resume_after(uint8_t awaited) {
    if (s_game.await != awaited) return;
    s_game.await = AWAIT_NONE;
    s_game.queue.paused = false;
}

void next_block();

void board_proc(uint8_t, uint8_t code, uint8_t cell, intptr_t, int32_t extra) {
    switch (code) {
    case GAMEBOARD_CLICKED:
        if (extra == GAMEBOARD_TARGET)
            answer_target(cell);
        else if (s_game.placing)
            place(cell);
        break;
    case GAMEBOARD_ENTER: {
        if (cell != s_game.marker_cell) {
            s_game.marker_cell = cell;
            sound_play_effect(SFX_POINT);
            int32_t x, y;
            marker_place_cell(cell, x, y);
            marker_to(x, y, GLIDE_POINT, TAG_PLAIN);
        }
        if (extra == 0) {
            cardpopup_show(s_game.popup, false);
            break;
        }
        const bool big = s_game.board.board_type != GAMEBOARD_5X5;
        const int32_t w = big ? 4 : 5, column = cell % w, row = cell / w;
        cardpopup_set(s_game.popup, big ? 224 + 87 * column : 216 + 70 * column,
                      big ? 131 + 105 * row : 110 + 84 * row, uint8_t(extra));
        cardpopup_show(s_game.popup, true);
        break;
    }
    case GAMEBOARD_LEAVE:
        cardpopup_show(s_game.popup, false);
        break;
    case GAMEBOARD_FADED:
        s_game.next_block = 0;
        next_block();
        break;
    case GAMEBOARD_TURNED:
        resume_after(AWAIT_TURNED);
        break;
    case GAMEBOARD_COUNTED:
        resume_after(AWAIT_COUNTED);
        break;
    default:
        break;
    }
}

void cancel_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t) {
    // Everything but the right button goes on to the cards and cells.
    result = !(kind == CONTROL_BUTTON && (code == CONTROL_PRESS || code == CONTROL_RELEASE) &&
               param == INPUT_BUTTON_RIGHT);
    if (!result && code == CONTROL_RELEASE) cancel_choice();
}

void play_end_music(int32_t track) {
    sound_play_music(track);
}

void overlay_proc(uint8_t group, uint8_t code, intptr_t) {
    if (group != UI_GROUP_FADE || code != UI_EVENT_END || !s_game.closing) return;
    s_game.closing = false;
    lobby_set_state(LOBBY_END);
    if (s_game.shown) sound_stop_music(true, play_end_music, 5);
    gameboard_clear(s_game.board);
    gamescore_show(s_game.score, false);
    end_start();
}

// [SECTION] Opening -------------------------------------------------------------------------------

void match_event(int32_t code, const int32_t p[7]);

void falling_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    sprite_set_rect(s_game.falling.parts[0].sprite, float(x), float(y), float(w), float(h));
}

int32_t cell_width() {
    return s_game.board.board_type == GAMEBOARD_5X5 ? 68 : 85;
}
int32_t cell_height() {
    return s_game.board.board_type == GAMEBOARD_5X5 ? 82 : 103;
}

// The block falls from twice the cell's size onto it; its size follows its way down.
void falling_proc(uint8_t, uint8_t code, intptr_t, uint8_t) {
    const s_object_params* p = object_current_params();
    if (!p) return;
    const int32_t w = cell_width(), h = cell_height();
    const double t = p->y1 != p->y0 ? double(p->y - p->y0) / double(p->y1 - p->y0) : 1.0;
    falling_rect(p->x, p->y, int32_t(2 * w - w * t + 0.5), int32_t(2 * h - h * t + 0.5));
    if (code != OBJECT_END) return;
    s_game.falling_move = -1;
    sound_play_effect(SFX_BLOCK);
    gameboard_set_block(s_game.board, s_game.blocked_cells[s_game.next_block]);
    s_game.next_block++;
    next_block();
}

void next_block() {
    while (s_game.next_block < s_game.blocked_cells.size() &&
           !gameboard_cell(s_game.board, s_game.blocked_cells[s_game.next_block]))
        s_game.next_block++; // a cell off the board has nothing to show
    if (s_game.next_block >= s_game.blocked_cells.size()) {
        const int32_t none[7] = {};
        match_event(EV_BLOCKS_DONE, none);
        return;
    }
    int32_t x, y;
    cell_corner(s_game.blocked_cells[s_game.next_block], x, y);
    const int32_t w = cell_width(), h = cell_height();
    falling_rect(x - FALL_DX, y - FALL_DY, 2 * w, 2 * h);
    s_game.falling_shown = true;
    s_game.falling_move = object_create_move(G, true, true, 0, nullptr, 0, 0, false, 2 * w, 2 * h,
                                             x - FALL_DX, y - FALL_DY, x, y, FALL_SPEED, falling_proc, 0);
    if (s_game.falling_move >= 0) {
        object_set_running(s_game.falling_move, true);
        return;
    }
    // No free animation slot: the block lands at once.
    falling_rect(x, y, w, h);
    sound_play_effect(SFX_BLOCK);
    gameboard_set_block(s_game.board, s_game.blocked_cells[s_game.next_block]);
    s_game.next_block++;
    next_block();
}

void starter_frame(int32_t frame) {
    s_match_starter& st = s_game.starter;
    st.frame = frame;
    sprite_set_source(st.picture.parts[0].sprite, SHEET_SIZE, float(STARTER_U + STARTER_PITCH * frame),
                      float(STARTER_V), float(STARTER_SIZE), float(STARTER_SIZE));
}

void starter_stop() {
    s_match_starter& st = s_game.starter;
    if (st.fade >= 0) object_free(st.fade);
    st.fade = -1;
    st.playing = false;
}

void starter_fade_proc(uint8_t, uint8_t code, intptr_t, uint8_t) {
    if (code != OBJECT_END) return;
    s_game.starter.fade = -1;
    s_game.starter.shown = false;
}

// One step of the draw: the colours go round, then the starting player's stays.
void starter_step() {
    s_match_starter& st = s_game.starter;
    if (!st.playing || ++st.steps < STARTER_DELAY) return;
    st.steps = 0;
    if (++st.played < 4 * STARTER_ROUNDS) {
        starter_frame(1 + st.played % 4);
        return;
    }
    st.playing = false;
    const uint8_t seat = s_game.starting_player;
    const uint8_t team = seat_team(seat);
    starter_frame(team > 0 ? std::min<int32_t>(team, 4) : (seat & 3) + 1);
    s_game.opening_deadline = timer_milliseconds() + 1000;
}

void opening_step() {
    if (s_game.opening_deadline > 0 && timer_milliseconds() >= s_game.opening_deadline) {
        s_game.opening_deadline = 0;
        const int32_t none[7] = {};
        match_event(EV_FIRST_MARKER, none);
    }
}

// [SECTION] Events ------------------------------------------------------------------------------------

void begin_turn(uint8_t seat) {
    s_game.my_turn = opponent_panel(seat) < 0;
    s_game.placing = false;
    s_game.target_pending = false;
    controls_set_enabled(s_game.cancel_area, false);
    if (s_game.turn_seconds > 0 && s_game.my_turn) {
        s_game.timer_colour = WHITE;
        userinterface_label_set_colour(s_game.timer, WHITE);
        userinterface_label_set_text(s_game.timer,
                                     "Temps restant : " + std::to_string(s_game.turn_seconds) + " sec");
        userinterface_show(s_game.timer.h);
        s_game.turn_deadline = now_seconds() + s_game.turn_seconds;
        s_game.timer_running = true;
        s_game.auto_play = false;
        s_game.saved_seconds = 0;
    } else {
        userinterface_hide(s_game.timer.h);
        s_game.timer_running = false;
    }
    hand_undim();
    hand_enable(s_game.my_turn);
    gameboard_set_enabled(s_game.board, false);
    s_game.marker_cell = 0;
    s_game.selected_slot = uint8_t(first_in_hand());
    int32_t x, y;
    marker_place_seat(seat, x, y);
    marker_show(true);
    marker_to(x, y, 0, 0);
}

// The server played the local player's turn (his time ran out while the view could not play it): the
// card it names leaves the hand, the first one of that kind and statistics, else the first in hand, as
// the server takes it.
void drop_own_card(uint8_t definition, const uint8_t glyphs[4]) {
    int32_t slot = first_in_hand();
    for (int32_t i = 1; i <= MATCH_HAND; i++) {
        const int32_t copy = in_hand(i) ? pinfos_card_index(uint32_t(s_game.hand_ids[i - 1])) : -1;
        if (copy < 0) continue;
        const s_pinfos_card& c = pinfos_cards[size_t(copy)];
        if (c.card_number == definition && std::equal(c.stats, c.stats + 4, glyphs)) {
            slot = i;
            break;
        }
    }
    s_game.timer_running = false;
    s_game.placing = false;
    s_game.target_pending = false;
    controls_set_enabled(s_game.cancel_area, false);
    if (in_hand(slot)) {
        s_game.hand_ids[slot - 1] = -1;
        gamestuff_card_set_visible(s_game.hand[slot - 1], false);
    }
    hand_enable(false);
    hand_layout();
    marker_stop();
    marker_show(false);
    hand_undim();
    cardpopup_show(s_game.popup, false);
}

void event_placed(const int32_t p[7]) {
    uint8_t glyphs[4], arrows_bytes[8];
    for (int32_t i = 0; i < 4; i++)
        glyphs[i] = unpack(p[3], i);
    unpack8(p[5], p[6], arrows_bytes);
    bool arrows[8];
    for (int32_t i = 0; i < 8; i++)
        arrows[i] = arrows_bytes[i] != 0;
    const uint8_t seat = uint8_t(p[1]);
    gameboard_set_card(s_game.board, uint8_t(p[0]), uint8_t(p[2]), seat_colour(seat), glyphs, uint8_t(p[4]),
                       arrows);
    if (my_colour > 0 && seat == uint8_t((my_colour - 1) & 3)) {
        drop_own_card(uint8_t(p[2]), glyphs);
        return;
    }
    const int32_t panel = opponent_panel(seat);
    gameopponent_remove_back(s_game.opponents[panel >= 0 ? panel : 0]);
}

void event_scores(const int32_t p[7]) {
    uint8_t values[4] = {GAMESCORE_NONE, GAMESCORE_NONE, GAMESCORE_NONE, GAMESCORE_NONE};
    int32_t n = 0;
    for (int32_t i = 0; i < 4; i++)
        if (unpack(p[0], i) != 0xFF) values[n++] = unpack(p[0], i);
    gamescore_set_values(s_game.score, values);
}

// Cells of a list that lie on the board.
int32_t cells_on_board(int32_t count, const uint8_t* cells) {
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++)
        if (gameboard_cell(s_game.board, cells[i])) n++;
    return n;
}

// The queue waits for the board from before the step starts (a card without a free animation slot
// ends at once); a step where nothing moves lets it go on.
void await_begin(uint8_t what) {
    s_game.await = what;
    s_game.queue.paused = true;
}
void await_unless(uint8_t what, bool something_moves) {
    if (!something_moves) resume_after(what);
}

void event_result(uint8_t result) {
    s_game.result = result;
    if (result == GAMEBOARD_RESULT_CANCELLED) {
        starter_stop();
        s_game.starter.shown = false;
        s_game.match_over = true;
        hand_enable(false);
        gameboard_set_enabled(s_game.board, false);
        cardpopup_show(s_game.popup, false);
    }
    s_game.timer_running = false;
    s_game.placing = false;
    controls_set_enabled(s_game.cancel_area, false);
    marker_stop();
    marker_show(false);
    userinterface_hide(s_game.timer.h);
    gameboard_result(s_game.board, result);
}

void match_event(int32_t code, const int32_t p[7]) {
    c_dialogs_gameboard& b = s_game.board;
    s_game.played.push_back(code);
    switch (code) {
    case EV_BLOCKS_DONE: {
        s_game.falling_shown = false;
        const int32_t none[7] = {};
        match_event(EV_STARTER, none);
        break;
    }
    case EV_STARTER:
        s_game.starter.shown = true;
        s_game.starter.playing = true;
        s_game.starter.steps = s_game.starter.played = 0;
        sprite_set_alpha(s_game.starter.picture.parts[0].sprite, 255);
        starter_frame(1);
        sound_play_effect(SFX_DRAW);
        break;
    case EV_FIRST_MARKER: {
        s_match_starter& st = s_game.starter;
        st.fade = object_create_fade(G, true, false, 0, &st.picture.parts, 0, 1, false, 255, 0, 50, -1,
                                     starter_fade_proc, 0);
        if (st.fade >= 0)
            object_set_running(st.fade, true);
        else
            st.shown = false;
        int32_t x, y;
        marker_place_seat(s_game.starting_player, x, y);
        marker_show(true);
        marker_to(x, y, GLIDE_TURN, TAG_FIRST_TURN);
        break;
    }
    case EV_TURN:
        begin_turn(uint8_t(p[0]));
        break;
    case EV_PLACED:
        event_placed(p);
        break;
    case EV_SCORES:
        event_scores(p);
        break;
    case EV_CAPTURE: {
        uint8_t cells[8];
        unpack8(p[2], p[3], cells);
        const int32_t k = std::clamp(p[1], 0, 8);
        await_begin(AWAIT_TURNED);
        gameboard_flip_cells(b, seat_colour(uint8_t(p[0])), k, cells);
        await_unless(AWAIT_TURNED, cells_on_board(k, cells) > 0);
        break;
    }
    case EV_BATTLE:
        gameboard_battle(b, seat_colour(uint8_t(p[0])), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3]),
                         uint8_t(p[4]), uint8_t(p[5]), uint8_t(p[6]));
        break;
    case EV_CLASH:
        gameboard_clash(b);
        break;
    case EV_COUNT:
        // The board tells the end of both counts, even for a cell off the board.
        await_begin(AWAIT_COUNTED);
        gameboard_count(b);
        break;
    case EV_FLIP_LOSER:
        await_begin(AWAIT_TURNED);
        gameboard_flip_loser(b);
        await_unless(AWAIT_TURNED, gameboard_cell(b, b.battle_record.loser) != nullptr);
        break;
    case EV_HIDE_NUMBERS:
        gameboard_hide_numbers(b);
        break;
    case EV_TARGET: {
        if (!s_game.target_pending) break; // answered by the clock before it could be shown
        uint8_t candidates[8];
        unpack8(p[2], p[3], candidates);
        s_game.marker_cell = candidates[0];
        int32_t x, y;
        marker_place_cell(candidates[0], x, y);
        marker_show(true);
        marker_to(x, y, 0, 0);
        gameboard_choose(b, uint8_t(p[0]), std::clamp(p[1], 0, 8), candidates);
        break;
    }
    case EV_STATS_EFFECT:
        gameboard_stats_effect(b, uint8_t(p[0]));
        break;
    case EV_STATS: {
        uint8_t glyphs[4];
        for (int32_t i = 0; i < 4; i++)
            glyphs[i] = unpack(p[1], i);
        gameboard_set_stats(b, uint8_t(p[0]), glyphs, uint8_t(p[2]));
        break;
    }
    case EV_BLINK: {
        uint8_t directions[8];
        unpack8(p[1], p[2], directions);
        bool flags[8] = {};
        for (int32_t i = 0; i < std::clamp(p[3], 0, 8); i++)
            if (directions[i] < 8) flags[directions[i]] = true;
        gameboard_blink(b, uint8_t(p[0]), flags);
        break;
    }
    case EV_COMBO: {
        uint8_t cells[8], directions[8];
        unpack8(p[3], p[4], cells);
        unpack8(p[5], p[6], directions);
        const int32_t k = std::clamp(p[2], 0, 8);
        await_begin(AWAIT_TURNED);
        gameboard_combo(b, uint8_t(p[0]), seat_colour(uint8_t(p[1])), k, cells, directions);
        await_unless(AWAIT_TURNED, cells_on_board(k, cells) > 0);
        break;
    }
    case EV_HIDE_COMBO:
        gameboard_hide_combo(b);
        break;
    case EV_RESULT:
        event_result(uint8_t(p[0]));
        break;
    case EV_CLOSE:
        s_game.closing = true;
        userinterface_fade(s_game.overlay.h, false, 0, 0, 0);
        userinterface_show(s_game.overlay.h);
        userinterface_fade(s_game.overlay.h, true, 0, 255, 16);
        break;
    default:
        break;
    }
}

// [SECTION] Set-up ------------------------------------------------------------------------------------

void setup(const s_reader& r) {
    s_match_state& s = s_game;
    s.kind = r.b(6);
    s.starting_player = r.b(7);
    const int32_t n = std::min<int32_t>(r.b(8), MATCH_OPPONENTS);
    const int32_t blocks = r.b(9);
    s.turn_seconds = r.b(10);
    for (int32_t i = 0; i < 4; i++)
        s.seats[i] = r.b(11 + uint32_t(i));
    if (s.turn_seconds > 0) lobby_set_match_running(true);

    // 1. A clean slate; the queue holds still until the first turn begins.
    s.queue.entries.clear();
    s.queue.next = 0;
    s.queue.paused = true;
    s_game.opening_deadline = 0;
    s_game.await = AWAIT_NONE;
    s.my_turn = s.frame_pause = s.match_over = s.timer_running = s.auto_play = false;
    s.placing = s.target_pending = s.closing = false;
    s.turn_deadline = s.saved_seconds = 0;
    s.played.clear();
    s.result = 0xFF;

    // 2. Board and score panel.
    userinterface_set_owner(G, G);
    gameboard_build(s.board, s.kind == 0 ? GAMEBOARD_4X4 : GAMEBOARD_5X5);
    gameboard_hide_result(s.board);
    gamescore_set_layout(s.score, s.kind <= 2 ? s.kind : 0);
    uint8_t values[4] = {GAMESCORE_NONE, GAMESCORE_NONE, GAMESCORE_NONE, GAMESCORE_NONE};
    uint8_t colours[4] = {0, 0, 0, 0};
    int32_t slot = 0;
    for (uint8_t seat = 0; seat < 4; seat++) {
        if (s.seats[seat] == 0xFF) continue;
        values[slot] = s.kind == 2 ? 10 : 5;
        colours[slot] = uint8_t(seat + 1);
        slot++;
    }
    gamescore_set_colours(s.score, colours);
    gamescore_set_values(s.score, values);
    gamescore_show(s.score, true);

    // 3. The hand, from the collection.
    for (int32_t k = 0; k < MATCH_HAND; k++) {
        const uint32_t id = r.l(15 + 4 * uint32_t(k));
        c_gamestuff_card& c = s.hand[k];
        s.hand_ids[k] = int32_t(id);
        const int32_t copy = pinfos_card_index(id);
        gamestuff_card_set_definition(c, copy >= 0 ? pinfos_cards[size_t(copy)].card_number : 0);
        gamestuff_card_set_colour(c, own_colour());
        if (copy >= 0) {
            const s_pinfos_card& p = pinfos_cards[size_t(copy)];
            gamestuff_card_set_stats(c, p.stats[0], p.stats[1], p.stats[2], p.stats[3], p.badge);
            bool arrows[8];
            for (int32_t i = 0; i < 8; i++)
                arrows[i] = p.arrows[i] != 0;
            gamestuff_card_set_arrows(c, arrows);
        }
        gamestuff_card_set_dimmed(c, false);
        gamestuff_card_set_enabled(c, false);
        gamestuff_card_set_visible(c, true);
    }
    hand_layout();

    // 4. Starter and blocked cells.
    starter_stop();
    s.starter.shown = false;
    s.blocked_cells.clear();
    for (int32_t i = 0; i < blocks && i < GAMEBOARD_SMALL_CELLS; i++)
        s.blocked_cells.push_back(r.b(35 + uint32_t(i)));
    s.next_block = 0;
    if (s.falling_move >= 0) object_free(s.falling_move);
    s.falling_move = -1;
    s.falling_shown = false;

    // 5. Opponent panels.
    for (c_dialogs_gameopponent& o : s.opponents) {
        gameopponent_show(o, false);
        gameopponent_set(o, "", GAMEOPPONENT_NOBODY, 0);
    }
    for (int32_t i = 0; i < n; i++) {
        const uint8_t seat = r.b(35 + uint32_t(blocks) + uint32_t(i));
        const s_pinfos_roomplayer* p = seat_record(seat);
        gameopponent_set(s.opponents[i], p ? p->name : "", seat, p ? p->team : 0);
        gameopponent_show(s.opponents[i], true);
    }

    // 6. Input, marker, timer, overlay. The cells take no pointer until a card is chosen.
    gameboard_set_enabled(s.board, false);
    controls_set_enabled(s.cancel_area, false);
    s_game.first_turn_glide = false;
    marker_stop();
    marker_show(false);
    userinterface_hide(s.timer.h);
    s.timer_colour = WHITE;
    userinterface_label_set_colour(s.timer, WHITE);
    cardpopup_show(s.popup, false);
    userinterface_hide(s.overlay.h);

    lobby_set_state(LOBBY_MATCH);
    select_end();
    gameboard_fade_in(s.board);
}

// [SECTION] View life -----------------------------------------------------------------------------------

void create() {
    s_match_state& s = s_game;
    controls_create_group(G);
    controls_create_group(LOBBY_MATCH_CANCEL_GROUP);
    userinterface_set_owner(G, G);
    controls_create_button(LOBBY_MATCH_CANCEL_GROUP, 0, 0, 640, 480, cancel_proc, 0, s.cancel_area);
    controls_set_enabled(s.cancel_area, false);
    gameboard_create(s.board, G, G, BOARD_X, BOARD_Y, board_proc, 0);
    for (int32_t k = 0; k < MATCH_HAND; k++) {
        gamestuff_card_create(s.hand[k], G, HAND_X, HAND_Y + HAND_PITCH * k, hand_proc, k + 1, true);
        s.hand_ids[k] = -1;
    }
    for (int32_t i = 0; i < MATCH_OPPONENTS; i++)
        gameopponent_create(s.opponents[i], G, G, OPPONENT_X, OPPONENT_Y + OPPONENT_PITCH * i);
    gamescore_create(s.score, G, G, SCORE_X, SCORE_Y);
    cardpopup_create(s.popup, G, G);
    userinterface_animimage_create(s.marker, MARKER_ANIMATION, MARKER_HAND_X, MARKER_HAND_Y, MARKER_W,
                                   MARKER_H, userinterface_skin(), MARKER_DELAY, 0, true, nullptr, 0);
    userinterface_hide(s.marker.h);
    userinterface_label_create(s.timer, TIMER_X, TIMER_Y, 200, 20, UI_FONT_BOLD);
    userinterface_hide(s.timer.h);
    drawable_init(s.starter.picture, G, nullptr, 0);
    const int32_t part = drawable_add_part(s.starter.picture, PART_SPRITE);
    sprite_setup(s.starter.picture.parts[size_t(part)].sprite, gamestuff_texture(1), float(STARTER_X),
                 float(STARTER_Y), float(STARTER_SIZE), float(STARTER_SIZE), float(STARTER_U),
                 float(STARTER_V), SHEET_SIZE, 0xFFFFFFFF);
    s.starter.picture.visible = true;
    drawable_init(s.falling, G, nullptr, 0);
    drawable_add_part(s.falling, PART_SPRITE);
    sprite_setup(s.falling.parts[0].sprite, gamestuff_texture(GAMESTUFF_SHEET_GAME), 0, 0,
                 float(BLOCK_PICTURE.width), float(BLOCK_PICTURE.height), float(BLOCK_PICTURE.x),
                 float(BLOCK_PICTURE.y), SHEET_SIZE, 0xFFFFFFFF);
    s.falling.visible = true;
    userinterface_image_create(s.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(s.overlay.h.parts.parts[0].sprite, 0x000000);
    s.overlay.h.proc = overlay_proc;
    userinterface_hide(s.overlay.h);
    s.queue.entries.reserve(MATCH_QUEUE_ENTRIES);
    s.created = true;
}

void destroy() {
    s_match_state& s = s_game;
    if (!s.created) return;
    s_game.first_turn_glide = false;
    marker_stop();
    starter_stop();
    if (s.falling_move >= 0) object_free(s.falling_move);
    s.falling_move = -1;
    controls_delete(s.cancel_area);
    s.cancel_area = CONTROL_NONE;
    gameboard_free(s.board);
    for (c_gamestuff_card& c : s.hand)
        gamestuff_card_free(c);
    for (c_dialogs_gameopponent& o : s.opponents)
        gameopponent_free(o);
    cardpopup_free(s.popup);
    userinterface_free(s.marker.h);
    userinterface_free(s.timer.h);
    userinterface_free(s.overlay.h);
    drawable_clear(s.starter.picture);
    drawable_clear(s.falling);
    s.queue.entries.clear();
    s.queue.next = 0;
    s.created = false;
}

void draw() {
    s_match_state& s = s_game;
    gameboard_draw(s.board);
    if (s.falling_shown && !s.match_over) drawable_draw(s.falling);
    gamescore_draw(s.score);
    userinterface_draw(s.timer.h);
    cardpopup_draw(s.popup);
    for (c_gamestuff_card& c : s.hand)
        gamestuff_card_draw(c);
    for (c_dialogs_gameopponent& o : s.opponents)
        gameopponent_draw(o);
    userinterface_draw(s.marker.h);
    if (s.starter.shown) drawable_draw(s.starter.picture);
    userinterface_draw(s.overlay.h);
}

// A stalled view keeps the queue from growing without end: past its limit entries are refused.
bool queue_has_room() {
    if (s_game.queue.entries.size() < MATCH_QUEUE_LIMIT) return true;
    if (!s_game.queue_full_told) std::fprintf(stderr, "MATCH: event queue full, events dropped\n");
    s_game.queue_full_told = true;
    return false;
}

} // namespace

// [SECTION] Queue ---------------------------------------------------------------------------------------

void match_queue_push(int32_t code, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6,
                      int32_t p7) {
    if (!queue_has_room()) return;
    s_match_entry e;
    e.code = code;
    const int32_t p[7] = {p1, p2, p3, p4, p5, p6, p7};
    std::copy(std::begin(p), std::end(p), e.p);
    s_game.queue.entries.push_back(e);
}

void match_queue_wait(double seconds) {
    if (!queue_has_room()) return;
    s_match_entry e;
    e.wait = true;
    e.duration_ms = uint32_t(seconds * 1000 + 0.5);
    s_game.queue.entries.push_back(e);
}

void match_queue_pause(bool paused) {
    s_game.queue.paused = paused;
}

void match_queue_step() {
    s_match_queue& q = s_game.queue;
    if (q.paused) return;
    if (q.next < q.entries.size()) {
        s_match_entry& e = q.entries[q.next];
        if (!e.wait) {
            const s_match_entry call = e; // the event may append to the queue
            q.next++;
            match_event(call.code, call.p);
            const bool pauses = std::find(std::begin(FRAME_PAUSE_CODES), std::end(FRAME_PAUSE_CODES),
                                          call.code) != std::end(FRAME_PAUSE_CODES);
            if (pauses && !s_game.match_over) {
                s_game.frame_pause = true;
                q.paused = true;
            }
        } else if (!e.started) {
            e.started = true;
            e.end_ms = timer_milliseconds() + e.duration_ms;
        } else if (timer_milliseconds() >= e.end_ms) {
            q.next++;
        }
    }
    if (q.next >= q.entries.size()) {
        q.entries.clear();
        q.next = 0;
        s_game.queue_full_told = false;
    }
}

// [SECTION] Packets -------------------------------------------------------------------------------------

void game_packet(uint16_t id, uint32_t length) {
    // The longest match packet has 25 bytes; what lies past the copy reads as 0.
    uint8_t bytes[64];
    const uint32_t n = std::min<uint32_t>(length, sizeof bytes);
    network_rfifodata(0, n, bytes);
    game_receive(id, bytes, n);
}

void game_receive(uint16_t id, const uint8_t* packet, uint32_t length) {
    if (!s_game.created) return;
    const s_reader r{std::span<const uint8_t>(packet, packet ? length : 0)};
    switch (id) {
    case PACKET_MATCH_SETUP:
        setup(r);
        break;
    case PACKET_MATCH_TURN:
        if (!s_game.shown && opponent_panel(r.b(6)) < 0) sound_play_effect(SFX_YOUR_TURN);
        if (opponent_panel(r.b(6)) < 0) window_flash(); // now: a hidden view plays the turn once shown
        match_queue_push(EV_TURN, r.b(6));
        break;
    case PACKET_MATCH_PLACE:
        match_queue_push(EV_PLACED, r.b(6), r.b(7), r.b(8), r.pack(9), r.b(13), r.pack(14), r.pack(18));
        break;
    case PACKET_MATCH_TARGET:
        if (s_game.auto_play) {
            send_target(r.b(8));
            break;
        }
        if (s_game.saved_seconds > 0) {
            s_game.turn_deadline = now_seconds() + s_game.saved_seconds;
            s_game.timer_running = true;
        }
        s_game.default_target = r.b(8);
        s_game.target_pending = true;
        match_queue_push(EV_TARGET, r.b(6), r.b(7), r.pack(8), r.pack(12));
        break;
    case PACKET_MATCH_CARD_STATS:
        match_queue_push(EV_STATS_EFFECT, r.b(6));
        match_queue_wait(1);
        match_queue_push(EV_STATS, r.b(6), r.pack(7), r.b(11));
        break;
    case PACKET_MATCH_SCORES:
        match_queue_push(EV_SCORES, r.pack(6));
        break;
    case PACKET_MATCH_CAPTURE:
        match_queue_push(EV_CAPTURE, r.b(6), r.b(7), r.pack(8), r.pack(12));
        match_queue_wait(0.6);
        break;
    case PACKET_MATCH_BATTLE:
        match_queue_push(EV_BATTLE, r.b(6), r.b(7), r.b(8), r.b(9), r.b(10), r.b(11), r.b(12));
        match_queue_wait(0.6);
        match_queue_push(EV_CLASH);
        match_queue_wait(0.6);
        match_queue_push(EV_COUNT);
        match_queue_push(EV_FLIP_LOSER);
        match_queue_push(EV_HIDE_NUMBERS);
        break;
    case PACKET_MATCH_COMBO:
        match_queue_push(EV_BLINK, r.b(6), r.pack(17), r.pack(21), r.b(8));
        match_queue_wait(0.9);
        match_queue_push(EV_COMBO, r.b(6), r.b(7), r.b(8), r.pack(9), r.pack(13), r.pack(17), r.pack(21));
        match_queue_wait(0.6);
        match_queue_push(EV_HIDE_COMBO);
        break;
    case PACKET_MATCH_RESULT:
        // The clock stops now: a move after the result would only be refused.
        s_game.timer_running = false;
        lobby_set_match_running(false);
        match_queue_wait(0.6);
        match_queue_push(EV_RESULT, r.b(6));
        match_queue_wait(3);
        match_queue_push(EV_CLOSE);
        break;
    case PACKET_MATCH_OVER_NOTICE:
        lobby_chat_add(2, "* Le match est termin\xE9 !");
        break;
    case PACKET_MATCH_CANCELLED_NOTICE:
        lobby_chat_add(2, "* Le match a \xE9t\xE9 annul\xE9 !");
        break;
    default: // 0x7401 and anything else: ignored
        break;
    }
}

// [SECTION] View procedure ------------------------------------------------------------------------------

void game_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        game_update(lobby_shown());
        break;
    case SCENE_DRAW:
        if (s_game.created) draw();
        break;
    default:
        break;
    }
}

void game_update(bool shown) {
    if (!s_game.created) return;
    s_game.shown = shown;
    if (shown) {
        controls_process(LOBBY_MATCH_CANCEL_GROUP);
        controls_process(G);
        if (s_game.frame_pause) {
            s_game.frame_pause = false;
            s_game.queue.paused = false;
        }
    }
    clock_step();
    opening_step();
    starter_step();
    match_queue_step();
    objects_update(G);
}

void game_set_table(uint16_t number) {
    s_game.table = number;
}

s_match_state& game_state() {
    return s_game;
}

void game_hand_point(int32_t slot, int32_t& x, int32_t& y) {
    x = HAND_X + HAND_CARD_W / 2;
    y = HAND_Y + HAND_PITCH * hand_rank(slot) + HAND_CARD_H / 2;
}

void game_cell_point(int32_t cell, int32_t& x, int32_t& y) {
    const bool big = s_game.board.board_type != GAMEBOARD_5X5;
    cell_corner(cell, x, y);
    x += big ? 42 : 34;
    y += big ? 51 : 41;
}
