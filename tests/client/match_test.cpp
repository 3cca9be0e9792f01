// The match on the real client, headless. The board widgets by themselves: where each operation puts its
// sprites and what it reports (a table of cases), what it changes on screen, the score and opponent panels
// and the card pop-up; then the match view fed a scripted match through its packet handler, with the
// requests it sends read back from a socketpair: set-up and opening, a placement, a target choice,
// battles, a capture, a combo, a statistics change, scores, the result and the closing, the clock's
// automatic moves, the hidden view, malformed lists and a stalled queue.
// Golden pictures: the board in mid-match, and a battle.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/dialogs_gameboard.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/harness/harness.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/ui/controls.h"
#include "client/ui/objects.h"
#include "common/base/utils.h"
#include "graphic/graphic.h"

namespace {

using bytes = std::vector<uint8_t>;

// [SECTION] Geometry of the records ------------------------------------------------------------------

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
uint32_t rgb(const s_graphic_sprite& s) {
    return s.vertices[0].colour & 0xFFFFFF;
}

const bool ALL[8] = {true, true, true, true, true, true, true, true};
const uint8_t GLYPHS[4] = {5, 10, 3, 16};

// [SECTION] Board widgets ------------------------------------------------------------------------------

constexpr int32_t GROUP = 963;

struct s_board_event {
    int code, cell, extra;
    bool operator==(const s_board_event&) const = default;
};
std::ostream& operator<<(std::ostream& o, const s_board_event& e) {
    return o << "{" << e.code << ", " << e.cell << ", " << e.extra << "}";
}
std::vector<s_board_event> s_board_events;
int s_enabled_at_click = -1; // cells still enabled when the owner heard of the last placing click
c_dialogs_gameboard* s_owner_board = nullptr;
void board_owner(uint8_t group, uint8_t code, uint8_t cell, intptr_t user, int32_t extra) {
    EXPECT_EQ(group, DIALOGS_GROUP_GAMEBOARD);
    EXPECT_EQ(user, 77);
    s_board_events.push_back({code, cell, extra});
    if (code != GAMEBOARD_CLICKED || extra != 0) return;
    c_dialogs_gameboard& b = *s_owner_board;
    s_enabled_at_click = 0;
    for (int c = 0; c < gameboard_cell_count(b); c++)
        s_enabled_at_click += gameboard_cell(b, c)->enabled ? 1 : 0;
}

struct s_widgets_scene {
    c_dialogs_gameboard board;
    c_dialogs_gamescore score;
    c_dialogs_gameopponent opponent;
    c_dialogs_cardpopup popup;
    int32_t queued = 0; // sprites the board queued in the last draw
};
s_widgets_scene* s_widgets = nullptr;

void widgets_proc(uint8_t message) {
    s_widgets_scene& s = *s_widgets;
    switch (message) {
    case SCENE_CREATE:
        controls_create_group(GROUP);
        sgroup_create(GROUP);
        sgroup_add(GROUP, GROUP);
        userinterface_set_owner(GROUP, GROUP);
        gamestuff_textures_load();
        gameboard_create(s.board, GROUP, GROUP, 182, 30, board_owner, 77);
        s_owner_board = &s.board;
        gamescore_create(s.score, GROUP, GROUP, 55, 372);
        gameopponent_create(s.opponent, GROUP, GROUP, 22, 100);
        cardpopup_create(s.popup, GROUP, GROUP);
        break;
    case SCENE_DESTROY:
        gameboard_free(s.board);
        gameopponent_free(s.opponent);
        cardpopup_free(s.popup);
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
    case SCENE_DRAW: {
        graphic_renderer2D_render_begin(s_graphics.renderer);
        const int32_t before = graphic_renderer2D_get_pushsprcount(s_graphics.renderer);
        gameboard_draw(s.board);
        s.queued = graphic_renderer2D_get_pushsprcount(s_graphics.renderer) - before;
        gamescore_draw(s.score);
        gameopponent_draw(s.opponent);
        cardpopup_draw(s.popup);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    }
    default:
        break;
    }
}

class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s_board_events.clear();
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        definitions_load_cards();
        definitions_load_skills();
        pinfos_free();
        scene_ = std::make_unique<s_widgets_scene>();
        s_widgets = scene_.get();
        slot_ = scenes_register(widgets_proc);
        scenes_switch(slot_, true);
        harness_step(2);
    }
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        pinfos_free();
        s_widgets = nullptr;
    }
    c_dialogs_gameboard& board() { return s_widgets->board; }
    c_gamestuff_boardcell& cell(int c) { return *gameboard_cell(board(), c); }
    std::unique_ptr<s_widgets_scene> scene_;
    uint8_t slot_ = 0;
};

TEST_F(BoardTest, BuildPlacesTheCellsOfEachTypeAndClearEmptiesIt) {
    struct s_case {
        uint8_t type;
        int cells;
        s_box last; // the last cell
    };
    const s_case cases[] = {{GAMEBOARD_4X4, 16, {182 + 3 * 87, 30 + 3 * 105, 85, 103}},
                            {GAMEBOARD_5X5, 25, {182 + 4 * 70, 30 + 4 * 84, 68, 82}}};
    for (const s_case& k : cases) {
        SCOPED_TRACE(int(k.type));
        gameboard_build(board(), k.type);
        ASSERT_EQ(gameboard_cell_count(board()), k.cells);
        EXPECT_EQ(gameboard_cell(board(), k.cells), nullptr);
        c_gamestuff_boardcell& last = cell(k.cells - 1);
        EXPECT_EQ((s_box{last.rect.x, last.rect.y, last.rect.width, last.rect.height}), k.last);
        EXPECT_TRUE(last.visible);
        EXPECT_EQ(last.index, k.cells - 1);
        harness_step(1);
        EXPECT_EQ(s_widgets->queued, k.cells) << "empty backgrounds only: effects hidden, no combo";
        gameboard_clear(board());
        EXPECT_EQ(board().board_type, GAMEBOARD_NONE);
        harness_step(1);
        EXPECT_EQ(s_widgets->queued, 0);
    }
}

