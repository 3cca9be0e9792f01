// The table widgets on the real client, headless: the table tile's marks and button from the table
// record and its events; the page selector's limits and the option selector's wrap; the table chat box's
// unread mark, opening and closing; the button bar; the pop-up panel's showing, hiding, expanding and
// sending; one picture of three tiles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/table_chat.h"
#include "client/game/table_widgets.h"
#include "client/harness/harness.h"
#include "client/resources/player_infos.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "graphic/graphic.h"

namespace {

constexpr int32_t GROUP = 952;
constexpr uint8_t LAYER = 2;

struct s_report {
    uint8_t group, code;
    std::string text;
    bool operator==(const s_report&) const = default;
};
std::vector<s_report> s_reports;

struct s_tables_scene {
    c_dialogs_room tiles[3];
    c_dialogs_pageselector pages;
    c_dialogs_optselector options;
    c_dialogs_minichat minichat;
    c_dialogs_chatbar bar;
    c_gamestuff_chat panel;
    bool chat_view = false; // the chat widgets are shown instead of the tiles
};
s_tables_scene* s_scene = nullptr;

void owner(uint8_t group, uint8_t code, int32_t, intptr_t) {
    std::string text;
    if (group == DIALOGS_GROUP_MINICHAT) text = dialogs_minichat_text(s_scene->minichat);
    if (group == GAMESTUFF_GROUP_CHAT) text = gamestuff_chat_text(s_scene->panel);
    s_reports.push_back({group, code, text});
}

void scene_proc(uint8_t message) {
    s_tables_scene& s = *s_scene;
    switch (message) {
    case SCENE_CREATE:
        controls_create_group(GROUP);
        sgroup_create(GROUP);
        sgroup_add(GROUP, GROUP);
        for (int32_t i = 0; i < 3; i++)
            dialogs_room_create(s.tiles[i], GROUP, GROUP, LAYER, 20 + 230 * (i % 2), 60 + 110 * (i / 2),
                                i + 1, owner, 0);
        dialogs_pageselector_create(s.pages, GROUP, GROUP, LAYER, 250, 300, owner, 0);
        dialogs_optselector_create(s.options, GROUP, GROUP, LAYER, 250, 340, owner, 0);
        dialogs_minichat_create(s.minichat, GROUP, GROUP, LAYER, 25, 25, owner, 0);
        dialogs_chatbar_create(s.bar, GROUP, GROUP, LAYER, 93, 25, owner, 0);
        gamestuff_chat_create(s.panel, GROUP, GROUP, LAYER, 112, 367, owner, 0);
        break;
    case SCENE_DESTROY:
        for (c_dialogs_room& t : s.tiles)
            dialogs_room_free(t);
        dialogs_pageselector_free(s.pages);
        dialogs_optselector_free(s.options);
        dialogs_minichat_free(s.minichat);
        dialogs_chatbar_free(s.bar);
        gamestuff_chat_free(s.panel);
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        sgroup_activate(GROUP);
        for (c_dialogs_room& t : s.tiles)
            dialogs_room_show(t, true);
        dialogs_pageselector_show(s.pages, true);
        dialogs_optselector_show(s.options, true);
        break;
    case SCENE_UPDATE:
        controls_process(GROUP);
        objects_update(GROUP);
        gamestuff_chat_check(s.panel);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        for (c_dialogs_room& t : s.tiles)
            dialogs_room_draw(t);
        dialogs_pageselector_draw(s.pages);
        dialogs_optselector_draw(s.options);
        dialogs_chatbar_draw(s.bar);
        gamestuff_chat_draw(s.panel);
        dialogs_minichat_draw(s.minichat);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

s_pinfos_room room(uint16_t number, const char* name, uint8_t players, uint8_t max, uint8_t password,
                   uint8_t playing, uint8_t team) {
    s_pinfos_room r;
    r.number = number;
    r.name = name;
    r.players = players;
    r.max_players = max;
    r.password = password;
    r.playing = playing;
    r.team_mode = team;
    r.leader_seat = 1;
    r.seats[0].name = "Zora";
    r.seats[1].name = "Aldric";
    return r;
}

class TableWidgetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s_reports.clear();
        pinfos_free();
        pinfos_rooms = {room(3, "Partie rapide", 2, 4, 0, 0, 0), room(5, "Entre amis", 4, 4, 1, 1, 1),
                        room(7, "Complet", 2, 2, 0, 0, 0)};
        for (const char* name : {"Zora", "Aldric"}) {
            s_pinfos_name n;
            n.name = name;
            pinfos_names.push_back(n);
        }
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        scene_ = std::make_unique<s_tables_scene>();
        s_scene = scene_.get();
        slot_ = scenes_register(scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
        s_reports.clear();
    }
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        s_scene = nullptr;
        pinfos_free();
    }
    std::unique_ptr<s_tables_scene> scene_;
    uint8_t slot_ = 0;
};

void click(int x, int y) {
    harness_click(x, y);
    harness_step(2);
}
void key(SDL_Keycode k) {
    harness_key(k);
    harness_step(2);
}
void type(const char* text) {
    harness_text(text);
    harness_step(2);
}
float u_of(const s_graphic_sprite& s) {
    return s.vertices[1].u * 512;
}
uint8_t alpha_of(const s_graphic_sprite& s) {
    return uint8_t(s.vertices[1].colour >> 24);
}

// [SECTION] Table tile -------------------------------------------------------------------------------------

TEST_F(TableWidgetsTest, TileShowsTheTableRecord) {
    struct Case {
        uint16_t number;
        float lock_u;
        uint8_t lock_alpha;
        bool playing, full, team, joinable;
        std::string count;
    };
    const Case cases[] = {
        {3, 465, 128, false, false, false, true, "2/4"},
        {5, 484, 255, true, false, true, false, "4/4"}, // full and playing: the in-play mark
        {7, 465, 128, false, true, false, false, "2/2"},
    };
    c_dialogs_room& t = s_scene->tiles[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        dialogs_room_fill(t, c.number);
        harness_step(1);
        EXPECT_EQ(dialogs_room_number(t), c.number);
        EXPECT_FLOAT_EQ(u_of(t.lock.h.parts.parts[0].sprite), c.lock_u);
        EXPECT_EQ(alpha_of(t.lock.h.parts.parts[0].sprite), c.lock_alpha);
        EXPECT_EQ(bool(t.playing.h.visible), c.playing);
        EXPECT_EQ(bool(t.full.h.visible), c.full);
        EXPECT_EQ(bool(t.team.h.visible), c.team);
        EXPECT_EQ(bool(t.join.button.h.visible), c.joinable);
        EXPECT_EQ(t.join.button.enabled, c.joinable);
        EXPECT_EQ(userinterface_label_text(t.count), c.count);
        EXPECT_TRUE(t.number_icon.h.visible);
        EXPECT_EQ(dialogs_room_seat_name(t, 1), "Aldric");
        EXPECT_TRUE(dialogs_room_is_leader_seat(t, 1));
    }
    // Emptied, or filled with a table the list does not hold: only the frame.
    for (uint16_t number : {uint16_t(0), uint16_t(99)}) {
        dialogs_room_fill(t, 3);
        number == 0 ? dialogs_room_clear(t) : dialogs_room_fill(t, number);
        EXPECT_EQ(dialogs_room_number(t), DIALOGS_ROOM_EMPTY);
        EXPECT_TRUE(t.frame.h.visible);
        EXPECT_FALSE(t.number_icon.h.visible);
        EXPECT_FALSE(t.name.h.visible);
        EXPECT_FALSE(t.join.button.enabled);
    }
}

TEST_F(TableWidgetsTest, TileReportsPointerAndJoin) {
    c_dialogs_room& t = s_scene->tiles[0];
    dialogs_room_fill(t, 3);
    harness_mouse_move(t.x + 20, t.y + 20);
    harness_step(2);
    harness_mouse_move(630, 20); // outside every tile
    harness_step(2);
    click(t.join.x + 40, t.join.y + 12);
    const std::vector<s_report> expected = {{DIALOGS_GROUP_ROOM, DIALOGS_ROOM_ENTER, ""},
                                            {DIALOGS_GROUP_ROOM, DIALOGS_ROOM_LEAVE, ""},
                                            {DIALOGS_GROUP_ROOM, DIALOGS_ROOM_ENTER, ""},
                                            {DIALOGS_GROUP_ROOM, DIALOGS_ROOM_JOIN, ""}};
    EXPECT_EQ(s_reports, expected);
    // A full table's button takes no click.
    dialogs_room_fill(t, 7);
    s_reports.clear();
    click(t.join.x + 40, t.join.y + 12);
    EXPECT_TRUE(std::find(s_reports.begin(), s_reports.end(),
                          s_report{DIALOGS_GROUP_ROOM, DIALOGS_ROOM_JOIN, ""}) == s_reports.end());
}

// [SECTION] Selectors --------------------------------------------------------------------------------------

TEST_F(TableWidgetsTest, PageSelectorStopsAtItsEndsAndAlwaysReports) {
    c_dialogs_pageselector& p = s_scene->pages;
    const int prev_x = p.x + 12, next_x = p.x + 122, y = p.y + 12;
    click(prev_x, y);
    EXPECT_EQ(dialogs_pageselector_current(p), 1);
    EXPECT_EQ(s_reports.size(), 1u) << "reported though nothing changed";
    dialogs_pageselector_set_count(p, 3);
    for (int i = 0; i < 3; i++)
        click(next_x, y);
    EXPECT_EQ(dialogs_pageselector_current(p), 3);
    EXPECT_EQ(userinterface_label_text(p.label), "Page 3/3");
    dialogs_pageselector_set_count(p, 2);
    EXPECT_EQ(dialogs_pageselector_current(p), 2);
    EXPECT_EQ(userinterface_label_text(p.label), "Page 2/2");
    EXPECT_EQ(s_reports.size(), 4u);
    dialogs_pageselector_enable(p, false);
    click(prev_x, y);
    EXPECT_EQ(s_reports.size(), 4u);
    dialogs_pageselector_reset(p);
    EXPECT_EQ(userinterface_label_text(p.label), "Page 1/1");
}

TEST_F(TableWidgetsTest, OptionSelectorWrapsAround) {
    c_dialogs_optselector& o = s_scene->options;
    EXPECT_EQ(userinterface_label_text(o.label), "Aucun");
    dialogs_optselector_set_items(o, {"Aucun", "1 minute", "2 minutes"});
    const int prev_x = o.x + 12, next_x = o.x + 122, y = o.y + 12;
    click(prev_x, y);
    EXPECT_EQ(dialogs_optselector_index(o), 2);
    EXPECT_EQ(userinterface_label_text(o.label), "2 minutes");
    click(next_x, y);
    EXPECT_EQ(dialogs_optselector_index(o), 0);
    EXPECT_EQ(s_reports, (std::vector<s_report>{{DIALOGS_GROUP_OPTSELECTOR, DIALOGS_CHANGED, ""},
                                                {DIALOGS_GROUP_OPTSELECTOR, DIALOGS_CHANGED, ""}}));
    dialogs_optselector_set_index(o, 9);
    EXPECT_EQ(dialogs_optselector_index(o), 2);
    dialogs_optselector_set_items(o, {"Non", "Oui"});
    EXPECT_EQ(dialogs_optselector_index(o), 1);
    EXPECT_EQ(userinterface_label_text(o.label), "Oui");
    dialogs_optselector_enable(o, false);
    EXPECT_FALSE(o.next.h.visible);
    click(next_x, y);
    EXPECT_EQ(dialogs_optselector_index(o), 1);
}

// [SECTION] Table chat -------------------------------------------------------------------------------------

void chat_view(s_tables_scene& s) {
    for (c_dialogs_room& t : s.tiles)
        dialogs_room_show(t, false);
    dialogs_pageselector_show(s.pages, false);
    dialogs_optselector_show(s.options, false);
    dialogs_minichat_show(s.minichat, true);
    dialogs_chatbar_show(s.bar, true);
    harness_step(1);
}

TEST_F(TableWidgetsTest, ChatBoxOpensClosesAndMarksUnread) {
    s_tables_scene& s = *s_scene;
    c_dialogs_minichat& m = s.minichat;
    chat_view(s);
    dialogs_minichat_add(m, 2, "* Zora rejoint la table.");
    EXPECT_FALSE(m.unread) << "colour 2 does not mark";
    dialogs_minichat_add(m, 0, "Zora : salut");
    EXPECT_TRUE(m.unread);
    EXPECT_EQ(m.title.h.parts.parts[0].text.g.colour & 0xFFFFFF, 0xFF2222u);
    click(m.x + 20, m.y + 20);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0], (s_report{DIALOGS_GROUP_MINICHAT, DIALOGS_MINICHAT_OPENED, ""}));
    EXPECT_TRUE(dialogs_minichat_is_open(m));
    harness_step(40);
    EXPECT_EQ(m.frame.width, 596);
    EXPECT_EQ(m.frame.height, 355);
    EXPECT_TRUE(m.line.field.h.visible) << "the inside shows when the growth ends";
    dialogs_minichat_add(m, 0, "Zora : tu es l\xE0 ?");
    EXPECT_FALSE(m.unread) << "a line arriving in the open box";
    type("oui");
    key(SDLK_RETURN);
    ASSERT_EQ(s_reports.size(), 2u);
    EXPECT_EQ(s_reports[1], (s_report{DIALOGS_GROUP_MINICHAT, DIALOGS_MINICHAT_SENT, "oui"}));
    key(SDLK_ESCAPE);
    ASSERT_EQ(s_reports.size(), 3u);
    EXPECT_EQ(s_reports[2].code, DIALOGS_MINICHAT_ESCAPE);
    click(m.close.x + 6, m.close.y + 6);
    ASSERT_EQ(s_reports.size(), 4u);
    EXPECT_EQ(s_reports[3].code, DIALOGS_MINICHAT_CLOSED);
    EXPECT_FALSE(m.line.field.h.visible);
    harness_step(40);
    EXPECT_EQ(m.frame.width, 73);
    // Closed by the owner: no event; the tab opens it again.
    click(m.x + 20, m.y + 20);
    harness_step(40);
    dialogs_minichat_close(m, false);
    EXPECT_EQ(m.frame.width, 73);
    EXPECT_EQ(s_reports.size(), 5u);
}

