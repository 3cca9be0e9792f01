// Drawables, animated objects and frame animations: every kind reaches its end value and reports
// the end once; thresholds, loops, callbacks that free objects; sprite helpers; animation blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/ui/animations.h"
#include "client/ui/effects.h"
#include "client/ui/objects.h"

namespace {

// Steps animated objects by hand and checks what they do to sprites and what they report. The
// fixture holds a drawable of two equal sprite parts; a test creates an object on those parts,
// starts it with object_set_running and calls objects_update(KEY) once per step. Results are read
// from two places: the colours and corners of the sprites, and the shared list s_events, which the
// callbacks fill. A step moves the objects of its own key, and an object that was not started
// stays still. The last tests check the sprite helpers and the parsing of animation blocks without
// the fixture.
struct Event {
    int kind, code, user, tag;
    bool operator==(const Event&) const = default;
};
std::vector<Event> s_events;
// The callback handed to most objects here. It narrows `user` to int so that a whole event can be
// compared with a literal such as {0, 103, 4, 9}.
void record(uint8_t kind, uint8_t code, intptr_t user, uint8_t tag) {
    s_events.push_back({kind, code, int(user), tag});
}

constexpr int KEY = 300;

class ObjectsTest : public ::testing::Test {
  protected:
    // objects_init comes first so that each test begins with an empty table, which the full-table
    // test counts on. Both parts get the same rectangle and the colour 0xFF204060, alpha 255, so
    // an unwanted write to either shows up as a changed value.
    void SetUp() override {
        objects_init();
        s_events.clear();
        drawable_init(d, KEY, nullptr, 0);
        for (int i = 0; i < 2; i++) {
            int p = drawable_add_part(d, PART_SPRITE);
            sprite_setup(d.parts[size_t(p)].sprite, 1, 10, 20, 30, 40, 0, 0, 512, 0xFF204060u);
        }
    }
    void TearDown() override { objects_shutdown(); }
    // Reads one corner of the part, with alpha in the top byte: `>> 24` gives the alpha and `&
    // 0xFFFFFF` the colour.
    uint32_t colour(int part = 0) const { return d.parts[size_t(part)].sprite.vertices[0].colour; }
    // Steps until the object ends (or `limit` steps); returns the steps taken.
    int run(int obj, int limit = 1000) {
        for (int n = 1; n <= limit; n++) {
            objects_update(KEY);
            // An object created with free_at_end gives up its slot at its end, so the slot is
            // asked about first and the running state only if it is still in use.
            if (!object_used(obj) || !object_running(obj)) return n;
        }
        // Reached when the object was still running after `limit` steps, so -1 cannot be mistaken
        // for a step count, which starts at 1.
        return -1;
    }
    int ends() const {
        int n = 0;
        for (const Event& e : s_events)
            n += e.code == OBJECT_END;
        return n;
    }
    s_drawable d;
};

// Fades and flashes step by step: the value after chosen steps (alpha for a fade, colour for a
// flash), the step that ends them (none for a loop) with one end event, and what is left after
// the end: freed, or kept stopped.
TEST_F(ObjectsTest, FadeAndFlashSequences) {
    // One table serves both kinds: a fade uses from, to and step, a flash uses rgb and step. A
    // step that would overshoot is cut to the end value: 25 steps of 10 give 250, and step 26
    // gives 255 rather than 260. A flash starts from white and moves each colour channel: 255 - 15
    // is 0xF0 after step 1, 0x0F after step 16 and 0 after step 17.
    struct Case {
        const char* name;
        int kind;
        bool free_at_end, loop;
        int from, to, step;                          // fades
        uint32_t rgb;                                // flashes
        std::vector<std::pair<int, uint32_t>> after; // (step, value)
        int end_step;                                // -1: never ends
    } cases[] = {
        {"fade 0 to 255 by 10",
         OBJECT_FADE,
         true,
         false,
         0,
         255,
         10,
         0,
         {{1, 10}, {25, 250}, {26, 255}, {30, 255}},
         26},
        {"kept fade", OBJECT_FADE, false, false, 0, 255, 10, 0, {{26, 255}}, 26},
        {"looping fade swings",
         OBJECT_FADE,
         true,
         true,
         100,
         200,
         50,
         0,
         {{1, 150}, {2, 200}, {3, 150}, {4, 100}, {5, 150}, {6, 200}, {7, 150}, {8, 100}},
         -1},
        {"flash to black by 15",
         OBJECT_FLASH,
         true,
         false,
         0,
         0,
         15,
         0x000000,
         {{1, 0xF0F0F0}, {16, 0x0F0F0F}, {17, 0x000000}},
         17},
        {"looping flash turns at both ends",
         OBJECT_FLASH,
         true,
         true,
         0,
         0,
         255,
         0x0000FF,
         {{1, 0x0000FF}, {2, 0xFFFFFF}, {3, 0x0000FF}, {4, 0xFFFFFF}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_events.clear();
        // The previous case left its own alpha or colour in the parts. They are set up afresh
        // because the checks below compare the bytes that an object must leave alone with
        // 0xFF204060.
        for (auto& p : d.parts)
            sprite_setup(p.sprite, 1, 10, 20, 30, 40, 0, 0, 512, 0xFF204060u);
        int obj = c.kind == OBJECT_FADE ? object_create_fade(KEY, c.free_at_end, false, 5, &d.parts, 0, 2,
                                                             c.loop, c.from, c.to, c.step, -1, record, 77)
                                        : object_create_flash(KEY, c.free_at_end, false, 5, &d.parts, 0, 2,
                                                              c.loop, c.rgb, c.step, record, 77);
        // Creation leaves the object stopped; without this call the 40 steps below would change
        // nothing.
        object_set_running(obj, true);
        int end_step = -1;
        std::vector<uint32_t> values;
        // 40 steps go well past the latest end, step 26, so a value that moves after the end or a
        // second end event would be caught.
        for (int n = 1; n <= 40; n++) {
            size_t before = s_events.size();
            objects_update(KEY);
            // Part 1 is read here and part 0 further down, so an object that handled just one part
            // of its range would fail.
            values.push_back(c.kind == OBJECT_FADE ? colour(1) >> 24 : colour(1) & 0xFFFFFF);
            // Step events are off and the threshold is -1, so the first event to arrive is taken
            // as the end.
            if (s_events.size() > before && end_step < 0) end_step = n;
        }
        for (auto [n, want] : c.after)
            EXPECT_EQ(values[size_t(n - 1)], want) << "after step " << n;
        EXPECT_EQ(end_step, c.end_step);
        // A loop turns round instead of ending: it reports nothing and is still running after 40
        // steps.
        if (c.end_step < 0) {
            EXPECT_TRUE(s_events.empty());
            EXPECT_TRUE(object_running(obj));
        } else {
            EXPECT_EQ(s_events, (std::vector<Event>{{c.kind, 102, 77, 5}}));
            EXPECT_EQ(object_used(obj), !c.free_at_end) << "freed at its end unless kept";
            if (!c.free_at_end) {
                EXPECT_FALSE(object_running(obj));
            }
        }
        // A fade may write the alpha byte alone and a flash the three colour bytes alone, so the
        // two can work on the same sprite.
        if (c.kind == OBJECT_FADE) {
            EXPECT_EQ(colour() & 0xFFFFFF, 0x204060u) << "colour kept";
        } else {
            EXPECT_EQ(colour() >> 24, 0xFFu) << "alpha kept";
        }
        // Needed for the looping and the kept objects, which still hold their slots. A looping
        // fade left behind would go on changing the alpha under the next case, since they share
        // KEY.
        object_free(obj);
    }
}

// Both hits lie at or above the threshold by less than one step. Rising by 10, 120 is still below
// 128 and 130 reports; falling from 255, 105 reports for 100, before 95 is reached. In the third
// case the first value is 25, a full step above 0, so nothing is reported.
TEST_F(ObjectsTest, FadeThresholdIsReportedOnce) {
    struct Case {
        int from, to, step, threshold, at;
    } cases[] = {{0, 255, 10, 128, 130}, {255, 0, 10, 100, 105}, {0, 100, 25, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        s_events.clear();
        int obj = object_create_fade(KEY, true, false, 1, &d.parts, 0, 2, false, c.from, c.to, c.step,
                                     c.threshold, record, 0);
        object_set_running(obj, true);
        int seen_at = -1, count = 0;
        for (int i = 0; i < 40 && object_used(obj); i++) {
            size_t before = s_events.size();
            objects_update(KEY);
            // One step can add several events, so every event new in this step is looked at. The
            // alpha read here is the one that the step has just written.
            for (size_t k = before; k < s_events.size(); k++)
                if (s_events[k].code == OBJECT_THRESHOLD) count++, seen_at = int(colour() >> 24);
        }
        if (c.at >= 0) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(seen_at, c.at);
        } else {
            EXPECT_EQ(count, 0) << "the threshold 0 lies below the first step";
        }
    }
}

// One case per kind, each run to its end. The zoom out halves 101 x 61 in whole pixels to 50 x 30
// and centres it: (101 - 50) / 2 rounds down to 25 and (61 - 30) / 2 to 15, which are added to the
// corner 10, 20.
TEST_F(ObjectsTest, EveryKindReachesItsEndRectangle) {
    struct Case {
        const char* name;
        int kind;
        float x, y, w, h; // expected final rectangle of part 0
        int alpha;        // expected final alpha, -1 unchanged
    } cases[] = {
        {"move", OBJECT_MOVE, 200, 100, 30, 40, -1},
        {"resize keeps top-left", OBJECT_RESIZE, 10, 20, 90, 70, -1},
        {"zoom in", OBJECT_ZOOM_IN, 10, 20, 101, 61, 200},
        {"zoom out", OBJECT_ZOOM_OUT, 10 + 25, 20 + 15, 50, 30, 0}, // half size, centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_events.clear();
        int obj = -1;
        if (c.kind == OBJECT_MOVE)
            obj = object_create_move(KEY, true, false, 3, &d.parts, 0, 2, false, 30, 40, 10, 20, 200, 100, 30,
                                     record, 0);
        else if (c.kind == OBJECT_RESIZE)
            obj = object_create_resize(KEY, true, false, 3, &d.parts, 0, 2, 0, 10, 20, 30, 40, 90, 70, 30,
                                       record, 0);
        else if (c.kind == OBJECT_ZOOM_IN)
            obj = object_create_zoom_in(KEY, true, false, 3, &d.parts, 0, 2, 200, 8, 10, 20, 101, 61, record,
                                        0);
        else
            obj = object_create_zoom_out(KEY, true, false, 3, &d.parts, 0, 2, 200, 8, 10, 20, 101, 61, record,
                                         0);
        object_set_running(obj, true);
        int steps = run(obj);
        EXPECT_GT(steps, 0);
        // The last part of the range is examined, which shows that the object carried both parts
        // along.
        const s_graphic_sprite& s = d.parts[1].sprite;
        EXPECT_FLOAT_EQ(sprite_x(s), c.x);
        EXPECT_FLOAT_EQ(sprite_y(s), c.y);
        // Width and height are differences between corners, so the half pixel by which the corners
        // are shifted cancels out.
        EXPECT_FLOAT_EQ(s.vertices[3].x - s.vertices[1].x, c.w);
        EXPECT_FLOAT_EQ(s.vertices[0].y - s.vertices[1].y, c.h);
        if (c.alpha >= 0) {
            EXPECT_EQ(int(s.vertices[0].colour >> 24), c.alpha);
        }
        EXPECT_EQ(s_events, (std::vector<Event>{{c.kind, 102, 0, 3}}));
        // Put the parts back for the next case.
        for (auto& p : d.parts)
            sprite_set_rect(p.sprite, 10, 20, 30, 40);
    }
}

// The mode's bits choose the edges that stay put while 30 x 40 grows to 90 x 70. Mode 1 keeps the
// bottom at 60, so y becomes 60 - 70 = -10; mode 2 keeps the right edge at 40, so x becomes 40 -
// 90 = -50; mode 3 keeps both. Mode 7 ends at the unchanged top-left corner. The step of 100
// exceeds both changes of size. The start rectangle is passed in each time, so the sprite needs no
// reset between cases.
TEST_F(ObjectsTest, ResizeModesKeepTheirEdge) {
    struct Case {
        int mode;
        float x, y;
    } cases[] = {{1, 10, -10}, {2, -50, 20}, {3, -50, -10}, {7, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        int obj = object_create_resize(KEY, true, false, 0, &d.parts, 0, 1, c.mode, 10, 20, 30, 40, 90, 70,
                                       100, nullptr, 0);
        object_set_running(obj, true);
        run(obj);
        EXPECT_FLOAT_EQ(sprite_x(d.parts[0].sprite), c.x);
        EXPECT_FLOAT_EQ(sprite_y(d.parts[0].sprite), c.y);
    }
}

TEST_F(ObjectsTest, NotStartedChangesNothingAndNoTargetCallsEveryStep) {
    int idle = object_create_fade(KEY, true, false, 0, &d.parts, 0, 2, false, 0, 255, 10, -1, record, 0);
    for (int i = 0; i < 5; i++)
        objects_update(KEY);
    EXPECT_EQ(colour(), 0xFF204060u);
    EXPECT_TRUE(s_events.empty());
    object_free(idle);

    // With no parts the object is a plain counter that calls back on each step, as its third
    // argument asks. From 0 to 30 by 10 takes three steps; the third reports its step (103) before
    // its end (102).
    int obj = object_create_fade(KEY, true, true, 9, nullptr, 0, 0, false, 0, 30, 10, -1, record, 4);
    object_set_running(obj, true);
    EXPECT_EQ(run(obj), 3);
    std::vector<Event> want = {{0, 103, 4, 9}, {0, 103, 4, 9}, {0, 103, 4, 9}, {0, 102, 4, 9}};
    EXPECT_EQ(s_events, want);
    EXPECT_EQ(colour(), 0xFF204060u);
}

// Two updates with different keys: the first must leave the alpha at 255, the second makes the
// object's first step, to 10.
TEST_F(ObjectsTest, OtherKeysWait) {
    int obj = object_create_fade(KEY + 1, true, false, 0, &d.parts, 0, 2, false, 0, 255, 10, -1, record, 0);
    object_set_running(obj, true);
    objects_update(KEY);
    EXPECT_EQ(colour() >> 24, 0xFFu);
    objects_update(KEY + 1);
    EXPECT_EQ(colour() >> 24, 10u);
}

// Kept outside the test because the callback is a plain function and cannot see the test's locals.
// It has to be set before the pass begins.
int s_victim = -1;
void free_victim(uint8_t, uint8_t code, intptr_t, uint8_t) {
    if (code == OBJECT_STEP) object_free(s_victim);
}

// The first object frees the second from its step callback while objects_update is still walking
// the table. Part 0 belongs to the victim alone, so alpha 255 there proves it was skipped. Part 1
// is shared with the third object: 10 means one step, 20 would mean that the pass visited it
// twice.
TEST_F(ObjectsTest, CallbackMayFreeObjectsDuringThePass) {
    int first = object_create_fade(KEY, true, true, 0, nullptr, 0, 0, true, 0, 255, 1, -1, free_victim, 0);
    s_victim = object_create_fade(KEY, true, false, 0, &d.parts, 0, 2, false, 0, 255, 10, -1, record, 0);
    int third = object_create_fade(KEY, true, false, 0, &d.parts, 1, 1, false, 0, 255, 10, -1, record, 0);
    for (int o : {first, s_victim, third})
        object_set_running(o, true);
    objects_update(KEY);
    EXPECT_FALSE(object_used(s_victim));
    EXPECT_EQ(colour(0) >> 24, 0xFFu) << "the freed object made no step";
    EXPECT_EQ(colour(1) >> 24, 10u) << "the pass went on with the next one, once";
    EXPECT_EQ(objects_count(), 2);
}

TEST_F(ObjectsTest, RestartBeginsAgainFromTheStartValues) {
    int obj = object_create_fade(KEY, true, false, 0, &d.parts, 0, 2, false, 0, 255, 10, -1, record, 0);
    object_set_running(obj, true);
    for (int i = 0; i < 5; i++)
        objects_update(KEY);
    // The number returned is the one to use afterwards; the old one is not relied on. Five steps
    // had brought the alpha to 50, so 10 after one more step shows a fresh start, where going on
    // would give 60.
    int again = object_restart(obj);
    objects_update(KEY);
    EXPECT_EQ(colour() >> 24, 10u);
    EXPECT_TRUE(object_used(again));
    EXPECT_EQ(object_params(again)->current, 10);
}

// Negative numbers, which a failed creation returns, must be accepted without effect. After the
// two frees exactly OBJECTS_SLOTS creations succeed and the next one gets -1.
TEST_F(ObjectsTest, FreeingNegativeNumbersAndAFullTable) {
    object_free(-1);
    object_free(-7);
    for (int i = 0; i < OBJECTS_SLOTS; i++)
        ASSERT_GE(object_create_fade(KEY, true, false, 0, &d.parts, 0, 0, false, 0, 1, 1, -1, nullptr, 0), 0);
    EXPECT_EQ(object_create_fade(KEY, true, false, 0, &d.parts, 0, 0, false, 0, 1, 1, -1, nullptr, 0), -1);
    object_set_running(-1, true); // harmless
    EXPECT_EQ(object_restart(-1), -1);
}

// A drawable's owner receives no tag, so 0 is stored in its place to reuse Event.
void drawable_owner(uint8_t kind, uint8_t code, intptr_t user) {
    s_events.push_back({kind, code, int(user), 0});
}

// A false second argument sets the value at once, a true one animates it. Alpha 77 is 0x4D, and
// the tint leaves it in place, hence 0x4D123456. The animated fade then passes 50, its threshold
// (101), and ends at 100 (102). The owner is told 1 for a fade and 4 for a tint.
TEST_F(ObjectsTest, DrawableFadesAndTintsReachTheOwner) {
    drawable_init(d, KEY, drawable_owner, 55);
    for (int i = 0; i < 2; i++)
        drawable_add_part(d, PART_SPRITE);
    drawable_fade(d, false, 0, 77, 0, -1, 0);
    EXPECT_EQ(colour(1) >> 24, 77u);
    drawable_tint(d, false, 0x123456, 0, 0);
    EXPECT_EQ(colour(1), 0x4D123456u);
    drawable_fade(d, true, 0, 100, 50, 50, 1);
    for (int i = 0; i < 3; i++)
        objects_update(KEY);
    drawable_tint(d, true, 0x000000, 255, 1);
    objects_update(KEY);
    drawable_fade(d, true, 100, 0, 100, -1, 0); // tag 0: nobody hears it
    objects_update(KEY);
    std::vector<Event> want = {{1, 101, 55, 0}, {1, 102, 55, 0}, {4, 102, 55, 0}};
    EXPECT_EQ(s_events, want);
    EXPECT_EQ(colour(1), 0x00000000u);
}

// Corners lie half a pixel up and left of the given position. Texture coordinates are divided by
// the texture size when it is 256: 64 / 256 = 0.25, and the right edge is (64 + 30) / 256. With
// size 300 they stay in pixels, so 4 + 2 gives 6.
TEST(SpriteTest, CornersAndTextureCoordinates) {
    s_graphic_sprite s{};
    sprite_setup(s, 3, 10, 20, 30, 40, 64, 128, 256, 0x80FFFFFFu);
    // bottom-left, top-left, bottom-right, top-right
    EXPECT_FLOAT_EQ(s.vertices[0].x, 9.5f);
    EXPECT_FLOAT_EQ(s.vertices[0].y, 59.5f);
    EXPECT_FLOAT_EQ(s.vertices[1].y, 19.5f);
    EXPECT_FLOAT_EQ(s.vertices[3].x, 39.5f);
    EXPECT_FLOAT_EQ(s.vertices[1].u, 0.25f);
    EXPECT_FLOAT_EQ(s.vertices[1].v, 0.5f);
    EXPECT_FLOAT_EQ(s.vertices[2].u, 94.0f / 256);
    EXPECT_FLOAT_EQ(s.vertices[2].v, 168.0f / 256);
    EXPECT_FLOAT_EQ(s.vertices[0].z, 0.5f);
    EXPECT_FLOAT_EQ(s.vertices[0].rhw, 1.0f);
    sprite_setup(s, 3, 0, 0, 2, 2, 4, 4, 300, 0);
    EXPECT_FLOAT_EQ(s.vertices[2].u, 6.0f) << "other sizes are not scaled";
    sprite_set_size(s, 8, 6);
    EXPECT_FLOAT_EQ(s.vertices[3].x, 7.5f);
    EXPECT_FLOAT_EQ(s.vertices[1].x, -0.5f);
    // The far edge counts as inside: 10 is accepted and 11 is not.
    EXPECT_TRUE(rect_contains(10, 10, rect_make(0, 0, 10, 10)));
    EXPECT_FALSE(rect_contains(11, 10, rect_make(0, 0, 10, 10)));
}

TEST(AnimationTest, ParsesBlocksAndRefusesShortOnes) {
    // A block is a 14-byte head (three 32-bit numbers, then two single bytes) followed by 8 bytes
    // per frame. Two frames make 30 bytes, so 29 must be refused, and so must 13, which does not
    // even hold the head.
    std::vector<uint8_t> block(14 + 16);
    uint32_t head[3] = {1001, 70, 45};
    std::memcpy(block.data(), head, 12);
    block[12] = 3;
    block[13] = 2;
    int32_t frames[4] = {1, 1, 72, 1};
    // The frames begin at offset 14, which is not a multiple of 4, so they are copied in as bytes
    // rather than written through an int32_t pointer.
    std::memcpy(block.data() + 14, frames, 16);
    s_animation a{};
    ASSERT_TRUE(animation_parse(block.data(), block.size(), a));
    EXPECT_EQ(a.id, 1001);
    EXPECT_EQ(a.width, 70);
    EXPECT_EQ(a.extra, 3);
    ASSERT_EQ(a.frame_count, 2);
    EXPECT_EQ(a.frames[1].u, 72);
    EXPECT_FALSE(animation_parse(block.data(), block.size() - 1, a)) << "a frame short";
    EXPECT_FALSE(animation_parse(block.data(), 13, a));
    // After initialisation no slot holds an animation, so slot 0 must be refused just like the
    // invalid slot -1.
    animations_init();
    s_animation_header h{};
    EXPECT_FALSE(animation_header(0, h));
    s_animation_frame f{};
    EXPECT_FALSE(animation_frame(-1, 0, f));
}

} // namespace
