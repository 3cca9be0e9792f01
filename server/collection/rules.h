// The collection's rules, pure (no sockets, no SQL): what an item does to a card copy and how switching a
// skill moves the character's stones. Written down in RULES.md beside this file. Used by the collection
// area (collection.h) and its tests.
#pragma once

#include <array>
#include <cstdint>

#include "store/store.h"

namespace vlm {

// A character keeps more than this many cards: throwing one away is refused at this count.
inline constexpr size_t COLLECTION_MIN_CARDS = 5;
// Statistic glyphs: values 0 to 15 ("0" to "F"); the attack kind in the second glyph.
inline constexpr uint8_t CARD_VALUE_MAX = 15;
inline constexpr uint8_t CARD_KIND_PHYSICAL = 16, CARD_KIND_MAGICAL = 17, CARD_KIND_MIXED = 18;

// Whether `item_id` names an item of the game (content/items.tsv: 101-130, 201-230, 301-317).
bool item_exists(uint16_t item_id);
// Whether `item_id` is an item used on a card (the "Utiliser" items).
bool item_usable_on_card(uint16_t item_id);
// Applies item `item_id` to `card`; true when the card changed. `roll` (any number) picks among the
// values for the items that choose at random.
bool item_apply(uint16_t item_id, CardCopy& card, uint32_t roll);

// Passive skills (ids below 1000) are switched on for good; active ones on and off.
bool skill_passive(uint16_t skill_id);

enum class SkillSwitch { Done, Refused };
// Switches `skill` on or off, spending or giving back its stones from `stones` (passive available,
// passive maximum, active available, active maximum). Refused changes touch nothing.
SkillSwitch skill_switch(SkillEntry& skill, bool on, std::array<uint8_t, 4>& stones);

} // namespace vlm
