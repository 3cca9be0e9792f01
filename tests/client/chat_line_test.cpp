// The chat input line and the tab bar on the real client, headless: keys and clicks on the line reach
// its owner with the text; Tab completes a connected player's name and Up recalls a sent line; the tab
// bar's scroll limits, selection and removal, its slots' pieces and places, its fade-in; a chat box
// with automatic logs writes its lines as they arrive; one picture of the line with the bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "client/resources/player_infos.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/editbox.h"
#include "client/ui/objects.h"
#include "client/ui/tabs.h"
#include "common/base/options.h"
#include "common/base/utils.h"
#include "graphic/graphic.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t GROUP = 951;
constexpr uint8_t LAYER = 2;
constexpr int32_t LINE_X = 47, LINE_Y = 452;

struct s_report {
    uint8_t group, code;
    int32_t value;
    std::string text; // the line's text when the report came
    bool operator==(const s_report&) const = default;
};
std::vector<s_report> s_reports;

struct s_chat_scene {
    c_dialogs_editbox line;
    c_dialogs_chatbox chat;
};
s_chat_scene* s_scene = nullptr;

void line_owner(uint8_t group, uint8_t code, int32_t value, intptr_t) {
    s_reports.push_back({group, code, value, dialogs_editbox_text(s_scene->line)});
}
void tabs_owner(uint8_t group, uint8_t code, int32_t value, intptr_t) {
    s_reports.push_back({group, code, value, ""});
}

void scene_proc(uint8_t message) {
    s_chat_scene& s = *s_scene;
    switch (message) {
    case SCENE_CREATE:
        controls_create_group(GROUP);
        sgroup_create(GROUP);
        sgroup_add(GROUP, GROUP);
        dialogs_chatbox_create(s.chat, GROUP, GROUP, LAYER, 30, 250, 560, 140, 8, "ChatPrive_../../x");
        dialogs_editbox_create(s.line, GROUP, GROUP, LAYER, LINE_X, LINE_Y, line_owner, 0);
        tabs_create(GROUP, GROUP, LAYER, tabs_owner, 0);
        break;
    case SCENE_DESTROY:
        tabs_free();
        dialogs_editbox_free(s.line);
        dialogs_chatbox_free(s.chat);
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        sgroup_activate(GROUP);
        dialogs_editbox_show(s.line, true);
        dialogs_chatbox_show(s.chat, true);
        tabs_show(true);
        dialogs_editbox_focus(s.line);
        break;
    case SCENE_UPDATE:
        controls_process(GROUP);
        objects_update(GROUP);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        dialogs_chatbox_draw(s.chat);
        tabs_draw();
        dialogs_editbox_draw(s.line);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

class ChatLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s_reports.clear();
        pinfos_free();
        pinfos_characters[0].present = 1;
        pinfos_characters[0].name = "Aldric";
        pinfos_characters[0].access_level = 1; // "Admin" shown
        pinfos_current = 0;
        for (const char* name : {"Bob", "ALix", "al", "Albane"}) {
            s_pinfos_name n;
            n.name = name;
            pinfos_names.push_back(n);
        }
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        scene_ = std::make_unique<s_chat_scene>();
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
    std::unique_ptr<s_chat_scene> scene_;
    uint8_t slot_ = 0;
};

void key(SDL_Keycode k) {
    harness_key(k);
    harness_step(2);
}
void type(const char* text) {
    harness_text(text);
    harness_step(2);
}
void click(int x, int y) {
    harness_click(x, y);
    harness_step(2);
}

float u_of(const s_graphic_sprite& s) {
    return s.vertices[1].u * 512;
}
float v_of(const s_graphic_sprite& s) {
    return s.vertices[1].v * 512;
}

// [SECTION] Input line -----------------------------------------------------------------------------------

TEST_F(ChatLineTest, KeysAndTheSendButtonReachTheOwner) {
    c_dialogs_editbox& line = s_scene->line;
    type("salut al");
    key(SDLK_TAB);
    EXPECT_EQ(dialogs_editbox_text(line), "salut ALix");
    key(SDLK_TAB);
    EXPECT_EQ(dialogs_editbox_text(line), "salut Albane") << "the exact name \"al\" is never offered";
    key(SDLK_TAB);
    EXPECT_EQ(dialogs_editbox_text(line), "salut ALix");
    type("!");
    key(SDLK_RETURN);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0], (s_report{DIALOGS_GROUP_EDITBOX, DIALOGS_EDIT_SEND, 0, "salut ALix!"}));
    EXPECT_EQ(dialogs_editbox_text(line), "");

    // Blanks only: nothing is sent, the field is cleared.
    type("   ");
    key(SDLK_RETURN);
    EXPECT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(dialogs_editbox_text(line), "");

    // Up recalls; the send button sends; Escape in an empty field reports.
    key(SDLK_UP);
    EXPECT_EQ(dialogs_editbox_text(line), "salut ALix!");
    key(SDLK_DOWN);
    EXPECT_EQ(dialogs_editbox_text(line), "");
    type("gg");
    click(line.send.x + 35, line.send.y + 12);
    ASSERT_EQ(s_reports.size(), 2u);
    EXPECT_EQ(s_reports[1].text, "gg");
    EXPECT_EQ(line.history.count, 2);
    key(SDLK_ESCAPE);
    ASSERT_EQ(s_reports.size(), 3u);
    EXPECT_EQ(s_reports[2], (s_report{DIALOGS_GROUP_EDITBOX, DIALOGS_EDIT_ESCAPE, 0, ""}));
}

