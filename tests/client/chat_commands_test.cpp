// The chat view alone on a scripted connection (a socketpair in place of the server): every typed line
// of the three writable channels with the packet it sends and the line it writes, the server's packets
// that a sound server rarely sends (announcements, refusals, moderators' news, avatars), the players
// list's order, the 200 conversations, the automatic logs, the away button's request and the table
// chat's handling of typed lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/core/scenes.h"
#include "client/harness/harness.h"
#include "client/network/network.h"
#include "client/resources/avatars.h"
#include "client/resources/player_infos.h"
#include "client/scenes/commands.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat.h"
#include "client/ui/controls.h"
#include "client/ui/tabs.h"
#include "common/base/options.h"
#include "common/base/utils.h"
#include "common/wire/frame.h"
#include "common/wire/packets.h"
#include "graphic/graphic.h"
#include "libs/packager/packager.h"
#include "net/packet.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vlm::PacketWriter;

void scene_proc(uint8_t message) {
    switch (message) {
    case SCENE_CREATE:
        chat_view(SCENE_CREATE);
        break;
    case SCENE_DESTROY:
        chat_view(SCENE_DESTROY);
        break;
    case SCENE_ENTER:
        graphic_renderer2D_validate(s_graphics.renderer);
        chat_enter();
        break;
    case SCENE_UPDATE:
        chat_view(SCENE_UPDATE);
        controls_end_frame();
        break;
    case SCENE_DRAW:
        graphic_renderer2D_render_begin(s_graphics.renderer);
        chat_view(SCENE_DRAW);
        graphic_renderer2D_render_end(s_graphics.renderer);
        break;
    default:
        break;
    }
}

void deliver(const Bytes& p) {
    network_deliver(p.data(), uint32_t(p.size()));
}

// A line's text without the time stamp the pane puts before it.
std::string unstamped(const std::string& line) {
    return line.size() > 11 && line[0] == '[' ? line.substr(11) : line.size() == 10 ? "" : line;
}

bool stamped(const std::string& line) {
    return line.size() >= 10 && line[0] == '[' && line[3] == ':' && line[6] == ':' && line[9] == ']';
}

// A channel's messages as written: the pane's lines without their time stamps, the lines a long
// message was wrapped into joined again.
std::vector<std::string> messages(uint8_t channel, const std::string& name = "") {
    std::vector<std::string> out;
    for (const std::string& line : chat_lines(channel, name)) {
        if (stamped(line) || out.empty())
            out.push_back(unstamped(line));
        else
            out.back() += " " + line;
    }
    return out;
}

std::string last_line(uint8_t channel, const std::string& name = "") {
    std::vector<std::string> lines = messages(channel, name);
    return lines.empty() ? "" : lines.back();
}

class ChatCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pinfos_free();
        pinfos_characters[0].present = 1;
        pinfos_characters[0].name = "Aldric";
        pinfos_characters[0].access_level = 2;
        pinfos_current = 0;
        for (const char* name : {"Aldric", "Bob", "Zo\xE9"}) {
            s_pinfos_name n;
            n.name = name;
            pinfos_names.push_back(n);
        }
        ASSERT_TRUE(harness_start(VLM_TEST_GAME_DIR));
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        ASSERT_TRUE(network_attach(fds_[0]));
        slot_ = scenes_register(scene_proc);
        scenes_switch(slot_, true);
        harness_step(2);
        sent(); // whatever came first (nothing is expected)
    }
    void TearDown() override {
        if (slot_ != SCENES_NONE) scenes_unregister(slot_);
        harness_stop();
        if (fds_[1] >= 0) close(fds_[1]);
        pinfos_free();
    }
    // The packets the client sent since the last call, keepalives left out.
    std::vector<Bytes> sent() {
        harness_step(2); // input of the first frame is answered in its update, sent in the next frame
        uint8_t b[65536];
        for (ssize_t n; (n = recv(fds_[1], b, sizeof b, 0)) > 0;)
            in_.insert(in_.end(), b, b + n);
        std::vector<Bytes> out;
        for (s_wire_frame f = wire_frame(in_); f.result == WIRE_FRAME_COMPLETE; f = wire_frame(in_)) {
            Bytes p(in_.begin(), in_.begin() + f.total);
            in_.erase(in_.begin(), in_.begin() + f.total);
            if (f.id != PACKET_KEEPALIVE) out.push_back(std::move(p));
        }
        return out;
    }
    int fds_[2] = {-1, -1};
    Bytes in_;
    uint8_t slot_ = SCENES_NONE;
};

