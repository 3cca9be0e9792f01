// Scene_Main_Chat: the chat view of the main scene, with the navigation bar that drives the frame's
// view switching.
// Its packet handler receives the 0x27xx, 0x30xx to 0x34xx and 0x36xx packets: players, channels,
// announcements, absence; the dispatcher calls it for every such packet, whatever scene is current.
// The view holds the general, actions and moderators' channels and up to 200 private conversations,
// each a tab of the tab bar with its chat pane; the general, moderators' and private panes have an
// input line whose text is sent or run as a slash command (commands.h). The lobby writes into the
// channels with chat_add_line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t CHAT_GROUP = 310; // control group, super-group and animation key of the view

// Channel numbers.
enum : uint8_t {
    CHAT_CHANNEL_GENERAL = 1,
    CHAT_CHANNEL_ACTIONS = 2,
    CHAT_CHANNEL_ADMIN = 3,
    CHAT_CHANNEL_PRIVATE = 6, // one conversation, named by the correspondent
};
// Line kinds: the colour of a line in a pane.
enum : uint8_t {
    CHAT_KIND_MESSAGE = 0,
    CHAT_KIND_ERROR = 1,
    CHAT_KIND_PRESENCE = 2, // arrivals and departures
    CHAT_KIND_INFO = 3,
    CHAT_KIND_ACTION = 4, // /me
    CHAT_KIND_ANNOUNCE = 5,
    CHAT_KIND_AWAY = 7,
    CHAT_KIND_GAME = 8, // game announcements
};
// Navigation bar buttons, 1 to 5.
enum : int32_t {
    CHAT_NAV_MENU = 1,
    CHAT_NAV_TABLES = 2,
    CHAT_NAV_SHOP = 3,
    CHAT_NAV_AUCTIONS = 4,
    CHAT_NAV_QUIT = 5
};

// Reads the packet being handled (id, total length) with the network read primitives.
void chat_packet(uint16_t id, uint32_t length);

// View procedure (SCENE_CREATE, SCENE_DESTROY, SCENE_UPDATE, SCENE_DRAW) and the switch operations.
void chat_view(uint8_t message);
void chat_enter();
void chat_leave();

// A new list of connected players has been stored (pinfos_names): redraw the players list.
void chat_refresh_players();
// Marks the navigation bar's "Tables de jeu" in red (true) or white (false).
void chat_mark_tables(bool red);

// Writes a line into a channel (CHAT_CHANNEL_*; a private line goes to the conversation with `name`,
// opened when there is none) and marks the channel's tab when it is not the one shown.
void chat_add_line(uint8_t channel, const std::string& name, uint8_t kind, const std::string& text);
// Writes a line into the channel shown (the shown conversation when it is a private one).
void chat_add_shown(uint8_t kind, const std::string& text);
// Opens (or brings forward) the conversation with a connected player and shows its tab; refused with
// a line when nobody of that name is connected.
void chat_open_private(const std::string& name);
// The "Message d'accueil" box with the welcome text.
void chat_show_welcome();
// Opens the information box and asks the server about the player (the players list's "Informations").
void chat_ask_info(const std::string& name);
// The away button: back when away, else the form that asks for the reason.
void chat_away_button();
// The error sound and "* " + text in the shown channel.
void chat_error_shown(const std::string& text);

// [SECTION] What the view shows (tests, the demo)
uint8_t chat_shown_channel();
// The shown conversation's correspondent ("" when the shown channel is not a private one).
std::string chat_shown_private();
// The texts of a channel's lines, oldest first (empty for a conversation that does not exist).
std::vector<std::string> chat_lines(uint8_t channel, const std::string& name = "");
// The players list's rows as indices into pinfos_names, in the order shown.
std::vector<int32_t> chat_players_order();
// The sound effects the view played itself, oldest first.
const std::vector<int32_t>& chat_sounds();
// Where a navigation button stands (its label's top-left corner).
void chat_nav_point(int32_t button, int32_t& x, int32_t& y);
bool chat_nav_red(int32_t button);
// The open box: 0 none, 1 the welcome message, 2 the quit question.
uint8_t chat_box_open();
// The middle of the open box's OK (or accepting) button, or of its refusing one.
void chat_box_button_point(bool refuse, int32_t& x, int32_t& y);
// The input line of the shown channel (null for the actions channel): type into it and send.
void chat_type_line(const std::string& text);
