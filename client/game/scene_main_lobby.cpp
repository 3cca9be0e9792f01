// Scene_Main_Lobby: the game-tables view of the main scene (see scene_main_lobby.h). The table list
// (eight tiles over pinfos_rooms, a pager, a filter, the players of the selected tile), creating and
// joining a table, the answers to both and to leaving; the table chat widgets shared by the four table
// views; and the dispatch of updates, draws and packets to the table view of lobby_state.
#include "client/game/scene_main_lobby.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/scene_main_lobby_end.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/game/scene_main_lobby_select.h"
#include "client/game/table_chat.h"
#include "client/game/table_widgets.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"
#include "content/lobby_sheet.h"

namespace {

// Texture entries: the list and room landscape, the landscape of selection, match and end (left and
// right parts each).
constexpr int32_t TEX_LIST[2] = {21, 22};
constexpr int32_t TEX_TABLE[2] = {37, 38};

constexpr uint8_t MODAL_LAYER = 2;
constexpr int32_t TILES = 8;
constexpr int32_t FRAME_W = LOBBY_SHEET_FRAME.w, FRAME_H = LOBBY_SHEET_FRAME.h;
constexpr int32_t FRAME_SPEED = 75;
constexpr uint8_t OVERLAY_ALPHA = 128;
constexpr int32_t OVERLAY_STEP = 32;
constexpr uint32_t NAME_FIELD = 32, PASSWORD_FIELD = 10;
constexpr uint16_t LOBBY_NEWS_LAST = 0x7520; // the last id that marks the tab
constexpr int32_t TABLE_NAME_LIMIT = 20;     // characters the create form takes

enum : intptr_t {
    USER_TILE = 1, // + tile index 0-7
    USER_PAGER = 20,
    USER_BACK,
    USER_SORT,
    USER_CREATE,
    USER_CREATE_FORM,
    USER_PASSWORD_FORM,
    USER_MESSAGE,
    USER_PLAYERS,
    USER_OVERLAY,
};

// Requests that wait for their progress dialog to be on screen.
enum : uint8_t { PENDING_NONE = 0, PENDING_CREATE = 1, PENDING_JOIN = 2 };

struct s_lobby_state {
    bool created = false;
    uint8_t state = LOBBY_LIST;
    uint16_t current_table = 0;
    bool waiting_only = false;
    uint8_t selected_tile = 1;
    bool ejected_pending = false;
    bool match_running = false;
    bool chat_suspended = false; // the start of a match: chat box hidden, its input and buttons off
    bool panel_allowed = false;  // at a table: the pop-up chat panel may show
    uint8_t pending = PENDING_NONE;
    std::string join_password;
    int32_t textures[4] = {-1, -1, -1, -1};
    int32_t sheet = -1;
    c_userinterface_backdrop backgrounds[2];
    c_dialogs_panel header;
    c_dialogs_room tiles[TILES];
    c_userinterface_image frame;
    int32_t frame_pulse = -1;
    int32_t frame_move = -1; // the frame's glide to the selected tile
    c_dialogs_pageselector pager;
    c_userinterface_frame players_panel;
    c_dialogs_namesbox players;
    c_dialogs_labelbutton back, sort, create;
    c_dialogs_inputform create_form, password_form;
    c_dialogs_messagebox progress, message;
    c_userinterface_image overlay;
    // Shared by the four table views.
    c_dialogs_minichat chat;
    c_dialogs_chatbar bar;
    c_gamestuff_chat panel;
};

s_lobby_state s_lobby;

// [SECTION] Small steps

int32_t music_of(uint8_t state) {
    if (state == LOBBY_SELECT || state == LOBBY_MATCH) return 4;
    return state == LOBBY_END ? 5 : 2;
}

void play_after_fade(int32_t track) {
    sound_play_music(track);
}

// The music fades over to a track.
void music_fade_to(int32_t track) {
    sound_stop_music(true, play_after_fade, track);
}

bool passes_filter(const s_pinfos_room& r) {
    return r.number != PINFOS_ROOM_DELETED && (!s_lobby.waiting_only || !r.playing);
}

int32_t filtered_count() {
    return int32_t(std::count_if(pinfos_rooms.begin(), pinfos_rooms.end(), passes_filter));
}

int32_t frame_x(int32_t tile) {
    return tile % 2 == 1 ? -24 : 191;
}

int32_t frame_y(int32_t tile) {
    return 77 + 93 * ((tile - 1) / 2);
}

// Places the selection frame at a tile, gliding there from where it stands or at once; a glide still
// running is given up either way, so that it cannot carry the frame elsewhere afterwards.
void frame_place(int32_t tile, bool animated) {
    c_userinterface_image& f = s_lobby.frame;
    if (s_lobby.frame_move >= 0) object_free(s_lobby.frame_move);
    s_lobby.frame_move = -1;
    int32_t x0 = f.x, y0 = f.y;
    if (!f.h.parts.parts.empty()) {
        x0 = int32_t(std::lround(f.h.parts.parts[0].sprite.vertices[0].x));
        y0 = int32_t(std::lround(f.h.parts.parts[0].sprite.vertices[0].y));
    }
    userinterface_image_move(f, frame_x(tile), frame_y(tile), FRAME_W, FRAME_H);
    if (!animated) return;
    std::vector<s_drawable_part>& parts = f.h.parts.parts;
    s_lobby.frame_move =
        object_create_move(LOBBY_GROUP, false, false, 1, &parts, 0, int32_t(parts.size()), false, FRAME_W,
                           FRAME_H, x0, y0, frame_x(tile), frame_y(tile), FRAME_SPEED, nullptr, 0);
    object_set_running(s_lobby.frame_move, true);
}

// The frame pulses while the list waits for the player; a form or a dialog stops it.
void frame_pulse(bool running) {
    if (s_lobby.frame_pulse >= 0) object_set_running(s_lobby.frame_pulse, running);
    if (!running) userinterface_fade(s_lobby.frame.h, false, 255, 255, 1);
}

void overlay_fade(uint8_t from, uint8_t to) {
    userinterface_show(s_lobby.overlay.h);
    userinterface_fade(s_lobby.overlay.h, from != to, from, to, OVERLAY_STEP);
}

void overlay_remove() {
    userinterface_fade(s_lobby.overlay.h, false, 0, 0, 1);
    userinterface_hide(s_lobby.overlay.h);
}

void show_message(const std::string& text) {
    dialogs_messagebox_open(s_lobby.message, "Information", text, DIALOGS_MESSAGE_OK, 0, true);
}

void show_progress(const std::string& text, uint8_t pending) {
    s_lobby.pending = pending;
    dialogs_messagebox_open(s_lobby.progress, "Patientez", text, DIALOGS_MESSAGE_NO_BUTTON, 0, true);
}

bool dialog_displayed(const c_dialogs_messagebox& m) {
    return m.d.open && m.d.zoom < 0;
}

// [SECTION] The list

// The players of tile `tile` who are connected, sorted by upper-cased name, the leader first.
void lobby_show_players(int32_t tile) {
    const c_dialogs_room& r = s_lobby.tiles[tile - 1];
    std::vector<int32_t> rows;
    int32_t leader = -1;
    if (dialogs_room_number(r) != DIALOGS_ROOM_EMPTY) {
        for (int32_t seat = 0; seat < 4; seat++) {
            const std::string& name = dialogs_room_seat_name(r, seat);
            int32_t index = name.empty() ? -1 : pinfos_name_index(name);
            if (index < 0) continue;
            if (dialogs_room_is_leader_seat(r, seat))
                leader = index;
            else
                rows.push_back(index);
        }
    }
    auto upper = [](int32_t index) {
        std::string s = pinfos_names[size_t(index)].name;
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    // Four rows at most: a selection sort is all it takes.
    for (size_t i = 0; i + 1 < rows.size(); i++) {
        size_t least = i;
        for (size_t j = i + 1; j < rows.size(); j++)
            if (upper(rows[j]) < upper(rows[least])) least = j;
        std::swap(rows[i], rows[least]);
    }
    if (leader >= 0) rows.insert(rows.begin(), leader);
    dialogs_namesbox_set(s_lobby.players, rows);
}

void lobby_count_pages(bool reset) {
    int32_t pages = std::max(1, (filtered_count() + TILES - 1) / TILES);
    pages = std::min(pages, 255);
    c_dialogs_pageselector& p = s_lobby.pager;
    if (reset || pages > dialogs_pageselector_current(p)) dialogs_pageselector_set_count(p, uint8_t(pages));
}

void lobby_fill_page() {
    for (c_dialogs_room& t : s_lobby.tiles)
        dialogs_room_clear(t);
    int32_t first = (dialogs_pageselector_current(s_lobby.pager) - 1) * TILES;
    int32_t n = 0, tile = 0;
    for (const s_pinfos_room& r : pinfos_rooms) {
        if (!passes_filter(r)) continue;
        if (n++ < first) continue;
        if (tile == TILES) break;
        dialogs_room_fill(s_lobby.tiles[tile++], r.number);
    }
    s_lobby.selected_tile = 1;
    frame_place(1, false);
    lobby_show_players(1);
}

void list_reset_to_first_page() {
    dialogs_pageselector_reset(s_lobby.pager);
    lobby_count_pages(true);
    lobby_fill_page();
}

void lobby_table_changed(uint16_t number) {
    int32_t found = -1, empty = -1;
    for (int32_t i = 0; i < TILES; i++) {
        uint16_t shown = dialogs_room_number(s_lobby.tiles[i]);
        if (shown == number && found < 0) found = i;
        if (shown == DIALOGS_ROOM_EMPTY && empty < 0) empty = i;
    }
    int32_t index = number == PINFOS_ROOM_DELETED ? -1 : pinfos_room_index(number);
    int32_t tile = found >= 0 ? found : empty;
    if (index < 0) {
        if (found >= 0) dialogs_room_clear(s_lobby.tiles[found]);
    } else if (tile >= 0) {
        if (passes_filter(pinfos_rooms[size_t(index)]))
            dialogs_room_fill(s_lobby.tiles[tile], number);
        else if (found >= 0)
            dialogs_room_clear(s_lobby.tiles[found]); // a waiting table started while the filter is on
    }
    if (tile >= 0 && tile + 1 == s_lobby.selected_tile) lobby_show_players(s_lobby.selected_tile);
    lobby_count_pages(false);
}

void select_tile(int32_t tile) {
    if (tile == s_lobby.selected_tile) return;
    s_lobby.selected_tile = uint8_t(tile);
    sound_play_effect(2);
    frame_place(tile, true);
    lobby_show_players(tile);
}

// [SECTION] Creating, joining, leaving

void open_create_form() {
    frame_pulse(false);
    overlay_fade(0, OVERLAY_ALPHA);
    c_dialogs_inputform& f = s_lobby.create_form;
    dialogs_inputform_set_field(f, 0, "Nom de la table de jeu", "Velmora !", 0, TABLE_NAME_LIMIT);
    dialogs_inputform_set_field(f, 1, "Password (facultatif)", "", 0, int32_t(PASSWORD_FIELD), true);
    dialogs_inputform_open(f);
}

void open_join() {
    const c_dialogs_room& r = s_lobby.tiles[s_lobby.selected_tile - 1];
    frame_pulse(false);
    overlay_fade(0, OVERLAY_ALPHA);
    s_lobby.join_password.clear();
    if (dialogs_room_has_password(r)) {
        dialogs_inputform_set_field(s_lobby.password_form, 0, "Password de la table de jeu", "", 0,
                                    int32_t(PASSWORD_FIELD), true);
        dialogs_inputform_open(s_lobby.password_form);
        return;
    }
    show_progress("Mise en relation avec la table de jeu ...", PENDING_JOIN);
}

void send_create() {
    const std::string& name = dialogs_inputform_text(s_lobby.create_form, 0);
    const std::string& password = dialogs_inputform_text(s_lobby.create_form, 1);
    network_wfifohead(PACKET_TABLE_CREATE, 49);
    network_wfifob(6, password.empty() ? 0 : 1);
    network_wfifostr(7, name.substr(0, NAME_FIELD - 1));
    if (!password.empty()) network_wfifostr(39, password.substr(0, PASSWORD_FIELD - 1));
    network_wfifoset(49);
}

void send_join() {
    const c_dialogs_room& r = s_lobby.tiles[s_lobby.selected_tile - 1];
    uint16_t number = dialogs_room_number(r);
    if (number == DIALOGS_ROOM_EMPTY || pinfos_room_index(number) < 0) {
        dialogs_messagebox_close(s_lobby.progress);
        overlay_remove();
        frame_pulse(true);
        show_message("Cette table de jeu n'existe plus !");
        return;
    }
    network_wfifohead(PACKET_TABLE_JOIN, 18);
    network_wfifow(6, number);
    if (dialogs_room_has_password(r))
        network_wfifostr(8, s_lobby.join_password.substr(0, PASSWORD_FIELD - 1));
    network_wfifoset(18);
}

void chat_show(bool shown) {
    dialogs_minichat_show(s_lobby.chat, shown);
    dialogs_chatbar_show(s_lobby.bar, shown && !s_lobby.match_running);
    dialogs_chatbar_enable(s_lobby.bar, shown && !s_lobby.match_running);
    if (!shown) {
        dialogs_minichat_close(s_lobby.chat, false);
        gamestuff_chat_hide(s_lobby.panel);
    }
    s_lobby.panel_allowed = shown;
}

void on_seated(uint16_t number) {
    main_set_at_table(true);
    s_lobby.match_running = false;
    s_lobby.chat_suspended = false;
    overlay_remove();
    s_lobby.state = LOBBY_ROOM;
    s_lobby.current_table = number;
    room_set_table(number);
    select_set_table(number);
    game_set_table(number);
    end_set_table(number);
    room_start();
    int32_t index = pinfos_room_index(number);
    std::string name = index >= 0 ? pinfos_rooms[size_t(index)].name : "";
    dialogs_minichat_clear(s_lobby.chat, true);
    dialogs_minichat_add(s_lobby.chat, 2,
                         "* Vous \xEAtes \xE0 la table de jeu #" + std::to_string(number + 1) + " [" + name +
                             "].");
    chat_show(true);
    dialogs_minichat_enable_tab(s_lobby.chat, true);
    gamestuff_chat_clear(s_lobby.panel);
    gamestuff_chat_hide(s_lobby.panel);
    s_lobby.panel_allowed = true;
}

void on_create_answer() {
    dialogs_messagebox_close(s_lobby.progress);
    s_lobby.pending = PENDING_NONE;
    frame_pulse(true);
    uint8_t result = network_rfifob(6);
    if (result == 0) {
        on_seated(uint16_t(network_rfifol(7) & 0xFFFF));
        return;
    }
    static const char* const refusals[] = {
        "La limite des tables de jeu cr\xE9\xE9"
        "es est atteinte !\nVeuillez joindre une table de jeu ou r\xE9"
        "essayer ult\xE9rieurement.",
        "Il vous faut au moins 5 cartes pour jouer !",
        "Vous \xEAtes d\xE9j\xE0 \xE0 une table de jeu !",
        "Cette table de jeu est pleine !",
        "Le password est incorrect !",
        "Cette table de jeu est d\xE9j\xE0 en jeu !",
    };
    if (result == 5)
        overlay_remove();
    else
        overlay_fade(OVERLAY_ALPHA, 0);
    // An answer outside the table would leave the player without a word: it reads as the last one.
    show_message(refusals[std::min<uint8_t>(result, 6) - 1]);
}

void back_to_list(uint8_t result) {
    main_set_at_table(false);
    s_lobby.match_running = false;
    s_lobby.chat_suspended = false;
    list_reset_to_first_page();
    uint8_t was = s_lobby.state;
    s_lobby.state = LOBBY_LIST;
    if (result == 2)
        show_message("Vous avez \xE9t\xE9 \xE9ject\xE9 de la table de jeu !");
    else
        sound_play_effect(3);
    room_close_dialogs();
    chat_show(false);
    if (was != LOBBY_LIST && was != LOBBY_ROOM && lobby_shown()) music_fade_to(music_of(LOBBY_LIST));
}

void on_left() {
    uint8_t result = network_rfifob(6);
    if (result == 1) {
        show_message("Vous n'\xEAtes pas \xE0 une table de jeu !");
        return;
    }
    if (s_lobby.state == LOBBY_LIST) return; // nothing to leave on screen
    if (s_lobby.state == LOBBY_END) {
        s_lobby.ejected_pending = result == 2;
        return;
    }
    back_to_list(result);
}

// [SECTION] Table chat

bool at_table() {
    return s_lobby.state != LOBBY_LIST;
}

// A line the player typed, from the chat box or the panel.
void chat_typed(const std::string& text) {
    if (!at_table() || text.empty()) return;
    room_chat_typed(text);
}

// [SECTION] Reports

// A choice of the players box's menu: what the chat view does for it, in the chat view.
void players_choice(int32_t item) {
    int32_t player = dialogs_namesbox_player(s_lobby.players);
    if (player < 0 || size_t(player) >= pinfos_names.size()) return;
    const std::string name = pinfos_names[size_t(player)].name;
    switch (item) {
    case DIALOGS_NAMES_AWAY:
        chat_away_button();
        break;
    case DIALOGS_NAMES_PRIVATE:
        chat_open_private(name);
        break;
    case DIALOGS_NAMES_INFOS:
        chat_ask_info(name);
        break;
    default: // trading is not offered by the server; a new deck is the moderators' chat command
        return;
    }
    main_switch_view(MAIN_VIEW_CHAT);
}

void list_proc(uint8_t group, uint8_t code, int32_t value, intptr_t user) {
    if (group == DIALOGS_GROUP_ROOM && user >= USER_TILE && user < USER_TILE + TILES) {
        int32_t tile = int32_t(user - USER_TILE) + 1;
        if (code == DIALOGS_ROOM_ENTER) select_tile(tile);
        if (code == DIALOGS_ROOM_JOIN) {
            select_tile(tile);
            open_join();
        }
        return;
    }
    if (group == DIALOGS_GROUP_PAGES) {
        lobby_fill_page();
        return;
    }
    if (group == DIALOGS_GROUP_BUTTON && code == DIALOGS_DONE) {
        if (user == USER_BACK) {
            sound_play_effect(3);
            main_switch_view(MAIN_VIEW_CHAT);
        } else if (user == USER_SORT) {
            s_lobby.waiting_only = !s_lobby.waiting_only;
            dialogs_labelbutton_set_label(s_lobby.sort,
                                          s_lobby.waiting_only ? "Tri : Tout" : "Tri : Attente");
            list_reset_to_first_page();
        } else if (user == USER_CREATE) {
            open_create_form();
        }
        return;
    }
    if (group == DIALOGS_GROUP_INPUTFORM) {
        if (code == DIALOGS_CANCEL) {
            sound_play_effect(3);
            frame_pulse(true);
            overlay_remove();
        } else if (code == DIALOGS_DONE && user == USER_CREATE_FORM) {
            show_progress("Ouverture de la table de jeu ...", PENDING_CREATE);
        } else if (code == DIALOGS_DONE && user == USER_PASSWORD_FORM) {
            s_lobby.join_password = dialogs_inputform_text(s_lobby.password_form, 0);
            show_progress("Mise en relation avec la table de jeu ...", PENDING_JOIN);
        }
        return;
    }
    if (group == DIALOGS_GROUP_NAMESBOX && code == DIALOGS_CHOSEN) {
        players_choice(value);
        return;
    }
    if (group == DIALOGS_GROUP_MESSAGE && user == USER_MESSAGE) {
        if (s_lobby.state == LOBBY_LIST) overlay_remove();
    }
}

void element_proc(uint8_t group, uint8_t code, intptr_t user) {
    // The overlay fading out after a refusal is taken away at the end.
    if (user == USER_OVERLAY && group == UI_GROUP_FADE && code == UI_EVENT_END) {
        const s_object_params* p = object_current_params();
        if (p && p->current == 0) userinterface_hide(s_lobby.overlay.h);
    }
}

void chat_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group == DIALOGS_GROUP_MINICHAT) {
        if (code == DIALOGS_MINICHAT_OPENED) {
            dialogs_chatbar_enable(s_lobby.bar, false);
            gamestuff_chat_hide(s_lobby.panel);
        } else if (code == DIALOGS_MINICHAT_CLOSED) {
            dialogs_chatbar_enable(s_lobby.bar, !s_lobby.match_running);
            gamestuff_chat_clear_input(s_lobby.panel);
        } else if (code == DIALOGS_MINICHAT_ESCAPE) {
            sound_play_effect(3);
            dialogs_minichat_close(s_lobby.chat, true);
            dialogs_minichat_enable_tab(s_lobby.chat, true);
            dialogs_chatbar_enable(s_lobby.bar, !s_lobby.match_running);
            gamestuff_chat_clear_input(s_lobby.panel);
        } else if (code == DIALOGS_MINICHAT_SENT) {
            chat_typed(dialogs_minichat_text(s_lobby.chat));
        }
    } else if (group == DIALOGS_GROUP_CHATBAR && code == DIALOGS_CHATBAR_CLICKED) {
        main_switch_view(MAIN_VIEW_CHAT);
    } else if (group == GAMESTUFF_GROUP_CHAT && code == GAMESTUFF_CHAT_SENT) {
        chat_typed(gamestuff_chat_text(s_lobby.panel));
    }
}

