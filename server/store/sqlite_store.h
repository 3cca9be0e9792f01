// The store in one SQLite file (<data>/velmora.db): created on first start and brought up to the
// newest schema by the migrations (migrations.h), each applied once in its own transaction (PRAGMA
// user_version holds the number applied). Accounts keep Argon2id password hashes (libsodium).
// Opened by the Server at start; used by the game server on its own thread only.
#pragma once

#include <cstdint>
#include <string>

#include "store/store.h"

struct sqlite3;

namespace vlm {

class SqliteStore final : public Store {
  public:
    SqliteStore() = default;
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Opens (creating when missing) and migrates. False with `error` on failure.
    bool open(const std::string& path, std::string& error);
    void close();
    int schema_version() const;
    static int newest_schema_version();
    // True when this open created the file's schema from nothing (a fresh data folder).
    bool fresh() const { return fresh_; }

    bool create_account(const std::string& identifier, const std::string& password) override;
    int64_t check_password(const std::string& identifier, const std::string& password) override;
    int64_t account_count() override;
    std::string password_hash(const std::string& identifier); // tests: what is stored

  private:
    sqlite3* db_ = nullptr;
    bool fresh_ = false;
};

} // namespace vlm
