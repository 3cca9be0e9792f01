// Scene_Main_Chat, inside: the view's state and the operations its three files share.
// scene_main_chat.cpp builds and drives the view (navigation bar, panes, tabs, players list, boxes);
// scene_main_chat_packets.cpp reads the server's packets; scene_main_chat_commands.cpp sends typed
// lines and runs the slash commands of the three writable channels. Included by those files only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/scenes/scene_main_chat.h"
#include "client/ui/dialogs.h"
#include "client/ui/editbox.h"
#include "client/ui/userinterface.h"

constexpr size_t CHAT_PRIVATE_MAX = 200; // conversations kept at once
constexpr uint32_t CHAT_NAME_FIELD = 32; // a name on the wire: 31 characters and the zero

// One chat pane with its input line (the actions channel has none).
struct s_chat_channel {
    c_dialogs_chatbox box;
    c_dialogs_editbox line;
    bool has_line = false;
};

// A private conversation. Closing its tab keeps its lines: the conversation comes back with them.
struct s_chat_private {
    std::string name;  // the correspondent, as the players list wrote it when it was opened
    bool open = false; // its tab is in the bar
    s_chat_channel channel;
};

struct s_chat_state {
    bool created = false;
    bool welcomed = false; // the welcome box was shown on the first frame with the player's data
    uint8_t shown = CHAT_CHANNEL_GENERAL;
    int32_t current_private = -1; // index into privates while a private tab is shown
    s_userinterface_screen screen;
    int32_t landscape[2] = {-1, -1}; // the main scene's landscape, left and right
    c_userinterface_backdrop backdrop;
    c_userinterface_textbutton nav[5];
    c_userinterface_frame chat_frame, players_frame;
    c_userinterface_label channel_title, players_title;
    c_userinterface_textbutton header_name; // the correspondent of the shown conversation
    c_userinterface_imagebutton header_close;
    s_chat_channel general, actions, admin;
    std::vector<std::unique_ptr<s_chat_private>> privates; // their dialogs must not move
    c_dialogs_namesbox names;
    c_dialogs_playerinfo info;
    c_dialogs_popupmenu header_menu;
    c_dialogs_messagebox box;
    uint8_t box_purpose = 0;
    c_dialogs_inputform away_form;
};

extern s_chat_state s_chat;

// [SECTION] scene_main_chat.cpp
// The channel of a channel number (6: the conversation with `name`, opened when `open_private`);
// null when there is none.
s_chat_channel* chat_channel(uint8_t channel, const std::string& name, bool open_private);
// The own character's name.
const std::string& chat_own_name();
// Plays a sound effect (and remembers it for chat_sounds).
void chat_play(int32_t effect);

// [SECTION] scene_main_chat_packets.cpp
// A name in its 32-byte field.
void chat_put_name(uint32_t offset, const std::string& name);
// Sends `id` with a name field at 6 when `name` is given, then `text` and its zero.
void chat_send_text(uint16_t id, const std::string* name, const std::string& text);
void chat_send_name(uint16_t id, const std::string& name);

// [SECTION] scene_main_chat_commands.cpp
// A line validated in the input line of a channel (6: the shown conversation).
void chat_line_typed(uint8_t channel, const std::string& text);
// The DECK command for a player (also the menus' "Nouveau deck").
void chat_give_deck(const std::string& name);
