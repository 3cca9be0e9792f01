// Edit box: the chat input line (a field with its send button) and the two helpers every input line
// carries: the completion of player names with Tab (nick lister) and the recall of the player's own
// earlier lines with Up and Down (message logger).
// The main scene's chat channels, the table chat box and the pop-up chat panel create one input line
// each; the owner reads the text when the line reports a send and passes it on to its channel. The two
// managers are plain records with pure operations so that their rules can be tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/dialogs.h"
#include "client/ui/userinterface.h"

// Owner callback group of the input line and its codes: (11, 202, user) Escape in an empty field,
// (11, 203, user) a line to send (read it with dialogs_editbox_text before the field is cleared).
enum : uint8_t { DIALOGS_GROUP_EDITBOX = 11 };
enum : uint8_t { DIALOGS_EDIT_ESCAPE = 202, DIALOGS_EDIT_SEND = 203 };

constexpr int32_t EDITMANAGER_HISTORY_CAPACITY = 25;
constexpr int32_t DIALOGS_EDITBOX_MAX_LENGTH = 128;

// [SECTION] Nick lister ---------------------------------------------------------------------------------
// Completion of the word before the caret with the names of the connected players.
struct c_editmanager_nicklister {
    c_userinterface_editbox* edit = nullptr;
    int32_t caret = 0;                // where the word being completed starts in the field
    std::string word;                 // the text being completed, then the name put in
    std::vector<std::string> matches; // in the order the server sent the players
    int32_t match_count = 0;
    int32_t current = -1;  // index into matches; -1 while no completion runs
    std::string completed; // the field's text right after the last completion
};
void editmanager_nicklister_init(c_editmanager_nicklister& n, c_userinterface_editbox* edit);
// Ends the running completion (the player changed the text).
void editmanager_nicklister_end(c_editmanager_nicklister& n);
// One Tab on `text` with its caret: the first starts a completion among `names` (the word before the
// caret, letters a-z compared without case, the word itself never offered), the following ones step
// to the next match, wrapping. Puts the name in place of the word and the caret after it; false (text
// untouched) when there is nothing to complete.
bool editmanager_nicklister_tab(c_editmanager_nicklister& n, std::string& text, int32_t& caret,
                                const std::vector<std::string>& names);
// The same on the edit box with the list of connected players (pinfos_names).
bool editmanager_nicklister_complete(c_editmanager_nicklister& n);

// [SECTION] Message logger ------------------------------------------------------------------------------
// The player's own lines, oldest first, and where Up and Down stand while browsing them.
struct c_editmanager_msglogger {
    std::vector<std::string> history;
    int32_t capacity = EDITMANAGER_HISTORY_CAPACITY;
    int32_t count = 0;
    int32_t cursor = -1; // count when not browsing; -1 before anything was sent
};
void editmanager_msglogger_init(c_editmanager_msglogger& m, int32_t capacity = EDITMANAGER_HISTORY_CAPACITY);
// Stores a sent line (a recalled line sent unchanged is not stored twice; the oldest goes when full).
void editmanager_msglogger_add(c_editmanager_msglogger& m, const std::string& text);
// Up and Down: the text the field shows next (empty past the newest line or before any line).
std::string editmanager_msglogger_up(c_editmanager_msglogger& m);
std::string editmanager_msglogger_down(c_editmanager_msglogger& m);

// [SECTION] Input line ----------------------------------------------------------------------------------
// A 339x19 field at (x, y), font 1 in grey, at most 128 characters, and the "Envoyer" button at
// (x + 346, y - 3). Enter or the button sends; Tab completes a name; Up and Down recall earlier lines.
struct c_dialogs_editbox {
    s_dialogs_header d;
    int32_t x = 0, y = 0;
    s_userinterface_screen screen;
    c_userinterface_editbox field;
    c_userinterface_imagebutton send;
    c_editmanager_nicklister nicks;
    c_editmanager_msglogger history;
};
void dialogs_editbox_create(c_dialogs_editbox& e, int32_t group, int32_t key, uint8_t layer, int32_t x,
                            int32_t y, dialogs_proc proc, intptr_t user);
void dialogs_editbox_show(c_dialogs_editbox& e, bool shown);
void dialogs_editbox_set_text(c_dialogs_editbox& e, const std::string& text);
const std::string& dialogs_editbox_text(const c_dialogs_editbox& e);
// Gives the field the keyboard.
void dialogs_editbox_focus(c_dialogs_editbox& e);
// Sends the line as Enter would (the owner's default action, tests).
void dialogs_editbox_send(c_dialogs_editbox& e);
// Sets the field's and the button's opacity (the owner's fades).
void dialogs_editbox_set_alpha(c_dialogs_editbox& e, uint8_t alpha);
void dialogs_editbox_draw(c_dialogs_editbox& e);
void dialogs_editbox_free(c_dialogs_editbox& e);