TEST_F(ChatLineTest, TypingEndsTheCompletion) {
    c_dialogs_editbox& line = s_scene->line;
    type("al");
    key(SDLK_TAB);
    EXPECT_EQ(dialogs_editbox_text(line), "ALix");
    key(SDLK_LEFT); // a caret move alone keeps it running
    EXPECT_EQ(line.nicks.current, 0);
    key(SDLK_END);
    type(" b");
    EXPECT_EQ(line.nicks.current, -1);
    key(SDLK_TAB);
    EXPECT_EQ(dialogs_editbox_text(line), "ALix Bob");
}

// [SECTION] Tab bar ---------------------------------------------------------------------------------------

// Seven tabs shown: Général, Actions, Admin and four conversations.
void seven_tabs() {
    for (const char* name : {"Zora", "Yvain", "Xavier", "Wilfried"})
        tabs_add(name, TAB_PRIVATE, int32_t(name[0]));
}

TEST_F(ChatLineTest, TabsCreatedWithTheChannelsByAccessLevel) {
    const s_tabs_state& t = tabs_state();
    ASSERT_EQ(t.tabs.size(), 5u);
    const uint8_t states[5] = {TAB_SELECTED, TAB_NORMAL, TAB_NORMAL, TAB_HIDDEN, TAB_HIDDEN};
    const char* names[5] = {"G\xE9n\xE9ral", "Actions", "Admin", "Alliance", "Animation"};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(t.tabs[i].name, names[i]);
        EXPECT_EQ(t.tabs[i].kind, i + 1);
        EXPECT_EQ(t.tabs[i].state, states[i]) << i;
    }
    // A plain player does not see "Admin".
    tabs_free();
    pinfos_characters[0].access_level = 0;
    tabs_create(GROUP, GROUP, LAYER, tabs_owner, 0);
    EXPECT_EQ(tabs_state().tabs[2].state, TAB_HIDDEN);
    EXPECT_TRUE(s_reports.empty()) << "creation reports nothing";
    // Adding an existing name does nothing.
    tabs_add("Actions", TAB_PRIVATE, 9);
    EXPECT_EQ(tabs_state().tabs.size(), 5u);
}

TEST_F(ChatLineTest, ArrowsScrollWithinTheTabsShown) {
    seven_tabs();
    tabs_show(true);
    harness_step(1);
    const int right_x = 591 + 12, left_x = 23 + 12, y = 417 + 12;
    std::vector<int32_t> firsts;
    for (int i = 0; i < 4; i++) {
        click(right_x, y);
        firsts.push_back(tabs_state().first);
    }
    EXPECT_EQ(firsts, (std::vector<int32_t>{1, 2, 2, 2}));
    for (int i = 0; i < 3; i++)
        click(left_x, y);
    EXPECT_EQ(tabs_state().first, 0);
    // Disabled arrows do nothing.
    tabs_enable(false);
    click(right_x, y);
    EXPECT_EQ(tabs_state().first, 0);
}

