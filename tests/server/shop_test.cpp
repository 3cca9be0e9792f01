// The shop's rules: purchases and sales against a real store (the packets each answer sends, and that a
// refusal changes nothing), the seeded card pack draw, and the admin command that gives Orins.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "log.h"
#include "net/packet.h"
#include "server.h"
#include "shop/packs.h"
#include "shop/shop.h"
#include "store/sqlite_store.h"

namespace fs = std::filesystem;
using namespace vlm;

namespace {

// [SECTION] fixture: the demo account's data folder; Aldric holds the starting kit (1500 Orins, ten
// cards, stones 101 x3, 102 x2, 103 x1).

struct ShopRules : ::testing::Test {
    fs::path dir;
    ServerConfig config;
    SqliteStore store;
    int64_t id = 0;
    void SetUp() override {
        log_set_level(LogLevel::Warning);
        std::string pattern = (fs::temp_directory_path() / "vlm_shop_XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
        config.data_dir = (dir / "data").string();
        config.demo_account = "demo";
        config.demo_password = "demo-pass";
        std::string error;
        ASSERT_TRUE(server_open_store(config, store, error)) << error;
        id = store.find_character("Aldric")->id;
    }
    void TearDown() override {
        store.close();
        fs::remove_all(dir);
    }
    // Runs SQL on the database beside the store (the store offers no way to take money or fill a
    // collection by hand).
    void sql(const std::string& text) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "data" / "velmora.db").string().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    uint32_t money() { return store.find_character("Aldric")->money; }
    uint8_t owned(uint16_t item) {
        for (const ItemEntry& i : store.items(id))
            if (i.id == item) return i.quantity;
        return 0;
    }
    // What a refusal must leave untouched.
    struct Snapshot {
        uint32_t money;
        size_t cards;
        std::vector<std::pair<uint16_t, uint8_t>> items;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        Snapshot s{money(), store.cards(id).size(), {}};
        for (const ItemEntry& i : store.items(id))
            s.items.push_back({i.id, i.quantity});
        return s;
    }
};

PacketReader reader(const std::vector<uint8_t>& p) {
    return PacketReader(p.data(), uint32_t(p.size()));
}

std::vector<uint16_t> ids(const Packets& packets) {
    std::vector<uint16_t> out;
    for (const std::vector<uint8_t>& p : packets)
        out.push_back(reader(p).id());
    return out;
}

// [SECTION] buying and selling

TEST_F(ShopRules, CatalogueListsThePacksFirstThenTheItems) {
    std::vector<ShopEntry> c = store.catalogue();
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c[0].id, 315);
    EXPECT_EQ(c[1].id, 316);
    EXPECT_EQ(c[2].id, 317);
    EXPECT_EQ(c[3].id, 101);
    std::vector<ShopPack> packs = store.shop_packs();
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[2].cards, 10);
    EXPECT_EQ(packs[2].least_tier, 3);
}

TEST_F(ShopRules, BuyingAnItemTakesThePriceAndSendsTheDataBeforeTheAnswer) {
    ShopArea shop(store, 7);
    Packets answer = shop.buy("Aldric", 101, 1);
    EXPECT_EQ(ids(answer),
              (std::vector<uint16_t>{PACKET_CHARACTER_STATS, PACKET_PLAYER_ITEMS, PACKET_SHOP_ITEM_BOUGHT}));
    EXPECT_EQ(money(), 1500u - 150u);
    EXPECT_EQ(owned(101), 4);
    EXPECT_EQ(reader(answer[0]).u32(9), 1350u);
    // A new item gets its entry.
    shop.buy("Aldric", 117, 1);
    EXPECT_EQ(owned(117), 1);
    EXPECT_EQ(money(), 350u);
}

TEST_F(ShopRules, BuyingAPackAddsItsCardsAndShowsThem) {
    ShopArea shop(store, 7);
    Packets answer = shop.buy("Aldric", 316, 1);
    ASSERT_EQ(ids(answer), (std::vector<uint16_t>{PACKET_CHARACTER_STATS, PACKET_PLAYER_CARDS,
                                                  PACKET_SHOP_CARDS_OBTAINED, PACKET_SHOP_CARD_BOUGHT}));
    EXPECT_EQ(money(), 800u);
    EXPECT_EQ(owned(316), 0); // a pack never sits in the inventory
    std::vector<CardCopy> cards = store.cards(id);
    ASSERT_EQ(cards.size(), 15u);
    EXPECT_EQ(reader(answer[1]).u32(6), 15u);
    PacketReader obtained = reader(answer[2]);
    ASSERT_EQ(obtained.u8(6), 5);
    EXPECT_EQ(obtained.length(), 7u + 14u * 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        const CardCopy& c = cards[10 + i];
        uint32_t e = 7 + 14 * i;
        EXPECT_EQ(obtained.u8(e), c.card_number);
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(obtained.u8(e + 1 + k), c.stats[k]);
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(obtained.u8(e + 6 + k), c.arrows[k]);
    }
}

