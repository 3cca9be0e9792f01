// The game-tables view against a real VLMServer: the client in its lobby and a scripted second player
// over its own connection. A protected table seen, refused with a wrong password and joined; the room's
// seats run by the leader (closed, a computer seated, emptied again); the leader leaving; the table chat
// both ways; a settings change sent by hand by a player who does not lead; the list's pages and filter
// over delivered table lists; pictures of the list and of the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/harness/harness.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "common/wire/packets.h"
#include "main_session.h"
#include "net/packet.h"

namespace {

using Bytes = std::vector<uint8_t>;

void click(int32_t x, int32_t y) {
    harness_click(x, y);
    harness_step(2);
}

void key(SDL_Keycode k) {
    harness_key(k);
    harness_step(2);
}

// The player's answer to an open message: its OK button once the box has opened.
void answer_message() {
    harness_step(14);
    int32_t x, y;
    lobby_message_ok_point(x, y);
    click(x, y);
}

std::string text_at(const Bytes& p, size_t at) {
    std::string s;
    for (size_t i = at; i < p.size() && p[i]; i++)
        s += char(p[i]);
    return s;
}

// A table entry of the list packets, at `at`: `players` seats taken from seat 0, the others open;
// seat 0 holds `first` when given.
void table_entry(vlm::PacketWriter& w, uint32_t at, uint16_t number, const std::string& name, bool playing,
                 uint8_t players = 1, const std::string& first = "") {
    w.u16(at, number).u8(at + 2, 0).text(at + 3, name).u8(at + 35, players).u8(at + 36, 4).u8(at + 37, 0);
    for (uint32_t j = 0; j < 4; j++) {
        w.u32(at + 38 + 76 * j, j < players ? 100 + number * 4 + j : 0xFFFFFFFF);
        if (j < players)
            w.text(at + 38 + 76 * j + 4,
                   j == 0 && !first.empty() ? first : "Joueur" + std::to_string(number) + char('a' + j));
    }
    w.u8(at + 342, 0).u8(at + 343, playing ? 1 : 0).size(at + 344);
}

// A whole table list: `count` tables numbered from 0, those in `playing` under way.
void deliver_tables(int32_t count, const std::vector<int32_t>& playing) {
    vlm::PacketWriter w(PACKET_TABLE_LIST);
    w.u32(6, uint32_t(count));
    for (int32_t i = 0; i < count; i++) {
        bool on = std::find(playing.begin(), playing.end(), i) != playing.end();
        table_entry(w, 10 + 344 * uint32_t(i), uint16_t(i), "Table " + std::to_string(i + 1), on);
    }
    const Bytes& p = w.finish();
    network_deliver(p.data(), uint32_t(p.size()));
}

class LobbyTest : public MainSessionTest {
  protected:
    void open_lobby() {
        main_switch_view(MAIN_VIEW_LOBBY);
        ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_LOBBY; }, 40));
        harness_step(12); // the fade out
    }
    // The second player: account "<name>-acc", logged in and in the main scene.
    std::unique_ptr<MainPeer> peer(const std::string& name) {
        add_player(name);
        auto p = std::make_unique<MainPeer>(server_->game_port());
        EXPECT_TRUE(p->join(name + "-acc", "secret"));
        return p;
    }
    // The client creates a table with the form's own name and no password.
    void create_table() {
        int32_t x, y;
        lobby_create_point(x, y);
        click(x, y);
        harness_step(14); // the form opens
        key(SDLK_RETURN);
        key(SDLK_RETURN);
        ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_ROOM; }, 200));
        harness_step(4);
    }
    void press_seat(int32_t seat) {
        int32_t x, y;
        room_seat_button_point(seat, x, y);
        click(x, y);
    }
};

