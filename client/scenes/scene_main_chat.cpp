// Scene_Main_Chat: the chat view of the main scene (see scene_main_chat.h): the navigation bar, the
// channel panes with their tabs and input lines, the private conversations and their header, the
// players list with its information box, the away form, the welcome and quit boxes. Created and
// driven by the main scene frame; the packets are read in scene_main_chat_packets.cpp and the typed
// lines in scene_main_chat_commands.cpp.
#include "client/scenes/scene_main_chat_internal.h"

#include <algorithm>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/scenes/scene_main.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "client/ui/tabs.h"
#include "common/base/utils.h"

s_chat_state s_chat;

namespace {

constexpr uint8_t BASE_LAYER = CONTROL_LAYER_TOP; // the view's own elements
constexpr uint8_t DIALOG_LAYER = 2;               // the boxes over it, which shut it out while open
constexpr uint32_t WHITE = 0xFFFFFF, GOLD = 0xF7AF2A, PRESSED = 0xD08A10, GREY = 0x606060, RED = 0xFF2222;

// Layout: the navigation bar along the top, the channel pane on the left, the players on the right,
// the tab bar (its own fixed place) and the input line at the bottom.
constexpr int32_t NAV_Y = 15;
constexpr int32_t NAV_X[5] = {23, 128, 233, 338, 516};
constexpr const char* NAV_LABELS[5] = {"Menu", "Tables de jeu", "Boutique", "Ench\xE8res", "Quitter"};
constexpr int32_t CHAT_FRAME_X = 15, CHAT_FRAME_Y = 40, CHAT_FRAME_W = 455, CHAT_FRAME_H = 370;
constexpr int32_t PANE_X = 27, PANE_Y = 72, PANE_W = 410, PANE_H = 326;
constexpr uint8_t PANE_LINES = 19;
constexpr int32_t HEADER_X = 30, HEADER_Y = 50, CLOSE_X = 440, CLOSE_Y = 51;
constexpr int32_t PLAYERS_FRAME_X = 478, PLAYERS_FRAME_Y = 40, PLAYERS_FRAME_W = 150, PLAYERS_FRAME_H = 370;
constexpr int32_t NAMES_X = 488, NAMES_Y = 72, NAMES_W = 114;
constexpr uint8_t NAMES_ROWS = 18;
constexpr int32_t LINE_X = 47, LINE_Y = 452;
constexpr int32_t TEX_LANDSCAPE[2] = {19, 20};

// Screen groups of the view's own elements.
enum : int32_t { GROUP_TITLE = 1, GROUP_HEADER = 2 };
// What the message box is open for.
enum : uint8_t { BOX_NONE = 0, BOX_WELCOME = 1, BOX_QUIT = 2 };
// The conversation header's menu.
enum : int32_t { HEADER_INFOS = 0, HEADER_TRADE = 1, HEADER_DECK = 2 };
// Input line owners: the channel number, or this plus the conversation's index.
constexpr intptr_t LINE_PRIVATE = 1000;

std::vector<int32_t> s_chat_sounds;

bool same_name(const std::string& a, const std::string& b) {
    return utils_upper(a) == utils_upper(b);
}

// [SECTION] channels

void line_proc(uint8_t group, uint8_t code, int32_t, intptr_t user);

void channel_create(s_chat_channel& c, const std::string& box_name, bool has_line, intptr_t line_user,
                    const std::string& first_line) {
    dialogs_chatbox_create(c.box, CHAT_GROUP, CHAT_GROUP, BASE_LAYER, PANE_X, PANE_Y, PANE_W, PANE_H,
                           PANE_LINES, box_name);
    dialogs_chatbox_set_character(c.box, chat_own_name());
    c.has_line = has_line;
    if (has_line)
        dialogs_editbox_create(c.line, CHAT_GROUP, CHAT_GROUP, BASE_LAYER, LINE_X, LINE_Y, line_proc,
                               line_user);
    dialogs_chatbox_add(c.box, first_line, CHAT_KIND_INFO);
}

void channel_free(s_chat_channel& c) {
    dialogs_chatbox_free(c.box);
    if (c.has_line) dialogs_editbox_free(c.line);
    c.has_line = false;
}

void channel_show(s_chat_channel& c, bool shown) {
    dialogs_chatbox_show(c.box, shown);
    if (c.has_line) {
        dialogs_editbox_show(c.line, shown);
        if (shown) dialogs_editbox_focus(c.line);
    }
}

s_chat_private* private_at(int32_t index) {
    return index >= 0 && size_t(index) < s_chat.privates.size() ? s_chat.privates[size_t(index)].get()
                                                                : nullptr;
}

int32_t private_find(const std::string& name) {
    for (size_t i = 0; i < s_chat.privates.size(); i++)
        if (same_name(s_chat.privates[i]->name, name)) return int32_t(i);
    return -1;
}

// The conversation with `name`, made when there is none: a new one while fewer than 200 are kept,
// else the place of one whose tab was closed. -1 when all 200 are open.
int32_t private_make(const std::string& name) {
    int32_t index = private_find(name);
    if (index >= 0) return index;
    if (s_chat.privates.size() < CHAT_PRIVATE_MAX) {
        s_chat.privates.push_back(std::make_unique<s_chat_private>());
        index = int32_t(s_chat.privates.size() - 1);
    } else {
        for (size_t i = 0; i < s_chat.privates.size() && index < 0; i++)
            if (!s_chat.privates[i]->open) index = int32_t(i);
        if (index < 0) return -1;
        channel_free(s_chat.privates[size_t(index)]->channel);
    }
    s_chat_private& p = *s_chat.privates[size_t(index)];
    p.name = name;
    p.open = false;
    channel_create(p.channel, "ChatPrive_" + name, true, LINE_PRIVATE + index,
                   "* Conversation priv\xE9"
                   "e avec " +
                       name + ".");
    dialogs_chatbox_show(p.channel.box, false);
    dialogs_editbox_show(p.channel.line, false);
    return index;
}

// Puts the conversation's tab in the bar (it comes last).
void private_open_tab(int32_t index) {
    s_chat_private* p = private_at(index);
    if (!p || p->open) return;
    tabs_add(p->name, TAB_PRIVATE, index);
    p->open = true;
}

s_chat_channel* shown_channel() {
    switch (s_chat.shown) {
    case CHAT_CHANNEL_ACTIONS:
        return &s_chat.actions;
    case CHAT_CHANNEL_ADMIN:
        return &s_chat.admin;
    case CHAT_CHANNEL_PRIVATE:
        if (s_chat_private* p = private_at(s_chat.current_private)) return &p->channel;
        return &s_chat.general;
    default:
        return &s_chat.general;
    }
}

// The title over the pane: the channel's name, or for a conversation the correspondent (a button
// that opens the conversation's menu) and the close box.
void show_header() {
    bool conversation = s_chat.shown == CHAT_CHANNEL_PRIVATE && private_at(s_chat.current_private);
    if (conversation) {
        userinterface_textbutton_set_text(s_chat.header_name, private_at(s_chat.current_private)->name);
    } else {
        const char* title = s_chat.shown == CHAT_CHANNEL_ACTIONS ? "Actions"
                            : s_chat.shown == CHAT_CHANNEL_ADMIN ? "Admin"
                                                                 : "G\xE9n\xE9ral";
        userinterface_label_set_text(s_chat.channel_title, title);
    }
    userinterface_screen_show_group(s_chat.screen, GROUP_HEADER, conversation);
    userinterface_screen_show_group(s_chat.screen, GROUP_TITLE, !conversation);
}

void select_channel(uint8_t kind, int32_t value) {
    uint8_t channel = kind == TAB_PRIVATE ? uint8_t(CHAT_CHANNEL_PRIVATE) : kind;
    if (channel != CHAT_CHANNEL_GENERAL && channel != CHAT_CHANNEL_ACTIONS && channel != CHAT_CHANNEL_ADMIN &&
        channel != CHAT_CHANNEL_PRIVATE)
        return;
    if (channel == CHAT_CHANNEL_PRIVATE && !private_at(value)) return;
    channel_show(*shown_channel(), false);
    s_chat.shown = channel;
    s_chat.current_private = channel == CHAT_CHANNEL_PRIVATE ? value : -1;
    channel_show(*shown_channel(), true);
    show_header();
}

void tabs_proc(uint8_t group, uint8_t code, int32_t value, intptr_t) {
    if (group == TABS_SELECTED) select_channel(code, value);
}

// The tab of a channel, for its marks.
std::string tab_name(uint8_t channel, const std::string& name) {
    switch (channel) {
    case CHAT_CHANNEL_ACTIONS:
        return "Actions";
    case CHAT_CHANNEL_ADMIN:
        return "Admin";
    case CHAT_CHANNEL_PRIVATE:
        return name;
    default:
        return "G\xE9n\xE9ral";
    }
}

void mark_tab(const std::string& name) {
    int32_t index = tabs_find(name);
    if (index < 0) return;
    uint8_t state = tabs_state().tabs[size_t(index)].state;
    if (state == TAB_NORMAL) tabs_set_state(name, TAB_NEW_LINES);
}

// The shown line takes the keyboard back once a box over the view has closed.
void refocus() {
    s_chat_channel& c = *shown_channel();
    if (c.has_line && c.line.d.open) dialogs_editbox_focus(c.line);
}

// [SECTION] navigation bar, boxes

void nav_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) chat_play(0);
    if (code == UI_EVENT_PRESS) chat_play(1);
    if (code != UI_EVENT_CLICK) return;
    switch (int32_t(user)) {
    case CHAT_NAV_MENU:
        main_switch_view(MAIN_VIEW_MENU);
        break;
    case CHAT_NAV_TABLES:
        chat_mark_tables(false);
        main_switch_view(MAIN_VIEW_LOBBY);
        break;
    case CHAT_NAV_SHOP:
        main_switch_view(MAIN_VIEW_SHOP);
        break;
    case CHAT_NAV_QUIT:
        s_chat.box_purpose = BOX_QUIT;
        dialogs_messagebox_open(s_chat.box, "Quitter",
                                "Etes-vous s\xFBr de vouloir \x02quitter\x01\nVelmora Online ?",
                                DIALOGS_MESSAGE_ACCEPT_REFUSE, 0, true);
        break;
    default:
        break;
    }
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group != DIALOGS_GROUP_MESSAGE) return;
    uint8_t purpose = s_chat.box_purpose;
    if (code != DIALOGS_ACCEPT && code != DIALOGS_REFUSE) return;
    s_chat.box_purpose = BOX_NONE;
    refocus();
    if (purpose != BOX_QUIT) return;
    if (code == DIALOGS_ACCEPT) window_close(false); // the frame's quit guard still has its say
    if (code == DIALOGS_REFUSE) chat_play(3);
}

