// The server's store: accounts, their characters with everything the game screens show (level,
// money, points, statistics, card collection, skills, items, avatar), account, character and host
// bans. The areas see only this interface, never SQL, so that a shared database server can replace
// the SQLite file (sqlite_store.h) when one process no longer holds the players. Each Store object
// is used by one thread at a time; the web site opens its own.
//
// Texts (identifiers, names, reasons) are Windows-1252 bytes, as on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlm {

inline constexpr int STORE_CHARACTER_SLOTS = 3; // characters per account
inline constexpr size_t STORE_AVATAR_KEY_SIZE = 32;

struct AccountInfo {
    int64_t id = 0;
    std::string identifier;
    uint8_t rights = 0;
    bool banned = false;
    std::string ban_reason;
};

struct CharacterInfo {
    int64_t id = 0;
    int64_t account_id = 0;
    uint8_t slot = 0; // 0 to STORE_CHARACTER_SLOTS - 1
    std::string name;
    bool banned = false;
    std::string ban_reason;
    uint8_t access_level = 0; // 0 to 3
    uint8_t level = 1;        // 0 to 31
    uint8_t guild = 0;        // 0 to 3
    uint16_t points = 0;
    uint32_t money = 0; // Orins
    uint32_t play_time = 0;
    uint16_t won = 0, lost = 0, drawn = 0;
    uint32_t extra_value = 0;
    // Stones for passive and active skills: available, maximum (passive), available, maximum (active).
    std::array<uint8_t, 4> stones{};
    uint32_t avatar_number = 0; // 0: no avatar
    std::string avatar_key;     // STORE_AVATAR_KEY_SIZE characters when there is an avatar
};

// One card copy of a collection.
struct CardCopy {
    uint32_t uid = 0; // the store's number of this copy; 0 when adding
    uint8_t card_number = 0;
    uint8_t marks = 0;
    uint16_t skill_id = 0;
    uint16_t progress = 0, progress_max = 0;
    uint8_t sign = 0;
    std::array<uint8_t, 4> stats{};
    uint8_t badge = 0;
    std::array<uint8_t, 8> arrows{};
};

struct SkillEntry {
    uint16_t id = 0;
    uint8_t stone_cost = 0;
    uint16_t points = 0, points_needed = 0;
    bool active = false;
    uint8_t card_number = 0;
};

struct ItemEntry {
    uint16_t id = 0;
    uint8_t quantity = 0;
};

// What a new character starts with.
struct CharacterKit {
    uint32_t money = 0;
    uint8_t level = 1;
    std::array<uint8_t, 4> stones{};
    std::vector<CardCopy> cards;
    std::vector<SkillEntry> skills;
    std::vector<ItemEntry> items;
};

// One article of the shop's catalogue; its sell price is also what the shop pays for the item.
struct ShopEntry {
    uint16_t id = 0;
    uint32_t buy_price = 0, sell_price = 0;
};

// [SECTION] shop rules (server/shop/RULES.md): which catalogue entries are card packs and how their
// cards are drawn. The wire never says: a player reads it from the entries' names, order and prices.
inline constexpr size_t STORE_COLLECTION_MAX = 1000; // card copies a character may own
inline constexpr uint8_t STORE_ITEM_MAX = 255;       // units of one item (the inventory's byte)

// A catalogue entry that is a card pack: buying it draws `cards` cards (1 to 10) instead of adding
// the item; the last of them is at least of rarity tier `least_tier` (0: no promise).
struct ShopPack {
    uint16_t id = 0;
    uint8_t cards = 0;
    uint8_t least_tier = 0;
};

// A rarity tier of the pack draws: card numbers first_card to last_card, drawn with `weight`
// (tiers numbered from 1, the commonest).
struct CardTier {
    uint8_t tier = 0;
    uint8_t first_card = 0, last_card = 0;
    uint32_t weight = 0;
};

enum class ShopResult {
    Done,
    Unknown,  // not in the catalogue (selling: the shop does not buy it)
    NoMoney,  // buying: the price is more than the character's money
    NotOwned, // selling: the character has none
    Full,     // the collection or the inventory is full, or the money would pass 32 bits
    Failed,   // the database refused, or the cards do not fit the pack
};