TEST_F(LobbyTest, AProtectedTableIsRefusedAWrongPasswordThenJoined) {
    std::unique_ptr<MainPeer> bruno = peer("Bruno");
    open_lobby();
    bruno->send(vlm::PacketWriter(PACKET_TABLE_CREATE)
                    .u8(6, 1)
                    .text(7, "Chez Bruno")
                    .text(39, "clef")
                    .size(49)
                    .finish());
    std::optional<Bytes> created = bruno->next_of(PACKET_TABLE_CREATE);
    ASSERT_TRUE(created);
    ASSERT_EQ((*created)[6], 0);
    ASSERT_TRUE(main_step_until([] { return lobby_tile_table(1) != 0xFFFF; }, 200))
        << "the tile shows the table";
    uint16_t number = lobby_tile_table(1);

    struct Case {
        const char* password;
        uint8_t state;
        const char* message;
    } cases[] = {
        {"faux", LOBBY_LIST, "Le password est incorrect !"},
        {"clef", LOBBY_ROOM, ""},
    };
    for (const Case& k : cases) {
        int32_t x, y;
        lobby_join_point(1, x, y);
        click(x, y);
        harness_step(14); // the password form opens
        harness_text(k.password);
        harness_step(2);
        key(SDLK_RETURN);
        ASSERT_TRUE(main_step_until(
            [&] { return lobby_state() != LOBBY_LIST || !lobby_message_text().empty(); }, 200))
            << k.password;
        EXPECT_EQ(lobby_state(), k.state) << k.password;
        EXPECT_EQ(lobby_message_text(), k.message) << k.password;
        if (*k.message) answer_message();
    }
    EXPECT_TRUE(main_at_table());
    EXPECT_EQ(lobby_current_table(), number);
    EXPECT_EQ(room_seat_state(0), 2);
    EXPECT_EQ(room_seat_state(1), 2) << "the client took the next open seat";
    EXPECT_EQ(room_start_caption(), "Pret !");
    EXPECT_FALSE(room_options_enabled());
    EXPECT_FALSE(room_seat_button_enabled(2)) << "only the leader runs the seats";

    // Chat both ways: Bruno says a line, the client answers from its chat box.
    bruno->send(vlm::PacketWriter(PACKET_TABLE_SAY).text(6, "Bonjour").size(14).finish());
    ASSERT_TRUE(main_step_until([] {
        return !lobby_chat_lines().empty() && lobby_chat_lines().back().find("Bonjour") != std::string::npos;
    }));
    EXPECT_NE(lobby_chat_lines().back().find("Bruno"), std::string::npos);
    key(SDLK_RETURN); // the pop-up panel opens for a line
    harness_text("Salut Bruno");
    harness_step(2);
    key(SDLK_RETURN);
    EXPECT_NE(lobby_chat_lines().back().find("Salut Bruno"), std::string::npos) << "the client's own echo";
    std::optional<Bytes> heard = bruno->next_of(PACKET_TABLE_SAY);
    ASSERT_TRUE(heard);
    EXPECT_EQ(text_at(*heard, 6), "Aldric");
    EXPECT_EQ(text_at(*heard, 38), "Salut Bruno");
    // A whisper typed with the name in lower case goes to the player as the list writes him.
    room_chat_typed("/tell bruno psst");
    harness_step(2);
    EXPECT_NE(lobby_chat_lines().back().find("\x8B"
                                             "Aldric\xBB"
                                             "Bruno\x9B psst"),
              std::string::npos);
    std::optional<Bytes> whispered = bruno->next_of(PACKET_TABLE_WHISPER);
    ASSERT_TRUE(whispered);
    EXPECT_EQ(text_at(*whispered, 6), "Aldric");
    EXPECT_EQ(text_at(*whispered, 38), "psst");
    room_chat_typed("/me salue");
    harness_step(2);
    std::optional<Bytes> emote = bruno->next_of(PACKET_TABLE_EMOTE);
    ASSERT_TRUE(emote);
    EXPECT_EQ(text_at(*emote, 38), "salue");

    // A settings change sent by hand by a player who does not lead: the server puts the client back
    // in step and nobody else hears of a change.
    network_wfifow(0, PACKET_TABLE_CONFIGURE);
    network_wfifol(2, 2);
    network_wfifob(6, 1);
    network_wfifob(7, 4);
    network_wfifoset(8);
    main_step_until([] { return false; }, 20);
    EXPECT_EQ(room_option_index(1), 1) << "the turn time stays at 30 s";

    // The same through the room, as if the player had just been told he leads (the race with a leader
    // change): the server refuses, and its settings close the progress dialog.
    Bytes lead =
        vlm::PacketWriter(PACKET_TABLE_SETTINGS).u16(6, number).u8(8, 1).u8(10, 1).u8(11, 1).finish();
    network_deliver(lead.data(), uint32_t(lead.size()));
    ASSERT_TRUE(room_options_enabled());
    int32_t ox, oy;
    room_option_next_point(1, ox, oy);
    click(ox, oy);
    ASSERT_TRUE(main_step_until([] { return !room_dialog_text().empty(); }));
    ASSERT_TRUE(main_step_until([] { return room_dialog_text().empty(); })) << "refused, the dialog closes";
    EXPECT_FALSE(room_options_enabled());
    EXPECT_EQ(room_option_index(1), 1);
    // And a seat request: refused with the seat alone, which closes its dialog as well.
    network_deliver(lead.data(), uint32_t(lead.size()));
    ASSERT_TRUE(room_seat_button_enabled(2));
    press_seat(2);
    ASSERT_TRUE(main_step_until([] { return !room_dialog_text().empty(); }));
    ASSERT_TRUE(main_step_until([] { return room_dialog_text().empty(); })) << "refused, the dialog closes";
    EXPECT_EQ(room_seat_state(2), 0) << "the seat stays open";
    Bytes follow =
        vlm::PacketWriter(PACKET_TABLE_SETTINGS).u16(6, number).u8(8, 0).u8(10, 1).u8(11, 1).finish();
    network_deliver(follow.data(), uint32_t(follow.size()));
    ASSERT_EQ(room_start_caption(), "Pret !");
    EXPECT_FALSE(bruno->next_of(PACKET_TABLE_SETTINGS, 300)) << "the leader heard of no change";

    // The leader leaves: the client leads now.
    bruno->send(vlm::PacketWriter(PACKET_TABLE_LEAVE).finish());
    ASSERT_TRUE(main_step_until([] { return room_start_caption() == "Commencer !"; }));
    EXPECT_TRUE(room_options_enabled());
    EXPECT_EQ(room_seat_state(0), 0) << "Bruno's seat is open again";
    EXPECT_TRUE(room_seat_button_enabled(0));
    EXPECT_NE(lobby_chat_lines().back().find("a quitt\xE9 la table de jeu !"), std::string::npos);

    // The new leader turns team mode on: the server puts the odd seat in team 2 and the choice shows;
    // the player then changes sides.
    EXPECT_FALSE(room_team_choice_shown());
    int32_t x, y;
    room_option_next_point(0, x, y);
    click(x, y);
    ASSERT_TRUE(main_step_until([] { return room_team_choice_shown() && room_dialog_text().empty(); }));
    EXPECT_EQ(room_option_index(0), 1);
    EXPECT_EQ(room_my_team(), 2);
    room_team_point(1, x, y);
    click(x, y);
    ASSERT_TRUE(main_step_until([] {
        const s_pinfos_room& t = pinfos_rooms[size_t(pinfos_room_index(lobby_current_table()))];
        return t.seats[1].team == 1 && room_dialog_text().empty();
    }));
    EXPECT_EQ(room_my_team(), 1);
}

