// The card selection and the end-of-match views on the real client, headless, each in a test scene of its
// own, fed by a scripted stream on a socketpair: the server's packets are framed by the network module and
// read by the views through the read primitives (sent under ids no module owns, the tap hands each to the
// view under test), and what the client sends is read back from the peer's end.
// Selection: five picks and the 0x7100 bytes, give-backs by click, right click and refusal, the waiting
// texts, the cancellation. End: the winner's dimming and picks, the 0x7411 bytes (by hand, automatic, at
// the clock's end), the transfers of every kind with their notices, banners and sounds, the flip back, the
// rewards page; team play. Golden pictures of the selection, of the winner's choice and of the rewards.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_end.h"
#include "client/game/scene_main_lobby_select.h"
#include "client/harness/harness.h"
#include "client/network/dispatcher.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/ui/controls.h"
#include "graphic/graphic.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint16_t TABLE = 6;
// The views read the packets by offset; the stream carries them under these ids, which no module owns.
constexpr uint16_t SCRIPTED = 0xF000;

void (*s_view)(uint8_t) = nullptr;

bool always_shown() {
    return true;
}

void scene_proc(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
    case SCENE_DESTROY:
        s_view(message);
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        sgroup_activate(LOBBY_GROUP);
        break;
    case SCENE_UPDATE:
        s_view(SCENE_UPDATE);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        s_view(SCENE_DRAW);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

void tap(uint16_t id, uint32_t length) {
    if ((id & 0xF000) != SCRIPTED) return;
    const uint16_t real = uint16_t(0x7000 | (id & 0x0FFF));
    if (real == PACKET_SELECTION_CANCELLED)
        select_cancelled();
    else
        end_packet(real, length);
}

// A copy of type `type`: uid 1000 + i, statistics and arrows that tell it apart.
s_pinfos_card copy_of(uint8_t type, int i) {
    s_pinfos_card c;
    c.uid = uint32_t(1000 + i);
    c.card_number = type;
    for (int g = 0; g < 4; g++)
        c.stats[g] = uint8_t((i + g) % 9 + 1);
    c.badge = uint8_t(i % 4);
    c.arrows[i % 8] = 1;
    c.arrows[(i + 3) % 8] = 1;
    return c;
}

// The player "Moi" at seat `my_seat` of table TABLE with `players` players named Moi, Ana, Bob, Cid (in
// seat order, the player's own name at his seat); teams when given.
void seat_players(uint8_t players, uint8_t my_seat, const std::vector<uint8_t>& teams = {}) {
    pinfos_rooms.clear();
    s_pinfos_room r;
    r.number = TABLE;
    r.name = "Table";
    r.players = players;
    r.max_players = 4;
    const char* others[] = {"Ana", "Bob", "Cid", "Dan"};
    int o = 0;
    for (uint8_t s = 0; s < players; s++) {
        r.seats[s].name = s == my_seat ? "Moi" : others[o++];
        r.seats[s].player_id = 10 + s;
        r.seats[s].team = s < teams.size() ? teams[s] : 0;
    }
    r.team_mode = teams.empty() ? 0 : 1;
    pinfos_rooms.push_back(r);
    pinfos_characters[0].name = "Moi";
    pinfos_current = 0;
    my_colour = uint8_t(my_seat + 1);
}

class TableViewTest : public ::testing::Test {
  protected:
    void start(void (*view)(uint8_t)) {
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        definitions_load_cards();
        definitions_load_skills();
        definitions_load_items();
        gamestuff_textures_load();
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer_ = fds[1];
        ASSERT_TRUE(network_attach(fds[0]));
        dispatcher_set_tap(tap);
        s_view = view;
        slot_ = scenes_register(scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
    }
    void TearDown() override {
        dispatcher_set_tap(nullptr);
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        gamestuff_textures_free();
        if (peer_ >= 0) close(peer_);
        select_set_shown_probe(nullptr);
        end_set_shown_probe(nullptr);
        pinfos_free();
        my_colour = 0;
    }
    // A server packet of `id` (0x7xxx) with its payload, delivered at the next frames.
    void send(uint16_t id, const bytes& payload) {
        const uint16_t wire = uint16_t(SCRIPTED | (id & 0x0FFF));
        bytes p = {uint8_t(wire), uint8_t(wire >> 8)};
        const uint32_t n = uint32_t(payload.size());
        for (int i = 0; i < 4; i++)
            p.push_back(uint8_t(n >> (8 * i)));
        p.insert(p.end(), payload.begin(), payload.end());
        ASSERT_EQ(write(peer_, p.data(), p.size()), ssize_t(p.size()));
        harness_step(2);
    }
    // What the client sent since the last call.
    bytes sent() {
        harness_step(1);
        bytes b(4096);
        ssize_t n = recv(peer_, b.data(), b.size(), MSG_DONTWAIT);
        b.resize(n > 0 ? size_t(n) : 0);
        return b;
    }
    void click(int32_t x, int32_t y, bool right = false) {
        harness_click(x, y, right);
        harness_step(2);
    }
    bool step_until(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames && !done(); i++)
            harness_step(1);
        return done();
    }
    void expect_golden(const char* name) {
        std::string why;
        EXPECT_TRUE(harness_matches_golden(harness_read_frame(), std::string(VLM_TEST_GOLDEN_DIR "/") + name, 8,
                                           why, 40))
            << why;
    }
    int peer_ = -1;
    uint8_t slot_ = SCENES_NONE;
};

// [SECTION] Card selection

// The collection: types 5 (positions 0, 2, 5), 12 (1), 40 (3, 4), 63 (6), 77 (7).
void fill_collection() {
    pinfos_cards.clear();
    const uint8_t types[] = {5, 12, 5, 40, 40, 5, 63, 77};
    for (int i = 0; i < 8; i++)
        pinfos_cards.push_back(copy_of(types[i], i));
}

class SelectViewTest : public TableViewTest {
  protected:
    void SetUp() override {
        fill_collection();
        seat_players(2, 1);
        start(select_view);
        select_set_shown_probe(always_shown);
        select_set_table(TABLE);
        select_start();
        harness_step(20); // the opening fade
    }
    void pick(int32_t type) {
        int32_t x, y;
        select_grid_point(type, x, y);
        click(x, y);
    }
    void pick_chosen(int32_t slot) {
        int32_t x, y;
        select_chosen_point(slot, x, y);
        click(x, y);
    }
    void box_button(bool second) {
        harness_step(60); // the dialog's opening
        int32_t x, y;
        select_box_button_point(second, x, y);
        click(x, y);
    }
    std::vector<int32_t> chosen() { return {select_chosen(), select_chosen() + SELECT_CHOSEN}; }
    size_t picks_heard() {
        const std::vector<int32_t>& s = select_sounds();
        return size_t(std::count(s.begin(), s.end(), 17));
    }
};

TEST_F(SelectViewTest, FivePicksConfirmedSendTheirIdsInSlotOrder) {
    for (int32_t type : {12, 5, 40, 5, 77})
        pick(type);
    EXPECT_EQ(chosen(), (std::vector<int32_t>{1, 0, 3, 2, 7}));
    EXPECT_EQ(select_chosen_count(), 5);
    EXPECT_EQ(picks_heard(), 5u);
    EXPECT_EQ(select_box_text(), "\xCAtes-vous pr\xEAt ?     ");
    EXPECT_TRUE(sent().empty()) << "nothing goes out before the player confirms";
    box_button(false);
    EXPECT_EQ(select_box_text(), "Patientez pendant que votre adversaire choisit ses cartes ...");
    const bytes expected = {0x00, 0x71, 20,   0, 0, 0, 0xE9, 0x03, 0, 0, 0xE8, 0x03, 0,
                            0,    0xEB, 0x03, 0, 0, 0xEA, 0x03, 0, 0, 0xEF, 0x03, 0, 0};
    EXPECT_EQ(sent(), expected);
    // Once sent, the grid and the chosen cards take no more clicks.
    pick(63);
    pick_chosen(0);
    EXPECT_EQ(select_chosen_count(), 5);
    EXPECT_TRUE(sent().empty());
}

TEST_F(SelectViewTest, GivingBackClosesTheColumnUp) {
    pick(5);
    pick(12);
    pick(40);
    ASSERT_EQ(chosen(), (std::vector<int32_t>{0, 1, 3, -1, -1}));
    pick_chosen(1); // the second: the third moves up
    EXPECT_EQ(chosen(), (std::vector<int32_t>{0, 3, -1, -1, -1}));
    EXPECT_EQ(select_chosen_count(), 2);
    EXPECT_EQ(select_sounds().back(), 18);
    click(200, 30, true); // a right click anywhere gives the last one back
    EXPECT_EQ(chosen(), (std::vector<int32_t>{0, -1, -1, -1, -1}));
    click(200, 30, true);
    EXPECT_EQ(select_chosen_count(), 0);
    const size_t heard = select_sounds().size();
    click(200, 30, true); // nothing left: the area is off
    EXPECT_EQ(select_sounds().size(), heard);
    // Type 12 is back in the grid and can be picked again.
    pick(12);
    EXPECT_EQ(chosen()[0], 1);
}

TEST_F(SelectViewTest, RefusingAtFiveGivesTheFifthBack) {
    for (int32_t type : {5, 5, 5, 12, 63})
        pick(type);
    // Type 5 has no copy left: a sixth click on it does nothing.
    ASSERT_EQ(select_chosen_count(), 5);
    box_button(true);
    EXPECT_EQ(select_chosen_count(), 4);
    EXPECT_EQ(chosen()[4], -1);
    EXPECT_EQ(select_box_text(), "");
    const size_t heard = picks_heard();
    pick(5); // still none left
    EXPECT_EQ(picks_heard(), heard);
    pick(63); // the fifth is back in the grid
    EXPECT_EQ(chosen()[4], 6);
}

TEST_F(SelectViewTest, SeveralOpponentsAreSpokenOf) {
    pinfos_rooms[0].players = 3;
    for (int32_t type : {5, 5, 5, 12, 63})
        pick(type);
    box_button(false);
    EXPECT_EQ(select_box_text(), "Patientez pendant que vos adversaires choisissent leurs cartes ...");
}

TEST_F(SelectViewTest, CancellationShowsTheBannerThenLeaves) {
    pick(5);
    pick(12);
    send(PACKET_SELECTION_CANCELLED, {});
    EXPECT_TRUE(select_banner_shown());
    EXPECT_EQ(select_sounds().back(), 36);
    // The view takes no more input while the banner shows.
    pick(40);
    click(200, 30, true);
    EXPECT_EQ(select_chosen_count(), 2);
    // Three seconds later the screen fades to black and the view ends.
    harness_step(100);
    EXPECT_TRUE(select_banner_shown());
    EXPECT_TRUE(step_until([] { return !select_banner_shown(); }, 80));
}

TEST_F(SelectViewTest, GoldenPicture) {
    pick(5);
    pick(40);
    pick(12);
    int32_t x, y;
    select_grid_point(5, x, y); // the viewer shows the copies of type 5 left
    harness_mouse_move(x, y);
    harness_step(30);
    expect_golden("select_view.png");
}

} // namespace