void away_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group != DIALOGS_GROUP_INPUTFORM) return;
    if (code == DIALOGS_DONE || code == DIALOGS_CANCEL) refocus();
    if (code == DIALOGS_DONE)
        chat_send_text(PACKET_PLAYER_AWAY, nullptr, dialogs_inputform_text(s_chat.away_form, 0));
    if (code == DIALOGS_CANCEL) chat_play(3);
}

// [SECTION] players list, information box, conversation header

void info_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    if (group == DIALOGS_GROUP_MESSAGE && code == DIALOGS_ACCEPT) refocus();
}

bool is_self(const std::string& name) {
    return name == chat_own_name();
}

void names_proc(uint8_t group, uint8_t code, int32_t item, intptr_t) {
    if (group != DIALOGS_GROUP_NAMESBOX || code != DIALOGS_CHOSEN) return;
    int32_t player = dialogs_namesbox_player(s_chat.names);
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
    case DIALOGS_NAMES_DECK:
        chat_give_deck(name);
        break;
    default: // trading is not offered by the server
        break;
    }
}

void header_menu_proc(uint8_t group, uint8_t code, int32_t item, intptr_t) {
    if (group != DIALOGS_GROUP_POPUP || code != DIALOGS_CHOSEN) return;
    s_chat_private* p = private_at(s_chat.current_private);
    if (!p) return;
    if (item == HEADER_INFOS) chat_ask_info(p->name);
    if (item == HEADER_DECK) chat_give_deck(p->name);
}