// [SECTION] Typed lines

struct s_typed_case {
    uint8_t channel; // where the line is typed
    const char* typed;
    std::optional<Bytes> packet; // what it sends; nothing when it sends nothing
    const char* line;            // the last line of the channel afterwards ("": no new line)
    bool error = false;          // with the error sound
};

TEST_F(ChatCommandsTest, TypedLinesSendTheirChannelsPacketsAndWriteTheirLines) {
    const s_typed_case cases[] = {
        {CHAT_CHANNEL_GENERAL, "bonjour", PacketWriter(PACKET_GENERAL_SAY).text(6, "bonjour").finish(),
         "\x8B"
         "Aldric\x9B bonjour"},
        {CHAT_CHANNEL_ADMIN, "bonjour", PacketWriter(PACKET_MODERATOR_SAY).text(6, "bonjour").finish(),
         "\x8B"
         "Aldric\x9B bonjour"},
        {CHAT_CHANNEL_PRIVATE, "bonjour",
         PacketWriter(PACKET_PRIVATE_SAY).text(6, "Bob").size(38).text(38, "bonjour").finish(),
         "\x8B"
         "Aldric\x9B bonjour"},
        // A line that does not start with the slash is plain text.
        {CHAT_CHANNEL_GENERAL, "   /who", PacketWriter(PACKET_GENERAL_SAY).text(6, "   /who").finish(),
         "\x8B"
         "Aldric\x9B    /who"},
        {CHAT_CHANNEL_GENERAL, "/me danse   encore",
         PacketWriter(PACKET_GENERAL_EMOTE).text(6, "danse encore").finish(), "* Aldric danse encore"},
        {CHAT_CHANNEL_ADMIN, "/ME salue", PacketWriter(PACKET_MODERATOR_EMOTE).text(6, "salue").finish(),
         "* Aldric salue"},
        {CHAT_CHANNEL_PRIVATE, "/me salue",
         PacketWriter(PACKET_PRIVATE_EMOTE).text(6, "Bob").size(38).text(38, "salue").finish(),
         "* Aldric salue"},
        {CHAT_CHANNEL_GENERAL, "/away", PacketWriter(PACKET_PLAYER_AWAY).text(6, "").finish(), ""},
        {CHAT_CHANNEL_GENERAL, "/away  en   pause",
         PacketWriter(PACKET_PLAYER_AWAY).text(6, "en pause").finish(), ""},
        {CHAT_CHANNEL_GENERAL, "/kick bob",
         PacketWriter(PACKET_KICK).u8(6, 0).text(7, "Bob").size(39).finish(), ""},
        {CHAT_CHANNEL_ADMIN, "/kick bob flood  encore",
         PacketWriter(PACKET_KICK).u8(6, 1).text(7, "Bob").size(39).text(39, "flood encore").finish(), ""},
        {CHAT_CHANNEL_PRIVATE, "/kick bob",
         PacketWriter(PACKET_KICK).u8(6, 1).text(7, "Bob").size(39).text(39, "").finish(), ""},
        {CHAT_CHANNEL_GENERAL, "/ban+ ACCOUNT bob spam",
         PacketWriter(PACKET_BAN_ADD).text(6, "Bob").size(38).u8(38, 1).text(39, "spam").finish(), ""},
        {CHAT_CHANNEL_ADMIN, "/ban+ bob account spam r\xE9p\xE9t\xE9",
         PacketWriter(PACKET_BAN_ADD)
             .text(6, "Bob")
             .size(38)
             .u8(38, 1)
             .text(39, "spam r\xE9p\xE9t\xE9")
             .finish(),
         ""},
        {CHAT_CHANNEL_PRIVATE, "/ban+ zo\xE9 perso x",
         PacketWriter(PACKET_BAN_ADD).text(6, "Zo\xE9").size(38).u8(38, 0).text(39, "x").finish(), ""},
        {CHAT_CHANNEL_GENERAL, "/ban- personnage bob",
         PacketWriter(PACKET_BAN_REMOVE).text(6, "Bob").size(38).u8(38, 0).size(39).finish(), ""},
        {CHAT_CHANNEL_ADMIN, "/ban- BOB account",
         PacketWriter(PACKET_BAN_REMOVE).text(6, "Bob").size(38).u8(38, 1).size(39).finish(), ""},
        {CHAT_CHANNEL_GENERAL, "/createinfos BOB",
         PacketWriter(PACKET_CREATION_INFO).text(6, "Bob").size(38).finish(), ""},
        {CHAT_CHANNEL_GENERAL, "/announce Fermeture   ce soir",
         PacketWriter(PACKET_ANNOUNCE).text(6, "Fermeture ce soir").finish(), ""},
        {CHAT_CHANNEL_GENERAL, "/deck bob", PacketWriter(PACKET_NEW_DECK).text(6, "Bob").size(38).finish(),
         ""},
        {CHAT_CHANNEL_GENERAL, "/deck personne", std::nullopt,
         "* Ce joueur n'est pas connect\xE9 ou n'existe pas !", true},
        {CHAT_CHANNEL_GENERAL, "/tell bob salut", std::nullopt, ""},
        {CHAT_CHANNEL_GENERAL, "/who", std::nullopt, "* Il y a 3 joueurs connect\xE9s."},
        {CHAT_CHANNEL_GENERAL, "/help", std::nullopt, "Fin de la liste."},
        {CHAT_CHANNEL_GENERAL, "/", std::nullopt, "* Commande invalide.", true},
        {CHAT_CHANNEL_GENERAL, "/foo bar", std::nullopt, "* La commande FOO n'existe pas !", true},
        {CHAT_CHANNEL_ADMIN, "/me", std::nullopt, "* Arguments manquants !", true},
        {CHAT_CHANNEL_PRIVATE, "/ban+ bob account", std::nullopt, "* Arguments manquants !", true},
        {CHAT_CHANNEL_GENERAL, "/private personne", std::nullopt,
         "* Ce joueur n'est pas connect\xE9 ou n'existe pas !", true},
    };
    for (const s_typed_case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Show the channel the line is typed in.
        if (c.channel == CHAT_CHANNEL_PRIVATE)
            chat_open_private("bob");
        else
            tabs_set_state(c.channel == CHAT_CHANNEL_ADMIN ? "Admin" : "G\xE9n\xE9ral", TAB_SELECTED);
        ASSERT_EQ(chat_shown_channel(), c.channel);
        std::string name = c.channel == CHAT_CHANNEL_PRIVATE ? "Bob" : "";
        size_t lines = chat_lines(c.channel, name).size(), sounds = chat_sounds().size();
        chat_type_line(c.typed);
        std::vector<Bytes> packets = sent();
        if (c.packet) {
            ASSERT_EQ(packets.size(), 1u);
            EXPECT_EQ(packets[0], *c.packet);
        } else {
            EXPECT_TRUE(packets.empty());
        }
        if (*c.line)
            EXPECT_EQ(last_line(c.channel, name), c.line);
        else
            EXPECT_EQ(chat_lines(c.channel, name).size(), lines) << "no line of its own";
        EXPECT_EQ(chat_sounds().size() > sounds && chat_sounds().back() == 4, c.error);
    }
}

