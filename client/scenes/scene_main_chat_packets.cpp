// Scene_Main_Chat, the server's side: the packet handler of the view (players' information and
// avatars, refusals, arrivals and departures, the channels, game announcements, moderators' news,
// absence) and the few writers its requests share. Called by the dispatcher between two frames.
#include <algorithm>
#include <vector>

#include "client/core/form.h"
#include "client/network/network.h"
#include "client/resources/avatars.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_chat_internal.h"

namespace {

constexpr uint32_t REASON_FIELD = 256;
constexpr uint32_t MAX_PLAYERS = 4; // seats of a table: the most names an announcement carries

std::string text_at(uint32_t offset, uint32_t width) {
    std::string s;
    network_rfifostr(offset, width, s);
    return s;
}

std::string name_at(uint32_t offset) {
    return text_at(offset, CHAT_NAME_FIELD);
}

// The text from `offset` to the end of the packet.
std::string trailing(uint32_t offset, uint32_t length) {
    return length > offset ? text_at(offset, length - offset) : "";
}

// "a", "a et b", "a, b et c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); i++) {
        if (i > 0) out += i + 1 == items.size() ? " et " : ", ";
        out += items[i];
    }
    return out;
}

std::vector<std::string> announced_names() {
    uint32_t n = std::min<uint32_t>(network_rfifob(6), MAX_PLAYERS);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < n; i++)
        names.push_back(name_at(7 + CHAT_NAME_FIELD * i));
    return names;
}

// A side's colour: the control characters 4 to 7 (an unknown side takes the first colour).
std::string coloured(uint8_t side, const std::string& text) {
    return std::string(1, char(4 + (side < 4 ? side : 0))) + text + "\x01";
}

std::string game_end_text() {
    uint32_t n = std::min<uint32_t>(network_rfifob(6), MAX_PLAYERS);
    bool sides = network_rfifob(7) != 0;
    std::vector<std::string> names, scores;
    std::vector<uint8_t> score_of;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t e = 8 + 34 * i;
        uint8_t score = network_rfifob(e), side = network_rfifob(e + 1);
        names.push_back(coloured(side, name_at(e + 2)));
        scores.push_back(coloured(side, std::to_string(score)));
        score_of.push_back(score);
    }
    std::string out = "* Fin de la partie entre " + listed(names) + ". Scores : ";
    if (!sides) {
        for (size_t i = 0; i < scores.size(); i++)
            out += (i ? " - " : "") + scores[i];
        return out + ".";
    }
    // Two sides: the first two entries carry the sides' scores.
    std::string first = std::to_string(score_of.size() > 0 ? score_of[0] : 0);
    std::string second = std::to_string(score_of.size() > 1 ? score_of[1] : 0);
    return out + coloured(0, first) + " - " + coloured(1, second) + ".";
}

std::string refusal_text(uint32_t code) {
    switch (code) {
    case 0:
        return "* Ce joueur n'est pas connect\xE9 ou n'existe pas !";
    case 1:
        return "* Vous n'avez pas le droit d'utiliser cette commande !";
    case 2:
        return "* Vous n'avez pas le droit d'utiliser cette commande sur ce joueur !";
    case 3:
    case 6:
        return "* Ce joueur n'existe pas !";
    case 4:
        return "* Le compte de ce joueur est d\xE9j\xE0 banni !";
    case 5:
        return "* Le personnage de ce joueur est d\xE9j\xE0 banni !";
    case 7:
        return "* Le compte de ce joueur n'est pas banni !";
    case 8:
        return "* Le personnage de ce joueur n'est pas banni !";
    case 9:
        return "* Vous ne pouvez pas donner de nouveau deck \xE0 un joueur ayant plus de 4 cartes !";
    default:
        return "";
    }
}