TEST_F(LobbyTest, TheLeaderClosesASeatSeatsAComputerAndEmptiesIt) {
    std::unique_ptr<MainPeer> bruno = peer("Bruno");
    open_lobby();
    create_table();
    EXPECT_EQ(room_start_caption(), "Commencer !");
    EXPECT_EQ(room_seat_caption(1), "Ouvert");
    EXPECT_FALSE(room_seat_button_enabled(0)) << "the leader's own seat has no button";
    // Bruno joins the client's table, then the leader runs seat 2 round: closed, a computer, open.
    bruno->send(vlm::PacketWriter(PACKET_TABLE_JOIN).u16(6, lobby_current_table()).size(18).finish());
    ASSERT_TRUE(main_step_until([] { return room_seat_state(1) == 2; }));
    EXPECT_EQ(room_seat_caption(1), "\xC9jecter");
    struct Step {
        uint8_t state;
        const char* caption;
    } steps[] = {{1, "Ferm\xE9"}, {2, "\xC9jecter"}, {0, "Ouvert"}};
    for (const Step& s : steps) {
        press_seat(2);
        ASSERT_TRUE(main_step_until([&] {
            return room_seat_state(2) == s.state && room_dialog_text().empty();
        })) << s.caption;
        EXPECT_EQ(room_seat_caption(2), s.caption);
    }
    const s_pinfos_room& r = pinfos_rooms[size_t(pinfos_room_index(lobby_current_table()))];
    EXPECT_EQ(r.seats[2].player_id, -1);

    // The picture: the client leading, Bruno seated and a computer in seat 3.
    press_seat(3);
    ASSERT_TRUE(main_step_until([] { return room_seat_state(3) == 1 && room_dialog_text().empty(); }));
    press_seat(3);
    ASSERT_TRUE(main_step_until([] { return room_seat_state(3) == 2 && room_dialog_text().empty(); }));
    harness_mouse_move(630, 10);
    harness_step(30);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/lobby_room.png", 8, why, 40))
        << why;

    // The start: refused while Bruno is not ready, then the match begins and the selection takes over.
    int32_t x, y;
    room_start_point(x, y);
    click(x, y);
    ASSERT_TRUE(
        main_step_until([] { return room_dialog_text() == "Les joueurs ne sont pas tous pr\xEAts !"; }));
    harness_step(14);
    room_dialog_ok_point(x, y);
    click(x, y);
    EXPECT_EQ(room_dialog_text(), "");
    bruno->send(vlm::PacketWriter(PACKET_PLAYER_READY).finish());
    ASSERT_TRUE(main_step_until([] {
        const s_pinfos_room& t = pinfos_rooms[size_t(pinfos_room_index(lobby_current_table()))];
        return t.seats[1].ready != 0;
    }));
    room_start_point(x, y);
    click(x, y);
    ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_SELECT; }));
    EXPECT_EQ(my_colour, 1) << "the leader plays the first colour";
    std::vector<std::string> lines = lobby_chat_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("* Le match commence !") != std::string::npos;
    }));

    // Leaving takes the client back to the list; the table stays with Bruno.
    network_wfifohead(PACKET_TABLE_LEAVE, 6);
    network_wfifoset(6);
    ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_LIST; }));
    EXPECT_FALSE(main_at_table());
    EXPECT_EQ(lobby_tile_table(1), lobby_current_table()) << "Bruno's table is in the list";
}

