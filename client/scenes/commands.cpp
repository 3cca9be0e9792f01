// Commands: parsing of a typed chat line into plain text or a slash command, the argument count check
// and the hand-over to the channel's executor, the joins and the help list. Called by the chat channels.
#include "client/scenes/commands.h"

#include "client/resources/player_infos.h"

namespace {

struct s_commands_entry {
    const char* name;
    int32_t min_arguments;
    const char* help; // null: not in the help list
};

// By command number - 1.
constexpr s_commands_entry COMMAND_TABLE[COMMANDS_COUNT] = {
    {"HELP", 0, nullptr},
    {"CLEAR", 0, "  - /clear : Nettoyer le chat."},
    {"WHO", 0, "  - /who : Afficher le nombre de joueurs connect\xE9s."},
    {"TOPIC", 0, "  - /topic : Afficher le message d'accueil."},
    {"ME", 1,
     "  - /me <message> : Effectuer une action \xE9"
     "crite."},
    {"PRIVATE", 1, "  - /private <pseudo> : Ouvrir un chat priv\xE9."},
    {"TELL", 2, nullptr},
    {"AWAY", 0, "  - /away <raison> : S'absenter ou revenir."},
    {"KICK", 1, nullptr},
    {"ANNOUNCE", 1, nullptr},
    {"CREATEINFOS", 1, nullptr},
    {"BAN+", 3, nullptr},
    {"BAN-", 2, nullptr},
    {"DECK", 1, nullptr},
};

const s_commands_entry* entry(uint8_t command) {
    return command >= 1 && command <= COMMANDS_COUNT ? &COMMAND_TABLE[command - 1] : nullptr;
}

} // namespace

s_commands_procresult commands_parse(const std::string& text) {
    s_commands_procresult out;
    if (text.empty() || text[0] != '/') return out;
    size_t space = text.find(' ');
    std::string name, rest;
    if (space == std::string::npos) {
        name = text.substr(1);
    } else {
        name = text.substr(1, space - 1);
        rest = text.substr(space + 1);
    }
    name = utils_trim(utils_upper(name));
    if (name.empty()) {
        out.result = {COMMANDS_PARSE_ERROR, "Commande invalide."};
        return out;
    }
    // Cut at every space; the empty pieces that runs of spaces leave are dropped.
    for (std::string& piece : utils_split_words(rest))
        if (!piece.empty()) out.arguments.push_back(std::move(piece));
    for (uint8_t command = 1; command <= COMMANDS_COUNT; command++) {
        if (name == COMMAND_TABLE[command - 1].name) {
            out.result.code = COMMANDS_RECOGNISED;
            out.command = command;
            return out;
        }
    }
    out.arguments.clear();
    out.result = {COMMANDS_PARSE_ERROR, "La commande " + name + " n'existe pas !"};
    return out;
}

s_commands_execresult commands_execute(uint8_t command, const TStringArray& arguments,
                                       commands_executor executor) {
    const s_commands_entry* e = entry(command);
    if (!e) return {COMMANDS_PARSE_ERROR, "Commande invalide."};
    if (int32_t(arguments.size()) < e->min_arguments)
        return {COMMANDS_MISSING_ARGUMENTS, "Arguments manquants !"};
    if (executor) executor(command, arguments);
    return {COMMANDS_EXECUTED, ""};
}

std::string commands_join(const TStringArray& arguments, size_t first) {
    std::string out;
    for (size_t i = first; i < arguments.size(); i++) {
        if (arguments[i].empty()) continue;
        if (!out.empty()) out += ' ';
        out += arguments[i];
    }
    return out;
}

std::string commands_player_name(const std::string& name) {
    return pinfos_name_canonical(name);
}

TStringArray commands_help() {
    TStringArray lines{"Liste des commandes disponibles :"};
    for (const s_commands_entry& e : COMMAND_TABLE)
        if (e.help) lines.push_back(e.help);
    lines.push_back("Fin de la liste.");
    return lines;
}

const char* commands_name(uint8_t command) {
    const s_commands_entry* e = entry(command);
    return e ? e->name : "";
}

int32_t commands_min_arguments(uint8_t command) {
    const s_commands_entry* e = entry(command);
    return e ? e->min_arguments : 0;
}

// [SECTION] Table chat

namespace {

// The result the table's executor fills (the executors take no context of their own).
s_commands_tableresult* s_table_result = nullptr;
const std::string* s_table_own_name = nullptr;

void table_executor(uint8_t command, const TStringArray& arguments) {
    s_commands_tableresult& r = *s_table_result;
    switch (command) {
    case COMMAND_HELP:
        for (const char* line :
             {"Liste des commandes disponibles :", "  - /clear : Nettoyer le chat.",
              "  - /me <message> : Effectuer une action \xE9"
              "crite.",
              "  - /tell <pseudo> <message> : Envoyer un message priv\xE9.", "Fin de la liste."})
            r.lines.push_back({3, line});
        break;
    case COMMAND_CLEAR:
        r.clear = true;
        break;
    case COMMAND_ME:
        r.text = commands_join(arguments, 0);
        r.lines.push_back({4, "* " + *s_table_own_name + " " + r.text});
        r.send = COMMANDS_TABLE_SEND_EMOTE;
        break;
    case COMMAND_TELL:
        r.name = commands_player_name(arguments[0]);
        r.text = commands_join(arguments, 1);
        r.lines.push_back({6, "\x8B" + *s_table_own_name + "\xBB" + r.name + "\x9B " + r.text});
        r.send = COMMANDS_TABLE_SEND_WHISPER;
        break;
    default:
        break;
    }
}

} // namespace

s_commands_tableresult commands_table_chat(const std::string& typed, const std::string& own_name,
                                           const std::string& own_coloured_name) {
    s_commands_tableresult r;
    s_commands_procresult parsed = commands_parse(typed);
    s_commands_execresult result = parsed.result;
    if (result.code == COMMANDS_PLAIN_TEXT) {
        r.lines.push_back({0, "\x8B" + own_coloured_name + "\x9B " + typed});
        r.send = COMMANDS_TABLE_SEND_SAY;
        r.text = typed;
        return r;
    }
    if (result.code == COMMANDS_RECOGNISED) {
        s_table_result = &r;
        s_table_own_name = &own_name;
        result = commands_execute(parsed.command, parsed.arguments, table_executor);
        s_table_result = nullptr;
        s_table_own_name = nullptr;
    }
    if (result.code == COMMANDS_PARSE_ERROR || result.code == COMMANDS_MISSING_ARGUMENTS) {
        r = {};
        r.error_sound = true;
        r.lines.push_back({1, "* " + result.message});
    }
    return r;
}
