// Scene_Main_Lobby_Room: the room of a game table (see scene_main_lobby_room.h). Every change is asked of
// the server behind a progress dialog and shown once the server's notices say so: the seats are drawn
// from the table record in pinfos_rooms, the settings from PACKET_TABLE_SETTINGS. The table chat lines
// (received and typed) are handled here too and written through the lobby's chat widgets.
#include "client/game/scene_main_lobby_room.h"

#include <algorithm>
#include <array>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_select.h"
#include "client/game/table_widgets.h"
#include "client/network/network.h"
#include "client/resources/avatars.h"
#include "client/resources/player_infos.h"
#include "client/scenes/commands.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"
#include "content/lobby_sheet.h"
#include "content/skin.h"

namespace {

constexpr uint8_t MODAL_LAYER = 2;
constexpr int32_t SEATS = 4;
constexpr int32_t SEAT_X[SEATS] = {25, 320, 25, 320};
constexpr int32_t SEAT_Y[SEATS] = {85, 85, 230, 230};
constexpr int32_t OVERLAY_IN_STEP = 5, OVERLAY_OUT_STEP = 16;
constexpr uint32_t NAME_FIELD = 32;
constexpr uint32_t AVATAR_DATA = 48;

enum : uint8_t {
    ACTION_CLOSE_SEAT = 0,
    ACTION_OPEN_SEAT = 1,
    ACTION_EJECT = 2,
    ACTION_LEAVE = 10,
    ACTION_CONFIGURE = 20,
    ACTION_TEAM = 30,
    ACTION_START = 40,
    ACTION_MATCH_BEGINS = 50,
    ACTION_NONE = 255,
};

enum : uint8_t { SEAT_OPEN = 0, SEAT_CLOSED = 1, SEAT_OCCUPIED = 2 };

enum : intptr_t {
    USER_SEAT = 1,    // + seat
    USER_OPTION = 10, // + selector
    USER_TEAM = 20,   // + team
    USER_START = 30,
    USER_LEAVE,
    USER_DIALOG,
    USER_OVERLAY,
};

struct s_room_seat {
    uint8_t state = SEAT_OPEN;
    c_userinterface_frame frame;
    c_avatar_picture avatar;
    c_userinterface_image crown, badge, ready;
    c_userinterface_label name, info;
    c_dialogs_labelbutton button;
};

struct s_room_state {
    bool created = false;
    uint16_t table = 0;
    uint8_t action = ACTION_NONE;
    uint8_t action_param = 0;
    uint8_t my_team = 0;
    bool request_pending = false; // the action's request goes once its dialog is on screen
    bool fading_in = false;       // the black overlay covers the room after a match or a selection
    int32_t sheet = -1;
    c_dialogs_panel header;
    s_room_seat seats[SEATS];
    c_userinterface_label labels[3], team_label;
    c_dialogs_optselector options[3];
    c_userinterface_imagebutton team_buttons[2];
    c_userinterface_image team_marker;
    c_dialogs_labelbutton start, leave;
    c_dialogs_messagebox dialog;
    c_userinterface_image overlay;
};

s_room_state s_room;

// [SECTION] Small steps

void show(s_userinterface_header& e, bool shown) {
    shown ? userinterface_show(e) : userinterface_hide(e);
}

const s_pinfos_room* room_record() {
    if (s_room.table == PINFOS_ROOM_DELETED) return nullptr;
    int32_t index = pinfos_room_index(s_room.table);
    return index < 0 ? nullptr : &pinfos_rooms[size_t(index)];
}

bool is_leader() {
    const s_pinfos_room* r = room_record();
    return r && r->leader_flag;
}

void open_dialog(const std::string& text, uint8_t kind) {
    dialogs_messagebox_open(s_room.dialog, kind == DIALOGS_MESSAGE_OK ? "Information" : "Patientez", text,
                            kind, 0, true);
}

void close_dialog() {
    if (s_room.action != ACTION_MATCH_BEGINS) s_room.action = ACTION_NONE;
    s_room.request_pending = false;
    dialogs_messagebox_close(s_room.dialog);
}

// A user action: its progress text now, its request once the dialog is on screen.
void begin_action(uint8_t action, uint8_t param) {
    static const std::array<std::pair<uint8_t, const char*>, 7> texts = {{
        {ACTION_CLOSE_SEAT, "Fermeture de la place ..."},
        {ACTION_OPEN_SEAT, "Ouverture de la place ..."},
        {ACTION_EJECT, "Ejection du joueur ..."},
        {ACTION_LEAVE, "Sortie de la table ..."},
        {ACTION_CONFIGURE, "Configuration de la table ..."},
        {ACTION_TEAM, "S\xE9lection de l'\xE9quipe ..."},
        {ACTION_START, "Synchronisation  ..."},
    }};
    s_room.action = action;
    s_room.action_param = param;
    s_room.request_pending = true;
    for (const auto& [code, text] : texts)
        if (code == action) open_dialog(text, DIALOGS_MESSAGE_NO_BUTTON);
}

void send_action() {
    s_room_state& r = s_room;
    switch (r.action) {
    case ACTION_CLOSE_SEAT:
    case ACTION_OPEN_SEAT:
        network_wfifohead(PACKET_SEAT_OPEN_CLOSE, 10);
        network_wfifow(6, r.table);
        network_wfifob(8, r.action == ACTION_OPEN_SEAT ? 1 : 0);
        network_wfifob(9, r.action_param);
        network_wfifoset(10);
        break;
    case ACTION_EJECT:
        network_wfifohead(PACKET_SEAT_EJECT, 9);
        network_wfifow(6, r.table);
        network_wfifob(8, r.action_param);
        network_wfifoset(9);
        break;
    case ACTION_LEAVE:
        network_wfifohead(PACKET_TABLE_LEAVE, 6);
        network_wfifoset(6);
        break;
    case ACTION_CONFIGURE:
        network_wfifohead(PACKET_TABLE_CONFIGURE, 8);
        network_wfifob(6, r.action_param);
        network_wfifob(7, uint8_t(dialogs_optselector_index(r.options[r.action_param])));
        network_wfifoset(8);
        break;
    case ACTION_TEAM:
        network_wfifohead(PACKET_TABLE_TEAM, 7);
        network_wfifob(6, r.action_param);
        network_wfifoset(7);
        break;
    case ACTION_START:
        network_wfifohead(is_leader() ? PACKET_MATCH_START : PACKET_PLAYER_READY, 6);
        network_wfifoset(6);
        break;
    case ACTION_MATCH_BEGINS:
        userinterface_show(r.overlay.h);
        userinterface_fade(r.overlay.h, true, 0, 255, OVERLAY_IN_STEP);
        break;
    default:
        break;
    }
}

void request_avatar(int32_t seat) {
    network_wfifohead(PACKET_SEAT_AVATAR_REQUEST, 9);
    network_wfifow(6, s_room.table);
    network_wfifob(8, uint8_t(seat));
    network_wfifoset(9);
}

// [SECTION] Seats

void seat_button(s_room_seat& s, int32_t seat, const std::string& caption, int32_t dx, int32_t dy, bool shown,
                 bool enabled) {
    dialogs_labelbutton_set_label(s.button, caption);
    dialogs_labelbutton_move(s.button, SEAT_X[seat] + dx, SEAT_Y[seat] + dy);
    dialogs_labelbutton_show(s.button, shown);
    dialogs_labelbutton_set_enabled(s.button, shown && enabled);
}

void seat_parts(s_room_seat& s, bool occupied) {
    for (s_userinterface_header* e : {&s.avatar.image.h, &s.name.h, &s.info.h})
        show(*e, occupied);
    if (!occupied)
        for (s_userinterface_header* e : {&s.crown.h, &s.badge.h, &s.ready.h})
            userinterface_hide(*e);
}

// Renders one seat from the table record; true when its avatar must be requested.
bool room_show_seat(int32_t seat) {
    s_room_seat& s = s_room.seats[seat];
    const s_pinfos_room* room = room_record();
    if (!room) {
        s.state = SEAT_OPEN;
        seat_parts(s, false);
        seat_button(s, seat, "Ferm\xE9", 96, 58, true, false);
        return false;
    }
    const s_pinfos_roomplayer& p = room->seats[seat];
    bool leader = room->leader_flag;
    if (p.player_id < 0) {
        seat_parts(s, false);
        s.state = p.player_id == -1 ? SEAT_OPEN : SEAT_CLOSED;
        seat_button(s, seat, s.state == SEAT_OPEN ? "Ouvert" : "Ferm\xE9", 96, 58, true, leader);
        return false;
    }
    s.state = SEAT_OCCUPIED;
    seat_parts(s, true);
    bool leader_seat = room->leader_seat == seat;
    show(s.crown.h, leader_seat);
    if (p.team == 1 || p.team == 2) {
        const s_skin_rect& b = SKIN_TEAM_BADGES[p.team - 1];
        userinterface_image_set_source(s.badge, b.x, b.y);
    }
    show(s.badge.h, p.team == 1 || p.team == 2);
    show(s.ready.h, p.ready && !leader_seat);
    userinterface_label_set_text(s.name, p.name);
    userinterface_label_set_text(s.info, std::string("Niv. ") + pinfos_level_title(p.level) + "\n" +
                                             std::to_string(std::min<int>(p.win_rate, 100)) +
                                             "% de victoires");
    if (leader && !leader_seat)
        seat_button(s, seat, "\xC9jecter", 150, 93, true, true);
    else
        seat_button(s, seat, "", 150, 93, false, false);
    // The default picture stands in until a fetched avatar arrives (a computer has none to send).
    bool fetch = avatar_needs_download(p.avatar_number, p.avatar_key);
    if (fetch)
        avatar_show(s.avatar, "", nullptr, true, 0, 0);
    else
        avatar_show(s.avatar, p.avatar_key, nullptr, true, p.avatar_number, 0);
    return fetch;
}

void show_seat_and_ask(int32_t seat) {
    if (room_show_seat(seat)) request_avatar(seat);
}

void show_all_seats() {
    for (int32_t seat = 0; seat < SEATS; seat++)
        room_show_seat(seat);
}

// [SECTION] Settings

void show_team_choice(bool shown) {
    for (c_userinterface_imagebutton& b : s_room.team_buttons) {
        show(b.h, shown);
        userinterface_imagebutton_set_enabled(b, shown);
    }
    show(s_room.team_label.h, shown);
    if (shown && s_room.my_team >= 1 && s_room.my_team <= 2)
        userinterface_image_move(s_room.team_marker, 273 + 40 * (s_room.my_team - 1), 401,
                                 LOBBY_SHEET_TEAM_MARKER.w, LOBBY_SHEET_TEAM_MARKER.h);
    show(s_room.team_marker.h, shown && s_room.my_team >= 1 && s_room.my_team <= 2);
}

void on_settings() {
    s_room_state& r = s_room;
    int32_t index = pinfos_room_index(network_rfifow(6));
    bool leader = network_rfifob(8) != 0;
    if (index >= 0) pinfos_rooms[size_t(index)].leader_flag = leader ? 1 : 0;
    for (int32_t i = 0; i < 3; i++) {
        dialogs_optselector_set_index(r.options[i], network_rfifob(uint32_t(9 + i)));
        dialogs_optselector_enable(r.options[i], leader);
    }
    dialogs_labelbutton_set_label(r.start, leader ? "Commencer !" : "Pret !");
    bool teams = network_rfifob(9) == 1;
    r.my_team = teams ? network_rfifob(12) : 0;
    show_team_choice(teams);
    show_all_seats(); // the seat buttons follow the leader mark
    // A settings change the server refused (the player stopped leading while it was on its way) is
    // answered by these settings alone: its dialog would wait for good.
    if (r.action == ACTION_CONFIGURE && !r.request_pending) close_dialog();
}

// [SECTION] The start

void on_start_answer() {
    uint8_t result = network_rfifob(6);
    if (result == 0) {
        my_colour = uint8_t(network_rfifol(7) & 0xFF);
        lobby_chat_add(2, "* Le match commence !");
        lobby_chat_suspend(true);
        sound_stop_music(true);
        sound_play_effect(21);
        window_flash();
        s_room.action = ACTION_MATCH_BEGINS;
        s_room.request_pending = true;
        open_dialog("Le match commence !", DIALOGS_MESSAGE_NO_BUTTON);
        return;
    }
    static const char* const refusals[] = {
        "Il manque des joueurs !",
        "Les \xE9quipes ne sont pas \xE9quilibr\xE9"
        "es !",
        "Les joueurs ne sont pas tous pr\xEAts !",
        "Il y a un joueur novice \xE0 la table de jeu,\nle mode \"Mise 'Avec cartes'\" ne peut pas \xEAtre "
        "activ\xE9 !",
    };
    close_dialog();
    open_dialog(result >= 1 && result <= 4 ? refusals[result - 1]
                                           : "Vous n'\xEAtes pas le leader de la table de jeu !",
                DIALOGS_MESSAGE_OK);
}

// The black overlay has covered the room: the card selection takes over.
void match_begins() {
    s_room.action = ACTION_NONE;
    close_dialog();
    lobby_set_state(LOBBY_SELECT);
    lobby_chat_suspend(false);
    select_start();
}

// [SECTION] Table chat

// The sender's name in the colour of his seat, or of his team in team mode.
std::string coloured_name(const std::string& name) {
    const s_pinfos_room* room = room_record();
    if (!room) return name;
    for (int32_t seat = 0; seat < SEATS; seat++) {
        const s_pinfos_roomplayer& p = room->seats[seat];
        if (p.player_id < 0 || p.name != name) continue;
        char code = room->team_mode ? char(3 + p.team) : char(4 + seat);
        return std::string(1, code) + name + "\x01";
    }
    return name;
}

const std::string& own_name() {
    return pinfos_characters[pinfos_current].name;
}

std::string say_line(const std::string& name, const std::string& text) {
    return "\x8B" + coloured_name(name) + "\x9B " + text;
}

std::string whisper_line(const std::string& from, const std::string& to, const std::string& text) {
    return "\x8B" + from + "\xBB" + to + "\x9B " + text;
}

void send_text(uint16_t id, const std::string& text) {
    uint32_t total = uint32_t(WIRE_HEADER_SIZE + text.size() + 1);
    network_wfifohead(id, total);
    network_wfifostr(6, text);
    network_wfifob(total - 1, 0);
    network_wfifoset(total);
}

void send_whisper(const std::string& to, const std::string& text) {
    uint32_t total = uint32_t(WIRE_HEADER_SIZE + NAME_FIELD + text.size() + 1);
    network_wfifohead(PACKET_TABLE_WHISPER, total);
    for (uint32_t i = 0; i < NAME_FIELD; i++)
        network_wfifob(6 + i, 0);
    network_wfifostr(6, to.substr(0, NAME_FIELD - 1));
    network_wfifostr(6 + NAME_FIELD, text);
    network_wfifob(total - 1, 0);
    network_wfifoset(total);
}

std::string received_text(uint32_t offset, uint32_t length) {
    std::string text;
    if (length > offset) network_rfifostr(offset, std::min(length - offset, NETWORK_MAX_TEXT_READ), text);
    return text;
}

void on_chat_packet(uint16_t id, uint32_t length) {
    std::string name;
    network_rfifostr(6, NAME_FIELD, name);
    switch (id) {
    case PACKET_TABLE_PLAYER_JOINED:
        lobby_chat_add(2, "* " + name + " a joint la table de jeu !");
        break;
    case PACKET_TABLE_PLAYER_LEFT:
        lobby_chat_add(2, "* " + name +
                              (network_rfifob(38) ? " a quitt\xE9 la table de jeu (\xE9ject\xE9) !"
                                                  : " a quitt\xE9 la table de jeu !"));
        break;
    case PACKET_TABLE_SAY:
        lobby_chat_add(0, say_line(name, received_text(38, length)));
        break;
    case PACKET_TABLE_EMOTE:
        lobby_chat_add(4, "* " + name + " " + received_text(38, length));
        break;
    case PACKET_TABLE_WHISPER:
        lobby_chat_add(6, whisper_line(name, own_name(), received_text(38, length)));
        break;
    case PACKET_TABLE_CHAT_ERROR:
        lobby_chat_add(1, network_rfifol(6) == 1 ? "* Ce joueur n'est pas dans la table de jeu !"
                                                 : "* Ce joueur n'est pas connect\xE9 ou n'existe pas !");
        break;
    default:
        break;
    }
}

// [SECTION] Reports

void room_proc(uint8_t group, uint8_t code, int32_t, intptr_t user) {
    s_room_state& r = s_room;
    if (r.action != ACTION_NONE || r.dialog.d.open) {
        if (group == DIALOGS_GROUP_MESSAGE && user == USER_DIALOG) r.action = ACTION_NONE;
        return; // one request at a time
    }
    if (group == DIALOGS_GROUP_BUTTON && code == DIALOGS_DONE) {
        if (user >= USER_SEAT && user < USER_SEAT + SEATS) {
            int32_t seat = int32_t(user - USER_SEAT);
            if (!is_leader()) return;
            uint8_t state = r.seats[seat].state;
            begin_action(state == SEAT_OPEN     ? ACTION_CLOSE_SEAT
                         : state == SEAT_CLOSED ? ACTION_OPEN_SEAT
                                                : ACTION_EJECT,
                         uint8_t(seat));
        } else if (user == USER_START) {
            begin_action(ACTION_START, 0);
        } else if (user == USER_LEAVE) {
            begin_action(ACTION_LEAVE, 0);
        }
    } else if (group == DIALOGS_GROUP_OPTSELECTOR && user >= USER_OPTION && user < USER_OPTION + 3) {
        if (is_leader()) begin_action(ACTION_CONFIGURE, uint8_t(user - USER_OPTION));
    }
}

void element_proc(uint8_t group, uint8_t code, intptr_t user) {
    s_room_state& r = s_room;
    if (user == USER_OVERLAY && group == UI_GROUP_FADE && code == UI_EVENT_END) {
        if (r.fading_in) {
            r.fading_in = false;
            userinterface_hide(r.overlay.h);
        } else if (r.action == ACTION_MATCH_BEGINS) {
            match_begins();
        }
        return;
    }
    if (group != UI_GROUP_INPUT || r.action != ACTION_NONE || r.dialog.d.open) return;
    if (user >= USER_TEAM + 1 && user <= USER_TEAM + 2) {
        if (code == UI_EVENT_PRESS) sound_play_effect(1);
        uint8_t team = uint8_t(user - USER_TEAM);
        if (code == UI_EVENT_CLICK && team != r.my_team) {
            r.my_team = team;
            begin_action(ACTION_TEAM, team);
        }
    }
}

// [SECTION] View procedure

void create() {
    s_room_state& r = s_room;
    r.table = 0;
    r.action = ACTION_NONE;
    r.my_team = 0;
    r.request_pending = r.fading_in = false;
    controls_create_group(LOBBY_ROOM_GROUP);
    userinterface_set_owner(LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP);
    r.sheet = lobby_sheet(); // the crown, the ready mark and the team marker
    dialogs_statuspanel_create(r.header, LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP);
    dialogs_panel_set_text(r.header, "Table de jeu");
    dialogs_panel_show(r.header, true);
    for (int32_t i = 0; i < SEATS; i++) {
        s_room_seat& s = r.seats[i];
        int32_t x = SEAT_X[i], y = SEAT_Y[i];
        userinterface_set_owner(LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP);
        userinterface_frame_create(s.frame, UI_FRAME_PANEL, x, y, 300, 150);
        userinterface_frame_set_alpha(s.frame, 255);
        userinterface_show(s.frame.h);
        avatar_picture_create(s.avatar, x + 20, y + 20);
        userinterface_image_create(s.crown, x + 104, y + 10, LOBBY_SHEET_CROWN.w, LOBBY_SHEET_CROWN.h,
                                   r.sheet, LOBBY_SHEET_CROWN.x, LOBBY_SHEET_CROWN.y);
        const s_skin_rect& b = SKIN_TEAM_BADGES[0];
        userinterface_image_create(s.badge, x + 252, y + 14, b.w, b.h, userinterface_skin(), b.x, b.y);
        userinterface_image_create(s.ready, x + 104, y + 96, LOBBY_SHEET_READY.w, LOBBY_SHEET_READY.h,
                                   r.sheet, LOBBY_SHEET_READY.x, LOBBY_SHEET_READY.y);
        userinterface_label_create(s.name, x + 130, y + 30, 150, 16, UI_FONT_BOLD);
        userinterface_label_create(s.info, x + 130, y + 50, 160, 40, UI_FONT_NORMAL);
        dialogs_labelbutton_create(s.button, LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP, room_proc,
                                   USER_SEAT + i, x + 96, y + 58, "Ouvert");
    }
    userinterface_set_owner(LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP);
    static const char* const label_texts[3] = {"Type match", "Temps/tour", "Mise"};
    static const std::vector<std::string> items[3] = {{"Libre", "Equipe"},
                                                      {"15 sec", "30 sec", "45 sec", "60 sec", "Illimit\xE9"},
                                                      {"Avec cartes", "Sans carte"}};
    for (int32_t i = 0; i < 3; i++) {
        userinterface_set_owner(LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP);
        userinterface_label_create(r.labels[i], 23, 385 + 30 * i + 4, 100, 16, UI_FONT_NORMAL);
        userinterface_label_set_text(r.labels[i], label_texts[i]);
        userinterface_show(r.labels[i].h);
        dialogs_optselector_create(r.options[i], LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP, 125,
                                   385 + 30 * i, room_proc, USER_OPTION + i);
        dialogs_optselector_set_items(r.options[i], items[i]);
        dialogs_optselector_show(r.options[i], true);
        dialogs_optselector_enable(r.options[i], false);
    }
    userinterface_set_owner(LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP);
    userinterface_label_create(r.team_label, 275, 385, 80, 16, UI_FONT_NORMAL);
    userinterface_label_set_text(r.team_label, "Equipe :");
    for (int32_t t = 0; t < 2; t++) {
        const s_skin_rect& b = SKIN_TEAM_BADGES[t];
        userinterface_imagebutton_create(r.team_buttons[t], 275 + 40 * t, 403, b.w, b.h, userinterface_skin(),
                                         b.x, b.y, b.x, b.y, b.x, b.y, element_proc, USER_TEAM + 1 + t);
    }
    userinterface_image_create(r.team_marker, 273, 401, LOBBY_SHEET_TEAM_MARKER.w, LOBBY_SHEET_TEAM_MARKER.h,
                               r.sheet, LOBBY_SHEET_TEAM_MARKER.x, LOBBY_SHEET_TEAM_MARKER.y);
    show_team_choice(false);
    dialogs_labelbutton_create(r.start, LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP, room_proc,
                               USER_START, 485, 415, "Commencer");
    dialogs_labelbutton_create(r.leave, LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP, room_proc,
                               USER_LEAVE, 485, 445, "Sortir");
    for (c_dialogs_labelbutton* b : {&r.start, &r.leave}) {
        dialogs_labelbutton_show(*b, true);
        dialogs_labelbutton_set_enabled(*b, true);
    }
    dialogs_messagebox_create(r.dialog, LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, MODAL_LAYER, room_proc,
                              USER_DIALOG);
    userinterface_set_owner(LOBBY_ROOM_GROUP, LOBBY_ROOM_GROUP, CONTROL_LAYER_TOP);
    userinterface_image_create(r.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(r.overlay.h.parts.parts[0].sprite, 0x000000);
    r.overlay.h.proc = element_proc;
    r.overlay.h.user = USER_OVERLAY;
    r.created = true;
}

void destroy() {
    s_room_state& r = s_room;
    if (!r.created) return;
    dialogs_panel_free(r.header);
    for (s_room_seat& s : r.seats) {
        avatar_picture_free(s.avatar);
        for (s_userinterface_header* e :
             {&s.frame.h, &s.crown.h, &s.badge.h, &s.ready.h, &s.name.h, &s.info.h})
            userinterface_free(*e);
        dialogs_labelbutton_free(s.button);
    }
    for (int32_t i = 0; i < 3; i++) {
        userinterface_free(r.labels[i].h);
        dialogs_optselector_free(r.options[i]);
    }
    for (s_userinterface_header* e :
         {&r.team_label.h, &r.team_buttons[0].h, &r.team_buttons[1].h, &r.team_marker.h, &r.overlay.h})
        userinterface_free(*e);
    dialogs_labelbutton_free(r.start);
    dialogs_labelbutton_free(r.leave);
    dialogs_messagebox_free(r.dialog);
    r.sheet = -1; // the lobby's
    r.created = false;
}

void update() {
    s_room_state& r = s_room;
    if (lobby_shown()) controls_process(LOBBY_ROOM_GROUP);
    objects_update(LOBBY_ROOM_GROUP);
    if (r.request_pending && r.dialog.d.open && r.dialog.d.zoom < 0) {
        r.request_pending = false;
        send_action();
    }
}

void draw() {
    s_room_state& r = s_room;
    dialogs_panel_draw(r.header);
    for (s_room_seat& s : r.seats) {
        for (s_userinterface_header* e :
             {&s.frame.h, &s.avatar.image.h, &s.crown.h, &s.badge.h, &s.ready.h, &s.name.h, &s.info.h})
            userinterface_draw(*e);
        dialogs_labelbutton_draw(s.button);
    }
    for (int32_t i = 0; i < 3; i++) {
        userinterface_draw(r.labels[i].h);
        dialogs_optselector_draw(r.options[i]);
    }
    for (s_userinterface_header* e :
         {&r.team_label.h, &r.team_buttons[0].h, &r.team_buttons[1].h, &r.team_marker.h})
        userinterface_draw(*e);
    dialogs_labelbutton_draw(r.start);
    dialogs_labelbutton_draw(r.leave);
    if (r.dialog.d.open) dialogs_messagebox_draw(r.dialog);
    userinterface_draw(r.overlay.h);
}

} // namespace

// [SECTION] Interface

void room_packet(uint16_t id, uint32_t length) {
    s_room_state& r = s_room;
    if (!r.created) return;
    if (id >= PACKET_TABLE_PLAYER_JOINED && id <= PACKET_TABLE_CHAT_ERROR) {
        on_chat_packet(id, length);
        return;
    }
    // The room's notices matter only while the player sits at a table.
    if (lobby_state() == LOBBY_LIST) return;
    uint8_t seat = network_rfifob(6);
    switch (id) {
    case PACKET_SEAT_AVATAR: {
        if (seat >= SEATS || !network_rfifob(7)) return;
        uint32_t size = network_rfifol(12);
        if (length < AVATAR_DATA || size > length - AVATAR_DATA) return; // more than the packet holds
        std::string key;
        network_rfifostr(16, AVATAR_KEY_LENGTH, key);
        std::vector<uint8_t> data(size);
        network_rfifodata(AVATAR_DATA, size, data.data());
        avatar_show(r.seats[seat].avatar, key, data.data(), false, network_rfifol(8), size);
        return;
    }
    case PACKET_SEAT_DONE:
        if (r.action != ACTION_MATCH_BEGINS) close_dialog();
        if (seat < SEATS) show_seat_and_ask(seat);
        return;
    case PACKET_SEAT_CHANGED:
        sound_play_effect(5);
        if (seat < SEATS) show_seat_and_ask(seat);
        return;
    case PACKET_SEATS_REFRESH:
        show_all_seats();
        return;
    case PACKET_SEAT_REFRESH:
        // The answer to a seat request of a player who no longer leads: its dialog closes too.
        if (r.action <= ACTION_EJECT && !r.request_pending) close_dialog();
        if (seat < SEATS) room_show_seat(seat);
        return;
    case PACKET_TABLE_SETTINGS:
        on_settings();
        return;
    case PACKET_TABLE_CONFIGURE:
        if (r.action != ACTION_MATCH_BEGINS) close_dialog();
        return;
    case PACKET_MATCH_START:
        on_start_answer();
        return;
    default:
        return;
    }
}

void room_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        if (s_room.created) update();
        break;
    case SCENE_DRAW:
        if (s_room.created) draw();
        break;
    default:
        break;
    }
}