TEST_F(ChatLineTest, SelectingAndRemovingTabs) {
    seven_tabs();
    // Selecting the last tab scrolls just far enough; the owner hears its kind and value.
    EXPECT_TRUE(tabs_set_state("Wilfried", TAB_SELECTED));
    EXPECT_EQ(tabs_state().first, 2);
    EXPECT_EQ(tabs_state().tabs[0].state, TAB_NORMAL);
    // Selecting a tab before the shown ones makes it the first.
    EXPECT_TRUE(tabs_set_state("Actions", TAB_SELECTED));
    EXPECT_EQ(tabs_state().first, 1);
    EXPECT_TRUE(tabs_set_state("Zora", TAB_SELECTED));
    EXPECT_TRUE(tabs_set_state("Yvain", TAB_NEW_LINES));
    EXPECT_FALSE(tabs_set_state("Personne", TAB_SELECTED));
    s_reports.clear();
    // Removing the selected conversation selects "Général" first.
    tabs_remove("Zora");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0], (s_report{TABS_SELECTED, TAB_GENERAL, 0, ""}));
    const s_tabs_state& t = tabs_state();
    EXPECT_EQ(t.tabs[size_t(t.selected)].name, "G\xE9n\xE9ral");
    EXPECT_EQ(t.tabs[0].state, TAB_SELECTED);
    EXPECT_EQ(tabs_find("Zora"), -1);
    EXPECT_EQ(t.tabs[5].name, "Yvain") << "the others keep their order";
    EXPECT_EQ(t.first, 0);
}

TEST_F(ChatLineTest, SlotsShowTheTabsFromTheScrollPosition) {
    seven_tabs();
    tabs_set_state("Zora", TAB_SELECTED);
    tabs_set_state("Yvain", TAB_NEW_LINES);
    tabs_scroll_right();
    tabs_layout();
    // Shown from position 1: Actions, Admin, Zora, Yvain, Xavier; Wilfried behind the mark.
    struct Case {
        const char* name;
        int32_t label_x;
        float bg_u, bg_v, icon_v;
        uint32_t colour;
    };
    const Case cases[5] = {{"Actions", 70, 124, 305, 337, 0xFFFFFF},
                           {"Admin", 70, 124, 305, 353, 0xFFFFFF},
                           {"Zora", 53, 124, 386, 305, 0xFFFFFF},
                           {"Yvain", 53, 124, 305, 305, 0xF7AF2A},
                           {"Xavier", 53, 124, 305, 305, 0xFFFFFF}};
    const s_tabs_state& t = tabs_state();
    for (int32_t i = 0; i < TABS_SLOTS; i++) {
        SCOPED_TRACE(cases[i].name);
        const s_tabs_slot& slot = t.slots[i];
        ASSERT_GE(slot.tab, 0);
        EXPECT_EQ(t.tabs[size_t(slot.tab)].name, cases[i].name);
        const s_graphic_sprite& bg = slot.background.h.parts.parts[0].sprite;
        EXPECT_FLOAT_EQ(sprite_x(bg), float(47 + 99 * i));
        EXPECT_FLOAT_EQ(sprite_y(bg), 417);
        EXPECT_FLOAT_EQ(u_of(bg), cases[i].bg_u);
        EXPECT_FLOAT_EQ(v_of(bg), cases[i].bg_v);
        const s_graphic_sprite& icon = slot.icon.h.parts.parts[0].sprite;
        EXPECT_FLOAT_EQ(sprite_x(icon), float(54 + 99 * i));
        EXPECT_FLOAT_EQ(u_of(icon), 280);
        EXPECT_FLOAT_EQ(v_of(icon), cases[i].icon_v);
        const s_text_record& label = slot.label.h.parts.parts[0].text;
        EXPECT_FLOAT_EQ(label.g.x, float(cases[i].label_x + 99 * i));
        EXPECT_FLOAT_EQ(label.g.y, 420);
        EXPECT_EQ(label.g.colour & 0xFFFFFF, cases[i].colour);
    }
    EXPECT_TRUE(s_scene && t.more.h.visible) << "tabs remain after the last slot";
    // Pointing at a slot lights it; a press selects its tab.
    harness_mouse_move(47 + 99 + 40, 429);
    harness_step(2);
    EXPECT_FLOAT_EQ(v_of(t.slots[1].background.h.parts.parts[0].sprite), 332);
    click(47 + 99 + 40, 429);
    EXPECT_EQ(t.tabs[size_t(t.selected)].name, "Admin");
    EXPECT_EQ(s_reports.back(), (s_report{TABS_SELECTED, TAB_ADMIN, 0, ""}));
    harness_step(1);
    EXPECT_FLOAT_EQ(v_of(t.slots[1].background.h.parts.parts[0].sprite), 359) << "selected and pointed at";
    // Fewer tabs than slots: the rest are hidden, no mark.
    tabs_remove("Yvain");
    tabs_remove("Xavier");
    tabs_remove("Wilfried");
    tabs_layout();
    EXPECT_EQ(t.first, 0);
    EXPECT_FALSE(t.more.h.visible);
    EXPECT_FALSE(t.slots[4].background.h.visible);
    EXPECT_EQ(t.slots[4].tab, -1);
}

