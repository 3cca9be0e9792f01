// The shop area (see shop.h).
#include "shop/shop.h"

#include <sodium.h>

#include <algorithm>

#include "chat/player_data.h"
#include "log.h"
#include "match/engine.h"
#include "net/packet.h"
#include "shop/packs.h"

namespace vlm {

namespace {

constexpr uint32_t OBTAINED_ENTRY = 14;

std::vector<uint8_t> refusal(uint16_t id, uint8_t code) {
    return PacketWriter(id).u8(6, code).finish();
}

uint8_t refusal_code(ShopResult r, bool buying) {
    switch (r) {
    case ShopResult::Unknown:
        return SHOP_UNKNOWN;
    case ShopResult::NoMoney:
        return buying ? SHOP_NO_MONEY : SHOP_CANNOT;
    case ShopResult::NotOwned:
        return buying ? SHOP_CANNOT : SHOP_NOT_OWNED;
    case ShopResult::Full:
        return SHOP_CANNOT;
    case ShopResult::Done:
    case ShopResult::Failed:
        break;
    }
    return SHOP_FAILED;
}

// The cards a pack gave, as the client presents them.
std::vector<uint8_t> obtained_packet(const std::vector<CardCopy>& cards) {
    PacketWriter p(PACKET_SHOP_CARDS_OBTAINED);
    p.u8(6, uint8_t(cards.size())).size(7);
    uint32_t e = 7;
    for (const CardCopy& c : cards) {
        p.u8(e, c.card_number).bytes(e + 1, c.stats.data(), 4).u8(e + 5, c.badge);
        p.bytes(e + 6, c.arrows.data(), 8);
        e += OBTAINED_ENTRY;
    }
    return p.finish();
}

// The areas are made before the store opens (and starts libsodium): this start is the shop's own.
uint64_t system_seed() {
    uint64_t seed = 0;
    if (sodium_init() < 0) return 0x5EED5EED5EED5EEDull; // no system randomness: still a working seed
    while (seed == 0)
        randombytes_buf(&seed, sizeof seed);
    return seed;
}

} // namespace

bool ShopAllowance::take(int64_t now_ms) {
    if (refilled_ms >= 0 && now_ms > refilled_ms)
        credit_ms = std::min(SHOP_BURST * SHOP_REFILL_MS, credit_ms + (now_ms - refilled_ms));
    refilled_ms = now_ms;
    if (credit_ms < SHOP_REFILL_MS) return false;
    credit_ms -= SHOP_REFILL_MS;
    return true;
}

ShopArea::ShopArea(Store& store, uint64_t seed) : store_(store), seed_(seed ? seed : system_seed()) {}

void ShopArea::install(Transport& transport, PacketTable& table) {
    auto handler = [this](Transport& t, Session& s, const PacketReader& p) { on_request(t, s, p); };
    table.set(PACKET_SHOP_BUY, handler);
    table.set(PACKET_SHOP_SELL, handler);
    transport.add_disconnect_handler([this](Transport&, Session& s) { allowances_.erase(s.connection.id); });
}

void ShopArea::on_request(Transport& t, Session& s, const PacketReader& p) {
    if (s.account.stage != LoginStage::Playing) {
        const s_wire_packet* w = wire_packet_find(p.id());
        t.drop(s, std::string("out of order: ") + (w ? w->name : "?"));
        return;
    }
    if (!allowances_[s.connection.id].take(t.now())) {
        t.send(s, refusal(p.id(), SHOP_CANNOT));
        return;
    }
    const Packets answer = p.id() == PACKET_SHOP_BUY ? buy(s.account.character_name, p.u16(6), p.u8(8))
                                                     : sell(s.account.character_name, p.u16(6), p.u8(8));
    for (const std::vector<uint8_t>& packet : answer)
        t.send(s, packet);
}

Packets ShopArea::buy(const std::string& name, uint16_t id, uint8_t quantity) {
    if (quantity != 1) return {refusal(PACKET_SHOP_BUY, SHOP_CANNOT)};
    std::optional<CharacterInfo> c = store_.find_character(name);
    if (!c) return {refusal(PACKET_SHOP_BUY, SHOP_FAILED)};
    std::vector<CardCopy> cards;
    for (const ShopPack& pack : store_.shop_packs()) {
        if (pack.id != id) continue;
        match::Rng rng{seed_};
        const uint64_t seed = rng.next();
        seed_ = seed;
        cards = draw_pack(pack, store_.card_tiers(), seed);
        if (cards.empty()) return {refusal(PACKET_SHOP_BUY, SHOP_FAILED)};
    }
    const ShopResult r = store_.shop_buy(c->id, id, cards);
    if (r != ShopResult::Done) return {refusal(PACKET_SHOP_BUY, refusal_code(r, true))};
    c = store_.find_character(name);
    if (!c) return {refusal(PACKET_SHOP_BUY, SHOP_FAILED)};
    log_info("shop", "\"" + log_sanitize(name) + "\" bought " + std::to_string(id));
    if (cards.empty())
        return {player_stats_packet(*c), player_items_packet(store_.items(c->id), store_.catalogue()),
                PacketWriter(PACKET_SHOP_ITEM_BOUGHT).finish()};
    return {player_stats_packet(*c), player_cards_packet(store_.cards(c->id)), obtained_packet(cards),
            PacketWriter(PACKET_SHOP_CARD_BOUGHT).finish()};
}

Packets ShopArea::sell(const std::string& name, uint16_t id, uint8_t quantity) {
    if (quantity != 1) return {refusal(PACKET_SHOP_SELL, SHOP_CANNOT)};
    std::optional<CharacterInfo> c = store_.find_character(name);
    if (!c) return {refusal(PACKET_SHOP_SELL, SHOP_FAILED)};
    const ShopResult r = store_.shop_sell(c->id, id);
    if (r != ShopResult::Done) return {refusal(PACKET_SHOP_SELL, refusal_code(r, false))};
    c = store_.find_character(name);
    if (!c) return {refusal(PACKET_SHOP_SELL, SHOP_FAILED)};
    log_info("shop", "\"" + log_sanitize(name) + "\" sold " + std::to_string(id));
    return {player_stats_packet(*c), player_items_packet(store_.items(c->id), store_.catalogue()),
            PacketWriter(PACKET_SHOP_SOLD).finish()};
}

} // namespace vlm