void room_set_table(uint16_t number) {
    s_room.table = number;
}

void room_start() {
    s_room_state& r = s_room;
    r.action = ACTION_NONE;
    r.request_pending = false;
    r.my_team = 0;
    show_team_choice(false);
    dialogs_labelbutton_set_label(r.start, "Commencer");
    for (c_dialogs_optselector& o : r.options) {
        dialogs_optselector_set_index(o, 0);
        dialogs_optselector_enable(o, false);
    }
    for (int32_t seat = 0; seat < SEATS; seat++)
        show_seat_and_ask(seat);
    sound_play_effect(6);
    close_dialog();
    r.fading_in = false;
    userinterface_hide(r.overlay.h);
}

void room_resume() {
    s_room_state& r = s_room;
    r.action = ACTION_NONE;
    close_dialog();
    show_all_seats();
    r.fading_in = true;
    userinterface_show(r.overlay.h);
    userinterface_fade(r.overlay.h, true, 255, 0, OVERLAY_OUT_STEP);
}

void room_close_dialogs() {
    s_room_state& r = s_room;
    r.action = ACTION_NONE;
    close_dialog();
    r.fading_in = false;
    userinterface_hide(r.overlay.h);
}

void room_chat_typed(const std::string& text) {
    s_commands_tableresult r = commands_table_chat(text, own_name(), coloured_name(own_name()));
    if (r.clear) lobby_chat_clear();
    // The chat box sounds the error itself as it writes the error line.
    for (const s_commands_tableline& line : r.lines)
        lobby_chat_add(line.colour, line.text);
    if (r.send == COMMANDS_TABLE_SEND_SAY) send_text(PACKET_TABLE_SAY, r.text);
    if (r.send == COMMANDS_TABLE_SEND_EMOTE) send_text(PACKET_TABLE_EMOTE, r.text);
    if (r.send == COMMANDS_TABLE_SEND_WHISPER) send_whisper(r.name, r.text);
}