void open_header_menu() {
    s_chat_private* p = private_at(s_chat.current_private);
    if (!p) return;
    int32_t index = pinfos_name_index(pinfos_name_canonical(p->name));
    c_userinterface_menu& menu = s_chat.header_menu.menu;
    std::string title;
    if (index >= 0) {
        const s_pinfos_name& who = pinfos_names[size_t(index)];
        std::string status = who.status == 1 ? pinfos_status_name(1)
                             : who.away      ? "Absent"
                                             : pinfos_status_name(who.status);
        title = who.name + "\n" + pinfos_guild_name(who.guild) + " | " + status;
        bool self = is_self(who.name);
        userinterface_menu_enable_item(menu, HEADER_INFOS, !self);
        userinterface_menu_enable_item(menu, HEADER_TRADE, !self && pinfos_trade_skill() != 0);
        userinterface_menu_enable_item(menu, HEADER_DECK, pinfos_has_rights(2));
    } else {
        title = p->name + "\nD\xE9"
                          "connect\xE9(e)";
        userinterface_menu_enable_all(menu, false);
    }
    dialogs_popupmenu_open(s_chat.header_menu, HEADER_X, HEADER_Y + 18, title, false);
}

void header_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) chat_play(0);
    if (code == UI_EVENT_PRESS) chat_play(1);
    if (code != UI_EVENT_CLICK) return;
    if (user == 0) {
        open_header_menu();
        return;
    }
    // The close box: the tab goes (the general channel is shown), the lines stay for later.
    if (s_chat_private* p = private_at(s_chat.current_private)) {
        p->open = false;
        tabs_remove(p->name);
        if (s_chat.shown == CHAT_CHANNEL_PRIVATE) select_channel(TAB_GENERAL, 0);
    }
}

