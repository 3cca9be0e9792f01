// The SQLite schema's migrations, in order: migration n brings the schema from version n to n + 1.
// A later feature appends its own; a published migration is never edited. Applied by SqliteStore::open.
#pragma once

#include <span>

namespace vlm {

struct StoreMigration {
    const char* summary; // for the log
    const char* sql;
};

std::span<const StoreMigration> store_migrations();

} // namespace vlm
