// TabsManager: the chat channels' tab bar of the main scene: the tabs in order of creation, five shown
// at a time from a scroll position counted among the tabs not hidden, the selected one reported to the
// owner. The main scene creates, shows, fades in, draws and frees it; the chat channels change its tabs.
#include "client/ui/tabs.h"

#include <algorithm>

#include "client/resources/player_infos.h"
#include "client/core/form.h"
#include "client/sound/sounds.h"
#include "client/ui/controls.h"
#include "content/skin.h"

namespace {

s_tabs_state s_tabs;

constexpr int32_t BAR_Y = 417;
constexpr int32_t SLOT_X = 47, SLOT_STEP = 99, SLOT_W = 99, SLOT_H = 25;
constexpr int32_t LABEL_CUT = 85;
constexpr uint32_t WHITE = 0xFFFFFF, ORANGE = 0xF7AF2A;
// Screen groups: one per slot, then the more-tabs mark.
constexpr int32_t GROUP_MORE = TABS_SLOTS + 1;

void report(uint8_t group, uint8_t code, int32_t value) {
    if (s_tabs.proc) s_tabs.proc(group, code, value, s_tabs.user);
}

bool hidden(const s_tab& t) {
    return t.state == TAB_HIDDEN;
}

int32_t visible_count() {
    return int32_t(
        std::count_if(s_tabs.tabs.begin(), s_tabs.tabs.end(), [](const s_tab& t) { return !hidden(t); }));
}

// Position of a tab among the tabs not hidden, -1 for a hidden tab.
int32_t visible_position(int32_t index) {
    if (index < 0 || index >= int32_t(s_tabs.tabs.size()) || hidden(s_tabs.tabs[size_t(index)])) return -1;
    int32_t position = 0;
    for (int32_t i = 0; i < index; i++)
        if (!hidden(s_tabs.tabs[size_t(i)])) position++;
    return position;
}

// The longest start of the text that fits in the label's room.
std::string cut_to_width(const std::string& text) {
    std::string cut = text;
    while (!cut.empty() && userinterface_text_width(UI_FONT_NORMAL, cut.c_str()) > LABEL_CUT)
        cut.pop_back();
    return cut;
}

s_skin_point slot_background(const s_tabs_slot& slot) {
    bool selected = slot.tab >= 0 && s_tabs.tabs[size_t(slot.tab)].state == TAB_SELECTED;
    if (slot.hovered) return selected ? SKIN_BUTTON_BIG.pressed : SKIN_BUTTON_BIG.hover;
    return selected ? s_skin_point{SKIN_TAB_SELECTED.x, SKIN_TAB_SELECTED.y} : SKIN_BUTTON_BIG.normal;
}

void paint_background(s_tabs_slot& slot) {
    s_skin_point p = slot_background(slot);
    userinterface_image_set_source(slot.background, p.x, p.y, SKIN_SIZE);
}

void select_index(int32_t index) {
    if (index < 0 || index >= int32_t(s_tabs.tabs.size())) return;
    if (s_tabs.selected >= 0 && s_tabs.selected != index &&
        s_tabs.tabs[size_t(s_tabs.selected)].state == TAB_SELECTED)
        s_tabs.tabs[size_t(s_tabs.selected)].state = TAB_NORMAL;
    s_tab& t = s_tabs.tabs[size_t(index)];
    t.state = TAB_SELECTED;
    s_tabs.selected = index;
    // Bring the tab among the five shown.
    int32_t position = visible_position(index);
    if (position < s_tabs.first)
        s_tabs.first = position;
    else if (position >= s_tabs.first + TABS_SLOTS)
        s_tabs.first = position - TABS_SLOTS + 1;
    s_tabs.redraw = true;
    report(TABS_SELECTED, t.kind, t.value);
}

void slot_proc(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    result = false;
    if (kind != CONTROL_BUTTON) return;
    s_tabs_slot& slot = *reinterpret_cast<s_tabs_slot*>(user);
    if (slot.tab < 0) return;
    if (code == CONTROL_ENTER) {
        sound_play_effect(0);
        slot.hovered = true;
        paint_background(slot);
    } else if (code == CONTROL_LEAVE) {
        slot.hovered = false;
        paint_background(slot);
    } else if (code == CONTROL_PRESS && param == INPUT_BUTTON_LEFT) {
        sound_play_effect(1);
        select_index(slot.tab);
    }
}

void arrow_proc(uint8_t group, uint8_t code, intptr_t user) {
    if (group == UI_GROUP_FADE) {
        // Every element fades with the same step: the left arrow's end is the bar's.
        if (code == UI_EVENT_END && user == 0) report(TABS_FADE_DONE, 0, 0);
        return;
    }
    if (group != UI_GROUP_INPUT) return;
    if (code == UI_EVENT_ENTER) sound_play_effect(0);
    if (code == UI_EVENT_PRESS) sound_play_effect(1);
    if (code != UI_EVENT_CLICK) return;
    if (user == 0)
        tabs_scroll_left();
    else
        tabs_scroll_right();
}

void enable_regions() {
    for (s_tabs_slot& slot : s_tabs.slots)
        controls_set_enabled(slot.region, s_tabs.shown && slot.tab >= 0);
    userinterface_imagebutton_set_enabled(s_tabs.left, s_tabs.enabled);
    userinterface_imagebutton_set_enabled(s_tabs.right, s_tabs.enabled);
}

} // namespace