TEST_F(ChatCommandsTest, HelpWhoAndClearWriteIntoTheirOwnChannel) {
    tabs_set_state("Admin", TAB_SELECTED);
    chat_type_line("/help");
    std::vector<std::string> lines = messages(CHAT_CHANNEL_ADMIN);
    ASSERT_GE(lines.size(), 8u);
    std::vector<std::string> help(lines.end() - 8, lines.end());
    EXPECT_EQ(help,
              (std::vector<std::string>{"Liste des commandes disponibles :", "  - /clear : Nettoyer le chat.",
                                        "  - /who : Afficher le nombre de joueurs connect\xE9s.",
                                        "  - /topic : Afficher le message d'accueil.",
                                        "  - /me <message> : Effectuer une action \xE9"
                                        "crite.",
                                        "  - /private <pseudo> : Ouvrir un chat priv\xE9.",
                                        "  - /away <raison> : S'absenter ou revenir.", "Fin de la liste."}));
    chat_type_line("/clear");
    EXPECT_TRUE(chat_lines(CHAT_CHANNEL_ADMIN).empty());
    EXPECT_FALSE(chat_lines(CHAT_CHANNEL_GENERAL).empty()) << "only the channel typed in is emptied";
    pinfos_names.clear();
    chat_type_line("/who");
    EXPECT_EQ(last_line(CHAT_CHANNEL_ADMIN), "* Il y a 1 joueur connect\xE9.");
}

