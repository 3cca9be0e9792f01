// The card packs' draw (see packs.h and RULES.md).
#include "shop/packs.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "match/engine.h"

namespace vlm {

namespace {

using match::Rng;

// Glyph indices of the attack kinds (physical, magical, both).
constexpr uint8_t KIND_PHYSICAL = 16, KIND_MAGICAL = 17, KIND_BOTH = 18;

// A tier among `pool` by weight; null when every weight is 0.
const CardTier* pick_tier(const std::vector<const CardTier*>& pool, Rng& rng) {
    uint64_t total = 0;
    for (const CardTier* t : pool)
        total += t->weight;
    if (total == 0) return nullptr;
    uint64_t roll = rng.next() % total;
    for (const CardTier* t : pool) {
        if (roll < t->weight) return t;
        roll -= t->weight;
    }
    return nullptr;
}

// The copy's own values, stronger with the tier: statistics from 2t - 1 to 2t + 3 (glyphs 0 to F),
// 1 + t + (0 to 2) arrows at distinct places.
CardCopy make_copy(uint8_t number, uint8_t tier, Rng& rng) {
    CardCopy c;
    c.card_number = number;
    c.progress_max = 10;
    const uint32_t low = 2u * tier - 1u;
    auto stat = [&] { return uint8_t(std::min(15u, low + rng.below(5))); };
    c.stats[0] = stat();
    uint32_t kind = rng.below(20);
    c.stats[1] = kind < 9 ? KIND_PHYSICAL : (kind < 18 ? KIND_MAGICAL : KIND_BOTH);
    c.stats[2] = stat();
    c.stats[3] = stat();
    std::array<uint8_t, 8> places;
    std::iota(places.begin(), places.end(), uint8_t(0));
    for (size_t i = places.size() - 1; i > 0; --i)
        std::swap(places[i], places[rng.below(uint32_t(i + 1))]);
    const size_t arrows = std::min<size_t>(8, 1u + tier + rng.below(3));
    for (size_t i = 0; i < arrows; ++i)
        c.arrows[places[i]] = 1;
    return c;
}

} // namespace

uint8_t card_tier(const std::vector<CardTier>& tiers, uint8_t card_number) {
    for (const CardTier& t : tiers)
        if (card_number >= t.first_card && card_number <= t.last_card) return t.tier;
    return 0;
}

std::vector<CardCopy> draw_pack(const ShopPack& pack, const std::vector<CardTier>& tiers, uint64_t seed) {
    std::vector<const CardTier*> all, promised;
    for (const CardTier& t : tiers) {
        if (t.tier == 0 || t.first_card == 0 || t.first_card > t.last_card) continue;
        all.push_back(&t);
        if (t.tier >= pack.least_tier) promised.push_back(&t);
    }
    Rng rng{seed};
    std::vector<CardCopy> cards;
    for (uint8_t i = 0; i < pack.cards; ++i) {
        const bool last = i + 1 == pack.cards;
        const CardTier* t = pick_tier(last && pack.least_tier > 0 ? promised : all, rng);
        if (!t && last)
            t = pick_tier(all, rng); // no tier keeps the promise: the last card is like the others
        if (!t) return {};
        const uint8_t number = uint8_t(t->first_card + rng.below(uint32_t(t->last_card - t->first_card + 1)));
        cards.push_back(make_copy(number, t->tier, rng));
    }
    return cards;
}

} // namespace vlm
