// Widget set: the parts, input regions and owner events of every interactive element kind, the
// layout rules of the composite kinds, and the shared resources, on the real client (headless).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "client/resources/resources.h"
#include "client/ui/animations.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "client/ui/userinterface.h"

namespace {

// Drives the widgets the way a player would and compares what they show and report. Small helpers
// hand mouse and keyboard input to controls_input_handler; frame() then lets the controls act on
// it and steps the animations, and the widgets' callbacks append to event lists that the tests
// compare whole. Looks are read straight from the sprites and texts of each element, without going
// through the screen. The screen tests at the end instead run a scene in the harness and read back
// pixels or events. The fixture must start the harness and activate group G before any element is
// created.
constexpr int G = 50; // the test screen's group, super-group and animation key

struct Event {
    int group, code, value;
    bool operator==(const Event&) const = default;
};
std::vector<Event> s_events;
// Callback of the buttons, the edit box, the scroll bar and the animated image. The list, the menu
// and the grid pass more values and have callbacks of their own below.
void owner(uint8_t group, uint8_t code, intptr_t user) {
    s_events.push_back({group, code, int(user)});
}

void move(int x, int y) {
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_MOVE, x, y);
}
void down(int b = INPUT_BUTTON_LEFT) {
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_DOWN, b, 0);
}
void up(int b = INPUT_BUTTON_LEFT) {
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_UP, b, 0);
}
// Taken as unsigned char, so that bytes above 127 reach the handler as positive codes.
void type(const std::string& text) {
    for (unsigned char c : text)
        controls_input_handler(INPUT_KIND_KEYBOARD, INPUT_CHAR, c, 0);
}
void special(int key) {
    controls_input_handler(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, key, 0);
}
// One frame without drawing. Input is handled before the objects are stepped, so an animation
// started by an input event already makes its first step in the same frame.
void frame() {
    controls_process(G);
    objects_update(G);
    controls_end_frame();
}
// Pointer to (x, y), then a frame: the usual way a hover starts.
void hover(int x, int y) {
    move(x, y);
    frame();
}
// Clicks wherever the pointer already is, so a hover() has to come first. Press and release fall
// in separate frames, so each is handled on its own.
void click() {
    down();
    frame();
    up();
    frame();
}

// Turns the left texture coordinate back into pixels. The factor 512 makes this right for textures
// 512 pixels wide, such as the skin. Vertex 1 is the top-left corner.
float u_of(const s_graphic_sprite& s) {
    return s.vertices[1].u * 512;
}
float v_of(const s_graphic_sprite& s) {
    return s.vertices[1].v * 512;
}
// Top-right minus top-left; the half-pixel shift of the corners cancels out.
float w_of(const s_graphic_sprite& s) {
    return s.vertices[3].x - s.vertices[1].x;
}
float h_of(const s_graphic_sprite& s) {
    return s.vertices[0].y - s.vertices[1].y;
}

class WidgetsTest : public ::testing::Test {
  protected:
    // The order matters: the harness brings up the client, then the group and its super-group are
    // made, joined and activated, and userinterface_set_owner names G for the elements created
    // afterwards, whose create calls take no group. The event list is cleared last, so a test sees
    // just its own events.
    void SetUp() override {
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        controls_create_group(G);
        sgroup_create(G);
        sgroup_add(G, G);
        sgroup_activate(G);
        userinterface_set_owner(G, G, 3);
        graphic_renderer2D_validate(s_graphics.renderer);
        s_events.clear();
    }
    void TearDown() override { harness_stop(); }
};

