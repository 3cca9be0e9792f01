// Scene_Main_Chat, the player's side: a line validated in the general, moderators' or private input
// line is sent as a message or run as a slash command by the executor of its channel. The three
// executors share one body and differ where the channels do (the action packet, the KICK form, the
// order of BAN's arguments). Called by the view's input lines.
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/scenes/commands.h"
#include "client/scenes/scene_main_chat_internal.h"
#include "client/ui/userinterface.h"

namespace {

// Where the command being run was typed: its channel and, for a conversation, the correspondent.
struct s_chat_typing {
    uint8_t channel = CHAT_CHANNEL_GENERAL;
    std::string correspondent;
};
s_chat_typing s_typing;

// Into the pane of the channel where the line was typed.
void write(uint8_t kind, const std::string& text) {
    chat_add_line(s_typing.channel, s_typing.correspondent, kind, text);
}

void send_action(const std::string& text) {
    switch (s_typing.channel) {
    case CHAT_CHANNEL_ADMIN:
        chat_send_text(PACKET_MODERATOR_EMOTE, nullptr, text);
        break;
    case CHAT_CHANNEL_PRIVATE:
        chat_send_text(PACKET_PRIVATE_EMOTE, &s_typing.correspondent, text);
        break;
    default:
        chat_send_text(PACKET_GENERAL_EMOTE, nullptr, text);
        break;
    }
}

void send_message(const std::string& text) {
    switch (s_typing.channel) {
    case CHAT_CHANNEL_ADMIN:
        chat_send_text(PACKET_MODERATOR_SAY, nullptr, text);
        break;
    case CHAT_CHANNEL_PRIVATE:
        chat_send_text(PACKET_PRIVATE_SAY, &s_typing.correspondent, text);
        break;
    default:
        chat_send_text(PACKET_GENERAL_SAY, nullptr, text);
        break;
    }
}

void send_kick(const TStringArray& args) {
    std::string name = commands_player_name(args[0]);
    // A conversation always sends the form with a reason, empty when none was typed.
    bool with_reason = s_typing.channel == CHAT_CHANNEL_PRIVATE || args.size() >= 2;
    if (!with_reason) {
        network_wfifohead(PACKET_KICK, 39);
        network_wfifob(6, 0);
        chat_put_name(7, name);
        network_wfifoset(39);
        return;
    }
    std::string reason = commands_join(args, 1);
    uint32_t total = 39 + uint32_t(reason.size()) + 1;
    network_wfifohead(PACKET_KICK, total);
    network_wfifob(6, 1);
    chat_put_name(7, name);
    network_wfifostr(39, reason);
    network_wfifoset(total);
}

// BAN+ (with its reason) and BAN-: the general channel takes the kind first, the others the name.
void send_ban(uint16_t id, const TStringArray& args) {
    bool kind_first = s_typing.channel == CHAT_CHANNEL_GENERAL;
    std::string name = commands_player_name(args[kind_first ? 1 : 0]);
    bool account = utils_upper(args[kind_first ? 0 : 1]) == "ACCOUNT";
    std::string reason = id == PACKET_BAN_ADD ? commands_join(args, 2) : "";
    uint32_t total = id == PACKET_BAN_ADD ? 39 + uint32_t(reason.size()) + 1 : 39;
    network_wfifohead(id, total);
    chat_put_name(6, name);
    network_wfifob(38, account ? 1 : 0);
    if (id == PACKET_BAN_ADD) network_wfifostr(39, reason);
    network_wfifoset(total);
}

void who() {
    size_t n = pinfos_names.size();
    write(CHAT_KIND_INFO, n >= 2 ? "* Il y a " + std::to_string(n) + " joueurs connect\xE9s."
                                 : std::string("* Il y a 1 joueur connect\xE9."));
}

void clear() {
    if (s_chat_channel* c = chat_channel(s_typing.channel, s_typing.correspondent, false)) {
        userinterface_chat_clear(c->box.pane);
        userinterface_scrollbar_set(c->box.bar, 0);
    }
}

// The one body of the three executors.
void execute(uint8_t command, const TStringArray& args) {
    switch (command) {
    case COMMAND_HELP:
        for (const std::string& line : commands_help())
            write(CHAT_KIND_INFO, line);
        break;
    case COMMAND_CLEAR:
        clear();
        break;
    case COMMAND_WHO:
        who();
        break;
    case COMMAND_TOPIC:
        chat_show_welcome();
        break;
    case COMMAND_ME: {
        std::string text = commands_join(args, 0);
        write(CHAT_KIND_ACTION, "* " + chat_own_name() + " " + text);
        send_action(text);
        break;
    }
    case COMMAND_PRIVATE:
        chat_open_private(args[0]);
        break;
    case COMMAND_AWAY:
        chat_send_text(PACKET_PLAYER_AWAY, nullptr, commands_join(args, 0));
        break;
    case COMMAND_KICK:
        send_kick(args);
        break;
    case COMMAND_ANNOUNCE:
        chat_send_text(PACKET_ANNOUNCE, nullptr, commands_join(args, 0));
        break;
    case COMMAND_CREATEINFOS:
        chat_send_name(PACKET_CREATION_INFO, commands_player_name(args[0]));
        break;
    case COMMAND_BAN_ADD:
        send_ban(PACKET_BAN_ADD, args);
        break;
    case COMMAND_BAN_REMOVE:
        send_ban(PACKET_BAN_REMOVE, args);
        break;
    case COMMAND_DECK:
        chat_give_deck(args[0]);
        break;
    default: // TELL does nothing in these channels
        break;
    }
}

void execute_general(uint8_t command, const TStringArray& args) {
    s_typing = {CHAT_CHANNEL_GENERAL, ""};
    execute(command, args);
}

void execute_admin(uint8_t command, const TStringArray& args) {
    s_typing = {CHAT_CHANNEL_ADMIN, ""};
    execute(command, args);
}

void execute_private(uint8_t command, const TStringArray& args) {
    s_typing = {CHAT_CHANNEL_PRIVATE, chat_shown_private()};
    execute(command, args);
}

} // namespace

void chat_line_typed(uint8_t channel, const std::string& text) {
    s_typing = {channel, channel == CHAT_CHANNEL_PRIVATE ? chat_shown_private() : ""};
    if (channel == CHAT_CHANNEL_PRIVATE && s_typing.correspondent.empty()) return;
    s_commands_procresult parsed = commands_parse(text);
    if (parsed.result.code == COMMANDS_PLAIN_TEXT) {
        write(CHAT_KIND_MESSAGE, "\x8B" + chat_own_name() + "\x9B " + text); // the server does not echo it
        send_message(text);
        return;
    }
    if (parsed.result.code == COMMANDS_PARSE_ERROR) {
        chat_play(4);
        write(CHAT_KIND_ERROR, "* " + parsed.result.message);
        return;
    }
    commands_executor executor = channel == CHAT_CHANNEL_ADMIN     ? execute_admin
                                 : channel == CHAT_CHANNEL_PRIVATE ? execute_private
                                                                   : execute_general;
    s_commands_execresult result = commands_execute(parsed.command, parsed.arguments, executor);
    if (result.code == COMMANDS_MISSING_ARGUMENTS) {
        chat_play(4);
        write(CHAT_KIND_ERROR, "* " + result.message);
    }
}

void chat_give_deck(const std::string& name) {
    if (!pinfos_name_exists(name)) {
        chat_error_shown("Ce joueur n'est pas connect\xE9 ou n'existe pas !");
        return;
    }
    chat_send_name(PACKET_NEW_DECK, pinfos_name_canonical(name));
}