// [SECTION] View procedure

void create() {
    s_lobby_state& l = s_lobby;
    l.state = LOBBY_LIST;
    l.current_table = 0;
    l.waiting_only = l.ejected_pending = l.match_running = l.chat_suspended = l.panel_allowed = false;
    l.selected_tile = 1;
    l.pending = PENDING_NONE;
    controls_create_group(LOBBY_GROUP);
    controls_create_group(LOBBY_CHAT_GROUP);
    userinterface_set_owner(LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP);
    for (int32_t i = 0; i < 4; i++)
        l.textures[i] = resources_load_texture(i < 2 ? TEX_LIST[i] : TEX_TABLE[i - 2]);
    l.sheet = resources_load_texture(LOBBY_SHEET_TEXTURE);
    userinterface_backdrop_create(l.backgrounds[0], l.textures[0], l.textures[1]);
    userinterface_backdrop_create(l.backgrounds[1], l.textures[2], l.textures[3]);
    for (c_userinterface_backdrop& b : l.backgrounds)
        userinterface_show(b.h);

    userinterface_frame_create(l.players_panel, UI_FRAME_PANEL, 459, 85, 162, 100, "Joueurs", true, true);
    userinterface_frame_set_alpha(l.players_panel, 255);
    userinterface_show(l.players_panel.h);
    dialogs_namesbox_create(l.players, LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP, list_proc, USER_PLAYERS,
                            473, 97, 110, 4);
    dialogs_namesbox_show(l.players, true);
    for (int32_t i = 0; i < TILES; i++) {
        int32_t k = i + 1;
        dialogs_room_create(l.tiles[i], LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP, k % 2 ? 25 : 240,
                            85 + 93 * (i / 2), k, list_proc, USER_TILE + i);
        dialogs_room_show(l.tiles[i], true);
    }
    dialogs_labelbutton_create(l.sort, LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP, list_proc, USER_SORT, 485,
                               197, "Tri : Attente");
    dialogs_labelbutton_create(l.create, LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP, list_proc, USER_CREATE,
                               485, 227,
                               "Cr\xE9"
                               "er");
    dialogs_labelbutton_create(l.back, LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP, list_proc, USER_BACK, 485,
                               424, "Retour");
    for (c_dialogs_labelbutton* b : {&l.sort, &l.create, &l.back}) {
        dialogs_labelbutton_show(*b, true);
        dialogs_labelbutton_set_enabled(*b, true);
    }
    dialogs_pageselector_create(l.pager, LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP, 467, 274, list_proc,
                                USER_PAGER);
    dialogs_pageselector_show(l.pager, true);
    dialogs_pageselector_enable(l.pager, true);
    userinterface_set_owner(LOBBY_GROUP, LOBBY_GROUP, CONTROL_LAYER_TOP);
    userinterface_image_create(l.frame, frame_x(1), frame_y(1), FRAME_W, FRAME_H, l.sheet,
                               LOBBY_SHEET_FRAME.x, LOBBY_SHEET_FRAME.y);
    userinterface_show(l.frame.h);
    s_userinterface_header& fh = l.frame.h;
    l.frame_pulse = object_create_fade(LOBBY_GROUP, false, false, 1, &fh.parts.parts, 0,
                                       int32_t(fh.parts.parts.size()), true, 255, 150, 5, 0, nullptr, 0);
    frame_pulse(true);
    userinterface_image_create(l.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(l.overlay.h.parts.parts[0].sprite, 0x000000);
    l.overlay.h.proc = element_proc;
    l.overlay.h.user = USER_OVERLAY;
    dialogs_inputform_create(l.create_form, LOBBY_GROUP, LOBBY_GROUP, MODAL_LAYER, list_proc,
                             USER_CREATE_FORM, true);
    dialogs_inputform_create(l.password_form, LOBBY_GROUP, LOBBY_GROUP, MODAL_LAYER, list_proc,
                             USER_PASSWORD_FORM, false);
    dialogs_messagebox_create(l.progress, LOBBY_GROUP, LOBBY_GROUP, MODAL_LAYER, list_proc, 0);
    dialogs_messagebox_create(l.message, LOBBY_GROUP, LOBBY_GROUP, MODAL_LAYER, list_proc, USER_MESSAGE);
    dialogs_statuspanel_create(l.header, LOBBY_GROUP, LOBBY_GROUP);
    dialogs_panel_set_text(l.header, "Tables de jeu");
    dialogs_panel_show(l.header, true);

    dialogs_minichat_create(l.chat, LOBBY_CHAT_GROUP, LOBBY_CHAT_GROUP, CONTROL_LAYER_TOP, 25, 25, chat_proc,
                            0);
    dialogs_chatbox_set_character(l.chat.chat, pinfos_characters[pinfos_current].name);
    dialogs_chatbar_create(l.bar, LOBBY_CHAT_GROUP, LOBBY_CHAT_GROUP, CONTROL_LAYER_TOP, 93, 25, chat_proc,
                           0);
    gamestuff_chat_create(l.panel, LOBBY_CHAT_GROUP, LOBBY_CHAT_GROUP, CONTROL_LAYER_TOP, 112, 367, chat_proc,
                          0);
    chat_show(false);

    dialogs_pageselector_reset(l.pager);
    lobby_count_pages(true);
    lobby_fill_page();
    l.created = true;
    for (void (*view)(uint8_t) : {room_view, select_view, game_view, end_view})
        view(SCENE_CREATE);
}

void destroy() {
    s_lobby_state& l = s_lobby;
    if (!l.created) return;
    for (void (*view)(uint8_t) : {room_view, select_view, game_view, end_view})
        view(SCENE_DESTROY);
    for (int32_t* o : {&l.frame_pulse, &l.frame_move}) {
        if (*o >= 0) object_free(*o);
        *o = -1;
    }
    for (c_dialogs_room& t : l.tiles)
        dialogs_room_free(t);
    dialogs_pageselector_free(l.pager);
    dialogs_namesbox_free(l.players);
    for (c_dialogs_labelbutton* b : {&l.sort, &l.create, &l.back})
        dialogs_labelbutton_free(*b);
    dialogs_inputform_free(l.create_form);
    dialogs_inputform_free(l.password_form);
    dialogs_messagebox_free(l.progress);
    dialogs_messagebox_free(l.message);
    dialogs_panel_free(l.header);
    dialogs_minichat_free(l.chat);
    dialogs_chatbar_free(l.bar);
    gamestuff_chat_free(l.panel);
    for (s_userinterface_header* e :
         {&l.backgrounds[0].h, &l.backgrounds[1].h, &l.players_panel.h, &l.frame.h, &l.overlay.h})
        userinterface_free(*e);
    for (int32_t* t : {&l.textures[0], &l.textures[1], &l.textures[2], &l.textures[3], &l.sheet}) {
        if (*t >= 0) graphic_textures_unload_texture(s_graphics.textures, *t);
        *t = -1;
    }
    l.created = false;
}

void update() {
    s_lobby_state& l = s_lobby;
    bool shown = lobby_shown();
    switch (l.state) {
    case LOBBY_ROOM:
        if (l.ejected_pending) {
            l.ejected_pending = false;
            back_to_list(2);
        } else {
            room_view(SCENE_UPDATE);
        }
        break;
    case LOBBY_SELECT:
        select_view(SCENE_UPDATE);
        break;
    case LOBBY_MATCH:
        game_view(SCENE_UPDATE);
        break;
    case LOBBY_END:
        end_view(SCENE_UPDATE);
        break;
    default:
        if (shown) controls_process(LOBBY_GROUP);
        objects_update(LOBBY_GROUP);
        // The request goes once its progress dialog is on screen.
        if (l.pending != PENDING_NONE && dialog_displayed(l.progress)) {
            uint8_t pending = l.pending;
            l.pending = PENDING_NONE;
            pending == PENDING_CREATE ? send_create() : send_join();
        }
        break;
    }
    if (shown) {
        // At a table, Enter opens the pop-up panel: its field waits for the keys while nothing else
        // takes them.
        s_control_ref focus;
        controls_focus_get(CONTROL_EDIT, focus);
        if (at_table() && l.panel_allowed && !l.chat.open && !l.panel.expanded && focus == CONTROL_NONE)
            gamestuff_chat_listen(l.panel);
        controls_process(LOBBY_CHAT_GROUP);
        gamestuff_chat_check(l.panel);
    }
    objects_update(LOBBY_CHAT_GROUP);
}

void draw() {
    s_lobby_state& l = s_lobby;
    userinterface_draw(l.backgrounds[l.state == LOBBY_LIST || l.state == LOBBY_ROOM ? 0 : 1].h);
    switch (l.state) {
    case LOBBY_ROOM:
        room_view(SCENE_DRAW);
        break;
    case LOBBY_SELECT:
        select_view(SCENE_DRAW);
        break;
    case LOBBY_MATCH:
        game_view(SCENE_DRAW);
        break;
    case LOBBY_END:
        end_view(SCENE_DRAW);
        break;
    default:
        userinterface_draw(l.players_panel.h);
        dialogs_namesbox_draw(l.players);
        for (c_dialogs_room& t : l.tiles)
            dialogs_room_draw(t);
        dialogs_labelbutton_draw(l.sort);
        dialogs_labelbutton_draw(l.create);
        dialogs_pageselector_draw(l.pager);
        userinterface_draw(l.frame.h);
        userinterface_draw(l.overlay.h);
        if (l.create_form.d.open) dialogs_inputform_draw(l.create_form);
        if (l.password_form.d.open) dialogs_inputform_draw(l.password_form);
        if (l.progress.d.open) dialogs_messagebox_draw(l.progress);
        if (l.message.d.open) dialogs_messagebox_draw(l.message);
        dialogs_panel_draw(l.header);
        dialogs_labelbutton_draw(l.back);
        return;
    }
    if (l.panel_allowed) gamestuff_chat_draw(l.panel);
    if (l.bar.shown) dialogs_chatbar_draw(l.bar);
    dialogs_minichat_draw(l.chat);
}

} // namespace