// [SECTION] The server's packets

struct s_packet_case {
    const char* what;
    Bytes packet;
    uint8_t channel;
    std::string line;
};

Bytes end_packet(bool sides, const std::vector<std::tuple<uint8_t, uint8_t, const char*>>& players) {
    PacketWriter p(PACKET_GAME_ENDED);
    p.u8(6, uint8_t(players.size())).u8(7, sides ? 1 : 0).size(8 + 34 * 4);
    for (size_t i = 0; i < players.size(); i++) {
        uint32_t e = uint32_t(8 + 34 * i);
        p.u8(e, std::get<0>(players[i]))
            .u8(e + 1, std::get<1>(players[i]))
            .text(e + 2, std::get<2>(players[i]));
    }
    return p.finish();
}

Bytes names_packet(uint16_t id, const std::vector<const char*>& names) {
    PacketWriter p(id);
    p.u8(6, uint8_t(names.size()));
    for (size_t i = 0; i < names.size(); i++)
        p.size(uint32_t(7 + 32 * (i + 1))).text(uint32_t(7 + 32 * i), names[i]);
    return p.finish();
}

Bytes name_text(uint16_t id, const char* name, const char* text) {
    return PacketWriter(id).text(6, name).size(38).text(38, text).finish();
}

TEST_F(ChatCommandsTest, ServerPacketsWriteTheirLinesInTheirChannels) {
    const s_packet_case cases[] = {
        {"end without sides", end_packet(false, {{5, 0, "Ana"}, {3, 1, "Bob"}}), CHAT_CHANNEL_ACTIONS,
         "* Fin de la partie entre \x04"
         "Ana\x01 et \x05"
         "Bob\x01. Scores : \x04"
         "5\x01 - \x05"
         "3\x01."},
        {"end between two sides", end_packet(true, {{7, 0, "A"}, {2, 1, "B"}, {7, 0, "C"}, {2, 1, "D"}}),
         CHAT_CHANNEL_ACTIONS,
         "* Fin de la partie entre \x04"
         "A\x01, \x05"
         "B\x01, \x04"
         "C\x01 et \x05"
         "D\x01. Scores : "
         "\x04"
         "7\x01 - \x05"
         "2\x01."},
        {"start", names_packet(PACKET_GAME_STARTED, {"Ana", "Bob", "Cid"}), CHAT_CHANNEL_ACTIONS,
         "* D\xE9"
         "but d'une nouvelle partie entre Ana, Bob et Cid."},
        {"cancelled", names_packet(PACKET_GAME_CANCELLED, {"Ana", "Bob"}), CHAT_CHANNEL_ACTIONS,
         "* La partie entre Ana et Bob a \xE9t\xE9 annul\xE9"
         "e."},
        {"joined", PacketWriter(PACKET_PLAYER_JOINED).text(6, "Bob").finish(), CHAT_CHANNEL_GENERAL,
         "* Bob a joint le serveur !"},
        {"lagged out", PacketWriter(PACKET_PLAYER_LAGGED_OUT).text(6, "Bob").finish(), CHAT_CHANNEL_GENERAL,
         "* Bob a quitt\xE9 le serveur (latence trop \xE9lev\xE9"
         "e) !"},
        {"ejected with a reason",
         PacketWriter(PACKET_PLAYER_EJECTED)
             .u8(6, 1)
             .text(7, "Bob")
             .size(39)
             .text(39, "Modo")
             .size(71)
             .text(71, "Flood")
             .finish(),
         CHAT_CHANNEL_GENERAL, "* Bob a quitt\xE9 le serveur (eject\xE9 par Modo : Flood) !"},
        {"ejected",
         PacketWriter(PACKET_PLAYER_EJECTED).u8(6, 0).text(7, "Bob").size(39).text(39, "Modo").finish(),
         CHAT_CHANNEL_GENERAL, "* Bob a quitt\xE9 le serveur (eject\xE9 par Modo) !"},
        {"say", name_text(PACKET_GENERAL_SAY, "Bob", "salut"), CHAT_CHANNEL_GENERAL,
         "\x8B"
         "Bob\x9B salut"},
        {"emote", name_text(PACKET_GENERAL_EMOTE, "Bob", "rit"), CHAT_CHANNEL_GENERAL, "* Bob rit"},
        {"moderators' say", name_text(PACKET_MODERATOR_SAY, "Modo", "ok"), CHAT_CHANNEL_ADMIN,
         "\x8B"
         "Modo\x9B ok"},
        {"moderators' emote", name_text(PACKET_MODERATOR_EMOTE, "Modo", "veille"), CHAT_CHANNEL_ADMIN,
         "* Modo veille"},
        {"moderators' log: kick",
         PacketWriter(PACKET_MODERATOR_LOG).u32(6, 1).text(10, "Modo").size(42).text(42, "Bob").finish(),
         CHAT_CHANNEL_ADMIN, "* Modo a utilis\xE9 la commande KICK sur Bob."},
        {"moderators' log: deck",
         PacketWriter(PACKET_MODERATOR_LOG).u32(6, 6).text(10, "Modo").size(42).text(42, "Bob").finish(),
         CHAT_CHANNEL_ADMIN, "* Modo a donn\xE9 un nouveau deck \xE0 Bob."},
        {"moderators' log: unknown", PacketWriter(PACKET_MODERATOR_LOG).u32(6, 9).size(74).finish(),
         CHAT_CHANNEL_ADMIN, ""},
        {"announcement", name_text(PACKET_ANNOUNCE, "Modo", "Maintenance"), CHAT_CHANNEL_GENERAL,
         "* Annonce (Modo) : Maintenance"},
        {"away with a reason",
         PacketWriter(PACKET_PLAYER_AWAY)
             .u8(6, 1)
             .text(7, "Bob")
             .size(39)
             .text(39, "Repas")
             .size(295)
             .finish(),
         CHAT_CHANNEL_ACTIONS, "* Bob est maintenant absent(e). Raison : Repas"},
        {"away", PacketWriter(PACKET_PLAYER_AWAY).u8(6, 0).text(7, "Bob").size(295).finish(),
         CHAT_CHANNEL_ACTIONS, "* Bob est maintenant absent(e)."},
        {"new reason",
         PacketWriter(PACKET_PLAYER_AWAY_REASON).text(6, "Bob").size(38).text(38, "Sieste").finish(),
         CHAT_CHANNEL_ACTIONS, "* Bob a chang\xE9 la raison de son absence. Raison : Sieste"},
        {"back", PacketWriter(PACKET_PLAYER_BACK).text(6, "Bob").finish(), CHAT_CHANNEL_ACTIONS,
         "* Bob est maintenant pr\xE9sent(e)."},
        {"ban recorded", PacketWriter(PACKET_BAN_ADD).finish(), CHAT_CHANNEL_GENERAL, "Ban enregistr\xE9."},
        {"new deck", PacketWriter(PACKET_NEW_DECK).finish(), CHAT_CHANNEL_GENERAL,
         "Vous avez re\xE7u un nouveau deck."},
    };
    for (const s_packet_case& c : cases) {
        SCOPED_TRACE(c.what);
        deliver(c.packet);
        std::vector<std::string> lines = chat_lines(c.channel);
        ASSERT_FALSE(lines.empty());
        if (c.line.empty())
            EXPECT_EQ(lines.back().size(), 10u) << "an empty line: its time stamp alone";
        else
            EXPECT_EQ(last_line(c.channel), c.line);
    }
    EXPECT_EQ(chat_sounds(), (std::vector<int32_t>{10})) << "the announcement's sound";
    EXPECT_EQ(main_new_deck(), 1) << "a new deck while the chat is not the shown view";
}

