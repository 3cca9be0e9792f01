// Scene_Main_Lobby_End: the end of the match (see scene_main_lobby_end.h).
// The packet handlers only prepare widgets and append to the view's queue; everything timed (the
// flips back, each transfer shown enlarged, the darkening, the rewards page and its notices) runs
// from that queue, one entry per frame, and the queue waits for the opening fade, for animations and
// for one-frame pauses that need the game-tables view on screen.
// The server names seats where the end of the match needs sides: the winner is a seat, and a card's
// colour byte is the seat whose side holds it. The view finds the local player's seat in the table
// record (by name) and compares sides through the seats' teams, so that team play comes out right: a
// team mate's cards are never the winner's to take, and a card goes back to its owner's team colour.
#include "client/game/scene_main_lobby_end.h"

#include <algorithm>

#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/game/dialogs_gameboard.h"
#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"
#include "common/base/timer.h"

namespace {

constexpr int32_t GROUP = LOBBY_END_GROUP; // control group and animation key
constexpr uint8_t MODAL_LAYER = 2;         // the message box's buttons
constexpr int32_t ROWS = 4, COLUMNS = 5, CARDS = ROWS * COLUMNS;
constexpr uint16_t NO_POSITION = END_NO_POSITION;
constexpr uint8_t NO_SEAT = 0xFF;

// Packet layouts.
constexpr uint32_t CARDS_ROW = 9, CARDS_ROW_SIZE = 76, CARD_SIZE = 15;
constexpr uint32_t CHOICE_ENTRY = 7, TRANSFER_ENTRY_SIZE = 3;
constexpr uint32_t REWARDS_ITEMS = 14;
constexpr int32_t MAX_ITEMS = 5;
constexpr size_t MAX_SKILLS = DEFINITIONS_SKILLS - 1; // the game's skills, each learned once at most
constexpr size_t QUEUE_MAX = 128;

// Places.
constexpr int32_t PANEL_X = 25, PANEL_Y = 90, ROW_PITCH = 95, PANEL_W = 185, PANEL_H = 53;
constexpr int32_t CARD_X = 223, CARD_Y = 90, COLUMN_PITCH = 80, RAISE = 10;
constexpr int32_t SMALL_W = 68, SMALL_H = 82;
constexpr int32_t MARK_X = 170, MARK_Y = 89, MARK_W = 70, MARK_H = 45, MARK_SPEED = 80;
constexpr int32_t POPUP_X = 256, POPUP_Y = 170;
constexpr int32_t SHOWN_X = 278, SHOWN_Y = 190, SHOWN_SPEED = 60;
constexpr int32_t BANNER_X = 296, BANNER_Y = 153, BANNER_W = 153, BANNER_H = 41;
constexpr int32_t BANNER_U = 165, BANNER_GAIN_V = 1, BANNER_LOSS_V = 43;
constexpr int32_t TRANSFER_NOTICE_Y = 299;
// The winner mark: 25 x 26 on game sheet 2 (content/sheets.md).
constexpr int32_t WINNER_U = 1, WINNER_V = 407, WINNER_W = 25, WINNER_H = 26;
constexpr int32_t ITEM_LINES_X = 164, ITEM_LINES_Y = 163, ITEM_PITCH = 30, ITEM_LINE_W = 295;
constexpr int32_t BACK_X = 514, BACK_Y = 432;
constexpr uint32_t SEAT_COLOURS[4] = {0x66AAFF, 0xFF3333, 0x00EE00, 0xBBBBBB};
constexpr uint32_t TIMER_RED = 0xFF0000, WHITE = 0xFFFFFF;
constexpr int32_t CHOICE_SECONDS = 90;

enum : uint8_t {
    SOUND_POINT = 16,
    SOUND_PICK = 17,
    SOUND_UNPICK = 18,
    SOUND_GAINED = 30,
    SOUND_LOST = 31,
    SOUND_NOTICE = 32,
};
// Queue event codes.
enum : uint16_t {
    EVENT_FLIP_BACK = 100,
    EVENT_DARKEN = 101,
    EVENT_SHOW_CARD = 200,
    EVENT_NOTICE = 201,
    EVENT_HIDE_CARD = 202,
    EVENT_CLOSE = 300,
    EVENT_REWARDS = 301,
    EVENT_SKILL = 410,
    EVENT_NOTICE_END = 411,
    EVENT_STONE = 420,
    EVENT_STAKE = 430,
    EVENT_BACK = 500,
};
enum : uint8_t { TAG_SHOWN = 1 };

struct s_end_candidate {
    uint8_t definition = 0; // 0: no card
    uint8_t seat = 0;
    uint8_t colour = 0; // the colour byte: the seat whose side holds the card at the end
    bool selectable = false;
    bool chosen = false;
};

// A queue entry: a call of end_event, or a timed wait.
struct s_end_entry {
    bool wait = false;
    uint16_t code = 0;
    uint16_t position = NO_POSITION;
    uint8_t kind = 0;
    double duration_ms = 0, ends_at = 0;
    bool started = false;
};

// An item line of the rewards page: icon, name and count.
struct s_end_itemline {
    bool used = false, with_icon = false;
    c_gamestuff_item icon;
    c_userinterface_label name, count;
};

struct s_end_state {
    bool created = false;
    uint16_t table = 0;
    // Cards at stake.
    s_end_candidate candidates[ROWS][COLUMNS];
    uint8_t rows = 0;
    uint8_t row_seats[ROWS] = {NO_SEAT, NO_SEAT, NO_SEAT, NO_SEAT};
    uint8_t winner_seat = NO_SEAT, winner_row = 0;
    bool winner = false; // the local player is the winner
    bool choice_phase = false;
    uint8_t choice_needed = 0, choice_count = 0, selectable_count = 0;
    std::vector<uint16_t> choice_list, taken_list;
    uint16_t cursor_position = NO_POSITION, shown_card = NO_POSITION;
    bool choice_done = false; // sent, or the transfer came
    bool choice_timer_running = false;
    uint32_t choice_deadline = 0;
    uint8_t fade_stage = 0;
    bool opened = false; // the opening fade has ended
    bool flip_wait_done = true;
    // Rewards.
    bool rewards_received = false, page_wanted = false;
    uint16_t currency = 0, cp = 0;
    std::vector<uint16_t> items, skills;
    bool stone = false, stake = false;
    // The queue.
    std::vector<s_end_entry> queue;
    size_t next = 0;
    bool paused = true, frame_pause = false;
    // Widgets.
    c_dialogs_panel status;
    c_userinterface_frame panels[ROWS];
    c_userinterface_label names[ROWS];
    c_userinterface_image marks[ROWS];
    c_gamestuff_card cards[ROWS][COLUMNS];
    c_userinterface_animimage pointer;
    int32_t pointer_move = -1;
    c_dialogs_cardpopup popup;
    c_userinterface_label choice_text, timer_text;
    s_control_ref right_area;
    c_dialogs_messagebox box;
    c_dialogs_dialogbox notice, transfer_notice;
    std::string notice_title;
    c_userinterface_image overlay, banner;
    int32_t overlay_fade = -1;
    int32_t banner_shown = 0;
    c_userinterface_frame reward_frames[2], list_frame;
    c_userinterface_label reward_labels[2], reward_values[2], no_item;
    s_end_itemline item_lines[MAX_ITEMS];
    bool no_item_wanted = false;
    bool rewards_shown = false;
    c_dialogs_labelbutton back;
    bool back_enabled = false;
    bool (*shown_probe)() = nullptr;
    std::vector<int32_t> sounds;
};
s_end_state s_end;

bool shown() {
    return s_end.shown_probe ? s_end.shown_probe() : lobby_shown();
}

void play(int32_t n) {
    s_end.sounds.push_back(n);
    sound_play_effect(n);
}

int32_t row_of(uint16_t p) {
    return p >> 8;
}
int32_t column_of(uint16_t p) {
    return p & 0xFF;
}
bool valid(uint16_t p) {
    return p != NO_POSITION && row_of(p) < ROWS && column_of(p) < COLUMNS;
}
uint16_t position(int32_t row, int32_t column) {
    return uint16_t(row * 256 + column);
}
s_end_candidate& candidate(uint16_t p) {
    return s_end.candidates[row_of(p)][column_of(p)];
}
c_gamestuff_card& card(uint16_t p) {
    return s_end.cards[row_of(p)][column_of(p)];
}

// [SECTION] The table: names, the local player's seat, colours

const s_pinfos_room* table_record() {
    const int32_t i = pinfos_room_index(s_end.table);
    return i >= 0 ? &pinfos_rooms[size_t(i)] : nullptr;
}

// The colour a seat's cards carry: its team's in team play, else its own.
uint8_t seat_colour(uint8_t seat) {
    const s_pinfos_room* r = table_record();
    if (r && seat < 4 && r->seats[seat].team > 0) return uint8_t(r->seats[seat].team - 1);
    return seat;
}

// The local player's seat: the seat of the table that bears the character's name; without a table record,
// the colour the match gave him (his seat outside team play).
uint8_t own_seat() {
    const s_pinfos_room* r = table_record();
    const std::string& me = pinfos_characters[pinfos_current % 3].name;
    if (r && !me.empty())
        for (uint8_t s = 0; s < 4; s++)
            if (r->seats[s].player_id >= 0 && r->seats[s].name == me) return s;
    return uint8_t(my_colour > 0 ? my_colour - 1 : NO_SEAT);
}

// The side (colour) a card's colour byte stands for, NO_SEAT for a byte that names no seat.
uint8_t side_of(uint8_t colour_byte) {
    return colour_byte <= 3 ? seat_colour(colour_byte) : NO_SEAT;
}

uint8_t own_colour() {
    const uint8_t seat = own_seat();
    return seat < 4 ? seat_colour(seat) : uint8_t(my_colour > 0 ? my_colour - 1 : NO_SEAT);
}

std::string seat_name(uint8_t seat) {
    const s_pinfos_room* r = table_record();
    return r && seat < 4 ? r->seats[seat].name : std::string();
}

// [SECTION] The queue

void queue_clear(bool pause) {
    s_end.queue.clear();
    s_end.next = 0;
    s_end.frame_pause = false;
    s_end.paused = pause;
}

void queue_push(uint16_t code, uint16_t p = NO_POSITION, uint8_t kind = 0) {
    if (s_end.queue.size() >= QUEUE_MAX) return;
    s_end_entry e;
    e.code = code, e.position = p, e.kind = kind;
    s_end.queue.push_back(e);
}

void queue_wait(double seconds) {
    if (s_end.queue.size() >= QUEUE_MAX) return;
    s_end_entry e;
    e.wait = true;
    e.duration_ms = seconds * 1000.0;
    s_end.queue.push_back(e);
}

void frame_pause() {
    s_end.frame_pause = true;
    s_end.paused = true;
}

void end_event(uint16_t code, uint16_t p, uint8_t kind);

void queue_step() {
    s_end_state& s = s_end;
    if (s.paused) return;
    if (s.next >= s.queue.size()) {
        s.queue.clear();
        s.next = 0;
        return;
    }
    s_end_entry& e = s.queue[s.next];
    if (!e.wait) {
        const s_end_entry call = e; // the event may clear the queue
        s.next++;
        end_event(call.code, call.position, call.kind);
    } else if (!e.started) {
        e.started = true;
        e.ends_at = timer_milliseconds() + e.duration_ms;
    } else if (timer_milliseconds() >= e.ends_at) {
        s.next++;
    }
}

// [SECTION] Widgets

void set_visible(s_userinterface_header& e, bool visible) {
    if (visible)
        userinterface_show(e);
    else
        userinterface_hide(e);
}

int32_t card_y(uint16_t p) {
    return CARD_Y + ROW_PITCH * row_of(p) - (candidate(p).chosen ? RAISE : 0);
}

void card_to_place(uint16_t p) {
    gamestuff_card_move(card(p), 0, CARD_X + COLUMN_PITCH * column_of(p), card_y(p), 0, 0);
}

void pointer_stop() {
    if (s_end.pointer_move >= 0 && object_used(s_end.pointer_move)) object_free(s_end.pointer_move);
    s_end.pointer_move = -1;
}

// The pointer mark on card p, at once or gliding.
void pointer_to(uint16_t p, bool glide) {
    pointer_stop();
    c_userinterface_animimage& a = s_end.pointer;
    const int32_t x = MARK_X + COLUMN_PITCH * column_of(p);
    const int32_t y = MARK_Y + ROW_PITCH * row_of(p) - (candidate(p).chosen ? RAISE : 0);
    if (!glide) {
        userinterface_animimage_move(a, x, y);
        return;
    }
    const s_graphic_sprite& sprite = a.h.parts.parts[0].sprite;
    s_end.pointer_move = object_create_move(GROUP, true, false, 1, &a.h.parts.parts, 0, 1, false, MARK_W,
                                            MARK_H, int32_t(sprite_x(sprite)), int32_t(sprite_y(sprite)), x,
                                            y, MARK_SPEED, nullptr, 0);
    object_set_running(s_end.pointer_move, true);
    a.x = x, a.y = y;
}

void popup_on(uint16_t p) {
    cardpopup_set(s_end.popup, POPUP_X + COLUMN_PITCH * column_of(p),
                  POPUP_Y + ROW_PITCH * row_of(p) - (candidate(p).chosen ? RAISE : 0),
                  candidate(p).definition);
    cardpopup_show(s_end.popup, true);
}

void update_choice_text() {
    s_end_state& s = s_end;
    const std::string n = std::to_string(s.choice_needed);
    const std::string text =
        s.choice_needed > 1 ? "Choisissez " + n + " cartes !\n" + std::to_string(s.choice_count) + " / " + n
                            : "Choisissez 1 carte !\n" + std::to_string(s.choice_count) + " / 1";
    userinterface_label_set_text(s.choice_text, text);
}

void set_right_area() {
    controls_set_enabled(s_end.right_area, s_end.choice_count > 0);
}

void fade_overlay(uint8_t from, uint8_t to, int32_t step, bool report);

// Everything hidden and the cards back at their places, small, undimmed and hidden.
void reset_view() {
    s_end_state& s = s_end;
    dialogs_panel_show(s.status, false);
    for (int32_t i = 0; i < ROWS; i++) {
        userinterface_hide(s.panels[i].h);
        userinterface_hide(s.names[i].h);
        userinterface_hide(s.marks[i].h);
        for (int32_t j = 0; j < COLUMNS; j++) {
            s.candidates[i][j] = {};
            c_gamestuff_card& c = s.cards[i][j];
            gamestuff_card_set_dimmed(c, false);
            gamestuff_card_set_enabled(c, false);
            gamestuff_card_set_visible(c, false);
            gamestuff_card_set_small(c, true);
            gamestuff_card_move(c, 0, CARD_X + COLUMN_PITCH * j, CARD_Y + ROW_PITCH * i, 0, 0);
        }
    }
    s.rows = 0;
    s.shown_card = NO_POSITION;
    s.cursor_position = NO_POSITION;
    s.choice_count = 0;
    s.choice_list.clear();
    pointer_stop();
    userinterface_hide(s.pointer.h);
    cardpopup_show(s_end.popup, false);
    userinterface_hide(s.choice_text.h);
    userinterface_hide(s.timer_text.h);
    s.choice_timer_running = false;
    controls_set_enabled(s.right_area, false);
    dialogs_messagebox_close(s.box);
    dialogs_dialogbox_close(s.notice);
    dialogs_dialogbox_close(s.transfer_notice);
    userinterface_hide(s.banner.h);
    s.banner_shown = 0;
    for (c_userinterface_frame& f : s.reward_frames)
        userinterface_hide(f.h);
    userinterface_hide(s.list_frame.h);
    for (int32_t k = 0; k < 2; k++) {
        userinterface_hide(s.reward_labels[k].h);
        userinterface_hide(s.reward_values[k].h);
    }
    for (s_end_itemline& line : s.item_lines) {
        gamestuff_item_set_visible(line.icon, false);
        userinterface_hide(line.name.h);
        userinterface_hide(line.count.h);
    }
    userinterface_hide(s.no_item.h);
    s.rewards_shown = false;
    dialogs_labelbutton_show(s.back, false);
    dialogs_labelbutton_set_enabled(s.back, false);
    s.back_enabled = false;
}

// [SECTION] The winner's choice

void send_choice() {
    s_end_state& s = s_end;
    std::vector<uint16_t> picks;
    for (uint16_t p : s.choice_list)
        if (valid(p)) picks.push_back(p); // a place the choice could not fill is never sent
    const uint32_t n = uint32_t(picks.size());
    network_wfifohead(PACKET_END_CHOICE, WIRE_HEADER_SIZE + 2 * n + 1);
    network_wfifob(WIRE_HEADER_SIZE, uint8_t(n));
    for (uint32_t i = 0; i < n; i++) {
        network_wfifob(CHOICE_ENTRY + 2 * i, s.row_seats[row_of(picks[i])]);
        network_wfifob(CHOICE_ENTRY + 2 * i + 1, uint8_t(column_of(picks[i])));
    }
    network_wfifoset(WIRE_HEADER_SIZE + 2 * n + 1);
}

void accept_choice() {
    s_end_state& s = s_end;
    s.choice_done = true;
    s.choice_timer_running = false;
    userinterface_hide(s.timer_text.h);
    pointer_stop();
    userinterface_hide(s.pointer.h);
    cardpopup_show(s_end.popup, false);
    for (auto& row : s.cards)
        for (c_gamestuff_card& c : row)
            gamestuff_card_set_enabled(c, false);
    controls_set_enabled(s.right_area, false);
    send_choice();
}

// The first selectable cards in row order take the free places, then the choice is sent.
void automatic_choice() {
    s_end_state& s = s_end;
    for (uint16_t& place : s.choice_list) {
        if (place != NO_POSITION) continue;
        for (int32_t i = 0; i < ROWS && place == NO_POSITION; i++)
            for (int32_t j = 0; j < COLUMNS && place == NO_POSITION; j++) {
                s_end_candidate& c = s.candidates[i][j];
                if (!c.selectable || c.chosen) continue;
                c.chosen = true;
                place = position(i, j);
                card_to_place(place);
                s.choice_count++;
            }
    }
    accept_choice();
}

void begin_choice() {
    s_end_state& s = s_end;
    if (!s.choice_phase || !s.winner || s.choice_done) return;
    if (s.choice_needed == s.selectable_count) {
        automatic_choice();
        return;
    }
    for (int32_t i = 0; i < ROWS; i++)
        for (int32_t j = 0; j < COLUMNS; j++)
            if (s.candidates[i][j].selectable) gamestuff_card_set_enabled(s.cards[i][j], true);
    if (s.cursor_position != NO_POSITION) userinterface_show(s.pointer.h);
    userinterface_label_set_colour(s.timer_text, WHITE);
    userinterface_label_set_text(s.timer_text, "Temps restant : " + std::to_string(CHOICE_SECONDS) + " sec");
    userinterface_show(s.timer_text.h);
    s.choice_deadline = timer_seconds() + CHOICE_SECONDS;
    s.choice_timer_running = true;
}

void pick(uint16_t p) {
    s_end_state& s = s_end;
    if (s.choice_count >= s.choice_needed || s.choice_count >= s.choice_list.size()) return;
    s.choice_list[s.choice_count++] = p;
    play(SOUND_PICK);
    candidate(p).chosen = true;
    card_to_place(p);
    pointer_to(p, false);
    popup_on(p);
    update_choice_text();
    set_right_area();
    if (s.choice_count == s.choice_needed)
        dialogs_messagebox_open(s.box, "Velmora Online", "Confirmez-vous ?   ", DIALOGS_MESSAGE_ACCEPT_REFUSE,
                                0, true);
}

void unpick(uint16_t p) {
    s_end_state& s = s_end;
    auto it = std::find(s.choice_list.begin(), s.choice_list.end(), p);
    if (it == s.choice_list.end()) return;
    s.choice_list.erase(it);
    s.choice_list.push_back(NO_POSITION);
    s.choice_count--;
    play(SOUND_UNPICK);
    candidate(p).chosen = false;
    card_to_place(p);
    pointer_to(p, false);
    popup_on(p);
    update_choice_text();
    set_right_area();
}

void undo_last() {
    if (s_end.choice_count > 0) unpick(s_end.choice_list[s_end.choice_count - 1]);
}

void choice_clock() {
    s_end_state& s = s_end;
    if (!s.choice_timer_running) return;
    int64_t remaining = int64_t(s.choice_deadline) - int64_t(timer_seconds());
    if (remaining < 0 || remaining > CHOICE_SECONDS) remaining = 0;
    userinterface_label_set_text(s.timer_text, "Temps restant : " + std::to_string(remaining) + " sec");
    if (remaining < 5) userinterface_label_set_colour(s.timer_text, TIMER_RED);
    if (remaining > 0) return;
    s.choice_timer_running = false;
    dialogs_messagebox_close(s.box);
    for (int32_t i = 0; i < ROWS; i++)
        for (int32_t j = 0; j < COLUMNS; j++) {
            s.candidates[i][j].chosen = false;
            card_to_place(position(i, j));
        }
    std::fill(s.choice_list.begin(), s.choice_list.end(), NO_POSITION);
    s.choice_count = 0;
    automatic_choice();
}

// [SECTION] The rewards page

void rewards_page() {
    s_end_state& s = s_end;
    s.page_wanted = false;
    dialogs_panel_set_text(s.status, "Orins, CP, Objets");
    dialogs_panel_show(s.status, true);
    for (c_userinterface_frame& f : s.reward_frames)
        userinterface_show(f.h);
    userinterface_show(s.list_frame.h);
    for (int32_t k = 0; k < 2; k++) {
        userinterface_show(s.reward_labels[k].h);
        userinterface_show(s.reward_values[k].h);
    }
    for (s_end_itemline& line : s.item_lines) {
        gamestuff_item_set_visible(line.icon, line.used && line.with_icon);
        set_visible(line.name.h, line.used);
        set_visible(line.count.h, line.used && line.with_icon);
    }
    set_visible(s.no_item.h, s.no_item_wanted);
    s.rewards_shown = true;
    queue_wait(1);
    for (uint16_t skill : s.skills) {
        queue_push(EVENT_SKILL, skill);
        queue_wait(1.6);
        queue_push(EVENT_NOTICE_END);
    }
    if (s.stone) {
        queue_push(EVENT_STONE);
        queue_wait(1.6);
        queue_push(EVENT_NOTICE_END);
    }
    if (s.stake) {
        queue_push(EVENT_STAKE);
        queue_wait(1.6);
        queue_push(EVENT_NOTICE_END);
    }
    queue_wait(1);
    queue_push(EVENT_BACK);
}

void item_line_set(s_end_itemline& line, uint16_t id) {
    const s_item_definition& d = item_definitions[item_index(id)];
    line.used = true;
    line.with_icon = d.item_kind == 1 || d.item_kind == 3;
    gamestuff_item_set_item(line.icon, id);
    const int32_t x = line.icon.x, y = line.icon.y;
    userinterface_label_set_text(line.name, d.name);
    userinterface_label_move(line.name, x + (line.with_icon ? 35 : 0), y + 5);
    const std::string count = "1"; // each item won comes once
    userinterface_label_set_text(line.count, count);
    userinterface_label_move(
        line.count, x + ITEM_LINE_W - userinterface_text_width(UI_FONT_NORMAL, count.c_str()), y + 5);
}

// [SECTION] Packets

void cards_packet(uint32_t length) {
    s_end_state& s = s_end;
    s.choice_phase = true;
    reset_view();
    s.selectable_count = 0;
    dialogs_panel_set_text(s.status, "Choix des cartes");
    dialogs_panel_show(s.status, true);
    queue_clear(!s.opened);
    s.taken_list.clear();
    s.choice_done = false;
    s.rewards_received = s.page_wanted = false;
    const uint8_t k = std::min<uint8_t>(network_rfifob(6), ROWS);
    s.winner_seat = network_rfifob(7);
    s.winner_row = 0;
    const uint8_t me = own_seat(), mine = own_colour();
    s.winner = me != NO_SEAT && s.winner_seat == me;
    for (uint8_t i = 0; i < k; i++) {
        const uint32_t row = CARDS_ROW + CARDS_ROW_SIZE * i;
        if (row + 1 + CARD_SIZE * COLUMNS > length) break; // rows the packet does not hold whole are left out
        const uint8_t seat = network_rfifob(row);
        s.rows = uint8_t(i + 1);
        s.row_seats[i] = seat;
        if (seat == s.winner_seat) s.winner_row = i;
        userinterface_label_set_text(s.names[i], seat_name(seat));
        userinterface_label_set_colour(s.names[i], seat < 4 ? SEAT_COLOURS[seat] : WHITE);
        userinterface_show(s.panels[i].h);
        userinterface_show(s.names[i].h);
        set_visible(s.marks[i].h, seat == s.winner_seat);
        // A row of the winner's own side: his own, or a team mate's, whose cards are never his to take.
        const bool own_side = seat == me || (seat < 4 && seat_colour(seat) == mine);
        for (uint8_t j = 0; j < COLUMNS; j++) {
            const uint32_t at = row + 1 + CARD_SIZE * j;
            s_end_candidate& c = s.candidates[i][j];
            c.colour = network_rfifob(at);
            c.definition = network_rfifob(at + 1);
            c.seat = seat;
            c_gamestuff_card& face = s.cards[i][j];
            gamestuff_card_set_definition(face, 0);
            gamestuff_card_set_definition(face, c.definition);
            gamestuff_card_set_stats(face, network_rfifob(at + 2), network_rfifob(at + 3),
                                     network_rfifob(at + 4), network_rfifob(at + 5), network_rfifob(at + 6));
            bool arrows[8];
            for (uint32_t a = 0; a < 8; a++)
                arrows[a] = network_rfifob(at + 7 + a) != 0;
            gamestuff_card_set_arrows(face, arrows);
            if (c.colour <= 3) gamestuff_card_set_colour(face, side_of(c.colour));
            if (s.winner) {
                c.selectable = !own_side && c.definition != 0 && side_of(c.colour) == mine;
                gamestuff_card_set_dimmed(face, !c.selectable);
                if (c.selectable) {
                    s.selectable_count++;
                    if (s.cursor_position == NO_POSITION) {
                        s.cursor_position = position(i, j);
                        pointer_to(s.cursor_position, false);
                    }
                }
            }
            gamestuff_card_set_visible(face, true);
        }
    }
    if (s.winner) {
        s.choice_needed = std::min<uint8_t>(network_rfifob(8), CARDS);
        s.choice_count = 0;
        s.choice_list.assign(s.choice_needed, NO_POSITION);
        update_choice_text();
        userinterface_label_move(s.choice_text, 40, 140 + ROW_PITCH * s.winner_row);
        userinterface_show(s.choice_text.h);
    } else {
        s.choice_needed = 0;
        s.choice_list.clear();
        userinterface_hide(s.choice_text.h);
        // Not modal: the table chat stays usable while waiting.
        dialogs_messagebox_open(s.box, "Velmora Online",
                                "Veuillez patienter pendant que le vainqueur choisit son gain ...",
                                DIALOGS_MESSAGE_NO_BUTTON, 0, false);
    }
    // The view may already be open when the cards come late: the choice starts at once.
    if (s.opened) begin_choice();
}

void transfer_packet(uint32_t length) {
    s_end_state& s = s_end;
    s.choice_phase = true;
    s.choice_done = true;
    s.choice_timer_running = false;
    dialogs_messagebox_close(s.box);
    userinterface_hide(s.timer_text.h);
    pointer_stop();
    userinterface_hide(s.pointer.h);
    cardpopup_show(s_end.popup, false);
    controls_set_enabled(s.right_area, false);
    for (int32_t i = 0; i < ROWS; i++)
        for (int32_t j = 0; j < COLUMNS; j++) {
            c_gamestuff_card& c = s.cards[i][j];
            gamestuff_card_set_enabled(c, false);
            gamestuff_card_set_dimmed(c, false);
            s.candidates[i][j].chosen = false;
            card_to_place(position(i, j));
        }
    queue_push(EVENT_FLIP_BACK);
    queue_push(EVENT_DARKEN);
    s.taken_list.clear();
    const uint8_t t = network_rfifob(6);
    std::vector<std::pair<uint16_t, uint8_t>> taken;
    for (uint32_t m = 0; m < t && taken.size() < size_t(CARDS); m++) {
        const uint32_t at = CHOICE_ENTRY + TRANSFER_ENTRY_SIZE * m;
        if (at + TRANSFER_ENTRY_SIZE > length) break;
        const uint8_t seat = network_rfifob(at), column = network_rfifob(at + 1),
                      kind = network_rfifob(at + 2);
        for (int32_t i = 0; i < s.rows; i++)
            if (s.row_seats[i] == seat && column < COLUMNS && s.candidates[i][column].definition != 0) {
                taken.emplace_back(position(i, column), kind);
                break;
            }
    }
    for (size_t m = 0; m < taken.size(); m++) {
        const uint16_t p = taken[m].first;
        s.taken_list.push_back(p);
        queue_push(EVENT_SHOW_CARD, p);
        queue_push(EVENT_NOTICE, p, taken[m].second);
        queue_wait(m + 1 == taken.size() ? 2.5 : 2.0);
        queue_push(EVENT_HIDE_CARD, p);
    }
    // Also with no card taken, so that the rewards page follows the darkening.
    queue_push(EVENT_CLOSE);
}

void rewards_packet(uint32_t length) {
    s_end_state& s = s_end;
    if (!s.choice_phase) {
        reset_view();
        queue_clear(!s.opened);
    }
    s.currency = network_rfifow(6);
    s.cp = network_rfifow(8);
    const uint8_t m = std::min<uint8_t>(network_rfifob(10), MAX_ITEMS);
    const uint8_t skills = network_rfifob(11);
    s.stone = network_rfifob(12) != 0;
    s.stake = network_rfifob(13) != 0;
    userinterface_label_set_text(s.reward_values[0], std::to_string(s.currency));
    userinterface_label_set_text(s.reward_values[1], std::to_string(s.cp));
    s.items.clear();
    for (s_end_itemline& line : s.item_lines)
        line.used = false;
    for (uint32_t k = 0; k < m && REWARDS_ITEMS + 2 * k + 2 <= length; k++) {
        const uint16_t id = network_rfifow(REWARDS_ITEMS + 2 * k);
        s.items.push_back(id);
        item_line_set(s.item_lines[k], id);
    }
    s.no_item_wanted = s.items.empty();
    s.skills.clear();
    const uint32_t first_skill = REWARDS_ITEMS + 2 * uint32_t(m);
    for (uint32_t k = 0; k < skills && s.skills.size() < MAX_SKILLS && first_skill + 2 * k + 2 <= length; k++)
        s.skills.push_back(network_rfifow(first_skill + 2 * k));
    s.rewards_received = true;
    if (!s.choice_phase || s.page_wanted) rewards_page();
}

// [SECTION] Events

void open_notice(const std::string& title, const std::string& text, int32_t icon) {
    s_end.notice_title = title;
    dialogs_dialogbox_open(s_end.notice, title, text, icon, 0, 0, 0, true, true);
}

void end_event(uint16_t code, uint16_t p, uint8_t kind) {
    s_end_state& s = s_end;
    switch (code) {
    case EVENT_FLIP_BACK: {
        // Captured cards nobody takes go back to their owner's colour (his team's in team play).
        bool flipped = false;
        for (int32_t i = 0; i < s.rows; i++) {
            const uint8_t owner = seat_colour(s.row_seats[i]);
            for (int32_t j = 0; j < COLUMNS; j++) {
                const s_end_candidate& c = s.candidates[i][j];
                const uint16_t at = position(i, j);
                if (c.definition == 0 || side_of(c.colour) == owner || side_of(c.colour) == NO_SEAT ||
                    owner > 3 ||
                    std::find(s.taken_list.begin(), s.taken_list.end(), at) != s.taken_list.end())
                    continue;
                gamestuff_card_flip(s.cards[i][j], owner);
                flipped = true;
            }
        }
        if (flipped) {
            s.flip_wait_done = false;
            s.paused = true;
        }
        break;
    }
    case EVENT_DARKEN:
        userinterface_show(s.overlay.h);
        fade_overlay(0, 175, 16, false);
        frame_pause();
        break;
    case EVENT_SHOW_CARD:
        if (!valid(p)) break;
        play(SOUND_PICK);
        gamestuff_card_set_small(card(p), false);
        gamestuff_card_move(card(p), 1, SHOWN_X, SHOWN_Y, SHOWN_SPEED, TAG_SHOWN);
        s.shown_card = p;
        s.paused = true;
        break;
    case EVENT_NOTICE: {
        const std::string name =
            valid(p)
                ? card_definitions[std::min<int32_t>(candidate(p).definition, DEFINITIONS_CARDS - 1)].name
                : "";
        s.banner_shown = kind == 3 ? 1 : kind == 4 ? 2 : 0;
        userinterface_hide(s.banner.h);
        if (s.banner_shown) {
            userinterface_image_set_source(s.banner, BANNER_U,
                                           s.banner_shown == 1 ? BANNER_GAIN_V : BANNER_LOSS_V);
            userinterface_show(s.banner.h);
        }
        std::string text;
        if (kind == 1 || kind == 3)
            text = "Carte obtenue : " + name;
        else if (kind == 2 || kind == 4)
            text = "Carte perdue : " + name;
        else if (kind == 5)
            text = name;
        if (text.empty()) break;
        play(kind == 1 || kind == 3 ? SOUND_GAINED : SOUND_LOST);
        dialogs_dialogbox_open(s.transfer_notice, "", text, 0, 0, 0, TRANSFER_NOTICE_Y, true, false);
        break;
    }
    case EVENT_HIDE_CARD:
        userinterface_hide(s.banner.h);
        s.banner_shown = 0;
        dialogs_dialogbox_close(s.transfer_notice);
        if (valid(p)) gamestuff_card_set_visible(card(p), false);
        s.shown_card = NO_POSITION;
        frame_pause();
        break;
    case EVENT_CLOSE:
        s.fade_stage = 1;
        userinterface_show(s.overlay.h);
        fade_overlay(175, 255, 8, true);
        break;
    case EVENT_REWARDS:
        reset_view();
        if (s.rewards_received)
            rewards_page();
        else
            s.page_wanted = true; // built when the rewards come
        fade_overlay(255, 0, 16, false);
        frame_pause();
        break;
    case EVENT_SKILL: {
        play(SOUND_NOTICE);
        const s_skill_definition& d = skill_definitions[skill_index(p)];
        open_notice("Comp. apprise", d.name, d.skill_kind);
        frame_pause();
        break;
    }
    case EVENT_NOTICE_END:
        dialogs_dialogbox_close(s.notice);
        frame_pause();
        break;
    case EVENT_STONE:
        play(SOUND_NOTICE);
        open_notice("", "Runolithe bleu +1 !", 3);
        frame_pause();
        break;
    case EVENT_STAKE:
        play(SOUND_NOTICE);
        open_notice("",
                    "Mise de carte d\xE9"
                    "bloqu\xE9"
                    "e !",
                    0);
        break;
    case EVENT_BACK:
        dialogs_labelbutton_show(s.back, true);
        dialogs_labelbutton_set_enabled(s.back, true);
        s.back_enabled = true;
        break;
    default:
        break;
    }
}

// [SECTION] Reports

void overlay_faded(uint8_t, uint8_t code, intptr_t report, uint8_t) {
    s_end_state& s = s_end;
    if (code != OBJECT_END) return;
    s.overlay_fade = -1;
    if (!report) return;
    switch (s.fade_stage) {
    case 0:
        s.opened = true;
        s.paused = s.frame_pause;
        begin_choice();
        break;
    case 1:
        queue_push(EVENT_REWARDS);
        break;
    default:
        s.choice_phase = false;
        s.opened = false;
        s.rewards_received = s.page_wanted = false;
        lobby_set_state(LOBBY_ROOM);
        room_resume();
        break;
    }
}

void fade_overlay(uint8_t from, uint8_t to, int32_t step, bool report) {
    s_end_state& s = s_end;
    if (s.overlay_fade >= 0 && object_used(s.overlay_fade)) object_free(s.overlay_fade);
    s_drawable& d = s.overlay.h.parts;
    drawable_fade(d, false, from, from, 1, -1, 0);
    s.overlay_fade = object_create_fade(GROUP, true, false, 1, &d.parts, 0, int32_t(d.parts.size()), false,
                                        from, to, step, -1, overlay_faded, report ? 1 : 0);
    object_set_running(s.overlay_fade, true);
}

void card_proc(uint8_t, uint8_t event, intptr_t user) {
    s_end_state& s = s_end;
    const uint16_t p = uint16_t(user);
    if (!valid(p)) return;
    switch (event) {
    case GAMESTUFF_EVENT_ENTER:
        if (p != s.cursor_position) {
            play(SOUND_POINT);
            s.cursor_position = p;
            pointer_to(p, true);
        }
        popup_on(p);
        break;
    case GAMESTUFF_EVENT_LEAVE:
        cardpopup_show(s_end.popup, false);
        break;
    case GAMESTUFF_EVENT_CLICK:
        if (!candidate(p).selectable) break;
        candidate(p).chosen ? unpick(p) : pick(p);
        break;
    case GAMESTUFF_EVENT_TURNED:
        if (!s.flip_wait_done) {
            s.flip_wait_done = true;
            s.paused = false;
        }
        break;
    case GAMESTUFF_EVENT_END:
        if (p == s.shown_card) s.paused = false;
        break;
    default:
        break;
    }
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group != DIALOGS_GROUP_MESSAGE || !s_end.choice_timer_running) return;
    if (code == DIALOGS_ACCEPT)
        accept_choice();
    else if (code == DIALOGS_REFUSE)
        undo_last();
}

