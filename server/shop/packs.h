// The card packs' draw: which cards a pack gives, under a seed. Pure: no store, no clock; the same pack,
// tiers and seed give the same cards. The rules are written down in RULES.md beside this file. Used by
// the shop area (shop.h) and its tests.
#pragma once

#include <cstdint>
#include <vector>

#include "store/store.h"

namespace vlm {

// The pack's cards, in the order they are shown; empty when no tier can give a card (no tier, or every
// weight 0).
std::vector<CardCopy> draw_pack(const ShopPack& pack, const std::vector<CardTier>& tiers, uint64_t seed);

// The tier (from `tiers`) a card number belongs to, 0 when none holds it.
uint8_t card_tier(const std::vector<CardTier>& tiers, uint8_t card_number);

} // namespace vlm
