// A Store that hands every call to another one. Test harnesses derive from it to change one or two
// answers (a cheap password hash, a store that fails) and keep the rest real.
#pragma once

#include <sodium.h>

#include <string>

#include "store/store.h"

namespace vlm {

class ForwardingStore : public Store {
  public:
    Store* inner = nullptr;

    bool create_account(const std::string& identifier, const std::string& password) override {
        return inner->create_account(identifier, password);
    }
    StoreResult create_account_with_character(const std::string& identifier, const std::string& password,
                                              const std::string& character,
                                              const CharacterKit& kit) override {
        return inner->create_account_with_character(identifier, password, character, kit);
    }
    int64_t check_password(const std::string& identifier, const std::string& password) override {
        return inner->check_password(identifier, password);
    }
    std::string password_hash(const std::string& identifier) override {
        return inner->password_hash(identifier);
    }
    int64_t account_count() override { return inner->account_count(); }
    std::optional<AccountInfo> find_account(const std::string& identifier) override {
        return inner->find_account(identifier);
    }
    std::vector<AccountInfo> accounts() override { return inner->accounts(); }
    StoreResult set_account_ban(const std::string& identifier, bool banned,
                                const std::string& reason) override {
        return inner->set_account_ban(identifier, banned, reason);
    }
    std::vector<CharacterInfo> characters(int64_t account) override { return inner->characters(account); }
    std::optional<CharacterInfo> find_character(const std::string& name) override {
        return inner->find_character(name);
    }
    StoreResult create_character(int64_t account, const std::string& name, const CharacterKit& kit) override {
        return inner->create_character(account, name, kit);
    }
    StoreResult set_character_ban(const std::string& name, bool banned, const std::string& reason) override {
        return inner->set_character_ban(name, banned, reason);
    }
    std::vector<CardCopy> cards(int64_t character) override { return inner->cards(character); }
    std::vector<SkillEntry> skills(int64_t character) override { return inner->skills(character); }
    std::vector<ItemEntry> items(int64_t character) override { return inner->items(character); }
    CollectionResult discard_card(int64_t character, uint32_t uid, size_t keep) override {
        return inner->discard_card(character, uid, keep);
    }
    CollectionResult use_item(int64_t character, uint16_t item, const CardCopy& card) override {
        return inner->use_item(character, item, card);
    }
    CollectionResult switch_skill(int64_t character, uint16_t skill, bool active,
                                  const std::array<uint8_t, 4>& stones) override {
        return inner->switch_skill(character, skill, active, stones);
    }
    CollectionResult add_items(int64_t character, uint16_t item, uint8_t count) override {
        return inner->add_items(character, item, count);
    }
    std::optional<Avatar> set_avatar(int64_t character, const std::vector<uint8_t>& data) override {
        return inner->set_avatar(character, data);
    }
    std::optional<Avatar> avatar(uint32_t number) override { return inner->avatar(number); }
    StoreResult set_host_ban(const std::string& address, bool banned) override {
        return inner->set_host_ban(address, banned);
    }
    bool host_banned(const std::string& address) override { return inner->host_banned(address); }
    std::optional<AccountInfo> find_account_by_id(int64_t id) override {
        return inner->find_account_by_id(id);
    }
    StoreResult set_access_level(const std::string& name, uint8_t level) override {
        return inner->set_access_level(name, level);
    }
    std::optional<CreationTimes> creation_times(const std::string& name) override {
        return inner->creation_times(name);
    }
    bool add_cards(int64_t character, const std::vector<CardCopy>& cards) override {
        return inner->add_cards(character, cards);
    }
    std::vector<ShopEntry> catalogue() override { return inner->catalogue(); }
    std::vector<ShopPack> shop_packs() override { return inner->shop_packs(); }
    std::vector<CardTier> card_tiers() override { return inner->card_tiers(); }
    ShopResult shop_buy(int64_t character, uint16_t id, const std::vector<CardCopy>& cards) override {
        return inner->shop_buy(character, id, cards);
    }
    ShopResult shop_sell(int64_t character, uint16_t id) override { return inner->shop_sell(character, id); }
    ShopResult add_money(int64_t character, uint32_t amount) override {
        return inner->add_money(character, amount);
    }
    bool record_match(const MatchRecord& record) override { return inner->record_match(record); }
    bool add_chat_lines(const std::vector<ChatLine>& lines, size_t keep) override {
        return inner->add_chat_lines(lines, keep);
    }
    std::vector<ChatLine> chat_history(size_t count) override { return inner->chat_history(count); }
};

// An Argon2id hash of `password` with the smallest work factors: a real hash that checks in
// microseconds, for harnesses that log in many times.
// Empty when libsodium refuses.
inline std::string cheap_password_hash(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 || crypto_pwhash_str(out, password.data(), password.size(),
                                               crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0)
        return "";
    return out;
}

} // namespace vlm