std::string moderator_log_text(uint32_t code, const std::string& moderator, const std::string& target) {
    const std::string used = "* " + moderator + " a utilis\xE9 la commande ";
    switch (code) {
    case 1:
        return used + "KICK sur " + target + ".";
    case 2:
        return used + "ANNOUNCE.";
    case 3:
        return used + "CREATEINFOS sur " + target + ".";
    case 4:
        return used + "BAN+.";
    case 5:
        return used + "BAN-.";
    case 6:
        return "* " + moderator + " a donn\xE9 un nouveau deck \xE0 " + target + ".";
    default:
        return "";
    }
}

std::string reason_suffix(bool with_reason, const std::string& reason) {
    return with_reason ? " Raison : " + reason : "";
}

void general(uint8_t kind, const std::string& text) {
    chat_add_line(CHAT_CHANNEL_GENERAL, "", kind, text);
}

void actions(uint8_t kind, const std::string& text) {
    chat_add_line(CHAT_CHANNEL_ACTIONS, "", kind, text);
}

void on_player_info() {
    if (!s_chat.info.d.open) return; // an answer for a box the player has closed
    s_dialogs_playerinfo info;
    info.name = name_at(6);
    info.access_level = network_rfifob(38);
    info.guild = network_rfifob(39);
    info.level = network_rfifob(40);
    info.away = network_rfifob(41);
    info.status = network_rfifob(42);
    info.points = network_rfifol(43);
    info.money = network_rfifol(47);
    info.cards = network_rfifow(51);
    info.won = network_rfifow(53);
    info.lost = network_rfifow(55);
    info.drawn = network_rfifow(57);
    uint32_t avatar = network_rfifol(59);
    std::string key = text_at(63, AVATAR_KEY_LENGTH);
    info.has_reason = network_rfifob(95) != 0;
    info.reason = text_at(96, REASON_FIELD);
    if (avatar_needs_download(avatar, key)) {
        dialogs_playerinfo_no_avatar(s_chat.info);
        network_wfifohead(PACKET_PLAYER_AVATAR, WIRE_HEADER_SIZE + 4);
        network_wfifol(6, avatar);
        network_wfifoset(WIRE_HEADER_SIZE + 4);
    } else {
        dialogs_playerinfo_set_avatar(s_chat.info, key, nullptr, true, avatar, 0);
    }
    dialogs_playerinfo_fill(s_chat.info, info);
}

void on_player_avatar(uint32_t length) {
    if (!s_chat.info.d.open) return;
    uint32_t number = network_rfifol(8);
    if (!network_rfifob(7) || number == 0 || length <= 48) {
        dialogs_playerinfo_no_avatar(s_chat.info);
        return;
    }
    // The data is what the packet holds, whatever its size field says.
    uint32_t size = std::min(network_rfifol(12), length - 48);
    std::vector<uint8_t> data(size);
    network_rfifodata(48, size, data.data());
    dialogs_playerinfo_set_avatar(s_chat.info, text_at(16, AVATAR_KEY_LENGTH), data.data(), false, number,
                                  size);
}

void on_refusal() {
    std::string text = refusal_text(network_rfifol(6));
    chat_play(4);
    uint8_t shown = chat_shown_channel();
    if (shown == CHAT_CHANNEL_ACTIONS)
        general(CHAT_KIND_ERROR, text);
    else
        chat_add_shown(CHAT_KIND_ERROR, text);
}

void on_self_ejected(uint32_t length) {
    bool with_reason = network_rfifob(6) != 0;
    std::string by = name_at(7);
    main_switch_view(MAIN_VIEW_CHAT);
    actions(CHAT_KIND_PRESENCE, "* Connexion au serveur Velmora Online interrompue.");
    std::string text = "* Vous avez \xE9t\xE9 \xE9ject\xE9 du serveur par " + by;
    text += with_reason ? " (raison: " + trailing(39, length) + ") !" : " !";
    general(CHAT_KIND_ERROR, text);
}