// [SECTION] Interface

void lobby_packet(uint16_t id, uint32_t length) {
    if (!s_lobby.created) return;
    if (!lobby_shown() && ((id >= PACKET_TABLE_SAY && id <= PACKET_TABLE_CHAT_ERROR) ||
                           (id >= PACKET_TABLE_LEFT && id <= LOBBY_NEWS_LAST)))
        main_mark_lobby_news();
    switch (id) {
    case PACKET_TABLE_CREATE:
        on_create_answer();
        return;
    case PACKET_TABLE_CHANGED:
        if (s_lobby.state == LOBBY_LIST) lobby_table_changed(network_rfifow(6));
        return;
    case PACKET_TABLE_LEFT:
        on_left();
        return;
    case PACKET_TABLE_IGNORED:
        return;
    case PACKET_SELECTION_CANCELLED:
        select_cancelled();
        return;
    case PACKET_END_CARDS:
    case PACKET_END_CHOICE:
    case PACKET_END_REWARDS:
        end_packet(id, length);
        return;
    default:
        break;
    }
    if ((id >= PACKET_TABLE_PLAYER_JOINED && id <= PACKET_TABLE_CHAT_ERROR) ||
        (id >= PACKET_SEAT_AVATAR && id < PACKET_SELECTION_CANCELLED)) {
        room_packet(id, length);
        return;
    }
    if (id >= PACKET_MATCH_SETUP && id <= PACKET_MATCH_CANCELLED_NOTICE) game_packet(id, length);
}

