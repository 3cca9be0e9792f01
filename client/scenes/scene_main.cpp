// Scene_Main: the main scene frame (see scene_main.h).
#include "client/scenes/scene_main.h"

#include <algorithm>
#include <vector>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main_chat.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_shop.h"
#include "client/scenes/scene_title.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"
#include "common/base/timer.h"
#include "common/wire/packets.h"

namespace {

constexpr uint8_t BOX_LAYER = 2; // the frame's box holds every view's input while it is open
constexpr int32_t FADE_IN_STEP = 32;
constexpr int32_t FADE_OUT_STEP = 16;
constexpr uintptr_t USER_OVERLAY = 1;

constexpr const char* TEXT_QUIT_AT_TABLE =
    "Vous ne pouvez quitter Velmora Online\nsi vous \xEAtes \xE0 une table de jeu.";
constexpr const char* TEXT_CONNECTION_LOST =
    "La liason avec le serveur a \xE9t\xE9 interrompue.\nVelmora Online va \xEAtre arr\xEAt\xE9.";

// What the frame's message box answers.
enum : uint8_t { BOX_NONE = 0, BOX_QUIT_REFUSED = 1, BOX_CONNECTION_LOST = 2 };

struct s_view {
    void (*proc)(uint8_t message);
    void (*enter)();
    void (*leave)();
    int32_t sgroup;
};

// Views 1 to 4 (index 0 is "none").
const s_view main_views[5] = {
    {nullptr, nullptr, nullptr, MAIN_GROUP},         {chat_view, chat_enter, chat_leave, CHAT_GROUP},
    {menu_view, menu_enter, menu_leave, MENU_GROUP}, {lobby_view, lobby_enter, lobby_leave, LOBBY_GROUP},
    {shop_view, shop_enter, shop_leave, SHOP_GROUP},
};

struct s_main_state {
    uint8_t slot = SCENES_NONE;
    bool ready = false;   // false while registering: that SCENE_CREATE does nothing
    bool pending = false; // ready, the creation waits for the scene's first frame
    bool created = false;
    uint8_t view = MAIN_VIEW_NONE;
    uint8_t target = MAIN_VIEW_NONE;
    bool fading = false; // the overlay is covering the screen for a switch
    bool at_table = false;
    bool players_pending = false;
    uint8_t new_deck = 0;
    uint8_t box_code = BOX_NONE;
    c_dialogs_loadingbox gauge;
    c_dialogs_messagebox box;
    c_userinterface_image overlay;
};

s_main_state s_main;

void set_gauge(int32_t percent) {
    dialogs_loadingbox_set(s_main.gauge, percent, 100);
}

// [SECTION] Message box

void open_box(uint8_t code, const char* text) {
    if (s_main.box.d.open) dialogs_messagebox_close(s_main.box);
    s_main.box_code = code;
    sgroup_activate(MAIN_GROUP);
    dialogs_messagebox_open(s_main.box, "Velmora Online", text, DIALOGS_MESSAGE_OK, 0, true);
}

void box_proc(uint8_t group, uint8_t, int32_t, intptr_t) {
    if (group != DIALOGS_GROUP_MESSAGE) return;
    uint8_t code = s_main.box_code;
    s_main.box_code = BOX_NONE;
    dialogs_messagebox_close(s_main.box);
    sgroup_activate(main_views[s_main.view].sgroup);
    if (code == BOX_CONNECTION_LOST) window_close(true);
}

// The window asks whether it may close (not forced): never while seated at a table.
bool may_quit() {
    if (!s_main.created || !s_main.at_table) return true;
    open_box(BOX_QUIT_REFUSED, TEXT_QUIT_AT_TABLE);
    return false;
}

void connection_lost() {
    s_main.at_table = false;
    open_box(BOX_CONNECTION_LOST, TEXT_CONNECTION_LOST);
}

// [SECTION] View switching

void overlay_proc(uint8_t group, uint8_t code, intptr_t) {
    if (group != UI_GROUP_FADE || code != UI_EVENT_END) return;
    if (!s_main.fading) { // the fade-out is over
        userinterface_hide(s_main.overlay.h);
        return;
    }
    s_main.fading = false;
    if (main_views[s_main.view].leave) main_views[s_main.view].leave();
    s_main.view = s_main.target;
    userinterface_fade(s_main.overlay.h, true, 255, 0, FADE_OUT_STEP);
    sgroup_activate(main_views[s_main.view].sgroup);
    if (main_views[s_main.view].enter) main_views[s_main.view].enter();
}

// [SECTION] Creation

// Loads everything behind the gauge, then asks for the player's data.
void create() {
    s_main_state& m = s_main;
    m.view = m.target = MAIN_VIEW_NONE;
    m.players_pending = false;
    m.at_table = false;
    m.fading = false;
    m.new_deck = 0;
    pinfos_away = 0;

    controls_create_group(MAIN_GROUP);
    dialogs_loadingbox_create(m.gauge, MAIN_GROUP, MAIN_GROUP);
    dialogs_loadingbox_show(m.gauge, true);
    set_gauge(0);
    scenes_render();

    title_unregister();
    set_gauge(10);
    login_unregister();
    set_gauge(20);

    definitions_load_cards();
    definitions_load_skills();
    definitions_load_items();
    gamestuff_textures_load();
    dialogs_messagebox_create(m.box, MAIN_GROUP, MAIN_GROUP, BOX_LAYER, box_proc, 0);
    userinterface_set_owner(MAIN_GROUP, MAIN_GROUP, CONTROL_LAYER_TOP);
    userinterface_image_create(m.overlay, 0, 0, 640, 480, -1, 0, 0);
    sprite_set_rgb(m.overlay.h.parts.parts[0].sprite, 0x000000);
    m.overlay.h.proc = overlay_proc;
    m.overlay.h.user = USER_OVERLAY;

    network_set_lostfunc(connection_lost);
    client_set_quit_guard(may_quit);
    set_gauge(30);

    const int32_t gauge_after[5] = {0, 40, 50, 70, 80};
    for (uint8_t v : {MAIN_VIEW_CHAT, MAIN_VIEW_MENU, MAIN_VIEW_LOBBY, MAIN_VIEW_SHOP}) {
        main_views[v].proc(SCENE_CREATE);
        set_gauge(gauge_after[v]);
    }
    m.created = true;

    network_wfifohead(PACKET_PLAYER_DATA, WIRE_HEADER_SIZE);
    network_wfifoset(WIRE_HEADER_SIZE);
}

void destroy() {
    s_main_state& m = s_main;
    m.slot = SCENES_NONE; // unregistered, or the table is shutting down: a new start registers again
    m.pending = false;
    if (!m.created) return;
    for (uint8_t v : {MAIN_VIEW_CHAT, MAIN_VIEW_MENU, MAIN_VIEW_LOBBY, MAIN_VIEW_SHOP})
        main_views[v].proc(SCENE_DESTROY);
    if (network_state().lostfunc == connection_lost) network_set_lostfunc(nullptr);
    client_set_quit_guard(nullptr);
    dialogs_loadingbox_free(m.gauge);
    dialogs_messagebox_free(m.box);
    userinterface_free(m.overlay.h);
    gamestuff_textures_free();
    m.created = false;
    m.ready = false;
    m.view = MAIN_VIEW_NONE;
}

// The player's data is complete: the chat view opens.
void data_complete() {
    timer_init(40); // the long load must not count as elapsed frames
    set_gauge(100);
    dialogs_loadingbox_show(s_main.gauge, false);
    s_main.view = MAIN_VIEW_CHAT;
    sgroup_activate(CHAT_GROUP);
    chat_enter();
}

void update() {
    s_main_state& m = s_main;
    controls_process(MAIN_GROUP);
    objects_update(MAIN_GROUP);
    if (m.players_pending) {
        m.players_pending = false;
        chat_refresh_players();
    }
    if (m.view == MAIN_VIEW_CHAT || m.view == MAIN_VIEW_MENU || m.view == MAIN_VIEW_SHOP)
        main_views[m.view].proc(SCENE_UPDATE);
    if (m.view == MAIN_VIEW_LOBBY || m.at_table) lobby_view(SCENE_UPDATE);
    controls_end_frame();
}

void draw() {
    s_main_state& m = s_main;
    graphic_renderer2D_render_begin(s_graphics.renderer);
    if (main_views[m.view].proc) main_views[m.view].proc(SCENE_DRAW);
    userinterface_draw(m.overlay.h);
    dialogs_loadingbox_draw(m.gauge);
    if (m.box.d.open) dialogs_messagebox_draw(m.box);
    graphic_renderer2D_render_end(s_graphics.renderer);
}

// [SECTION] Player data

// How many entries of `size` bytes from `offset` the packet really holds, at most the announced count:
// a count past the packet's end must not size an array.
uint32_t entries(uint32_t length, uint32_t offset, uint32_t size) {
    uint32_t announced = network_rfifol(offset - 4);
    uint32_t room = length > offset ? (length - offset) / size : 0;
    return std::min(announced, room);
}

template <class Record, class Reader>
void read_array(std::vector<Record>& out, uint32_t length, uint32_t offset, uint32_t size, Reader read) {
    uint32_t n = entries(length, offset, size);
    std::vector<uint8_t> entry(size);
    out.assign(n, Record{});
    for (uint32_t i = 0; i < n; i++) {
        network_rfifodata(offset + i * size, size, entry.data());
        read(entry.data(), size, out[i]);
    }
}

void read_statistics() {
    s_pinfos_character& c = pinfos_characters[pinfos_current < 3 ? pinfos_current : 0];
    c.level = network_rfifob(6);
    c.points = network_rfifow(7);
    c.money = network_rfifol(9);
    c.won = uint16_t(network_rfifol(13));
    c.lost = uint16_t(network_rfifol(17));
    c.drawn = uint16_t(network_rfifol(21));
}

void read_skills(uint32_t length) {
    s_pinfos_character& c = pinfos_characters[pinfos_current < 3 ? pinfos_current : 0];
    c.passive_stones = network_rfifob(10);
    c.passive_stones_max = network_rfifob(11);
    c.active_stones = network_rfifob(12);
    c.active_stones_max = network_rfifob(13);
    read_array(pinfos_skills, length, 14, PINFOS_SKILL_ENTRY, pinfos_read_skill);
}

bool read_room(uint32_t offset, s_pinfos_room& room) {
    uint8_t entry[PINFOS_ROOM_ENTRY];
    network_rfifodata(offset, PINFOS_ROOM_ENTRY, entry);
    return pinfos_read_room(entry, PINFOS_ROOM_ENTRY, room);
}

void read_rooms(uint32_t length) {
    read_array(pinfos_rooms, length, 10, PINFOS_ROOM_ENTRY, pinfos_read_room);
    for (s_pinfos_room& r : pinfos_rooms)
        r.leader_flag = 0;
    lobby_rooms_changed(false);
}

void read_room_changed(uint32_t length) {
    if (length < WIRE_HEADER_SIZE + PINFOS_ROOM_ENTRY) return;
    s_pinfos_room room;
    if (!read_room(6, room)) return;
    int32_t i = pinfos_room_index(room.number);
    if (i < 0) {
        room.leader_flag = 0;
        pinfos_rooms.push_back(room);
    } else {
        room.leader_flag = pinfos_rooms[size_t(i)].leader_flag;
        pinfos_rooms[size_t(i)] = room;
    }
    lobby_rooms_changed(false);
}

void read_room_removed() {
    int32_t i = pinfos_room_index(network_rfifow(6));
    if (i < 0) return;
    pinfos_rooms[size_t(i)].number = PINFOS_ROOM_DELETED;
    lobby_rooms_changed(true);
}

void read_welcome(uint32_t length) {
    uint32_t n = std::min(network_rfifol(6), length > 10 ? length - 10 : 0);
    network_rfifostr(10, n, pinfos_welcome);
}

} // namespace

