// The player's data packets (see player_data.h).
#include "chat/player_data.h"

#include "net/packet.h"

namespace vlm {

std::vector<uint8_t> player_stats_packet(const CharacterInfo& c) {
    PacketWriter p(PACKET_CHARACTER_STATS);
    p.u8(6, c.level).u16(7, c.points).u32(9, c.money).u32(13, c.won).u32(17, c.lost).u32(21, c.drawn);
    return p.finish();
}

std::vector<uint8_t> player_cards_packet(const std::vector<CardCopy>& cards) {
    PacketWriter p(PACKET_PLAYER_CARDS);
    p.u32(6, uint32_t(cards.size())).size(10);
    uint32_t e = 10;
    for (const CardCopy& c : cards) {
        p.u32(e, c.uid).u8(e + 4, c.card_number).u8(e + 5, c.marks).u16(e + 6, c.skill_id);
        p.u16(e + 8, c.progress).u16(e + 10, c.progress_max).u8(e + 12, c.sign);
        p.bytes(e + 13, c.stats.data(), 4).u8(e + 17, c.badge).bytes(e + 18, c.arrows.data(), 8);
        e += PLAYER_CARD_ENTRY;
    }
    return p.finish();
}

std::vector<uint8_t> player_skills_packet(const std::vector<SkillEntry>& skills,
                                          const std::array<uint8_t, 4>& stones) {
    PacketWriter p(PACKET_PLAYER_SKILLS);
    p.u32(6, uint32_t(skills.size())).bytes(10, stones.data(), 4);
    uint32_t e = 14;
    for (const SkillEntry& k : skills) {
        p.u16(e, k.id).u8(e + 2, k.stone_cost).u16(e + 3, k.points).u16(e + 5, k.points_needed);
        p.u8(e + 7, k.active ? 1 : 0).u8(e + 8, k.card_number);
        e += PLAYER_SKILL_ENTRY;
    }
    return p.finish();
}

namespace {

struct ItemRecord {
    uint16_t id;
    uint8_t quantity;
    uint32_t buy, sell;
};

std::vector<uint8_t> item_list(uint16_t id, const std::vector<ItemRecord>& records) {
    PacketWriter p(id);
    p.u32(6, uint32_t(records.size())).size(10);
    uint32_t e = 10;
    for (const ItemRecord& r : records) {
        p.u16(e, r.id).u8(e + 2, r.quantity).u32(e + 3, r.buy).u32(e + 7, r.sell);
        e += PLAYER_ITEM_ENTRY;
    }
    return p.finish();
}

} // namespace

std::vector<uint8_t> player_items_packet(const std::vector<ItemEntry>& items,
                                         const std::vector<ShopEntry>& catalogue) {
    std::vector<ItemRecord> records;
    for (const ItemEntry& i : items) {
        ItemRecord r{i.id, i.quantity, 0, 0};
        for (const ShopEntry& s : catalogue)
            if (s.id == i.id) r.sell = s.sell_price;
        records.push_back(r);
    }
    return item_list(PACKET_PLAYER_ITEMS, records);
}

std::vector<uint8_t> shop_catalogue_packet(const std::vector<ShopEntry>& catalogue) {
    std::vector<ItemRecord> records;
    for (const ShopEntry& s : catalogue)
        records.push_back({s.id, 0, s.buy_price, s.sell_price});
    return item_list(PACKET_SHOP_CATALOGUE, records);
}

std::vector<uint8_t> welcome_packet(const std::string& text) {
    PacketWriter p(PACKET_WELCOME);
    p.u32(6, uint32_t(text.size())).size(10).bytes(10, text.data(), uint32_t(text.size()));
    return p.finish();
}

std::vector<uint8_t> empty_table_list_packet() {
    return PacketWriter(PACKET_TABLE_LIST).u32(6, 0).finish();
}

} // namespace vlm
