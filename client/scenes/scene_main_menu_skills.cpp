// Scene_Main_Menu_Skills: the skills sub-menu of the menu view: the player's passive and active skills
// in two tabs, the description and progress of the row under the pointer, the stones of the tab, and
// the switch of a skill with PACKET_SKILL_SWITCH (a passive skill goes on for good, after a question).
// The server resends the skills and stones before its answer. Called by the menu view.
#include <algorithm>
#include <string>

#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_menu_internal.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "common/wire/packets.h"
#include "content/skin.h"

namespace {

constexpr int32_t ROWS = 13;                           // the longer tab
constexpr int32_t PASSIVE_ROWS = 11, ACTIVE_ROWS = 13; // skill definitions 1-11 and 12-24
constexpr int32_t COST_DX = 200, MARK_DX = 225;
constexpr int32_t DESCRIPTION_W = 365;

enum : uint8_t { BOX_NONE, BOX_ASK, BOX_PROGRESS, BOX_INFO };

struct s_skill_row {
    c_userinterface_label name, cost;
    c_userinterface_image mark;
    s_control_ref region;
    int32_t skill = -1; // index in pinfos_skills, -1 when the player has not this skill
    bool enabled = false;
};

struct s_skills_state {
    bool created = false;
    uint8_t skill_tab = 0;
    int32_t skill_row = 0; // 0: none
    s_userinterface_screen screen;
    c_dialogs_messagebox box;
    c_dialogs_headermenu tabs;
    c_userinterface_frame list_panel, description_panel, skill_panel;
    c_userinterface_label description, progress, stones;
    c_userinterface_gauge gauge;
    c_userinterface_animimage pointer;
    s_skill_row rows[ROWS];
    uint8_t box_code = BOX_NONE;
    uint16_t skill_id = 0; // the skill being switched
    uint8_t switch_on = 0;
};

s_skills_state s_skills;

int32_t row_x(int32_t r) {
    return r % 2 == 0 ? 342 : 65;
}
int32_t row_y(int32_t r) {
    return 240 + 30 * ((r - 1) / 2);
}
bool passive_tab() {
    return s_skills.skill_tab == 0;
}
int32_t row_count() {
    return passive_tab() ? PASSIVE_ROWS : ACTIVE_ROWS;
}
// The skill definition a row of the shown tab stands for.
const s_skill_definition& definition_of_row(int32_t r) {
    return skill_definitions[std::clamp(passive_tab() ? r : PASSIVE_ROWS + r, 0, DEFINITIONS_SKILLS - 1)];
}

// The player's skill of a row of the shown tab, looked up afresh (the data may have come again since
// the rows were filled); null when the player has not that skill.
const s_pinfos_skill* player_skill(int32_t r) {
    if (r < 1 || r > row_count()) return nullptr;
    const int32_t i = pinfos_skill_index(definition_of_row(r).id);
    return i >= 0 ? &pinfos_skills[size_t(i)] : nullptr;
}

const s_pinfos_character& character() {
    return pinfos_characters[pinfos_current % 3];
}

uint8_t stones_available(bool passive) {
    return passive ? character().passive_stones : character().active_stones;
}

void set_stones() {
    const s_pinfos_character& c = character();
    const bool passive = passive_tab();
    userinterface_label_set_text(
        s_skills.stones, "Runolit. :  " + std::to_string(passive ? c.passive_stones : c.active_stones) + "/" +
                             std::to_string(passive ? c.passive_stones_max : c.active_stones_max));
}

// The description and the skill panel of the selected row.
void set_details() {
    s_skills_state& m = s_skills;
    const s_pinfos_skill* skill = player_skill(m.skill_row);
    const bool any = skill != nullptr;
    userinterface_label_set_text(
        m.description, any ? menu_wrap(definition_of_row(m.skill_row).description, DESCRIPTION_W) : "");
    any&& m.list_panel.h.visible ? userinterface_show(m.gauge.h) : userinterface_hide(m.gauge.h);
    if (!any) {
        userinterface_label_set_text(m.progress, "");
        return;
    }
    const s_pinfos_skill& k = *skill;
    std::string text = "PC :\n\x0C"
                       "Carte :";
    if (k.card_number > 0) text += "\n\x0C    " + card_definitions[k.card_number % DEFINITIONS_CARDS].name;
    userinterface_label_set_text(m.progress, text);
    userinterface_gauge_set(m.gauge, k.points, std::max<uint16_t>(1, k.points_needed));
}

void move_pointer(bool animated) {
    const int32_t r = s_skills.skill_row;
    menu_move_pointer(s_skills.pointer, r % 2 == 0 ? 273 : -4, 230 + 30 * ((r - 1) / 2), animated);
}

// Every row of the shown tab from the player's skills and stones (shown: the sub-menu is open).
void refresh_rows(bool shown) {
    s_skills_state& m = s_skills;
    int32_t first_enabled = 0;
    for (int32_t r = 1; r <= ROWS; r++) {
        s_skill_row& row = m.rows[r - 1];
        row.skill = r <= row_count() ? pinfos_skill_index(definition_of_row(r).id) : -1;
        row.enabled = false;
        const bool visible = shown && row.skill >= 0;
        if (row.skill >= 0) {
            const s_pinfos_skill& k = pinfos_skills[size_t(row.skill)];
            const bool learned = k.points == k.points_needed;
            row.enabled = k.active || (learned && k.stone_cost <= stones_available(passive_tab()));
            userinterface_label_set_text(row.name, definition_of_row(r).name);
            userinterface_label_set_colour(row.name, row.enabled ? MENU_WHITE : MENU_GREY);
            userinterface_label_set_text(row.cost, std::to_string(k.stone_cost));
            const s_skin_rect& look = passive_tab() ? SKIN_SKILL_PASSIVE : SKIN_SKILL_ACTIVE;
            userinterface_image_set_source(row.mark, look.x, look.y);
            (visible && k.active) ? userinterface_show(row.mark.h) : userinterface_hide(row.mark.h);
            if (row.enabled && !first_enabled) first_enabled = r;
        } else {
            userinterface_hide(row.mark.h);
        }
        visible ? userinterface_show(row.name.h) : userinterface_hide(row.name.h);
        visible ? userinterface_show(row.cost.h) : userinterface_hide(row.cost.h);
        controls_set_enabled(row.region, visible);
    }
    // The first enabled row is selected when no row of a skill is.
    if (m.skill_row < 1 || m.skill_row > ROWS || m.rows[m.skill_row - 1].skill < 0)
        m.skill_row = first_enabled;
    const bool pointer = shown && m.skill_row >= 1;
    pointer ? userinterface_show(m.pointer.h) : userinterface_hide(m.pointer.h);
    if (pointer) move_pointer(false);
    set_stones();
    set_details();
}

void choose_tab(int32_t n) {
    s_skills.skill_tab = uint8_t(std::clamp(n - 1, 0, 1));
    s_skills.skill_row = 0;
    refresh_rows(true);
}

void click_row(int32_t r) {
    s_skills_state& m = s_skills;
    const s_pinfos_skill* skill = player_skill(r);
    if (!skill || !m.rows[r - 1].enabled) return;
    const s_pinfos_skill& k = *skill;
    m.skill_id = k.id;
    if (passive_tab()) {
        m.switch_on = 1;
        if (k.active) {
            m.box_code = BOX_INFO;
            menu_open_box(m.box, "Information",
                          "Vous ne pouvez pas d\xE9sactiver une comp\xE9tence passive !", DIALOGS_MESSAGE_OK,
                          2);
        } else {
            m.box_code = BOX_ASK;
            menu_open_box(m.box, "Confirmation",
                          "L'activation d'une comp\xE9tence passive est \x02irr\xE9versible\x01.\n"
                          "\xCAtes-vous s\xFBr de vouloir activer cette comp\xE9tence ?",
                          DIALOGS_MESSAGE_ACCEPT_REFUSE, 1);
        }
        return;
    }
    m.switch_on = k.active ? 0 : 1;
    m.box_code = BOX_PROGRESS;
    menu_open_box(m.box, "Information",
                  k.active ? "D\xE9sactivation de la comp\xE9tence ..."
                           : "Activation de la comp\xE9tence ...",
                  DIALOGS_MESSAGE_NO_BUTTON, 4, true);
}

void row_proc(uint8_t kind, uint8_t code, int32_t, bool& result, intptr_t user) {
    result = false;
    s_skills_state& m = s_skills;
    const int32_t r = int32_t(user);
    if (kind != CONTROL_BUTTON || m.rows[r - 1].skill < 0) return;
    if (code == CONTROL_ENTER && r != m.skill_row) {
        m.skill_row = r;
        menu_play(2);
        userinterface_show(m.pointer.h);
        move_pointer(true);
        set_details();
    } else if (code == CONTROL_RELEASE) {
        click_row(r);
    }
}

void tabs_proc(uint8_t group, uint8_t code, int32_t value, intptr_t) {
    if (group == DIALOGS_GROUP_HEADERMENU && code == DIALOGS_DONE) choose_tab(value);
}

void box_proc(uint8_t group, uint8_t code, int32_t, intptr_t) {
    s_skills_state& m = s_skills;
    if (group != DIALOGS_GROUP_MESSAGE) return;
    const uint8_t box = m.box_code;
    if (box == BOX_ASK && code == DIALOGS_REFUSE) {
        m.box_code = BOX_NONE;
        menu_play(3);
    } else if (box == BOX_ASK && code == DIALOGS_ACCEPT) {
        m.box_code = BOX_PROGRESS;
        menu_open_box(m.box, "Information", "Activation de la comp\xE9tence ...", DIALOGS_MESSAGE_NO_BUTTON,
                      4, true);
    } else if (box == BOX_PROGRESS && code == DIALOGS_ANIMATION_END) {
        network_wfifohead(PACKET_SKILL_SWITCH, 9);
        network_wfifow(6, m.skill_id);
        network_wfifob(8, m.switch_on);
        network_wfifoset(9);
    } else if (box == BOX_INFO) {
        m.box_code = BOX_NONE;
    }
}

void add(s_userinterface_header& e) {
    userinterface_screen_add(s_skills.screen, e);
}

void frame(c_userinterface_frame& f, int32_t x, int32_t y, int32_t w, int32_t h, const char* title) {
    userinterface_frame_create(f, UI_FRAME_TITLED, x, y, w, h, title);
    userinterface_frame_set_alpha(f, 255);
    add(f.h);
}

void create() {
    s_skills_state& m = s_skills;
    m.skill_tab = 0;
    m.skill_row = 0;
    m.box_code = BOX_NONE;
    controls_create_group(MENU_SKILLS_GROUP);
    dialogs_messagebox_create(m.box, MENU_SKILLS_GROUP, MENU_SKILLS_GROUP, MENU_BOX_LAYER, box_proc, 0);
    dialogs_headermenu_create(m.tabs, MENU_SKILLS_GROUP, MENU_SKILLS_GROUP, tabs_proc, 0,
                              {"Comp. passives", "Comp. actives"});
    userinterface_set_owner(MENU_SKILLS_GROUP, MENU_SKILLS_GROUP, CONTROL_LAYER_TOP);
    userinterface_screen_init(m.screen);
    frame(m.description_panel, 25, 90, 390, 136, "Description");
    frame(m.skill_panel, 411, 90, 204, 136, "");
    frame(m.list_panel, 25, 222, 590, 237, "Comp\xE9tences");
    userinterface_label_create(m.description, 38, 100, 360, 110, UI_FONT_NORMAL);
    add(m.description.h);
    userinterface_label_create(m.progress, 425, 103, 180, 60, UI_FONT_NORMAL);
    add(m.progress.h);
    userinterface_label_create(m.stones, 415, 173, 180, 16, UI_FONT_BOLD);
    add(m.stones.h);
    userinterface_gauge_create(m.gauge, 460, 103, 2);
    userinterface_animimage_create(m.pointer, 1001, -4, 230, 70, 45, userinterface_skin(), 4, 0, true,
                                   nullptr, 0);
    for (int32_t r = 1; r <= ROWS; r++) {
        s_skill_row& row = m.rows[r - 1];
        const int32_t x = row_x(r), y = row_y(r);
        userinterface_label_create(row.name, x, y, 190, 16, UI_FONT_NORMAL);
        userinterface_label_create(row.cost, x + COST_DX, y, 20, 16, UI_FONT_BOLD);
        const s_skin_rect& look = SKIN_SKILL_PASSIVE;
        userinterface_image_create(row.mark, x + MARK_DX, y - 3, look.w, look.h, userinterface_skin(), look.x,
                                   look.y);
        controls_create_button(MENU_SKILLS_GROUP, x, y - 7, 265, 30, row_proc, r, row.region);
        controls_set_enabled(row.region, false);
    }
    m.created = true;
}

void destroy() {
    s_skills_state& m = s_skills;
    if (!m.created) return;
    dialogs_messagebox_free(m.box);
    dialogs_headermenu_free(m.tabs);
    userinterface_screen_free(m.screen);
    userinterface_free(m.gauge.h);
    userinterface_free(m.pointer.h);
    for (s_skill_row& row : m.rows) {
        for (s_userinterface_header* e : {&row.name.h, &row.cost.h, &row.mark.h})
            userinterface_free(*e);
        controls_delete(row.region);
        row.region = CONTROL_NONE;
    }
    m.created = false;
}

void draw() {
    s_skills_state& m = s_skills;
    dialogs_headermenu_draw(m.tabs);
    userinterface_screen_draw(m.screen);
    userinterface_draw(m.gauge.h);
    for (s_skill_row& row : m.rows)
        for (s_userinterface_header* e : {&row.name.h, &row.cost.h, &row.mark.h})
            userinterface_draw(*e);
    userinterface_draw(m.pointer.h);
    dialogs_messagebox_draw(m.box);
}

} // namespace