void on_player_ejected(uint32_t length) {
    bool with_reason = network_rfifob(6) != 0;
    std::string text = "* " + name_at(7) + " a quitt\xE9 le serveur (eject\xE9 par " + name_at(39);
    text += with_reason ? " : " + trailing(71, length) + ") !" : ") !";
    general(CHAT_KIND_PRESENCE, text);
}

void on_creation_info() {
    std::string name = name_at(6);
    chat_add_shown(CHAT_KIND_INFO, "Informations de cr\xE9"
                                   "ation de " +
                                       name + " :");
    chat_add_shown(CHAT_KIND_INFO, "  - Compte cr\xE9\xE9 le " + text_at(38, 8) + " \xE0 " + text_at(46, 5));
    chat_add_shown(CHAT_KIND_INFO,
                   "  - Personnage cr\xE9\xE9 le " + text_at(51, 8) + " \xE0 " + text_at(59, 5));
    chat_add_shown(CHAT_KIND_INFO, "Fin des informations.");
}

void on_new_deck() {
    general(CHAT_KIND_INFO, "Vous avez re\xE7u un nouveau deck.");
    if (main_current_view() != MAIN_VIEW_CHAT) main_set_new_deck(1);
}

} // namespace

void chat_put_name(uint32_t offset, const std::string& name) {
    for (uint32_t i = 0; i < CHAT_NAME_FIELD; i++)
        network_wfifob(offset + i, i < name.size() && i < CHAT_NAME_FIELD - 1 ? uint8_t(name[i]) : 0);
}

void chat_send_text(uint16_t id, const std::string* name, const std::string& text) {
    uint32_t at = name ? WIRE_HEADER_SIZE + CHAT_NAME_FIELD : WIRE_HEADER_SIZE;
    uint32_t total = at + uint32_t(text.size()) + 1;
    network_wfifohead(id, total);
    if (name) chat_put_name(WIRE_HEADER_SIZE, *name);
    network_wfifostr(at, text);
    network_wfifoset(total);
}

void chat_send_name(uint16_t id, const std::string& name) {
    network_wfifohead(id, WIRE_HEADER_SIZE + CHAT_NAME_FIELD);
    chat_put_name(WIRE_HEADER_SIZE, name);
    network_wfifoset(WIRE_HEADER_SIZE + CHAT_NAME_FIELD);
}