void main_packet(uint16_t id, uint32_t length) {
    if (!s_main.created) return;
    switch (id) {
    case PACKET_PLAYER_DATA:
        if (s_main.view == MAIN_VIEW_NONE) data_complete();
        break;
    case PACKET_CHARACTER_STATS:
        read_statistics();
        break;
    case PACKET_PLAYER_CARDS:
        read_array(pinfos_cards, length, 10, PINFOS_CARD_ENTRY, pinfos_read_card);
        break;
    case PACKET_PLAYER_SKILLS:
        read_skills(length);
        break;
    case PACKET_PLAYER_ITEMS:
        read_array(pinfos_items, length, 10, PINFOS_ITEM_ENTRY, pinfos_read_item);
        break;
    case PACKET_SHOP_CATALOGUE:
        read_array(pinfos_catalogue, length, 10, PINFOS_ITEM_ENTRY, pinfos_read_item);
        break;
    case PACKET_TABLE_LIST:
        read_rooms(length);
        break;
    case PACKET_TABLE_LIST_ENTRY:
        read_room_changed(length);
        break;
    case PACKET_TABLE_LIST_REMOVE:
        read_room_removed();
        break;
    case PACKET_PLAYER_LIST:
        read_array(pinfos_names, length, 10, PINFOS_NAME_ENTRY, pinfos_read_name);
        s_main.players_pending = true;
        break;
    case PACKET_WELCOME:
        read_welcome(length);
        break;
    default: // 0x2011 and anything else routed here
        break;
    }
}

