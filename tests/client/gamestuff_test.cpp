// Cards, board cells and item icons on the real client, headless: where every layer lies and what it
// shows for both sizes, the back of definition 0, the flip, push, glide, blinking arrows, background
// fade and battle count-down with the events they send in order, the pointer events of each object,
// golden pictures of cards at both sizes and of board cells; the card information panel's text, icon
// and gauge for each kind of copy, and its two forms against their golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/dialogs_cardinfo.h"
#include "client/game/gamestuff.h"
#include "client/harness/harness.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/ui/dialogs.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "graphic/graphic.h"

namespace {

constexpr int32_t GROUP = 960; // control group, super-group and animation key of the test scene

struct s_event {
    int source, event, cell, user;
    bool operator==(const s_event&) const = default;
};
std::vector<s_event> s_events;

void card_owner(uint8_t source, uint8_t event, intptr_t user) {
    s_events.push_back({source, event, -1, int(user)});
}
void cell_owner(uint8_t source, uint8_t event, uint8_t cell, intptr_t user, int32_t extra) {
    EXPECT_EQ(extra, 0);
    s_events.push_back({source, event, cell, int(user)});
}

// The objects under test, owned by one scene that draws them every frame.
struct s_gamestuff_scene {
    c_gamestuff_card cards[8];
    c_gamestuff_boardcell cells[4];
    c_gamestuff_item items[2];
    int queued_cards[8] = {}, queued_cells[4] = {}; // sprites each object queued in the last draw
};
s_gamestuff_scene* s_scene = nullptr;

int32_t queued() {
    return graphic_renderer2D_get_pushsprcount(s_graphics.renderer);
}

void scene_proc(uint8_t message) {
    s_gamestuff_scene& s = *s_scene;
    switch (message) {
    case SCENE_CREATE:
        controls_create_group(GROUP);
        sgroup_create(GROUP);
        sgroup_add(GROUP, GROUP);
        userinterface_set_owner(GROUP, GROUP);
        gamestuff_textures_load();
        for (int i = 0; i < 8; i++)
            gamestuff_card_create(s.cards[i], GROUP, 10 + 95 * (i % 4), 10 + 115 * (i / 4), card_owner,
                                  100 + i, i >= 4);
        for (int i = 0; i < 4; i++)
            gamestuff_boardcell_create(s.cells[i], GROUP, uint8_t(i), 10 + 90 * i, 250, cell_owner, 200 + i,
                                       false);
        for (int i = 0; i < 2; i++)
            gamestuff_item_create(s.items[i], GROUP, 400 + 40 * i, 420, 300 + i, 0);
        break;
    case SCENE_DESTROY:
        for (c_gamestuff_card& c : s.cards)
            gamestuff_card_free(c);
        for (c_gamestuff_boardcell& b : s.cells)
            gamestuff_boardcell_free(b);
        for (c_gamestuff_item& i : s.items)
            gamestuff_item_free(i);
        gamestuff_textures_free();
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
        for (int i = 0; i < 4; i++) {
            const int32_t before = queued();
            gamestuff_boardcell_draw(s.cells[i]);
            s.queued_cells[i] = queued() - before;
        }
        for (int i = 0; i < 8; i++) {
            const int32_t before = queued();
            gamestuff_card_draw(s.cards[i]);
            s.queued_cards[i] = queued() - before;
        }
        for (c_gamestuff_item& i : s.items)
            gamestuff_item_draw(i);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

class GameStuffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s_events.clear();
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        definitions_load_cards();
        definitions_load_skills();
        definitions_load_items();
        scene_ = std::make_unique<s_gamestuff_scene>();
        s_scene = scene_.get();
        slot_ = scenes_register(scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
    }
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        s_scene = nullptr;
    }
    std::unique_ptr<s_gamestuff_scene> scene_;
    uint8_t slot_ = 0;
};

// Geometry of a sprite set up by the effect helpers.
struct s_box {
    int x, y, w, h;
    bool operator==(const s_box&) const = default;
};
std::ostream& operator<<(std::ostream& o, const s_box& b) {
    return o << "(" << b.x << ", " << b.y << ", " << b.w << "x" << b.h << ")";
}
s_box place(const s_graphic_sprite& s) {
    return {int(std::lround(s.vertices[1].x + 0.5f)), int(std::lround(s.vertices[1].y + 0.5f)),
            int(std::lround(s.vertices[3].x - s.vertices[1].x)),
            int(std::lround(s.vertices[0].y - s.vertices[1].y))};
}
s_box source(const s_graphic_sprite& s, int size = 512) {
    return {int(std::lround(s.vertices[1].u * float(size))), int(std::lround(s.vertices[1].v * float(size))),
            int(std::lround((s.vertices[3].u - s.vertices[1].u) * float(size))),
            int(std::lround((s.vertices[0].v - s.vertices[1].v) * float(size)))};
}
const s_graphic_sprite& layer(const c_gamestuff_card& c, int i) {
    return c.layers.images[size_t(i)]->h.parts.parts[0].sprite;
}
bool shown(const c_gamestuff_card& c, int i) {
    return c.layers.images[size_t(i)]->h.visible != 0;
}
uint8_t overlay_alpha(const c_gamestuff_card& c) {
    return uint8_t(c.extras.parts[0].sprite.vertices[0].colour >> 24);
}

const bool ALL_ARROWS[8] = {true, true, true, true, true, true, true, true};
const bool NO_ARROWS[8] = {};

// A card with every layer on: definition 23 (card sheet 1), colour 1, glyphs 5 A 3 P, badge 2.
void full_card(c_gamestuff_card& c) {
    gamestuff_card_set_definition(c, 23);
    gamestuff_card_set_colour(c, 1);
    gamestuff_card_set_stats(c, 5, 10, 3, 16, 2);
    gamestuff_card_set_arrows(c, ALL_ARROWS);
    gamestuff_card_set_visible(c, true);
}

TEST_F(GameStuffTest, EveryLayerLiesAtItsPlaceForBothSizes) {
    c_gamestuff_card& big = s_scene->cards[0];   // at (10, 10)
    c_gamestuff_card& small = s_scene->cards[4]; // at (10, 125)
    full_card(big);
    full_card(small);
    struct s_case {
        int layer;
        s_box big, small, source;
    };
    const s_case cases[] = {
        {0, {0, 0, 85, 103}, {0, 0, 68, 82}, {256, 310, 85, 103}}, // frame of colour 1
        {1,
         {0, 0, 85, 103},
         {0, 0, 68, 82},
         {card_definitions[23].picture_x, card_definitions[23].picture_y, 85, 103}},
        {2, {17, 75, 19, 18}, {8, 55, 15, 14}, {86 + 19 * 5, 414, 19, 18}},
        {3, {28, 75, 19, 18}, {19, 55, 15, 14}, {86 + 19 * 10, 432, 19, 18}}, // second character: gold row
        {4, {39, 75, 19, 18}, {30, 55, 15, 14}, {86 + 19 * 3, 414, 19, 18}},
        {5, {50, 75, 19, 18}, {41, 55, 15, 14}, {86 + 19 * 16, 414, 19, 18}},
        {6, {36, 0, 13, 13}, {28, -1, 10, 10}, {27, 414, 13, 13}},
        {7, {69, 2, 13, 13}, {54, 0, 10, 10}, {14, 427, 13, 13}},
        {8, {72, 45, 13, 13}, {56, 35, 10, 10}, {1, 414, 13, 13}},
        {9, {69, 87, 13, 13}, {54, 68, 10, 10}, {27, 427, 13, 13}},
        {10, {36, 90, 13, 13}, {28, 70, 10, 10}, {40, 414, 13, 13}},
        {11, {2, 87, 13, 13}, {0, 68, 10, 10}, {40, 427, 13, 13}},
        {12, {0, 45, 13, 13}, {-1, 35, 10, 10}, {14, 414, 13, 13}},
        {13, {2, 2, 13, 13}, {0, 0, 10, 10}, {1, 427, 13, 13}},
        {14, {58, 7, 18, 17}, {44, 5, 14, 14}, {1 + 18 * 2, 441, 18, 17}},
    };
    const int32_t sheet = gamestuff_texture(GAMESTUFF_SHEET_CARDS + card_definitions[23].sheet);
    ASSERT_GE(sheet, 0);
    for (const s_case& k : cases) {
        SCOPED_TRACE("layer " + std::to_string(k.layer));
        EXPECT_TRUE(shown(big, k.layer));
        EXPECT_EQ(layer(big, k.layer).texture, sheet);
        EXPECT_EQ(place(layer(big, k.layer)), (s_box{10 + k.big.x, 10 + k.big.y, k.big.w, k.big.h}));
        EXPECT_EQ(place(layer(small, k.layer)),
                  (s_box{10 + k.small.x, 125 + k.small.y, k.small.w, k.small.h}));
        EXPECT_EQ(source(layer(big, k.layer)), k.source);
        EXPECT_EQ(source(layer(small, k.layer)), k.source);
    }
    // Overlay, then the edge strips from the game sheet; a resize re-lays everything.
    EXPECT_EQ(source(big.extras.parts[0].sprite), (s_box{362, 1, 85, 103}));
    EXPECT_EQ(place(big.extras.parts[1].sprite), (s_box{11, 11, 14, 101}));
    EXPECT_EQ(place(big.extras.parts[2].sprite), (s_box{11, 11, 83, 14}));
    EXPECT_EQ(place(small.extras.parts[1].sprite), (s_box{11, 126, 14, 80}));
    EXPECT_EQ(source(small.extras.parts[2].sprite), (s_box{362, 105, 83, 14}));
    gamestuff_card_set_small(big, true);
    EXPECT_EQ(place(layer(big, 14)), (s_box{54, 15, 14, 14}));
    EXPECT_EQ(gamestuff_card_get_rect(big).width, 68);
}

TEST_F(GameStuffTest, DefinitionZeroShowsTheBackWithoutGlyphsBadgeOrArrows) {
    c_gamestuff_card& c = s_scene->cards[0];
    // At creation: the back, no frame, no glyphs, no badge, no arrows, colour 0.
    EXPECT_EQ(source(layer(c, 1)), (s_box{1, 224, 85, 103}));
    EXPECT_EQ(layer(c, 1).texture, gamestuff_texture(GAMESTUFF_SHEET_GAME));
    EXPECT_EQ(source(layer(c, 0)), (s_box{171, 310, 85, 103}));
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(shown(c, i), i == 1) << "layer " << i;
    full_card(c);
    gamestuff_card_set_definition(c, 0);
    EXPECT_EQ(c.definition, 0);
    EXPECT_EQ(source(layer(c, 1)), (s_box{1, 224, 85, 103}));
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(layer(c, i).texture, gamestuff_texture(GAMESTUFF_SHEET_GAME)) << "layer " << i;
    for (int i = 2; i < 15; i++)
        EXPECT_FALSE(shown(c, i)) << "layer " << i;
    for (bool a : c.arrows)
        EXPECT_FALSE(a);
    // Statistics given to the back wait for a definition; a definition 0 in between forgets them.
    gamestuff_card_set_stats(c, 1, 2, 3, 4, 1);
    EXPECT_TRUE(shown(c, 0));
    for (int i = 2; i < 6; i++)
        EXPECT_FALSE(shown(c, i)) << "layer " << i;
    gamestuff_card_set_definition(c, 30);
    for (int i = 2; i < 6; i++)
        EXPECT_TRUE(shown(c, i)) << "layer " << i;
    EXPECT_TRUE(shown(c, 14));
    gamestuff_card_set_definition(c, 0);
    gamestuff_card_set_definition(c, 30);
    EXPECT_FALSE(shown(c, 2));
}

TEST_F(GameStuffTest, DefinitionAfterStatisticsKeepsThemOnTheNewSheet) {
    c_gamestuff_card& c = s_scene->cards[0];
    full_card(c);
    gamestuff_card_set_definition(c, 77); // card sheet 3
    const int32_t sheet = gamestuff_texture(GAMESTUFF_SHEET_CARDS + card_definitions[77].sheet);
    ASSERT_NE(sheet, gamestuff_texture(GAMESTUFF_SHEET_CARDS + card_definitions[23].sheet));
    for (int i = 0; i < 15; i++) {
        EXPECT_EQ(layer(c, i).texture, sheet) << "layer " << i;
        EXPECT_TRUE(shown(c, i)) << "layer " << i;
    }
    EXPECT_EQ(source(layer(c, 3)), (s_box{86 + 19 * 10, 432, 19, 18}));
    EXPECT_EQ(source(layer(c, 1)),
              (s_box{card_definitions[77].picture_x, card_definitions[77].picture_y, 85, 103}));
    gamestuff_card_set_colour(c, 3); // the last frame that fits the sheet
    EXPECT_EQ(source(layer(c, 0)), (s_box{426, 310, 85, 103}));
    const bool some[8] = {true, false, false, true, false, false, false, true};
    gamestuff_card_set_arrows(c, some);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(shown(c, 6 + i), some[i]) << "arrow " << i;
}

TEST_F(GameStuffTest, ADrawQueuesTheShownLayersOnly) {
    s_gamestuff_scene& s = *s_scene;
    gamestuff_card_set_visible(s.cards[0], true); // the back: picture, overlay and two strips
    full_card(s.cards[1]);                        // every layer
    gamestuff_card_set_definition(s.cards[2], 9);
    gamestuff_card_set_stats(s.cards[2], 1, 2, 3, 4, 0); // no arrows
    gamestuff_card_set_visible(s.cards[2], true);
    for (c_gamestuff_boardcell& b : s.cells)
        gamestuff_boardcell_set_visible(b, true);
    gamestuff_boardcell_set_type(s.cells[1], GAMESTUFF_BOARDCELLTYPE_BLOC);
    gamestuff_boardcell_set_card(s.cells[2], 9, 1, 1, 2, 3, 4, 0, ALL_ARROWS);
    gamestuff_boardcell_set_highlight(s.cells[3], true);
    gamestuff_boardcell_show_number(s.cells[3], 127, 0);
    harness_step(1);
    const int cards[8] = {4, 18, 10, 0, 0, 0, 0, 0};
    const int cells[4] = {1, 2, 1 + 18, 1 + 1 + 3};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(s.queued_cards[i], cards[i]) << "card " << i;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s.queued_cells[i], cells[i]) << "cell " << i;
    gamestuff_boardcell_set_visible(s.cells[2], false);
    gamestuff_boardcell_show_number(s.cells[3], 7, 0);
    harness_step(1);
    EXPECT_EQ(s.queued_cells[2], 0);
    EXPECT_EQ(s.queued_cells[3], 1 + 1 + 1);
}

