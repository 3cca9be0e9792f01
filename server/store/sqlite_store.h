// The store in one SQLite file (<data>/velmora.db): created on first start and brought up to the
// newest schema by the migrations (migrations.h), each applied once in its own transaction (PRAGMA
// user_version holds the number applied). Accounts keep Argon2id password hashes (libsodium).
// Opened by the Server at start; used by the game server on its own thread only.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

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
    // Moves the WAL checkpoints (the only writes that wait on the disk: commits do not sync in WAL
    // mode with synchronous=NORMAL) to a thread of their own with its own connection, once a second,
    // so that the game loop never waits for them. After open(); close() stops the thread.
    void checkpoint_beside();

    bool create_account(const std::string& identifier, const std::string& password) override;
    StoreResult create_account_with_character(const std::string& identifier, const std::string& password,
                                              const std::string& character, const CharacterKit& kit) override;
    int64_t check_password(const std::string& identifier, const std::string& password) override;
    int64_t account_count() override;
    std::optional<AccountInfo> find_account(const std::string& identifier) override;
    std::vector<AccountInfo> accounts() override;
    std::optional<AccountInfo> find_account_by_id(int64_t id) override;
    StoreResult set_account_ban(const std::string& identifier, bool banned,
                                const std::string& reason) override;
    std::vector<CharacterInfo> characters(int64_t account_id) override;
    std::optional<CharacterInfo> find_character(const std::string& name) override;
    StoreResult create_character(int64_t account_id, const std::string& name,
                                 const CharacterKit& kit) override;
    StoreResult set_character_ban(const std::string& name, bool banned, const std::string& reason) override;
    std::vector<CardCopy> cards(int64_t character_id) override;
    std::vector<SkillEntry> skills(int64_t character_id) override;
    std::vector<ItemEntry> items(int64_t character_id) override;
    StoreResult set_access_level(const std::string& name, uint8_t level) override;
    std::optional<CreationTimes> creation_times(const std::string& name) override;
    bool add_cards(int64_t character_id, const std::vector<CardCopy>& cards) override;
    CollectionResult discard_card(int64_t character_id, uint32_t uid, size_t keep) override;
    CollectionResult use_item(int64_t character_id, uint16_t item_id, const CardCopy& card) override;
    CollectionResult switch_skill(int64_t character_id, uint16_t skill_id, bool active,
                                  const std::array<uint8_t, 4>& stones) override;
    CollectionResult add_items(int64_t character_id, uint16_t item_id, uint8_t count) override;
    std::vector<ShopEntry> catalogue() override;
    std::vector<ShopPack> shop_packs() override;
    std::vector<CardTier> card_tiers() override;
    ShopResult shop_buy(int64_t character_id, uint16_t id, const std::vector<CardCopy>& cards) override;
    ShopResult shop_sell(int64_t character_id, uint16_t id) override;
    ShopResult add_money(int64_t character_id, uint32_t amount) override;
    std::optional<Avatar> set_avatar(int64_t character_id, const std::vector<uint8_t>& data) override;
    std::optional<Avatar> avatar(uint32_t number) override;
    StoreResult set_host_ban(const std::string& address, bool banned) override;
    bool host_banned(const std::string& address) override;
    std::string password_hash(const std::string& identifier) override;
    bool record_match(const MatchRecord& record) override;
    bool add_chat_lines(const std::vector<ChatLine>& lines, size_t keep) override;
    std::vector<ChatLine> chat_history(size_t count) override;

  private:
    int64_t insert_account(const std::string& identifier, const std::string& password);
    bool insert_cards(int64_t character_id, const std::vector<CardCopy>& cards);
    StoreResult insert_character(int64_t account_id, const std::string& name, const CharacterKit& kit);

    void stop_checkpoints();

    sqlite3* db_ = nullptr;
    bool fresh_ = false;
    std::string path_;
    std::thread checkpointer_;
    std::mutex checkpoint_lock_;
    std::condition_variable checkpoint_wake_;
    bool checkpoint_stop_ = false;
};

} // namespace vlm