void lobby_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        if (s_lobby.created) update();
        break;
    case SCENE_DRAW:
        if (s_lobby.created) draw();
        break;
    default:
        break;
    }
}

void lobby_enter() {
    s_lobby_state& l = s_lobby;
    if (!l.created) return;
    music_fade_to(music_of(l.state));
    if (l.state == LOBBY_LIST) {
        l.waiting_only = false;
        dialogs_labelbutton_set_label(l.sort, "Tri : Attente");
        list_reset_to_first_page();
        l.ejected_pending = false;
    } else {
        l.panel_allowed = true;
    }
}

void lobby_leave() {
    if (!s_lobby.created) return;
    music_fade_to(1);
}

void lobby_rooms_changed(bool removal) {
    pinfos_rooms_sort(removal);
    if (s_lobby.created && s_lobby.state == LOBBY_LIST) lobby_count_pages(false);
}

int32_t lobby_sheet() {
    return s_lobby.sheet;
}

uint8_t lobby_state() {
    return s_lobby.state;
}

void lobby_set_state(uint8_t state) {
    uint8_t was = s_lobby.state;
    if (state > LOBBY_END || state == LOBBY_LIST) return; // the list is reached by leaving the table only
    s_lobby.state = state; // the views that hand back to the room fade it in themselves (room_resume)
    if (lobby_shown() && music_of(state) != music_of(was)) music_fade_to(music_of(state));
}

