// Commands: the slash commands of the chat line. A typed line is either plain text or a command with
// its arguments; the command is checked for its number of arguments and handed to the executor of the
// channel where it was typed (the chat channels write one executor per writable channel).
// Pure: no window, no network; the chat channels (scene_main_chat) call it for every line sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/utils.h"

// Result codes.
enum : int32_t {
    COMMANDS_PLAIN_TEXT = 0,
    COMMANDS_RECOGNISED = 1,
    COMMANDS_PARSE_ERROR = 2,
    COMMANDS_EXECUTED = 3,
    COMMANDS_MISSING_ARGUMENTS = 4,
};
// Command numbers (0: none).
enum : uint8_t {
    COMMAND_NONE = 0,
    COMMAND_HELP = 1,
    COMMAND_CLEAR = 2,
    COMMAND_WHO = 3,
    COMMAND_TOPIC = 4,
    COMMAND_ME = 5,
    COMMAND_PRIVATE = 6,
    COMMAND_TELL = 7,
    COMMAND_AWAY = 8,
    COMMAND_KICK = 9,
    COMMAND_ANNOUNCE = 10,
    COMMAND_CREATEINFOS = 11,
    COMMAND_BAN_ADD = 12,
    COMMAND_BAN_REMOVE = 13,
    COMMAND_DECK = 14,
};
constexpr uint8_t COMMANDS_COUNT = 14;

struct s_commands_execresult {
    int32_t code = COMMANDS_PLAIN_TEXT;
    std::string message;
};
struct s_commands_procresult {
    s_commands_execresult result;
    TStringArray arguments;
    uint8_t command = COMMAND_NONE;
};

// A channel's executor: runs a recognised command whose arguments were counted.
using commands_executor = void (*)(uint8_t command, const TStringArray& arguments);

// Plain text (code 0), a command (code 1 with its number and arguments) or a parse error (code 2 with
// its message).
s_commands_procresult commands_parse(const std::string& text);
// Code 4 "Arguments manquants !" when the command needs more arguments (the executor is not called),
// else runs the executor: code 3.
s_commands_execresult commands_execute(uint8_t command, const TStringArray& arguments,
                                       commands_executor executor);
// The arguments from `first` (0-based) to the end joined with single spaces; "" when none.
std::string commands_join(const TStringArray& arguments, size_t first);
// A player name as the players list writes it when a connected player matches it without regard to
// case, else as typed.
std::string commands_player_name(const std::string& name);
// The lines HELP writes: the heading, the help line of each listed command in table order, the end.
TStringArray commands_help();
// The command's name ("WHO") and the least number of arguments it needs; "" and 0 for an unknown number.
const char* commands_name(uint8_t command);
int32_t commands_min_arguments(uint8_t command);

// [SECTION] Table chat
// What the game table's chat does with a typed line (the lobby calls it and carries it out): plain
// text is said; of the commands only HELP, CLEAR, ME and TELL act there, the others do nothing; a
// parse error or missing arguments give an error line and the error sound.
enum : uint8_t {
    COMMANDS_TABLE_SEND_NONE = 0,
    COMMANDS_TABLE_SEND_SAY = 1,     // PACKET_TABLE_SAY with `text`
    COMMANDS_TABLE_SEND_EMOTE = 2,   // PACKET_TABLE_EMOTE with `text`
    COMMANDS_TABLE_SEND_WHISPER = 3, // PACKET_TABLE_WHISPER to `name` with `text`
};
struct s_commands_tableline {
    uint8_t colour = 0; // the table chat's colour codes: 0 say, 1 error, 3 help, 4 emote, 6 whisper
    std::string text;
};
struct s_commands_tableresult {
    bool clear = false;                      // empty the chat box
    bool error_sound = false;                // sound effect 4
    std::vector<s_commands_tableline> lines; // for both panels, in order
    uint8_t send = COMMANDS_TABLE_SEND_NONE;
    std::string name; // the whisper's addressee, as the players list writes it
    std::string text;
};
// `own_name`: the player's character; `own_coloured_name`: the same inside the seat's colour codes, as
// the say lines show it.
s_commands_tableresult commands_table_chat(const std::string& typed, const std::string& own_name,
                                           const std::string& own_coloured_name);
