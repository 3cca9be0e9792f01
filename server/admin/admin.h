// VLMServer's admin commands, run in place of the server on the data folder that the usual options
// name (--config, --data), while the server runs or not (the database is in WAL mode, and the server
// reads bans, accounts and avatars afresh at each login):
//   account add NAME               the password is the first line of standard input
//   account list
//   account ban NAME REASON...     account unban NAME
//   character add ACCOUNT NAME     (the starting kit, in the account's first free slot)
//   character ban NAME REASON...   character unban NAME
//   character access NAME LEVEL    (0 player to 3; seen at the character's next login, and by the
//                                  moderator commands of a running server at once)
//   character give NAME card NUMBER        (a fresh copy of card 1 to 100)
//   character give NAME item NUMBER COUNT  (COUNT 1 to 255 of an item; at most 255 held)
//   character give NAME currency N (adds N Orins to the character's money; seen at its next login)
//   host ban ADDRESS               host unban ADDRESS
//   avatar set CHARACTER PICTURE   (PNG or JPEG, cropped square and scaled to the avatar size)
// Each prints one line saying what it did (stdout) or why it could not (stderr). Called by main.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "config.h"

namespace vlm {

inline constexpr int ADMIN_OK = 0;
inline constexpr int ADMIN_FAILED = 1; // the command is well formed but could not be done
inline constexpr int ADMIN_USAGE = 2;  // unknown command or wrong arguments

// Where the command words begin in argv: after the options and their values; argc when there are none.
int admin_command_start(int argc, const char* const* argv);
// Runs the command `words` (UTF-8, as typed) on the data folder of `config`; returns the exit status.
int admin_run(const ServerConfig& config, const std::vector<std::string>& words, FILE* in, FILE* out,
              FILE* err);
std::string admin_help();

} // namespace vlm