TEST_F(LobbyTest, AnEjectedPlayerIsBackInTheListWithItsMessage) {
    std::unique_ptr<MainPeer> bruno = peer("Bruno");
    open_lobby();
    bruno->send(vlm::PacketWriter(PACKET_TABLE_CREATE).u8(6, 0).text(7, "Ouverte").size(49).finish());
    ASSERT_TRUE(bruno->next_of(PACKET_TABLE_CREATE));
    ASSERT_TRUE(main_step_until([] { return lobby_tile_table(1) != 0xFFFF; }, 200));
    int32_t x, y;
    lobby_join_point(1, x, y);
    click(x, y); // no password asked
    ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_ROOM; }, 200));
    EXPECT_NE(lobby_chat_lines().back().find("#" + std::to_string(lobby_current_table() + 1) + " [Ouverte]."),
              std::string::npos)
        << "the welcome line numbers the table from 1";
    // Ejected while the end of a match is on screen: the end view goes on, and the player is taken
    // back to the list once it hands over to the room.
    lobby_set_state(LOBBY_END);
    bruno->send(vlm::PacketWriter(PACKET_SEAT_EJECT).u16(6, lobby_current_table()).u8(8, 1).finish());
    ASSERT_TRUE(main_step_until([] { return lobby_ejected_pending(); }));
    EXPECT_EQ(lobby_state(), LOBBY_END);
    EXPECT_TRUE(main_at_table());
    EXPECT_EQ(lobby_message_text(), "");
    lobby_set_state(LOBBY_ROOM); // as the end view hands back
    room_resume();
    ASSERT_TRUE(main_step_until([] { return lobby_state() == LOBBY_LIST; }));
    EXPECT_FALSE(main_at_table());
    EXPECT_EQ(lobby_message_text(), "Vous avez \xE9t\xE9 \xE9ject\xE9 de la table de jeu !");
    answer_message();
    EXPECT_EQ(lobby_message_text(), "");
}

// Packets a sound server never sends: past their end, with seats or codes out of range. The room stays
// as it was and nothing is read past a packet.
TEST_F(LobbyTest, OddRoomPacketsAreBounded) {
    open_lobby();
    create_table();
    const std::vector<Bytes> odd = {
        vlm::PacketWriter(PACKET_SEAT_AVATAR)
            .u8(6, 0)
            .u8(7, 1)
            .u32(8, 5)
            .u32(12, 0x7FFFFFFF)
            .size(60)
            .finish(),
        vlm::PacketWriter(PACKET_SEAT_AVATAR).u8(6, 9).u8(7, 1).u32(12, 4).size(52).finish(),
        vlm::PacketWriter(PACKET_SEAT_DONE).u8(6, 200).finish(),
        vlm::PacketWriter(PACKET_SEAT_REFRESH).finish(),
        vlm::PacketWriter(PACKET_TABLE_SETTINGS).u16(6, 999).finish(),
        vlm::PacketWriter(PACKET_TABLE_SAY).finish(),
        vlm::PacketWriter(PACKET_TABLE_WHISPER).text(6, std::string(40, 'n')).finish(),
        vlm::PacketWriter(PACKET_TABLE_CHAT_ERROR).u32(6, 77).finish(),
        vlm::PacketWriter(PACKET_TABLE_IGNORED).finish(),
    };
    for (const Bytes& p : odd)
        network_deliver(p.data(), uint32_t(p.size()));
    harness_step(4);
    EXPECT_EQ(lobby_state(), LOBBY_ROOM);
    EXPECT_EQ(room_seat_state(0), 2) << "the player's own seat is still drawn from the record";
    EXPECT_NE(lobby_chat_lines().back().find("n'est pas connect\xE9"), std::string::npos)
        << "an unknown chat error reads as the first";
}