// Each operation, by what it leaves in the records and the events it tells.
TEST_F(BoardTest, OperationsTable) {
    struct s_case {
        const char* name;
        uint8_t type;
        std::function<void(c_dialogs_gameboard&)> run;
        int frames;
        std::function<void(c_dialogs_gameboard&)> check;
        std::vector<s_board_event> events;
    };
    const uint8_t two[2] = {1, 4};
    const uint8_t four[4] = {0, 99, 2, 3}; // 99 lies off the board
    const s_case cases[] = {
        {"fade in: only cell 0 tells the end",
         GAMEBOARD_4X4,
         [](c_dialogs_gameboard& b) { gameboard_fade_in(b); },
         40,
         [](c_dialogs_gameboard& b) {
             EXPECT_EQ(b.big[15].background.parts[0].sprite.vertices[0].colour >> 24, 185u);
         },
         {{GAMEBOARD_FADED, 0, 0}}},
        {"flip two cells: each tells its end",
         GAMEBOARD_4X4,
         [&](c_dialogs_gameboard& b) {
             gameboard_set_card(b, 1, 9, 0, GLYPHS, 0, ALL);
             gameboard_set_card(b, 4, 9, 0, GLYPHS, 0, ALL);
             gameboard_flip_cells(b, 2, 2, two);
         },
         20,
         [](c_dialogs_gameboard& b) {
             EXPECT_EQ(b.big[1].card.colour, 2);
             EXPECT_EQ(b.big[4].card.colour, 2);
         },
         {{GAMEBOARD_TURNED, 0, 0}, {GAMEBOARD_TURNED, 0, 0}}},
        {"flip nothing reads nothing",
         GAMEBOARD_4X4,
         [](c_dialogs_gameboard& b) { gameboard_flip_cells(b, 2, 0, nullptr); },
         20,
         [](c_dialogs_gameboard&) {},
         {}},
        {"choose: candidates lit and enabled, the rest dimmed",
         GAMEBOARD_5X5,
         [&](c_dialogs_gameboard& b) {
             for (uint8_t c : {0, 2, 3, 7})
                 gameboard_set_card(b, c, 9, 0, GLYPHS, 0, ALL);
             gameboard_choose(b, 7, 4, four);
         },
         1,
         [](c_dialogs_gameboard& b) {
             EXPECT_TRUE(b.choosing);
             EXPECT_FALSE(b.small[7].card.dimmed);
             EXPECT_FALSE(b.small[7].enabled);
             for (int c : {0, 2, 3}) {
                 EXPECT_TRUE(b.small[c].highlighted) << c;
                 EXPECT_TRUE(b.small[c].enabled) << c;
                 EXPECT_FALSE(b.small[c].card.dimmed) << c;
             }
             EXPECT_FALSE(b.small[1].enabled);
             gameboard_end_choice(b);
             EXPECT_FALSE(b.choosing);
             EXPECT_FALSE(b.small[0].highlighted);
             EXPECT_FALSE(b.small[0].enabled);
         },
         {}},
        {"battle with equal finals: the attacker loses; clash between the cells",
         GAMEBOARD_4X4,
         [](c_dialogs_gameboard& b) {
             gameboard_set_card(b, 5, 9, 0, GLYPHS, 0, ALL);
             gameboard_set_card(b, 6, 9, 1, GLYPHS, 0, ALL);
             gameboard_battle(b, 1, 5, 6, 200, 120, 150, 120);
             gameboard_clash(b);
             gameboard_count(b);
         },
         30,
         [](c_dialogs_gameboard& b) {
             EXPECT_EQ(b.battle_record.loser, 5);
             EXPECT_EQ(b.big[5].number_value, 120);
             EXPECT_EQ(b.big[6].number_value, 120);
             EXPECT_EQ(place(b.clash.h.parts.parts[0].sprite),
                       (s_box{(1 + 2) * 85 / 2 + 182 - 3, 2 * 103 / 2 + 30 + 11, 96, 96}));
             gameboard_flip_loser(b);
         },
         {{GAMEBOARD_COUNTED, 0, 0}, {GAMEBOARD_TURNED, 0, 0}}},
        {"battle with a lower second final: the second loses; small clash",
         GAMEBOARD_5X5,
         [](c_dialogs_gameboard& b) {
             gameboard_battle(b, 0, 12, 7, 100, 90, 90, 89);
             gameboard_clash(b);
         },
         1,
         [](c_dialogs_gameboard& b) {
             EXPECT_EQ(b.battle_record.loser, 7);
             EXPECT_EQ(place(b.clash.h.parts.parts[0].sprite),
                       (s_box{(2 + 2) * 68 / 2 + 182 - 3, (2 + 1) * 82 / 2 + 30 + 11, 77, 77}));
             EXPECT_TRUE(b.small[12].number_shown);
         },
         {}},
        {"combo: pushes, label and count beside the source",
         GAMEBOARD_4X4,
         [&](c_dialogs_gameboard& b) {
             gameboard_set_card(b, 1, 9, 0, GLYPHS, 0, ALL);
             gameboard_set_card(b, 4, 9, 0, GLYPHS, 0, ALL);
             const uint8_t directions[2] = {2, 0xFF};
             gameboard_combo(b, 5, 3, 2, two, directions);
         },
         20,
         [](c_dialogs_gameboard& b) {
             EXPECT_EQ(b.big[1].card.colour, 3);
             EXPECT_EQ(b.big[4].card.colour, 3);
             EXPECT_TRUE(b.combo_shown);
             EXPECT_EQ(place(b.combo_label), (s_box{182 + 87 + 5, 30 + 105 + 35, 110, 35}));
             EXPECT_EQ(place(b.combo_count), (s_box{182 + 87 - 23, 30 + 105 + 34, 27, 36}));
             EXPECT_EQ(source(b.combo_count), (s_box{28 + 27 * 2, 442, 27, 36}));
             gameboard_hide_combo(b);
             EXPECT_FALSE(b.combo_shown);
         },
         {{GAMEBOARD_TURNED, 0, 0}, {GAMEBOARD_TURNED, 0, 0}}},
        {"small combo places",
         GAMEBOARD_5X5,
         [&](c_dialogs_gameboard& b) { gameboard_combo(b, 6, 1, 0, nullptr, nullptr); },
         1,
         [](c_dialogs_gameboard& b) {
             EXPECT_EQ(place(b.combo_label), (s_box{182 + 70 + 2, 30 + 84 + 30, 88, 28}));
             EXPECT_EQ(place(b.combo_count), (s_box{182 + 70 - 20, 30 + 84 + 29, 22, 29}));
         },
         {}},
        {"stats effect at the cell, moved left",
         GAMEBOARD_5X5,
         [](c_dialogs_gameboard& b) { gameboard_stats_effect(b, 6); },
         1,
         [](c_dialogs_gameboard& b) {
             EXPECT_EQ(place(b.stats.h.parts.parts[0].sprite), (s_box{182 + 70 - 15, 30 + 84, 98, 102}));
             EXPECT_TRUE(b.stats.h.visible);
         },
         {}},
    };
    for (const s_case& k : cases) {
        SCOPED_TRACE(k.name);
        s_board_events.clear();
        gameboard_build(board(), k.type);
        k.run(board());
        harness_step(k.frames);
        k.check(board());
        harness_step(20);
        EXPECT_EQ(s_board_events, k.events);
    }
}