uint16_t lobby_current_table() {
    return s_lobby.current_table;
}

bool lobby_shown() {
    return main_current_view() == MAIN_VIEW_LOBBY;
}

void lobby_set_match_running(bool running) {
    s_lobby.match_running = running;
    if (!s_lobby.created || s_lobby.state == LOBBY_LIST) return;
    dialogs_chatbar_show(s_lobby.bar, !running && !s_lobby.chat_suspended);
    dialogs_chatbar_enable(s_lobby.bar, !running && !s_lobby.chat_suspended && !s_lobby.chat.open);
}

void lobby_chat_add(uint8_t colour, const std::string& text) {
    if (!s_lobby.created) return;
    dialogs_minichat_add(s_lobby.chat, colour, text);
    // Notices stay in the chat box; the panel pops up only while the box is closed.
    if (colour != 2) gamestuff_chat_add(s_lobby.panel, colour, text, dialogs_minichat_is_open(s_lobby.chat));
}

void lobby_chat_clear() {
    if (s_lobby.created) dialogs_minichat_clear(s_lobby.chat, false);
}

void lobby_chat_suspend(bool suspended) {
    s_lobby_state& l = s_lobby;
    if (!l.created) return;
    l.chat_suspended = suspended;
    if (suspended) {
        dialogs_minichat_close(l.chat, false);
        dialogs_minichat_show(l.chat, false);
        gamestuff_chat_hide(l.panel);
    } else if (at_table()) {
        dialogs_minichat_show(l.chat, true);
    }
    dialogs_minichat_enable_tab(l.chat, !suspended);
    dialogs_chatbar_show(l.bar, !suspended && !l.match_running && at_table());
    dialogs_chatbar_enable(l.bar, !suspended && !l.match_running);
    l.panel_allowed = !suspended && at_table();
}