TEST_F(GameStuffTest, DimmingTintsTheOverlay) {
    c_gamestuff_card& c = s_scene->cards[0];
    EXPECT_EQ(c.extras.parts[0].sprite.vertices[0].colour, 0x00FFFFFFu);
    gamestuff_card_set_dimmed(c, true);
    EXPECT_EQ(c.extras.parts[0].sprite.vertices[0].colour, 0x96000000u);
    gamestuff_card_set_dimmed(c, false);
    EXPECT_EQ(c.extras.parts[0].sprite.vertices[0].colour, 0x00FFFFFFu);
}

TEST_F(GameStuffTest, BlinkingTogglesTheHighlightedRowOnOddFramesFor40Draws) {
    c_gamestuff_card& c = s_scene->cards[0];
    full_card(c);
    const bool flags[8] = {true, false, true, false, false, false, false, false};
    gamestuff_card_blink(c, flags);
    std::vector<int> rows0, rows1;
    for (int frame = 1; frame <= 42; frame++) {
        harness_step(1);
        rows0.push_back(source(layer(c, 6)).y);
        rows1.push_back(source(layer(c, 7)).y);
        if (frame < 40) {
            EXPECT_EQ(c.blink_counter, frame + 1);
        }
    }
    EXPECT_EQ(c.blink_counter, 0);
    for (int frame = 1; frame <= 42; frame++) {
        // Odd frames up to 39 switch: highlighted on 1, 5, 9, ..., normal on 3, 7, ...; even frames keep.
        const int odd = frame <= 40 ? (frame + 1) / 2 : 20;
        EXPECT_EQ(rows0[size_t(frame - 1)], odd % 2 == 1 ? 459 : 414) << "frame " << frame;
        EXPECT_EQ(rows1[size_t(frame - 1)], 427) << "an arrow that does not blink, frame " << frame;
    }
}