void menu_skills_view(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        create();
        break;
    case SCENE_DESTROY:
        destroy();
        break;
    case SCENE_UPDATE:
        controls_process(MENU_SKILLS_GROUP);
        objects_update(MENU_SKILLS_GROUP);
        break;
    case SCENE_DRAW:
        draw();
        break;
    default:
        break;
    }
}

void menu_skills_open() {
    userinterface_screen_show(s_skills.screen);
    dialogs_headermenu_show(s_skills.tabs, true);
    dialogs_headermenu_reset(s_skills.tabs);
    choose_tab(1);
}

void menu_skills_leave() {
    s_skills_state& m = s_skills;
    userinterface_screen_hide(m.screen);
    dialogs_headermenu_show(m.tabs, false);
    menu_close_box(m.box);
    m.box_code = BOX_NONE;
    refresh_rows(false);
}

void menu_skills_answer(uint8_t result) {
    s_skills_state& m = s_skills;
    if (m.box_code != BOX_PROGRESS) return; // no request of ours is waiting
    m.box_code = BOX_NONE;
    menu_close_box(m.box);
    switch (result) {
    case 0:
        refresh_rows(true);
        menu_play(12);
        break;
    case 1:
        m.box_code = BOX_INFO;
        menu_open_box(
            m.box, "Information",
            "Vous ne pouvez pas activer/d\xE9sactiver de\ncomp\xE9tence lorsque vous \xEAtes en partie !",
            DIALOGS_MESSAGE_OK, 2);
        break;
    default:
        menu_play(4);
        break;
    }
}

std::string menu_skills_description() {
    return userinterface_label_text(s_skills.description);
}

void menu_skills_tab_point(int32_t tab, int32_t& x, int32_t& y) {
    menu_tab_point(2, tab, x, y);
}

void menu_skill_row_point(int32_t row, int32_t& x, int32_t& y) {
    x = row_x(row) + 60;
    y = row_y(row) + 6;
}
