// Client and server against the wire description and against each other: the client's routing table
// and the server's handler table are both what the description says, and the bytes each side writes
// (a keepalive, a packet with fields in each direction, the server address file) are the bytes
// written out here by hand from the packet layout, read back by the other side.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/game/scene_main_lobby.h"
#include "client/network/dispatcher.h"
#include "client/network/network.h"
#include "client/scenes/scene_login.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat.h"
#include "client/scenes/scene_main_menu.h"
#include "client/scenes/scene_main_shop.h"
#include "common/base/settings.h"
#include "common/base/timer.h"
#include "common/base/utils.h"
#include "common/wire/packets.h"
#include "net/packet.h"
#include "net/packet_table.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

dispatcher_handler handler_of(e_wire_module module) {
    switch (module) {
    case WIRE_MODULE_LOGIN:
        return login_packet;
    case WIRE_MODULE_MAIN:
        return main_packet;
    case WIRE_MODULE_CHAT:
        return chat_packet;
    case WIRE_MODULE_LOBBY:
        return lobby_packet;
    case WIRE_MODULE_MENU:
        return menu_packet;
    case WIRE_MODULE_SHOP:
        return shop_packet;
    default:
        return nullptr;
    }
}

TEST(WireAgreement, ClientRoutesEveryIdAsTheDescriptionSays) {
    int routed = 0;
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const s_wire_packet* p = wire_packet_find(uint16_t(id));
        dispatcher_handler expected = p && wire_to_client(*p) ? handler_of(p->module) : nullptr;
        ASSERT_EQ(dispatcher_route(uint16_t(id)), expected) << std::hex << id << " " << (p ? p->name : "");
        routed += expected != nullptr;
    }
    EXPECT_EQ(routed, DISPATCHER_ROUTED_IDS);
    const uint16_t* ids = dispatcher_routed_ids();
    for (int i = 0; i < DISPATCHER_ROUTED_IDS; ++i)
        EXPECT_NE(dispatcher_route(ids[i]), nullptr) << std::hex << ids[i];
    // The keepalive the server answers with is the connection's own business: no scene sees it.
    EXPECT_EQ(dispatcher_route(PACKET_KEEPALIVE), nullptr);
}

TEST(WireAgreement, ServerTakesEveryIdAClientMaySend) {
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const s_wire_packet* p = wire_packet_find(uint16_t(id));
        bool expected = p && wire_to_server(*p) && p->module != WIRE_MODULE_NETWORK;
        ASSERT_EQ(vlm::PacketTable::accepts(uint16_t(id)), expected) << std::hex << id;
    }
    // Every id of the description is taken by one side or the other.
    for (const s_wire_packet& p : wire_packets)
        EXPECT_TRUE(p.id == PACKET_KEEPALIVE || dispatcher_route(p.id) || vlm::PacketTable::accepts(p.id))
            << p.name;

    vlm::PacketTable table;
    std::vector<uint16_t> handled;
    EXPECT_FALSE(table.set(PACKET_MATCH_TURN, [](auto&, auto&, auto&) {})); // only the server sends it
    EXPECT_FALSE(table.set(PACKET_KEEPALIVE, [](auto&, auto&, auto&) {}));  // the transport answers it
    ASSERT_TRUE(
        table.set(PACKET_MATCH_PLACE, [&](vlm::Transport&, vlm::Session&, const vlm::PacketReader& r) {
            handled.push_back(r.id());
        }));
    EXPECT_TRUE(table.handled(PACKET_MATCH_PLACE));
    EXPECT_FALSE(table.handled(PACKET_MATCH_TARGET));
    vlm::Transport transport;
    vlm::Session session;
    const uint8_t place[] = {0x10, 0x72, 0, 0, 0, 0}, turn[] = {0x00, 0x72, 0, 0, 0, 0},
                  target[] = {0x11, 0x72, 0, 0, 0, 0};
    for (const uint8_t* p : {place, turn, target})
        table.dispatch(transport, session, vlm::PacketReader(p, 6));
    EXPECT_EQ(handled, std::vector<uint16_t>{PACKET_MATCH_PLACE});
    EXPECT_EQ(table.skipped(), 2u);
}