// The list over delivered table lists: how many pages, what page 1 and the last page show.
TEST_F(LobbyTest, PagesAndFilter) {
    open_lobby();
    struct Case {
        const char* what;
        int32_t tables;
        std::vector<int32_t> playing;
        bool waiting_only;
        uint8_t pages;
        uint16_t first_tile;     // table of tile 1
        uint16_t last_page_tile; // table of tile 1 on the last page
        int32_t last_page_count; // tiles filled on the last page
    } cases[] = {
        {"no table", 0, {}, false, 1, 0xFFFF, 0xFFFF, 0},
        {"eight tables, one page", 8, {}, false, 1, 0, 0, 8},
        {"nine tables, two pages", 9, {}, false, 2, 0, 8, 1},
        {"filter on, one in play skipped", 9, {0}, true, 1, 1, 1, 8},
        {"filter on, nine waiting of eleven", 11, {3, 5}, true, 2, 0, 10, 1},
        {"filter off shows those in play", 11, {3, 5}, false, 2, 0, 8, 3},
    };
    for (const Case& k : cases) {
        deliver_tables(k.tables, k.playing);
        lobby_enter(); // the list starts over: filter off, page 1
        if (k.waiting_only) {
            int32_t x, y;
            lobby_sort_point(x, y);
            click(x, y);
        }
        EXPECT_EQ(lobby_waiting_only(), k.waiting_only) << k.what;
        EXPECT_EQ(lobby_page_count(), k.pages) << k.what;
        EXPECT_EQ(lobby_page(), 1) << k.what;
        EXPECT_EQ(lobby_tile_table(1), k.first_tile) << k.what;
        int32_t x, y;
        lobby_next_page_point(x, y);
        for (int32_t p = 1; p < k.pages; p++)
            click(x, y);
        EXPECT_EQ(lobby_page(), k.pages) << k.what;
        EXPECT_EQ(lobby_tile_table(1), k.last_page_tile) << k.what;
        int32_t filled = 0;
        for (int32_t t = 1; t <= 8; t++)
            filled += lobby_tile_table(t) != 0xFFFF;
        EXPECT_EQ(filled, k.last_page_count) << k.what;
    }

    // A notice that leaves fewer pages than the current one keeps the count.
    deliver_tables(9, {});
    lobby_enter();
    int32_t x, y;
    lobby_next_page_point(x, y);
    click(x, y);
    ASSERT_EQ(lobby_page(), 2);
    Bytes gone = vlm::PacketWriter(PACKET_TABLE_LIST_REMOVE).u16(6, 8).finish();
    network_deliver(gone.data(), uint32_t(gone.size()));
    Bytes notice = vlm::PacketWriter(PACKET_TABLE_CHANGED).u16(6, 8).finish();
    network_deliver(notice.data(), uint32_t(notice.size()));
    EXPECT_EQ(lobby_page_count(), 2);
    EXPECT_EQ(lobby_tile_table(1), 0xFFFF) << "the removed table's tile is empty";

    // The pointer over a tile selects it; a new page selects tile 1 again.
    harness_mouse_move(300, 300); // tile 6
    harness_step(2);
    EXPECT_EQ(lobby_selected_tile(), 6);
    lobby_enter();
    EXPECT_EQ(lobby_selected_tile(), 1);

    // The picture: ten tables on two pages, two of them in play and one full; the first has a connected
    // player, whom the players box lists.
    vlm::PacketWriter w(PACKET_TABLE_LIST);
    w.u32(6, 10);
    for (int32_t i = 0; i < 10; i++)
        table_entry(w, 10 + 344 * uint32_t(i), uint16_t(i), "Table " + std::to_string(i + 1),
                    i == 2 || i == 5, i == 3 ? 4 : uint8_t(1 + i % 3), i == 0 ? "Aldric" : "");
    network_deliver(w.finish().data(), uint32_t(w.finish().size()));
    lobby_enter();
    harness_mouse_move(630, 470);
    harness_step(30);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/lobby_list.png", 8, why, 40))
        << why;
}

} // namespace