TEST_F(WidgetsTest, SharedResources) {
    const s_userinterface_resources& r = userinterface_resources();
    EXPECT_GE(r.font_texture_a, 0);
    EXPECT_GE(r.font_texture_b, 0);
    EXPECT_GE(r.skin, 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(r.fonts[i], i) << "fonts take renderer indices 0-3 in order";
    EXPECT_GT(userinterface_text_width(UI_FONT_CHAT, "ii"), 0);
    bool first = r.skin_first;
    // The skin is exchanged under the same texture index, so sprites that already hold the index
    // need no rebuilding.
    userinterface_change_skin(!first);
    EXPECT_EQ(userinterface_resources().skin_first, !first);
    EXPECT_EQ(userinterface_skin(), r.skin) << "the skin changes in place";
}

// Start-up made the screens' super-groups and installed the controls' input handler in the window.
TEST_F(WidgetsTest, StartUpMadeTheScreensSuperGroups) {
    struct Case {
        int group, sgroup;
    } cases[] = {{100, 100}, {200, 200}, {300, 300}, {314, 310},
                 {324, 320}, {335, 330}, {339, 330}, {342, 340}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        layer_push(c.group, 1);
        ASSERT_FALSE(controls_layers().empty());
        EXPECT_EQ(controls_layers().back().sgroup, c.sgroup);
        layer_pop(c.group);
        EXPECT_FALSE(controls_layers().back().alive);
    }
    size_t before = controls_layers().size();
    layer_push(336, 1); // in no super-group
    EXPECT_EQ(controls_layers().size(), before);
    harness_mouse_move(123, 45);
    harness_step(1);
    int32_t x, y;
    controls_mouse_position(x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
}

// The hover sequence of the two button kinds: what each shows and reports as the pointer comes,
// presses, releases on it or away from it, and goes; a disabled button reports nothing.
TEST_F(WidgetsTest, ButtonsHoverPressAndRelease) {
    c_userinterface_imagebutton image;
    c_userinterface_textbutton text;
    // The look functions and header pointers refer to the two buttons above, so the table can be
    // filled before the buttons are created. The image button's look is the skin row it shows, 27
    // pixels apart per state; its disabled look shares the row of the hover look.
    struct Case {
        const char* name;
        s_userinterface_header* h;
        std::function<uint32_t()> look; // the skin row shown, or the text colour
        uint32_t normal, hover, pressed, disabled;
        int x, y;                 // a point on the button
        int outside_x, outside_y; // just off it
    } cases[] = {
        {"image button", &image.h, [&] { return uint32_t(v_of(image.h.parts.parts[0].sprite)); }, 201, 228,
         255, 228, 100, 100, 171, 110},
        // The text's region reaches 3 pixels beyond its top-left corner.
        {"text button", &text.h, [&] { return text.h.parts.parts[0].text.g.colour & 0xFFFFFF; }, 0x111111,
         0x222222, 0x333333, 0x444444, 197, 197, 196, 196},
    };
    // Both buttons exist from the start, but each is shown only during its own case and freed at
    // its end.
    userinterface_imagebutton_create_skin(image, 100, 100, SKIN_BUTTON_OK, owner, 7);
    userinterface_textbutton_create(text, "Jouer", 200, 200, UI_FONT_BOLD, 0x111111, 0x222222, 0x333333,
                                    0x444444, owner, 7);
    EXPECT_EQ(cases[1].look(), 0x444444u) << "a text button starts disabled";
    userinterface_textbutton_set_enabled(text, true);
    struct Step {
        const char* what;
        std::function<void(const Case&)> act;
        // Names the member of Case that holds the expected look, so one list of steps serves both
        // buttons although one shows rows and the other colours.
        uint32_t Case::*shows;
        std::vector<Event> events;
    } steps[] = {
        {"enter", [](const Case& c) { hover(c.x, c.y); }, &Case::hover, {{0, 103, 7}}},
        {"press", [](const Case&) { down(), frame(); }, &Case::pressed, {{0, 105, 7}}},
        {"release on it", [](const Case&) { up(), frame(); }, &Case::hover, {{0, 106, 7}}},
        {"leave", [](const Case& c) { hover(c.outside_x, c.outside_y); }, &Case::normal, {{0, 104, 7}}},
        {"press again",
         [](const Case& c) { hover(c.x, c.y), down(), frame(); },
         &Case::pressed,
         {{0, 103, 7}, {0, 105, 7}}},
        {"release away",
         [](const Case& c) { hover(c.outside_x, c.outside_y), up(), frame(); },
         &Case::normal,
         {{0, 104, 7}}},
    };
    // Each step goes on from the state the last one left, so their order is part of the check.
    // Letting go after leaving gives no release event: only the leave (104) is seen, and the
    // button is back to its normal look.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        userinterface_show(*c.h);
        EXPECT_EQ(c.look(), c.normal);
        for (const Step& st : steps) {
            SCOPED_TRACE(st.what);
            s_events.clear();
            st.act(c);
            EXPECT_EQ(c.look(), c.*st.shows);
            EXPECT_EQ(s_events, st.events);
        }
        // The pointer is put on the button before it is disabled, so the click that follows would
        // count if the button were live. The enter event this raises is cleared first.
        hover(c.x, c.y);
        s_events.clear();
        if (c.h == &image.h)
            userinterface_imagebutton_set_enabled(image, false);
        else
            userinterface_textbutton_set_enabled(text, false);
        EXPECT_EQ(c.look(), c.disabled);
        click();
        EXPECT_TRUE(s_events.empty()) << "a disabled button reports nothing";
        userinterface_free(*c.h);
    }
}

// The order of the events is checked as well as their number. The two letters give one 109 each;
// after them 111 and 114, for the return and tab characters, are each followed by a 109 of their
// own.
TEST_F(WidgetsTest, EditBoxEvents) {
    c_userinterface_editbox e;
    userinterface_editbox_create(e, 100, 100, 230, 24, 213, 48, UI_FONT_NORMAL, 12, false, 0, owner, 5);
    userinterface_show(e.h);
    hover(150, 110);
    // The hover and the click raise mouse events too, which are cleared below so that the list
    // holds keyboard events alone.
    click(); // gives the field the keyboard
    s_events.clear();
    type("ab");
    frame();
    EXPECT_EQ(userinterface_editbox_text(e), "ab");
    EXPECT_EQ(userinterface_editbox_shown(e), "ab\x95") << "caret mark at the caret";
    type("\r\t");
    special(INPUT_KEY_UP);
    // Input is spread over several frames on purpose: characters and special keys must be reported
    // whether they share a frame or not.
    frame();
    special(INPUT_KEY_DOWN);
    type("\x1b\x1b");
    frame();
    std::vector<Event> want = {{0, 109, 5}, {0, 109, 5}, {0, 111, 5}, {0, 109, 5}, {0, 114, 5}, {0, 109, 5},
                               {0, 115, 5}, {0, 112, 5}, {0, 109, 5}, {0, 109, 5}, {0, 113, 5}, {0, 109, 5}};
    EXPECT_EQ(s_events, want);
    userinterface_free(e.h);
}

TEST_F(WidgetsTest, EditBoxDisplay) {
    c_userinterface_editbox e;
    userinterface_editbox_create(e, 0, 0, 80, 24, 213, 48, UI_FONT_NORMAL, 100, true, 10, owner, 0);
    // With masking on, the box shows one star per character and the caret mark after them; the
    // stored text is not what is displayed.
    userinterface_editbox_set_text(e, "abc");
    EXPECT_EQ(userinterface_editbox_shown(e), "***\x95");
    userinterface_free(e.h);

    // The same object is created again after being freed, now unmasked and with a text far too
    // long for 80 pixels.
    userinterface_editbox_create(e, 0, 0, 80, 24, 213, 48, UI_FONT_NORMAL, 100, false, 10, owner, 0);
    userinterface_editbox_set_text(e, "le chevalier noir garde le pont");
    const std::string& shown = userinterface_editbox_shown(e);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '\x95') << "the end of the text, up to the caret";
    // The usable width is the box's 80 less 8 and less the margin of 10, so 62. The text shown
    // must stay below that, yet one more letter must bring it to at least 50, or the box would be
    // cutting off more than it needs to.
    EXPECT_LT(userinterface_text_width(UI_FONT_NORMAL, shown.c_str()), 80 - 8 - 10);
    EXPECT_GE(userinterface_text_width(UI_FONT_NORMAL, ("r" + shown).c_str()), 80 - 8 - 10 - 12);
    // The caret is moved in the control directly, so the box has to be refreshed before its shown
    // text follows.
    controls_set_caret(e.edit, 0);
    userinterface_editbox_refresh(e);
    EXPECT_EQ(userinterface_editbox_shown(e).substr(0, 3), "\x95le")
        << "a caret at the start shows the start";
    userinterface_free(e.h);
}