void main_scene(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        // The registration's create does nothing: the real one runs at the scene's first frame, once
        // the login scene (which registered this one from its own handler) has stopped running.
        if (s_main.ready) s_main.pending = true;
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        break;
    case SCENE_LEAVE:
        graphic_renderer2D_invalidate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        if (s_main.pending) {
            s_main.pending = false;
            create();
        }
        if (s_main.created) update();
        break;
    case SCENE_DRAW:
        if (s_main.created) draw();
        break;
    default:
        break;
    }
}

uint8_t main_register() {
    if (s_main.slot != SCENES_NONE) return s_main.slot;
    s_main.ready = false;
    s_main.slot = scenes_register(main_scene);
    if (s_main.slot == SCENES_NONE) return s_main.slot;
    s_main.ready = true;
    s_main.pending = true;
    sgroup_activate(MAIN_GROUP);
    return s_main.slot;
}

uint8_t main_slot() {
    return s_main.slot;
}

void main_switch_view(uint8_t view) {
    s_main_state& m = s_main;
    if (view < MAIN_VIEW_CHAT || view > MAIN_VIEW_SHOP) return;
    if (view == m.view && !m.fading) return;
    m.target = view;
    if (m.fading) return; // the running fade switches to the new target
    m.fading = true;
    userinterface_show(m.overlay.h);
    userinterface_fade(m.overlay.h, true, 0, 255, FADE_IN_STEP);
}

uint8_t main_current_view() {
    return s_main.view;
}

bool main_at_table() {
    return s_main.at_table;
}

void main_set_at_table(bool at_table) {
    s_main.at_table = at_table;
}

uint8_t main_new_deck() {
    return s_main.new_deck;
}

void main_set_new_deck(uint8_t flag) {
    s_main.new_deck = flag;
}

void main_mark_lobby_news() {
    if (s_main.view != MAIN_VIEW_LOBBY) chat_mark_tables(true);
}

bool main_switching() {
    return s_main.fading;
}

const char* main_box_text() {
    switch (s_main.box_code) {
    case BOX_QUIT_REFUSED:
        return TEXT_QUIT_AT_TABLE;
    case BOX_CONNECTION_LOST:
        return TEXT_CONNECTION_LOST;
    default:
        return "";
    }
}

void main_box_button_point(int32_t& x, int32_t& y) {
    x = s_main.box.ok.x + s_main.box.ok.width / 2;
    y = s_main.box.ok.y + s_main.box.ok.height / 2;
}