void line_proc(uint8_t group, uint8_t code, int32_t, intptr_t user) {
    if (group != DIALOGS_GROUP_EDITBOX || code != DIALOGS_EDIT_SEND) return;
    s_chat_channel* c = nullptr;
    uint8_t channel = CHAT_CHANNEL_GENERAL;
    if (user >= LINE_PRIVATE) {
        s_chat_private* p = private_at(int32_t(user - LINE_PRIVATE));
        if (!p) return;
        // A line is typed in the conversation shown, which the private executor addresses.
        s_chat.current_private = int32_t(user - LINE_PRIVATE);
        c = &p->channel;
        channel = CHAT_CHANNEL_PRIVATE;
    } else {
        channel = uint8_t(user);
        c = channel == CHAT_CHANNEL_ADMIN ? &s_chat.admin : &s_chat.general;
    }
    chat_line_typed(channel, dialogs_editbox_text(c->line));
}

// The players as the list shows them: highest access levels first, each group in alphabetical order
// (the sort key is the character 4 - level before the upper-cased name).
std::vector<int32_t> players_order() {
    std::vector<std::pair<std::string, int32_t>> keyed;
    keyed.reserve(pinfos_names.size());
    for (size_t i = 0; i < pinfos_names.size(); i++) {
        const s_pinfos_name& p = pinfos_names[i];
        keyed.emplace_back(std::string(1, char(uint8_t(4 - p.access_level))) + utils_upper(p.name),
                           int32_t(i));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            [](char x, char y) { return uint8_t(x) < uint8_t(y); });
    });
    std::vector<int32_t> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed)
        order.push_back(k.second);
    return order;
}

// [SECTION] creation

void text_label(c_userinterface_label& l, int32_t x, int32_t y, int32_t font, const std::string& text) {
    userinterface_label_create(l, x, y, 300, 14, font);
    userinterface_label_set_text(l, text);
}