// The bar is 200 high and starts at y 100. Its buttons take 22 pixels at each end, so the thumb
// moves between 122 and 258; at 258 its 20 pixels end at 278, where the down button begins. Half
// way is 122 + 136 / 2 = 190.
TEST_F(WidgetsTest, ScrollBar) {
    c_userinterface_scrollbar bar;
    userinterface_scrollbar_create(bar, 300, 100, 200, owner, 9);
    userinterface_show(bar.h);
    EXPECT_EQ(userinterface_scrollbar_thumb_y(bar), 122);
    userinterface_scrollbar_set(bar, 1.0);
    EXPECT_EQ(userinterface_scrollbar_thumb_y(bar), 258) << "down to the down button";
    userinterface_scrollbar_set(bar, 0.5);
    EXPECT_EQ(userinterface_scrollbar_thumb_y(bar), 190);
    // The two buttons report 117 and 118 but leave the position alone; the owner decides what to
    // do. That is why the track press below still starts from 0.5 and arrives at 0.7.
    hover(305, 105); // the up button, 20x22 at the top
    click();
    hover(305, 290); // the down button, 20x22 at the bottom
    click();
    // Track: a press below the thumb moves the position by 0.2.
    hover(305, 270);
    down();
    frame();
    EXPECT_DOUBLE_EQ(bar.position, 0.7);
    up();
    frame();
    std::vector<Event> want = {{0, 117, 9}, {0, 118, 9}, {0, 119, 9}};
    EXPECT_EQ(s_events, want);
    // Thumb drag: follows the pointer within the track.
    s_events.clear();
    // The thumb's place is asked for rather than worked out, since position 0.7 does not fall on a
    // whole pixel.
    int thumb = userinterface_scrollbar_thumb_y(bar);
    hover(305, thumb + 5);
    down();
    frame();
    EXPECT_TRUE(bar.dragging);
    // No frame() follows the move: the drag is followed while the bar is drawn. The pointer is
    // above the track, so the position stops at 0 instead of going negative, and a single 119
    // reports the change.
    move(305, 110); // above the track: held at the top
    userinterface_draw(bar.h);
    EXPECT_DOUBLE_EQ(bar.position, 0.0);
    EXPECT_EQ(s_events, (std::vector<Event>{{0, 119, 9}}));
    userinterface_free(bar.h);
}

// Chat lines from a text: the pane is as wide as `fit` plus the wrap margin, so `fit` is the widest
// line that a refill keeps. Runs of blanks between words stay as typed; blanks at a line's ends go.
TEST_F(WidgetsTest, ChatWrapKeepsRunsOfBlanks) {
    // Widths are measured in the chat font, so the cases hold whatever the width of its letters.
    // `fit` plus this margin gives the width passed to the wrap.
    const int32_t margin = userinterface_text_width(UI_FONT_CHAT, "ii");
    // Far wider than any pane used here. It must come out whole on a line of its own, with the
    // words before and after it on other lines.
    const std::string long_word(40, 'W');
    struct Case {
        std::string text, fit;
        std::vector<std::string> lines;
    } cases[] = {
        {"  a   b  ", "a   b   wwwwww", {"a   b"}},            // fits: trimmed, the inner run kept
        {"un  deux trois", "un  deux", {"un  deux", "trois"}}, // a run inside a line
        {"a  b  c  d  e", "a  b  c", {"a  b  c", "d  e"}},     // the run at the break goes with it
        {"aaaa    bbbb", "aaaa", {"aaaa", "bbbb"}},            // a break inside a run: no blank line
        {"court mot " + long_word + " fin", "court mot", {"court mot", long_word, "fin"}},
        {long_word, "WW", {long_word}}, // a word wider than the pane keeps its own line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t width = userinterface_text_width(UI_FONT_CHAT, c.fit.c_str()) + margin;
        EXPECT_EQ(userinterface_chat_wrap(c.text, width, margin), c.lines);
    }
    // The pane stores each line with the message's colour.
    c_userinterface_chat pane;
    // Wide enough for "un  deux" and no more, so the message takes two lines. Two of ten rows need
    // no scrolling, hence the false returned below.
    userinterface_chat_create(pane, 10, 10, userinterface_text_width(UI_FONT_CHAT, "un  deux") + margin, 150,
                              10);
    EXPECT_FALSE(userinterface_chat_add_text(pane, "un  deux trois", 0x66AAFF));
    ASSERT_EQ(pane.lines.size(), 2u);
    EXPECT_EQ(pane.lines[0].text, "un  deux");
    EXPECT_EQ(pane.lines[1].colour, 0x66AAFFu);
    userinterface_free(pane.h);
}

