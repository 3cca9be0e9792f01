// Scene_Main_Lobby_Game: the match: the board, the opponents' panels and the score panel, the hand, the
// turn clock, and the server's match messages played one by one as timed events.
// Created, destroyed, updated and drawn by the lobby (scene_main_lobby.h) through its view procedure,
// which gets SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE and SCENE_DRAW.
// The server decides everything; the client sends a placement (0x7210) and a target choice (0x7211),
// judges which of two battling cards is beaten once both final numbers are known, and plays for the
// player when his clock runs out. Packets only feed the event queue (but for the turn alert and the
// answer of a prompt under automatic play); everything visible happens in the queued events, one a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "client/game/dialogs_gameboard.h"

// The full-window right-click area lives in a group of its own, processed before the match's group so
// that no card or cell takes the right button first.
constexpr int32_t LOBBY_MATCH_CANCEL_GROUP = 337;

// The packets of the match: 0x7100, 0x7200, 0x7210, 0x7211, 0x7212, 0x7220, 0x7300, 0x7310, 0x7320,
// 0x7400, 0x7401, 0x7500, 0x7501. The set-up (0x7100) ends the selection (select_end) and opens the match.
void game_packet(uint16_t id, uint32_t length);
// The same for a packet held in memory (length bytes from its first byte); reads past its end give 0.
void game_receive(uint16_t id, const uint8_t* packet, uint32_t length);

void game_view(uint8_t message);
void game_set_table(uint16_t number);
// The frame update: SCENE_UPDATE runs it with lobby_shown(). Input and one-frame pauses wait while the
// view is not shown; the clock, the queue and the animations go on.
void game_update(bool shown);

// [SECTION] Queue -----------------------------------------------------------------------------------------

constexpr size_t MATCH_QUEUE_ENTRIES = 32; // room made at once
constexpr size_t MATCH_QUEUE_LIMIT = 4096; // a stalled view refuses entries past this many
struct s_match_entry {
    bool wait = false;
    int32_t code = 0;
    int32_t p[7] = {};
    uint32_t duration_ms = 0; // a wait
    bool started = false;
    double end_ms = 0;
};
struct s_match_queue {
    std::vector<s_match_entry> entries;
    size_t next = 0;
    bool paused = false;
};

// [SECTION] State -----------------------------------------------------------------------------------------

constexpr int32_t MATCH_HAND = 5;
constexpr int32_t MATCH_OPPONENTS = 3;

struct s_match_starter {
    s_drawable picture; // one part: the frame shown
    bool shown = false, playing = false;
    int32_t frame = 0, steps = 0, played = 0;
    int32_t fade = -1; // running fade-out
};

struct s_match_state {
    bool created = false;
    uint16_t table = 0;
    // What the set-up gave.
    uint8_t kind = 0;
    uint8_t starting_player = 0;
    uint8_t turn_seconds = 0;
    uint8_t seats[4] = {0xFF, 0xFF, 0xFF, 0xFF}; // 0xFF: the seat takes no part
    int32_t hand_ids[MATCH_HAND] = {-1, -1, -1, -1, -1};
    std::vector<uint8_t> blocked_cells;
    size_t next_block = 0;
    // Turn and clock.
    bool timer_running = false;
    int64_t turn_deadline = 0; // seconds clock
    int64_t saved_seconds = 0;
    bool auto_play = false;
    uint8_t default_target = 0;
    bool target_pending = false; // a prompt waits for its answer
    bool my_turn = false;
    bool placing = false; // a hand card is chosen
    uint8_t selected_slot = 1;
    uint8_t marker_cell = 0;
    bool frame_pause = false;
    bool match_over = false;
    s_match_queue queue;
    // Widgets.
    c_dialogs_gameboard board;
    c_gamestuff_card hand[MATCH_HAND];
    c_dialogs_gameopponent opponents[MATCH_OPPONENTS];
    c_dialogs_gamescore score;
    c_dialogs_cardpopup popup;
    c_userinterface_animimage marker;
    int32_t marker_move = -1;
    c_userinterface_label timer;
    uint32_t timer_colour = 0xFFFFFF;
    s_match_starter starter;
    s_drawable falling; // one part: the blocked-cell picture
    bool falling_shown = false;
    int32_t falling_move = -1;
    s_control_ref cancel_area;
    c_userinterface_image overlay;
    bool closing = false; // the closing fade runs
    // The view's own bookkeeping.
    bool shown = false; // the view is the one shown (as the last update was told)
    uint8_t await = 0;  // what a paused queue waits for from the board: 1 a flip or push end, 2 the counts
    double opening_deadline = 0;   // the starter's colour is shown until then (0: not waiting)
    bool first_turn_glide = false; // the running glide begins the first turn when it arrives
    bool queue_full_told = false;  // once per stall: the log says the queue is full, not every drop
};

// The view's state (tests, the benchmark).
s_match_state& game_state();
// Queue operations: a call of match_event(code, p1..p7), a wait, one step (once a frame), the pause.
void match_queue_push(int32_t code, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0, int32_t p4 = 0,
                      int32_t p5 = 0, int32_t p6 = 0, int32_t p7 = 0);
void match_queue_wait(double seconds);
void match_queue_step();
void match_queue_pause(bool paused);
