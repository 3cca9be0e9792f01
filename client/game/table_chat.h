// Table chat: the chat of the game tables: the chat box that opens from a small tab in the lobby's
// corner (c_dialogs_minichat), the one-button bar beside it that leads to the main chat view, and the
// pop-up chat panel (c_gamestuff_chat) that shows new table lines for a few seconds while the chat box
// is closed and can be expanded to type a line. Owned by the lobby, which places them, passes them the
// table chat lines and sends what the player types.
#pragma once

#include <cstdint>
#include <string>

#include "client/ui/dialogs.h"
#include "client/ui/editbox.h"
#include "client/ui/userinterface.h"

// Owner callback groups and codes.
enum : uint8_t { DIALOGS_GROUP_MINICHAT = 30, DIALOGS_GROUP_CHATBAR = 31, GAMESTUFF_GROUP_CHAT = 4 };
enum : uint8_t {
    DIALOGS_MINICHAT_ESCAPE = 202, // the input line's Escape in an empty field
    DIALOGS_MINICHAT_SENT = 203,   // a line to send (read it with dialogs_minichat_text)
    DIALOGS_MINICHAT_OPENED = 230,
    DIALOGS_MINICHAT_CLOSED = 231,
    DIALOGS_CHATBAR_CLICKED = 203,
    GAMESTUFF_CHAT_SENT = 254, // a line to send (read it with gamestuff_chat_text)
};

// [SECTION] Chat box --------------------------------------------------------------------------------------
// Closed: a 73x50 tab titled "Chat" (red while unread lines wait). Open: a 596x355 box with the table
// chat pane ("ChatJeu", never logged) and an input line.
struct c_dialogs_minichat {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    bool shown = false, open = false, unread = false, hovered = false;
    bool growing = false; // the frame is opening
    c_userinterface_frame frame;
    c_userinterface_label title;
    s_control_ref tab;
    c_userinterface_imagebutton close;
    c_userinterface_separator strip;
    c_dialogs_chatbox chat;
    c_dialogs_editbox line;
};
void dialogs_minichat_create(c_dialogs_minichat& m, int32_t group, int32_t key, uint8_t layer, int32_t x,
                             int32_t y, dialogs_proc proc, intptr_t user);
void dialogs_minichat_free(c_dialogs_minichat& m);
void dialogs_minichat_show(c_dialogs_minichat& m, bool shown);
// A line in a colour code of the table chat: 1 plays the error sound; 0, 4 and 6 mark the closed box
// unread.
void dialogs_minichat_add(c_dialogs_minichat& m, uint8_t colour, const std::string& text);
// Closes an open box without sound or event, shrinking with the animation or at once.
void dialogs_minichat_close(c_dialogs_minichat& m, bool animated);
bool dialogs_minichat_is_open(const c_dialogs_minichat& m);
const std::string& dialogs_minichat_text(const c_dialogs_minichat& m);
void dialogs_minichat_clear(c_dialogs_minichat& m, bool input_too);
void dialogs_minichat_enable_tab(c_dialogs_minichat& m, bool enabled);
void dialogs_minichat_draw(c_dialogs_minichat& m);

// [SECTION] Button bar ------------------------------------------------------------------------------------
struct c_dialogs_chatbar {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    bool shown = false;
    c_userinterface_frame frame;
    c_userinterface_imagebutton button;
};
void dialogs_chatbar_create(c_dialogs_chatbar& b, int32_t group, int32_t key, uint8_t layer, int32_t x,
                            int32_t y, dialogs_proc proc, intptr_t user);
void dialogs_chatbar_free(c_dialogs_chatbar& b);
void dialogs_chatbar_show(c_dialogs_chatbar& b, bool shown);
void dialogs_chatbar_enable(c_dialogs_chatbar& b, bool enabled);
void dialogs_chatbar_draw(c_dialogs_chatbar& b);

// [SECTION] Chat panel ------------------------------------------------------------------------------------
// A bubble with the last five lines; expanded, an input line with its send and close buttons.
constexpr uint32_t GAMESTUFF_CHAT_SHOW_SECONDS = 5;
struct c_gamestuff_chat {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    bool shown = false, expanded = false;
    uint32_t hide_time = 0; // timer_seconds() after which the panel hides; 0 none
    c_userinterface_frame bubble;
    c_userinterface_chat pane;
    c_userinterface_editbox field;
    c_userinterface_imagebutton send, close;
    c_editmanager_nicklister nicks;
    c_editmanager_msglogger history;
};
void gamestuff_chat_create(c_gamestuff_chat& c, int32_t group, int32_t key, uint8_t layer, int32_t x,
                           int32_t y, dialogs_proc proc, intptr_t user);
void gamestuff_chat_free(c_gamestuff_chat& c);
// Adds a line; unless quiet, pops the panel up (for five seconds when it is not expanded).
void gamestuff_chat_add(c_gamestuff_chat& c, uint8_t colour, const std::string& text, bool quiet);
void gamestuff_chat_hide(c_gamestuff_chat& c);
void gamestuff_chat_expand(c_gamestuff_chat& c, bool expanded);
// Called every frame by the owner: hides the panel once its time is up.
void gamestuff_chat_check(c_gamestuff_chat& c);
// Enter: sends from an expanded panel (an empty line collapses it), opens a hidden or collapsed one.
void gamestuff_chat_enter(c_gamestuff_chat& c);
void gamestuff_chat_clear(c_gamestuff_chat& c);
const std::string& gamestuff_chat_text(const c_gamestuff_chat& c);
void gamestuff_chat_clear_input(c_gamestuff_chat& c);
// While the panel is not expanded, its (hidden) field takes the keyboard, so that Enter opens it; the
// owner calls it when no other field has the keys.
void gamestuff_chat_listen(c_gamestuff_chat& c);
void gamestuff_chat_draw(c_gamestuff_chat& c);
