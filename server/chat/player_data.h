// The packets of the player's data that a client receives on entering the game (statistics, card
// collection, skills with the stone bytes, inventory, shop catalogue, welcome message), built from the
// store's records. Pure: no sockets, no store calls. Used by the chat area when a playing client asks
// for its data, and again when a collection changes (a new deck).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/store.h"

namespace vlm {

inline constexpr uint32_t PLAYER_CARD_ENTRY = 26;
inline constexpr uint32_t PLAYER_SKILL_ENTRY = 9;
inline constexpr uint32_t PLAYER_ITEM_ENTRY = 11;
inline constexpr uint32_t PLAYER_TABLE_ENTRY = 344;

std::vector<uint8_t> player_stats_packet(const CharacterInfo& character);
std::vector<uint8_t> player_cards_packet(const std::vector<CardCopy>& cards);
std::vector<uint8_t> player_skills_packet(const std::vector<SkillEntry>& skills,
                                          const std::array<uint8_t, 4>& stones);
// The inventory; each item carries the price the shop pays for it (0 when the shop does not buy it).
std::vector<uint8_t> player_items_packet(const std::vector<ItemEntry>& items,
                                         const std::vector<ShopEntry>& catalogue);
std::vector<uint8_t> shop_catalogue_packet(const std::vector<ShopEntry>& catalogue);
// `text` is Windows-1252, sent without a terminator after its length.
std::vector<uint8_t> welcome_packet(const std::string& text);
// A list of game tables holding none (the list the server sends while no tables area runs).
std::vector<uint8_t> empty_table_list_packet();

} // namespace vlm
