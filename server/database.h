// The server's SQLite database (<data>/velmora.db): created on first start and brought up to the
// newest schema by numbered migrations, each applied once in its own transaction (PRAGMA
// user_version holds the number applied). Accounts keep Argon2id password hashes (libsodium).
// Used by the game server on its own thread only.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace vlm {

class Database {
  public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when missing) and migrates. False with `error` on failure.
    bool open(const std::string& path, std::string& error);
    void close();
    int schema_version() const;
    static int newest_schema_version();
    // True when this open created the file's schema from nothing (a fresh data folder).
    bool fresh() const { return fresh_; }

    // Adds an account with the Argon2id hash of `password`; false when the identifier is taken or the
    // hash cannot be made.
    bool create_account(const std::string& identifier, const std::string& password);
    // The account's id when the identifier exists (any letter case) and the password matches; else 0.
    int64_t check_password(const std::string& identifier, const std::string& password);
    int64_t account_count();
    std::string password_hash(const std::string& identifier); // tests: what is stored

  private:
    sqlite3* db_ = nullptr;
    bool fresh_ = false;
};

} // namespace vlm
