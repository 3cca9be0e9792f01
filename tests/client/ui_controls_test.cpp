// Controls: hover, press, release and click; disabled controls; layers blocking lower layers;
// focus over the three keyboard targets; edit fields (maximum length, commands, paste); wheel
// areas; the click-outside area; the window drag by the background.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "client/core/form.h"
#include "client/ui/controls.h"

namespace {

// Drives the controls with made-up mouse and keyboard input and checks which callbacks come back.
// The helpers feed controls_input_handler, and the controls act on that input when frame()
// processes group G. Each control is created with record as its procedure, which appends an Event
// to s_events, and the tests compare that list with the expected one. The user number tells the
// controls apart. s_events and s_result are shared by all tests, so the fixture resets them, and
// the tests clear the list again before the part they measure.
struct Event {
    int user, kind, code, param;
    bool operator==(const Event&) const = default;
};
std::vector<Event> s_events;
bool s_result = false; // what the recording proc answers

// The answer goes back through result, so s_result must be set before the frame that delivers the
// event.
void record(uint8_t kind, uint8_t code, int32_t param, bool& result, intptr_t user) {
    s_events.push_back({int(user), kind, code, param});
    result = s_result;
}

void move(int x, int y) {
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_MOVE, x, y);
}
// A press carries no position: it lands wherever the last move() left the mouse.
void down(int button = INPUT_BUTTON_LEFT) {
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_DOWN, button, 0);
}
void up(int button = INPUT_BUTTON_LEFT) {
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_UP, button, 0);
}
void type(const std::string& text) {
    // Taken as unsigned char so that a byte above 0x7F reaches the handler as a positive code.
    for (unsigned char c : text)
        controls_input_handler(INPUT_KIND_KEYBOARD, INPUT_CHAR, c, 0);
}
void special(int key) {
    controls_input_handler(INPUT_KIND_KEYBOARD, INPUT_SPECIAL_KEY, key, 0);
}

constexpr int G = 10; // the test screen's group

class ControlsTest : public ::testing::Test {
  protected:
    // The order matters: the group must exist before the super-group takes it in, and the
    // super-group is activated last. If the window cannot be made, the ASSERT ends the set-up and
    // gtest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(window_create(false, "VLMCLIENT", "Velmora Online", 640, 480, false, nullptr, nullptr));
        controls_init();
        controls_create_group(G);
        sgroup_create(100);
        sgroup_add(100, G);
        sgroup_activate(100);
        s_events.clear();
        s_result = false;
    }
    void TearDown() override {
        controls_shutdown();
        // The drag test installs a desktop of its own. It is taken out here so that the next test
        // does not inherit it.
        window_set_desktop_override(nullptr);
        window_destroy();
    }
    // One frame of a screen showing group G.
    void frame() {
        // Only G is processed. Tests that use another group call controls_process for it
        // themselves.
        controls_process(G);
        controls_end_frame();
    }
    s_control_ref button(int user, int x, int y, int w = 50, int h = 20, bool enabled = true) {
        s_control_ref ref;
        controls_create_button(G, x, y, w, h, record, user, ref);
        controls_set_enabled(ref, enabled);
        // Enabling sends a leave event, which would otherwise head every expected list. This also
        // wipes anything recorded earlier, so buttons are made before the input under test.
        s_events.clear();
        return ref;
    }
    // Keys reach the edit only once it has the focus, so it is enabled and focused here. Unlike
    // button(), this leaves s_events alone, as none of these calls sends an event for an edit.
    s_control_ref edit(int max_length) {
        s_control_ref ref;
        controls_create_edit(G, 0, max_length, record, 7, ref);
        controls_set_enabled(ref, true);
        controls_focus_set(CONTROL_EDIT, ref);
        return ref;
    }
};

