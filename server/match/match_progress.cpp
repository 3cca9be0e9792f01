// A finished match on a character's record (see match_progress.h).
#include "match/match_progress.h"

#include <algorithm>

namespace vlm {

MatchProgress match_progress(const CharacterInfo& c, const std::vector<SkillEntry>& skills, uint8_t result,
                             bool forfeited, const match::Rewards& r,
                             const std::map<uint16_t, uint8_t>& teaching_card) {
    MatchProgress p;
    MatchCharacterChange& ch = p.change;
    ch.character_id = c.id;
    if (forfeited || result == match::RESULT_DEFEAT)
        ch.lost = 1;
    else if (result == match::RESULT_DRAW)
        ch.drawn = 1;
    else
        ch.won = 1;
    if (forfeited) return p;
    ch.money = r.money;
    ch.points = r.cp;
    ch.items = r.items;
    const uint32_t cp = uint32_t(c.points) + r.cp;
    const uint8_t level = uint8_t(std::min<uint32_t>(PROGRESS_MAX_LEVEL, 1 + cp / PROGRESS_CP_PER_LEVEL));
    if (level > c.level) {
        ch.level = level;
        ch.active_stones = uint8_t(level - c.level);
        p.stone = true;
        p.stake_unlocked = c.level <= PROGRESS_NOVICE_LEVEL;
    }
    for (const auto& points : r.skill_points) {
        const uint16_t id = points.first, gain = points.second;
        auto it = std::find_if(skills.begin(), skills.end(), [&](const SkillEntry& k) { return k.id == id; });
        SkillEntry k;
        if (it != skills.end()) {
            k = *it;
            if (k.points >= k.points_needed) continue; // learned already
        } else {
            k.id = id;
            k.stone_cost = 1;
            k.points_needed = PROGRESS_SKILL_POINTS;
            auto card = teaching_card.find(id);
            k.card_number = card == teaching_card.end() ? 0 : card->second;
        }
        k.points = uint16_t(std::min<uint32_t>(k.points_needed, uint32_t(k.points) + gain));
        if (k.points == k.points_needed) p.learned.push_back(id);
        ch.skills.push_back(k);
    }
    return p;
}

} // namespace vlm