// The client on one end of a socketpair, the test on the other.
struct WireBytes : ::testing::Test {
    int peer = -1;
    void SetUp() override {
        settings_load("");
        timer_use_manual_clock(true);
        timer_init(40);
        network_init();
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer = fds[1];
        ASSERT_TRUE(network_attach(fds[0]));
    }
    void TearDown() override {
        dispatcher_set_tap(nullptr);
        network_close();
        if (peer >= 0) close(peer);
        timer_use_manual_clock(false);
    }
    bytes sent_by_client() {
        network_update();
        bytes b(4096);
        ssize_t n = recv(peer, b.data(), b.size(), MSG_DONTWAIT);
        b.resize(n > 0 ? size_t(n) : 0);
        return b;
    }
};

TEST_F(WireBytes, Keepalive) {
    const bytes keepalive = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    timer_manual_advance_us(29 * 1000000ull);
    EXPECT_EQ(sent_by_client(), keepalive);
    EXPECT_EQ(vlm::PacketWriter(PACKET_KEEPALIVE).finish(), keepalive); // the server's answer
    s_wire_frame f = wire_frame(keepalive);
    EXPECT_EQ(f.result, WIRE_FRAME_COMPLETE);
    EXPECT_EQ(f.total, 6u);
}

TEST_F(WireBytes, ClientRequestReadByTheServer) {
    // A card placed: id bytes 10 72, payload 5: instance id 0x12345678 at 6, cell 7 at 10.
    const bytes place = {0x10, 0x72, 0x05, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0x07};
    network_wfifow(0, PACKET_MATCH_PLACE);
    network_wfifol(2, 5);
    network_wfifol(6, 0x12345678);
    network_wfifob(10, 7);
    network_wfifoset(11);
    EXPECT_EQ(sent_by_client(), place);
    vlm::PacketReader r(place.data(), uint32_t(place.size()));
    EXPECT_EQ(r.id(), PACKET_MATCH_PLACE);
    EXPECT_EQ(r.u32(6), 0x12345678u);
    EXPECT_EQ(r.u8(10), 7);
}

struct s_seen_fields {
    uint16_t id = 0;
    uint32_t length = 0;
    std::string name;
    uint8_t ejected = 0;
};
s_seen_fields seen_fields;
void read_player_left(uint16_t id, uint32_t length) {
    seen_fields = {id, length, "", network_rfifob(38)};
    network_rfifostr(6, 32, seen_fields.name);
}

TEST_F(WireBytes, ServerNoticeReadByTheClient) {
    // A player left the table: id bytes 01 35, payload 33: name "Ana" in a 32-byte field at 6, 1 at 38.
    bytes left = {0x01, 0x35, 0x21, 0x00, 0x00, 0x00, 'A', 'n', 'a'};
    left.resize(38, 0);
    left.push_back(0x01);
    EXPECT_EQ(vlm::PacketWriter(PACKET_TABLE_PLAYER_LEFT).text(6, "Ana").size(38).u8(38, 1).finish(), left);
    seen_fields = {};
    dispatcher_set_tap(read_player_left);
    ASSERT_EQ(write(peer, left.data(), left.size()), ssize_t(left.size()));
    network_update();
    EXPECT_EQ(seen_fields.id, PACKET_TABLE_PLAYER_LEFT);
    EXPECT_EQ(seen_fields.length, 39u);
    EXPECT_EQ(seen_fields.name, "Ana");
    EXPECT_EQ(seen_fields.ejected, 1);
}

TEST_F(WireBytes, ServerAddressFileReadByTheClient) {
    // The file for 127.0.0.1:8781 under the default key (each byte's high bit flipped), as the server
    // writes it (wire_test.cpp).
    const std::string file = "VLM 0.1\r\n\xB1\xB2\xB7\xAE\xB0\xAE\xB0\xAE\xB1\r\n\xB8\xB7\xB8\xB1\r\n";
    fs::path path = fs::temp_directory_path() / ("vlm_wire_infos_" + std::to_string(getpid()));
    utils_write_file(path.string(), file.data(), uint32_t(file.size()));
    network_read_infos(path.string());
    EXPECT_EQ(network_state().server_host, "127.0.0.1");
    EXPECT_EQ(network_state().server_port, 8781);
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