void create() {
    s_chat = {};
    s_chat_sounds.clear();
    controls_create_group(CHAT_GROUP);
    userinterface_set_owner(CHAT_GROUP, CHAT_GROUP, BASE_LAYER);
    userinterface_screen_init(s_chat.screen);
    for (int32_t i = 0; i < 2; i++)
        s_chat.landscape[i] = resources_load_texture(TEX_LANDSCAPE[i]);
    userinterface_backdrop_create(s_chat.backdrop, s_chat.landscape[0], s_chat.landscape[1]);
    userinterface_screen_add(s_chat.screen, s_chat.backdrop.h);
    userinterface_frame_create(s_chat.chat_frame, UI_FRAME_PANEL, CHAT_FRAME_X, CHAT_FRAME_Y, CHAT_FRAME_W,
                               CHAT_FRAME_H);
    userinterface_frame_set_alpha(s_chat.chat_frame, 255);
    userinterface_screen_add(s_chat.screen, s_chat.chat_frame.h);
    userinterface_frame_create(s_chat.players_frame, UI_FRAME_PANEL, PLAYERS_FRAME_X, PLAYERS_FRAME_Y,
                               PLAYERS_FRAME_W, PLAYERS_FRAME_H);
    userinterface_frame_set_alpha(s_chat.players_frame, 255);
    userinterface_screen_add(s_chat.screen, s_chat.players_frame.h);
    text_label(s_chat.players_title, NAMES_X + 2, HEADER_Y, UI_FONT_BOLD, "Joueurs");
    userinterface_screen_add(s_chat.screen, s_chat.players_title.h);
    text_label(s_chat.channel_title, HEADER_X, HEADER_Y, UI_FONT_BOLD, "G\xE9n\xE9ral");
    userinterface_screen_add(s_chat.screen, s_chat.channel_title.h, GROUP_TITLE);
    userinterface_textbutton_create(s_chat.header_name, "", HEADER_X, HEADER_Y, UI_FONT_BOLD, GOLD, WHITE,
                                    PRESSED, GREY, header_proc, 0);
    userinterface_textbutton_set_enabled(s_chat.header_name, true);
    userinterface_screen_add(s_chat.screen, s_chat.header_name.h, GROUP_HEADER);
    userinterface_imagebutton_create_skin(s_chat.header_close, CLOSE_X, CLOSE_Y, SKIN_CLOSE_BOX, header_proc,
                                          1);
    userinterface_imagebutton_set_enabled(s_chat.header_close, true);
    userinterface_screen_add(s_chat.screen, s_chat.header_close.h, GROUP_HEADER);
    for (int32_t i = 0; i < 5; i++) {
        c_userinterface_textbutton& b = s_chat.nav[i];
        userinterface_textbutton_create(b, NAV_LABELS[i], NAV_X[i], NAV_Y, UI_FONT_BOLD, WHITE, GOLD, PRESSED,
                                        GREY, nav_proc, i + 1);
        userinterface_textbutton_set_enabled(b, i + 1 != CHAT_NAV_AUCTIONS);
        userinterface_screen_add(s_chat.screen, b.h);
    }
    userinterface_screen_show_group(s_chat.screen, GROUP_TITLE, true);

    tabs_create(CHAT_GROUP, CHAT_GROUP, BASE_LAYER, tabs_proc, 0);
    channel_create(s_chat.general, "ChatGeneral", true, CHAT_CHANNEL_GENERAL,
                   "* Bienvenue sur Velmora Online !");
    channel_create(s_chat.actions, "ChatActions", false, 0,
                   "* Connexion au serveur Velmora Online r\xE9ussie.");
    channel_create(s_chat.admin, "ChatAdmin", true, CHAT_CHANNEL_ADMIN,
                   "* Administration de Velmora Online !");
    dialogs_namesbox_create(s_chat.names, CHAT_GROUP, CHAT_GROUP, BASE_LAYER, names_proc, 0, NAMES_X, NAMES_Y,
                            NAMES_W, NAMES_ROWS);

    dialogs_popupmenu_create(s_chat.header_menu, CHAT_GROUP, CHAT_GROUP, DIALOG_LAYER, header_menu_proc, 0,
                             3);
    dialogs_popupmenu_add(s_chat.header_menu, "Informations", 3);
    dialogs_popupmenu_add(s_chat.header_menu,
                          "\xC9"
                          "changer",
                          4);
    dialogs_popupmenu_add(s_chat.header_menu, "Nouveau deck", 1);
    dialogs_playerinfo_create(s_chat.info, CHAT_GROUP, CHAT_GROUP, DIALOG_LAYER, info_proc, 0);
    dialogs_messagebox_create(s_chat.box, CHAT_GROUP, CHAT_GROUP, DIALOG_LAYER, box_proc, 0);
    dialogs_inputform_create(s_chat.away_form, CHAT_GROUP, CHAT_GROUP, DIALOG_LAYER, away_proc, 0, false);
    userinterface_frame_set_title(s_chat.away_form.frame, "Raison de l'absence");
    dialogs_inputform_set_field(s_chat.away_form, 0, "Raison", "", 0, CONTROL_EDIT_MAX);

    // Shown from the start, so that lines arriving before the first display land in place; their
    // regions only take input while the view's super-group is active.
    userinterface_screen_show(s_chat.screen);
    channel_show(s_chat.general, true);
    for (s_chat_channel* c : {&s_chat.actions, &s_chat.admin})
        channel_show(*c, false);
    dialogs_namesbox_show(s_chat.names, true);
    tabs_show(true);
    s_chat.created = true;
    chat_refresh_players();
}

