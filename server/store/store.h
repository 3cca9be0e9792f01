// The server's store: the accounts today, and every piece of player data (characters, collections,
// money, bans) as the game areas arrive. The areas see only this interface, never SQL, so that a
// shared database server can replace the SQLite file (sqlite_store.h) when one process no longer
// holds the players. Used by the game server on its own thread only.
#pragma once

#include <cstdint>
#include <string>

namespace vlm {

class Store {
  public:
    virtual ~Store() = default;
    // Adds an account with the Argon2id hash of `password`; false when the identifier is taken or the
    // hash cannot be made.
    virtual bool create_account(const std::string& identifier, const std::string& password) = 0;
    // The account's id when the identifier exists (any letter case) and the password matches; else 0.
    virtual int64_t check_password(const std::string& identifier, const std::string& password) = 0;
    virtual int64_t account_count() = 0;
};

} // namespace vlm