// Lets every event through to the controls under it and acts on the right button's release alone.
void right_area_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t) {
    result = true;
    if (kind == CONTROL_BUTTON && code == CONTROL_RELEASE && param == INPUT_BUTTON_RIGHT &&
        s_end.choice_timer_running)
        undo_last();
}

void back_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    s_end_state& s = s_end;
    if (group != DIALOGS_GROUP_BUTTON || code != DIALOGS_DONE || !s.back_enabled) return;
    dialogs_labelbutton_set_enabled(s.back, false);
    s.back_enabled = false;
    s.fade_stage = 2;
    userinterface_show(s.overlay.h);
    fade_overlay(0, 255, 16, true);
}

// [SECTION] Scene messages

void label(c_userinterface_label& l, int32_t x, int32_t y, int32_t font, const std::string& text = "") {
    userinterface_label_create(l, x, y, 300, 40, font);
    userinterface_label_set_text(l, text);
}

void frame(c_userinterface_frame& f, uint8_t look, int32_t x, int32_t y, int32_t w, int32_t h,
           const std::string& title = "") {
    userinterface_frame_create(f, look, x, y, w, h, title);
    userinterface_frame_set_alpha(f, 255);
}

void create() {
    s_end_state& s = s_end;
    controls_create_group(GROUP);
    // First in the group, so that it sees the right button before the cards under it.
    controls_create_button(GROUP, 0, 0, 640, 480, right_area_proc, 0, s.right_area);
    controls_set_enabled(s.right_area, false);
    dialogs_statuspanel_create(s.status, GROUP, GROUP);
    userinterface_set_owner(GROUP, GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < ROWS; i++) {
        const int32_t y = PANEL_Y + ROW_PITCH * i;
        frame(s.panels[i], UI_FRAME_PANEL, PANEL_X, y, PANEL_W, PANEL_H);
        label(s.names[i], PANEL_X + 15, y + 12, UI_FONT_NORMAL);
        userinterface_image_create(s.marks[i], PANEL_X + 140, y + 9, WINNER_W, WINNER_H,
                                   gamestuff_texture(GAMESTUFF_SHEET_GAME + 2), WINNER_U, WINNER_V);
        for (int32_t j = 0; j < COLUMNS; j++)
            gamestuff_card_create(s.cards[i][j], GROUP, CARD_X + COLUMN_PITCH * j, y, card_proc,
                                  position(i, j), true);
    }
    userinterface_animimage_create(s.pointer, 1001, MARK_X, MARK_Y, MARK_W, MARK_H, userinterface_skin(), 4,
                                   0, true, nullptr, 0);
    cardpopup_create(s.popup, GROUP, GROUP);
    label(s.choice_text, 40, 140, UI_FONT_BOLD);
    label(s.timer_text, 300, 37, UI_FONT_BOLD);
    frame(s.reward_frames[0], UI_FRAME_PANEL, 120, 90, 200, 50);
    frame(s.reward_frames[1], UI_FRAME_PANEL, 330, 90, 200, 50);
    frame(s.list_frame, UI_FRAME_TITLED, 150, 150, 343, 250,
          "Objets                                      Nbre");
    label(s.reward_labels[0], 133, 100, UI_FONT_NORMAL, "Orins re\xE7us");
    label(s.reward_values[0], 295, 100, UI_FONT_NORMAL);
    label(s.reward_labels[1], 343, 100, UI_FONT_NORMAL, "CP");
    label(s.reward_values[1], 505, 100, UI_FONT_NORMAL);
    for (int32_t k = 0; k < MAX_ITEMS; k++) {
        s_end_itemline& line = s.item_lines[k];
        gamestuff_item_create(line.icon, GROUP, ITEM_LINES_X, ITEM_LINES_Y + ITEM_PITCH * k, k, 0);
        label(line.name, ITEM_LINES_X + 35, ITEM_LINES_Y + ITEM_PITCH * k + 5, UI_FONT_NORMAL);
        label(line.count, ITEM_LINES_X + ITEM_LINE_W, ITEM_LINES_Y + ITEM_PITCH * k + 5, UI_FONT_NORMAL);
    }
    label(s.no_item, 255, 258, UI_FONT_NORMAL, "Aucun objet obtenu");
    dialogs_labelbutton_create(s.back, GROUP, GROUP, CONTROL_LAYER_TOP, back_proc, 0, BACK_X, BACK_Y,
                               "Retour");
    dialogs_dialogbox_create(s.notice, GROUP, GROUP, CONTROL_LAYER_TOP);
    dialogs_dialogbox_create(s.transfer_notice, GROUP, GROUP, CONTROL_LAYER_TOP);
    dialogs_messagebox_create(s.box, GROUP, GROUP, MODAL_LAYER, box_proc, 0);
    userinterface_set_owner(GROUP, GROUP, CONTROL_LAYER_TOP);
    userinterface_image_create(s.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(s.overlay.h.parts.parts[0].sprite, 0x000000);
    userinterface_image_create(s.banner, BANNER_X, BANNER_Y, BANNER_W, BANNER_H,
                               gamestuff_texture(GAMESTUFF_SHEET_GAME), BANNER_U, BANNER_GAIN_V);
    s.created = true;
    reset_view();
}

std::vector<s_userinterface_header*> elements() {
    s_end_state& s = s_end;
    std::vector<s_userinterface_header*> e = {&s.pointer.h,    &s.choice_text.h, &s.timer_text.h,
                                              &s.list_frame.h, &s.no_item.h,     &s.overlay.h,
                                              &s.banner.h};
    for (int32_t i = 0; i < ROWS; i++)
        for (s_userinterface_header* h : {&s.panels[i].h, &s.names[i].h, &s.marks[i].h})
            e.push_back(h);
    for (int32_t k = 0; k < 2; k++)
        for (s_userinterface_header* h :
             {&s.reward_frames[k].h, &s.reward_labels[k].h, &s.reward_values[k].h})
            e.push_back(h);
    for (s_end_itemline& line : s.item_lines)
        for (s_userinterface_header* h : {&line.name.h, &line.count.h})
            e.push_back(h);
    return e;
}

void destroy() {
    s_end_state& s = s_end;
    if (!s.created) return;
    pointer_stop();
    if (s.overlay_fade >= 0 && object_used(s.overlay_fade)) object_free(s.overlay_fade);
    s.overlay_fade = -1;
    // A view made again (a new main scene) has not opened yet: cards that come start no choice.
    s.opened = s.choice_phase = s.choice_timer_running = false;
    s.rewards_received = s.page_wanted = false;
    s.fade_stage = 0;
    dialogs_panel_free(s.status);
    cardpopup_free(s.popup);
    for (auto& row : s.cards)
        for (c_gamestuff_card& c : row)
            gamestuff_card_free(c);
    for (s_end_itemline& line : s.item_lines)
        gamestuff_item_free(line.icon);
    for (s_userinterface_header* h : elements())
        userinterface_free(*h);
    dialogs_labelbutton_free(s.back);
    dialogs_dialogbox_free(s.notice);
    dialogs_dialogbox_free(s.transfer_notice);
    dialogs_messagebox_free(s.box);
    controls_delete(s.right_area);
    s.right_area = CONTROL_NONE;
    s.queue.clear();
    s.created = false;
}

void update() {
    s_end_state& s = s_end;
    if (shown()) {
        controls_process(GROUP);
        if (s.frame_pause) {
            s.frame_pause = false;
            s.paused = false;
        }
    }
    queue_step();
    objects_update(GROUP);
    choice_clock();
}

void draw() {
    s_end_state& s = s_end;
    dialogs_panel_draw(s.status);
    for (int32_t i = 0; i < ROWS; i++) {
        userinterface_draw(s.panels[i].h);
        userinterface_draw(s.names[i].h);
        userinterface_draw(s.marks[i].h);
    }
    for (int32_t i = 0; i < ROWS; i++)
        for (int32_t j = 0; j < COLUMNS; j++)
            if (position(i, j) != s.shown_card) gamestuff_card_draw(s.cards[i][j]);
    userinterface_draw(s.choice_text.h);
    userinterface_draw(s.timer_text.h);
    cardpopup_draw(s.popup);
    userinterface_draw(s.pointer.h);
    for (c_userinterface_frame& f : s.reward_frames)
        userinterface_draw(f.h);
    userinterface_draw(s.list_frame.h);
    for (int32_t k = 0; k < 2; k++) {
        userinterface_draw(s.reward_labels[k].h);
        userinterface_draw(s.reward_values[k].h);
    }
    for (s_end_itemline& line : s.item_lines) {
        gamestuff_item_draw(line.icon);
        userinterface_draw(line.name.h);
        userinterface_draw(line.count.h);
    }
    userinterface_draw(s.no_item.h);
    dialogs_labelbutton_draw(s.back);
    if (s.notice.d.open) dialogs_dialogbox_draw(s.notice);
    if (s.box.d.open) dialogs_messagebox_draw(s.box);
    userinterface_draw(s.overlay.h);
    if (valid(s.shown_card)) {
        gamestuff_card_draw(card(s.shown_card));
        userinterface_draw(s.banner.h);
        if (s.transfer_notice.d.open) dialogs_dialogbox_draw(s.transfer_notice);
    }
}

} // namespace