// When an account and one of its characters were made, in seconds since 1970 (UTC).
struct CreationTimes {
    int64_t account_s = 0, character_s = 0;
};

struct Avatar {
    uint32_t number = 0;
    std::string key;           // changes whenever the picture does, so that clients fetch it again
    std::vector<uint8_t> data; // the compressed image block, as sent
};

// [SECTION] match records
// What one match changes for one character: the match area works it out, the store adds it.
struct MatchCharacterChange {
    int64_t character_id = 0;
    uint16_t won = 0, lost = 0, drawn = 0; // added to the statistics
    uint32_t money = 0;                    // Orins added
    uint16_t points = 0;                   // CP added
    uint8_t level = 0;                     // the level after the match; 0 keeps it
    uint8_t active_stones = 0;             // added to the active stones available and to their maximum
    std::vector<uint16_t> items;           // one more of each (a quantity stays at most 255)
    std::vector<SkillEntry> skills;        // skill rows as they stand after the match (added or replaced)
};

// A card copy that changes hands. `from` 0: the copy `card` is new (it came from a computer seat) and
// goes to `to`; `to` 0: the copy leaves `from`'s collection (a computer seat took it).
struct MatchCardMove {
    uint32_t uid = 0;
    int64_t from = 0, to = 0;
    CardCopy card;
};

struct MatchRecord {
    std::vector<MatchCharacterChange> characters;
    std::vector<MatchCardMove> cards;
};

// [SECTION] chat history
// One line of the general channel as its readers got it: a message (0x3100) or an action (0x3101).
struct ChatLine {
    uint16_t packet = 0;
    std::string name, text;
};

enum class StoreResult {
    Done,
    NoAccount,   // no account with that identifier (or id)
    NoCharacter, // no character with that name
    Taken,       // identifier or character name already in use (letter case ignored)
    Full,        // the account has STORE_CHARACTER_SLOTS characters already
    Failed,      // the database refused (busy, full disk...)
};

// Results of the collection changes.
enum class CollectionResult {
    Done,
    NotOwned, // the character has no such card copy, item or skill
    TooFew,   // throwing the copy away would leave too few cards
    Full,     // the inventory holds 255 of the item already
    Failed,   // the database refused
};

class Store {
  public:
    virtual ~Store() = default;
    // [SECTION] accounts
    // Adds an account with the Argon2id hash of `password`; false when the identifier is taken or the
    // hash cannot be made.
    virtual bool create_account(const std::string& identifier, const std::string& password) = 0;
    // An account and its first character, both or neither.
    virtual StoreResult create_account_with_character(const std::string& identifier,
                                                      const std::string& password,
                                                      const std::string& character,
                                                      const CharacterKit& kit) = 0;
    // The account's id when the identifier exists (any letter case) and the password matches; else 0.
    virtual int64_t check_password(const std::string& identifier, const std::string& password) = 0;
    // The account's stored Argon2id hash (identifier in any letter case); empty when there is none.
    // The game server checks it on worker threads (login/password_check.h).
    virtual std::string password_hash(const std::string& identifier) = 0;
    virtual int64_t account_count() = 0;
    // The account with that identifier, any letter case.
    virtual std::optional<AccountInfo> find_account(const std::string& identifier) = 0;
    // Every account, by identifier.
    virtual std::vector<AccountInfo> accounts() = 0;
    // Bans (with `reason`) or unbans the account.
    virtual StoreResult set_account_ban(const std::string& identifier, bool banned,
                                        const std::string& reason) = 0;
    virtual std::optional<AccountInfo> find_account_by_id(int64_t id) = 0;

