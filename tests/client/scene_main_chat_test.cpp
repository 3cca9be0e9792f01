// The chat view of the main scene against a real VLMServer, with scripted peers for the other players:
// general messages and actions both ways, a private conversation, absence, a departure, a moderator's
// announcement and kick, a plain player's moderator command refused; the navigation bar; two pictures
// (the general channel with the players list, a private conversation).
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/form.h"
#include "client/harness/harness.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat.h"
#include "client/ui/tabs.h"
#include "common/base/utils.h"
#include "common/wire/packets.h"
#include "main_session.h"
#include "net/packet.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vlm::PacketReader;
using vlm::PacketWriter;

PacketReader read(const Bytes& p) {
    return PacketReader(p.data(), uint32_t(p.size()));
}

bool stamped(const std::string& line) {
    return line.size() >= 10 && line[0] == '[' && line[3] == ':' && line[6] == ':' && line[9] == ']';
}

// A channel's messages: the pane's lines without their time stamps, a long message's lines joined.
std::vector<std::string> messages(uint8_t channel, const std::string& name = "") {
    std::vector<std::string> out;
    for (const std::string& line : chat_lines(channel, name)) {
        if (stamped(line) || out.empty())
            out.push_back(line.size() > 11 ? line.substr(11) : "");
        else
            out.back() += " " + line;
    }
    return out;
}

bool has_line(uint8_t channel, const std::string& text, const std::string& name = "") {
    for (const std::string& m : messages(channel, name))
        if (m == text) return true;
    return false;
}

// Steps until the channel shows the line.
bool shows(uint8_t channel, const std::string& text, const std::string& name = "") {
    return main_step_until([&] { return has_line(channel, text, name); });
}

// Types a line in the shown channel and lets the client send what it asks for.
void type(const std::string& text) {
    chat_type_line(text);
    harness_step(2);
}

bool listed(const char* name) {
    return pinfos_name_exists(name);
}

class ChatViewTest : public MainSessionTest {
  protected:
    void SetUp() override {
        MainSessionTest::SetUp();
        // The welcome text greets the player first.
        ASSERT_TRUE(main_step_until([] { return chat_box_open() == 1; }, 40));
        harness_step(14);
        int32_t x, y;
        chat_box_button_point(false, x, y);
        harness_click(x, y);
        harness_step(4);
        ASSERT_EQ(chat_box_open(), 0);
    }
    void TearDown() override {
        utils_fix_local_time(nullptr);
        MainSessionTest::TearDown();
    }
    // A peer playing `name` (access `level`), present once the client lists it.
    std::unique_ptr<MainPeer> join(const std::string& name, uint8_t level = 0) {
        add_player(name, level);
        auto peer = std::make_unique<MainPeer>(server_->game_port());
        EXPECT_TRUE(peer->join(name + "-acc", "secret"));
        EXPECT_TRUE(main_step_until([&] { return pinfos_name_exists(name); }));
        return peer;
    }
    void click_nav(int32_t button) {
        int32_t x, y;
        chat_nav_point(button, x, y);
        harness_click(x + 5, y + 5);
        harness_step(2);
    }
};