TEST_F(ChatCommandsTest, LinesGoToTheShownChannelOrMarkTheirTab) {
    tabs_set_state("Actions", TAB_SELECTED);
    deliver(name_text(PACKET_GENERAL_SAY, "Bob", "ici"));
    EXPECT_EQ(last_line(CHAT_CHANNEL_GENERAL), "\x8B"
                                               "Bob\x9B ici");
    EXPECT_EQ(tabs_state().tabs[size_t(tabs_find("G\xE9n\xE9ral"))].state, TAB_NEW_LINES);
    // A refusal while the actions are shown goes to the general channel.
    deliver(PacketWriter(PACKET_COMMAND_REFUSED).u32(6, 3).finish());
    EXPECT_EQ(last_line(CHAT_CHANNEL_GENERAL), "* Ce joueur n'existe pas !");
    EXPECT_EQ(chat_sounds().back(), 4);

    // A private message from a player without a conversation opens one, without showing it.
    deliver(name_text(PACKET_PRIVATE_SAY, "Zo\xE9", "psst"));
    EXPECT_EQ(last_line(CHAT_CHANNEL_PRIVATE, "Zo\xE9"), "\x8B"
                                                         "Zo\xE9\x9B psst");
    EXPECT_EQ(chat_shown_channel(), CHAT_CHANNEL_ACTIONS);
    ASSERT_GE(tabs_find("Zo\xE9"), 0);
    EXPECT_EQ(tabs_state().tabs[size_t(tabs_find("Zo\xE9"))].state, TAB_NEW_LINES);

    // While a conversation is shown, its lines mark nothing and the shown channel's lines land there.
    chat_open_private("zo\xE9");
    EXPECT_EQ(chat_shown_private(), "Zo\xE9");
    deliver(name_text(PACKET_PRIVATE_EMOTE, "Zo\xE9", "sourit"));
    EXPECT_EQ(last_line(CHAT_CHANNEL_PRIVATE, "Zo\xE9"), "* Zo\xE9 sourit");
    EXPECT_EQ(tabs_state().tabs[size_t(tabs_find("Zo\xE9"))].state, TAB_SELECTED);
    deliver(PacketWriter(PACKET_COMMAND_REFUSED).u32(6, 9).finish());
    EXPECT_EQ(last_line(CHAT_CHANNEL_PRIVATE, "Zo\xE9"),
              "* Vous ne pouvez pas donner de nouveau deck \xE0 un joueur ayant plus de 4 cartes !");
    deliver(PacketWriter(PACKET_PRIVATE_AWAY)
                .u8(6, 1)
                .text(7, "Zo\xE9")
                .size(39)
                .text(39, "Repas")
                .size(295)
                .finish());
    EXPECT_EQ(last_line(CHAT_CHANNEL_PRIVATE, "Zo\xE9"), "* Zo\xE9 est absent(e). Raison : Repas");
    deliver(PacketWriter(PACKET_CREATION_INFO)
                .text(6, "Bob")
                .size(38)
                .bytes(38, "01/02/03", 8)
                .bytes(46, "04:05", 5)
                .bytes(51, "06/07/08", 8)
                .bytes(59, "09:10", 5)
                .finish());
    std::vector<std::string> lines = messages(CHAT_CHANNEL_PRIVATE, "Zo\xE9");
    ASSERT_GE(lines.size(), 4u);
    std::vector<std::string> info(lines.end() - 4, lines.end());
    EXPECT_EQ(info, (std::vector<std::string>{"Informations de cr\xE9"
                                              "ation de Bob :",
                                              "  - Compte cr\xE9\xE9 le 01/02/03 \xE0 04:05",
                                              "  - Personnage cr\xE9\xE9 le 06/07/08 \xE0 09:10",
                                              "Fin des informations."}));

    // Ejected: the actions channel says the connection is over, the general one by whom.
    deliver(PacketWriter(PACKET_SELF_EJECTED).u8(6, 1).text(7, "Modo").size(39).text(39, "Calme").finish());
    EXPECT_EQ(last_line(CHAT_CHANNEL_ACTIONS), "* Connexion au serveur Velmora Online interrompue.");
    EXPECT_EQ(last_line(CHAT_CHANNEL_GENERAL),
              "* Vous avez \xE9t\xE9 \xE9ject\xE9 du serveur par Modo (raison: Calme) !");
}

