// The main scene frame against a real VLMServer: the load and the player's data, the records the data
// packets fill (scripted packets for what a sound server never sends), the view switch with its fade,
// the quit guard at a table and the lost connection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/core/form.h"
#include "client/harness/harness.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "common/wire/packets.h"
#include "main_session.h"
#include "net/packet.h"

namespace {

void deliver(const std::vector<uint8_t>& p) {
    network_deliver(p.data(), uint32_t(p.size()));
}

// A table entry of the list packets, at `at` in `w`.
void table_entry(vlm::PacketWriter& w, uint32_t at, uint16_t number, const char* name) {
    w.u16(at, number).u8(at + 2, 0).text(at + 3, name).u8(at + 35, 1).u8(at + 36, 2).u8(at + 37, 0);
    for (uint32_t j = 0; j < 4; j++)
        w.u32(at + 38 + 76 * j, j == 0 ? 7 : 0xFFFFFFFF);
    w.u8(at + 342, 0).u8(at + 343, 0).size(at + 344);
}

// The close request waits among the window's events.
bool program_ends() {
    for (int i = 0; i < 100; i++)
        if (!window_pump_message()) return true;
    return false;
}

using MainSceneTest = MainSessionTest;

TEST_F(MainSceneTest, TheDataArrivesAndTheChatViewOpens) {
    EXPECT_EQ(main_current_view(), MAIN_VIEW_CHAT);
    EXPECT_FALSE(pinfos_cards.empty()) << "the collection came with the data";
    EXPECT_FALSE(pinfos_catalogue.empty()) << "and the shop's catalogue";
    EXPECT_GE(pinfos_name_index("Aldric"), 0) << "the player is among the connected players";
}

TEST_F(MainSceneTest, DataPacketsFillTheSharedRecords) {
    // Counters keep their low 16 bits.
    deliver(vlm::PacketWriter(PACKET_CHARACTER_STATS)
                .u8(6, 3)
                .u16(7, 1234)
                .u32(9, 56789)
                .u32(13, 70000)
                .u32(17, 2)
                .u32(21, 65536 + 9)
                .finish());
    const s_pinfos_character& c = pinfos_characters[pinfos_current];
    EXPECT_EQ(c.level, 3);
    EXPECT_EQ(c.points, 1234);
    EXPECT_EQ(c.money, 56789u);
    EXPECT_EQ(c.won, 4464);
    EXPECT_EQ(c.lost, 2);
    EXPECT_EQ(c.drawn, 9);

    // A count past the packet's end sizes nothing: only the entries really there are read.
    vlm::PacketWriter cards(PACKET_PLAYER_CARDS);
    cards.u32(6, 1000000).u32(10, 501).u8(14, 12).u32(36, 502).u8(40, 13).size(10 + 2 * 26);
    deliver(cards.finish());
    ASSERT_EQ(pinfos_cards.size(), 2u);
    EXPECT_EQ(pinfos_cards[1].uid, 502u);
    EXPECT_EQ(pinfos_cards[1].card_number, 13);

    vlm::PacketWriter skills(PACKET_PLAYER_SKILLS);
    skills.u32(6, 1).u8(10, 2).u8(11, 3).u8(12, 4).u8(13, 5).u16(14, 7).size(14 + 9);
    deliver(skills.finish());
    EXPECT_EQ(c.passive_stones, 2);
    EXPECT_EQ(c.active_stones_max, 5);
    ASSERT_EQ(pinfos_skills.size(), 1u);
    EXPECT_EQ(pinfos_skills[0].id, 7);

    // A table not yet known is appended; a known one changes in place; an unknown removal does nothing.
    size_t tables = pinfos_rooms.size();
    vlm::PacketWriter added(PACKET_TABLE_LIST_ENTRY);
    table_entry(added, 6, 77, "Nouvelle");
    deliver(added.finish());
    ASSERT_EQ(pinfos_rooms.size(), tables + 1);
    vlm::PacketWriter renamed(PACKET_TABLE_LIST_ENTRY);
    table_entry(renamed, 6, 77,
                "Renomm\xE9"
                "e");
    deliver(renamed.finish());
    ASSERT_EQ(pinfos_rooms.size(), tables + 1);
    EXPECT_EQ(pinfos_rooms[size_t(pinfos_room_index(77))].name, "Renomm\xE9"
                                                                "e");
    deliver(vlm::PacketWriter(PACKET_TABLE_LIST_REMOVE).u16(6, 999).finish());
    EXPECT_EQ(pinfos_rooms.size(), tables + 1);
    deliver(vlm::PacketWriter(PACKET_TABLE_LIST_REMOVE).u16(6, 77).finish());
    EXPECT_LT(pinfos_room_index(77), 0);

    // The welcome text is bounded by the packet, whatever its length field says.
    vlm::PacketWriter welcome(PACKET_WELCOME);
    welcome.u32(6, 0x7FFFFFFF).text(10, "Salut").size(15);
    deliver(welcome.finish());
    EXPECT_EQ(pinfos_welcome, "Salut");
}

TEST_F(MainSceneTest, ViewsSwitchBehindAFade) {
    main_switch_view(MAIN_VIEW_LOBBY);
    EXPECT_TRUE(main_switching());
    harness_step(2);
    EXPECT_EQ(main_current_view(), MAIN_VIEW_CHAT) << "the view changes once the screen is covered";
    ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_LOBBY; }, 20));
    EXPECT_FALSE(main_switching());
    main_switch_view(MAIN_VIEW_LOBBY);
    EXPECT_FALSE(main_switching()) << "the shown view starts no fade";
    main_switch_view(MAIN_VIEW_NONE);
    EXPECT_FALSE(main_switching()) << "the loading state is no view to switch to";
    main_switch_view(MAIN_VIEW_SHOP);
    ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_SHOP; }, 20));
}

TEST_F(MainSceneTest, QuittingAtATableIsRefused) {
    main_set_at_table(true);
    window_close(false);
    harness_step(2);
    EXPECT_STREQ(main_box_text(),
                 "Vous ne pouvez quitter Velmora Online\nsi vous \xEAtes \xE0 une table de jeu.");
    EXPECT_FALSE(program_ends());
    harness_step(14); // the box opens
    int32_t x, y;
    main_box_button_point(x, y);
    harness_click(x, y);
    harness_step(2);
    EXPECT_STREQ(main_box_text(), "");
    main_set_at_table(false);
    window_close(false);
    EXPECT_TRUE(program_ends());
}

TEST_F(MainSceneTest, ALostConnectionEndsTheProgramAfterItsMessage) {
    main_set_at_table(true);
    stop_server();
    ASSERT_TRUE(main_step_until([] { return *main_box_text() != '\0'; }));
    EXPECT_STREQ(
        main_box_text(),
        "La liason avec le serveur a \xE9t\xE9 interrompue.\nVelmora Online va \xEAtre arr\xEAt\xE9.");
    EXPECT_FALSE(main_at_table());
    harness_step(14);
    int32_t x, y;
    main_box_button_point(x, y);
    harness_click(x, y);
    harness_step(2);
    EXPECT_TRUE(program_ends());
}

} // namespace