TEST_F(ControlsTest, HoverPressReleaseAndLeave) {
    button(1, 100, 100);
    move(120, 110);
    frame();
    down();
    frame();
    up();
    frame();
    move(300, 300);
    frame();
    // 101 is the enter, 103 the press, 104 the release and 102 the leave; the parameter 201 stands
    // for the left button.
    std::vector<Event> want = {{1, 0, 101, 0}, {1, 0, 103, 201}, {1, 0, 104, 201}, {1, 0, 102, 0}};
    EXPECT_EQ(s_events, want);
}

TEST_F(ControlsTest, RectangleEdgesAreInsideAndRightButtonWorks) {
    button(1, 100, 100, 50, 20);
    move(150, 120); // x + width, y + height: still inside
    frame();
    down(INPUT_BUTTON_RIGHT);
    frame();
    up(INPUT_BUTTON_RIGHT);
    frame();
    // The codes are those of the left button; only the parameter differs, 202 instead of 201.
    std::vector<Event> want = {{1, 0, 101, 0}, {1, 0, 103, 202}, {1, 0, 104, 202}};
    EXPECT_EQ(s_events, want);
}

TEST_F(ControlsTest, CreatedDisabledUntilEnabled) {
    s_control_ref b = button(1, 100, 100, 50, 20, false);
    move(110, 110);
    down();
    frame();
    EXPECT_TRUE(s_events.empty());
    // The press made while the button was disabled is not kept: the next frame gives the enter
    // (101) but no 103. The mouse position does persist, so no new move is needed.
    controls_set_enabled(b, true);
    s_events.clear();
    frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{1, 0, 101, 0}}));
}

TEST_F(ControlsTest, DisablingHoveredButtonSendsOneLeave) {
    s_control_ref b = button(1, 100, 100);
    move(110, 110);
    frame();
    s_events.clear();
    controls_set_enabled(b, false);
    // The second call finds the button no longer hovered and must not send another leave.
    controls_set_enabled(b, false);
    frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{1, 0, 102, 0}}));
}

TEST_F(ControlsTest, PressOnOneButtonReleaseOnAnother) {
    button(1, 100, 100);
    button(2, 200, 100);
    move(110, 110);
    frame();
    down();
    frame();
    move(210, 110);
    frame();
    up();
    frame();
    // Neither button gets a 104: the first was left before the release and the second was never
    // pressed. The leave of the first comes before the enter of the second.
    std::vector<Event> want = {{1, 0, 101, 0}, {1, 0, 103, 201}, {1, 0, 102, 0}, {2, 0, 101, 0}};
    EXPECT_EQ(s_events, want);
}

TEST_F(ControlsTest, ConsumedClickReachesNoLaterButton) {
    // Two overlapping buttons: the first keeps the press unless its proc answers true.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        s_control_ref a = button(1, 100, 100), b = button(2, 100, 100);
        move(110, 110);
        frame();
        s_events.clear();
        // An answer of true lets the press go on to the second button, giving two events. With
        // false the first button uses it up, giving one.
        s_result = keep;
        down();
        frame();
        EXPECT_EQ(s_events.size(), keep ? 2u : 1u);
        s_result = false;
        // Both go before the next round, or the old pair would still lie under the mouse and add
        // to the count.
        controls_delete(a);
        controls_delete(b);
        move(500, 400);
        frame();
    }
}

TEST_F(ControlsTest, LayersBlockLowerLayers) {
    controls_create_group(11);
    sgroup_add(100, 11);
    s_control_ref screen = button(1, 100, 100);
    s_control_ref dialog;
    controls_create_button(11, 100, 100, 50, 20, record, 2, dialog);
    controls_set_layer(dialog, 1);
    controls_set_enabled(dialog, true);
    s_events.clear(); // enabling sent its leave event
    // The entry belongs to group 11 on layer 1, the dialog's own layer, so the dialog still reacts
    // while the button in G does not.
    layer_push(11, 1);
    move(110, 110);
    frame();
    controls_process(11);
    controls_end_frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{2, 0, 101, 0}})) << "the screen's layer-3 button is blocked";
    layer_pop(11);
    s_events.clear();
    // Only G is processed here, so the dialog adds nothing to the list.
    frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{1, 0, 101, 0}}));
    (void)screen;

    // A layer-0 entry of another super-group blocks everything above layer 0.
    sgroup_create(200);
    controls_create_group(20);
    sgroup_add(200, 20);
    // Super-group 200 is never activated, yet its entry still blocks G.
    layer_push(20, 0);
    // The mouse leaves button 1 while it is blocked. Its leave event is held back and arrives in
    // the first frame after the pop.
    move(300, 300);
    s_events.clear();
    frame();
    EXPECT_TRUE(s_events.empty());
    layer_pop(20);
    frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{1, 0, 102, 0}}));
}

