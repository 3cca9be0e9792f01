// The card grid and card viewer dialogs on the real client, headless: the grid's counts, cell
// pictures and totals from a collection, adding and taking out copies, the events its cells send
// with and without right clicks; the viewer's stack, name line and counter, leafing through the
// copies both ways with wrap-around by clicks and the wheel, the slide of the pictures behind, a
// type with one copy or none; and both dialogs against their golden picture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/dialogs_cards.h"
#include "client/harness/harness.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "graphic/graphic.h"

namespace {

constexpr int32_t GROUP = 961;               // control group, super-group and animation key of the test scene
constexpr int32_t GRID_X = 5, GRID_Y = 30;   // framed grid; its cells start 12 further
constexpr int32_t INSET_X = 5, INSET_Y = 30; // inset grid, never shown: state and pictures only
constexpr int32_t VIEWER_X = 350, VIEWER_Y = 40; // framed viewer; front card at +76, +28

struct s_event {
    int group, code, value, user, count;
    bool operator==(const s_event&) const = default;
};
std::ostream& operator<<(std::ostream& o, const s_event& e) {
    return o << "(" << e.group << ", " << e.code << ", " << e.value << ", " << e.user << ", " << e.count
             << ")";
}
std::vector<s_event> s_events;

void grid_owner(uint8_t group, uint8_t code, int32_t type, intptr_t user, int32_t count) {
    s_events.push_back({group, code, type, int(user), count});
}
void viewer_owner(uint8_t group, uint8_t code, int32_t value, intptr_t user) {
    s_events.push_back({group, code, value, int(user), 0});
}

struct s_cards_scene {
    c_dialogs_cardsgrid grid, inset, clicky; // clicky reports right clicks
    c_dialogs_cardviewer viewer;
};
s_cards_scene* s_scene = nullptr;

void scene_proc(uint8_t message) {
    s_cards_scene& s = *s_scene;
    switch (message) {
    case SCENE_CREATE:
        controls_create_group(GROUP);
        sgroup_create(GROUP);
        sgroup_add(GROUP, GROUP);
        gamestuff_textures_load();
        dialogs_cardsgrid_create(s.grid, GROUP, GROUP, CONTROL_LAYER_TOP, GRID_X, GRID_Y, grid_owner, 7,
                                 CARDSGRID_FRAMED, false);
        dialogs_cardsgrid_create(s.inset, GROUP, GROUP, CONTROL_LAYER_TOP, INSET_X, INSET_Y, grid_owner, 8,
                                 CARDSGRID_INSET, false);
        dialogs_cardsgrid_create(s.clicky, GROUP, GROUP, CONTROL_LAYER_TOP, GRID_X, GRID_Y, grid_owner, 9,
                                 CARDSGRID_BARE, true);
        dialogs_cardviewer_create(s.viewer, GROUP, GROUP, CONTROL_LAYER_TOP, VIEWER_X, VIEWER_Y, viewer_owner,
                                  4, CARDVIEWER_FRAMED);
        break;
    case SCENE_DESTROY:
        dialogs_cardsgrid_free(s.grid);
        dialogs_cardsgrid_free(s.inset);
        dialogs_cardsgrid_free(s.clicky);
        dialogs_cardviewer_free(s.viewer);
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
        dialogs_cardsgrid_draw(s.grid);
        dialogs_cardsgrid_draw(s.clicky);
        dialogs_cardviewer_draw(s.viewer);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

// A copy of type `type` whose values tell it apart: glyphs i+1.., badge i % 4, arrow i % 8.
s_pinfos_card copy_of(uint8_t type, int i) {
    s_pinfos_card c;
    c.uid = uint32_t(1000 + i);
    c.card_number = type;
    for (int g = 0; g < 4; g++)
        c.stats[g] = uint8_t((i + g) % 10 + 1);
    c.badge = uint8_t(i % 4);
    c.arrows[i % 8] = 1;
    c.arrows[(i + 4) % 8] = 1;
    return c;
}

// The collection: type 5 three times (positions 0, 2, 5), type 12 once (1), type 40 twice (3, 4).
void fill_collection() {
    pinfos_free();
    const uint8_t types[] = {5, 12, 5, 40, 40, 5};
    for (int i = 0; i < 6; i++)
        pinfos_cards.push_back(copy_of(types[i], i));
}

class CardsDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s_events.clear();
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        definitions_load_cards();
        fill_collection();
        scene_ = std::make_unique<s_cards_scene>();
        s_scene = scene_.get();
        slot_ = scenes_register(scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
    }
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        s_scene = nullptr;
        pinfos_free();
    }
    std::unique_ptr<s_cards_scene> scene_;
    uint8_t slot_ = 0;
};

struct s_point {
    int x, y;
    bool operator==(const s_point&) const = default;
};
std::ostream& operator<<(std::ostream& o, const s_point& p) {
    return o << "(" << p.x << ", " << p.y << ")";
}
// Where a cell's picture comes from in the skin.
s_point cell_source(const c_dialogs_cardsgrid& g, int type) {
    const s_graphic_sprite& s = g.grid.cells[size_t(type - 1)].sprite;
    return {int(std::lround(s.vertices[1].u * 512.f)), int(std::lround(s.vertices[1].v * 512.f))};
}
s_point label_at(const c_userinterface_label& l) {
    return {l.x, l.y};
}
// The pixel at the centre of a framed-grid cell.
s_point cell_centre(int type) {
    return {GRID_X + 12 + 30 * ((type - 1) / 10) + 14, GRID_Y + 12 + 30 * ((type - 1) % 10) + 14};
}
s_point card_at(const c_gamestuff_card& c) {
    return {c.rect.x, c.rect.y};
}
s_point piece(int category, bool several) {
    return {124 + 30 * category, several ? 444 : 414};
}

TEST_F(CardsDialogsTest, RefreshCountsEachTypeAndSetsTheCellPictures) {
    s_cards_scene& s = *s_scene;
    dialogs_cardsgrid_refresh(s.grid);
    dialogs_cardsgrid_refresh(s.inset);
    const int cat5 = card_definitions[5].category, cat12 = card_definitions[12].category,
              cat40 = card_definitions[40].category;
    struct s_case {
        int type;
        std::vector<int32_t> copies;
        s_point framed, inset;
    };
    const s_case cases[] = {
        {5, {0, 2, 5}, piece(cat5, true), piece(cat5, true)},
        {12, {1}, piece(cat12, false), piece(cat12, false)},
        {40, {3, 4}, piece(cat40, true), piece(cat40, true)},
        {1, {}, {124, 414}, {124, 444}},
        {100, {}, {124, 414}, {124, 444}},
    };
    for (const s_case& k : cases) {
        SCOPED_TRACE("type " + std::to_string(k.type));
        EXPECT_EQ(dialogs_cardsgrid_copies(s.grid, k.type), k.copies);
        EXPECT_EQ(dialogs_cardsgrid_owned(s.grid, k.type), !k.copies.empty());
        EXPECT_EQ(cell_source(s.grid, k.type), k.framed);
        EXPECT_EQ(cell_source(s.inset, k.type), k.inset);
    }
    EXPECT_TRUE(dialogs_cardsgrid_copies(s.grid, 0).empty());
    EXPECT_TRUE(dialogs_cardsgrid_copies(s.grid, 101).empty());
    // Totals: six copies of three types, right-aligned on their column; the captions as laid out.
    struct s_label {
        const c_dialogs_cardsgrid* g;
        int index;
        std::string text;
        s_point at;
        bool right;
    };
    const s_label labels[] = {
        {&s.grid, 0, "Nbre de cartes:", {GRID_X + 17, GRID_Y + 317}, false},
        {&s.grid, 1, "6", {GRID_X + 152, GRID_Y + 317}, true},
        {&s.grid, 2, "Cartes uniques:", {GRID_X + 176, GRID_Y + 317}, false},
        {&s.grid, 3, "3", {GRID_X + 302, GRID_Y + 317}, true},
        {&s.inset, 0, "Nbre de cartes:", {INSET_X + 15, INSET_Y + 319}, false},
        {&s.inset, 1, "6", {INSET_X + 150, INSET_Y + 320}, true},
        {&s.inset, 2, "Cartes uniques:", {INSET_X + 174, INSET_Y + 319}, false},
        {&s.inset, 3, "3", {INSET_X + 300, INSET_Y + 320}, true},
    };
    for (const s_label& l : labels) {
        SCOPED_TRACE(l.text);
        const c_userinterface_label& label = l.g->labels[l.index];
        EXPECT_EQ(userinterface_label_text(label), l.text);
        s_point at = label_at(label);
        if (l.right) at.x += userinterface_text_width(UI_FONT_BOLD, l.text.c_str());
        EXPECT_EQ(at, l.at);
    }
    // A refresh after the collection changed starts from nothing.
    pinfos_cards.resize(2);
    dialogs_cardsgrid_refresh(s.grid);
    EXPECT_EQ(dialogs_cardsgrid_copies(s.grid, 5), (std::vector<int32_t>{0}));
    EXPECT_FALSE(dialogs_cardsgrid_owned(s.grid, 40));
    EXPECT_EQ(cell_source(s.grid, 5), piece(cat5, false));
    EXPECT_EQ(cell_source(s.grid, 40), (s_point{124, 414}));
    EXPECT_EQ(userinterface_label_text(s.grid.labels[1]), "2");
    EXPECT_EQ(userinterface_label_text(s.grid.labels[3]), "2");
}

TEST_F(CardsDialogsTest, TakingOutAndAddingCopiesKeepsTheOrderAndTheTotals) {
    c_dialogs_cardsgrid& g = s_scene->grid;
    struct s_case {
        std::string what;
        int type, n;
        int32_t removed;
        std::vector<int32_t> left;
        int total, types;
    };
    // Applied in order on type 5's copies 0, 2, 5 (six copies of three types).
    const s_case cases[] = {
        {"second of three", 5, 1, 2, {0, 5}, 5, 3}, {"past the end", 5, 2, -1, {0, 5}, 5, 3},
        {"negative", 5, -1, -1, {0, 5}, 5, 3},      {"type 0", 0, 0, -1, {0, 5}, 5, 3},
        {"type 101", 101, 0, -1, {0, 5}, 5, 3},     {"last of one", 12, 0, 1, {0, 5}, 4, 2},
        {"first of two", 5, 0, 0, {5}, 3, 2},       {"last of the type", 5, 0, 5, {}, 2, 1},
    };
    dialogs_cardsgrid_refresh(g);
    for (const s_case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(dialogs_cardsgrid_remove(g, k.type, k.n), k.removed);
        EXPECT_EQ(dialogs_cardsgrid_copies(g, 5), k.left);
        EXPECT_EQ(userinterface_label_text(g.labels[1]), std::to_string(k.total));
        EXPECT_EQ(userinterface_label_text(g.labels[3]), std::to_string(k.types));
    }
    EXPECT_EQ(cell_source(g, 5), (s_point{124, 414}));
    // Adding appends and brings the picture back.
    dialogs_cardsgrid_add(g, 5, 2);
    dialogs_cardsgrid_add(g, 5, 0);
    dialogs_cardsgrid_add(g, 0, 3); // no such type: nothing
    EXPECT_EQ(dialogs_cardsgrid_copies(g, 5), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(cell_source(g, 5), piece(card_definitions[5].category, true));
    EXPECT_EQ(g.grid.cells[4].digit_count, 1);
    EXPECT_EQ(userinterface_label_text(g.labels[1]), "4");
    EXPECT_EQ(userinterface_label_text(g.labels[3]), "2");
}

TEST_F(CardsDialogsTest, CellsReportToTheOwnerRightClicksOnlyWhenAskedFor) {
    s_cards_scene& s = *s_scene;
    struct s_case {
        c_dialogs_cardsgrid* g;
        int user;
        bool right_clicks;
    };
    const s_case cases[] = {{&s.grid, 7, false}, {&s.clicky, 9, true}};
    for (const s_case& k : cases) {
        SCOPED_TRACE(k.user);
        dialogs_cardsgrid_refresh(*k.g);
        dialogs_cardsgrid_show(*k.g, true);
        s_events.clear();
        // The bare grid has no frame: its cells start at the dialog's corner.
        const int dx = k.g == &s.clicky ? -12 : 0;
        const s_point five = cell_centre(5), forty = cell_centre(40);
        harness_click(five.x + dx, five.y + dx);
        harness_step(1);
        harness_click(forty.x + dx, forty.y + dx, true);
        harness_step(1);
        std::vector<s_event> expected = {
            {17, 205, 5, k.user, 3}, {17, 203, 5, k.user, 3}, {17, 205, 40, k.user, 2}};
        if (k.right_clicks) expected.push_back({17, 204, 40, k.user, 2});
        EXPECT_EQ(s_events, expected);
        dialogs_cardsgrid_show(*k.g, false);
    }
    // A modal grid holds its group's modal layer while shown, and gives it back when hidden.
    const auto alive_at = [](uint8_t level) {
        int n = 0;
        for (const s_layer_entry& e : controls_layers())
            n += e.alive && e.layer == level;
        return n;
    };
    const int before = alive_at(2);
    dialogs_cardsgrid_show(s.grid, true, true);
    dialogs_cardsgrid_show(s.grid, true, true); // once only
    EXPECT_EQ(alive_at(2), before + 1);
    dialogs_cardsgrid_show(s.grid, false);
    EXPECT_EQ(alive_at(2), before);
    // A hidden grid reports nothing.
    s_events.clear();
    const s_point five = cell_centre(5);
    harness_click(five.x, five.y);
    harness_step(1);
    EXPECT_TRUE(s_events.empty());
}

SDL_Event wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    return e;
}

TEST_F(CardsDialogsTest, ViewerLeafsThroughTheCopiesBothWaysAndWraps) {
    c_dialogs_cardviewer& v = s_scene->viewer;
    dialogs_cardviewer_show(v, true);
    dialogs_cardviewer_set(v, {0, 2, 5}, 5);
    const std::string name =
        card_definitions[5].name + " [" + pinfos_card_category_name(card_definitions[5].category) + "]";
    EXPECT_EQ(userinterface_label_text(v.name), name);
    EXPECT_EQ(userinterface_label_text(v.counter), "1/3");
    EXPECT_EQ(s_events, (std::vector<s_event>{{18, 205, 0, 4, 0}}));
    EXPECT_TRUE(v.arrows[0].h.visible && v.arrows[1].h.visible && v.counter.h.visible);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(v.cards[i].visible, i < 3) << i;

    const int front_x = VIEWER_X + 76 + 20, front_y = VIEWER_Y + 28 + 40;
    struct s_step {
        std::string what;
        int kind; // 0 left click, 1 right click, 2 wheel up, 3 wheel down
        std::string counter;
        int32_t position;
    };
    const s_step steps[] = {
        {"left click wraps back to the last", 0, "3/3", 5},
        {"left click", 0, "2/3", 2},
        {"right click", 1, "3/3", 5},
        {"right click wraps forward to the first", 1, "1/3", 0},
        {"wheel down wraps back", 3, "3/3", 5},
        {"wheel up wraps forward", 2, "1/3", 0},
        {"wheel up", 2, "2/3", 2},
    };
    for (const s_step& k : steps) {
        SCOPED_TRACE(k.what);
        s_events.clear();
        if (k.kind < 2) {
            harness_click(front_x, front_y, k.kind == 1);
        } else {
            harness_mouse_move(5, 5); // the wheel works anywhere on the screen
            harness_push(wheel(k.kind == 2 ? 1 : -1));
        }
        harness_step(1);
        EXPECT_EQ(userinterface_label_text(v.counter), k.counter);
        EXPECT_EQ(dialogs_cardviewer_current(v), k.position);
        EXPECT_EQ(s_events, (std::vector<s_event>{{18, 205, k.position, 4, 0}}));
        // The front card carries the copy's own values.
        const s_pinfos_card& copy = pinfos_cards[size_t(k.position)];
        for (int g = 0; g < 4; g++)
            EXPECT_EQ(v.cards[0].glyphs[g], copy.stats[g]);
        EXPECT_EQ(v.cards[0].badge, copy.badge);
        for (int a = 0; a < 8; a++)
            EXPECT_EQ(v.cards[0].arrows[a], copy.arrows[a] != 0);
    }
}

TEST_F(CardsDialogsTest, PicturesBehindSlideBackIntoTheStack) {
    c_dialogs_cardviewer& v = s_scene->viewer;
    dialogs_cardviewer_show(v, true);
    dialogs_cardviewer_set(v, {0, 2, 5, 3, 4, 1}, 5); // six copies: five pictures
    const int sx = VIEWER_X + 76, sy = VIEWER_Y + 28;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(card_at(v.cards[i]), (s_point{sx + 8 * i, sy + 2 * i})) << i;
    dialogs_cardviewer_leaf(v, true);
    EXPECT_EQ(userinterface_label_text(v.counter), "2/6");
    EXPECT_EQ(card_at(v.cards[0]), (s_point{sx, sy}));
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(card_at(v.cards[i]), (s_point{sx + 8 * i - 8, sy + 2 * i})) << i;
    harness_step(20);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(card_at(v.cards[i]), (s_point{sx + 8 * i, sy + 2 * i})) << i;
}

TEST_F(CardsDialogsTest, OneCopyDoesNotLeafAndNoCopyShowsNothing) {
    c_dialogs_cardviewer& v = s_scene->viewer;
    dialogs_cardviewer_show(v, true);
    dialogs_cardviewer_set(v, {1}, 12);
    EXPECT_EQ(s_events, (std::vector<s_event>{{18, 205, 1, 4, 0}}));
    EXPECT_TRUE(v.cards[0].visible);
    EXPECT_FALSE(v.cards[1].visible);
    EXPECT_FALSE(v.counter.h.visible || v.arrows[0].h.visible || v.arrows[1].h.visible);
    EXPECT_TRUE(v.name.h.visible);
    s_events.clear();
    harness_click(VIEWER_X + 96, VIEWER_Y + 68, true);
    harness_push(wheel(1));
    harness_step(1);
    dialogs_cardviewer_leaf(v, false);
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(dialogs_cardviewer_current(v), 1);

    dialogs_cardviewer_set(v, {}, 40);
    EXPECT_EQ(s_events, (std::vector<s_event>{{18, 205, -1, 4, 0}}));
    EXPECT_EQ(dialogs_cardviewer_current(v), -1);
    for (const c_gamestuff_card& c : v.cards)
        EXPECT_FALSE(c.visible);
    EXPECT_FALSE(v.name.h.visible || v.counter.h.visible || v.arrows[0].h.visible);
    EXPECT_TRUE(v.frame.h.visible);
    // Clearing says nothing to the owner; hiding and showing again keeps what was shown.
    dialogs_cardviewer_set(v, {3, 4}, 40);
    s_events.clear();
    dialogs_cardviewer_show(v, false);
    EXPECT_FALSE(v.cards[0].visible);
    dialogs_cardviewer_show(v, true);
    EXPECT_TRUE(v.cards[1].visible && v.counter.h.visible);
    dialogs_cardviewer_clear(v);
    EXPECT_TRUE(s_events.empty());
    EXPECT_FALSE(v.cards[0].visible);
}

TEST_F(CardsDialogsTest, GridAndViewerMatchTheirGolden) {
    s_cards_scene& s = *s_scene;
    // A small collection with one type past ten copies to show the two-digit count.
    for (int i = 0; i < 11; i++)
        pinfos_cards.push_back(copy_of(77, 10 + i));
    pinfos_cards.push_back(copy_of(100, 30));
    dialogs_cardsgrid_refresh(s.grid);
    dialogs_cardsgrid_show(s.grid, true);
    dialogs_cardviewer_set_colour(s.viewer, 1);
    dialogs_cardviewer_show(s.viewer, true);
    dialogs_cardviewer_set(s.viewer, dialogs_cardsgrid_copies(s.grid, 5), 5);
    dialogs_cardviewer_leaf(s.viewer, true);
    const s_point forty = cell_centre(40);
    harness_mouse_move(forty.x, forty.y); // the hover frame on a cell
    harness_step(30);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/cards_dialogs.png", 8, why, 40))
        << why;
}

} // namespace