std::vector<s_board_event> clicks() {
    std::vector<s_board_event> c;
    for (const s_board_event& e : s_board_events)
        if (e.code == GAMEBOARD_CLICKED) c.push_back(e);
    return c;
}

// The same operations as pixels: each one changes the picture where it should, over an empty board.
TEST_F(BoardTest, OperationsShowOnScreen) {
    gameboard_build(board(), GAMEBOARD_4X4);
    harness_mouse_move(630, 470);
    harness_step(2);
    const s_harness_picture empty = harness_read_frame();
    // Somewhere within 8 pixels of the point.
    auto differs = [&](const s_harness_picture& now, int x, int y) {
        for (int dy = -8; dy <= 8; dy += 4)
            for (int dx = -8; dx <= 8; dx += 4) {
                const uint32_t a = empty.at(x + dx, y + dy), b = now.at(x + dx, y + dy);
                for (int shift : {0, 8, 16})
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) return true;
            }
        return false;
    };
    struct s_case {
        const char* name;
        std::function<void(c_dialogs_gameboard&)> run;
        int frames;
        int x, y; // a point the operation must change
    };
    const s_case cases[] = {
        {"a blocked cell", [](c_dialogs_gameboard& b) { gameboard_set_block(b, 0); }, 1, 182 + 20, 30 + 20},
        {"a card", [](c_dialogs_gameboard& b) { gameboard_set_card(b, 5, 23, 1, GLYPHS, 1, ALL); }, 1,
         182 + 87 + 42, 30 + 105 + 90},
        {"battle numbers", [](c_dialogs_gameboard& b) { gameboard_battle(b, 0, 10, 11, 88, 40, 77, 30); }, 1,
         182 + 2 * 87 + 42, 30 + 2 * 105 + 51},
        {"the clash", [](c_dialogs_gameboard& b) { gameboard_clash(b); }, 2, (2 + 3) * 85 / 2 + 182 - 3 + 48,
         4 * 103 / 2 + 30 + 11 + 48},
        {"the combo label", [](c_dialogs_gameboard& b) { gameboard_combo(b, 14, 0, 0, nullptr, nullptr); }, 1,
         182 + 2 * 87 + 5 + 55, 30 + 3 * 105 + 35 + 17},
        {"the result banner", [](c_dialogs_gameboard& b) { gameboard_result(b, 2); }, 30, 170 + 184,
         191 + 49},
    };
    for (const s_case& k : cases) {
        SCOPED_TRACE(k.name);
        k.run(board());
        harness_step(k.frames);
        EXPECT_TRUE(differs(harness_read_frame(), k.x, k.y));
    }
}

TEST_F(BoardTest, ClicksAreTakenOnlyWhereTheyMayBe) {
    gameboard_build(board(), GAMEBOARD_4X4);
    gameboard_set_block(board(), 0);
    gameboard_set_card(board(), 1, 9, 0, GLYPHS, 0, ALL);
    gameboard_set_enabled(board(), true);
    harness_click(182 + 10, 30 + 10);      // blocked
    harness_click(182 + 87 + 10, 30 + 10); // holds a card
    harness_step(1);
    EXPECT_TRUE(clicks().empty());
    EXPECT_EQ(s_board_events.back(), (s_board_event{GAMEBOARD_ENTER, 1, 9})) << "the card under the pointer";
    s_board_events.clear();
    harness_click(182 + 2 * 87 + 10, 30 + 10); // empty: taken, and every cell disabled before the owner hears
    harness_step(1);
    EXPECT_EQ(clicks(), (std::vector<s_board_event>{{GAMEBOARD_CLICKED, 2, 0}}));
    EXPECT_EQ(s_enabled_at_click, 0) << "every cell disabled before the owner hears of the click";
    for (int c = 0; c < 16; c++)
        EXPECT_FALSE(cell(c).enabled) << c;
    // Choosing: only a candidate card takes the click, and ends the choice.
    s_board_events.clear();
    const uint8_t candidates[1] = {1};
    gameboard_choose(board(), 5, 1, candidates);
    harness_click(182 + 87 + 10, 30 + 10);
    harness_step(1);
    EXPECT_EQ(clicks(), (std::vector<s_board_event>{{GAMEBOARD_CLICKED, 1, GAMEBOARD_TARGET}}));
    EXPECT_FALSE(board().choosing);
    EXPECT_FALSE(cell(1).highlighted);
}

TEST_F(BoardTest, RandomEmptyCellFindsTheEmptyOnesAndNoneOnAFullBoard) {
    gameboard_build(board(), GAMEBOARD_4X4);
    for (int c = 0; c < 16; c++)
        if (c != 3 && c != 11) gameboard_set_block(board(), uint8_t(c));
    utils_random_seed(5);
    bool seen3 = false, seen11 = false;
    for (int i = 0; i < 40; i++) {
        const uint8_t c = gameboard_random_empty_cell(board());
        ASSERT_TRUE(c == 3 || c == 11) << int(c);
        seen3 |= c == 3, seen11 |= c == 11;
    }
    EXPECT_TRUE(seen3 && seen11);
    gameboard_set_block(board(), 3);
    gameboard_set_block(board(), 11);
    EXPECT_EQ(gameboard_random_empty_cell(board()), GAMEBOARD_NO_CELL);
}