const s_tabs_state& tabs_state() {
    return s_tabs;
}

void tabs_create(int32_t group, int32_t key, uint8_t layer, dialogs_proc proc, intptr_t user) {
    if (s_tabs.created) tabs_free();
    s_tabs.created = true;
    s_tabs.group = group, s_tabs.key = key, s_tabs.layer = layer;
    s_tabs.proc = nullptr; // the five channel tabs are made silently
    s_tabs.user = user;
    s_tabs.tabs.clear();
    s_tabs.selected = -1;
    s_tabs.first = 0;
    s_tabs.shown = false, s_tabs.enabled = true, s_tabs.redraw = true;

    int32_t skin = userinterface_skin();
    userinterface_set_owner(group, key, layer);
    userinterface_screen_init(s_tabs.screen);
    userinterface_imagebutton_create_skin(s_tabs.left, 23, BAR_Y, SKIN_TAB_LEFT, arrow_proc, 0);
    userinterface_screen_add(s_tabs.screen, s_tabs.left.h);
    userinterface_imagebutton_create_skin(s_tabs.right, 591, BAR_Y, SKIN_TAB_RIGHT, arrow_proc, 1);
    userinterface_screen_add(s_tabs.screen, s_tabs.right.h);
    for (int32_t i = 0; i < TABS_SLOTS; i++) {
        s_tabs_slot& slot = s_tabs.slots[i];
        slot.tab = -1;
        slot.hovered = false;
        int32_t x = SLOT_X + SLOT_STEP * i;
        userinterface_image_create(slot.background, x, BAR_Y, SLOT_W, SLOT_H, skin, SKIN_BUTTON_BIG.normal.x,
                                   SKIN_BUTTON_BIG.normal.y, SKIN_SIZE);
        userinterface_screen_add(s_tabs.screen, slot.background.h, i + 1);
        s_skin_rect icon = skin_tab_icon(TAB_GENERAL);
        userinterface_image_create(slot.icon, 54 + SLOT_STEP * i, 423, icon.w, icon.h, skin, icon.x, icon.y,
                                   SKIN_SIZE);
        userinterface_screen_add(s_tabs.screen, slot.icon.h, i + 1);
        userinterface_label_create(slot.label, 70 + SLOT_STEP * i, 420, LABEL_CUT, 14, UI_FONT_NORMAL);
        userinterface_label_set_text(slot.label, "");
        userinterface_screen_add(s_tabs.screen, slot.label.h, i + 1);
        controls_create_button(group, 49 + SLOT_STEP * i, BAR_Y, 93, SLOT_H, slot_proc,
                               reinterpret_cast<intptr_t>(&slot), slot.region);
        controls_set_layer(slot.region, layer);
        controls_set_enabled(slot.region, false);
    }
    userinterface_image_create(s_tabs.more, 561, 419, SKIN_TAB_MORE.w, SKIN_TAB_MORE.h, skin, SKIN_TAB_MORE.x,
                               SKIN_TAB_MORE.y, SKIN_SIZE);
    userinterface_screen_add(s_tabs.screen, s_tabs.more.h, GROUP_MORE);

    tabs_add("G\xE9n\xE9ral", TAB_GENERAL, 0);
    tabs_add("Actions", TAB_ACTIONS, 0);
    tabs_add("Admin", TAB_ADMIN, 0);
    tabs_add("Alliance", TAB_ALLIANCE, 0);
    tabs_add("Animation", TAB_ANIMATION, 0);
    select_index(0);
    if (pinfos_characters[pinfos_current % 3].access_level == 0) s_tabs.tabs[2].state = TAB_HIDDEN;
    s_tabs.tabs[3].state = TAB_HIDDEN;
    s_tabs.tabs[4].state = TAB_HIDDEN;
    s_tabs.proc = proc;
    tabs_layout();
}

void tabs_free() {
    if (!s_tabs.created) return;
    for (s_tabs_slot& slot : s_tabs.slots) {
        controls_delete(slot.region);
        slot.region = CONTROL_NONE;
        slot.tab = -1;
    }
    userinterface_screen_free(s_tabs.screen);
    s_tabs.tabs.clear();
    s_tabs.created = false;
    s_tabs.shown = false;
    s_tabs.proc = nullptr;
}

void tabs_show(bool shown) {
    if (!s_tabs.created) return;
    s_tabs.shown = shown;
    if (shown) {
        tabs_layout();
        userinterface_screen_show(s_tabs.screen);
    } else {
        userinterface_screen_hide(s_tabs.screen);
        for (s_tabs_slot& slot : s_tabs.slots)
            if (slot.hovered) {
                slot.hovered = false;
                paint_background(slot);
            }
    }
    enable_regions();
}