TEST_F(ControlsTest, DeadLayersAreDroppedFromLongLists) {
    controls_create_group(11);
    sgroup_add(100, 11);
    // A pop leaves its entry in the list, so 17 pairs leave 17 dead entries. The next frame clears
    // them out.
    for (int i = 0; i < 17; i++) {
        layer_push(11, 1);
        layer_pop(11);
    }
    EXPECT_EQ(controls_layers().size(), 17u);
    frame();
    EXPECT_TRUE(controls_layers().empty());
}

TEST_F(ControlsTest, FocusRoutesKeysToTheirTargets) {
    s_control_ref f, n;
    // Both targets are created the same way; the focus slot given to controls_focus_set decides
    // which keys each one gets.
    controls_create_key_target(G, record, 2, f);
    controls_create_key_target(G, record, 3, n);
    controls_set_enabled(f, true);
    controls_set_enabled(n, true);
    controls_focus_set(CONTROL_FUNCTION, f);
    controls_focus_set(CONTROL_KEY_TARGET, n);
    EXPECT_TRUE(controls_focus_is(CONTROL_FUNCTION, f));
    s_control_ref got;
    controls_focus_get(1, got);
    EXPECT_EQ(got, CONTROL_NONE);
    controls_input_handler(INPUT_KIND_KEYBOARD, INPUT_FUNCTION_KEY, 3, 0);
    special(INPUT_KEY_UP);
    frame();
    special(INPUT_KEY_HOME); // dropped by a navigation target
    frame();
    std::vector<Event> want = {{2, 2, 103, 3}, {3, 3, 106, 203}};
    EXPECT_EQ(s_events, want);
    // Moving the focus moves the keys.
    controls_focus_set(CONTROL_KEY_TARGET, f);
    s_events.clear();
    special(INPUT_KEY_LEFT);
    frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{2, 3, 106, 201}}));
    // A focus in another group gets nothing from this group's processing.
    controls_create_group(12);
    s_control_ref other;
    controls_create_key_target(12, record, 4, other);
    controls_set_enabled(other, true);
    controls_focus_set(CONTROL_KEY_TARGET, other);
    s_events.clear();
    // The key goes to the target in group 12, but frame() processes G alone, so nobody is called.
    special(INPUT_KEY_RIGHT);
    frame();
    EXPECT_TRUE(s_events.empty());
}

TEST_F(ControlsTest, EditTypingAndMaximumLength) {
    s_control_ref e = edit(5);
    // The last two characters find the field full and are refused, but each still sends its change
    // event.
    type("abcdefg");
    frame();
    EXPECT_EQ(controls_edit(e)->text, "abcde");
    EXPECT_EQ(controls_edit(e)->caret, 5);
    EXPECT_EQ(s_events.size(), 7u) << "one change event per character";
}

