// The store in one SQLite file (see sqlite_store.h). Every value from outside is bound as a parameter.
#include "store/sqlite_store.h"

#include <sodium.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "log.h"
#include "store/migrations.h"

namespace vlm {

namespace {

// A prepared statement freed at scope end.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement& text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
};

// The database holds password hashes: its folder is closed to other users (0700) and the database and
// its companions (-wal, -shm, -journal) are the owner's alone (0600), including files made by an older
// server with wider modes. The database is made here, before SQLite opens it, because SQLite gives the
// files it adds later the database file's mode. False with `error` when that cannot be done.
bool make_private(const std::string& path, std::string& error) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string dir = folder.empty() ? "." : folder;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) != 0 &&
        chmod(dir.c_str(), st.st_mode & 0700) != 0) {
        error = "cannot close the data folder " + dir + " to other users: " + std::strerror(errno);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        error = "cannot make " + path + " private: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string companion = path + suffix;
        if (lstat(companion.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            chmod(companion.c_str(), 0600) != 0) {
            error = "cannot make " + companion + " private: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

SqliteStore::~SqliteStore() {
    close();
}

void SqliteStore::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

int SqliteStore::newest_schema_version() {
    return int(store_migrations().size());
}

int SqliteStore::schema_version() const {
    if (!db_) return -1;
    Statement st(db_, "PRAGMA user_version");
    return st.s && sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int(st.s, 0) : -1;
}

bool SqliteStore::open(const std::string& path, std::string& error) {
    close();
    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return false;
    }
    if (!make_private(path, error)) return false;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    int version = schema_version(), newest = newest_schema_version();
    if (version < 0 || version > newest) {
        error = path + " has schema version " + std::to_string(version) + ", newer than this server knows (" +
                std::to_string(newest) + ")";
        close();
        return false;
    }
    fresh_ = version == 0;
    for (int v = version; v < newest; ++v) {
        const StoreMigration& m = store_migrations()[size_t(v)];
        std::string sql =
            "BEGIN;" + std::string(m.sql) + "PRAGMA user_version=" + std::to_string(v + 1) + ";COMMIT;";
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error = "migration " + std::to_string(v + 1) + " failed: " + (message ? message : "?");
            sqlite3_free(message);
            sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
            close();
            return false;
        }
        log_info("database", "schema migrated to version " + std::to_string(v + 1) + ": " + m.summary);
    }
    return true;
}

bool SqliteStore::create_account(const std::string& identifier, const std::string& password) {
    if (!db_) return false;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    Statement st(db_, "INSERT INTO accounts (identifier, password_hash) VALUES (?, ?)");
    st.text(1, identifier).text(2, hash);
    sodium_memzero(hash, sizeof hash);
    return st.s && sqlite3_step(st.s) == SQLITE_DONE;
}

int64_t SqliteStore::check_password(const std::string& identifier, const std::string& password) {
    if (!db_) return 0;
    Statement st(db_, "SELECT id, password_hash FROM accounts WHERE identifier = ?");
    st.text(1, identifier);
    if (!st.s || sqlite3_step(st.s) != SQLITE_ROW) return 0;
    int64_t id = sqlite3_column_int64(st.s, 0);
    const char* hash = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
    if (!hash || crypto_pwhash_str_verify(hash, password.data(), password.size()) != 0) return 0;
    return id;
}

int64_t SqliteStore::account_count() {
    if (!db_) return 0;
    Statement st(db_, "SELECT COUNT(*) FROM accounts");
    return st.s && sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
}

std::string SqliteStore::password_hash(const std::string& identifier) {
    if (!db_) return "";
    Statement st(db_, "SELECT password_hash FROM accounts WHERE identifier = ?");
    st.text(1, identifier);
    if (!st.s || sqlite3_step(st.s) != SQLITE_ROW) return "";
    const unsigned char* t = sqlite3_column_text(st.s, 0);
    return t ? reinterpret_cast<const char*>(t) : "";
}

} // namespace vlm