TEST_F(ShopRules, RefusalsChangeNothing) {
    sql("INSERT INTO character_items (character_id, item_id, quantity) VALUES (" + std::to_string(id) +
        ", 104, 255)");
    struct Case {
        const char* what;
        bool buying;
        uint16_t id;
        uint8_t quantity;
        uint8_t code;
    } cases[] = {
        {"unknown id", true, 999, 1, SHOP_UNKNOWN},
        {"id 0", true, 0, 1, SHOP_UNKNOWN},
        {"an item the shop does not sell", true, 201, 1, SHOP_UNKNOWN},
        {"too dear", true, 317, 1, SHOP_NO_MONEY},
        {"a quantity of 2", true, 101, 2, SHOP_CANNOT},
        {"255 units held", true, 104, 1, SHOP_CANNOT},
        {"selling an unknown id", false, 999, 1, SHOP_UNKNOWN},
        {"selling a pack", false, 315, 1, SHOP_UNKNOWN},
        {"selling an item the shop does not buy", false, 201, 1, SHOP_UNKNOWN},
        {"selling what is not owned", false, 117, 1, SHOP_NOT_OWNED},
        {"selling a quantity of 0", false, 101, 0, SHOP_CANNOT},
    };
    ShopArea shop(store, 7);
    for (const Case& k : cases) {
        Snapshot before = snapshot();
        Packets answer =
            k.buying ? shop.buy("Aldric", k.id, k.quantity) : shop.sell("Aldric", k.id, k.quantity);
        ASSERT_EQ(answer.size(), 1u) << k.what;
        EXPECT_EQ(reader(answer[0]).id(), k.buying ? PACKET_SHOP_BUY : PACKET_SHOP_SELL) << k.what;
        EXPECT_EQ(reader(answer[0]).u8(6), k.code) << k.what;
        EXPECT_EQ(snapshot(), before) << k.what;
    }
}

TEST_F(ShopRules, AFullCollectionRefusesPacksButNotItems) {
    std::string rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 988) "
                       "INSERT INTO character_cards (character_id, card_number, stats, arrows) SELECT " +
                       std::to_string(id) + ", 1, x'00000000', x'0000000000000000' FROM n";
    sql(rows); // 998 cards: a pack of 3 would pass 1000
    ShopArea shop(store, 7);
    Snapshot before = snapshot();
    Packets refused = shop.buy("Aldric", 315, 1);
    EXPECT_EQ(reader(refused[0]).u8(6), SHOP_CANNOT);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(ids(shop.buy("Aldric", 101, 1)).back(), PACKET_SHOP_ITEM_BOUGHT);
}

TEST_F(ShopRules, SellingPaysTheSellPriceAndTheLastUnitTakesTheEntry) {
    ShopArea shop(store, 7);
    Packets answer = shop.sell("Aldric", 103, 1);
    EXPECT_EQ(ids(answer),
              (std::vector<uint16_t>{PACKET_CHARACTER_STATS, PACKET_PLAYER_ITEMS, PACKET_SHOP_SOLD}));
    EXPECT_EQ(money(), 1575u);
    EXPECT_EQ(owned(103), 0);
    EXPECT_EQ(reader(answer[1]).u32(6), 2u); // 101 and 102 are left
    EXPECT_EQ(reader(shop.sell("Aldric", 103, 1)[0]).u8(6), SHOP_NOT_OWNED);
    shop.sell("Aldric", 101, 1);
    EXPECT_EQ(owned(101), 2);
}

TEST_F(ShopRules, MoneyNeverPassesThirtyTwoBits) {
    sql("UPDATE characters SET money = 4294967250 WHERE id = " + std::to_string(id));
    ShopArea shop(store, 7);
    Snapshot before = snapshot();
    EXPECT_EQ(reader(shop.sell("Aldric", 101, 1)[0]).u8(6), SHOP_CANNOT);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(store.add_money(id, 46), ShopResult::Full);
    EXPECT_EQ(store.add_money(id, 45), ShopResult::Done);
    EXPECT_EQ(money(), 4294967295u);
}

TEST(ShopAllowanceTest, FourAtOnceThenOneEveryQuarterSecond) {
    ShopAllowance a;
    struct Step {
        int64_t at_ms;
        bool taken;
    } steps[] = {
        {1000, true},  {1000, true}, {1000, true},  {1000, true}, {1000, false}, // the burst
        {1249, false}, {1250, true}, {1250, false},                              // one back per 250 ms
        {5000, true},  {5000, true}, {5000, true},  {5000, true}, {5000, false}, // never more than four
        {4000, false}, // a clock going back gives none
    };
    for (const Step& k : steps)
        EXPECT_EQ(a.take(k.at_ms), k.taken) << k.at_ms;
}