TEST_F(ChatLineTest, FadeInReportsItsEndOnce) {
    tabs_fade_in(51);
    harness_step(12);
    int ends = 0;
    for (const s_report& r : s_reports)
        ends += r == s_report{TABS_FADE_DONE, 0, 0, ""};
    EXPECT_EQ(ends, 1);
}

// [SECTION] Chat box logs ---------------------------------------------------------------------------------

std::vector<fs::path> logs() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(utils_app_dir() + "Logs", ec))
        files.push_back(e.path());
    return files;
}
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ChatLineTest, AutomaticLogIsWrittenAsLinesArrive) {
    options_set(OPTIONS_AUTO_LOG, 0); // the stored bit 0 turns the feature on
    ASSERT_TRUE(options_get(OPTIONS_AUTO_LOG));
    c_dialogs_chatbox& chat = s_scene->chat;
    dialogs_chatbox_set_character(chat, "Aldric");
    dialogs_chatbox_add(chat, "Zora : salut", 0);
    std::vector<fs::path> files = logs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), fs::path(utils_app_dir() + "Logs"));
    EXPECT_EQ(files[0].filename().string().rfind("ChatPrive_______x_", 0), 0u) << files[0];
    dialogs_chatbox_add(chat, "Aldric : bonjour", 0);
    std::string text = read_all(files[0]);
    EXPECT_NE(text.find("* Personnage : Aldric"), std::string::npos);
    EXPECT_NE(text.find("Zora : salut\r\n"), std::string::npos);
    EXPECT_NE(text.find("Aldric : bonjour\r\n"), std::string::npos);
    // Freeing the box makes no second copy.
    scenes_unregister(slot_);
    slot_ = SCENES_NONE;
    EXPECT_EQ(logs().size(), 1u);
    options_set(OPTIONS_AUTO_LOG, 1);
}

TEST_F(ChatLineTest, ManualSaveTellsThePaneWhere) {
    c_dialogs_chatbox& chat = s_scene->chat;
    EXPECT_FALSE(dialogs_chatbox_save(chat)) << "an empty pane writes nothing";
    EXPECT_TRUE(logs().empty());
    dialogs_chatbox_add(chat, "Zora : salut", 0);
    ASSERT_TRUE(dialogs_chatbox_save(chat));
    std::vector<fs::path> files = logs();
    ASSERT_EQ(files.size(), 1u);
    // The line may be cut to the pane's width: the lines after the first, joined.
    std::string last;
    for (size_t i = 1; i < chat.pane.lines.size(); i++)
        last += (i > 1 ? " " : "") + chat.pane.lines[i].text;
    const std::string said =
        "* Contenu sauvegard\xE9 dans le fichier : Logs/" + files[0].filename().string() + ".";
    ASSERT_GE(last.size(), said.size());
    EXPECT_EQ(last.substr(last.size() - said.size()), said);
    EXPECT_EQ(chat.pane.lines.back().colour, userinterface_chat_colour(3));
}

// [SECTION] Picture ---------------------------------------------------------------------------------------

TEST_F(ChatLineTest, LineWithTabBarGolden) {
    seven_tabs();
    tabs_set_state("Yvain", TAB_NEW_LINES);
    type("Bonjour \xC3\xA0 tous");
    harness_mouse_move(5, 5);
    harness_step(4);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/chat_line_tabs.png", 8, why, 40))
        << why;
}

} // namespace