// [SECTION] Test hooks

uint8_t lobby_selected_tile() {
    return s_lobby.selected_tile;
}

bool lobby_ejected_pending() {
    return s_lobby.ejected_pending;
}

bool lobby_waiting_only() {
    return s_lobby.waiting_only;
}

uint8_t lobby_page() {
    return dialogs_pageselector_current(s_lobby.pager);
}

uint8_t lobby_page_count() {
    return s_lobby.pager.count;
}

uint16_t lobby_tile_table(int32_t tile) {
    return tile >= 1 && tile <= TILES ? dialogs_room_number(s_lobby.tiles[tile - 1]) : DIALOGS_ROOM_EMPTY;
}

std::string lobby_message_text() {
    return s_lobby.message.d.open ? userinterface_label_text(s_lobby.message.message) : std::string();
}

void lobby_message_ok_point(int32_t& x, int32_t& y) {
    x = s_lobby.message.ok.x + 35, y = s_lobby.message.ok.y + 12;
}

void lobby_join_point(int32_t tile, int32_t& x, int32_t& y) {
    const c_dialogs_labelbutton& b = s_lobby.tiles[std::clamp(tile, 1, TILES) - 1].join;
    x = b.x + 49, y = b.y + 12;
}

void lobby_create_point(int32_t& x, int32_t& y) {
    x = s_lobby.create.x + 49, y = s_lobby.create.y + 12;
}

void lobby_sort_point(int32_t& x, int32_t& y) {
    x = s_lobby.sort.x + 49, y = s_lobby.sort.y + 12;
}

void lobby_next_page_point(int32_t& x, int32_t& y) {
    x = s_lobby.pager.next.x + 12, y = s_lobby.pager.next.y + 12;
}

std::vector<std::string> lobby_chat_lines() {
    std::vector<std::string> out;
    for (const s_userinterface_chatline& l : s_lobby.chat.chat.pane.lines)
        out.push_back(l.text);
    return out;
}