TEST_F(GameStuffTest, FlipNarrowsTheCardAndTellsMiddleThenEnd) {
    c_gamestuff_card& c = s_scene->cards[0];
    full_card(c);
    gamestuff_card_flip(c, 2);
    int middle = 0, end = 0;
    float narrowest = 85;
    for (int frame = 1; frame <= 30 && end == 0; frame++) {
        harness_step(1);
        narrowest = std::min(narrowest, float(place(layer(c, 0)).w));
        for (const s_event& e : s_events) {
            if (e.event == GAMESTUFF_EVENT_MIDDLE && middle == 0) {
                middle = frame;
                EXPECT_EQ(c.colour, 2);
                EXPECT_EQ(source(layer(c, 0)).x, 171 + 85 * 2);
            }
            if (e.event == GAMESTUFF_EVENT_TURNED) end = frame;
        }
        if (middle == 0) {
            EXPECT_EQ(c.colour, 1) << "frame " << frame;
        }
    }
    EXPECT_EQ(middle, 9); // 0 to 255 by 30
    EXPECT_EQ(end, 18);   // and back
    EXPECT_EQ(narrowest, 0);
    EXPECT_EQ(s_events, (std::vector<s_event>{{1, 251, -1, 100}, {1, 250, -1, 100}}));
    // At rest again: full width at its place, overlay clear.
    EXPECT_EQ(place(layer(c, 0)), (s_box{10, 10, 85, 103}));
    EXPECT_EQ(overlay_alpha(c), 0);
    EXPECT_EQ(c.animation, GAMESTUFF_ANIM_NONE);
}