// [SECTION] the pack draw

std::vector<CardTier> tiers() {
    return {{1, 1, 30, 60}, {2, 31, 78, 30}, {3, 79, 94, 9}, {4, 95, 100, 1}};
}

TEST(ShopPacks, TheSameSeedGivesTheSameCards) {
    ShopPack pack{316, 5, 0};
    std::vector<CardCopy> a = draw_pack(pack, tiers(), 1234), b = draw_pack(pack, tiers(), 1234);
    ASSERT_EQ(a.size(), 5u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].card_number, b[i].card_number);
        EXPECT_EQ(a[i].stats, b[i].stats);
        EXPECT_EQ(a[i].arrows, b[i].arrows);
    }
    std::vector<CardCopy> c = draw_pack(pack, tiers(), 1235);
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i)
        differs = differs || a[i].card_number != c[i].card_number || a[i].stats != c[i].stats;
    EXPECT_TRUE(differs);
}

TEST(ShopPacks, TiersComeByTheirWeightsAndValuesGrowWithThem) {
    std::vector<int> seen(5, 0);
    ShopPack pack{316, 5, 0};
    for (uint64_t seed = 1; seed <= 2000; ++seed)
        for (const CardCopy& c : draw_pack(pack, tiers(), seed)) {
            uint8_t t = card_tier(tiers(), c.card_number);
            ASSERT_GE(t, 1);
            ++seen[t];
            for (size_t k : {0u, 2u, 3u}) {
                EXPECT_GE(c.stats[k], 2 * t - 1);
                EXPECT_LE(c.stats[k], 2 * t + 3);
            }
            EXPECT_TRUE(c.stats[1] >= 16 && c.stats[1] <= 18);
            int arrows = 0;
            for (uint8_t a : c.arrows)
                arrows += a ? 1 : 0;
            EXPECT_GE(arrows, 1 + t);
            EXPECT_LE(arrows, 3 + t);
        }
    // 10000 cards: 60 %, 30 %, 9 % and 1 %, each within a few points.
    EXPECT_NEAR(seen[1], 6000, 250);
    EXPECT_NEAR(seen[2], 3000, 250);
    EXPECT_NEAR(seen[3], 900, 120);
    EXPECT_NEAR(seen[4], 100, 50);
}

TEST(ShopPacks, ThePromisedTierHoldsForTheLastCard) {
    ShopPack pack{317, 10, 3};
    int legendary = 0;
    for (uint64_t seed = 1; seed <= 500; ++seed) {
        std::vector<CardCopy> cards = draw_pack(pack, tiers(), seed);
        ASSERT_EQ(cards.size(), 10u);
        uint8_t t = card_tier(tiers(), cards.back().card_number);
        EXPECT_GE(t, 3);
        legendary += t == 4 ? 1 : 0;
    }
    EXPECT_NEAR(legendary, 50, 30);
    // No tier keeps the promise, or none can give a card at all.
    EXPECT_EQ(draw_pack(pack, {{1, 1, 30, 1}}, 9).size(), 10u);
    EXPECT_TRUE(draw_pack(pack, {{1, 1, 30, 0}}, 9).empty());
    EXPECT_TRUE(draw_pack(pack, {}, 9).empty());
}

// [SECTION] admin

TEST_F(ShopRules, CharacterGiveCurrencyAddsToTheMoney) {
    struct Case {
        std::vector<std::string> words;
        int status;
        uint32_t money_after;
    } cases[] = {
        {{"character", "give", "aldric", "currency", "500"}, ADMIN_OK, 2000},
        {{"character", "give", "Aldric", "currency", "0"}, ADMIN_FAILED, 2000},
        {{"character", "give", "Aldric", "currency", "-5"}, ADMIN_FAILED, 2000},
        {{"character", "give", "Aldric", "currency", "4294967296"}, ADMIN_FAILED, 2000},
        {{"character", "give", "Aldric", "currency", "4294967295"}, ADMIN_FAILED, 2000}, // would pass
        {{"character", "give", "Nobody", "currency", "5"}, ADMIN_FAILED, 2000},
        {{"character", "give", "Aldric", "gold", "5"}, ADMIN_USAGE, 2000},
        {{"character", "give", "Aldric", "currency"}, ADMIN_USAGE, 2000},
        {{"character", "give", "Aldric", "currency", "5", "6"}, ADMIN_USAGE, 2000},
    };
    for (const Case& k : cases) {
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        EXPECT_EQ(admin_run(config, k.words, stdin, out, err), k.status) << k.words.back();
        EXPECT_EQ(money(), k.money_after) << k.words.back();
        std::fclose(out);
        std::fclose(err);
    }
}

} // namespace