TEST_F(BoardTest, ResultBannersTable) {
    struct s_case {
        uint8_t result;
        s_box at, from;
        int fade_frames; // to full alpha
    };
    const s_case cases[] = {
        {0, {246, 191, 220, 98}, {1, 1, 220, 98}, 26},     {1, {243, 180, 228, 108}, {223, 1, 228, 108}, 26},
        {2, {170, 191, 369, 98}, {1, 110, 369, 98}, 26},   {255, {186, 191, 338, 98}, {1, 209, 338, 98}, 26},
        {254, {152, 186, 405, 97}, {1, 308, 405, 97}, 16},
    };
    for (const s_case& k : cases) {
        SCOPED_TRACE(int(k.result));
        gameboard_result(board(), k.result);
        const s_graphic_sprite& s = board().banner.h.parts.parts[0].sprite;
        EXPECT_EQ(place(s), k.at);
        EXPECT_EQ(source(s), k.from);
        EXPECT_EQ(s.texture, gamestuff_texture(2));
        harness_step(k.fade_frames - 1);
        EXPECT_LT(s.vertices[0].colour >> 24, 255u);
        harness_step(2);
        EXPECT_EQ(s.vertices[0].colour >> 24, 255u);
        gameboard_hide_result(board());
    }
}

TEST_F(BoardTest, ScorePanelLayoutsValuesAndTints) {
    c_dialogs_gamescore& s = s_widgets->score;
    const uint8_t colours[4] = {1, 2, 3, 9};
    const uint8_t values[4] = {5, 17, GAMESCORE_NONE, 0};
    gamescore_set_layout(s, 1);
    gamescore_set_colours(s, colours);
    gamescore_set_values(s, values);
    EXPECT_EQ(place(s.background), (s_box{45, 362, 94, 94}));
    EXPECT_EQ(source(s.background), (s_box{70, 1, 94, 94}));
    EXPECT_EQ(place(s.slots[1]), (s_box{55 + 48, 372 + 45, 32, 23}));
    EXPECT_EQ(place(s.slots[2]), (s_box{55 + 48, 372 + 3, 32, 23}));
    EXPECT_EQ(place(s.slots[3]), (s_box{55, 372 + 45, 32, 23}));
    EXPECT_EQ(source(s.slots[1]), (s_box{53 + 32 * 7, 339 + 23, 32, 23}));
    EXPECT_EQ(rgb(s.slots[0]), 0x5A7D9Au);
    EXPECT_EQ(rgb(s.slots[2]), 0x5D9D5Du);
    EXPECT_EQ(rgb(s.slots[3]), 0xFFFFFFu) << "colour 9 leaves the tint";
    gamescore_set_layout(s, 2);
    EXPECT_EQ(place(s.background), (s_box{53, 372, 69, 70}));
    EXPECT_EQ(place(s.slots[1]), (s_box{55 + 39, 372 + 39, 32, 23}));
}

TEST_F(BoardTest, OpponentPanelNamesInTheSeatOrTeamColourAndLosesBacks) {
    c_dialogs_gameopponent& o = s_widgets->opponent;
    struct s_case {
        uint8_t seat, team;
        uint32_t colour;
    };
    const s_case cases[] = {{0, 0, 0x66AAFF}, {1, 0, 0xFF3333}, {2, 0, 0x00EE00},
                            {3, 0, 0xBBBBBB}, {3, 1, 0x66AAFF}, {0, 2, 0xFF3333}};
    for (const s_case& k : cases) {
        gameopponent_set(o, "Ysolde", k.seat, k.team);
        EXPECT_EQ(o.frame.h.parts.parts[0].text.g.colour & 0xFFFFFF, k.colour)
            << int(k.seat) << " " << int(k.team);
        EXPECT_EQ(gameopponent_seat(o), k.seat);
    }
    gameopponent_set(o, "Autre", GAMEOPPONENT_NOBODY, 0);
    EXPECT_EQ(*o.frame.h.parts.parts[0].text.string, "Ysolde") << "nobody keeps the previous title";
    EXPECT_EQ(o.backs, 5);
    gameopponent_show(o, true);
    gameopponent_remove_back(o);
    gameopponent_remove_back(o);
    EXPECT_EQ(o.backs, 3);
    EXPECT_EQ(place(o.back_sprites[2]), (s_box{22 + 43, 100 + 8, 51, 62}));
    EXPECT_EQ(source(o.back_sprites[2]), (s_box{1, 328, 51, 62}));
}

TEST_F(BoardTest, CardPopupNamesTheCardWithItsSkillAsThePlayerKnowsIt) {
    // A card with a skill, learned, being learned, not had; a card without skill.
    uint8_t with_skill = 0, without = 0;
    for (uint8_t d = 1; d < DEFINITIONS_CARDS; d++) {
        const uint16_t id = card_definitions[d].skill_id;
        if (id != 0 && skill_index(id) > 0 && with_skill == 0) with_skill = d;
        if (id == 0 && without == 0) without = d;
    }
    ASSERT_NE(with_skill, 0);
    ASSERT_NE(without, 0);
    const s_skill_definition& skill = skill_definitions[skill_index(card_definitions[with_skill].skill_id)];
    c_dialogs_cardpopup& p = s_widgets->popup;
    struct s_case {
        const char* name;
        int points, needed; // -1: the player has no such skill
        s_box icon;
    };
    const s_case cases[] = {
        {"learned", 10, 10, {389 + 24 * (skill.skill_kind - 1), 375, 24, 21}},
        {"learning", 3, 10, {38, 449 + 21 * (skill.skill_kind - 1), 24, 21}},
        {"not had", -1, 0, {478, 469, 24, 21}},
    };
    for (const s_case& k : cases) {
        SCOPED_TRACE(k.name);
        pinfos_skills.clear();
        if (k.points >= 0) {
            s_pinfos_skill s;
            s.id = card_definitions[with_skill].skill_id;
            s.points = uint16_t(k.points);
            s.points_needed = uint16_t(k.needed);
            pinfos_skills.push_back(s);
        }
        cardpopup_set(p, 300, 200, with_skill);
        EXPECT_TRUE(p.icon_used);
        EXPECT_EQ(source(p.icon.h.parts.parts[0].sprite), k.icon);
    }
    const std::string& text = userinterface_label_text(p.label);
    EXPECT_NE(text.find(card_definitions[with_skill].name), std::string::npos);
    EXPECT_EQ(text.front(), ' ') << "room for the icon before the name";
    const int32_t w = userinterface_text_width(UI_FONT_NORMAL, text.c_str());
    EXPECT_EQ(p.frame.x, 300 - w / 2 - 8);
    EXPECT_EQ(p.frame.width, w + 20);
    EXPECT_EQ(p.frame.height, 37);
    // Not owned: orange; owned: white. Without a skill: the bare name, no icon.
    EXPECT_EQ(p.label.h.parts.parts[0].text.g.colour & 0xFFFFFF, 0xF7AF2Au);
    s_pinfos_card owned;
    owned.card_number = without;
    pinfos_cards.push_back(owned);
    cardpopup_set(p, 300, 200, without);
    EXPECT_FALSE(p.icon_used);
    EXPECT_EQ(userinterface_label_text(p.label), card_definitions[without].name);
    EXPECT_EQ(p.label.h.parts.parts[0].text.g.colour & 0xFFFFFF, 0xFFFFFFu);
}