// [SECTION] Test hooks

uint8_t room_seat_state(int32_t seat) {
    return seat >= 0 && seat < SEATS ? s_room.seats[seat].state : uint8_t(SEAT_OPEN);
}

void room_seat_button_point(int32_t seat, int32_t& x, int32_t& y) {
    const c_dialogs_labelbutton& b = s_room.seats[std::clamp(seat, 0, SEATS - 1)].button;
    x = b.x + 49, y = b.y + 12;
}

const std::string& room_seat_caption(int32_t seat) {
    return userinterface_label_text(s_room.seats[std::clamp(seat, 0, SEATS - 1)].button.label);
}

bool room_seat_button_enabled(int32_t seat) {
    const c_dialogs_labelbutton& b = s_room.seats[std::clamp(seat, 0, SEATS - 1)].button;
    return b.d.open && b.button.enabled;
}

const std::string& room_start_caption() {
    return userinterface_label_text(s_room.start.label);
}

int32_t room_option_index(int32_t option) {
    return dialogs_optselector_index(s_room.options[std::clamp(option, 0, 2)]);
}

bool room_options_enabled() {
    return s_room.options[0].enabled;
}

std::string room_dialog_text() {
    return s_room.dialog.d.open ? userinterface_label_text(s_room.dialog.message) : std::string();
}

void room_dialog_ok_point(int32_t& x, int32_t& y) {
    x = s_room.dialog.ok.x + 35, y = s_room.dialog.ok.y + 12;
}

void room_start_point(int32_t& x, int32_t& y) {
    x = s_room.start.x + 49, y = s_room.start.y + 12;
}

void room_option_next_point(int32_t option, int32_t& x, int32_t& y) {
    const c_dialogs_optselector& o = s_room.options[std::clamp(option, 0, 2)];
    x = o.next.x + 12, y = o.next.y + 12;
}

uint8_t room_my_team() {
    return s_room.my_team;
}

bool room_team_choice_shown() {
    return s_room.team_buttons[0].h.visible != 0;
}

void room_team_point(uint8_t team, int32_t& x, int32_t& y) {
    const c_userinterface_imagebutton& b = s_room.team_buttons[team == 2 ? 1 : 0];
    x = b.x + b.width / 2, y = b.y + b.height / 2;
}