TEST_F(ChatCommandsTest, TwoHundredConversationsAtMostAClosedOneMakesRoom) {
    for (int i = 0; i < 200; i++)
        deliver(name_text(PACKET_PRIVATE_SAY, ("P" + std::to_string(i)).c_str(), "salut"));
    EXPECT_EQ(last_line(CHAT_CHANNEL_PRIVATE, "P199"), "\x8B"
                                                       "P199\x9B salut");
    // A 201st correspondent: his line is kept in the general channel.
    deliver(name_text(PACKET_PRIVATE_SAY, "Zo\xE9", "coucou"));
    EXPECT_EQ(last_line(CHAT_CHANNEL_GENERAL), "\x8B"
                                               "Zo\xE9\x9B coucou");
    EXPECT_TRUE(chat_lines(CHAT_CHANNEL_PRIVATE, "Zo\xE9").empty());
    chat_open_private("zo\xE9");
    EXPECT_EQ(last_line(CHAT_CHANNEL_GENERAL),
              "* Vous ne pouvez pas ouvrir plus de 200 conversations priv\xE9"
              "es !");
    // Closing one conversation's tab (its header's cross) makes room for the next.
    ASSERT_TRUE(tabs_set_state("P7", TAB_SELECTED));
    harness_step(2);
    harness_click(446, 57);
    harness_step(2);
    EXPECT_EQ(chat_shown_channel(), CHAT_CHANNEL_GENERAL);
    EXPECT_LT(tabs_find("P7"), 0);
    chat_open_private("zo\xE9");
    EXPECT_EQ(chat_shown_private(), "Zo\xE9");
    EXPECT_TRUE(chat_lines(CHAT_CHANNEL_PRIVATE, "P7").empty()) << "its place went to the new conversation";
}