TEST_F(GameStuffTest, PushMovesTowardsItsSideAndBack) {
    struct s_case {
        uint8_t direction;
        int dx, dy;             // displacement at the middle
        int early_dx, early_dy; // after a third of the way out
    };
    const s_case cases[] = {
        {0, 0, -12, 0, -4}, {2, 12, 0, 4, 0},  {4, 0, 12, 0, 4},    {6, -12, 0, -4, 0},
        {1, 12, -12, 8, 0}, {3, 12, 12, 8, 0}, {5, -12, 12, -8, 0}, {7, -12, -12, -8, 0}, // sideways first
    };
    for (const s_case& k : cases) {
        SCOPED_TRACE("direction " + std::to_string(k.direction));
        s_events.clear();
        c_gamestuff_card& c = s_scene->cards[1]; // at (105, 10)
        full_card(c);
        gamestuff_card_set_colour(c, 0);
        gamestuff_card_push(c, 3, k.direction);
        harness_step(3); // alpha 90 of 255
        EXPECT_EQ(place(layer(c, 0)), (s_box{105 + k.early_dx, 10 + k.early_dy, 85, 103}));
        harness_step(6);
        EXPECT_EQ(place(layer(c, 0)), (s_box{105 + k.dx, 10 + k.dy, 85, 103}));
        EXPECT_EQ(c.colour, 3);
        harness_step(9);
        EXPECT_EQ(place(layer(c, 0)), (s_box{105, 10, 85, 103}));
        EXPECT_EQ(s_events, (std::vector<s_event>{{1, 251, -1, 101}, {1, 250, -1, 101}}));
    }
}

