// TabsManager: the tab bar of the chat channels under the main scene's chat view: the fixed channels
// ("Général", "Actions", "Admin", "Alliance", "Animation") and one tab per private conversation, shown
// five at a time between two arrows, with a mark when more tabs follow.
// The main scene creates the bar (one per client) and frees it with itself; the chat channels add,
// remove and mark tabs as conversations open, close and receive lines. Selecting a tab reports
// (TABS_SELECTED, kind, value, user) to the owner; the end of the fade-in reports (0, 0, 0, user).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/dialogs.h"
#include "client/ui/userinterface.h"

// Tab kinds.
enum : uint8_t {
    TAB_GENERAL = 1,
    TAB_ACTIONS = 2,
    TAB_ADMIN = 3,
    TAB_ALLIANCE = 4,
    TAB_ANIMATION = 5,
    TAB_PRIVATE = 6, // named after the other player
};
// Tab states.
enum : uint8_t { TAB_NORMAL = 0, TAB_SELECTED = 1, TAB_NEW_LINES = 2, TAB_HIDDEN = 3 };
// Owner callback groups.
enum : uint8_t { TABS_FADE_DONE = 0, TABS_SELECTED = 1 };

constexpr int32_t TABS_SLOTS = 5;

struct s_tab {
    uint8_t kind = 0;
    uint8_t state = TAB_NORMAL;
    std::string name;  // shown on the tab; also its key
    int32_t value = 0; // handed back to the owner when the tab is selected
};

struct s_tabs_slot {
    c_userinterface_image background, icon;
    c_userinterface_label label;
    s_control_ref region;
    int32_t tab = -1; // index into the tabs, -1 while the slot is empty
    bool hovered = false;
};

struct s_tabs_state {
    bool created = false;
    int32_t group = 0, key = 0;
    uint8_t layer = CONTROL_LAYER_TOP;
    dialogs_proc proc = nullptr;
    intptr_t user = 0;
    std::vector<s_tab> tabs; // in order of creation
    int32_t selected = -1;   // index into the tabs
    int32_t first = 0;       // first tab shown, counted among the tabs not hidden
    bool redraw = false, shown = false, enabled = true;
    s_userinterface_screen screen;
    c_userinterface_imagebutton left, right;
    c_userinterface_image more;
    s_tabs_slot slots[TABS_SLOTS];
};

// Builds the bar in the owner's control group and animation key with the five channel tabs:
// "Général" selected, "Admin" hidden unless the current character has an access level above 0,
// "Alliance" and "Animation" hidden. Creation reports nothing: the owner starts on "Général".
void tabs_create(int32_t group, int32_t key, uint8_t layer, dialogs_proc proc, intptr_t user);
void tabs_free();
void tabs_show(bool shown);
// Enables or disables the arrows.
void tabs_enable(bool enabled);
// Fades every element of the bar in to full opacity; the owner hears (0, 0, 0) at the end.
void tabs_fade_in(int32_t step = 15);
// Lays the slots out when something changed, then draws the bar.
void tabs_draw();
// Appends a tab in state 0 unless one of that name exists.
void tabs_add(const std::string& name, uint8_t kind, int32_t value);
// Takes a tab out (selecting "Général" first when it was the selected one).
void tabs_remove(const std::string& name);
// State 1 selects the tab (and reports it), any other state is stored. False when no tab has that name.
bool tabs_set_state(const std::string& name, uint8_t state);
// The arrows' actions: the first shown position one back, or one on while tabs remain to show.
void tabs_scroll_left();
void tabs_scroll_right();
// Fills the five slots from the tabs (done by tabs_draw when needed).
void tabs_layout();
// Index of the tab of that name, -1 none.
int32_t tabs_find(const std::string& name);
const s_tabs_state& tabs_state();