    // [SECTION] characters
    // The account's characters, by slot.
    virtual std::vector<CharacterInfo> characters(int64_t account_id) = 0;
    virtual std::optional<CharacterInfo> find_character(const std::string& name) = 0;
    // Adds a character in the account's first free slot, with the kit's money, cards, skills and items.
    virtual StoreResult create_character(int64_t account_id, const std::string& name,
                                         const CharacterKit& kit) = 0;
    virtual StoreResult set_character_ban(const std::string& name, bool banned,
                                          const std::string& reason) = 0;
    virtual std::vector<CardCopy> cards(int64_t character_id) = 0;
    virtual std::vector<SkillEntry> skills(int64_t character_id) = 0;
    virtual std::vector<ItemEntry> items(int64_t character_id) = 0;
    // Sets the character's access level (0 to 3).
    virtual StoreResult set_access_level(const std::string& name, uint8_t level) = 0;
    // The character's and its account's creation times.
    virtual std::optional<CreationTimes> creation_times(const std::string& name) = 0;
    // Adds card copies to the character's collection, all or none; the store numbers them.
    virtual bool add_cards(int64_t character_id, const std::vector<CardCopy>& cards) = 0;

    // [SECTION] collection (the collection menus and the admin's gifts)
    // Each change is one transaction: done whole, or not at all (and then the answer says why).
    // Throws copy `uid` away when the character owns it and more than `keep` copies in all.
    virtual CollectionResult discard_card(int64_t character_id, uint32_t uid, size_t keep) = 0;
    // Takes one item `item_id` from the character and writes `card` (a copy the character owns, by its
    // uid) with its new values.
    virtual CollectionResult use_item(int64_t character_id, uint16_t item_id, const CardCopy& card) = 0;
    // Sets skill `skill_id` (one the character has) on or off and the character's four stone bytes.
    virtual CollectionResult switch_skill(int64_t character_id, uint16_t skill_id, bool active,
                                          const std::array<uint8_t, 4>& stones) = 0;
    // Adds `count` of an item to the character's inventory, the quantity held staying at most 255.
    virtual CollectionResult add_items(int64_t character_id, uint16_t item_id, uint8_t count) = 0;

    // [SECTION] shop
    // The shop's catalogue, in its display order.
    virtual std::vector<ShopEntry> catalogue() = 0;
    // The card packs among the catalogue's entries, and the rarity tiers their cards are drawn from.
    virtual std::vector<ShopPack> shop_packs() = 0;
    virtual std::vector<CardTier> card_tiers() = 0;
    // One purchase of catalogue entry `id`, all or nothing: its buy price leaves the character's money
    // and, for a card pack, `cards` (exactly the pack's count) join the collection, else one unit of
    // the item joins the inventory (`cards` empty).
    virtual ShopResult shop_buy(int64_t character_id, uint16_t id, const std::vector<CardCopy>& cards) = 0;
    // One sale of item `id`, all or nothing: one unit leaves the inventory (the entry goes with the
    // last one) and the catalogue's sell price joins the money.
    virtual ShopResult shop_sell(int64_t character_id, uint16_t id) = 0;
    // Adds `amount` Orins to the character's money (the admin command); Full, and nothing changes, when
    // the money would pass 32 bits or there is no such character.
    virtual ShopResult add_money(int64_t character_id, uint32_t amount) = 0;

    // [SECTION] avatars
    // Stores the character's picture (a compressed image block). The character keeps its avatar
    // number; the key is new. The avatar, or nothing on failure.
    virtual std::optional<Avatar> set_avatar(int64_t character_id, const std::vector<uint8_t>& data) = 0;
    virtual std::optional<Avatar> avatar(uint32_t number) = 0;

    // [SECTION] hosts
    // Bans or unbans a numeric address (as the transport writes it).
    virtual StoreResult set_host_ban(const std::string& address, bool banned) = 0;
    virtual bool host_banned(const std::string& address) = 0;

    // [SECTION] matches
    // Everything a match changes (statistics, Orins, CP, level, stones, items, skills, cards that
    // change hands) in one transaction: all of it or nothing, so that a crash never duplicates or
    // loses a card. A move whose copy is no longer `from`'s is left out (the copy went meanwhile).
    virtual bool record_match(const MatchRecord& record) = 0;

    // [SECTION] chat history
    // Appends the lines in one transaction and keeps only the newest `keep` of all.
    virtual bool add_chat_lines(const std::vector<ChatLine>& lines, size_t keep) = 0;
    // The newest `count` lines, oldest first.
    virtual std::vector<ChatLine> chat_history(size_t count) = 0;
};

} // namespace vlm
