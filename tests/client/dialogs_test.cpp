// The reusable dialogs on the real client, headless: for each kind, a decision made with the mouse and
// the keyboard reaches the owner callback with its group, code and value; refused inputs report nothing;
// one screen with the main kinds open against its golden picture; the chat box's saved log; the
// character blocks' avatars.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "client/resources/avatars.h"
#include "client/resources/player_infos.h"
#include "client/resources/resources.h"
#include "client/ui/controls.h"
#include "client/ui/dialogs.h"
#include "client/ui/objects.h"
#include "common/base/options.h"
#include "common/base/utils.h"
#include "common/platform/open_url.h"
#include "graphic/graphic.h"
#include "libs/packager/packager.h"

namespace {

constexpr int32_t GROUP = 950; // control group, super-group and animation key of the test scene
constexpr uint8_t LAYER = 2;

// One call of the owner callback. The defaulted comparison lets a test compare the whole list at
// once, so a missing, extra or misplaced report fails just as a wrong value does.
struct s_report {
    uint8_t group, code;
    int32_t value;
    bool operator==(const s_report&) const = default;
};
// Grows with each call of owner() and is emptied by SetUp, so what a test compares covers
// everything reported since its scene was started, not just the answer to its last click.
std::vector<s_report> s_reports;

// Shared by the kinds whose create call takes a callback; the group number tells them apart. The
// last parameter is not recorded, as the scene passes 0 for it throughout.
void owner(uint8_t group, uint8_t code, int32_t value, intptr_t) {
    s_reports.push_back({group, code, value});
}

// Every dialog kind, owned by one scene.
struct s_dialogs_scene {
    c_dialogs_messagebox message;
    c_dialogs_dialogbox notice;
    c_dialogs_inputform form;
    c_dialogs_loginbox login;
    c_dialogs_popupmenu popup;
    c_dialogs_labelbutton button;
    c_dialogs_normalmenu normal;
    c_dialogs_headermenu header;
    c_dialogs_helpbubble bubble;
    c_dialogs_namesbox names;
    c_dialogs_playerinfo info;
    // The two chat boxes are created with the same geometry and differ in their name, "Canal" and
    // "ChatJeu", which decides whether the automatic log saves them. game_chat is not drawn.
    c_dialogs_chatbox chat, game_chat;
    c_dialogs_charblock blocks[3];
    c_dialogs_panel help, status;
};
// scene_proc receives nothing but a message number, so it finds its dialogs through this pointer.
// The fixture's scene_ owns the object; this only borrows it.
s_dialogs_scene* s_scene = nullptr;

// Drives the dialogs through the scene's life. It dereferences s_scene before looking at the
// message, so the pointer must be set before the scene is registered and must stay valid until it
// has been unregistered.
void scene_proc(uint8_t message) {
    s_dialogs_scene& s = *s_scene;
    switch (message) {
    case SCENE_CREATE:
        // The control group and the super-group carry the same number, which is why the create
        // calls below can be given GROUP twice. The super-group is activated later, on
        // SCENE_ENTER.
        controls_create_group(GROUP);
        sgroup_create(GROUP);
        sgroup_add(GROUP, GROUP);
        dialogs_messagebox_create(s.message, GROUP, GROUP, LAYER, owner, 0);
        dialogs_dialogbox_create(s.notice, GROUP, GROUP, LAYER);
        dialogs_inputform_create(s.form, GROUP, GROUP, LAYER, owner, 0, true);
        // The 3 is the least length accepted for the first field: the form refuses "ab" and takes
        // "abc". The password field is given 0 and so has no such minimum.
        dialogs_inputform_set_field(s.form, 0, "Nom de la table", "", 3);
        dialogs_inputform_set_field(s.form, 1, "Mot de passe", "", 0, 30, true);
        dialogs_loginbox_create(s.login, GROUP, GROUP, LAYER, owner, 0);
        dialogs_popupmenu_create(s.popup, GROUP, GROUP, LAYER, owner, 0, 4);
        // The number given with an item is not what the owner hears: the popup test clicks
        // items[1] and expects the value 1, the item's index.
        for (const char* item : {"Cartes", "Discuter", "Informations"})
            dialogs_popupmenu_add(s.popup, item, int32_t(s.popup.menu.count) + 1);
        dialogs_labelbutton_create(s.button, GROUP, GROUP, LAYER, owner, 0, 40, 420, "Valider");
        dialogs_normalmenu_create(s.normal, GROUP, GROUP, owner, 0, 50, 110, 160, 130, 4);
        for (const char* item : {"Collection", "Comp\xE9tences", "Objets"})
            dialogs_normalmenu_add(s.normal, item);
        dialogs_headermenu_create(s.header, GROUP, GROUP, owner, 0,
                                  {"Cartes", "Comp\xE9tences", "Objets", "Decks"});
        dialogs_helpbubble_create(s.bubble, GROUP, GROUP);
        dialogs_namesbox_create(s.names, GROUP, GROUP, LAYER, owner, 0, 470, 120, 130, 6);
        dialogs_playerinfo_create(s.info, GROUP, GROUP, LAYER, owner, 0);
        dialogs_chatbox_create(s.chat, GROUP, GROUP, LAYER, 30, 250, 300, 120, 8, "Canal");
        dialogs_chatbox_create(s.game_chat, GROUP, GROUP, LAYER, 30, 250, 300, 120, 8, "ChatJeu");
        for (int32_t slot = 0; slot < 3; slot++)
            dialogs_charblock_create(s.blocks[slot], GROUP, GROUP, slot, false);
        dialogs_helppanel_create(s.help, GROUP, GROUP);
        dialogs_statuspanel_create(s.status, GROUP, GROUP);
        break;
    // Mirrors SCENE_CREATE, one free for each create. Freeing a chat box is also the moment its
    // automatic log is written, which AutomaticLogSkipsTheGameChat brings about by unregistering
    // the scene.
    case SCENE_DESTROY:
        dialogs_messagebox_free(s.message);
        dialogs_dialogbox_free(s.notice);
        dialogs_inputform_free(s.form);
        dialogs_loginbox_free(s.login);
        dialogs_popupmenu_free(s.popup);
        dialogs_labelbutton_free(s.button);
        dialogs_normalmenu_free(s.normal);
        dialogs_headermenu_free(s.header);
        dialogs_helpbubble_free(s.bubble);
        dialogs_namesbox_free(s.names);
        dialogs_playerinfo_free(s.info);
        dialogs_chatbox_free(s.chat);
        dialogs_chatbox_free(s.game_chat);
        for (c_dialogs_charblock& b : s.blocks)
            dialogs_charblock_free(b);
        dialogs_panel_free(s.help);
        dialogs_panel_free(s.status);
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        sgroup_activate(GROUP);
        break;
    case SCENE_UPDATE:
        controls_process(GROUP);
        objects_update(GROUP);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        // The page's own elements are drawn first and the boxes that open over them later, ending
        // with the message box and the popup menu. A new dialog must be added here as well as in
        // the create and destroy branches.
        for (c_dialogs_charblock& b : s.blocks)
            dialogs_charblock_draw(b);
        dialogs_panel_draw(s.help);
        dialogs_panel_draw(s.status);
        dialogs_headermenu_draw(s.header);
        dialogs_normalmenu_draw(s.normal);
        dialogs_labelbutton_draw(s.button);
        dialogs_namesbox_draw(s.names);
        dialogs_chatbox_draw(s.chat);
        dialogs_helpbubble_draw(s.bubble);
        dialogs_dialogbox_draw(s.notice);
        dialogs_loginbox_draw(s.login);
        dialogs_inputform_draw(s.form);
        dialogs_playerinfo_draw(s.info);
        dialogs_messagebox_draw(s.message);
        dialogs_popupmenu_draw(s.popup);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

class DialogsTest : public ::testing::Test {
  protected:
    // Builds the player data, then the client, then the scene, in that order. Tests with a table
    // of cases call it again by hand after TearDown, so it must start from nothing: it clears the
    // reports and frees the player data before filling them.
    void SetUp() override {
        s_reports.clear();
        pinfos_free();
        pinfos_characters[0].present = 1;
        pinfos_characters[0].name = "Aldric";
        pinfos_characters[0].access_level = 1;
        pinfos_current = 0;
        for (const char* name : {"Aldric", "Brunehilde", "Cassandre"}) {
            s_pinfos_name n;
            n.name = name;
            // The fields derive from the list's size before the push: Aldric gets access 0, value
            // 7, status 0; Brunehilde access 1, value 0, status 0; Cassandre access 2, value 7,
            // status 1. The names box tests depend on these differences.
            n.access_level = uint8_t(pinfos_names.size());
            n.extra_value = pinfos_names.size() == 1 ? 0 : 7;
            n.status = pinfos_names.size() == 2 ? 1 : 0;
            pinfos_names.push_back(n);
        }
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        scene_ = std::make_unique<s_dialogs_scene>();
        // Set before the scene is registered, since scene_proc reads it for whatever message comes
        // first.
        s_scene = scene_.get();
        slot_ = scenes_register(scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
    }
    // The scene is unregistered while the client still runs, because that is when its dialogs are
    // freed, and s_scene is cleared after that since the destroy branch still reads it.
    // SCENES_NONE means that the test has already unregistered the scene itself.
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        s_scene = nullptr;
        pinfos_free();
    }
    std::unique_ptr<s_dialogs_scene> scene_;
    uint8_t slot_ = 0;
};

// Steps two frames after the input, so that the dialogs have handled it and reported before the
// test goes on. key() and type() do the same.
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
// Opening zooms take a few frames.
void settle() {
    harness_step(12);
}

// The centre of a 70x25 skin button or a close box.
int cx(const c_userinterface_imagebutton& b) {
    return b.x + b.width / 2;
}
int cy(const c_userinterface_imagebutton& b) {
    return b.y + b.height / 2;
}

TEST_F(DialogsTest, DecisionsReachTheOwner) {
    struct Case {
        const char* name;
        // Acts on a scene started for this case alone. The checks inside it look at the dialog's
        // state, while the reports are compared after it returns.
        std::function<void(s_dialogs_scene&)> act;
        std::vector<s_report> expected;
    };
    const Case cases[] = {
        {"message OK",
         [](s_dialogs_scene& s) {
             // The text is split after \xE9 because a hexadecimal escape takes every hex digit
             // that follows: with the "e" joined on, it would be read as \xE9e, which does not fit
             // a char. The letters are single bytes, as in the other accented texts here.
             dialogs_messagebox_open(s.message, "Information",
                                     "Partie termin\xE9"
                                     "e.",
                                     DIALOGS_MESSAGE_OK, 1, true);
             settle();
             // The place is read from the open box and not written as a number, since the box's
             // width, and with it the buttons, follows the message and the title.
             click(cx(s.message.ok), cy(s.message.ok));
         },
         {{6, 209, 0}}},
        {"message refuse",
         [](s_dialogs_scene& s) {
             dialogs_messagebox_open(s.message, "Question", "Quitter la table ?",
                                     DIALOGS_MESSAGE_ACCEPT_REFUSE, 2, true);
             settle();
             click(cx(s.message.refuse), cy(s.message.refuse));
         },
         {{6, 210, 0}}},
        {"message accept",
         [](s_dialogs_scene& s) {
             dialogs_messagebox_open(s.message, "Question", "Quitter la table ?",
                                     DIALOGS_MESSAGE_ACCEPT_REFUSE, 2, true);
             settle();
             click(cx(s.message.accept), cy(s.message.accept));
         },
         {{6, 209, 0}}},
        {"input form: short first field refused, then Tab and Enter",
         [](s_dialogs_scene& s) {
             // Both form cases expect 219 ahead of the decision itself. The refused Return adds
             // nothing to the list, so a report of the refusal would show up as a third entry.
             dialogs_inputform_open(s.form);
             settle();
             type("ab");
             key(SDLK_RETURN); // two letters of at least three: refused, the form stays
             // Completes "ab" to "abc", which works only if the refusal left the text in place and
             // the first field still taking input.
             type("c");
             key(SDLK_TAB);
             type("secret");
             key(SDLK_RETURN);
             EXPECT_EQ(dialogs_inputform_text(s.form, 0), "abc");
             EXPECT_EQ(dialogs_inputform_text(s.form, 1), "secret");
         },
         {{4, 219, 0}, {4, 203, 0}}},
        {"input form cancel",
         [](s_dialogs_scene& s) {
             dialogs_inputform_open(s.form);
             settle();
             click(cx(s.form.cancel), cy(s.form.cancel));
         },
         {{4, 219, 0}, {4, 204, 0}}},
        {"login box: short identifier, short password, then both",
         [](s_dialogs_scene& s) {
             // Unlike the input form, this box reports its refusals. "ab" gives 207; "abc" with
             // the password "pw" gives 208; the added "d" makes "pwd" and gives 203. The letters
             // after a refusal go to the field that was refused.
             dialogs_loginbox_open(s.login);
             settle();
             type("ab");
             key(SDLK_RETURN);
             type("c");
             key(SDLK_TAB);
             type("pw");
             key(SDLK_RETURN);
             type("d");
             key(SDLK_RETURN);
         },
         {{3, 207, 0}, {3, 208, 0}, {3, 203, 0}}},
        {"popup item",
         [](s_dialogs_scene& s) {
             dialogs_popupmenu_open(s.popup, 300, 200, "Brunehilde", false);
             settle();
             const c_userinterface_textbutton& item = s.popup.menu.items[1].button;
             click(item.x + 5, item.y + 5);
             EXPECT_FALSE(s.popup.d.open);
         },
         {{8, 205, 1}}},
        {"popup closed by a click outside: no choice",
         [](s_dialogs_scene& s) {
             dialogs_popupmenu_open(s.popup, 300, 200, "", false);
             settle();
             // A point away from the menu, which opened at 300, 200. The menu must close, yet the
             // owner hears nothing, so an owner cannot count on a report for each menu it opens.
             click(20, 460);
             EXPECT_FALSE(s.popup.d.open);
         },
         {}},
        {"labelled button",
         [](s_dialogs_scene& s) {
             dialogs_labelbutton_show(s.button, true);
             click(s.button.x + 50, s.button.y + 12);
         },
         {{9, 203, 0}}},
        {"labelled button fade: its halfway mark, then its end",
         [](s_dialogs_scene& s) {
             dialogs_labelbutton_show(s.button, true);
             // Twenty frames are more than the 16 given to the fade, so both its halfway report,
             // 200, and its final one, 219, have arrived when the list is compared.
             dialogs_labelbutton_fade(s.button, 255, 0, 16);
             harness_step(20);
         },
         {{9, 200, 0}, {9, 219, 0}}},
        {"normal menu: pointing, choosing, collapsing and the close box",
         [](s_dialogs_scene& s) {
             dialogs_normalmenu_show(s.normal, true);
             harness_step(2);
             const c_userinterface_textbutton& item = s.normal.menu.items[1].button;
             // This one click accounts for two reports, since the mouse points at the item before
             // it presses: 205 and then 203, both with the index 1. The collapse then ends with
             // 219 and 1, and the close box gives 210 followed by 219 and 2.
             click(item.x + 5, item.y + 5);
             dialogs_normalmenu_collapse(s.normal, 1);
             harness_step(30);
             dialogs_normalmenu_enable_close(s.normal, true);
             click(cx(s.normal.close_box), cy(s.normal.close_box));
             harness_step(30);
         },
         {{14, 205, 1}, {14, 203, 1}, {14, 219, 1}, {14, 210, 0}, {14, 219, 2}}},
        {"header menu tab",
         [](s_dialogs_scene& s) {
             dialogs_headermenu_show(s.header, true);
             // The tabs start at x = 40, each 100 wide with a gap of 10, so the third begins at 40
             // + 220 = 260 and its middle is 310. The value reported is 3: tabs are counted from
             // one, whereas the menus report an index from zero.
             click(40 + 2 * (100 + 10) + 50, 60); // the third tab's region
             click(40 + 2 * (100 + 10) + 50, 60); // the selected tab again: nothing
             EXPECT_EQ(s.header.selected, 3);
         },
         {{15, 203, 3}}},
        {"names box: another player's menu",
         [](s_dialogs_scene& s) {
             // The numbers are indices into pinfos_names, so the rows are Aldric, Brunehilde and
             // Cassandre, and the player returned at the end of this case, 1, is Brunehilde's
             // index.
             dialogs_namesbox_set(s.names, {0, 1, 2});
             dialogs_namesbox_show(s.names, true);
             harness_step(2);
             // Rows are 18 pixels high: 18 skips Aldric's row and 8 more lands near the middle of
             // the second.
             click(s.names.x + 40, s.names.y + 18 + 8); // Brunehilde
             settle();
             EXPECT_FALSE(s.names.menu.menu.shown[DIALOGS_NAMES_AWAY]);
             EXPECT_TRUE(s.names.menu.menu.shown[DIALOGS_NAMES_INFOS]);
             const c_userinterface_textbutton& item = s.names.menu.menu.items[DIALOGS_NAMES_INFOS].button;
             // The choice comes under the names box's group, 10, and not under the 8 of the
             // separate popup menu. It tells which item was taken but not for whom; the owner asks
             // dialogs_namesbox_player for that.
             click(item.x + 5, item.y + 5);
             EXPECT_EQ(dialogs_namesbox_player(s.names), 1);
         },
         {{10, 205, DIALOGS_NAMES_INFOS}}},
        {"names box: the own name offers only going away",
         [](s_dialogs_scene& s) {
             dialogs_namesbox_set(s.names, {0, 1, 2});
             dialogs_namesbox_show(s.names, true);
             harness_step(2);
             click(s.names.x + 40, s.names.y + 8); // Aldric, the player
             settle();
             // Compares the menu's five items at once, so an item wrongly offered for the player's
             // own name fails even though it is not clicked.
             const std::vector<uint8_t> only_away = {1, 0, 0, 0, 0};
             EXPECT_EQ(s.names.menu.menu.shown, only_away);
             const c_userinterface_textbutton& item = s.names.menu.menu.items[DIALOGS_NAMES_AWAY].button;
             click(item.x + 5, item.y + 5);
         },
         {{10, 205, DIALOGS_NAMES_AWAY}}},
        {"player information OK",
         [](s_dialogs_scene& s) {
             dialogs_playerinfo_open(s.info);
             settle();
             s_dialogs_playerinfo info;
             info.name = "Brunehilde";
             // The box is opened first and receives its figures afterwards. Its OK comes as group
             // 6, code 209, value 0, the same as a message box's, so these three numbers alone do
             // not tell an owner which of the two was closed.
             dialogs_playerinfo_fill(s.info, info);
             harness_step(2);
             click(cx(s.info.ok), cy(s.info.ok));
         },
         {{6, 209, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts the client by hand so that no open box or report carries over between cases.
        // The calls stay paired with the framework's own: its SetUp is undone by the first
        // TearDown, and its final TearDown closes the last case. s_scene is read anew below
        // because the scene object has changed.
        TearDown();
        SetUp();
        c.act(*s_scene);
        EXPECT_EQ(s_reports, c.expected);
    }
}

// A modal box takes the input: the page's own elements behind it hear nothing while it is open.
TEST_F(DialogsTest, ModalBoxHoldsTheInput) {
    s_dialogs_scene& s = *s_scene;
    dialogs_headermenu_show(s.header, true);
    dialogs_messagebox_open(s.message, "Information", "Un instant.", DIALOGS_MESSAGE_OK, 0, true);
    settle();
    // The header's regions are in the top layer, which the modal entry shuts out.
    click(40 + 2 * (100 + 10) + 50, 60);
    EXPECT_TRUE(s_reports.empty());
    click(cx(s.message.ok), cy(s.message.ok));
    // The same point as the click that went unheard. Its report now shows that the open box, and
    // not a wrong position, kept the first one from the header.
    click(40 + 2 * (100 + 10) + 50, 60);
    EXPECT_EQ(s_reports, (std::vector<s_report>{{6, 209, 0}, {15, 203, 3}}));
}

// A message box is sized for its message; a short message or a long title widens it so that the
// buttons stay inside the border and the title over the frame.
TEST_F(DialogsTest, MessageBoxGeometry) {
    s_dialogs_scene& s = *s_scene;
    struct Case {
        const char* title;
        const char* message;
        uint8_t kind;
        // True when the message alone sets the width, which is then exactly the text's width plus
        // 39; false when the buttons or the title force a wider box.
        bool sized_by_message;
    };
    const Case cases[] = {
        {"Titre", "Une ligne assez longue pour ses deux boutons", DIALOGS_MESSAGE_ACCEPT_REFUSE, true},
        {"Titre", "Une ligne", DIALOGS_MESSAGE_OK, false},
        {"Titre", "Oui ?", DIALOGS_MESSAGE_ACCEPT_REFUSE, false},
        {"Un titre bien plus long que son message", "Court", DIALOGS_MESSAGE_NO_BUTTON, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        c_dialogs_messagebox& m = s.message;
        dialogs_messagebox_open(m, c.title, c.message, c.kind, 0, false);
        int32_t w = userinterface_text_width(UI_FONT_NORMAL, c.message);
        EXPECT_EQ(m.width == w + 39, c.sized_by_message);
        EXPECT_GE(m.width, w + 39);
        // The box is centred on x = 320 with ten pixels of its width left out of the sum: a width
        // of 139 gives 320 - 129 / 2 = 256.
        EXPECT_EQ(m.x, 320 - (m.width - 10) / 2);
        EXPECT_LE(userinterface_text_width(UI_FONT_BOLD, c.title) + 13, m.width);
        for (const c_userinterface_imagebutton* b : {&m.ok, &m.accept, &m.refuse}) {
            // Skips the buttons that this kind does not show. With the OK kind, accept and refuse
            // fail the first test; with accept and refuse, ok does. With no button, ok is skipped
            // by the first test and the other two by the second.
            if ((b == &m.ok) != (c.kind == DIALOGS_MESSAGE_OK) || c.kind == DIALOGS_MESSAGE_NO_BUTTON)
                continue;
            EXPECT_GE(b->x, m.x + 12);
            EXPECT_LE(b->x + b->width, m.x + m.width - 12);
        }
        // The box's own x and width are final as soon as it is opened, but its frame grows towards
        // them, so the two can be compared only after the zoom.
        settle();
        EXPECT_EQ(m.frame.x, m.x);
        EXPECT_EQ(m.frame.width, m.width);
        // The cases share one box without restarting the client, so it is closed before the next
        // one opens it.
        dialogs_messagebox_close(m);
    }
}

// A notice's icon stands before its text, never under it, on every line.
TEST_F(DialogsTest, NoticeTextClearsItsIcon) {
    c_dialogs_dialogbox& b = s_scene->notice;
    // Icons are numbered from 1 and kept from index 0 in the box; 0 means no icon, in which case
    // the text below must come back unchanged.
    for (int32_t icon = 1; icon <= 4; icon++) {
        SCOPED_TRACE(icon);
        dialogs_dialogbox_open(b, "Annonce", "Premi\xE8re ligne\nseconde", icon, 0, 320, 100, true, false);
        const std::string shown = userinterface_label_text(b.text);
        const size_t indent = shown.find_first_not_of(' ');
        ASSERT_NE(indent, std::string::npos);
        EXPECT_GE(indent, 5u);
        // The room for the icon is made of leading spaces, so it is measured in the font: the text
        // starts 13 pixels into the box, and the width of the spaces must carry it at least 4
        // pixels beyond the icon's right edge.
        EXPECT_GE(b.x + 13 + userinterface_text_width(UI_FONT_NORMAL, shown.substr(0, indent).c_str()),
                  b.icons[icon - 1].x + b.icons[icon - 1].width + 4);
        // The second line must begin with as many spaces as the first; indenting the start of the
        // text alone would put it under the icon.
        EXPECT_EQ(shown.substr(shown.find('\n') + 1), std::string(indent, ' ') + "seconde");
        dialogs_dialogbox_close(b);
    }
    dialogs_dialogbox_open(b, "Annonce", "Sans ic\xF4ne", 0, 0, 320, 100, true, false);
    EXPECT_EQ(userinterface_label_text(b.text), "Sans ic\xF4ne");
}

TEST_F(DialogsTest, MainKindsMatchTheirGolden) {
    s_dialogs_scene& s = *s_scene;
    dialogs_headermenu_show(s.header, true);
    dialogs_normalmenu_show(s.normal, true);
    dialogs_labelbutton_show(s.button, true);
    dialogs_namesbox_set(s.names, {0, 1, 2});
    dialogs_namesbox_show(s.names, true);
    dialogs_dialogbox_open(s.notice, "Annonce", "Le tournoi commence dans 5 minutes.", 3, 0, 320, 395, true,
                           false);
    dialogs_helpbubble_set_text(s.bubble, "Choisissez une rubrique.");
    dialogs_helpbubble_open(s.bubble, 230, 120, 0, 0, 20);
    dialogs_messagebox_open(s.message, "Question", "Voulez-vous rejoindre\nla table 3 ?",
                            DIALOGS_MESSAGE_ACCEPT_REFUSE, 0, false);
    // Parks the mouse at a fixed point so that nothing is drawn highlighted by chance, then lets
    // the opening animations run out; the picture compared is that of the resting screen.
    harness_mouse_move(20, 20);
    harness_step(40);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/dialogs_main.png", 8, why, 40))
        << why;
}

std::vector<std::string> s_opened;
// Takes the place of the real opening of an address while the hook is set. The view is copied into
// a string, so the record does not depend on the caller's memory.
void capture_url(std::string_view target) {
    s_opened.emplace_back(target);
}

// Lists the saved logs. Passing an error code makes a missing folder count as an empty list
// instead of throwing, which the cases that save nothing need.
std::vector<std::filesystem::path> logs() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(utils_app_dir() + "Logs", ec))
        files.push_back(e.path());
    return files;
}

// The chat pane's menu, opened with the right button: each item does its job.
TEST_F(DialogsTest, ChatBoxMenuItems) {
    struct Case {
        int32_t item;
        size_t lines_left, log_files, urls;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 5, 1, 0}, {2, 3, 0, 1}}; // saving adds where, cut on two lines
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TearDown();
        SetUp();
        s_opened.clear();
        utils_set_open_url_hook(capture_url);
        c_dialogs_chatbox& chat = s_scene->chat;
        dialogs_chatbox_set_character(chat, "Aldric");
        for (const char* line : {"Bonjour", "Une partie ?", "Table 3"})
            dialogs_chatbox_add(chat, line, 0);
        dialogs_chatbox_show(chat, true);
        harness_step(2);
        harness_click(100, 300, true);
        harness_step(1);
        settle();
        ASSERT_TRUE(chat.menu.d.open);
        const c_userinterface_textbutton& item = chat.menu.menu.items[size_t(c.item)].button;
        click(item.x + 5, item.y + 5);
        utils_set_open_url_hook(nullptr);
        EXPECT_EQ(chat.pane.lines.size(), c.lines_left);
        EXPECT_EQ(logs().size(), c.log_files);
        ASSERT_EQ(s_opened.size(), c.urls);
        if (c.urls) {
            EXPECT_EQ(s_opened[0], utils_app_dir() + "Logs");
        }
    }
}

// With the automatic log on, freeing a chat box saves it, except the game's own "ChatJeu".
TEST_F(DialogsTest, AutomaticLogSkipsTheGameChat) {
    options_set(OPTIONS_AUTO_LOG, 0); // the stored bit 0 turns the feature on
    ASSERT_TRUE(options_get(OPTIONS_AUTO_LOG));
    dialogs_chatbox_add(s_scene->chat, "Bonjour", 0);
    dialogs_chatbox_add(s_scene->game_chat, "Bonjour", 0);
    // Has the scene destroyed now, which frees both chat boxes and so writes the log while the
    // test can still look at it. Setting slot_ to SCENES_NONE keeps TearDown from unregistering it
    // a second time.
    scenes_unregister(slot_);
    slot_ = SCENES_NONE;
    std::vector<std::filesystem::path> files = logs();
    ASSERT_EQ(files.size(), 1u);
    // rfind with position 0 tests for a prefix: the file name starts with the box's name and an
    // underscore. Both boxes were given the same line, so the name is what kept the other from
    // being saved.
    EXPECT_EQ(files[0].filename().string().rfind("Canal_", 0), 0u);
    options_set(OPTIONS_AUTO_LOG, 1);
}

// A character block shows its slot: the empty text, or the character's figures for the login scene or
// the main menu.
TEST_F(DialogsTest, CharacterBlocksShowTheirSlot) {
    pinfos_characters[1].present = 1;
    pinfos_characters[1].name = "Brunehilde";
    pinfos_characters[1].points = 120;
    pinfos_characters[1].money = 3400;
    pinfos_characters[1].won = 7;
    pinfos_characters[1].banned = 1;
    struct Case {
        int32_t slot;
        bool main_menu;
        bool filled;
        // A format whose %s is replaced by the title of level 0 before the comparison. In the main
        // menu the figures also hold the won, lost and drawn counts, which is why the separate
        // results text is expected to be hidden there.
        const char* figures;
    };
    const Case cases[] = {
        {2, false, false, ""},
        {1, false, true, "Niv.  %s\n120 points\nOrins :  3400"},
        {1, true, true, "Niv.  %s\n120 points\nGagn\xE9 :  7\nPerdu :  0\nMatch nul :  0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot * 10 + c.main_menu);
        c_dialogs_charblock block;
        dialogs_charblock_create(block, GROUP, GROUP, c.slot, c.main_menu);
        dialogs_charblock_show(block, true);
        EXPECT_EQ(userinterface_screen_group_shown(block.screen, 2), !c.filled); // "Bloc non utilis\xE9."
        EXPECT_EQ(block.empty.h.visible != 0, !c.filled);
        if (c.filled) {
            EXPECT_EQ(userinterface_label_text(block.figures),
                      utils_format(c.figures, {pinfos_level_title(0)}));
            // 32 characters are the heading, 21, its line break and the ten letters of the name;
            // whatever follows the name is left unchecked.
            EXPECT_EQ(userinterface_label_text(block.who).substr(0, 32), "Personnage secondaire\nBrunehilde");
            EXPECT_EQ(userinterface_label_text(block.state).substr(0, 7), "[BANNI]");
            EXPECT_EQ(block.results.h.visible != 0, !c.main_menu);
        }
        dialogs_charblock_free(block);
    }
}

// A cache folder of avatars for one test: avatar 77 under KEY, an opaque 128x128 pattern.
const std::string AVATAR_KEY = "0123456789ABCDEF0123456789abcdef";
// Points the global avatars_dir at its own folder for as long as it lives, so it must exist before
// a block looks up its avatar. The destructor puts the former folder back before deleting this
// one.
class s_avatar_cache {
  public:
    s_avatar_cache() : saved_(avatars_dir) {
        std::vector<uint8_t> block(AVATAR_BLOCK_SIZE);
        const uint32_t side = AVATAR_SIDE;
        std::memcpy(block.data(), &side, 4);
        std::memcpy(block.data() + 4, &side, 4);
        for (uint32_t y = 0; y < side; y++)
            for (uint32_t x = 0; x < side; x++) {
                // Two four-byte sizes come first, then the rows from the top, four bytes a pixel.
                // The pixel x = 1, y = 0 is at 8 + 4 = 12 and holds 0x40, 2, 0xC0, 0xFF. With a
                // side of 128 neither gradient overflows its byte: they end at 191 and 254.
                uint8_t* p = block.data() + 8 + 4 * (y * side + x); // B, G, R, A
                p[0] = uint8_t(0x40 + y), p[1] = uint8_t(x * 2), p[2] = 0xC0, p[3] = 0xFF;
            }
        // Made large enough for the worst packed size, with the key in the first 32 bytes; the
        // picture is packed straight in behind it and the unused end cut off once its length is
        // known.
        std::vector<uint8_t> file(32 + packager_compress_bound(AVATAR_BLOCK_SIZE));
        std::memcpy(file.data(), AVATAR_KEY.data(), 32);
        uint32_t packed = 0;
        EXPECT_EQ(packager_compress(block.data(), AVATAR_BLOCK_SIZE, file.data() + 32,
                                    uint32_t(file.size() - 32), 3, &packed),
                  PACKAGER_SUCCESS);
        file.resize(32 + packed);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        avatars_dir = dir_.string() + "/";
        std::ofstream(dir_ / "77.ava", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    ~s_avatar_cache() {
        avatars_dir = saved_;
        std::filesystem::remove_all(dir_);
    }

  private:
    std::string saved_;
    // The process number in the name keeps test programs running at the same time from sharing,
    // and deleting, one folder.
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("vlm_charblock_avatars_" + std::to_string(::getpid()));
};

// A filled block shows the character's avatar when the cache holds it under the character's key, and
// the default picture otherwise; an empty slot shows the empty picture whatever the cache holds.
TEST_F(DialogsTest, CharacterBlocksShowTheCachedAvatar) {
    s_avatar_cache cache;
    struct Case {
        const char* name;
        uint8_t present;
        uint32_t number;
        std::string key;
        bool own; // the avatar shows, not the skin's picture
    };
    const Case cases[] = {
        {"cached", 1, 77, AVATAR_KEY, true},
        {"not in the cache", 1, 78, AVATAR_KEY, false},
        {"no avatar", 1, 0, AVATAR_KEY, false},
        {"key changed since", 1, 77, "F" + AVATAR_KEY.substr(1), false},
        {"empty slot", 0, 77, AVATAR_KEY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse one slot, so it is emptied first; the block is created after the new
        // data is in place.
        pinfos_characters[2] = {};
        pinfos_characters[2].present = c.present;
        pinfos_characters[2].name = "Cassandre";
        pinfos_characters[2].avatar_number = c.number;
        pinfos_characters[2].avatar_key = c.key;
        c_dialogs_charblock b;
        dialogs_charblock_create(b, GROUP, GROUP, 2, false);
        dialogs_charblock_show(b, true);
        EXPECT_EQ(b.avatar.image.h.visible != 0, c.own);
        EXPECT_EQ(b.picture.h.visible != 0, !c.own);
        // State 1 is the default picture of a filled slot and 0 that of an empty one. It is
        // checked even when the avatar covers for the picture, which is then hidden but keeps its
        // state.
        EXPECT_EQ(b.picture.state, c.present ? 1 : 0);
        if (c.own) {
            ASSERT_GE(b.avatar.texture, 0);
            EXPECT_EQ(b.avatar.image.h.parts.parts[0].sprite.texture, b.avatar.texture);
        }
        dialogs_charblock_free(b);
        // The block owns its avatar's texture; -1 after the free shows that it has given it up.
        EXPECT_EQ(b.avatar.texture, -1);
    }
}

// The login scene's three blocks (a character with its avatar, one without, an empty slot) under the
// help and status panels.
TEST_F(DialogsTest, CharacterBlocksAndPanelsMatchTheirGolden) {
    s_avatar_cache cache;
    pinfos_characters[0].avatar_number = 77;
    pinfos_characters[0].avatar_key = AVATAR_KEY;
    pinfos_characters[0].points = 1250;
    pinfos_characters[0].money = 3400;
    pinfos_characters[0].won = 12, pinfos_characters[0].lost = 5, pinfos_characters[0].drawn = 1;
    pinfos_characters[0].play_time = 7384;
    pinfos_characters[1].present = 1;
    pinfos_characters[1].name = "Brunehilde";
    pinfos_characters[1].banned = 1;
    pinfos_characters[1].level = 31; // the longest level title
    for (c_dialogs_charblock& b : s_scene->blocks) {
        // The scene created these blocks in SetUp, before the figures above were set, so they are
        // filled again to show them.
        dialogs_charblock_fill(b);
        dialogs_charblock_show(b, true);
    }
    for (int slot : {0, 1}) { // the columns never run into each other
        const c_dialogs_charblock& b = s_scene->blocks[slot];
        EXPECT_LT(b.who.x + userinterface_text_width(UI_FONT_NORMAL, userinterface_label_text(b.who).c_str()),
                  b.figures.x);
        EXPECT_LT(b.figures.x +
                      userinterface_text_width(UI_FONT_NORMAL, userinterface_label_text(b.figures).c_str()),
                  b.results.x);
    }
    dialogs_panel_set_text(s_scene->help, "Choisissez un personnage puis cliquez sur Jouer.");
    dialogs_panel_set_text(s_scene->status, "Connect\xE9");
    dialogs_panel_show(s_scene->help, true);
    dialogs_panel_show(s_scene->status, true);
    harness_mouse_move(20, 20);
    harness_step(4);
    std::string why;
    EXPECT_TRUE(harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/dialogs_charblocks.png", 8,
                                       why, 40))
        << why;
}

// Each row's marks come before its name and never under it: the value mark (value 0) takes 17
// pixels, an access mark 18.
TEST_F(DialogsTest, NamesRowsPlaceTheirMarks) {
    c_dialogs_namesbox& n = s_scene->names;
    dialogs_namesbox_set(n, {0, 1, 2});
    dialogs_namesbox_show(n, true);
    harness_step(2);
    struct Case {
        int32_t row;
        int32_t name_x;
        uint32_t colour;
    };
    // Aldric: value 7, no rights; Brunehilde: value 0, access 1 (star); Cassandre: value 7, access 2,
    // in a game (orange).
    const Case cases[] = {{0, 0, 0xFFFFFF}, {1, 17 + 18, 0xFFFFFF}, {2, 18, 0xF7AF2A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The list holds two parts a row, and the second is the name's text: row 2 is part 5.
        const s_text_record& text = n.list.h.parts.parts[size_t(2 * c.row + 1)].text;
        EXPECT_EQ(int32_t(text.g.x), n.x + c.name_x);
        EXPECT_EQ(int32_t(text.g.y), n.y + 18 * c.row);
        // The top byte is masked off, so just the 24 colour bits are compared.
        EXPECT_EQ(text.g.colour & 0xFFFFFF, c.colour);
        EXPECT_EQ(*text.string, pinfos_names[size_t(c.row)].name);
    }
}

TEST_F(DialogsTest, SavedLogLayout) {
    c_dialogs_chatbox& chat = s_scene->chat;
    dialogs_chatbox_set_character(chat, "Aldric");
    // Put into the pane directly with its time already written, and the date and hour are passed
    // in below, so the expected text does not depend on the clock.
    userinterface_chat_add_text(chat.pane, "[09:05:03] Aldric : bonjour", 0xFFFFFF);
    // The header is a frame 45 characters wide: the values are padded with spaces so that the
    // closing star stays in the last column. Lines end in \r\n, and an empty one separates the
    // frame from the chat.
    const std::string stars(45, '*');
    const std::string expected = stars + "\r\n" + "* Velmora Online - Sauvegarde de chat       *\r\n" +
                                 "* ----------------------------------------- *\r\n" +
                                 "* Date       : 14.07.2008                   *\r\n" +
                                 "* Heure      : 09:05                        *\r\n" +
                                 "* Personnage : Aldric                       *\r\n" + stars + "\r\n\r\n" +
                                 "[09:05:03] Aldric : bonjour\r\n";
    EXPECT_EQ(dialogs_chatbox_log_text(chat, "14.07.2008", "09:05"), expected);
}

} // namespace