TEST_F(GameStuffTest, GlideMovesTheCardThenTheInputAreaAndTellsTheTag) {
    c_gamestuff_card& c = s_scene->cards[2]; // at (200, 10)
    full_card(c);
    gamestuff_card_move(c, 1, 300, 200, 50, 7);
    harness_step(2);
    const s_box mid = place(layer(c, 1));
    EXPECT_GT(mid.x, 200);
    EXPECT_LT(mid.x, 300);
    EXPECT_EQ(controls_get(c.input_area)->x1, 200) << "the area waits for the end";
    harness_step(10);
    EXPECT_EQ(place(layer(c, 1)), (s_box{300, 200, 85, 103}));
    EXPECT_EQ(controls_get(c.input_area)->x1, 300);
    EXPECT_EQ(controls_get(c.input_area)->y1, 200);
    EXPECT_EQ(s_events, (std::vector<s_event>{{1, 102, -1, 102}}));
    // Without a tag the glide ends silently; mode 0 moves at once.
    s_events.clear();
    gamestuff_card_move(c, 1, 200, 10, 50, 0);
    harness_step(12);
    EXPECT_EQ(place(layer(c, 1)), (s_box{200, 10, 85, 103}));
    gamestuff_card_move(c, 0, 20, 30, 0, 1);
    EXPECT_EQ(place(layer(c, 1)), (s_box{20, 30, 85, 103}));
    EXPECT_TRUE(s_events.empty());
}

TEST_F(GameStuffTest, PointerEventsReachTheOwnersWithTheirSource) {
    c_gamestuff_card& c = s_scene->cards[0]; // (10, 10)
    full_card(c);
    gamestuff_card_set_enabled(c, true);
    c_gamestuff_boardcell& b = s_scene->cells[1]; // (100, 250)
    gamestuff_boardcell_set_visible(b, true);
    harness_click(40, 40);
    harness_step(1);
    harness_click(40, 40, true);
    harness_step(1);
    harness_click(140, 300);
    harness_step(1);
    harness_mouse_move(600, 10);
    harness_step(1);
    EXPECT_EQ(s_events, (std::vector<s_event>{{1, 103, -1, 100},
                                              {1, 105, -1, 100},
                                              {1, 106, -1, 100},
                                              {1, 107, -1, 100},
                                              {1, 108, -1, 100},
                                              {1, 104, -1, 100},
                                              {3, 103, 1, 201},
                                              {3, 105, 1, 201},
                                              {3, 106, 1, 201},
                                              {3, 104, 1, 201}}));
    // Disabled or hidden objects hear nothing; a cell's card never takes the cell's pointer.
    s_events.clear();
    gamestuff_card_set_enabled(c, false);
    gamestuff_boardcell_set_card(b, 12, 0, 1, 2, 3, 4, 0, NO_ARROWS);
    gamestuff_boardcell_set_visible(b, false);
    harness_click(40, 40);
    harness_click(140, 300);
    harness_step(2);
    EXPECT_TRUE(s_events.empty());
}

TEST_F(GameStuffTest, CellContentAndTheCardItReports) {
    c_gamestuff_boardcell& b = s_scene->cells[0];
    gamestuff_boardcell_set_visible(b, true);
    EXPECT_EQ(gamestuff_boardcell_get_type(b), GAMESTUFF_BOARDCELLTYPE_EMPTY);
    EXPECT_EQ(gamestuff_boardcell_get_card(b), 0);
    gamestuff_boardcell_set_type(b, GAMESTUFF_BOARDCELLTYPE_BLOC);
    EXPECT_EQ(gamestuff_boardcell_get_card(b), 0);
    gamestuff_boardcell_set_card(b, 40, 2, 1, 2, 3, 4, 1, ALL_ARROWS);
    EXPECT_EQ(gamestuff_boardcell_get_type(b), GAMESTUFF_BOARDCELLTYPE_CARD);
    EXPECT_EQ(gamestuff_boardcell_get_card(b), 40);
    EXPECT_EQ(b.card.colour, 2);
    EXPECT_TRUE(shown(b.card, 6));
    gamestuff_boardcell_set_stats(b, 9, 9, 9, 9, 3);
    EXPECT_EQ(source(layer(b.card, 2)).x, 86 + 19 * 9);
    // The cell tells its card's end, not its middle, with its own index and user data.
    gamestuff_boardcell_flip(b, 1);
    harness_step(20);
    EXPECT_EQ(s_events, (std::vector<s_event>{{3, 250, 0, 200}}));
    gamestuff_boardcell_set_dimmed(b, true);
    EXPECT_TRUE(b.card.dimmed);
    // A card set to definition 0 keeps content CARD but shows the back.
    gamestuff_boardcell_set_card(b, 0, 3, 1, 1, 1, 1, 1, ALL_ARROWS);
    EXPECT_EQ(gamestuff_boardcell_get_card(b), 0);
    EXPECT_FALSE(shown(b.card, 6));
    EXPECT_EQ(b.card.colour, 1) << "no colour for the back";
}