// [SECTION] The match view ---------------------------------------------------------------------------

constexpr uint16_t TABLE = 7;

struct s_match_scene {
    bool shown = true;
};
s_match_scene* s_match = nullptr;

void match_proc(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        gamestuff_textures_load();
        game_view(SCENE_CREATE);
        game_set_table(TABLE);
        break;
    case SCENE_DESTROY:
        game_view(SCENE_DESTROY);
        gamestuff_textures_free();
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        break;
    case SCENE_UPDATE:
        game_update(s_match->shown);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        game_view(SCENE_DRAW);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

bytes packet(uint16_t id, const bytes& payload) {
    bytes p = {uint8_t(id), uint8_t(id >> 8)};
    const uint32_t n = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        p.push_back(uint8_t(n >> (8 * i)));
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

void feed(uint16_t id, const bytes& payload) {
    const bytes p = packet(id, payload);
    game_receive(id, p.data(), uint32_t(p.size()));
}

void put32(bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The five cards of the collection the hand is made of: ids 501 to 505.
void fill_collection() {
    pinfos_cards.clear();
    for (uint8_t k = 0; k < 5; k++) {
        s_pinfos_card c;
        c.uid = 501 + k;
        c.card_number = uint8_t(10 + 7 * k);
        c.stats[0] = uint8_t(k + 1), c.stats[1] = 17, c.stats[2] = 3, c.stats[3] = 4;
        c.badge = uint8_t(k % 4);
        c.arrows[k] = 1;
        c.arrows[(k + 4) % 8] = 1;
        pinfos_cards.push_back(c);
    }
    pinfos_rooms.clear();
    s_pinfos_room room;
    room.number = TABLE;
    room.name = "Velmora !";
    room.seats[0].name = "Moi";
    room.seats[1].name = "Brunehilde";
    room.seats[2].name = "Corentin";
    pinfos_rooms.push_back(room);
    my_colour = 1;
}

// Kind, starting seat, blocked cells, turn seconds; the local player at seat 0, opponents at seats 1 (and 2).
bytes setup_payload(uint8_t kind, uint8_t starting, const bytes& blocked, uint8_t seconds,
                    int opponents = 1) {
    bytes b = {kind,
               starting,
               uint8_t(opponents),
               uint8_t(blocked.size()),
               seconds,
               0,
               1,
               uint8_t(opponents > 1 ? 2 : 0xFF),
               0xFF};
    for (uint32_t k = 0; k < 5; k++)
        put32(b, 501 + k);
    b.insert(b.end(), blocked.begin(), blocked.end());
    for (int i = 0; i < opponents; i++)
        b.push_back(uint8_t(1 + i));
    return b;
}

class MatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        definitions_load_cards();
        definitions_load_skills();
        pinfos_free();
        fill_collection();
        utils_random_seed(11);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer_ = fds[1];
        ASSERT_TRUE(network_attach(fds[0]));
        scene_ = std::make_unique<s_match_scene>();
        s_match = scene_.get();
        slot_ = scenes_register(match_proc);
        scenes_switch(slot_, true);
        harness_step(2);
    }
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        if (peer_ >= 0) close(peer_);
        pinfos_free();
        s_match = nullptr;
    }
    s_match_state& m() { return game_state(); }
    c_gamestuff_boardcell& cell(int c) { return *gameboard_cell(m().board, c); }
    // The match and end packets the client sent since the last call (keepalives left out).
    std::vector<bytes> sent() {
        harness_step(2); // the release, then the next frame's network service sends what was written
        bytes all(4096);
        const ssize_t n = recv(peer_, all.data(), all.size(), MSG_DONTWAIT);
        all.resize(n > 0 ? size_t(n) : 0);
        std::vector<bytes> packets;
        for (size_t at = 0; at + 6 <= all.size();) {
            const uint32_t len = uint32_t(all[at + 2]) | uint32_t(all[at + 3]) << 8 |
                                 uint32_t(all[at + 4]) << 16 | uint32_t(all[at + 5]) << 24;
            const uint16_t id = uint16_t(all[at] | all[at + 1] << 8);
            if (id >= 0x7000) packets.emplace_back(all.begin() + long(at), all.begin() + long(at + 6 + len));
            at += 6 + len;
        }
        return packets;
    }
    bool step_until(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames && !done(); i++)
            harness_step(1);
        return done();
    }
    // Set-up, then the opening up to the first turn.
    void start(uint8_t kind, uint8_t starting, const bytes& blocked, uint8_t seconds, int opponents = 1) {
        feed(PACKET_MATCH_SETUP, setup_payload(kind, starting, blocked, seconds, opponents));
        ASSERT_TRUE(step_until([&] {
            return !m().queue.paused && m().marker.h.visible && m().marker_move < 0;
        })) << "the opening never reached the first turn";
    }
    bool queue_done() { return m().queue.entries.empty() && !m().queue.paused && !m().frame_pause; }
    void settle() {
        ASSERT_TRUE(step_until([&] { return queue_done(); }));
    }
    // Clicks hand slot s, then cell c.
    void play(int slot, int c) {
        const s_rect r = gamestuff_card_get_rect(m().hand[slot - 1]);
        harness_click(r.x + 20, r.y + 20);
        harness_step(2);
        const s_rect cr = cell(c).rect;
        harness_click(cr.x + 20, cr.y + 20);
        harness_step(2);
    }

    std::unique_ptr<s_match_scene> scene_;
    uint8_t slot_ = 0;
    int peer_ = -1;
};