void destroy() {
    if (!s_chat.created) return;
    dialogs_inputform_free(s_chat.away_form);
    dialogs_messagebox_free(s_chat.box);
    dialogs_playerinfo_free(s_chat.info);
    dialogs_popupmenu_free(s_chat.header_menu);
    dialogs_namesbox_free(s_chat.names);
    for (auto& p : s_chat.privates)
        channel_free(p->channel);
    s_chat.privates.clear();
    for (s_chat_channel* c : {&s_chat.general, &s_chat.actions, &s_chat.admin})
        channel_free(*c);
    tabs_free();
    userinterface_screen_free(s_chat.screen);
    for (int32_t& t : s_chat.landscape) {
        if (t >= 0) graphic_textures_unload_texture(s_graphics.textures, t);
        t = -1;
    }
    s_chat.created = false;
}

void update() {
    // The welcome text greets the player once, on the first display with the player's data.
    if (!s_chat.welcomed && !pinfos_welcome.empty()) {
        s_chat.welcomed = true;
        chat_show_welcome();
    }
    controls_process(CHAT_GROUP);
    objects_update(CHAT_GROUP);
}

void draw() {
    userinterface_screen_draw(s_chat.screen);
    s_chat_channel& c = *shown_channel();
    dialogs_chatbox_draw(c.box);
    if (c.has_line) dialogs_editbox_draw(c.line);
    tabs_draw();
    dialogs_namesbox_draw(s_chat.names);
    // The boxes over everything of the view.
    dialogs_popupmenu_draw(s_chat.header_menu);
    dialogs_playerinfo_draw(s_chat.info);
    dialogs_inputform_draw(s_chat.away_form);
    dialogs_messagebox_draw(s_chat.box);
}

} // namespace

// [SECTION] shared with the other files of the view

void chat_play(int32_t effect) {
    s_chat_sounds.push_back(effect);
    sound_play_effect(effect);
}

const std::string& chat_own_name() {
    static const std::string none;
    return pinfos_current < 3 ? pinfos_characters[pinfos_current].name : none;
}

s_chat_channel* chat_channel(uint8_t channel, const std::string& name, bool open_private) {
    if (!s_chat.created) return nullptr;
    switch (channel) {
    case CHAT_CHANNEL_GENERAL:
        return &s_chat.general;
    case CHAT_CHANNEL_ACTIONS:
        return &s_chat.actions;
    case CHAT_CHANNEL_ADMIN:
        return &s_chat.admin;
    case CHAT_CHANNEL_PRIVATE: {
        int32_t index = open_private ? private_make(name) : private_find(name);
        if (index < 0) return nullptr;
        if (open_private) private_open_tab(index);
        return &private_at(index)->channel;
    }
    default:
        return nullptr;
    }
}

// [SECTION] interface

void chat_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        if (s_chat.created) update();
        break;
    case SCENE_DRAW:
        if (s_chat.created) draw();
        break;
    default:
        break;
    }
}

void chat_enter() {
    if (!s_chat.created) return;
    sgroup_activate(CHAT_GROUP);
    channel_show(*shown_channel(), true);
}

void chat_leave() {
    if (!s_chat.created) return;
    s_chat_channel& c = *shown_channel();
    if (c.has_line) dialogs_editbox_show(c.line, false);
    dialogs_popupmenu_close(c.box.menu);
    dialogs_popupmenu_close(s_chat.header_menu);
    dialogs_popupmenu_close(s_chat.names.menu);
}

void chat_refresh_players() {
    if (!s_chat.created) return;
    dialogs_namesbox_set_trading(s_chat.names, pinfos_trade_skill() != 0);
    dialogs_namesbox_set(s_chat.names, players_order());
}

void chat_mark_tables(bool red) {
    if (!s_chat.created) return;
    c_userinterface_textbutton& b = s_chat.nav[CHAT_NAV_TABLES - 1];
    b.colours[UI_COLOUR_NORMAL] = red ? RED : WHITE;
    if (b.state == UI_COLOUR_NORMAL) userinterface_textbutton_set_state(b, UI_COLOUR_NORMAL);
}