TEST_F(GameStuffTest, BackgroundFadeEndsAfter37FramesAndIsToldWhenAsked) {
    c_gamestuff_boardcell& b = s_scene->cells[2];
    gamestuff_boardcell_set_visible(b, true);
    gamestuff_boardcell_fade_in(b, true);
    harness_step(36);
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(b.background.parts[0].sprite.vertices[0].colour >> 24, 180u);
    harness_step(1);
    EXPECT_EQ(s_events, (std::vector<s_event>{{3, 102, 2, 202}}));
    EXPECT_EQ(b.background.parts[0].sprite.vertices[0].colour >> 24, 185u);
    s_events.clear();
    gamestuff_boardcell_fade_in(b, false);
    harness_step(40);
    EXPECT_TRUE(s_events.empty());
}

TEST_F(GameStuffTest, BattleNumberFallsAlongTheCurveAndTellsTheEnd) {
    c_gamestuff_boardcell& b = s_scene->cells[3];
    gamestuff_boardcell_set_visible(b, true);
    struct s_case {
        int start, target, end_frame; // the counting frame that tells 252
    };
    // The nearest integer reaches the target a few frames before the curve does (8 to 2 on frame 19);
    // the end is told on the next frame. A rising count ends at once.
    const s_case cases[] = {{8, 2, 20}, {5, 5, 1}, {150, 3, 25}, {2, 8, 1}};
    for (const s_case& k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + " to " + std::to_string(k.target));
        s_events.clear();
        gamestuff_boardcell_show_number(b, k.start, k.target);
        harness_step(3);
        EXPECT_EQ(b.number_value, k.start) << "shown without counting";
        gamestuff_boardcell_count_number(b);
        std::vector<int> values;
        int told = 0;
        for (int frame = 1; frame <= 30; frame++) {
            harness_step(1);
            values.push_back(b.number_value);
            if (told == 0 && !s_events.empty()) told = frame;
        }
        for (int frame = 1; frame <= 25 && k.start > k.target; frame++) {
            const double s = std::sin(20.0 * frame * 3.14159265358979 / 1000.0);
            EXPECT_EQ(values[size_t(frame - 1)], k.start + int(std::lround(s * (k.target - k.start))))
                << "frame " << frame;
        }
        EXPECT_EQ(values.back(), k.target);
        EXPECT_EQ(told, k.end_frame);
        EXPECT_EQ(s_events, (std::vector<s_event>{{3, 252, 3, 203}}));
        EXPECT_FALSE(b.number_counting);
        EXPECT_TRUE(b.number_shown);
    }
    gamestuff_boardcell_hide_number(b);
    EXPECT_FALSE(b.number_shown);
    EXPECT_EQ(b.number_value, 0);
}

TEST_F(GameStuffTest, ItemIconShowsItsDefinitionsPicture) {
    c_gamestuff_item& i = s_scene->items[0];
    const s_item_definition& d = item_definitions[5];
    gamestuff_item_set_item(i, d.id);
    EXPECT_EQ(i.sprite.parts[0].sprite.texture, gamestuff_texture(GAMESTUFF_SHEET_ITEMS + d.sheet));
    EXPECT_EQ(source(i.sprite.parts[0].sprite, 256), (s_box{d.picture_x, d.picture_y, 31, 31}));
    EXPECT_EQ(place(i.sprite.parts[0].sprite), (s_box{400, 420, 31, 31}));
    gamestuff_item_set_item(i, 0);
    EXPECT_EQ(i.sprite.parts[0].sprite.texture, -1) << "no picture for no item";
    // Pointer events come with source 2 once the owner listens.
    gamestuff_item_set_item(i, d.id);
    i.on_event = card_owner;
    gamestuff_item_set_visible(i, true);
    harness_click(410, 430);
    harness_step(1);
    ASSERT_GE(s_events.size(), 3u);
    EXPECT_EQ(s_events[2], (s_event{2, 106, -1, 300}));
}

TEST_F(GameStuffTest, CardsAndCellsMatchTheirGolden) {
    s_gamestuff_scene& s = *s_scene;
    const bool arrows[4][8] = {{true, false, true, false, true, false, true, false},
                               {true, true, true, true, true, true, true, true},
                               {false, true, false, true, false, true, false, true},
                               {true, false, false, true, true, false, false, false}};
    const uint8_t defs[4] = {3, 27, 58, 100};
    const uint8_t stats[4][4] = {{5, 2, 9, 16}, {10, 10, 7, 17}, {1, 4, 3, 18}, {19, 0, 8, 16}};
    for (int i = 0; i < 8; i++) {
        c_gamestuff_card& c = s.cards[i];
        if (i == 3) { // a back among them
            gamestuff_card_set_visible(c, true);
            continue;
        }
        const int k = i % 4;
        gamestuff_card_set_definition(c, defs[k]);
        gamestuff_card_set_colour(c, uint8_t(i % 4));
        gamestuff_card_set_stats(c, stats[k][0], stats[k][1], stats[k][2], stats[k][3], uint8_t(i % 4));
        gamestuff_card_set_arrows(c, arrows[k]);
        gamestuff_card_set_visible(c, true);
    }
    gamestuff_card_set_dimmed(s.cards[6], true);
    for (c_gamestuff_boardcell& b : s.cells)
        gamestuff_boardcell_set_visible(b, true);
    gamestuff_boardcell_set_card(s.cells[0], 45, 1, 6, 3, 8, 17, 3, arrows[1]);
    gamestuff_boardcell_set_type(s.cells[1], GAMESTUFF_BOARDCELLTYPE_BLOC);
    gamestuff_boardcell_set_highlight(s.cells[2], true);
    gamestuff_boardcell_set_card(s.cells[3], 61, 0, 2, 2, 2, 2, 0, arrows[0]);
    gamestuff_boardcell_show_number(s.cells[3], 127, 127);
    gamestuff_item_set_item(s.items[0], item_definitions[1].id);
    gamestuff_item_set_item(s.items[1], item_definitions[70].id);
    gamestuff_item_set_visible(s.items[0], true);
    gamestuff_item_set_visible(s.items[1], true);
    harness_mouse_move(630, 470);
    harness_step(2);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/gamestuff_cards.png", 8, why, 40))
        << why;
}

} // namespace