TEST_F(MatchTest, SetUpBuildsTheBoardHandPanelsAndScoresAndTheOpeningRevealsTheBlocks) {
    feed(PACKET_MATCH_SETUP, setup_payload(1, 1, {3, 12}, 0, 2));
    EXPECT_EQ(m().board.board_type, GAMEBOARD_5X5);
    EXPECT_EQ(gameboard_cell_count(m().board), 25);
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        const c_gamestuff_card& c = m().hand[k];
        EXPECT_EQ(m().hand_ids[k], 501 + k);
        EXPECT_EQ(c.definition, 10 + 7 * k);
        EXPECT_EQ(c.colour, 0) << "my_colour - 1";
        EXPECT_EQ(c.glyphs[0], k + 1);
        EXPECT_TRUE(c.arrows[k]);
        EXPECT_TRUE(c.visible);
        EXPECT_EQ(gamestuff_card_get_rect(c).y, 31 + 83 * k);
        EXPECT_EQ(gamestuff_card_get_rect(c).x, 558);
    }
    EXPECT_TRUE(m().opponents[0].shown);
    EXPECT_TRUE(m().opponents[1].shown);
    EXPECT_FALSE(m().opponents[2].shown);
    EXPECT_EQ(*m().opponents[1].frame.h.parts.parts[0].text.string, "Corentin");
    EXPECT_EQ(m().score.layout, 1);
    EXPECT_EQ(m().score.values[0], 5);
    EXPECT_EQ(m().score.values[2], 5);
    EXPECT_EQ(m().score.values[3], GAMESCORE_NONE);
    EXPECT_EQ(rgb(m().score.slots[2]), 0x5D9D5Du) << "the third seat's colour";
    EXPECT_TRUE(m().queue.paused) << "nothing plays before the first turn";
    // The fade-in, then the blocks fall one after the other.
    harness_step(36);
    EXPECT_FALSE(m().falling_shown);
    harness_step(3);
    EXPECT_TRUE(m().falling_shown);
    EXPECT_GT(place(m().falling.parts[0].sprite).w, 68);
    ASSERT_TRUE(
        step_until([&] { return gamestuff_boardcell_get_type(cell(3)) == GAMESTUFF_BOARDCELLTYPE_BLOC; }));
    EXPECT_EQ(gamestuff_boardcell_get_type(cell(12)), GAMESTUFF_BOARDCELLTYPE_EMPTY);
    ASSERT_TRUE(step_until([&] { return m().starter.shown; }));
    EXPECT_EQ(gamestuff_boardcell_get_type(cell(12)), GAMESTUFF_BOARDCELLTYPE_BLOC);
    EXPECT_FALSE(m().falling_shown);
    // The starter stops on seat 1's colour (seat + 1), then the marker goes to its panel.
    ASSERT_TRUE(step_until([&] { return !m().starter.playing; }));
    EXPECT_EQ(m().starter.frame, 2);
    ASSERT_TRUE(step_until([&] { return !m().queue.paused; }));
    EXPECT_FALSE(m().my_turn);
    EXPECT_EQ(place(m().marker.h.parts.parts[0].sprite), (s_box{-25, 118, 70, 45}));
    EXPECT_FALSE(m().timer.h.visible) << "no clock";
    for (const c_gamestuff_card& c : m().hand)
        EXPECT_FALSE(c.enabled);
}

