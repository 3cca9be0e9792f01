// The store in one SQLite file (see sqlite_store.h). Every value from outside is bound as a parameter.
#include "store/sqlite_store.h"

#include <sodium.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "log.h"
#include "store/migrations.h"

namespace vlm {

namespace {

// A prepared statement freed at scope end.
struct Statement {
    // Stays null when the SQL cannot be prepared; row() and done() then answer false, and
    // finalizing null does nothing.
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the value during the call, so temporaries may be passed and the caller may wipe
    // its buffer afterwards.
    Statement& text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int i, int64_t v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    Statement& blob(int i, const void* data, size_t size) {
        sqlite3_bind_blob(s, i, data, int(size), SQLITE_TRANSIENT);
        return *this;
    }
    // Each call advances the statement, so a loop over row() visits the results one by one. False
    // means either the end or an error; the two are not told apart.
    bool row() { return s && sqlite3_step(s) == SQLITE_ROW; }
    // For statements that return no rows: one step runs the whole change, and a broken constraint
    // such as a duplicate name shows up as false.
    bool done() { return s && sqlite3_step(s) == SQLITE_DONE; }
    int64_t column(int i) const { return sqlite3_column_int64(s, i); }
    // The text is fetched before its size, because fetching may convert the value and change its
    // length. NULL gives an empty string, and the size keeps zero bytes inside the text.
    std::string column_text(int i) const {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, i))) : "";
    }
    // A blob column copied into `out` (zero-filled when shorter).
    template <size_t N> void column_bytes(int i, std::array<uint8_t, N>& out) const {
        out.fill(0);
        const void* b = sqlite3_column_blob(s, i);
        // A longer blob is cut to N bytes; a shorter one leaves the zeros from fill() at the end.
        size_t n = std::min(N, size_t(sqlite3_column_bytes(s, i)));
        if (b) std::memcpy(out.data(), b, n);
    }
};