TEST_F(ChatCommandsTest, PlayersListShowsTheHighestLevelsFirstEachInAlphabeticalOrder) {
    pinfos_names.clear();
    for (auto [name, level] : std::vector<std::pair<const char*, uint8_t>>{
             {"zed", 0}, {"Anna", 0}, {"Modo", 2}, {"bob", 0}, {"Chef", 3}, {"anim", 1}, {"Alpha", 2}}) {
        s_pinfos_name n;
        n.name = name;
        n.access_level = level;
        pinfos_names.push_back(n);
    }
    std::vector<std::string> shown;
    for (int32_t i : chat_players_order())
        shown.push_back(pinfos_names[size_t(i)].name);
    EXPECT_EQ(shown, (std::vector<std::string>{"Chef", "Alpha", "Modo", "anim", "Anna", "bob", "zed"}));
}

// The whole file of the automatic log whose name starts with `prefix` ("" when there is none).
std::string log_of(const std::string& prefix) {
    namespace fs = std::filesystem;
    fs::path folder = utils_app_dir() + "Logs";
    if (!fs::exists(folder)) return "";
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
            std::ifstream in(e.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    return "";
}

TEST_F(ChatCommandsTest, AutomaticLogsKeepEachChannelInAFileOfItsOwn) {
    options_set(OPTIONS_AUTO_LOG, 0); // the stored bit 0 turns the feature on
    deliver(name_text(PACKET_GENERAL_SAY, "Bob", "salut"));
    deliver(name_text(PACKET_PRIVATE_SAY, "Zo\xE9", "psst"));
    std::string general = log_of("ChatGeneral_"), conversation = log_of("ChatPrive_Zoe_");
    options_set(OPTIONS_AUTO_LOG, 1);
    EXPECT_NE(general.find("* Personnage : Aldric"), std::string::npos);
    EXPECT_NE(general.find("\x8B"
                           "Bob\x9B salut\r\n"),
              std::string::npos)
        << general;
    EXPECT_NE(conversation.find("\x8B"
                                "Zo\xE9\x9B psst\r\n"),
              std::string::npos)
        << conversation;
    EXPECT_EQ(conversation.find("salut"), std::string::npos) << "each channel in its own file";
}

TEST_F(ChatCommandsTest, AwayButtonComesBackOrAsksForAReason) {
    deliver(PacketWriter(PACKET_SELF_AWAY).finish());
    EXPECT_EQ(pinfos_away, 1);
    EXPECT_EQ(last_line(CHAT_CHANNEL_GENERAL), "Vous \xEAtes maintenant absent(e).");
    chat_away_button();
    std::vector<Bytes> packets = sent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], PacketWriter(PACKET_PLAYER_AWAY).finish()) << "payload 0: back";
    deliver(PacketWriter(PACKET_SELF_BACK).finish());
    EXPECT_EQ(pinfos_away, 0);
    EXPECT_EQ(last_line(CHAT_CHANNEL_GENERAL), "Vous \xEAtes maintenant pr\xE9sent(e).");

    // Present: the form asks for the reason, which is sent as typed.
    chat_away_button();
    harness_step(60); // the form opens
    harness_text("Repas");
    harness_step(2);
    harness_key(SDLK_RETURN);
    packets = sent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], PacketWriter(PACKET_PLAYER_AWAY).text(6, "Repas").finish());
}

