// The collection area (see collection.h).
#include "collection/collection.h"

#include <algorithm>
#include <optional>

#include "chat/player_data.h"
#include "collection/rules.h"
#include "log.h"
#include "net/packet.h"

namespace vlm {

namespace {

enum : uint8_t {
    DISCARD_DONE = 0,
    DISCARD_TOO_FEW = 1,
    DISCARD_AT_TABLE = 2,
    DISCARD_REFUSED = 3,
    SKILL_DONE = 0,
    SKILL_AT_TABLE = 1,
    SKILL_REFUSED = 2,
    ITEM_DONE = 0,
    ITEM_AT_TABLE = 1,
    ITEM_NO_EFFECT = 2,
    ITEM_REFUSED = 3,
};

std::string who(const Session& s) {
    return "client " + std::to_string(s.connection.id) + " (\"" + log_sanitize(s.account.character_name) +
           "\")";
}

} // namespace

CollectionArea::CollectionArea(Store& store) : store_(store), roll_(std::random_device{}()) {}

void CollectionArea::install(Transport& transport, PacketTable& table) {
    const std::pair<uint16_t, Handler> handlers[] = {
        {PACKET_CARD_DISCARD, &CollectionArea::on_discard},
        {PACKET_SKILL_SWITCH, &CollectionArea::on_skill},
        {PACKET_ITEM_USE, &CollectionArea::on_item},
    };
    for (const auto& entry : handlers) {
        Handler handler = entry.second;
        table.set(entry.first, [this, handler](Transport& t, Session& s, const PacketReader& p) {
            if (admit(t, s, p)) (this->*handler)(t, s, p);
        });
    }
    transport.add_disconnect_handler([this](Transport&, Session& s) { budgets_.erase(s.connection.id); });
}

bool CollectionArea::admit(Transport& t, Session& s, const PacketReader& p) {
    if (s.account.stage != LoginStage::Playing) {
        const s_wire_packet* w = wire_packet_find(p.id());
        t.drop(s, std::string("out of order: ") + (w ? w->name : "?"));
        return false;
    }
    auto [it, fresh] = budgets_.try_emplace(s.connection.id);
    Budget& b = it->second;
    const int64_t now = t.now();
    if (fresh) b.refilled_ms = now;
    b.tokens = std::min<double>(COLLECTION_BURST,
                                b.tokens + double(now - b.refilled_ms) / double(COLLECTION_REFILL_MS));
    b.refilled_ms = now;
    if (b.tokens < 1) {
        log_warning("collection", who(s) + ": request refused (flood)");
        // Answered all the same, so that the player's progress box closes.
        answer(t, s, p.id(), p.id() == PACKET_SKILL_SWITCH ? SKILL_REFUSED : DISCARD_REFUSED);
        return false;
    }
    b.tokens -= 1;
    return true;
}

void CollectionArea::answer(Transport& t, Session& s, uint16_t id, uint8_t result) {
    t.send(s, PacketWriter(id).u8(6, result).finish());
}

void CollectionArea::resend_then_answer(Transport& t, Session& s, uint16_t id, uint8_t result) {
    const int64_t character = s.account.character_id;
    for (const CharacterInfo& c : store_.characters(s.account.account_id)) {
        if (c.id != character) continue;
        t.send(s, player_stats_packet(c));
        t.send(s, player_cards_packet(store_.cards(character)));
        t.send(s, player_skills_packet(store_.skills(character), c.stones));
        t.send(s, player_items_packet(store_.items(character), store_.catalogue()));
    }
    answer(t, s, id, result);
}

void CollectionArea::on_discard(Transport& t, Session& s, const PacketReader& p) {
    const uint32_t uid = p.u32(6);
    if (s.table.seated) return answer(t, s, PACKET_CARD_DISCARD, DISCARD_AT_TABLE);
    switch (store_.discard_card(s.account.character_id, uid, COLLECTION_MIN_CARDS)) {
    case CollectionResult::Done:
        log_info("collection", who(s) + " threw card copy " + std::to_string(uid) + " away");
        return resend_then_answer(t, s, PACKET_CARD_DISCARD, DISCARD_DONE);
    case CollectionResult::TooFew:
        return answer(t, s, PACKET_CARD_DISCARD, DISCARD_TOO_FEW);
    case CollectionResult::Failed:
        log_warning("collection", who(s) + ": the store refused a discard");
        return answer(t, s, PACKET_CARD_DISCARD, DISCARD_REFUSED);
    default:
        return answer(t, s, PACKET_CARD_DISCARD, DISCARD_REFUSED);
    }
}

void CollectionArea::on_skill(Transport& t, Session& s, const PacketReader& p) {
    const uint16_t id = p.u16(6);
    const bool on = p.u8(8) != 0;
    if (s.table.seated) return answer(t, s, PACKET_SKILL_SWITCH, SKILL_AT_TABLE);
    const int64_t character = s.account.character_id;
    std::optional<CharacterInfo> c;
    for (const CharacterInfo& each : store_.characters(s.account.account_id))
        if (each.id == character) c = each;
    std::optional<SkillEntry> skill;
    for (const SkillEntry& k : store_.skills(character))
        if (k.id == id) skill = k;
    if (!c || !skill) return answer(t, s, PACKET_SKILL_SWITCH, SKILL_REFUSED);
    std::array<uint8_t, 4> stones = c->stones;
    if (skill_switch(*skill, on, stones) != SkillSwitch::Done)
        return answer(t, s, PACKET_SKILL_SWITCH, SKILL_REFUSED);
    if (store_.switch_skill(character, id, skill->active, stones) != CollectionResult::Done) {
        log_warning("collection", who(s) + ": the store refused a skill switch");
        return answer(t, s, PACKET_SKILL_SWITCH, SKILL_REFUSED);
    }
    log_info("collection", who(s) + " switched skill " + std::to_string(id) + (on ? " on" : " off"));
    resend_then_answer(t, s, PACKET_SKILL_SWITCH, SKILL_DONE);
}

void CollectionArea::on_item(Transport& t, Session& s, const PacketReader& p) {
    const uint16_t item = p.u16(6);
    const uint32_t uid = p.u32(8);
    if (s.table.seated) return answer(t, s, PACKET_ITEM_USE, ITEM_AT_TABLE);
    const int64_t character = s.account.character_id;
    bool held = false;
    for (const ItemEntry& i : store_.items(character))
        held = held || (i.id == item && i.quantity > 0);
    std::optional<CardCopy> card;
    for (const CardCopy& c : store_.cards(character))
        if (c.uid == uid) card = c;
    if (!held || !card || !item_usable_on_card(item)) return answer(t, s, PACKET_ITEM_USE, ITEM_REFUSED);
    if (!item_apply(item, *card, uint32_t(roll_()))) return answer(t, s, PACKET_ITEM_USE, ITEM_NO_EFFECT);
    if (store_.use_item(character, item, *card) != CollectionResult::Done) {
        log_warning("collection", who(s) + ": the store refused an item use");
        return answer(t, s, PACKET_ITEM_USE, ITEM_REFUSED);
    }
    log_info("collection",
             who(s) + " used item " + std::to_string(item) + " on card copy " + std::to_string(uid));
    resend_then_answer(t, s, PACKET_ITEM_USE, ITEM_DONE);
}

} // namespace vlm
