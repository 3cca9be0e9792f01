// What a finished match does to a character's record, beyond the engine's rewards: statistics, level,
// stones, skill progress and what the end view announces of it. Pure: the match area reads the
// character from the store, calls this, and writes every change of the match in one store call.
//
// Rules:
// - Statistics: a win (1) or a win by forfeit (255) counts won, a draw (2) drawn, a defeat (0) lost;
//   the seat that forfeited counts a defeat and earns nothing else.
// - CP raise the level: level = 1 + CP / PROGRESS_CP_PER_LEVEL (at most PROGRESS_MAX_LEVEL), never
//   lower than before. Each level gained gives one active stone (available and maximum): the
//   "Runolithe bleu +1 !" notice. Leaving the novice level (TABLE_NOVICE_LEVEL, 1) unlocks the card
//   stake: the "Mise de carte débloquée !" notice.
// - Skill points: added to the character's row of the skill up to its points needed; a skill the
//   character has not met yet gets a row (stone cost 1, PROGRESS_SKILL_POINTS needed, the card that
//   taught it). A skill is learned when its points reach the points needed (a row needing 0 is
//   learned from the start and announces nothing).
// - Items: one of each item won.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "match/engine.h"
#include "store/store.h"

namespace vlm {

inline constexpr uint32_t PROGRESS_CP_PER_LEVEL = 100;
inline constexpr uint8_t PROGRESS_MAX_LEVEL = 31;
inline constexpr uint16_t PROGRESS_SKILL_POINTS = 20;
inline constexpr uint8_t PROGRESS_NOVICE_LEVEL = 1;

struct MatchProgress {
    MatchCharacterChange change;
    std::vector<uint16_t> learned; // skills learned in this match
    bool stone = false;            // a level was gained
    bool stake_unlocked = false;   // the novice level was left
};

// `teaching_card`: for each skill of the rewards, the card definition that trained it.
MatchProgress match_progress(const CharacterInfo& character, const std::vector<SkillEntry>& skills,
                             uint8_t result, bool forfeited, const match::Rewards& rewards,
                             const std::map<uint16_t, uint8_t>& teaching_card);

} // namespace vlm