TEST_F(ChatCommandsTest, InformationBoxAsksForTheAvatarItLacks) {
    chat_ask_info("Bob");
    std::vector<Bytes> packets = sent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], PacketWriter(PACKET_PLAYER_INFO).text(6, "Bob").size(38).finish());
    harness_step(60);
    const std::string key(32, 'k');
    deliver(PacketWriter(PACKET_PLAYER_INFO)
                .text(6, "Bob")
                .size(38)
                .u8(38, 1)
                .u32(59, 4242)
                .bytes(63, key.data(), 32)
                .size(352)
                .finish());
    packets = sent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], PacketWriter(PACKET_PLAYER_AVATAR).u32(6, 4242).finish());
    // An answer whose size says more than the packet holds reads only what is there: bytes that do not
    // unpack are not stored. A sound picture goes into the cache.
    deliver(PacketWriter(PACKET_PLAYER_AVATAR)
                .u8(7, 1)
                .u32(8, 4242)
                .u32(12, 1000000)
                .bytes(16, key.data(), 32)
                .bytes(48, "xyz", 3)
                .finish());
    EXPECT_TRUE(avatar_needs_download(4242, key));
    Bytes block(AVATAR_BLOCK_SIZE, 7);
    const uint32_t side = AVATAR_SIDE;
    std::memcpy(block.data(), &side, 4);
    std::memcpy(block.data() + 4, &side, 4);
    Bytes packed(packager_compress_bound(uint32_t(block.size())));
    uint32_t size = 0;
    ASSERT_EQ(packager_compress(block.data(), uint32_t(block.size()), packed.data(), uint32_t(packed.size()),
                                3, &size),
              PACKAGER_SUCCESS);
    deliver(PacketWriter(PACKET_PLAYER_AVATAR)
                .u8(7, 1)
                .u32(8, 4242)
                .u32(12, size)
                .bytes(16, key.data(), 32)
                .bytes(48, packed.data(), size)
                .finish());
    EXPECT_FALSE(avatar_needs_download(4242, key));
}

// [SECTION] Table chat

TEST(TableChatLines, TypedLinesGiveTheirLinesAndPackets) {
    pinfos_free();
    s_pinfos_name bob;
    bob.name = "Bob";
    pinfos_names.push_back(bob);
    const std::string coloured = "\x04"
                                 "Aldric\x01";
    s_commands_tableresult r = commands_table_chat("salut", "Aldric", coloured);
    EXPECT_EQ(r.send, COMMANDS_TABLE_SEND_SAY);
    EXPECT_EQ(r.text, "salut");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].colour, 0);
    EXPECT_EQ(r.lines[0].text, "\x8B" + coloured + "\x9B salut");

    r = commands_table_chat("/tell bob on  y va", "Aldric", coloured);
    EXPECT_EQ(r.send, COMMANDS_TABLE_SEND_WHISPER);
    EXPECT_EQ(r.name, "Bob");
    EXPECT_EQ(r.text, "on y va");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].colour, 6);
    EXPECT_EQ(r.lines[0].text, "\x8B"
                               "Aldric\xBB"
                               "Bob\x9B on y va");

    r = commands_table_chat("/me rit", "Aldric", coloured);
    EXPECT_EQ(r.send, COMMANDS_TABLE_SEND_EMOTE);
    EXPECT_EQ(r.lines[0].text, "* Aldric rit");
    EXPECT_EQ(r.lines[0].colour, 4);

    r = commands_table_chat("/help", "Aldric", coloured);
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_EQ(r.lines[3].text, "  - /tell <pseudo> <message> : Envoyer un message priv\xE9.");
    EXPECT_EQ(r.lines[3].colour, 3);
    EXPECT_EQ(r.send, COMMANDS_TABLE_SEND_NONE);

    EXPECT_TRUE(commands_table_chat("/clear", "Aldric", coloured).clear);
    r = commands_table_chat("/who", "Aldric", coloured);
    EXPECT_TRUE(r.lines.empty()) << "the other commands do nothing at a table";
    EXPECT_EQ(r.send, COMMANDS_TABLE_SEND_NONE);

    for (const char* bad : {"/tell bob", "/zz", "/"}) {
        r = commands_table_chat(bad, "Aldric", coloured);
        EXPECT_TRUE(r.error_sound) << bad;
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].colour, 1);
        EXPECT_EQ(r.send, COMMANDS_TABLE_SEND_NONE);
    }
    EXPECT_EQ(commands_table_chat("/tell bob", "", "").lines[0].text, "* Arguments manquants !");
    pinfos_free();
}

} // namespace