// One transaction; rolled back unless committed.
struct Transaction {
    sqlite3* db;
    bool open;
    explicit Transaction(sqlite3* d) : db(d) {
        // IMMEDIATE takes the write lock at the start, so checks made inside the transaction still
        // hold when the inserts follow. When BEGIN fails, `open` is false and the destructor rolls
        // nothing back, which leaves alone a transaction begun elsewhere on this connection.
        open = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool commit() {
        bool ok = open && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        // `open` is cleared only on success, so a failed COMMIT is still rolled back by the
        // destructor.
        if (ok) open = false;
        return ok;
    }
    ~Transaction() {
        if (open) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

// How many units of item `id` the character holds (0 when none).
int64_t item_quantity(sqlite3* db, int64_t character_id, uint16_t id) {
    Statement st(db, "SELECT quantity FROM character_items WHERE character_id = ? AND item_id = ?");
    st.integer(1, character_id).integer(2, id);
    return st.row() ? st.column(0) : 0;
}

int64_t now_s() {
    return int64_t(std::time(nullptr));
}

// A new avatar key: 32 random hex digits.
std::string new_avatar_key() {
    // Half the key size, because each byte becomes two digits, high half first: 0xA7 gives "a7".
    uint8_t random[STORE_AVATAR_KEY_SIZE / 2];
    randombytes_buf(random, sizeof random);
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (uint8_t b : random) {
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    return key;
}

// The tail of a SELECT, shared by the character queries; read_character() reads it by position, so
// a column added or moved here has to be matched there. The LEFT JOIN keeps characters without an
// avatar, and COALESCE gives them number 0 and an empty key. The unique character_id in avatars
// means the join cannot repeat a character. Callers add conditions through the alias c.
constexpr const char* CHARACTER_COLUMNS =
    "c.id, c.account_id, c.slot, c.name, c.banned, c.ban_reason, c.access_level, c.level, c.guild, c.points, "
    "c.money, c.play_time, c.won, c.lost, c.drawn, c.extra_value, c.passive_stones, c.passive_stones_max, "
    "c.active_stones, c.active_stones_max, COALESCE(a.number, 0), COALESCE(a.key, '') "
    "FROM characters c LEFT JOIN avatars a ON a.character_id = c.id ";

CharacterInfo read_character(const Statement& st) {
    CharacterInfo c;
    c.id = st.column(0);
    c.account_id = st.column(1);
    c.slot = uint8_t(st.column(2));
    c.name = st.column_text(3);
    c.banned = st.column(4) != 0;
    c.ban_reason = st.column_text(5);
    c.access_level = uint8_t(st.column(6));
    c.level = uint8_t(st.column(7));
    c.guild = uint8_t(st.column(8));
    c.points = uint16_t(st.column(9));
    c.money = uint32_t(st.column(10));
    c.play_time = uint32_t(st.column(11));
    c.won = uint16_t(st.column(12));
    c.lost = uint16_t(st.column(13));
    c.drawn = uint16_t(st.column(14));
    c.extra_value = uint32_t(st.column(15));
    // Columns 16 to 19 fill stones as passive, passive maximum, active, active maximum, the order
    // in which insert_character() binds them.
    for (int i = 0; i < 4; ++i)
        c.stones[size_t(i)] = uint8_t(st.column(16 + i));
    c.avatar_number = uint32_t(st.column(20));
    c.avatar_key = st.column_text(21);
    return c;
}

// Ends in a space because callers append WHERE or ORDER BY directly; the order matches the indexes
// in read_account().
constexpr const char* ACCOUNT_COLUMNS = "id, identifier, rights, banned_until, ban_reason FROM accounts ";

AccountInfo read_account(const Statement& st) {
    AccountInfo a;
    a.id = st.column(0);
    a.identifier = st.column_text(1);
    a.rights = uint8_t(st.column(2));
    int64_t until = st.column(3);
    // -1: until lifted; otherwise a time in seconds, 0 for none.
    a.banned = until < 0 || until > now_s();
    if (a.banned) a.ban_reason = st.column_text(4);
    return a;
}

// The database holds password hashes: its folder is closed to other users (0700) and the database and
// its companions (-wal, -shm, -journal) are the owner's alone (0600), including files made by an older
// server with wider modes. The database is made here, before SQLite opens it, because SQLite gives the
// files it adds later the database file's mode. False with `error` when that cannot be done.
bool make_private(const std::string& path, std::string& error) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent path, so the current folder is meant.
    const std::string dir = folder.empty() ? "." : folder;
    struct stat st;
    // The mode is changed only when this user owns the folder and others have some access: 0755 &
    // 077 is 055, so it becomes 0700. A folder with another owner is left as it is.
    if (stat(dir.c_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) != 0 &&
        chmod(dir.c_str(), st.st_mode & 0700) != 0) {
        error = "cannot close the data folder " + dir + " to other users: " + std::strerror(errno);
        return false;
    }
    // The mode given to open() applies only to a file made by this call; fchmod() also narrows one
    // that existed already.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        // The message is built before the descriptor is closed, since close() may change errno.
        error = "cannot make " + path + " private: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string companion = path + suffix;
        // A companion that does not exist is passed over, and so is anything but a regular file;
        // lstat() does not follow a symbolic link.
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
    stop_checkpoints();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void SqliteStore::checkpoint_beside() {
    if (!db_ || checkpointer_.joinable()) return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // The loop's connection keeps checkpointing by itself.
        log_warning("database", "no connection for the checkpoints: the game loop makes them");
        sqlite3_close(db);
        return;
    }
    // The loop's own connection no longer checkpoints when a commit passes the WAL's threshold.
    sqlite3_exec(db_, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    checkpoint_stop_ = false;
    checkpointer_ = std::thread([this, db] {
        std::unique_lock<std::mutex> lock(checkpoint_lock_);
        while (!checkpoint_stop_) {
            checkpoint_wake_.wait_for(lock, std::chrono::seconds(1));
            lock.unlock();
            // PASSIVE: copies what no reader still needs, never blocks the writer.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(db);
    });
}

void SqliteStore::stop_checkpoints() {
    if (!checkpointer_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(checkpoint_lock_);
        checkpoint_stop_ = true;
    }
    checkpoint_wake_.notify_all();
    checkpointer_.join();
}

int SqliteStore::newest_schema_version() {
    return int(store_migrations().size());
}

// user_version is a number SQLite keeps in the database file, 0 in a new one. -1 stands for a
// closed store or a failed read, which open() refuses.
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
    // NORMAL in WAL mode: a commit is safe from a crash of the server without waiting for the disk; a
    // power cut may lose the last second of commits (synced at each checkpoint), never corrupt them.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr,
                 nullptr, nullptr);
    path_ = path;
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

// [SECTION] accounts

int64_t SqliteStore::insert_account(const std::string& identifier, const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    // The resulting string contains the algorithm, its cost settings and a random salt, so
    // verifying needs nothing but that string. A nonzero result means hashing failed, typically
    // for lack of memory.
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return 0;
    Statement st(db_, "INSERT INTO accounts (identifier, password_hash) VALUES (?, ?)");
    st.text(1, identifier).text(2, hash);
    // The statement already has its own copy of the hash, so the buffer can be wiped before the
    // insert runs.
    sodium_memzero(hash, sizeof hash);
    // SQLite hands out row ids from 1 here, which leaves 0 free to mean failure, including an
    // identifier already in use.
    return st.done() ? sqlite3_last_insert_rowid(db_) : 0;
}

bool SqliteStore::create_account(const std::string& identifier, const std::string& password) {
    return db_ && insert_account(identifier, password) > 0;
}

// Account and character are made together or not at all: each return before commit() lets the
// Transaction's destructor roll back, so a refused character leaves no account behind.
StoreResult SqliteStore::create_account_with_character(const std::string& identifier,
                                                       const std::string& password,
                                                       const std::string& character,
                                                       const CharacterKit& kit) {
    if (!db_) return StoreResult::Failed;
    // Answers the common case before the costly password hashing and without the write lock. The
    // UNIQUE constraints still decide if another connection takes a name in between.
    if (find_account(identifier) || find_character(character)) return StoreResult::Taken;
    Transaction t(db_);
    if (!t.open) return StoreResult::Failed;
    int64_t id = insert_account(identifier, password);
    // insert_account() returns 0 for every failure, so a second lookup separates a name taken
    // meanwhile from a real error.
    if (id <= 0) return find_account(identifier) ? StoreResult::Taken : StoreResult::Failed;
    StoreResult r = insert_character(id, character, kit);
    if (r != StoreResult::Done) return r;
    return t.commit() ? StoreResult::Done : StoreResult::Failed;
}

// Returns the account's id, or 0 alike for an unknown identifier and a wrong password. A ban plays
// no part in the result.
int64_t SqliteStore::check_password(const std::string& identifier, const std::string& password) {
    if (!db_) return 0;
    Statement st(db_, "SELECT id, password_hash FROM accounts WHERE identifier = ?");
    st.text(1, identifier);
    if (!st.row()) return 0;
    int64_t id = st.column(0);
    // This pointer belongs to the statement and stays valid only until it is stepped again or
    // finalized.
    const char* hash = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
    if (!hash || crypto_pwhash_str_verify(hash, password.data(), password.size()) != 0) return 0;
    return id;
}

int64_t SqliteStore::account_count() {
    if (!db_) return 0;
    Statement st(db_, "SELECT COUNT(*) FROM accounts");
    return st.row() ? st.column(0) : 0;
}

std::optional<AccountInfo> SqliteStore::find_account(const std::string& identifier) {
    if (!db_) return std::nullopt;
    Statement st(db_, (std::string("SELECT ") + ACCOUNT_COLUMNS + "WHERE identifier = ?").c_str());
    st.text(1, identifier);
    if (!st.row()) return std::nullopt;
    return read_account(st);
}

std::vector<AccountInfo> SqliteStore::accounts() {
    std::vector<AccountInfo> all;
    if (!db_) return all;
    Statement st(db_, (std::string("SELECT ") + ACCOUNT_COLUMNS + "ORDER BY identifier").c_str());
    while (st.row())
        all.push_back(read_account(st));
    return all;
}

StoreResult SqliteStore::set_account_ban(const std::string& identifier, bool banned,
                                         const std::string& reason) {
    if (!db_) return StoreResult::Failed;
    Statement st(db_, "UPDATE accounts SET banned_until = ?, ban_reason = ? WHERE identifier = ?");
    // Binds -1 for a ban without an end, which read_account() treats as banned, and 0 to lift it.
    // Lifting also empties the reason.
    st.integer(1, banned ? -1 : 0).text(2, banned ? reason : "").text(3, identifier);
    if (!st.done()) return StoreResult::Failed;
    // SQLite counts matched rows even when their values stay the same, so banning twice is Done
    // and 0 rows means there is no such account.
    return sqlite3_changes(db_) ? StoreResult::Done : StoreResult::NoAccount;
}

std::optional<AccountInfo> SqliteStore::find_account_by_id(int64_t id) {
    if (!db_) return std::nullopt;
    Statement st(db_, (std::string("SELECT ") + ACCOUNT_COLUMNS + "WHERE id = ?").c_str());
    st.integer(1, id);
    if (!st.row()) return std::nullopt;
    return read_account(st);
}

std::string SqliteStore::password_hash(const std::string& identifier) {
    if (!db_) return "";
    Statement st(db_, "SELECT password_hash FROM accounts WHERE identifier = ?");
    st.text(1, identifier);
    return st.row() ? st.column_text(0) : "";
}

// [SECTION] characters

std::vector<CharacterInfo> SqliteStore::characters(int64_t account_id) {
    std::vector<CharacterInfo> all;
    if (!db_) return all;
    Statement st(
        db_, (std::string("SELECT ") + CHARACTER_COLUMNS + "WHERE c.account_id = ? ORDER BY c.slot").c_str());
    st.integer(1, account_id);
    while (st.row())
        all.push_back(read_character(st));
    return all;
}

std::optional<CharacterInfo> SqliteStore::find_character(const std::string& name) {
    if (!db_) return std::nullopt;
    Statement st(db_, (std::string("SELECT ") + CHARACTER_COLUMNS + "WHERE c.name = ?").c_str());
    st.text(1, name);
    if (!st.row()) return std::nullopt;
    return read_character(st);
}

bool SqliteStore::insert_cards(int64_t character_id, const std::vector<CardCopy>& cards) {
    for (const CardCopy& c : cards) {
        Statement card(db_,
                       "INSERT INTO character_cards (character_id, card_number, marks, skill_id, progress, "
                       "progress_max, sign, stats, badge, arrows) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        card.integer(1, character_id).integer(2, c.card_number).integer(3, c.marks).integer(4, c.skill_id);
        card.integer(5, c.progress).integer(6, c.progress_max).integer(7, c.sign);
        card.blob(8, c.stats.data(), c.stats.size())
            .integer(9, c.badge)
            .blob(10, c.arrows.data(), c.arrows.size());
        if (!card.done()) return false;
    }
    return true;
}

StoreResult SqliteStore::insert_character(int64_t account_id, const std::string& name,
                                          const CharacterKit& kit) {
    Statement exists(db_, "SELECT 1 FROM accounts WHERE id = ?");
    exists.integer(1, account_id);
    if (!exists.row()) return StoreResult::NoAccount;
    if (find_character(name)) return StoreResult::Taken;
    Statement free_slot(db_,
                        "SELECT s.n FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) s "
                        "WHERE s.n NOT IN (SELECT slot FROM characters WHERE account_id = ?) ORDER BY s.n");
    free_slot.integer(1, account_id);
    if (!free_slot.row()) return StoreResult::Full;
    int64_t slot = free_slot.column(0);
    Statement st(db_,
                 "INSERT INTO characters (account_id, slot, name, level, money, passive_stones, "
                 "passive_stones_max, active_stones, active_stones_max) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.integer(1, account_id).integer(2, slot).text(3, name).integer(4, kit.level).integer(5, kit.money);
    for (int i = 0; i < 4; ++i)
        st.integer(6 + i, kit.stones[size_t(i)]);
    if (!st.done()) return StoreResult::Failed;
    int64_t id = sqlite3_last_insert_rowid(db_);
    if (!insert_cards(id, kit.cards)) return StoreResult::Failed;
    for (const SkillEntry& k : kit.skills) {
        Statement skill(db_, "INSERT INTO character_skills (character_id, skill_id, stone_cost, points, "
                             "points_needed, active, card_number) VALUES (?, ?, ?, ?, ?, ?, ?)");
        skill.integer(1, id).integer(2, k.id).integer(3, k.stone_cost).integer(4, k.points);
        skill.integer(5, k.points_needed).integer(6, k.active).integer(7, k.card_number);
        if (!skill.done()) return StoreResult::Failed;
    }
    for (const ItemEntry& i : kit.items) {
        Statement item(db_, "INSERT INTO character_items (character_id, item_id, quantity) VALUES (?, ?, ?)");
        item.integer(1, id).integer(2, i.id).integer(3, i.quantity);
        if (!item.done()) return StoreResult::Failed;
    }
    return StoreResult::Done;
}

// Adds a character to an existing account; the transaction makes the character and its kit appear
// as one.
StoreResult SqliteStore::create_character(int64_t account_id, const std::string& name,
                                          const CharacterKit& kit) {
    if (!db_) return StoreResult::Failed;
    Transaction t(db_);
    if (!t.open) return StoreResult::Failed;
    StoreResult r = insert_character(account_id, name, kit);
    if (r != StoreResult::Done) return r;
    return t.commit() ? StoreResult::Done : StoreResult::Failed;
}

StoreResult SqliteStore::set_character_ban(const std::string& name, bool banned, const std::string& reason) {
    if (!db_) return StoreResult::Failed;
    Statement st(db_, "UPDATE characters SET banned = ?, ban_reason = ? WHERE name = ?");
    st.integer(1, banned).text(2, banned ? reason : "").text(3, name);
    if (!st.done()) return StoreResult::Failed;
    return sqlite3_changes(db_) ? StoreResult::Done : StoreResult::NoCharacter;
}

std::vector<CardCopy> SqliteStore::cards(int64_t character_id) {
    std::vector<CardCopy> all;
    if (!db_) return all;
    Statement st(db_, "SELECT uid, card_number, marks, skill_id, progress, progress_max, sign, stats, badge, "
                      "arrows FROM character_cards WHERE character_id = ? ORDER BY uid");
    st.integer(1, character_id);
    // Each turn starts with a new CardCopy, and the column numbers follow the SELECT above.
    // Ordering by uid gives the same sequence on every load.
    while (st.row()) {
        CardCopy c;
        c.uid = uint32_t(st.column(0));
        c.card_number = uint8_t(st.column(1));
        c.marks = uint8_t(st.column(2));
        c.skill_id = uint16_t(st.column(3));
        c.progress = uint16_t(st.column(4));
        c.progress_max = uint16_t(st.column(5));
        c.sign = uint8_t(st.column(6));
        st.column_bytes(7, c.stats);
        c.badge = uint8_t(st.column(8));
        st.column_bytes(9, c.arrows);
        all.push_back(c);
    }
    return all;
}

std::vector<SkillEntry> SqliteStore::skills(int64_t character_id) {
    std::vector<SkillEntry> all;
    if (!db_) return all;
    Statement st(db_, "SELECT skill_id, stone_cost, points, points_needed, active, card_number "
                      "FROM character_skills WHERE character_id = ? ORDER BY skill_id");
    st.integer(1, character_id);
    while (st.row())
        all.push_back({uint16_t(st.column(0)), uint8_t(st.column(1)), uint16_t(st.column(2)),
                       uint16_t(st.column(3)), st.column(4) != 0, uint8_t(st.column(5))});
    return all;
}

std::vector<ItemEntry> SqliteStore::items(int64_t character_id) {
    std::vector<ItemEntry> all;
    if (!db_) return all;
    Statement st(db_,
                 "SELECT item_id, quantity FROM character_items WHERE character_id = ? ORDER BY item_id");
    st.integer(1, character_id);
    while (st.row())
        all.push_back({uint16_t(st.column(0)), uint8_t(st.column(1))});
    return all;
}

StoreResult SqliteStore::set_access_level(const std::string& name, uint8_t level) {
    if (!db_) return StoreResult::Failed;
    Statement st(db_, "UPDATE characters SET access_level = ? WHERE name = ?");
    st.integer(1, level).text(2, name);
    if (!st.done()) return StoreResult::Failed;
    return sqlite3_changes(db_) ? StoreResult::Done : StoreResult::NoCharacter;
}

std::optional<CreationTimes> SqliteStore::creation_times(const std::string& name) {
    if (!db_) return std::nullopt;
    Statement st(db_, "SELECT a.created_at, c.created_at FROM characters c JOIN accounts a ON a.id = "
                      "c.account_id WHERE c.name = ?");
    st.text(1, name);
    if (!st.row()) return std::nullopt;
    return CreationTimes{st.column(0), st.column(1)};
}

bool SqliteStore::add_cards(int64_t character_id, const std::vector<CardCopy>& cards) {
    if (!db_) return false;
    Transaction t(db_);
    if (!t.open || !insert_cards(character_id, cards)) return false;
    return t.commit();
}

// [SECTION] collection

CollectionResult SqliteStore::discard_card(int64_t character_id, uint32_t uid, size_t keep) {
    if (!db_) return CollectionResult::Failed;
    Transaction t(db_);
    if (!t.open) return CollectionResult::Failed;
    Statement owned(db_, "SELECT 1 FROM character_cards WHERE uid = ? AND character_id = ?");
    owned.integer(1, uid).integer(2, character_id);
    if (!owned.row()) return CollectionResult::NotOwned;
    Statement count(db_, "SELECT COUNT(*) FROM character_cards WHERE character_id = ?");
    count.integer(1, character_id);
    if (!count.row()) return CollectionResult::Failed;
    if (size_t(count.column(0)) <= keep) return CollectionResult::TooFew;
    Statement gone(db_, "DELETE FROM character_cards WHERE uid = ? AND character_id = ?");
    gone.integer(1, uid).integer(2, character_id);
    if (!gone.done() || sqlite3_changes(db_) != 1) return CollectionResult::Failed;
    return t.commit() ? CollectionResult::Done : CollectionResult::Failed;
}

CollectionResult SqliteStore::use_item(int64_t character_id, uint16_t item_id, const CardCopy& card) {
    if (!db_) return CollectionResult::Failed;
    Transaction t(db_);
    if (!t.open) return CollectionResult::Failed;
    Statement take(db_, "UPDATE character_items SET quantity = quantity - 1 "
                        "WHERE character_id = ? AND item_id = ? AND quantity > 0");
    take.integer(1, character_id).integer(2, item_id);
    if (!take.done()) return CollectionResult::Failed;
    if (sqlite3_changes(db_) != 1) return CollectionResult::NotOwned;
    Statement empty(db_,
                    "DELETE FROM character_items WHERE character_id = ? AND item_id = ? AND quantity = 0");
    empty.integer(1, character_id).integer(2, item_id);
    if (!empty.done()) return CollectionResult::Failed;
    Statement write(db_,
                    "UPDATE character_cards SET marks = ?, skill_id = ?, progress = ?, progress_max = ?, "
                    "sign = ?, stats = ?, badge = ?, arrows = ? WHERE uid = ? AND character_id = ?");
    write.integer(1, card.marks).integer(2, card.skill_id).integer(3, card.progress);
    write.integer(4, card.progress_max).integer(5, card.sign).blob(6, card.stats.data(), card.stats.size());
    write.integer(7, card.badge).blob(8, card.arrows.data(), card.arrows.size());
    write.integer(9, card.uid).integer(10, character_id);
    if (!write.done()) return CollectionResult::Failed;
    if (sqlite3_changes(db_) != 1) return CollectionResult::NotOwned;
    return t.commit() ? CollectionResult::Done : CollectionResult::Failed;
}

CollectionResult SqliteStore::switch_skill(int64_t character_id, uint16_t skill_id, bool active,
                                           const std::array<uint8_t, 4>& stones) {
    if (!db_) return CollectionResult::Failed;
    Transaction t(db_);
    if (!t.open) return CollectionResult::Failed;
    Statement skill(db_, "UPDATE character_skills SET active = ? WHERE character_id = ? AND skill_id = ?");
    skill.integer(1, active ? 1 : 0).integer(2, character_id).integer(3, skill_id);
    if (!skill.done()) return CollectionResult::Failed;
    if (sqlite3_changes(db_) != 1) return CollectionResult::NotOwned;
    Statement st(db_, "UPDATE characters SET passive_stones = ?, passive_stones_max = ?, active_stones = ?, "
                      "active_stones_max = ? WHERE id = ?");
    st.integer(1, stones[0]).integer(2, stones[1]).integer(3, stones[2]).integer(4, stones[3]);
    st.integer(5, character_id);
    if (!st.done() || sqlite3_changes(db_) != 1) return CollectionResult::Failed;
    return t.commit() ? CollectionResult::Done : CollectionResult::Failed;
}

CollectionResult SqliteStore::add_items(int64_t character_id, uint16_t item_id, uint8_t count) {
    if (!db_) return CollectionResult::Failed;
    if (count == 0) return CollectionResult::Done; // an entry never holds 0
    Transaction t(db_);
    if (!t.open) return CollectionResult::Failed;
    Statement held(db_, "SELECT quantity FROM character_items WHERE character_id = ? AND item_id = ?");
    held.integer(1, character_id).integer(2, item_id);
    const int64_t before = held.row() ? held.column(0) : 0;
    if (before + count > 255) return CollectionResult::Full;
    Statement put(db_, "INSERT INTO character_items (character_id, item_id, quantity) VALUES (?, ?, ?) "
                       "ON CONFLICT (character_id, item_id) DO UPDATE SET quantity = excluded.quantity");
    put.integer(1, character_id).integer(2, item_id).integer(3, before + count);
    if (!put.done()) return CollectionResult::Failed;
    return t.commit() ? CollectionResult::Done : CollectionResult::Failed;
}

// [SECTION] shop

std::vector<ShopEntry> SqliteStore::catalogue() {
    std::vector<ShopEntry> all;
    if (!db_) return all;
    Statement st(db_, "SELECT item_id, buy_price, sell_price FROM shop_catalogue ORDER BY position, item_id");
    while (st.row())
        all.push_back({uint16_t(st.column(0)), uint32_t(st.column(1)), uint32_t(st.column(2))});
    return all;
}

std::vector<ShopPack> SqliteStore::shop_packs() {
    std::vector<ShopPack> all;
    if (!db_) return all;
    Statement st(db_, "SELECT item_id, cards, least_tier FROM shop_packs ORDER BY item_id");
    while (st.row())
        all.push_back({uint16_t(st.column(0)), uint8_t(st.column(1)), uint8_t(st.column(2))});
    return all;
}

std::vector<CardTier> SqliteStore::card_tiers() {
    std::vector<CardTier> all;
    if (!db_) return all;
    Statement st(db_, "SELECT tier, first_card, last_card, weight FROM card_tiers ORDER BY tier");
    while (st.row())
        all.push_back(
            {uint8_t(st.column(0)), uint8_t(st.column(1)), uint8_t(st.column(2)), uint32_t(st.column(3))});
    return all;
}

ShopResult SqliteStore::shop_buy(int64_t character_id, uint16_t id, const std::vector<CardCopy>& cards) {
    if (!db_) return ShopResult::Failed;
    Transaction t(db_);
    if (!t.open) return ShopResult::Failed;
    Statement article(db_, "SELECT c.buy_price, COALESCE(p.cards, 0) FROM shop_catalogue c "
                           "LEFT JOIN shop_packs p ON p.item_id = c.item_id WHERE c.item_id = ?");
    article.integer(1, id);
    if (!article.row()) return ShopResult::Unknown;
    const int64_t price = article.column(0);
    if (size_t(article.column(1)) != cards.size()) return ShopResult::Failed;
    Statement money(db_, "SELECT money FROM characters WHERE id = ?");
    money.integer(1, character_id);
    if (!money.row()) return ShopResult::Failed;
    if (money.column(0) < price) return ShopResult::NoMoney;
    if (cards.empty()) {
        if (item_quantity(db_, character_id, id) >= STORE_ITEM_MAX) return ShopResult::Full;
        Statement add(db_, "INSERT INTO character_items (character_id, item_id, quantity) VALUES (?, ?, 1) "
                           "ON CONFLICT (character_id, item_id) DO UPDATE SET quantity = quantity + 1");
        add.integer(1, character_id).integer(2, id);
        if (!add.done()) return ShopResult::Failed;
    } else {
        Statement count(db_, "SELECT COUNT(*) FROM character_cards WHERE character_id = ?");
        count.integer(1, character_id);
        if (!count.row()) return ShopResult::Failed;
        if (size_t(count.column(0)) + cards.size() > STORE_COLLECTION_MAX) return ShopResult::Full;
        if (!insert_cards(character_id, cards)) return ShopResult::Failed;
    }
    Statement pay(db_, "UPDATE characters SET money = money - ? WHERE id = ?");
    pay.integer(1, price).integer(2, character_id);
    if (!pay.done()) return ShopResult::Failed;
    return t.commit() ? ShopResult::Done : ShopResult::Failed;
}

ShopResult SqliteStore::shop_sell(int64_t character_id, uint16_t id) {
    if (!db_) return ShopResult::Failed;
    Transaction t(db_);
    if (!t.open) return ShopResult::Failed;
    Statement article(db_, "SELECT sell_price FROM shop_catalogue WHERE item_id = ? AND sell_price > 0 "
                           "AND item_id NOT IN (SELECT item_id FROM shop_packs)");
    article.integer(1, id);
    if (!article.row()) return ShopResult::Unknown;
    const int64_t price = article.column(0);
    const int64_t owned = item_quantity(db_, character_id, id);
    if (owned < 1) return ShopResult::NotOwned;
    if (add_money(character_id, uint32_t(price)) != ShopResult::Done) return ShopResult::Full;
    Statement take(db_, owned > 1
                            ? "UPDATE character_items SET quantity = quantity - 1 WHERE character_id = ? AND "
                              "item_id = ?"
                            : "DELETE FROM character_items WHERE character_id = ? AND item_id = ?");
    take.integer(1, character_id).integer(2, id);
    if (!take.done()) return ShopResult::Failed;
    return t.commit() ? ShopResult::Done : ShopResult::Failed;
}

ShopResult SqliteStore::add_money(int64_t character_id, uint32_t amount) {
    if (!db_) return ShopResult::Failed;
    Statement st(db_, "UPDATE characters SET money = money + ? WHERE id = ? AND money + ? <= 4294967295");
    st.integer(1, amount).integer(2, character_id).integer(3, amount);
    if (!st.done()) return ShopResult::Failed;
    return sqlite3_changes(db_) ? ShopResult::Done : ShopResult::Full;
}

// [SECTION] avatars

std::optional<Avatar> SqliteStore::set_avatar(int64_t character_id, const std::vector<uint8_t>& data) {
    if (!db_ || data.empty()) return std::nullopt;
    // Each upload gets a new key, even when the picture is the same, while the number stays.
    std::string key = new_avatar_key();
    // The number stays the character's, so a client's cache file is replaced rather than multiplied.
    Statement st(db_, "INSERT INTO avatars (character_id, key, data) VALUES (?, ?, ?) "
                      "ON CONFLICT (character_id) DO UPDATE SET key = excluded.key, data = excluded.data");
    st.integer(1, character_id).text(2, key).blob(3, data.data(), data.size());
    if (!st.done()) return std::nullopt;
    // The number is read back because an upsert that updates does not set
    // sqlite3_last_insert_rowid().
    Statement number(db_, "SELECT number FROM avatars WHERE character_id = ?");
    number.integer(1, character_id);
    if (!number.row()) return std::nullopt;
    return Avatar{uint32_t(number.column(0)), key, data};
}

std::optional<Avatar> SqliteStore::avatar(uint32_t number) {
    if (!db_) return std::nullopt;
    Statement st(db_, "SELECT key, data FROM avatars WHERE number = ?");
    st.integer(1, number);
    if (!st.row()) return std::nullopt;
    Avatar a;
    a.number = number;
    a.key = st.column_text(0);
    const uint8_t* b = static_cast<const uint8_t*>(sqlite3_column_blob(st.s, 1));
    // A zero-length blob comes back as a null pointer, which leaves the data empty.
    if (b) a.data.assign(b, b + sqlite3_column_bytes(st.s, 1));
    return a;
}

// [SECTION] hosts

StoreResult SqliteStore::set_host_ban(const std::string& address, bool banned) {
    if (!db_) return StoreResult::Failed;
    // Both directions can be repeated: banning an address twice keeps the first row and its
    // created_at, and lifting a ban that is not there deletes nothing. Either way the answer is
    // Done.
    Statement st(db_, banned ? "INSERT OR IGNORE INTO host_bans (address) VALUES (?)"
                             : "DELETE FROM host_bans WHERE address = ?");
    st.text(1, address);
    return st.done() ? StoreResult::Done : StoreResult::Failed;
}

// Addresses compare byte for byte, unlike account and character names, which ignore ASCII case.
// The caller must spell an address just as it was given to set_host_ban().
bool SqliteStore::host_banned(const std::string& address) {
    if (!db_) return false;
    Statement st(db_, "SELECT 1 FROM host_bans WHERE address = ?");
    st.text(1, address);
    return st.row();
}

// [SECTION] matches

bool SqliteStore::record_match(const MatchRecord& record) {
    if (!db_) return false;
    Transaction t(db_);
    if (!t.open) return false;
    for (const MatchCharacterChange& c : record.characters) {
        // Each value stays within what its record field holds.
        Statement st(db_, "UPDATE characters SET won = MIN(65535, won + ?), lost = MIN(65535, lost + ?), "
                          "drawn = MIN(65535, drawn + ?), money = MIN(4294967295, money + ?), "
                          "points = MIN(65535, points + ?), level = MAX(level, ?), "
                          "active_stones = MIN(255, active_stones + ?), "
                          "active_stones_max = MIN(255, active_stones_max + ?) WHERE id = ?");
        st.integer(1, c.won).integer(2, c.lost).integer(3, c.drawn).integer(4, c.money).integer(5, c.points);
        st.integer(6, c.level).integer(7, c.active_stones).integer(8, c.active_stones);
        st.integer(9, c.character_id);
        if (!st.done() || sqlite3_changes(db_) != 1) return false;
        for (uint16_t item : c.items) {
            Statement it(
                db_, "INSERT INTO character_items (character_id, item_id, quantity) VALUES (?, ?, 1) "
                     "ON CONFLICT (character_id, item_id) DO UPDATE SET quantity = MIN(255, quantity + 1)");
            it.integer(1, c.character_id).integer(2, item);
            if (!it.done()) return false;
        }
        for (const SkillEntry& k : c.skills) {
            Statement sk(db_, "INSERT OR REPLACE INTO character_skills (character_id, skill_id, stone_cost, "
                              "points, points_needed, active, card_number) VALUES (?, ?, ?, ?, ?, ?, ?)");
            sk.integer(1, c.character_id).integer(2, k.id).integer(3, k.stone_cost).integer(4, k.points);
            sk.integer(5, k.points_needed).integer(6, k.active).integer(7, k.card_number);
            if (!sk.done()) return false;
        }
    }
    for (const MatchCardMove& m : record.cards) {
        if (m.from == 0) {
            if (m.to != 0 && !insert_cards(m.to, {m.card})) return false;
            continue;
        }
        // The copy changes hands only while it is still the loser's.
        if (m.to) {
            Statement st(db_,
                         "UPDATE character_cards SET character_id = ? WHERE uid = ? AND character_id = ?");
            st.integer(1, m.to).integer(2, m.uid).integer(3, m.from);
            if (!st.done()) return false;
        } else {
            Statement st(db_, "DELETE FROM character_cards WHERE uid = ? AND character_id = ?");
            st.integer(1, m.uid).integer(2, m.from);
            if (!st.done()) return false;
        }
    }
    return t.commit();
}

// [SECTION] chat history

bool SqliteStore::add_chat_lines(const std::vector<ChatLine>& lines, size_t keep) {
    if (!db_) return false;
    Transaction t(db_);
    if (!t.open) return false;
    for (const ChatLine& line : lines) {
        Statement st(db_, "INSERT INTO chat_history (packet, name, text) VALUES (?, ?, ?)");
        st.integer(1, line.packet).text(2, line.name).text(3, line.text);
        if (!st.done()) return false;
    }
    Statement trim(db_, "DELETE FROM chat_history WHERE id <= (SELECT MAX(id) FROM chat_history) - ?");
    trim.integer(1, int64_t(keep));
    if (!trim.done()) return false;
    return t.commit();
}

std::vector<ChatLine> SqliteStore::chat_history(size_t count) {
    std::vector<ChatLine> out;
    if (!db_) return out;
    Statement st(db_, "SELECT packet, name, text FROM (SELECT id, packet, name, text FROM chat_history "
                      "ORDER BY id DESC LIMIT ?) ORDER BY id");
    st.integer(1, int64_t(count));
    while (st.row())
        out.push_back({uint16_t(st.column(0)), st.column_text(1), st.column_text(2)});
    return out;
}

} // namespace vlm