void end_packet(uint16_t id, uint32_t length) {
    if (!s_end.created) return;
    switch (id) {
    case PACKET_END_CARDS:
        cards_packet(length);
        break;
    case PACKET_END_CHOICE:
        transfer_packet(length);
        break;
    case PACKET_END_REWARDS:
        rewards_packet(length);
        break;
    default:
        break;
    }
}

void end_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        if (!s_end.created) create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        if (s_end.created) update();
        break;
    case SCENE_DRAW:
        if (s_end.created) draw();
        break;
    default:
        break;
    }
}

void end_set_table(uint16_t number) {
    s_end.table = number;
}

void end_start() {
    s_end_state& s = s_end;
    if (!s.created) return;
    s.fade_stage = 0;
    s.opened = false;
    userinterface_show(s.overlay.h);
    fade_overlay(255, 0, 16, true);
}

void end_set_shown_probe(bool (*probe)()) {
    s_end.shown_probe = probe;
}

const std::vector<uint16_t>& end_choice_list() {
    return s_end.choice_list;
}

std::string end_choice_text() {
    return s_end.choice_text.h.visible ? userinterface_label_text(s_end.choice_text) : std::string();
}

std::string end_timer_text() {
    return s_end.timer_text.h.visible ? userinterface_label_text(s_end.timer_text) : std::string();
}