void chat_packet(uint16_t id, uint32_t length) {
    if (!s_chat.created) return;
    switch (id) {
    case PACKET_PLAYER_INFO:
        on_player_info();
        break;
    case PACKET_PLAYER_AVATAR:
        on_player_avatar(length);
        break;
    case PACKET_COMMAND_REFUSED:
        on_refusal();
        break;
    case PACKET_PLAYER_JOINED:
        general(CHAT_KIND_PRESENCE, "* " + name_at(6) + " a joint le serveur !");
        break;
    case PACKET_PLAYER_LEFT:
        general(CHAT_KIND_PRESENCE, "* " + name_at(6) + " a quitt\xE9 le serveur !");
        break;
    case PACKET_PLAYER_LAGGED_OUT:
        general(CHAT_KIND_PRESENCE, "* " + name_at(6) +
                                        " a quitt\xE9 le serveur (latence trop \xE9lev\xE9"
                                        "e) !");
        break;
    case PACKET_PLAYER_EJECTED:
        on_player_ejected(length);
        break;
    case PACKET_SELF_EJECTED:
        on_self_ejected(length);
        break;
    case PACKET_GENERAL_SAY:
        general(CHAT_KIND_MESSAGE, "\x8B" + name_at(6) + "\x9B " + trailing(38, length));
        break;
    case PACKET_GENERAL_EMOTE:
        general(CHAT_KIND_ACTION, "* " + name_at(6) + " " + trailing(38, length));
        break;
    case PACKET_GAME_STARTED:
        actions(CHAT_KIND_GAME, "* D\xE9"
                                "but d'une nouvelle partie entre " +
                                    listed(announced_names()) + ".");
        break;
    case PACKET_GAME_ENDED:
        actions(CHAT_KIND_GAME, game_end_text());
        break;
    case PACKET_GAME_CANCELLED:
        actions(CHAT_KIND_GAME, "* La partie entre " + listed(announced_names()) +
                                    " a \xE9t\xE9 annul\xE9"
                                    "e.");
        break;
    case PACKET_MODERATOR_SAY:
        chat_add_line(CHAT_CHANNEL_ADMIN, "", CHAT_KIND_MESSAGE,
                      "\x8B" + name_at(6) + "\x9B " + trailing(38, length));
        break;
    case PACKET_MODERATOR_EMOTE:
        // Written as the author's own client writes it (and as the other channels write actions).
        chat_add_line(CHAT_CHANNEL_ADMIN, "", CHAT_KIND_ACTION,
                      "* " + name_at(6) + " " + trailing(38, length));
        break;
    case PACKET_MODERATOR_LOG:
        chat_add_line(CHAT_CHANNEL_ADMIN, "", CHAT_KIND_INFO,
                      moderator_log_text(network_rfifol(6), name_at(10), name_at(42)));
        break;
    case PACKET_ANNOUNCE:
        chat_play(10);
        window_flash();
        general(CHAT_KIND_ANNOUNCE, "* Annonce (" + name_at(6) + ") : " + trailing(38, length));
        break;
    case PACKET_CREATION_INFO:
        on_creation_info();
        break;
    case PACKET_BAN_ADD:
        chat_add_shown(CHAT_KIND_INFO, "Ban enregistr\xE9.");
        break;
    case PACKET_BAN_REMOVE:
        chat_add_shown(CHAT_KIND_INFO, "Ban supprim\xE9.");
        break;
    case PACKET_NEW_DECK:
        on_new_deck();
        break;
    case PACKET_PRIVATE_SAY: {
        std::string from = name_at(6);
        window_flash();
        chat_add_line(CHAT_CHANNEL_PRIVATE, from, CHAT_KIND_MESSAGE,
                      "\x8B" + from + "\x9B " + trailing(38, length));
        break;
    }
    case PACKET_PRIVATE_EMOTE: {
        std::string from = name_at(6);
        window_flash();
        chat_add_line(CHAT_CHANNEL_PRIVATE, from, CHAT_KIND_ACTION, "* " + from + " " + trailing(38, length));
        break;
    }
    case PACKET_PRIVATE_AWAY: {
        std::string name = name_at(7);
        chat_add_line(CHAT_CHANNEL_PRIVATE, name, CHAT_KIND_AWAY,
                      "* " + name + " est absent(e)." +
                          reason_suffix(network_rfifob(6), text_at(39, REASON_FIELD)));
        break;
    }
    case PACKET_PLAYER_AWAY:
        actions(CHAT_KIND_AWAY, "* " + name_at(7) + " est maintenant absent(e)." +
                                    reason_suffix(network_rfifob(6), text_at(39, REASON_FIELD)));
        break;
    case PACKET_PLAYER_AWAY_REASON:
        actions(CHAT_KIND_AWAY, "* " + name_at(6) + " a chang\xE9 la raison de son absence. Raison : " +
                                    text_at(38, REASON_FIELD));
        break;
    case PACKET_PLAYER_BACK:
        actions(CHAT_KIND_AWAY, "* " + name_at(6) + " est maintenant pr\xE9sent(e).");
        break;
    case PACKET_SELF_AWAY:
        pinfos_away = 1;
        chat_add_shown(CHAT_KIND_INFO, "Vous \xEAtes maintenant absent(e).");
        break;
    case PACKET_SELF_AWAY_REASON:
        chat_add_shown(CHAT_KIND_INFO, "Vous avez chang\xE9 la raison de votre absence.");
        break;
    case PACKET_SELF_BACK:
        pinfos_away = 0;
        chat_add_shown(CHAT_KIND_INFO, "Vous \xEAtes maintenant pr\xE9sent(e).");
        break;
    default:
        break;
    }
}