TEST_F(ControlsTest, EditKeys) {
    // Each case sets text and caret, sends the special keys, then the characters. In "home then
    // type" the caret goes from 3 to 0, x is inserted there, and the caret ends at 1.
    struct Case {
        const char* name;
        std::string start;
        int caret;
        std::vector<int> specials;
        std::string chars;
        std::string text;
        int end_caret;
    } cases[] = {
        {"left", "abc", 3, {INPUT_KEY_LEFT}, "", "abc", 2},
        {"left at 0", "abc", 0, {INPUT_KEY_LEFT}, "", "abc", 0},
        {"right at end", "abc", 3, {INPUT_KEY_RIGHT}, "", "abc", 3},
        {"home then type", "abc", 3, {INPUT_KEY_HOME}, "x", "xabc", 1},
        {"end", "abc", 1, {INPUT_KEY_END}, "", "abc", 3},
        {"delete", "abc", 1, {INPUT_KEY_DELETE}, "", "ac", 1},
        {"delete at end", "abc", 3, {INPUT_KEY_DELETE}, "", "abc", 3},
        {"backspace", "abc", 2, {}, "\b", "ac", 1},
        {"backspace at 0", "abc", 0, {}, "\b", "abc", 0},
        {"insert in the middle", "ac", 1, {}, "b", "abc", 2},
        {"escape empties", "abc", 2, {}, "\x1b", "", 0},
        {"control chars ignored", "ab", 2, {}, "\x01\x02", "ab", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_control_ref e = edit(10);
        controls_edit(e)->text = c.start;
        // The text is set first because the caret cannot stand beyond it: on an empty field, 99
        // ends up as 0.
        controls_set_caret(e, c.caret);
        for (int k : c.specials)
            special(k);
        type(c.chars);
        frame();
        EXPECT_EQ(controls_edit(e)->text, c.text);
        EXPECT_EQ(controls_edit(e)->caret, c.end_caret);
        controls_delete(e);
    }
}

// Tab and Enter report their character codes 9 and 13, while Escape reports 205. Up and Down use
// code 106 with 203 and 204, the same values as a wheel notch.
TEST_F(ControlsTest, EditCommands) {
    s_control_ref e = edit(10);
    (void)e;
    type("\t\r\x1b");
    special(INPUT_KEY_UP);
    frame();
    special(INPUT_KEY_DOWN);
    frame();
    // Up comes first (special keys before characters), then Tab (no change event), Enter, Escape.
    std::vector<Event> want = {{7, 4, 106, 203}, {7, 4, 105, 0},   {7, 4, 103, 9},
                               {7, 4, 103, 13},  {7, 4, 105, 0},   {7, 4, 103, 205},
                               {7, 4, 105, 0},   {7, 4, 106, 204}, {7, 4, 105, 0}};
    EXPECT_EQ(s_events, want);
}

TEST_F(ControlsTest, EditMaximumLengthIsLimitedTo250) {
    s_control_ref e;
    controls_create_edit(G, 0, 1000, record, 0, e);
    EXPECT_EQ(controls_edit(e)->max_length, 250);
    // The field is empty, so 0 is the only place the caret can take.
    controls_set_caret(e, 99);
    EXPECT_EQ(controls_edit(e)->caret, 0);
}

TEST_F(ControlsTest, PasteFillsOnlyTheRoomLeft) {
    // The clipboard is cut to the room left before it is trimmed. With eight of ten characters
    // used, "  XYZW" is cut to two spaces and then to nothing, while "12345" leaves "12". A tab is
    // pasted as a space.
    struct Case {
        std::string clipboard, start, text;
        int caret;
    } cases[] = {
        {"  XYZW", "abcdefgh", "abcdefgh", 8}, // room for two: "  ", trimmed to nothing
        {"12345", "abcdefgh", "abcdefgh12", 10},
        {"a\tb", "", "a b", 3},
        {"   ", "abc", "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        ASSERT_EQ(SDL_SetClipboardText(c.clipboard.c_str()), 0);
        s_control_ref e = edit(10);
        controls_edit(e)->text = c.start;
        controls_set_caret(e, int(c.start.size()));
        // Character 0x16 is what Ctrl+V produces; the field takes it as the paste command.
        type("\x16");
        frame();
        EXPECT_EQ(controls_edit(e)->text, c.text);
        EXPECT_EQ(controls_edit(e)->caret, c.caret);
        controls_delete(e);
    }
}

TEST_F(ControlsTest, WheelAreaGetsOneEventPerNotch) {
    s_control_ref w;
    controls_create_wheel_area(G, 0, 0, 100, 100, record, 5, w);
    controls_set_enabled(w, true);
    move(50, 50);
    // Two notches down in one input give two events with 204; the single notch up gives one with
    // 203. The last notch is turned outside the area and gives none.
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_WHEEL, -2, 0);
    frame();
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_WHEEL, 1, 0);
    frame();
    move(300, 300);
    controls_input_handler(INPUT_KIND_MOUSE, INPUT_MOUSE_WHEEL, 1, 0);
    frame();
    std::vector<Event> want = {{5, 1, 106, 204}, {5, 1, 106, 204}, {5, 1, 106, 203}};
    EXPECT_EQ(s_events, want);
}