TEST_F(ChatViewTest, MessagesActionsPrivatesAbsenceAndDepartureWithAPeer) {
    std::unique_ptr<MainPeer> bertrand = join("Bertrand");
    ASSERT_TRUE(shows(CHAT_CHANNEL_GENERAL, "* Bertrand a joint le serveur !"));
    EXPECT_EQ(chat_players_order().size(), 2u);

    // General messages and actions, both ways; the client writes its own lines.
    type("Salut Bertrand");
    EXPECT_TRUE(has_line(CHAT_CHANNEL_GENERAL, "\x8B"
                                               "Aldric\x9B Salut Bertrand"));
    std::optional<Bytes> got = bertrand->next_of(PACKET_GENERAL_SAY);
    ASSERT_TRUE(got);
    EXPECT_EQ(read(*got).text(6, 32), "Aldric");
    EXPECT_EQ(read(*got).text(38, 100), "Salut Bertrand");
    type("/me fait signe");
    got = bertrand->next_of(PACKET_GENERAL_EMOTE);
    ASSERT_TRUE(got);
    EXPECT_EQ(read(*got).text(38, 100), "fait signe");
    bertrand->send(PacketWriter(PACKET_GENERAL_SAY).text(6, "Bonjour Aldric").finish());
    EXPECT_TRUE(shows(CHAT_CHANNEL_GENERAL, "\x8B"
                                            "Bertrand\x9B Bonjour Aldric"));
    bertrand->send(PacketWriter(PACKET_GENERAL_EMOTE).text(6, "salue").finish());
    EXPECT_TRUE(shows(CHAT_CHANNEL_GENERAL, "* Bertrand salue"));

    // A private message opens a conversation without showing it; the player answers in it.
    bertrand->send(PacketWriter(PACKET_PRIVATE_SAY).text(6, "Aldric").size(38).text(38, "psst").finish());
    ASSERT_TRUE(shows(CHAT_CHANNEL_PRIVATE,
                      "\x8B"
                      "Bertrand\x9B psst",
                      "Bertrand"));
    EXPECT_EQ(chat_shown_channel(), CHAT_CHANNEL_GENERAL);
    type("/private bertrand");
    EXPECT_EQ(chat_shown_private(), "Bertrand");
    type("oui ?");
    got = bertrand->next_of(PACKET_PRIVATE_SAY);
    ASSERT_TRUE(got);
    EXPECT_EQ(read(*got).text(6, 32), "Aldric");
    EXPECT_EQ(read(*got).text(38, 100), "oui ?");

    // Bertrand goes away: the actions channel says so, and a private line gets the away notice.
    bertrand->send(PacketWriter(PACKET_PLAYER_AWAY).text(6, "Repas").finish());
    ASSERT_TRUE(shows(CHAT_CHANNEL_ACTIONS, "* Bertrand est maintenant absent(e). Raison : Repas"));
    EXPECT_EQ(tabs_state().tabs[size_t(tabs_find("Actions"))].state, TAB_NEW_LINES);
    type("tu es l\xE0 ?");
    EXPECT_TRUE(shows(CHAT_CHANNEL_PRIVATE, "* Bertrand est absent(e). Raison : Repas", "Bertrand"));

    // The player goes away and comes back with /away; the confirmations land in the conversation.
    type("/away");
    ASSERT_TRUE(shows(CHAT_CHANNEL_PRIVATE, "Vous \xEAtes maintenant absent(e).", "Bertrand"));
    EXPECT_EQ(pinfos_away, 1);
    got = bertrand->next_of(PACKET_PLAYER_AWAY);
    ASSERT_TRUE(got);
    EXPECT_EQ(read(*got).text(7, 32), "Aldric");
    chat_away_button(); // away: the button brings the player back
    ASSERT_TRUE(shows(CHAT_CHANNEL_PRIVATE, "Vous \xEAtes maintenant pr\xE9sent(e).", "Bertrand"));
    EXPECT_EQ(pinfos_away, 0);

    // Bertrand leaves: the general channel says so and the list loses him.
    bertrand->hang_up();
    ASSERT_TRUE(shows(CHAT_CHANNEL_GENERAL, "* Bertrand a quitt\xE9 le serveur !"));
    EXPECT_TRUE(main_step_until([] { return !listed("Bertrand"); }));
    EXPECT_EQ(chat_players_order().size(), 1u);
    // Opening a conversation with him now is refused.
    type("/private Bertrand");
    EXPECT_TRUE(
        has_line(CHAT_CHANNEL_PRIVATE, "* Ce joueur n'est pas connect\xE9 ou n'existe pas !", "Bertrand"));
}

TEST_F(ChatViewTest, AModeratorsAnnouncementAndKickReachTheClient) {
    std::unique_ptr<MainPeer> modo = join("Modo", 2);
    modo->send(PacketWriter(PACKET_ANNOUNCE).text(6, "Maintenance \xE0 minuit").finish());
    ASSERT_TRUE(shows(CHAT_CHANNEL_GENERAL, "* Annonce (Modo) : Maintenance \xE0 minuit"));
    EXPECT_EQ(chat_sounds().back(), 10);
    modo->send(PacketWriter(PACKET_KICK).u8(6, 1).text(7, "aldric").size(39).text(39, "Test").finish());
    ASSERT_TRUE(shows(CHAT_CHANNEL_GENERAL,
                      "* Vous avez \xE9t\xE9 \xE9ject\xE9 du serveur par Modo (raison: Test) !"));
    EXPECT_TRUE(has_line(CHAT_CHANNEL_ACTIONS, "* Connexion au serveur Velmora Online interrompue."));
    // The server then ends the connection: the frame says so.
    EXPECT_TRUE(main_step_until([] { return *main_box_text() != '\0'; }));
}

