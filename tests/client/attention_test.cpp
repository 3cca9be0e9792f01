// The window's call for attention on the real client, headless: the chat view, the room and the match
// in one test scene, fed the server's packets through the network module, with the window's focus
// query and flash request captured (SDL's dummy driver has neither). A private message, an
// announcement, the match starting and the local player's turn each ask for one flash while the window
// is not active, none while it is; other packets ask for none.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/form.h"
#include "client/core/scenes.h"
#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/game/scene_main_lobby_room.h"
#include "client/harness/harness.h"
#include "client/network/dispatcher.h"
#include "client/network/network.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main_chat.h"
#include "client/ui/controls.h"
#include "common/wire/packets.h"
#include "graphic/graphic.h"
#include "net/packet.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vlm::PacketWriter;

constexpr uint16_t TABLE = 3;

// The captured window: whether it has the focus, and the flashes it was asked for.
bool s_active = false;
int s_flashes = 0;
bool captured_active(SDL_Window*) {
    return s_active;
}
void captured_flash(SDL_Window*) {
    s_flashes++;
}
const s_window_attention captured = {captured_active, captured_flash};

void scene_proc(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        chat_view(SCENE_CREATE);
        room_view(SCENE_CREATE);
        game_view(SCENE_CREATE);
        game_set_table(TABLE);
        break;
    case SCENE_DESTROY:
        game_view(SCENE_DESTROY);
        room_view(SCENE_DESTROY);
        chat_view(SCENE_DESTROY);
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        chat_enter();
        break;
    case SCENE_UPDATE:
        chat_view(SCENE_UPDATE);
        game_update(true);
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

// Stands in for the game-tables view, which is not created here: its room and match get their packets.
void tap(uint16_t id, uint32_t length) {
    if (id == PACKET_MATCH_START) room_packet(id, length);
    if (id >= PACKET_MATCH_SETUP && id <= PACKET_MATCH_CANCELLED_NOTICE) game_packet(id, length);
}

void deliver(const Bytes& p) {
    network_deliver(p.data(), uint32_t(p.size()));
}

Bytes name_text(uint16_t id, const char* name, const char* text) {
    return PacketWriter(id).text(6, name).size(38).text(38, text).finish();
}

// The player "Moi" at seat 0 of table TABLE against "Ana" at seat 1, with the five cards of his hand
// (ids 501 to 505) in his collection.
void seat_players() {
    pinfos_free();
    pinfos_characters[0].present = 1;
    pinfos_characters[0].name = "Moi";
    pinfos_current = 0;
    for (const char* name : {"Moi", "Ana"}) {
        s_pinfos_name n;
        n.name = name;
        pinfos_names.push_back(n);
    }
    for (uint32_t k = 0; k < 5; k++) {
        s_pinfos_card c;
        c.uid = 501 + k;
        c.card_number = uint8_t(10 + k);
        pinfos_cards.push_back(c);
    }
    s_pinfos_room room;
    room.number = TABLE;
    room.name = "Table";
    room.players = 2;
    room.max_players = 2;
    room.seats[0].name = "Moi";
    room.seats[1].name = "Ana";
    pinfos_rooms.push_back(room);
    my_colour = 1;
}

// A 4x4 match without a clock between seats 0 and 1, `starting` playing first.
Bytes setup_packet(uint8_t starting) {
    PacketWriter w(PACKET_MATCH_SETUP);
    w.u8(6, 0).u8(7, starting).u8(8, 1).u8(9, 0).u8(10, 0);
    const uint8_t seats[4] = {0, 1, 0xFF, 0xFF};
    w.bytes(11, seats, 4);
    for (uint32_t k = 0; k < 5; k++)
        w.u32(15 + 4 * k, 501 + k);
    return w.u8(35, 1).finish();
}

class AttentionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seat_players();
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        definitions_load_cards();
        gamestuff_textures_load();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        ASSERT_TRUE(network_attach(fds_[0]));
        dispatcher_set_tap(tap);
        slot_ = scenes_register(scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
        lobby_set_state(LOBBY_ROOM); // the room takes its notices only while the player sits at a table
        window_set_attention_override(&captured);
        s_active = false;
        s_flashes = 0;
    }
    void TearDown() override {
        window_set_attention_override(nullptr);
        dispatcher_set_tap(nullptr);
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        gamestuff_textures_free();
        if (fds_[1] >= 0) close(fds_[1]);
        pinfos_free();
        my_colour = 0;
    }
    bool step_until(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames && !done(); i++)
            harness_step(1);
        return done();
    }
    // Set-up, then the opening up to the first turn.
    void start_match(uint8_t starting) {
        deliver(setup_packet(starting));
        ASSERT_TRUE(step_until([] {
            const s_match_state& m = game_state();
            return !m.queue.paused && m.marker.h.visible && m.marker_move < 0;
        })) << "the opening never reached the first turn";
    }
    int fds_[2] = {-1, -1};
    uint8_t slot_ = SCENES_NONE;
};