// Twelve lines in ten rows leave the first visible line between 0 and 2, and a position is that
// line divided by 2. So one line up from the bottom gives 0.5, and the ends are held at 0 and 1.
TEST_F(WidgetsTest, ChatPaneScrolls) {
    c_userinterface_chat c;
    userinterface_chat_create(c, 10, 10, 200, 150, 10);
    userinterface_show(c.h);
    // 12 lines in a 10-line pane.
    for (int i = 0; i < 10; i++)
        EXPECT_FALSE(userinterface_chat_add_text(c, "ligne", 0));
    // With nothing to scroll the position is 0, so the range of zero lines must not be divided by.
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_down(c), 0.0) << "exactly 10 lines do not scroll";
    // True tells the caller that the pane now scrolls: the 11th line is the first that does not
    // fit.
    EXPECT_TRUE(userinterface_chat_add_text(c, "ligne", 0));
    EXPECT_TRUE(userinterface_chat_add_text(c, "ligne", 0));
    EXPECT_EQ(c.view.first, 2) << "newest line at the bottom";
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_up(c), 0.5);
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_up(c), 0.0);
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_up(c), 0.0);
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_down(c), 0.5);
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_down(c), 1.0);
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_down(c), 1.0);
    // The wanted line is the position times 2, rounded, and the value returned belongs to the line
    // reached, not to the position asked for.
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_to(c, 0.25), 0.0) << "0.5 lines rounds to the even 0";
    EXPECT_DOUBLE_EQ(userinterface_chat_scroll_to(c, 0.75), 1.0) << "1.5 lines rounds to the even 2";

    // The stamp and the colours of the kinds.
    userinterface_chat_add(c, "salut", 3);
    const std::string& t = c.lines.back().text;
    EXPECT_EQ(t.size(), std::string("[hh:mm:ss] salut").size());
    EXPECT_EQ(t[0], '[');
    EXPECT_EQ(t[3], ':');
    EXPECT_EQ(c.lines.back().colour, 0xFFFF00u);
    // Indexed by message kind; entry 3 is the yellow that the line added above must carry.
    uint32_t colours[] = {0xFFFFFF, 0xFF3333, 0x00EE00, 0xFFFF00, 0x66AAFF,
                          0xF7AF2A, 0xFF91FF, 0xBBBBBB, 0xF7AF2A, 0xFFFFFF};
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(userinterface_chat_colour(uint8_t(k)), colours[k]) << k;
    userinterface_free(c.h);
}

struct ListEvent {
    int code, row, item;
    bool operator==(const ListEvent&) const = default;
};
std::vector<ListEvent> s_list_events;
// The list passes the row's sprite and texts as well, for owners that draw the rows. Here only the
// code, the row and the item are kept.
void list_owner(uint8_t, uint8_t code, int32_t row, intptr_t, s_graphic_sprite*, s_text_record*, int32_t,
                int32_t item) {
    s_list_events.push_back({code, row, item});
}