void tabs_enable(bool enabled) {
    if (!s_tabs.created) return;
    s_tabs.enabled = enabled;
    enable_regions();
}

void tabs_fade_in(int32_t step) {
    if (!s_tabs.created) return;
    step = std::max(1, step);
    // The left arrow fades last so that its end comes after the others'.
    userinterface_fade(s_tabs.right.h, true, 0, 255, step);
    userinterface_fade(s_tabs.more.h, true, 0, 255, step);
    for (s_tabs_slot& slot : s_tabs.slots) {
        userinterface_fade(slot.background.h, true, 0, 255, step);
        userinterface_fade(slot.icon.h, true, 0, 255, step);
        userinterface_fade(slot.label.h, true, 0, 255, step);
    }
    userinterface_fade(s_tabs.left.h, true, 0, 255, step);
}

void tabs_draw() {
    if (!s_tabs.created || !s_tabs.shown) return;
    if (s_tabs.redraw) tabs_layout();
    userinterface_screen_draw(s_tabs.screen);
}

int32_t tabs_find(const std::string& name) {
    for (size_t i = 0; i < s_tabs.tabs.size(); i++)
        if (s_tabs.tabs[i].name == name) return int32_t(i);
    return -1;
}

void tabs_add(const std::string& name, uint8_t kind, int32_t value) {
    if (!s_tabs.created || tabs_find(name) >= 0) return;
    s_tab t;
    t.kind = kind, t.state = TAB_NORMAL, t.name = name, t.value = value;
    s_tabs.tabs.push_back(std::move(t));
    s_tabs.redraw = true;
}

void tabs_remove(const std::string& name) {
    int32_t index = tabs_find(name);
    if (index < 0) return;
    if (index == s_tabs.selected) {
        int32_t general = tabs_find("G\xE9n\xE9ral");
        if (general >= 0 && general != index) select_index(general);
    }
    s_tabs.tabs.erase(s_tabs.tabs.begin() + index);
    if (s_tabs.selected == index)
        s_tabs.selected = -1;
    else if (s_tabs.selected > index)
        s_tabs.selected--;
    // Keep the five slots filled when tabs to the left can fill them.
    s_tabs.first = std::clamp(s_tabs.first, 0, std::max(0, visible_count() - TABS_SLOTS));
    s_tabs.redraw = true;
}

bool tabs_set_state(const std::string& name, uint8_t state) {
    int32_t index = tabs_find(name);
    if (index < 0) return false;
    if (state == TAB_SELECTED) {
        select_index(index);
        return true;
    }
    s_tabs.tabs[size_t(index)].state = state;
    s_tabs.first = std::clamp(s_tabs.first, 0, std::max(0, visible_count() - TABS_SLOTS));
    s_tabs.redraw = true;
    return true;
}

void tabs_scroll_left() {
    if (s_tabs.first > 0) {
        s_tabs.first--;
        s_tabs.redraw = true;
    }
}

void tabs_scroll_right() {
    if (s_tabs.first < visible_count() - TABS_SLOTS) {
        s_tabs.first++;
        s_tabs.redraw = true;
    }
}

void tabs_layout() {
    if (!s_tabs.created) return;
    s_tabs.redraw = false;
    int32_t slot_index = 0, position = 0;
    bool more = false;
    for (size_t i = 0; i < s_tabs.tabs.size(); i++) {
        const s_tab& t = s_tabs.tabs[i];
        if (hidden(t)) continue;
        if (position++ < s_tabs.first) continue;
        if (slot_index == TABS_SLOTS) {
            more = true;
            break;
        }
        s_tabs_slot& slot = s_tabs.slots[slot_index];
        int32_t x = SLOT_STEP * slot_index;
        slot.tab = int32_t(i);
        paint_background(slot);
        s_skin_rect icon =
            t.kind == TAB_PRIVATE || t.kind < TAB_GENERAL ? SKIN_TAB_ICON_PRIVATE : skin_tab_icon(t.kind);
        userinterface_image_set_source(slot.icon, icon.x, icon.y, SKIN_SIZE);
        userinterface_label_set_text(slot.label, cut_to_width(t.name));
        userinterface_label_move(slot.label, (t.kind == TAB_PRIVATE ? 53 : 70) + x, 420);
        userinterface_label_set_colour(slot.label, t.state == TAB_NEW_LINES ? ORANGE : WHITE);
        userinterface_screen_show_group(s_tabs.screen, slot_index + 1, true);
        slot_index++;
    }
    for (int32_t i = slot_index; i < TABS_SLOTS; i++) {
        s_tabs.slots[i].tab = -1;
        s_tabs.slots[i].hovered = false;
        userinterface_screen_show_group(s_tabs.screen, i + 1, false);
    }
    userinterface_screen_show_group(s_tabs.screen, GROUP_MORE, more);
    if (s_tabs.shown) enable_regions();
}