TEST_F(ChatViewTest, APlainPlayersModeratorCommandIsRefused) {
    std::unique_ptr<MainPeer> bertrand = join("Bertrand");
    type("/kick Bertrand");
    ASSERT_TRUE(shows(CHAT_CHANNEL_GENERAL, "* Vous n'avez pas le droit d'utiliser cette commande !"));
    EXPECT_EQ(chat_sounds().back(), 4);
    EXPECT_TRUE(listed("Bertrand"));
    type("/announce coucou");
    EXPECT_TRUE(main_step_until([] {
        std::vector<std::string> m = messages(CHAT_CHANNEL_GENERAL);
        return std::count(m.begin(), m.end(), "* Vous n'avez pas le droit d'utiliser cette commande !") == 2;
    }));
    EXPECT_FALSE(has_line(CHAT_CHANNEL_GENERAL, "* Annonce (Aldric) : coucou"));
}

TEST_F(ChatViewTest, NavigationBar) {
    EXPECT_FALSE(chat_nav_red(CHAT_NAV_TABLES));
    main_mark_lobby_news();
    EXPECT_TRUE(chat_nav_red(CHAT_NAV_TABLES));
    click_nav(CHAT_NAV_AUCTIONS);
    EXPECT_FALSE(main_switching()) << "\"Ench\xE8res\" is disabled";
    click_nav(CHAT_NAV_QUIT);
    EXPECT_EQ(chat_box_open(), 2);
    harness_step(14);
    int32_t x, y;
    chat_box_button_point(true, x, y);
    harness_click(x, y);
    harness_step(2);
    EXPECT_EQ(chat_box_open(), 0);
    EXPECT_EQ(chat_sounds().back(), 3);
    click_nav(CHAT_NAV_TABLES);
    EXPECT_FALSE(chat_nav_red(CHAT_NAV_TABLES));
    ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_LOBBY; }, 40));
    main_switch_view(MAIN_VIEW_CHAT);
    ASSERT_TRUE(
        main_step_until([] { return main_current_view() == MAIN_VIEW_CHAT && !main_switching(); }, 40));
    // "Quitter" confirmed asks the window to close without forcing it: seated at a table, the frame
    // refuses.
    main_set_at_table(true);
    click_nav(CHAT_NAV_QUIT);
    harness_step(14);
    chat_box_button_point(false, x, y);
    harness_click(x, y);
    harness_step(4);
    EXPECT_STREQ(main_box_text(),
                 "Vous ne pouvez quitter Velmora Online\nsi vous \xEAtes \xE0 une table de jeu.");
    main_set_at_table(false);
}

TEST_F(ChatViewTest, GeneralChannelAndPrivateConversationPictures) {
    std::unique_ptr<MainPeer> bertrand = join("Bertrand");
    std::unique_ptr<MainPeer> modo = join("Modo", 2);
    std::tm noon{};
    noon.tm_year = 126, noon.tm_mon = 5, noon.tm_mday = 21, noon.tm_hour = 12;
    utils_fix_local_time(&noon);
    type("/clear");
    type("Bonjour \xE0 tous !");
    bertrand->send(PacketWriter(PACKET_GENERAL_SAY).text(6, "Salut Aldric, une partie ?").finish());
    ASSERT_TRUE(shows(CHAT_CHANNEL_GENERAL, "\x8B"
                                            "Bertrand\x9B Salut Aldric, une partie ?"));
    type("/me s'installe \xE0 une table");
    modo->send(PacketWriter(PACKET_ANNOUNCE).text(6, "Tournoi ce soir \xE0 21 h.").finish());
    ASSERT_TRUE(shows(CHAT_CHANNEL_GENERAL, "* Annonce (Modo) : Tournoi ce soir \xE0 21 h."));
    type("/who");
    harness_mouse_move(630, 470);
    harness_step(20);
    std::string why;
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/chat_general.png", 8, why, 40))
        << why;

    bertrand->send(
        PacketWriter(PACKET_PRIVATE_SAY).text(6, "Aldric").size(38).text(38, "Tu viens ?").finish());
    ASSERT_TRUE(shows(CHAT_CHANNEL_PRIVATE,
                      "\x8B"
                      "Bertrand\x9B Tu viens ?",
                      "Bertrand"));
    chat_open_private("Bertrand");
    type("J'arrive !");
    harness_step(20);
    EXPECT_TRUE(
        harness_matches_golden(harness_read_frame(), VLM_TEST_GOLDEN_DIR "/chat_private.png", 8, why, 40))
        << why;
}

} // namespace