// Rows are 18 pixels high and start 2 below the list's top: row 1 covers y 120 to 137 and row 3
// starts at 156. The values 40 and 41 are the owner's own numbers and come back in the events,
// while the selection is the item's index in the list.
TEST_F(WidgetsTest, ListRowsAndEvents) {
    s_list_events.clear();
    c_userinterface_list l;
    userinterface_list_create(l, 100, 100, 150, 5, 0xFFCC00, list_owner, 0);
    userinterface_show(l.h);
    EXPECT_FALSE(userinterface_list_add(l, 40));
    EXPECT_FALSE(userinterface_list_add(l, 41));
    hover(120, 159); // row 3, empty
    click();
    EXPECT_TRUE(s_list_events.empty()) << "empty rows raise no events";
    hover(96, 123); // row 1, in the 5 pixels left of the list
    click();
    std::vector<ListEvent> want = {{103, 1, 41}, {105, 1, 41}, {106, 1, 41}};
    EXPECT_EQ(s_list_events, want);
    EXPECT_EQ(userinterface_list_selected_item(l), 1);
    // Part 10 is the highlight of the selected row: a plain rectangle without texture (-1) in the
    // colour given at creation, with alpha 0x55.
    const s_graphic_sprite& hl = l.h.parts.parts[10].sprite;
    EXPECT_FLOAT_EQ(sprite_y(hl), 120) << "on row 1, 18 pixels a row, 2 down";
    EXPECT_EQ(hl.vertices[0].colour, 0x55FFCC00u);
    EXPECT_EQ(hl.texture, -1);
    // Leaving the selected row drops the hover, keeps the selection.
    hover(400, 400);
    // Hover and selection are separate states: leaving the list resets the first to -1 and does
    // not touch the second.
    EXPECT_EQ(l.hovered, -1);
    EXPECT_EQ(l.selected, 1);
    // Owner-drawn rows: one draw event per row that holds an item.
    s_list_events.clear();
    // Drawing has to happen between begin and end. The draw events (120) are raised from inside
    // userinterface_draw, and the three empty rows raise none.
    graphic_renderer2D_render_begin(s_graphics.renderer);
    userinterface_draw(l.h);
    graphic_renderer2D_render_end(s_graphics.renderer);
    EXPECT_EQ(s_list_events, (std::vector<ListEvent>{{120, 0, 40}, {120, 1, 41}}));
    // Scrolling over 8 items in 5 rows.
    for (int i = 0; i < 6; i++)
        userinterface_list_add(l, 50 + i);
    // Eight items in five rows leave three places to scroll. The first step down gives 1/3, which
    // also shows that adding items left the list at its top, unlike the chat pane, which follows
    // its newest line.
    EXPECT_DOUBLE_EQ(userinterface_list_scroll_down(l), 1.0 / 3);
    EXPECT_DOUBLE_EQ(userinterface_list_scroll_to(l, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(userinterface_list_scroll_down(l), 1.0);
    EXPECT_DOUBLE_EQ(userinterface_list_scroll_up(l), 2.0 / 3);
    // Clearing resets the view and the selection too; otherwise both could point at items that are
    // gone.
    userinterface_list_clear(l);
    EXPECT_EQ(l.view.first, 0);
    EXPECT_EQ(l.selected, -1);
    EXPECT_DOUBLE_EQ(userinterface_list_scroll_down(l), 0.0);
    userinterface_free(l.h);
}

struct MenuEvent {
    int code, position, user;
    bool operator==(const MenuEvent&) const = default;
};
std::vector<MenuEvent> s_menu_events;
// `position` is the item's number in the order of adding. Hidden items keep theirs.
void menu_owner(uint8_t, uint8_t code, int32_t position, intptr_t user) {
    s_menu_events.push_back({code, position, int(user)});
}

// Item 1 is hidden, so item 2 moves up into the second place at y 100 + 25, yet its events still
// carry the number 2. The menu's size counts the visible items alone: the long second text does
// not widen it, and the width is that of "Cartes" plus 20.
TEST_F(WidgetsTest, MenuLayoutSizeAndEvents) {
    s_menu_events.clear();
    c_userinterface_menu m;
    userinterface_menu_create(m, 100, 100, 3, 25, 3, menu_owner, 8);
    userinterface_show(m.h);
    EXPECT_EQ(userinterface_menu_add(m, "Cartes", UI_FONT_NORMAL, 1, 2, 3, 4), 0);
    EXPECT_EQ(userinterface_menu_add(m, "Discuter longuement", UI_FONT_NORMAL, 1, 2, 3, 4), 1);
    EXPECT_EQ(
        userinterface_menu_add(m, "Infos", UI_FONT_NORMAL, 1, 2, 3, 4, userinterface_skin(), 512, 352, 1), 2);
    EXPECT_EQ(userinterface_menu_add(m, "Trop", UI_FONT_NORMAL, 1, 2, 3, 4), -1) << "every slot taken";
    userinterface_menu_show_item(m, 1, false);
    int w, h;
    userinterface_menu_size(m, w, h);
    EXPECT_EQ(h, 40) << "three items, one invisible";
    EXPECT_EQ(w, userinterface_text_width(UI_FONT_NORMAL, "Cartes") + 20);
    graphic_renderer2D_render_begin(s_graphics.renderer);
    userinterface_draw(m.h);
    graphic_renderer2D_render_end(s_graphics.renderer);
    // The text starts 20 pixels to the right of the menu's edge to leave room for the 18-pixel
    // icon.
    EXPECT_EQ(m.items[2].button.x, 120) << "second visible item, with its icon";
    EXPECT_EQ(m.items[2].button.y, 125);
    EXPECT_FLOAT_EQ(sprite_y(m.items[2].icon), 126);
    EXPECT_FLOAT_EQ(w_of(m.items[2].icon), 18);
    hover(122, 127);
    click();
    std::vector<MenuEvent> want = {{103, 2, 8}, {105, 2, 8}, {106, 2, 8}};
    EXPECT_EQ(s_menu_events, want);
    s_menu_events.clear();
    // Item 0 is disabled while the pointer is on item 2. Moving to item 0 and clicking it must
    // therefore give the leave of item 2 and nothing from item 0.
    userinterface_menu_enable_item(m, 0, false);
    hover(102, 102);
    click();
    EXPECT_EQ(s_menu_events, (std::vector<MenuEvent>{{104, 2, 8}})) << "only item 2's leave";
    userinterface_free(m.h);
}

struct GridEvent {
    int code, cell, count;
    bool operator==(const GridEvent&) const = default;
};
std::vector<GridEvent> s_grid_events;
// `count` is the number of copies in the cell at the time of the event, so the owner need not look
// it up.
void grid_owner(uint8_t, uint8_t code, int32_t cell, intptr_t, int32_t count) {
    s_grid_events.push_back({code, cell, count});
}

// Cells are numbered from 1 but stored from 0, and run down the columns: ten to a column, 30
// pixels apart both ways. So cell 10 is at y 20 + 9 * 30 = 290 and cell 11 starts the second
// column at x 40.
TEST_F(WidgetsTest, CardGridCellsCountsAndEvents) {
    s_grid_events.clear();
    c_userinterface_cardsgrid g;
    userinterface_cardsgrid_create(g, 10, 20, grid_owner, 0);
    userinterface_show(g.h);
    EXPECT_FLOAT_EQ(sprite_x(g.cells[10].sprite), 40) << "cell 11";
    EXPECT_FLOAT_EQ(sprite_y(g.cells[10].sprite), 20);
    EXPECT_FLOAT_EQ(sprite_x(g.cells[9].sprite), 10) << "cell 10";
    EXPECT_FLOAT_EQ(sprite_y(g.cells[9].sprite), 290);
    // Cells 1-4 are the top of the first column, at y 20, 50, 80, 110; digits sit 16 below a cell's top.
    struct Case {
        int cell, copies;
        std::vector<int> digits, xs;
        float y;
    } cases[] = {{1, 1, {}, {}, 0},
                 {2, 7, {7}, {28}, 66},
                 {3, 12, {1, 2}, {21, 28}, 96},
                 {4, 250, {2, 5, 0}, {12, 21, 28}, 126}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        for (int i = 0; i < c.copies; i++)
            userinterface_cardsgrid_add_copy(g, c.cell, 1);
        const s_userinterface_gridcell& cell = g.cells[size_t(c.cell - 1)];
        ASSERT_EQ(cell.digit_count, c.digits.size());
        for (size_t i = 0; i < c.digits.size(); i++) {
            // The digits lie side by side in the skin from u 257, 9 pixels apiece, so a 7 is found
            // at 257 + 63 = 320.
            EXPECT_FLOAT_EQ(u_of(cell.digits[i]), float(257 + 9 * c.digits[i]));
            EXPECT_FLOAT_EQ(v_of(cell.digits[i]), 401);
            EXPECT_FLOAT_EQ(sprite_x(cell.digits[i]), float(c.xs[i]));
            EXPECT_FLOAT_EQ(sprite_y(cell.digits[i]), c.y);
        }
    }
    // Every copy counts in the total, while a kind of card counts once however many copies it has:
    // four cells hold cards.
    EXPECT_EQ(g.total_copies, 1 + 7 + 12 + 250);
    EXPECT_EQ(g.types_owned, 4);
    hover(15, 85); // cell 3
    down();
    frame();
    up();
    frame();
    // The right button has its own pair of codes, 107 and 108, and needs no new hover.
    down(INPUT_BUTTON_RIGHT);
    frame();
    up(INPUT_BUTTON_RIGHT);
    frame();
    std::vector<GridEvent> want = {{103, 3, 12}, {105, 3, 12}, {106, 3, 12}, {107, 3, 12}, {108, 3, 12}};
    EXPECT_EQ(s_grid_events, want);
    EXPECT_FLOAT_EQ(sprite_y(g.h.parts.parts[0].sprite), 80) << "hover frame on the cell";
    EXPECT_TRUE(object_running(g.blink));
    userinterface_free(g.h);
}

// The full width is 210 for style 0 and 112 for styles 1 and 2, and fractions of a pixel are
// dropped: 1 of 4 is 52.5 and gives 52, 1 of 3 is 37.3 and gives 37. A total of 0 is full if
// anything was done and empty if nothing was; a negative amount is empty. Style 2 uses another
// part of the skin (448) once it is full.
TEST_F(WidgetsTest, GaugeFillWidths) {
    struct Case {
        int style;
        double done, total;
        int width;
        float fill_u;
    } cases[] = {
        {0, 3, 5, 126, 440}, {0, 1, 4, 52, 440},  {0, 0, 0, 0, 440},  {1, 1, 3, 37, 444},
        {1, 5, 0, 112, 444}, {2, 7, 7, 112, 448}, {2, 6, 7, 96, 440}, {0, -1, 2, 0, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.done << "/" << c.total);
        c_userinterface_gauge gauge;
        userinterface_gauge_create(gauge, 10, 10, uint8_t(c.style));
        userinterface_gauge_set(gauge, c.done, c.total);
        EXPECT_EQ(userinterface_gauge_fill_width(gauge), c.width);
        const s_graphic_sprite& fill = gauge.h.parts.parts[1].sprite;
        EXPECT_FLOAT_EQ(w_of(fill), float(c.width));
        EXPECT_FLOAT_EQ(u_of(fill), c.fill_u);
        EXPECT_FLOAT_EQ(sprite_x(fill), 18);
        EXPECT_FLOAT_EQ(sprite_y(fill), 14);
        userinterface_free(gauge.h);
    }
}

// The pieces come in a fixed order, on which the indices below depend: the sides, then top, bottom
// and fill for each column, then the corners. Piece 7 is thus the fill of the second column and
// piece 11 the last corner, at 10 + 146 - 23 = 133 and 20 + 100 - 23 = 97.
TEST_F(WidgetsTest, WindowFrameTiling) {
    c_userinterface_frame f;
    // Titled window, b = 23: a 146 x 100 panel has middle bands of 100 columns (68 + 32) and 54 rows.
    userinterface_frame_create(f, UI_FRAME_TITLED, 10, 20, 146, 100, "Titre");
    // 1 row: left, right, 2 x (top, bottom, fill) = 8, plus 4 corners.
    ASSERT_EQ(f.pieces.size(), 12u);
    EXPECT_FLOAT_EQ(w_of(f.pieces[7]), 32) << "the last column is shortened";
    EXPECT_FLOAT_EQ(h_of(f.pieces[7]), 54);
    EXPECT_FLOAT_EQ(u_of(f.pieces[7]), 53) << "a shortened tile shows its region from the corner";
    EXPECT_FLOAT_EQ(sprite_x(f.pieces[11]), 133) << "the bottom-right corner";
    EXPECT_FLOAT_EQ(sprite_y(f.pieces[11]), 97);
    EXPECT_EQ(f.pieces[0].vertices[0].colour, 0x00FFFFFFu) << "alpha 0 at creation";
    EXPECT_FLOAT_EQ(f.h.parts.parts[0].text.g.x, 23);
    EXPECT_FLOAT_EQ(f.h.parts.parts[0].text.g.y, 12);
    // A frame is created fully transparent, so it needs a fade to be seen. Two steps of 100 take
    // it to 200, and every piece has to follow.
    userinterface_frame_fade(f, true, 0, 200, 100);
    objects_update(G);
    objects_update(G);
    EXPECT_EQ(f.pieces[3].vertices[0].colour >> 24, 200u);
    // Mode 3 keeps the right and bottom edges: 156 - 100 = 56 and 120 - 60 = 60.
    userinterface_frame_resize(f, false, 100, 60, 3);
    EXPECT_EQ(f.x, 56);
    EXPECT_EQ(f.y, 60);
    userinterface_free(f.h);

    // Bubble extras: the tab when wide enough, the tail only where it fits.
    struct Case {
        int width, tail_look, offset;
        size_t extras;
    } cases[] = {{60, 0, 10, 2}, {54, 0, 10, 1}, {54, 1, 20, 0}, {100, 2, 70, 1}, {100, 5, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        userinterface_frame_create(f, UI_FRAME_BUBBLE, 0, 0, c.width, 40);
        userinterface_frame_set_tail(f, c.tail_look, c.offset);
        size_t with_extras = f.pieces.size();
        // The frame is tiled again without tab and tail, and the difference in pieces is the
        // number of extras. This spares the test from knowing how many pieces the plain tiling
        // needs.
        f.look = UI_FRAME_PANEL; // the same tiling without extras
        userinterface_frame_set_tail(f, -1, 0);
        EXPECT_EQ(with_extras - f.pieces.size(), c.extras);
        userinterface_free(f.h);
    }
    // Panel without its body: the title bar only.
    userinterface_frame_create(f, UI_FRAME_PANEL, 0, 10, 104, 50, "Panneau", false, true);
    ASSERT_EQ(f.pieces.size(), 2u + 1u);
    EXPECT_FLOAT_EQ(sprite_y(f.pieces[0]), 6);
    EXPECT_FLOAT_EQ(h_of(f.pieces[0]), 12);
    EXPECT_FLOAT_EQ(f.h.parts.parts[0].text.g.y, 0);
    userinterface_free(f.h);
}

TEST_F(WidgetsTest, AnimatedImagePlaysOutOnce) {
    int slot = animation_load(7, 1001);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(animation_load(7, 1001), slot) << "loaded once";
    s_animation_header h{};
    ASSERT_TRUE(animation_header(slot, h));
    EXPECT_EQ(h.width, 70);
    EXPECT_EQ(h.height, 45);
    c_userinterface_animimage a;
    userinterface_animimage_create(a, 1001, 0, 0, 70, 45, userinterface_skin(), 2, 1, false, owner, 4);
    userinterface_show(a.h);
    graphic_renderer2D_render_begin(s_graphics.renderer);
    int draws = 0;
    // The picture advances by being drawn, not by objects_update. Each frame is shown for two
    // draws, hence 2 * frame_count. The limit of 100 keeps the loop from hanging if the end is not
    // reached.
    while (a.playing && draws < 100)
        userinterface_draw(a.h), draws++;
    graphic_renderer2D_render_end(s_graphics.renderer);
    EXPECT_EQ(draws, 2 * h.frame_count);
    EXPECT_EQ(a.frame, h.frame_count - 1) << "stops on its last frame";
    EXPECT_EQ(s_events, (std::vector<Event>{{5, 102, 4}}));
    // A restart needs no new element: it goes back to frame 0 and plays again.
    userinterface_animimage_restart(a);
    EXPECT_EQ(a.frame, 0);
    EXPECT_TRUE(a.playing);
    userinterface_free(a.h);
}

// The nine animations of entries 7-15: their identifiers, and every frame lying on drawn art of
// the texture that shows it (the skin, or game sheet 1 for the board effects).
TEST_F(WidgetsTest, AnimationEntriesPointAtDrawnFrames) {
    for (int32_t id = 1001; id <= 1009; id++) {
        SCOPED_TRACE(id);
        // Identifier 1001 is in entry 7 and so on up to 1009 in entry 15, so the entry is the
        // identifier less 994.
        int32_t slot = animation_load(id - 994, id);
        ASSERT_GE(slot, 0);
        s_animation_header h{};
        ASSERT_TRUE(animation_header(slot, h));
        EXPECT_EQ(h.id, id);
        ASSERT_GE(h.frame_count, 2);
        bool board = id == 1007 || id == 1009;
        // Skin animations are checked on both skins, because the same frame coordinates must work
        // after the skin is exchanged. The two board effects have one texture.
        for (int32_t tex : board ? std::vector<int32_t>{27} : std::vector<int32_t>{3, 4}) {
            packager_memory mem{};
            ASSERT_TRUE(resources_read_entry(resources_texture_entry(tex), mem));
            const uint8_t* px = static_cast<const uint8_t*>(mem.data);
            // The entry starts with the texture's width. The offsets computed below assume rows of
            // 512 pixels, so any other width has to stop the test here.
            ASSERT_EQ(*reinterpret_cast<const uint32_t*>(px), 512u);
            for (int32_t n = 0; n < h.frame_count; n++) {
                s_animation_frame f{};
                ASSERT_TRUE(animation_frame(slot, n, f));
                // Checked before the pixels are read: a frame reaching over the edge would make
                // the loop below read outside the texture.
                ASSERT_LE(f.u + h.width, 512);
                ASSERT_LE(f.v + h.height, 512);
                // Counts clearly visible pixels. The pixels follow 8 bytes of head, 4 bytes each,
                // with alpha as the last byte; above 64 counts as drawn. A frame that points at an
                // empty area stays near 0.
                int opaque = 0;
                for (int32_t y = f.v; y < f.v + h.height; y++)
                    for (int32_t x = f.u; x < f.u + h.width; x++)
                        opaque += px[8 + 4 * (size_t(y) * 512 + size_t(x)) + 3] > 64;
                EXPECT_GT(opaque, 12) << "frame " << n << " on texture " << tex;
            }
            packager_free_in_memory(&mem);
        }
        // Freed by identifier, while the header is looked up by slot; the slot must no longer
        // answer afterwards.
        animation_free(id);
        EXPECT_FALSE(animation_header(slot, h));
    }
}

// The separator is a 3-pixel end followed by a line for the rest, so 100 wide gives 97 starting at
// x 13. The three-state picture holds all three pictures as parts, 102 pixels apart in the skin,
// and draws one of them.
TEST_F(WidgetsTest, SimpleKinds) {
    c_userinterface_separator sep;
    userinterface_separator_create(sep, 10, 20, 100);
    EXPECT_FLOAT_EQ(w_of(sep.h.parts.parts[0].sprite), 3);
    EXPECT_FLOAT_EQ(u_of(sep.h.parts.parts[1].sprite), 48);
    EXPECT_FLOAT_EQ(w_of(sep.h.parts.parts[1].sprite), 97);
    EXPECT_FLOAT_EQ(sprite_x(sep.h.parts.parts[1].sprite), 13);
    c_userinterface_tristate t;
    userinterface_tristate_create(t, 0, 0);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(u_of(t.h.parts.parts[size_t(i)].sprite), float(185 + 102 * i));
    c_userinterface_backdrop b;
    userinterface_backdrop_create(b, 5, 6);
    EXPECT_FLOAT_EQ(sprite_x(b.h.parts.parts[1].sprite), 500);
    EXPECT_FLOAT_EQ(w_of(b.h.parts.parts[1].sprite), 140);
    EXPECT_EQ(b.h.parts.parts[1].sprite.texture, 6);
    c_userinterface_label l;
    userinterface_label_create(l, 4, 5, 100, 14, UI_FONT_SMALL);
    EXPECT_EQ(userinterface_label_text(l), "TEXT");
    c_userinterface_simplelayerset set;
    userinterface_layerset_create(set);
    userinterface_layerset_add(set, 0, 0, 18, 18, userinterface_skin(), 352, 1);
    userinterface_layerset_add(set, 20, 0, 18, 18, userinterface_skin(), 370, 1);
    // Through a screen: each kind draws what it shows (a three-state picture one of its three).
    s_userinterface_screen screen;
    userinterface_screen_init(screen);
    // The screen works on the elements themselves, not on copies, so these locals must live until
    // userinterface_screen_free.
    for (s_userinterface_header* h : {&sep.h, &t.h, &b.h, &l.h, &set.h})
        userinterface_screen_add(screen, *h);
    // Counts the sprites and texts pushed by one drawing of the screen, read while the frame is
    // still open.
    auto pushed = [&] {
        graphic_renderer2D_render_begin(s_graphics.renderer);
        userinterface_screen_draw(screen);
        std::pair<int, int> n = {graphic_renderer2D_get_pushsprcount(s_graphics.renderer),
                                 graphic_renderer2D_get_pushtxtcount(s_graphics.renderer)};
        graphic_renderer2D_render_end(s_graphics.renderer);
        return n;
    };
    EXPECT_EQ(pushed(), std::make_pair(0, 0));
    userinterface_screen_show(screen);
    // Showing the screen reaches the layer set, which must pass it on to the images it holds.
    EXPECT_TRUE(set.images[1]->h.visible);
    // Two sprites from the separator, one from the three-state picture, two from the backdrop and
    // two from the layer set; the label adds the one text.
    EXPECT_EQ(pushed(), std::make_pair(2 + 1 + 2 + 2, 1));
    userinterface_screen_hide(screen);
    EXPECT_EQ(pushed(), std::make_pair(0, 0));
    userinterface_screen_free(screen);
}

// [SECTION] Screens

// A scene that shows one screen, so that the frame read back is what the screen drew.
s_userinterface_screen s_screen;
// The harness runs this scene as it would one of the client's. Updating calls frame(), so input
// and animations go on while the screen is shown. The screen is reached through s_screen because
// the procedure gets nothing but the message.
void screen_scene(uint8_t message) {
    if (message == SCENE_ENTER) graphic_renderer2D_validate(s_graphics.renderer);
    if (message == SCENE_UPDATE) frame();
    if (message != SCENE_DRAW) return;
    graphic_renderer2D_render_begin(s_graphics.renderer);
    userinterface_screen_draw(s_screen);
    graphic_renderer2D_render_end(s_graphics.renderer);
}

// A plain square without texture (-1). Full colours make it possible to tell from one pixel which
// square lies on top.
void square(c_userinterface_image& e, int x, int y, uint32_t rgb) {
    userinterface_image_create(e, x, y, 100, 100, -1, 0, 0);
    sprite_set_rgb(e.h.parts.parts[0].sprite, rgb);
}

c_userinterface_image s_drawn; // drawn by the screen's own drawing proc
// Pushes the sprite directly, past the element's own visibility. s_drawn is not an element of the
// screen, so the test has to free it itself.
void draw_own(intptr_t) {
    graphic_renderer2D_push_sprite(s_graphics.renderer, &s_drawn.h.parts.parts[0].sprite);
}

// Elements and the screen's own drawing come out in the order they were added, each with its group.
TEST_F(WidgetsTest, ScreenDrawsInOrderByGroup) {
    c_userinterface_image red, blue;
    userinterface_screen_init(s_screen);
    square(red, 100, 100, 0xFF0000);
    userinterface_screen_add(s_screen, red.h);
    square(s_drawn, 150, 150, 0x00FF00);
    userinterface_screen_add_drawing(s_screen, draw_own, 0);
    square(blue, 200, 200, 0x0000FF);
    userinterface_screen_add(s_screen, blue.h, 1);
    scenes_switch(scenes_register(screen_scene), true);
    // The alpha byte is masked off, so only the colour that ended up on top is compared.
    auto at = [](int x, int y) { return harness_read_frame().at(x, y) & 0xFFFFFF; };
    struct Step {
        const char* what;
        std::function<void()> act;
        uint32_t at_120, at_175, at_225; // red alone, red under green, green under blue
    } steps[] = {
        {"hidden screen", [] {}, 0, 0, 0},
        {"shown, group 1 hidden", [] { userinterface_screen_show(s_screen); }, 0xFF0000, 0x00FF00, 0x00FF00},
        {"group 1 shown", [] { userinterface_screen_show_group(s_screen, 1, true); }, 0xFF0000, 0x00FF00,
         0x0000FF},
        {"screen hidden", [] { userinterface_screen_hide(s_screen); }, 0, 0, 0},
        {"shown again: the group stays shown", [] { userinterface_screen_show(s_screen); }, 0xFF0000,
         0x00FF00, 0x0000FF},
    };
    // The steps build on one another. The last one shows that a group's own state outlives hiding
    // the screen: group 1 is back without being shown again.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.act();
        harness_step(1);
        EXPECT_EQ(at(120, 120), st.at_120);
        EXPECT_EQ(at(175, 175), st.at_175);
        EXPECT_EQ(at(225, 225), st.at_225);
    }
    EXPECT_TRUE(red.h.visible);
    userinterface_screen_free(s_screen);
    EXPECT_TRUE(s_screen.elements.empty());
    EXPECT_TRUE(red.h.parts.parts.empty()) << "freed with the screen";
    userinterface_free(s_drawn.h);
}

// A group's input regions come and go with it; freeing the screen frees its elements' controls.
TEST_F(WidgetsTest, ScreenGroupsCarryTheirInput) {
    c_userinterface_imagebutton always, dialog;
    userinterface_screen_init(s_screen);
    userinterface_imagebutton_create_skin(always, 10, 10, SKIN_BUTTON_OK, owner, 1);
    userinterface_screen_add(s_screen, always.h);
    userinterface_imagebutton_create_skin(dialog, 100, 10, SKIN_BUTTON_OK, owner, 2);
    userinterface_screen_add(s_screen, dialog.h, 3);
    userinterface_screen_show(s_screen);
    EXPECT_FALSE(userinterface_screen_group_shown(s_screen, 3));
    hover(20, 20);
    hover(110, 20);
    EXPECT_EQ(s_events, (std::vector<Event>{{0, 103, 1}, {0, 104, 1}}))
        << "the hidden group's button is dead";
    s_events.clear();
    userinterface_screen_show_group(s_screen, 3, true);
    hover(111, 21);
    EXPECT_EQ(s_events, (std::vector<Event>{{0, 103, 2}}));
    userinterface_screen_show_group(s_screen, 3, false);
    EXPECT_FALSE(dialog.h.visible);
    s_events.clear();
    // The pointer goes away and comes back, so a button still live would have to report a new
    // enter.
    hover(200, 200);
    hover(110, 20);
    EXPECT_TRUE(s_events.empty()) << "hidden again";
    // Added to a shown screen: shown at once.
    c_userinterface_label late;
    userinterface_label_create(late, 0, 0, 50, 14, UI_FONT_SMALL);
    userinterface_screen_add(s_screen, late.h);
    EXPECT_TRUE(late.h.visible);
    // The reference is copied before the screen is freed, so that the control's slot can still be
    // looked up afterwards and found unused.
    s_control_ref ref = always.control;
    userinterface_screen_free(s_screen);
    EXPECT_FALSE(controls_get(ref)->used);
}

} // namespace