TEST_F(ControlsTest, ClickOutsideArea) {
    button(1, 300, 300);
    // The area works once. A click inside it sends nothing and leaves it active; the first click
    // outside sends code 107 and switches it off, so the click after that reaches the button.
    controls_set_outside_area(0, 0, 100, 100, record, 9);
    move(50, 50);
    down();
    frame();
    EXPECT_TRUE(s_events.empty()) << "a click inside the area";
    move(310, 310);
    frame();
    // Drops the enter event the button sent when the mouse moved onto it.
    s_events.clear();
    down();
    frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{9, 5, 107, 0}})) << "consumed: the button under it sees nothing";
    s_events.clear();
    down();
    frame();
    EXPECT_EQ(s_events, (std::vector<Event>{{1, 0, 103, 201}})) << "the area went inactive";
}

TEST_F(ControlsTest, UnknownGroupFallsBackToTheLastGroup) {
    // Created after G, so this is the last group, and the button meant for 999 lands here.
    controls_create_group(42);
    s_control_ref ref;
    controls_create_button(999, 0, 0, 10, 10, record, 1, ref);
    controls_set_enabled(ref, true);
    s_events.clear();
    move(5, 5);
    controls_process(999); // no group 999: nothing processed
    EXPECT_TRUE(s_events.empty());
    controls_process(42);
    EXPECT_EQ(s_events, (std::vector<Event>{{1, 0, 101, 0}}));
    // Called directly, since frame() would process G as well.
    controls_end_frame();
}

TEST_F(ControlsTest, DeletedSlotsAreReused) {
    s_control_ref a = button(1, 0, 0), b = button(2, 0, 0);
    controls_delete(a);
    s_control_ref c = button(3, 0, 0);
    // The new control gets the very reference the deleted one had, so a kept copy of a would now
    // point at button 3.
    EXPECT_EQ(c, a);
    EXPECT_NE(b, a);
    EXPECT_EQ(controls_get(c)->user, 3) << "the reused slot was cleared and filled anew";
}

TEST_F(ControlsTest, BackgroundDragsTheWindow) {
    int x0, y0;
    window_position(x0, y0);
    // The last two values are the window's position plus 20, matching the point (20, 20) the mouse
    // moves to next.
    s_window_desktop desk{1920, 1080, x0 + 20, y0 + 20};
    window_set_desktop_override(&desk);
    move(20, 20);
    frame(); // background hovered
    down();
    frame(); // pressed: dragging starts
    EXPECT_TRUE(controls_dragging());
    // The window moves by the distance from the point where it was grabbed: from (20, 20) to (50,
    // 40) is 30 across and 20 down.
    move(50, 40);
    frame();
    int x1, y1;
    window_position(x1, y1);
    EXPECT_EQ(x1 - x0, 30);
    EXPECT_EQ(y1 - y0, 20);
    up();
    frame();
    EXPECT_FALSE(controls_dragging());
    // While a control of the screen reacted to the mouse, the background stays still.
    button(1, 0, 0, 100, 100);
    move(30, 30);
    frame();
    down();
    frame();
    EXPECT_FALSE(controls_dragging());
}
} // namespace