TEST_F(TableWidgetsTest, ButtonBarReportsItsClick) {
    s_tables_scene& s = *s_scene;
    chat_view(s);
    click(s.bar.button.x + 10, s.bar.button.y + 10);
    EXPECT_EQ(s_reports, (std::vector<s_report>{{DIALOGS_GROUP_CHATBAR, DIALOGS_CHATBAR_CLICKED, ""}}));
    dialogs_chatbar_enable(s.bar, false);
    click(s.bar.button.x + 10, s.bar.button.y + 10);
    EXPECT_EQ(s_reports.size(), 1u);
}

TEST_F(TableWidgetsTest, PanelPopsUpHidesExpandsAndSends) {
    c_gamestuff_chat& c = s_scene->panel;
    gamestuff_chat_add(c, 0, "Zora : chut", true);
    EXPECT_FALSE(c.shown) << "a quiet line does not pop the panel up";
    gamestuff_chat_add(c, 0, "Zora : salut", false);
    EXPECT_TRUE(c.shown);
    EXPECT_NE(c.hide_time, 0u);
    harness_step(40 * 7); // 40 frames a second
    EXPECT_FALSE(c.shown) << "hidden once its five seconds are past";

    // Enter on the hidden panel opens it to type; a line is sent; an empty one collapses it.
    gamestuff_chat_enter(c);
    EXPECT_TRUE(c.shown && c.expanded);
    harness_step(1);
    type("  bien jou\xC3\xA9  ");
    key(SDLK_RETURN);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0], (s_report{GAMESTUFF_GROUP_CHAT, GAMESTUFF_CHAT_SENT, "  bien jou\xE9  "}));
    EXPECT_EQ(c.history.history.back(), "bien jou\xE9") << "the history keeps the trimmed line";
    EXPECT_EQ(gamestuff_chat_text(c), "");
    key(SDLK_RETURN);
    EXPECT_FALSE(c.expanded);
    EXPECT_TRUE(c.shown);
    EXPECT_FALSE(c.field.h.visible);
    // Expanded, it stays; its close button hides it.
    gamestuff_chat_expand(c, true);
    harness_step(40 * 7);
    EXPECT_TRUE(c.shown);
    click(c.close.x + 6, c.close.y + 6);
    EXPECT_FALSE(c.shown);
    EXPECT_EQ(c.hide_time, 0u);
}

// [SECTION] Picture ----------------------------------------------------------------------------------------

TEST_F(TableWidgetsTest, TilesGolden) {
    dialogs_room_fill(s_scene->tiles[0], 3);
    dialogs_room_fill(s_scene->tiles[1], 5);
    harness_mouse_move(630, 470);
    harness_step(4);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/table_tiles.png", 8, why, 40))
        << why;
}

} // namespace
