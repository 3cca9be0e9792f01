// The SQLite schema's migrations (see migrations.h).
#include "store/migrations.h"

namespace vlm {

namespace {

const StoreMigration migrations[] = {
    {"accounts, with the moderation fields the login answers need",
     "CREATE TABLE accounts ("
     "  id INTEGER PRIMARY KEY,"
     "  identifier TEXT NOT NULL UNIQUE COLLATE NOCASE,"
     "  password_hash TEXT NOT NULL,"
     "  rights INTEGER NOT NULL DEFAULT 0,"
     "  banned_until INTEGER NOT NULL DEFAULT 0,"
     "  ban_reason TEXT NOT NULL DEFAULT '',"
     "  created_at INTEGER NOT NULL DEFAULT (strftime('%s','now'))"
     ");"},
};

} // namespace

std::span<const StoreMigration> store_migrations() {
    return migrations;
}

} // namespace vlm