bool end_card_dimmed(int32_t row, int32_t column) {
    return s_end.cards[row][column].dimmed;
}

bool end_card_enabled(int32_t row, int32_t column) {
    return s_end.cards[row][column].enabled;
}

bool end_card_visible(int32_t row, int32_t column) {
    return s_end.cards[row][column].visible;
}

uint8_t end_card_colour(int32_t row, int32_t column) {
    const c_gamestuff_card& c = s_end.cards[row][column];
    return c.animation != GAMESTUFF_ANIM_NONE ? c.pending_colour : c.colour;
}

std::string end_box_text() {
    return s_end.box.d.open ? userinterface_label_text(s_end.box.message) : std::string();
}

std::string end_notice_text() {
    return s_end.notice.d.open ? userinterface_label_text(s_end.notice.text) : std::string();
}

std::string end_notice_title() {
    return s_end.notice.d.open ? s_end.notice_title : std::string();
}

std::string end_transfer_text() {
    return s_end.transfer_notice.d.open ? userinterface_label_text(s_end.transfer_notice.text)
                                        : std::string();
}

int32_t end_banner() {
    return s_end.banner.h.visible ? s_end.banner_shown : 0;
}

bool end_rewards_shown() {
    return s_end.rewards_shown;
}

std::string end_rewards_value(bool cp) {
    return userinterface_label_text(s_end.reward_values[cp ? 1 : 0]);
}

std::vector<std::string> end_rewards_items() {
    std::vector<std::string> names;
    for (const s_end_itemline& line : s_end.item_lines)
        if (line.used && line.name.h.visible) names.push_back(userinterface_label_text(line.name));
    return names;
}

bool end_no_item_shown() {
    return s_end.no_item.h.visible != 0;
}

bool end_back_enabled() {
    return s_end.back_enabled;
}

const std::vector<int32_t>& end_sounds() {
    return s_end.sounds;
}

void end_card_point(int32_t row, int32_t column, int32_t& x, int32_t& y) {
    const c_gamestuff_card& c = s_end.cards[row][column];
    x = c.rect.x + SMALL_W / 2;
    y = c.rect.y + SMALL_H / 2;
}

void end_box_button_point(bool second, int32_t& x, int32_t& y) {
    const c_userinterface_imagebutton& b = second ? s_end.box.refuse : s_end.box.accept;
    x = b.x + b.width / 2;
    y = b.y + b.height / 2;
}

void end_back_point(int32_t& x, int32_t& y) {
    x = BACK_X + 49;
    y = BACK_Y + 12;
}