TEST_F(MatchTest, APlacementATargetABattleACaptureACombo) {
    start(0, 0, {15}, 30);
    EXPECT_TRUE(m().my_turn);
    EXPECT_TRUE(m().timer.h.visible);
    EXPECT_EQ(userinterface_label_text(m().timer), "Temps restant : 30 sec");
    EXPECT_EQ(place(m().marker.h.parts.parts[0].sprite), (s_box{505, 30, 70, 45}));
    // A blocked cell refuses the card; an empty one takes it and the server is told.
    const s_rect blocked = cell(15).rect;
    const s_rect second = gamestuff_card_get_rect(m().hand[1]);
    harness_click(second.x + 20, second.y + 20);
    harness_step(2);
    EXPECT_TRUE(m().placing);
    EXPECT_TRUE(m().hand[0].dimmed);
    EXPECT_FALSE(m().hand[1].dimmed);
    harness_click(blocked.x + 20, blocked.y + 20);
    EXPECT_TRUE(sent().empty());
    const s_rect five = cell(5).rect;
    harness_click(five.x + 20, five.y + 20);
    const std::vector<bytes> place_sent = sent();
    ASSERT_EQ(place_sent.size(), 1u);
    EXPECT_EQ(place_sent[0], (bytes{0x10, 0x72, 5, 0, 0, 0, 502 & 0xFF, 502 >> 8, 0, 0, 5}));
    EXPECT_EQ(m().hand_ids[1], -1);
    EXPECT_FALSE(m().hand[1].visible);
    EXPECT_EQ(gamestuff_card_get_rect(m().hand[2]).y, 31 + 83) << "the hand closes up";
    EXPECT_EQ(gamestuff_boardcell_get_card(cell(5)), 17);
    EXPECT_EQ(cell(5).card.colour, 0);
    EXPECT_FALSE(m().timer_running);
    EXPECT_GT(m().saved_seconds, 0);

    // The server offers two targets; the player picks the second.
    feed(PACKET_MATCH_TARGET, {5, 2, 6, 9, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(m().timer_running) << "the clock goes on with the seconds left";
    ASSERT_TRUE(step_until([&] { return m().board.choosing; }));
    EXPECT_TRUE(cell(6).highlighted);
    EXPECT_EQ(m().default_target, 6);
    feed(PACKET_MATCH_PLACE, {6, 1, 30, 1, 2, 3, 4, 0, 1, 0, 1, 0, 1, 0, 1, 0}); // arrives during the choice
    // The card of cell 6 appears only once the choice is made (the queue goes on in order).
    const s_rect nine = cell(9).rect;
    gameboard_set_card(m().board, 9, 44, 1, GLYPHS, 0, ALL); // the second candidate, placed earlier
    harness_click(nine.x + 20, nine.y + 20);
    const std::vector<bytes> target_sent = sent();
    ASSERT_EQ(target_sent.size(), 1u);
    EXPECT_EQ(target_sent[0], (bytes{0x11, 0x72, 1, 0, 0, 0, 9}));
    EXPECT_FALSE(m().board.choosing);
    settle();
    EXPECT_EQ(gamestuff_boardcell_get_card(cell(6)), 30);
    EXPECT_EQ(cell(6).card.colour, 1) << "the placer's colour";
    EXPECT_EQ(m().opponents[0].backs, 4);

    // A battle with equal finals: the attacker (cell 5) is beaten and takes the winner's colour.
    feed(PACKET_MATCH_BATTLE, {1, 5, 9, 200, 130, 170, 130});
    ASSERT_TRUE(step_until([&] { return cell(5).number_shown; }));
    EXPECT_EQ(cell(5).number_value, 200);
    EXPECT_EQ(cell(9).number_value, 170);
    ASSERT_TRUE(step_until([&] { return m().board.clash.h.visible; }));
    ASSERT_TRUE(step_until([&] { return cell(5).number_counting; }));
    EXPECT_TRUE(m().queue.paused) << "the queue waits for both counts";
    settle();
    EXPECT_EQ(cell(5).card.colour, 1);
    EXPECT_EQ(cell(9).card.colour, 1);
    EXPECT_FALSE(cell(5).number_shown);

    // A capture turns a card to the capturer's colour.
    feed(PACKET_MATCH_CAPTURE, {0, 1, 6, 0, 0, 0, 0, 0, 0, 0});
    settle();
    EXPECT_EQ(cell(6).card.colour, 0);

    // A combo from cell 6: blink its arrows (0xFF none), push the captured cards.
    feed(PACKET_MATCH_COMBO, {6, 0, 2, 5, 9, 0, 0, 0, 0, 0, 0, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(step_until([&] { return cell(6).card.blink_counter > 0; }));
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(cell(6).card.blink_arrows[i], i == 6) << i;
    ASSERT_TRUE(step_until([&] { return m().board.combo_shown; }));
    EXPECT_EQ(source(m().board.combo_count), (s_box{28 + 27 * 2, 442, 27, 36}));
    settle();
    EXPECT_FALSE(m().board.combo_shown);
    EXPECT_EQ(cell(5).card.colour, 0);
    EXPECT_EQ(cell(9).card.colour, 0);
}

TEST_F(MatchTest, SecondCellBeatenStatsScoresResultAndTheEnd) {
    start(0, 1, {}, 0);
    gameboard_set_card(m().board, 0, 12, 0, GLYPHS, 0, ALL);
    gameboard_set_card(m().board, 1, 13, 1, GLYPHS, 0, ALL);
    feed(PACKET_MATCH_BATTLE, {0, 0, 1, 100, 90, 80, 60});
    settle();
    EXPECT_EQ(cell(1).card.colour, 0) << "the second cell's lower final beats it";
    EXPECT_EQ(cell(0).card.colour, 0);

    feed(PACKET_MATCH_CARD_STATS, {0, 9, 9, 9, 9, 2});
    ASSERT_TRUE(step_until([&] { return m().board.stats.h.visible; }));
    EXPECT_NE(cell(0).card.glyphs[0], 9) << "the new statistics wait a second";
    settle();
    EXPECT_EQ(cell(0).card.glyphs[0], 9);
    EXPECT_EQ(cell(0).card.badge, 2);

    feed(PACKET_MATCH_SCORES, {7, 0xFF, 3, 0xFF});
    settle();
    EXPECT_EQ(m().score.values[0], 7);
    EXPECT_EQ(m().score.values[1], 3);
    EXPECT_EQ(m().score.values[2], GAMESCORE_NONE);
    EXPECT_EQ(source(m().score.slots[1]), (s_box{53 + 32 * 3, 339, 32, 23}));

    feed(PACKET_MATCH_RESULT, {1});
    feed(0x7401, {});
    ASSERT_TRUE(step_until([&] { return m().board.banner.h.visible; }));
    EXPECT_EQ(source(m().board.banner.h.parts.parts[0].sprite), (s_box{223, 1, 228, 108}));
    EXPECT_FALSE(m().marker.h.visible);
    ASSERT_TRUE(step_until([&] { return m().overlay.h.visible; }, 200));
    ASSERT_TRUE(step_until([&] { return m().board.board_type == GAMEBOARD_NONE; }, 40))
        << "the closing fade ends the match view";
    EXPECT_FALSE(m().score.visible);
}

TEST_F(MatchTest, TheClockPlaysTheFirstCardOnAnEmptyCellThenTheDefaultTarget) {
    start(0, 0, {0, 1, 2, 3, 4, 5, 6, 7}, 3);
    ASSERT_TRUE(m().my_turn);
    harness_step(2 * 40);
    EXPECT_EQ(m().timer_colour, 0xFF0000u) << "red below 5 seconds";
    harness_step(40 + 2);
    const std::vector<bytes> s = sent();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), 11u);
    EXPECT_EQ(s[0][6], 501 & 0xFF) << "the first card in hand";
    EXPECT_GE(s[0][10], 8) << "an empty cell";
    EXPECT_TRUE(m().auto_play);
    // Under automatic play a prompt is answered at once with its default.
    feed(PACKET_MATCH_TARGET, {s[0][10], 2, 12, 13, 0, 0, 0, 0, 0, 0});
    const std::vector<bytes> t = sent();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (bytes{0x11, 0x72, 1, 0, 0, 0, 12}));
    EXPECT_TRUE(queue_done());
}

TEST_F(MatchTest, APromptLeftOpenTimesOutWithItsDefault) {
    start(0, 0, {}, 4);
    play(1, 5);
    ASSERT_EQ(sent().size(), 1u);
    feed(PACKET_MATCH_TARGET, {5, 2, 1, 4, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(step_until([&] { return m().board.choosing; }));
    ASSERT_TRUE(step_until([&] { return !m().timer_running; }, 200));
    const std::vector<bytes> t = sent();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (bytes{0x11, 0x72, 1, 0, 0, 0, 1}));
    EXPECT_FALSE(m().board.choosing);
}

TEST_F(MatchTest, RightClickGivesTheCardBackAndNoClockMeansNoAutomaticMove) {
    start(0, 0, {}, 0);
    EXPECT_FALSE(m().timer.h.visible);
    const s_rect third = gamestuff_card_get_rect(m().hand[2]);
    harness_click(third.x + 20, third.y + 20);
    harness_step(2);
    ASSERT_TRUE(m().placing);
    harness_click(300, 300, true);
    harness_step(2);
    EXPECT_FALSE(m().placing);
    EXPECT_FALSE(m().hand[0].dimmed);
    EXPECT_TRUE(m().hand[0].enabled);
    EXPECT_FALSE(cell(0).enabled);
    harness_step(40 * 5);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MatchTest, AHiddenViewShowsAPlacementButWaitsForItsPause) {
    start(0, 1, {}, 0);
    s_match->shown = false;
    feed(PACKET_MATCH_PLACE, {3, 1, 30, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    feed(PACKET_MATCH_SCORES, {4, 6, 0xFF, 0xFF});
    harness_step(20);
    EXPECT_EQ(gamestuff_boardcell_get_card(cell(3)), 30);
    EXPECT_TRUE(m().frame_pause);
    EXPECT_EQ(m().score.values[0], 5) << "the scores wait";
    s_match->shown = true;
    harness_step(3);
    EXPECT_EQ(m().score.values[0], 4);
}

// The server plays the turn of a player whose view could not (hidden while his time ran out): the card
// it names leaves his own hand, not an opponent's.
TEST_F(MatchTest, APlacementOfTheLocalSeatTakesTheCardFromTheHand) {
    start(0, 0, {}, 30);
    ASSERT_TRUE(m().my_turn);
    const uint8_t backs = m().opponents[0].backs;
    // The third card of the collection: definition 24, glyphs 3, 17 (0x11), 3, 4.
    feed(PACKET_MATCH_PLACE, {7, 0, 24, 3, 0x11, 3, 4, 2, 0, 0, 1, 0, 0, 0, 1, 0});
    settle();
    EXPECT_EQ(gamestuff_boardcell_get_card(cell(7)), 24);
    EXPECT_EQ(m().hand_ids[2], -1) << "the card of that kind left the hand";
    EXPECT_FALSE(m().hand[2].visible);
    EXPECT_EQ(m().hand_ids[0], 501);
    EXPECT_EQ(m().opponents[0].backs, backs) << "the opponent keeps his cards";
    EXPECT_FALSE(m().timer_running);
}

// In team play every card of a team shows the team's colour, the local player's own included.
TEST_F(MatchTest, InTeamPlayTheLocalPlayersCardsTakeHisTeamsColour) {
    pinfos_rooms[0].seats[0].team = 2;
    pinfos_rooms[0].seats[1].team = 1;
    start(0, 0, {}, 30);
    play(1, 5);
    EXPECT_EQ(cell(5).card.colour, 1) << "team 2 draws in colour 1";
}

TEST_F(MatchTest, ACancelledMatchFreezesTheBoardAndSkipsThePauses) {
    start(0, 0, {}, 0);
    feed(PACKET_MATCH_RESULT, {254});
    ASSERT_TRUE(step_until([&] { return m().match_over; }));
    EXPECT_EQ(source(m().board.banner.h.parts.parts[0].sprite), (s_box{1, 308, 405, 97}));
    for (const c_gamestuff_card& c : m().hand)
        EXPECT_FALSE(c.enabled);
    EXPECT_FALSE(m().frame_pause);
}

TEST_F(MatchTest, EmptyListsAndCellsOffTheBoardNeverStallTheQueue) {
    start(0, 1, {}, 0);
    feed(PACKET_MATCH_CAPTURE, {0, 0});                                         // nothing captured
    feed(PACKET_MATCH_CAPTURE, {0, 8, 200, 201, 202, 203, 204, 205, 206, 207}); // nothing on the board
    feed(PACKET_MATCH_COMBO, {3, 0, 0});
    feed(PACKET_MATCH_COMBO, {99, 0, 2, 40, 41, 0, 0, 0, 0, 0, 0, 9, 12, 0, 0, 0, 0, 0, 0});
    feed(PACKET_MATCH_BATTLE, {1, 99, 98, 50, 40, 40, 30});
    feed(PACKET_MATCH_CARD_STATS, {77, 1, 1, 1, 1, 1});
    feed(PACKET_MATCH_PLACE, {250, 1, 12});
    settle();
    EXPECT_EQ(m().opponents[0].backs, 4) << "the placement off the board still counts for its player";
}

TEST_F(MatchTest, AStalledQueueStaysBounded) {
    start(0, 1, {}, 0);
    s_match->shown = false;
    for (int i = 0; i < 1000; i++) // seven entries each
        feed(PACKET_MATCH_BATTLE, {1, 0, 1, 50, 40, 40, 30});
    EXPECT_EQ(m().queue.entries.size(), MATCH_QUEUE_LIMIT);
}

TEST_F(MatchTest, BoardInMidMatchAndABattleMatchTheirGolden) {
    start(0, 1, {10}, 30);
    struct s_card {
        uint8_t cell, definition, seat;
    };
    // The opponent's cards come from the server; the player's own are on the board as his clicks left them.
    for (const s_card& c : {s_card{0, 23, 1}, s_card{6, 61, 1}})
        feed(PACKET_MATCH_PLACE, {c.cell, c.seat, c.definition, 5, 10, 3, 16, 1, 1, 0, 1, 0, 1, 0, 1, 0});
    gameboard_set_card(m().board, 5, 45, 0, GLYPHS, 2, ALL);
    gameboard_set_card(m().board, 13, 77, 0, GLYPHS, 0, ALL);
    feed(PACKET_MATCH_SCORES, {4, 6, 0xFF, 0xFF});
    settle();
    harness_mouse_move(182 + 87 + 30, 30 + 105 + 30); // over cell 5: nothing enabled, no pop-up
    harness_step(2);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/match_board.png", 8, why, 60))
        << why;
    feed(PACKET_MATCH_BATTLE, {0, 5, 6, 180, 140, 150, 96});
    ASSERT_TRUE(step_until([&] { return m().board.clash.h.visible; }));
    harness_step(4);
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/match_battle.png", 8, why, 60))
        << why;
}

} // namespace