struct s_attention_case {
    const char* what;
    Bytes packet;
    bool active; // the window has the focus
    int flashes;
};

TEST_F(AttentionTest, EachEventAsksForOneFlashWhileTheWindowIsInactive) {
    const s_attention_case cases[] = {
        {"private message", name_text(PACKET_PRIVATE_SAY, "Ana", "tu joues ?"), false, 1},
        {"private message, window active", name_text(PACKET_PRIVATE_SAY, "Ana", "tu joues ?"), true, 0},
        {"private action", name_text(PACKET_PRIVATE_EMOTE, "Ana", "attend"), false, 1},
        {"announcement", name_text(PACKET_ANNOUNCE, "Modo", "Maintenance"), false, 1},
        {"announcement, window active", name_text(PACKET_ANNOUNCE, "Modo", "Maintenance"), true, 0},
        {"the match starts", PacketWriter(PACKET_MATCH_START).u8(6, 0).u32(7, 1).finish(), false, 1},
        {"the match starts, window active", PacketWriter(PACKET_MATCH_START).u8(6, 0).u32(7, 1).finish(),
         true, 0},
        {"the start refused", PacketWriter(PACKET_MATCH_START).u8(6, 3).finish(), false, 0},
        {"general channel", name_text(PACKET_GENERAL_SAY, "Ana", "salut"), false, 0},
        {"the correspondent is away",
         PacketWriter(PACKET_PRIVATE_AWAY).u8(6, 0).text(7, "Ana").size(295).finish(), false, 0},
    };
    for (const s_attention_case& c : cases) {
        SCOPED_TRACE(c.what);
        s_active = c.active;
        s_flashes = 0;
        deliver(c.packet);
        harness_step(1);
        EXPECT_EQ(s_flashes, c.flashes);
    }
}

TEST_F(AttentionTest, TheLocalPlayersTurnsAskForOneFlashEachAndTheOpponentsForNone) {
    start_match(0);
    ASSERT_TRUE(game_state().my_turn);
    EXPECT_EQ(s_flashes, 1) << "his first turn";
    deliver(PacketWriter(PACKET_MATCH_TURN).u8(6, 1).finish());
    ASSERT_TRUE(step_until([] { return !game_state().my_turn; }));
    EXPECT_EQ(s_flashes, 1) << "the opponent's turn";
    deliver(PacketWriter(PACKET_MATCH_TURN).u8(6, 0).finish());
    EXPECT_EQ(s_flashes, 2) << "his turn, as soon as the server says so";
    ASSERT_TRUE(step_until([] { return game_state().my_turn; }));
    EXPECT_EQ(s_flashes, 2) << "the same turn played by the view";
    s_active = true;
    deliver(PacketWriter(PACKET_MATCH_TURN).u8(6, 0).finish());
    EXPECT_EQ(s_flashes, 2) << "the window has the focus";
}

TEST_F(AttentionTest, AnOpponentsFirstTurnAsksForNone) {
    start_match(1);
    EXPECT_FALSE(game_state().my_turn);
    EXPECT_EQ(s_flashes, 0);
}

TEST(AttentionWindow, NoWindowNoFlash) {
    window_set_attention_override(&captured);
    s_active = false;
    s_flashes = 0;
    window_flash();
    window_set_attention_override(nullptr);
    EXPECT_EQ(s_flashes, 0);
}

} // namespace
