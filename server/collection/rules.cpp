// The collection's rules (see rules.h and RULES.md).
#include "collection/rules.h"

#include <algorithm>

namespace vlm {

namespace {

enum : uint16_t {
    ITEM_STONE_FIRST = 101, // 101-104 +1 to glyph 1-4, 105-108 +2
    ITEM_ARROW_FIRST = 109, // 109-116: the arrow 0 (top) to 7, clockwise
    ITEM_ELIXIR = 117,
    ITEM_OBLIVION = 118,
    ITEM_SCROLL = 119,
    ITEM_GREAT_SCROLL = 120,
    ITEM_BADGE_FIRST = 121, // 121-123: badges 1 to 3
    ITEM_STAR_DUST = 130,
    ITEM_CARD_FIRST = 101,
    ITEM_CARD_LAST = 130,
};

// The numeric glyphs of the statistics line: attack, physical and magical defence.
constexpr size_t VALUE_GLYPHS[3] = {0, 2, 3};

bool raise_value(uint8_t& glyph, int by) {
    if (glyph >= CARD_VALUE_MAX) return false;
    glyph = uint8_t(std::min<int>(CARD_VALUE_MAX, glyph + by));
    return true;
}

// The kind glyph "rises" to mixed, which battles with the better of both kinds of attack.
bool raise_kind(uint8_t& glyph) {
    if (glyph != CARD_KIND_PHYSICAL && glyph != CARD_KIND_MAGICAL) return false;
    glyph = CARD_KIND_MIXED;
    return true;
}

bool raise_glyph(CardCopy& card, size_t glyph, int by) {
    return glyph == 1 ? raise_kind(card.stats[1]) : raise_value(card.stats[glyph], by);
}

bool add_progress(CardCopy& card, uint16_t points) {
    if (card.progress_max == 0 || card.progress >= card.progress_max) return false;
    card.progress = uint16_t(std::min<int>(card.progress_max, card.progress + points));
    return true;
}

} // namespace

bool item_exists(uint16_t item_id) {
    return (item_id >= 101 && item_id <= 130) || (item_id >= 201 && item_id <= 230) ||
           (item_id >= 301 && item_id <= 317);
}

bool item_usable_on_card(uint16_t item_id) {
    return item_id >= ITEM_CARD_FIRST && item_id <= ITEM_CARD_LAST;
}

bool item_apply(uint16_t item_id, CardCopy& card, uint32_t roll) {
    if (item_id >= ITEM_STONE_FIRST && item_id < ITEM_STONE_FIRST + 8) {
        const size_t glyph = size_t(item_id - ITEM_STONE_FIRST) % 4;
        return raise_glyph(card, glyph, item_id < ITEM_STONE_FIRST + 4 ? 1 : 2);
    }
    if (item_id >= ITEM_ARROW_FIRST && item_id < ITEM_ARROW_FIRST + 8) {
        uint8_t& arrow = card.arrows[size_t(item_id - ITEM_ARROW_FIRST)];
        if (arrow) return false;
        arrow = 1;
        return true;
    }
    if (item_id >= ITEM_BADGE_FIRST && item_id < ITEM_BADGE_FIRST + 3) {
        const uint8_t badge = uint8_t(item_id - ITEM_BADGE_FIRST + 1);
        if (card.badge >= badge) return false;
        card.badge = badge;
        return true;
    }
    switch (item_id) {
    case ITEM_ELIXIR: {
        bool changed = false;
        for (size_t g : VALUE_GLYPHS)
            changed = raise_value(card.stats[g], 1) || changed;
        return changed;
    }
    case ITEM_OBLIVION:
        if (card.skill_id == 0) return false;
        card.skill_id = 0;
        card.progress = 0;
        return true;
    case ITEM_SCROLL:
        return add_progress(card, 10);
    case ITEM_GREAT_SCROLL:
        return add_progress(card, 50);
    case ITEM_STAR_DUST: {
        // One of the values that can still rise, chosen by the roll.
        size_t open[3], n = 0;
        for (size_t g : VALUE_GLYPHS)
            if (card.stats[g] < CARD_VALUE_MAX) open[n++] = g;
        return n > 0 && raise_value(card.stats[open[roll % n]], 1);
    }
    default:
        // 124-129 act on what a copy does not hold (runes, wear, bonds, charges, its first values).
        return false;
    }
}

bool skill_passive(uint16_t skill_id) {
    return skill_id < 1000;
}

SkillSwitch skill_switch(SkillEntry& skill, bool on, std::array<uint8_t, 4>& stones) {
    const bool passive = skill_passive(skill.id);
    uint8_t& available = stones[passive ? 0 : 2];
    const uint8_t maximum = stones[passive ? 1 : 3];
    if (on) {
        const bool learned = skill.points >= skill.points_needed;
        if (skill.active || !learned || skill.stone_cost > available) return SkillSwitch::Refused;
        available = uint8_t(available - skill.stone_cost);
        skill.active = true;
        return SkillSwitch::Done;
    }
    if (!skill.active || passive) return SkillSwitch::Refused;
    available = uint8_t(std::min<int>(maximum, available + skill.stone_cost));
    skill.active = false;
    return SkillSwitch::Done;
}

} // namespace vlm