// [SECTION] Card information panel ---------------------------------------------------------------

namespace {

struct s_cardinfo_scene {
    c_dialogs_cardinfo large, compact;
    c_gamestuff_card card;
};
s_cardinfo_scene* s_info = nullptr;

void cardinfo_scene_proc(uint8_t message) {
    s_cardinfo_scene& s = *s_info;
    switch (message) {
    case SCENE_CREATE:
        controls_create_group(GROUP);
        sgroup_create(GROUP);
        sgroup_add(GROUP, GROUP);
        gamestuff_textures_load();
        dialogs_cardinfo_create(s.large, GROUP, GROUP, 130, 40, CARDINFO_LARGE);
        dialogs_cardinfo_create(s.compact, GROUP, GROUP, 130, 240, CARDINFO_COMPACT);
        gamestuff_card_create(s.card, GROUP, 20, 60, nullptr, 0, false);
        break;
    case SCENE_DESTROY:
        dialogs_cardinfo_free(s.large);
        dialogs_cardinfo_free(s.compact);
        gamestuff_card_free(s.card);
        gamestuff_textures_free();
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
        gamestuff_card_draw(s.card);
        dialogs_cardinfo_draw(s.large);
        dialogs_cardinfo_draw(s.compact);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

// Collection copies: 0 no skill and nothing else; 1 a learned passive skill, progression and a sign;
// 2 a skill the player does not have; 3 an active skill still being learned.
void fill_collection() {
    pinfos_free();
    s_pinfos_card c;
    c.card_number = 12;
    c.marks = 1;
    pinfos_cards.push_back(c);
    c.skill_id = 102; // Vigilance, passive
    c.marks = 4;
    c.progress = 3;
    c.progress_max = 10;
    c.sign = 4;
    pinfos_cards.push_back(c);
    c.skill_id = 103; // not the player's
    c.progress_max = 0;
    c.sign = 0;
    c.marks = 2;
    pinfos_cards.push_back(c);
    c.skill_id = 1001; // Commerce, active
    pinfos_cards.push_back(c);
    s_pinfos_skill k;
    k.id = 102;
    k.points = k.points_needed = 5;
    pinfos_skills.push_back(k);
    k.id = 1001;
    k.points = 2;
    pinfos_skills.push_back(k);
}

class CardInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        definitions_load_cards();
        definitions_load_skills();
        fill_collection();
        scene_ = std::make_unique<s_cardinfo_scene>();
        s_info = scene_.get();
        slot_ = scenes_register(cardinfo_scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
    }
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        s_info = nullptr;
        pinfos_free();
    }
    std::unique_ptr<s_cardinfo_scene> scene_;
    uint8_t slot_ = 0;
};

const std::string RARITY = "Raret\xE9 :\n\x0B";

TEST_F(CardInfoTest, TextIconAndGaugeFollowTheCopy) {
    struct s_case {
        int copy;
        bool large;
        std::string text;
        bool icon;
        s_box icon_source;
        bool gauge;
        int marks;
    };
    // Blanks before a skill name: room for the 24-pixel icon and a 4-pixel margin, at least five.
    const int32_t blank = userinterface_text_width(UI_FONT_NORMAL, " ");
    const std::string room(size_t(std::max(5, (28 + blank - 1) / blank)), ' ');
    const std::string sign = std::string("\n\x0B") + "Cette carte semble \xEAtre attir\xE9" +
                             "e\npar le signe " + pinfos_sign_name(4) + ".";
    const s_case cases[] = {
        {0, true, RARITY + "Comp. :  Aucune", false, {}, false, 1},
        {0, false, RARITY + "Comp\xE9tence :\n   Aucune", false, {}, false, 1},
        {1,
         true,
         RARITY + "Comp. :  " + room + "Vigilance\n\x0BProgression :" + sign,
         true,
         {389, 375, 24, 21},
         true,
         4},
        {1,
         false,
         RARITY + "Comp\xE9tence :\n" + room + "Vigilance\n\x0BProgression :",
         true,
         {389, 375, 24, 21},
         true,
         4},
        {2, true, RARITY + "Comp. :  " + room + "Fortune", false, {}, false, 2},
        {3, true, RARITY + "Comp. :  " + room + "Commerce", true, {38, 470, 24, 21}, false, 2},
        {3, false, RARITY + "Comp\xE9tence :\n" + room + "Commerce", true, {38, 470, 24, 21}, false, 2},
        {-1, true, "", false, {}, false, 0},
        {9, false, "", false, {}, false, 0}, // past the collection: empty, like -1
    };
    dialogs_cardinfo_show(s_info->large, true);
    dialogs_cardinfo_show(s_info->compact, true);
    for (const s_case& k : cases) {
        SCOPED_TRACE("copy " + std::to_string(k.copy) + (k.large ? " large" : " compact"));
        c_dialogs_cardinfo& p = k.large ? s_info->large : s_info->compact;
        dialogs_cardinfo_set(p, k.copy);
        EXPECT_EQ(dialogs_cardinfo_text(p), k.text);
        EXPECT_EQ(p.icon.h.visible != 0, k.icon);
        if (k.icon) {
            EXPECT_EQ(source(p.icon.h.parts.parts[0].sprite), k.icon_source);
        }
        EXPECT_EQ(p.gauge.h.visible != 0, k.gauge);
        EXPECT_EQ(p.marks, k.marks);
    }
    // The icon stands on the skill line in the room left before the name, the gauge beside (large)
    // or under (compact) "Progression :", wherever the font puts those lines.
    const int32_t line = dialogs_text_height(UI_FONT_NORMAL, "");
    for (c_dialogs_cardinfo* p : {&s_info->large, &s_info->compact}) {
        const bool large = p == &s_info->large;
        SCOPED_TRACE(large ? "large" : "compact");
        dialogs_cardinfo_set(*p, 1);
        const std::string& text = dialogs_cardinfo_text(*p);
        const size_t name = text.find("Vigilance");
        const size_t skill_line = text.rfind('\n', name) + (large ? 2 : 1);
        const std::string before = text.substr(skill_line, name - skill_line); // "Comp. :  " and blanks
        const std::string label = large ? "Comp. :  " : "";
        const int32_t skill_top =
            p->y + 12 + dialogs_text_height(UI_FONT_NORMAL, text.substr(0, skill_line)) - line;
        const s_box icon = place(p->icon.h.parts.parts[0].sprite);
        EXPECT_GE(icon.x, p->x + 14 + userinterface_text_width(UI_FONT_NORMAL, label.c_str()));
        EXPECT_LE(icon.x + icon.w, p->x + 14 + userinterface_text_width(UI_FONT_NORMAL, before.c_str()));
        EXPECT_NEAR(icon.y + icon.h / 2.0, skill_top + line / 2.0, 1.0);
        const size_t progression = text.find("Progression :");
        const int32_t progression_top =
            p->y + 12 + dialogs_text_height(UI_FONT_NORMAL, text.substr(0, progression)) - line;
        const s_box gauge = place(p->gauge.h.parts.parts[0].sprite);
        if (large) {
            EXPECT_GE(gauge.x, p->x + 14 + userinterface_text_width(UI_FONT_NORMAL, "Progression :"));
            EXPECT_NEAR(gauge.y + gauge.h / 2.0, progression_top + line / 2.0, 1.0);
        } else {
            EXPECT_EQ(gauge.x, p->x + 14);
            EXPECT_GE(gauge.y, progression_top + line);
        }
        EXPECT_LE(gauge.x + gauge.w, p->x + (large ? 269 : 200));
        EXPECT_EQ(userinterface_gauge_fill_width(p->gauge), 34); // 3 of 10 of 112 pixels
    }
    // Hidden, the panel draws nothing; shown again, the copy is still described.
    dialogs_cardinfo_show(s_info->large, false);
    EXPECT_FALSE(s_info->large.gauge.h.visible);
    dialogs_cardinfo_show(s_info->large, true);
    EXPECT_TRUE(s_info->large.gauge.h.visible);
}

TEST_F(CardInfoTest, BothFormsMatchTheirGolden) {
    s_cardinfo_scene& s = *s_info;
    const s_pinfos_card& copy = pinfos_cards[1];
    gamestuff_card_set_definition(s.card, copy.card_number);
    gamestuff_card_set_stats(s.card, 6, 3, 10, 17, 2);
    const bool arrows[8] = {true, false, true, false, false, true, false, false};
    gamestuff_card_set_arrows(s.card, arrows);
    gamestuff_card_set_visible(s.card, true);
    dialogs_cardinfo_set(s.large, 1);
    dialogs_cardinfo_set(s.compact, 1);
    dialogs_cardinfo_show(s.large, true);
    dialogs_cardinfo_show(s.compact, true);
    harness_mouse_move(630, 470);
    harness_step(2);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/cardinfo_panels.png", 8, why, 40))
        << why;
}

} // namespace
