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

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_end.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/game/scene_main_lobby_select.h"
#include "client/harness/harness.h"
#include "client/network/dispatcher.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/ui/controls.h"
#include "common/base/timer.h"
#include "graphic/graphic.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint16_t TABLE = 6;
// The views read the packets by offset; the stream carries them under these ids, which no module owns.
constexpr uint16_t SCRIPTED = 0xF000;

void (*s_view)(uint8_t) = nullptr;

bool s_shown = true;
bool lobby_tab_shown() {
    return s_shown;
}

void scene_proc(uint8_t message) {
    switch (message) {
    // The room is there too: the views hand the player back to it.
    case SCENE_CREATE:
        room_view(message);
        s_view(message);
        break;
    case SCENE_DESTROY:
        s_view(message);
        room_view(message);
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
    // What the client sent since the last call, keepalives left out (the clock may jump past one).
    bytes sent() {
        harness_step(1);
        bytes b(4096);
        ssize_t n = recv(peer_, b.data(), b.size(), MSG_DONTWAIT);
        b.resize(n > 0 ? size_t(n) : 0);
        const bytes keepalive(6, 0);
        while (b.size() >= 6 && std::equal(keepalive.begin(), keepalive.end(), b.begin()))
            b.erase(b.begin(), b.begin() + 6);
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
        EXPECT_TRUE(harness_matches_golden(harness_read_frame(), std::string(VLM_TEST_GOLDEN_DIR "/") + name,
                                           8, why, 40))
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
        s_shown = true;
        start(select_view);
        select_set_shown_probe(lobby_tab_shown);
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
    const bytes expected = {0x00, 0x71, 20,   0, 0, 0,    0xE9, 0x03, 0, 0,    0xE8, 0x03, 0,
                            0,    0xEB, 0x03, 0, 0, 0xEA, 0x03, 0,    0, 0xEF, 0x03, 0,    0};
    EXPECT_EQ(sent(), expected);
    // Once sent, the grid and the chosen cards take no more clicks.
    pick(63);
    pick_chosen(0);
    EXPECT_EQ(select_chosen_count(), 5);
    EXPECT_TRUE(sent().empty());
}

TEST_F(SelectViewTest, GivingBackClosesTheColumnUp) {
    EXPECT_EQ(select_viewer_copy(), -1) << "the player has no card 1";
    pick(5);
    EXPECT_EQ(select_viewer_copy(), 2) << "the next copy of type 5 left";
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

// [SECTION] End of the match

// One row of PACKET_END_CARDS: the seat and five cards of the given colours (definitions 11 + column,
// statistics 1 to 4, the top arrow).
bytes row(uint8_t seat, const std::vector<uint8_t>& colours) {
    bytes r = {seat};
    for (uint8_t j = 0; j < 5; j++) {
        bytes c = {colours[j], uint8_t(11 + j), 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        r.insert(r.end(), c.begin(), c.end());
    }
    return r;
}

bytes end_cards(uint8_t winner, uint8_t picks, const std::vector<bytes>& rows) {
    bytes p = {uint8_t(rows.size()), winner, picks};
    for (const bytes& r : rows)
        p.insert(p.end(), r.begin(), r.end());
    return p;
}

bytes end_choice(const bytes& entries) {
    bytes p = {uint8_t(entries.size() / 3)};
    p.insert(p.end(), entries.begin(), entries.end());
    return p;
}

bytes end_rewards(uint16_t currency, uint16_t cp, const std::vector<uint16_t>& items,
                  const std::vector<uint16_t>& skills, uint8_t stone, uint8_t stake) {
    bytes p = {uint8_t(currency),     uint8_t(currency >> 8), uint8_t(cp), uint8_t(cp >> 8),
               uint8_t(items.size()), uint8_t(skills.size()), stone,       stake};
    for (const std::vector<uint16_t>* list : {&items, &skills})
        for (uint16_t v : *list) {
            p.push_back(uint8_t(v));
            p.push_back(uint8_t(v >> 8));
        }
    return p;
}

// The 0x7411 the winner's client sends: the picks as (seat, column) pairs.
bytes choice_sent(const bytes& pairs) {
    bytes p = {0x11, 0x74, uint8_t(pairs.size() + 1), 0, 0, 0, uint8_t(pairs.size() / 2)};
    p.insert(p.end(), pairs.begin(), pairs.end());
    return p;
}

class EndViewTest : public TableViewTest {
  protected:
    void SetUp() override {
        pinfos_cards.push_back(copy_of(11, 0));
        seat_players(2, 0);
        s_shown = true;
        start(end_view);
        end_set_shown_probe(lobby_tab_shown);
        end_set_table(TABLE);
    }
    // The match's closing fade has ended: the view opens.
    void open() {
        end_start();
        harness_step(20);
    }
    void card_click(int32_t row, int32_t column, bool right = false) {
        int32_t x, y;
        end_card_point(row, column, x, y);
        click(x, y, right);
    }
    void box_button(bool second) {
        harness_step(60);
        int32_t x, y;
        end_box_button_point(second, x, y);
        click(x, y);
    }
    bool heard(int32_t n) {
        const std::vector<int32_t>& s = end_sounds();
        return std::find(s.begin(), s.end(), n) != s.end();
    }
};

constexpr uint16_t NONE = END_NO_POSITION;

TEST_F(EndViewTest, TheWinnerPicksHisCapturesAndSendsThem) {
    // Seat 0 (the player) won; of seat 1's cards, columns 0, 2 and 4 ended in his colour.
    send(PACKET_END_CARDS, end_cards(0, 2, {row(0, {0, 0, 0, 0, 0}), row(1, {0, 1, 0, 1, 0})}));
    for (int j = 0; j < 5; j++) {
        EXPECT_TRUE(end_card_dimmed(0, j)) << "his own row, column " << j;
        EXPECT_EQ(end_card_dimmed(1, j), j % 2 == 1) << "column " << j;
        EXPECT_FALSE(end_card_enabled(1, j)) << "nothing takes a click before the view is open";
    }
    EXPECT_EQ(end_choice_text(), "Choisissez 2 cartes !\n0 / 2");
    EXPECT_EQ(end_box_text(), "");
    open();
    EXPECT_EQ(end_timer_text(), "Temps restant : 90 sec");
    for (int j = 0; j < 5; j++) {
        EXPECT_FALSE(end_card_enabled(0, j));
        EXPECT_EQ(end_card_enabled(1, j), j % 2 == 0);
    }
    card_click(1, 1); // not his to take
    EXPECT_EQ(end_choice_list(), (std::vector<uint16_t>{NONE, NONE}));
    card_click(1, 2);
    EXPECT_EQ(end_choice_list(), (std::vector<uint16_t>{0x102, NONE}));
    EXPECT_EQ(end_choice_text(), "Choisissez 2 cartes !\n1 / 2");
    EXPECT_TRUE(heard(17));
    card_click(1, 4);
    EXPECT_EQ(end_box_text(), "Confirmez-vous ?   ");
    EXPECT_TRUE(sent().empty());
    box_button(false);
    EXPECT_EQ(sent(), choice_sent({1, 2, 1, 4}));
    EXPECT_EQ(end_timer_text(), "");
    for (int j = 0; j < 5; j++)
        EXPECT_FALSE(end_card_enabled(1, j));
}

TEST_F(EndViewTest, UnpickingKeepsTheOrderAndRefusingUndoesTheLast) {
    send(PACKET_END_CARDS, end_cards(0, 4, {row(0, {0, 0, 0, 0, 0}), row(1, {0, 0, 0, 0, 0})}));
    open();
    card_click(1, 0);
    card_click(1, 1);
    card_click(1, 2);
    card_click(1, 1); // the second: the first and third stay, in that order
    EXPECT_EQ(end_choice_list(), (std::vector<uint16_t>{0x100, 0x102, NONE, NONE}));
    EXPECT_EQ(end_sounds().back(), 18);
    card_click(1, 4, true); // a right click undoes the last pick, the third
    EXPECT_EQ(end_choice_list(), (std::vector<uint16_t>{0x100, NONE, NONE, NONE}));
    for (int j : {1, 2, 3, 4})
        card_click(1, j);
    EXPECT_EQ(end_box_text(), "Confirmez-vous ?   ");
    box_button(true);
    EXPECT_EQ(end_choice_list(), (std::vector<uint16_t>{0x100, 0x101, 0x102, NONE}));
    EXPECT_EQ(end_choice_text(), "Choisissez 4 cartes !\n3 / 4");
    EXPECT_TRUE(sent().empty());
}

TEST_F(EndViewTest, TheClockPicksTheFirstCardsInRowOrder) {
    send(PACKET_END_CARDS, end_cards(0, 1, {row(0, {0, 0, 0, 0, 0}), row(1, {1, 0, 1, 0, 0})}));
    EXPECT_EQ(end_choice_text(), "Choisissez 1 carte !\n0 / 1");
    open();
    card_click(1, 4);
    EXPECT_EQ(end_box_text(), "Confirmez-vous ?   ");
    timer_manual_advance_ns(86'000'000'000ull);
    harness_step(2);
    EXPECT_EQ(end_timer_text().substr(0, 16), "Temps restant : ");
    EXPECT_EQ(end_timer_text(), "Temps restant : 4 sec");
    timer_manual_advance_ns(5'000'000'000ull);
    harness_step(2);
    // The earlier pick is dropped: the first selectable card in row order goes.
    EXPECT_EQ(sent(), choice_sent({1, 1}));
    EXPECT_EQ(end_box_text(), "");
}

TEST_F(EndViewTest, AsManyPicksAsCapturesAreSentWithoutAsking) {
    send(PACKET_END_CARDS, end_cards(0, 2, {row(0, {0, 1, 0, 0, 0}), row(1, {1, 0, 1, 1, 0})}));
    EXPECT_TRUE(sent().empty());
    open();
    EXPECT_EQ(sent(), choice_sent({1, 1, 1, 4}));
    EXPECT_EQ(end_box_text(), "");
}

TEST_F(EndViewTest, TheOthersWaitAndSeeEveryCard) {
    seat_players(3, 2);
    send(PACKET_END_CARDS,
         end_cards(0, 2, {row(0, {0, 0, 0, 0, 0}), row(1, {0, 1, 0, 1, 0}), row(2, {0, 2, 2, 2, 2})}));
    open();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 5; j++) {
            EXPECT_FALSE(end_card_dimmed(i, j));
            EXPECT_FALSE(end_card_enabled(i, j));
            EXPECT_TRUE(end_card_visible(i, j));
        }
    EXPECT_EQ(end_choice_text(), "");
    EXPECT_EQ(end_timer_text(), "");
    EXPECT_EQ(end_box_text(), "Veuillez patienter pendant que le vainqueur choisit son gain ...");
}

TEST_F(EndViewTest, EveryTransferKindShowsItsNotice) {
    seat_players(2, 1);
    const std::string name = card_definitions[11].name;
    struct s_case {
        uint8_t kind;
        std::string text;
        int32_t banner, sound;
    } cases[] = {
        {0, "", 0, -1},
        {1, "Carte obtenue : " + name, 0, 30},
        {2, "Carte perdue : " + name, 0, 31},
        {3, "Carte obtenue : " + name, 1, 30},
        {4, "Carte perdue : " + name, 2, 31},
        {5, name, 0, 31},
    };
    for (const s_case& k : cases) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        send(PACKET_END_CARDS, end_cards(0, 1, {row(0, {0, 0, 0, 0, 0}), row(1, {0, 1, 1, 1, 1})}));
        open();
        EXPECT_EQ(end_box_text(), "Veuillez patienter pendant que le vainqueur choisit son gain ...");
        const size_t mark = end_sounds().size();
        send(PACKET_END_CHOICE, end_choice({1, 0, k.kind}));
        EXPECT_EQ(end_box_text(), "");
        // Shown once the card has come forward; none for kind 0.
        ASSERT_TRUE(step_until([&] { return end_sounds().size() > mark; }, 120));
        EXPECT_EQ(end_sounds()[mark], 17);
        step_until([&] { return !end_transfer_text().empty(); }, 120);
        EXPECT_EQ(end_transfer_text(), k.text);
        EXPECT_EQ(end_banner(), k.banner);
        const std::vector<int32_t> after(end_sounds().begin() + long(mark) + 1, end_sounds().end());
        EXPECT_EQ(after, k.sound < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{k.sound});
    }
}

TEST_F(EndViewTest, CapturesNobodyTakesGoBackToTheirOwners) {
    seat_players(2, 1);
    // (0, 1) was captured by seat 1; (1, 1) and (1, 2) by seat 0, who takes (1, 1).
    send(PACKET_END_CARDS, end_cards(0, 1, {row(0, {0, 1, 0, 0, 0}), row(1, {1, 0, 0, 1, 1})}));
    open();
    send(PACKET_END_CHOICE, end_choice({1, 1, 4}));
    harness_step(30);
    EXPECT_EQ(end_card_colour(0, 1), 0);
    EXPECT_EQ(end_card_colour(1, 2), 1);
    EXPECT_EQ(end_card_colour(1, 1), 0) << "a taken card keeps the winner's colour";
    EXPECT_EQ(end_card_colour(1, 0), 1);
}

TEST_F(EndViewTest, TeamPlayComparesSidesNotSeats) {
    // Seats 0 and 2 in team 1 (colour 0), 1 and 3 in team 2 (colour 1); the player is seat 2 and won. A
    // card's colour byte names the seat whose side holds it: the winner's for his side's captures.
    seat_players(4, 2, {1, 2, 1, 2});
    send(PACKET_END_CARDS, end_cards(2, 1,
                                     {row(0, {0, 0, 0, 0, 0}), row(1, {2, 1, 1, 2, 1}),
                                      row(2, {2, 2, 3, 2, 2}), row(3, {3, 3, 3, 3, 2})}));
    const bool selectable[4][5] = {
        {}, {true, false, false, true, false}, {}, {false, false, false, false, true}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 5; j++)
            EXPECT_EQ(end_card_dimmed(i, j), !selectable[i][j]) << "row " << i << " column " << j;
    // Frames in the sides' colours, not the seats'.
    EXPECT_EQ(end_card_colour(3, 0), 1);
    EXPECT_EQ(end_card_colour(2, 0), 0);
    EXPECT_EQ(end_card_colour(2, 2), 1);
    EXPECT_EQ(end_choice_text(), "Choisissez 1 carte !\n0 / 1");
    open();
    card_click(1, 3);
    box_button(false);
    EXPECT_EQ(sent(), choice_sent({1, 3}));
    send(PACKET_END_CHOICE, end_choice({1, 3, 3}));
    harness_step(30);
    // The captures nobody takes go back to their owners' team colours; the taken one stays.
    EXPECT_EQ(end_card_colour(1, 0), 1);
    EXPECT_EQ(end_card_colour(3, 4), 1);
    EXPECT_EQ(end_card_colour(2, 2), 0);
    EXPECT_EQ(end_card_colour(1, 3), 0);
    EXPECT_EQ(end_card_colour(3, 0), 1);
    EXPECT_EQ(end_card_colour(0, 0), 0);
}

TEST_F(EndViewTest, RewardsWithoutStakeComeAtOnceThenTheirNotices) {
    send(PACKET_END_REWARDS, end_rewards(150, 12, {101, 201}, {102}, 1, 1));
    EXPECT_TRUE(end_rewards_shown());
    EXPECT_EQ(end_rewards_value(false), "150");
    EXPECT_EQ(end_rewards_value(true), "12");
    EXPECT_EQ(end_rewards_items(), (std::vector<std::string>{"Pierre de Force", "Pi\xE8"
                                                                                "ce d'Orin Ancienne"}));
    EXPECT_FALSE(end_no_item_shown());
    harness_step(80);
    EXPECT_EQ(end_notice_text(), "") << "the notices wait for the view to open";
    open();
    ASSERT_TRUE(step_until([] { return !end_notice_text().empty(); }, 80));
    EXPECT_EQ(end_notice_title(), "Comp. apprise");
    EXPECT_NE(end_notice_text().find("Vigilance"), std::string::npos);
    EXPECT_EQ(end_sounds().back(), 32);
    harness_step(50); // 1.6 s
    EXPECT_TRUE(
        step_until([] { return end_notice_text().find("Runolithe bleu +1 !") != std::string::npos; }, 40));
    EXPECT_TRUE(step_until([] { return end_notice_text().empty(); }, 80));
    EXPECT_TRUE(step_until(
        [] {
            return end_notice_text() == "Mise de carte d\xE9"
                                        "bloqu\xE9"
                                        "e !";
        },
        40));
    EXPECT_FALSE(end_back_enabled());
    ASSERT_TRUE(step_until([] { return end_back_enabled(); }, 200));
    int32_t x, y;
    end_back_point(x, y);
    harness_step(2);
    click(x, y);
    EXPECT_FALSE(end_back_enabled());
}

TEST_F(EndViewTest, TheQueueWaitsWhileTheTablesAreNotShown) {
    send(PACKET_END_REWARDS, end_rewards(10, 1, {}, {101}, 0, 0));
    s_shown = false;
    open();
    // The skill's notice comes after a timed wait, then waits for the tables to be shown to go on.
    ASSERT_TRUE(step_until([] { return !end_notice_text().empty(); }, 80));
    harness_step(200);
    EXPECT_FALSE(end_notice_text().empty()) << "its pause holds while the tables are hidden";
    EXPECT_FALSE(end_back_enabled());
    s_shown = true;
    EXPECT_TRUE(step_until([] { return end_notice_text().empty(); }, 80));
    EXPECT_TRUE(step_until([] { return end_back_enabled(); }, 80));
}

TEST_F(EndViewTest, RewardsWaitForTheTransferAndSayWhenNoItemCame) {
    seat_players(2, 1);
    send(PACKET_END_CARDS, end_cards(0, 1, {row(0, {0, 0, 0, 0, 0}), row(1, {0, 1, 1, 1, 1})}));
    open();
    send(PACKET_END_CHOICE, end_choice({1, 0, 4}));
    send(PACKET_END_REWARDS, end_rewards(40, 3, {}, {}, 0, 0));
    EXPECT_FALSE(end_rewards_shown());
    EXPECT_TRUE(step_until([] { return !end_transfer_text().empty(); }, 200));
    EXPECT_FALSE(end_rewards_shown());
    ASSERT_TRUE(step_until([] { return end_rewards_shown(); }, 300));
    EXPECT_TRUE(end_no_item_shown());
    EXPECT_TRUE(end_rewards_items().empty());
    EXPECT_EQ(end_rewards_value(false), "40");
    EXPECT_FALSE(end_card_visible(1, 0));
}

TEST_F(EndViewTest, GoldenPictures) {
    seat_players(3, 0);
    send(PACKET_END_CARDS,
         end_cards(0, 2, {row(0, {0, 0, 0, 0, 0}), row(1, {0, 1, 0, 1, 1}), row(2, {2, 0, 2, 2, 0})}));
    open();
    card_click(1, 0);
    int32_t x, y;
    end_card_point(2, 1, x, y);
    harness_mouse_move(x, y);
    harness_step(40);
    expect_golden("end_view.png");
    send(PACKET_END_REWARDS, end_rewards(250, 18, {101, 102, 201}, {}, 0, 0));
    send(PACKET_END_CHOICE, end_choice({})); // nothing taken: the rewards page follows all the same
    ASSERT_TRUE(step_until([] { return end_rewards_shown(); }, 300));
    ASSERT_TRUE(step_until([] { return end_back_enabled(); }, 300));
    harness_step(20);
    expect_golden("end_rewards.png");
}

} // namespace