void chat_add_line(uint8_t channel, const std::string& name, uint8_t kind, const std::string& text) {
    if (channel != CHAT_CHANNEL_ACTIONS && channel != CHAT_CHANNEL_ADMIN && channel != CHAT_CHANNEL_PRIVATE)
        channel = CHAT_CHANNEL_GENERAL;
    s_chat_channel* c = chat_channel(channel, name, true);
    if (!c && channel == CHAT_CHANNEL_PRIVATE) {
        // Every one of the 200 conversations is open: the line is kept in the general channel.
        channel = CHAT_CHANNEL_GENERAL;
        c = chat_channel(channel, name, false);
    }
    if (!c) return;
    dialogs_chatbox_add(c->box, text, kind);
    if (c != shown_channel())
        mark_tab(channel == CHAT_CHANNEL_PRIVATE ? private_at(private_find(name))->name
                                                 : tab_name(channel, name));
}

void chat_add_shown(uint8_t kind, const std::string& text) {
    if (s_chat.shown == CHAT_CHANNEL_PRIVATE)
        if (s_chat_private* p = private_at(s_chat.current_private)) {
            chat_add_line(CHAT_CHANNEL_PRIVATE, p->name, kind, text);
            return;
        }
    chat_add_line(s_chat.shown, "", kind, text);
}

void chat_error_shown(const std::string& text) {
    chat_play(4);
    chat_add_shown(CHAT_KIND_ERROR, "* " + text);
}

void chat_open_private(const std::string& name) {
    if (!s_chat.created) return;
    if (!pinfos_name_exists(name)) {
        chat_error_shown("Ce joueur n'est pas connect\xE9 ou n'existe pas !");
        return;
    }
    int32_t index = private_make(pinfos_name_canonical(name));
    if (index < 0) {
        chat_error_shown("Vous ne pouvez pas ouvrir plus de 200 conversations priv\xE9"
                         "es !");
        return;
    }
    private_open_tab(index);
    tabs_set_state(private_at(index)->name, TAB_SELECTED);
}

void chat_ask_info(const std::string& name) {
    if (!s_chat.created) return;
    dialogs_playerinfo_open(s_chat.info);
    chat_send_name(PACKET_PLAYER_INFO, name);
}

void chat_show_welcome() {
    if (!s_chat.created) return;
    s_chat.box_purpose = BOX_WELCOME;
    dialogs_messagebox_open(s_chat.box, "Message d'accueil", pinfos_welcome, DIALOGS_MESSAGE_OK, 0, true);
}

void chat_away_button() {
    if (!s_chat.created) return;
    if (pinfos_away) {
        network_wfifohead(PACKET_PLAYER_AWAY, WIRE_HEADER_SIZE);
        network_wfifoset(WIRE_HEADER_SIZE);
        return;
    }
    dialogs_inputform_open(s_chat.away_form);
}

// [SECTION] what the view shows

uint8_t chat_shown_channel() {
    return s_chat.shown;
}

std::string chat_shown_private() {
    s_chat_private* p = s_chat.shown == CHAT_CHANNEL_PRIVATE ? private_at(s_chat.current_private) : nullptr;
    return p ? p->name : "";
}

std::vector<std::string> chat_lines(uint8_t channel, const std::string& name) {
    std::vector<std::string> out;
    if (s_chat_channel* c = chat_channel(channel, name, false))
        for (const s_userinterface_chatline& l : c->box.pane.lines)
            out.push_back(l.text);
    return out;
}

std::vector<int32_t> chat_players_order() {
    return players_order();
}

const std::vector<int32_t>& chat_sounds() {
    return s_chat_sounds;
}

void chat_nav_point(int32_t button, int32_t& x, int32_t& y) {
    int32_t i = std::clamp(button, 1, 5) - 1;
    x = NAV_X[i];
    y = NAV_Y;
}

bool chat_nav_red(int32_t button) {
    return s_chat.created && button >= 1 && button <= 5 &&
           s_chat.nav[button - 1].colours[UI_COLOUR_NORMAL] == RED;
}

uint8_t chat_box_open() {
    return s_chat.created && s_chat.box.d.open ? s_chat.box_purpose : uint8_t(BOX_NONE);
}

void chat_box_button_point(bool refuse, int32_t& x, int32_t& y) {
    const c_dialogs_messagebox& m = s_chat.box;
    const c_userinterface_imagebutton& b = m.kind == DIALOGS_MESSAGE_OK ? m.ok : refuse ? m.refuse : m.accept;
    x = b.x + b.width / 2;
    y = b.y + b.height / 2;
}

void chat_type_line(const std::string& text) {
    if (!s_chat.created) return;
    s_chat_channel& c = *shown_channel();
    if (!c.has_line) return;
    dialogs_editbox_set_text(c.line, text);
    dialogs_editbox_send(c.line);
}
