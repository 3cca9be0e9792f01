// The collection area: the requests of the collection menus.
//
//   PACKET_CARD_DISCARD (card uid)           -> 0 thrown away, 1 five cards or fewer, 2 at a table,
//                                               3 no such copy of this character
//   PACKET_SKILL_SWITCH (skill id, on byte)  -> 0 switched, 1 at a table, 2 refused (not his, not
//                                               learned, too few stones, a passive one switched off)
//   PACKET_ITEM_USE (item id, card uid)      -> 0 the card improved, 1 at a table, 2 the item changes
//                                               nothing on that card (and is kept), 3 not his item,
//                                               not his card, or not an item used on cards
//
// Decisions (what players can count on):
// - Who and what: the character is the session's; the copy, the item and the skill must be that
//   character's in the store at the moment of the request. A forged id changes nothing.
// - "In a game": seated at a game table (from the room to the end of a match), so that a card chosen
//   for a match cannot go meanwhile.
// - Each change is one store transaction; then the changed player data is sent again (statistics,
//   cards, skills, items: 0x2010, 0x2100, 0x2200, 0x2300) BEFORE the answer, since the client redraws
//   its menus when the answer arrives. A refusal sends the answer alone.
// - The rules (item effects, stones) are pure functions in rules.h, written down in RULES.md.
// - Floods: COLLECTION_BURST requests at once, then one per COLLECTION_REFILL_MS; past that a request
//   is refused (3, or 2 for a skill) without looking at it, and logged.
// - Before the character is chosen these packets end the connection (out of order).
#pragma once

#include <cstdint>
#include <map>
#include <random>

#include "net/packet_table.h"
#include "net/transport.h"
#include "store/store.h"

namespace vlm {

inline constexpr int COLLECTION_BURST = 8;
inline constexpr int64_t COLLECTION_REFILL_MS = 250;

class CollectionArea {
  public:
    explicit CollectionArea(Store& store);
    void install(Transport& transport, PacketTable& table);

  private:
    using Handler = void (CollectionArea::*)(Transport&, Session&, const PacketReader&);
    void on_discard(Transport& t, Session& s, const PacketReader& p);
    void on_skill(Transport& t, Session& s, const PacketReader& p);
    void on_item(Transport& t, Session& s, const PacketReader& p);
    // Playing and within the flood budget; otherwise the request is answered (drop or refusal) and false.
    bool admit(Transport& t, Session& s, const PacketReader& p);
    // The changed data (statistics, cards, skills, items), then the answer.
    void resend_then_answer(Transport& t, Session& s, uint16_t id, uint8_t result);
    void answer(Transport& t, Session& s, uint16_t id, uint8_t result);

    struct Budget {
        double tokens = COLLECTION_BURST;
        int64_t refilled_ms = 0;
    };
    Store& store_;
    std::map<uint64_t, Budget> budgets_; // by connection id
    std::mt19937 roll_;
};

} // namespace vlm
