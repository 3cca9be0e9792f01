// The shop view against a real VLMServer: an item bought, a card pack bought with its cards presented and
// stored, sales, and each refusal with its words (not enough Orins, nothing left to sell, a forged id, a
// code the client does not word), the store unchanged by each; the buying panel and a pack's presentation
// as golden pictures. The demo character Aldric starts with 1500 Orins, ten cards and the stones 101 x3,
// 102 x2 and 103 x1; the catalogue lists the three packs (450, 700, 1800) before the items.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "client/harness/harness.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_shop.h"
#include "client/scenes/scene_main_shop_panel.h"
#include "main_session.h"
#include "net/packet.h"

namespace {

constexpr const char* BUY_PROMPT = "Que voulez-vous acheter ?";
constexpr const char* SELL_PROMPT = "Que voulez-vous vendre ?";

SDL_Event wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    return e;
}

class ShopTest : public MainSessionTest {
  protected:
    // The packs draw from a seed of the test's, so that the presentation's picture stays the same.
    void SetUp() override {
        start_server();
        server_->shop().set_seed(20270101);
        enter_main();
    }
    // The shop view shown, with the given panel open.
    void open(uint8_t panel) {
        if (main_current_view() != MAIN_VIEW_SHOP) {
            main_switch_view(MAIN_VIEW_SHOP);
            ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_SHOP; }));
            harness_step(20);
        }
        int32_t x, y;
        shop_menu_point(panel == SHOP_PANEL_BUY ? 0 : 1, x, y);
        harness_click(x, y);
        ASSERT_TRUE(main_step_until([panel] { return shop_current_panel() == panel; }));
        harness_step(20);
        harness_mouse_move(630, 470);
        harness_step(2);
    }
    // Points at row r, chooses it and answers the question (accept or refuse); keeps the question's text.
    void choose(uint8_t panel, int32_t row, bool accept = true) {
        int32_t x, y;
        shop_row_point(row, x, y);
        harness_mouse_move(x, y);
        harness_step(2);
        harness_click(x, y);
        harness_step(2);
        ASSERT_TRUE(main_step_until([&] { return shop_box_button_point(panel, !accept, x, y); }));
        question_ = shop_box_text(panel);
        harness_click(x, y);
        // Out of the list, so that no row takes the selection when the box goes.
        harness_mouse_move(630, 470);
        harness_step(2);
    }
    // Chooses row r, accepts, and waits for the answer.
    void transact(uint8_t panel, int32_t row) {
        choose(panel, row);
        ASSERT_TRUE(main_step_until([panel] { return shop_panel_state(panel) == SHOP_STATE_PLAYING; }))
            << "no answer";
    }
    // Chooses row r, accepts, and checks the refusal: its words on the prompt line with the error sound, or,
    // for a code the client does not word, the prompt unchanged and no sound; then the prompt comes back.
    void expect_refusal(uint8_t panel, int32_t row, const std::string& words) {
        const std::string prompt = panel == SHOP_PANEL_BUY ? BUY_PROMPT : SELL_PROMPT;
        size_t mark = shop_sounds().size();
        transact(panel, row);
        harness_step(2);
        EXPECT_EQ(shop_prompt(panel), words.empty() ? prompt : words);
        EXPECT_EQ(sounds_since(mark, 4), words.empty() ? 0u : 1u);
        harness_step(60);
        EXPECT_EQ(shop_panel_state(panel), SHOP_STATE_PLAYING) << "the prompt comes back after 3 s";
        wait_prompt(panel);
        EXPECT_EQ(shop_prompt(panel), prompt);
    }
    // Waits until the presentation has turned its n cards face up (the last one's name under it), then
    // checks them: card i stands at first_x + 105 i and shows the i-th of the collection's last n cards.
    void expect_presented(int32_t n, int32_t first_x) {
        const size_t total = pinfos_cards.size();
        ASSERT_GE(total, size_t(n));
        const std::string last =
            "Carte obtenue : " + card_definitions[pinfos_cards[total - 1].card_number].name;
        ASSERT_TRUE(main_step_until([&] { return shop_card_box_text() == last; }, 600));
        harness_step(10);
        int32_t xs[SHOP_CARDS];
        uint8_t shown[SHOP_CARDS];
        ASSERT_EQ(shop_presented_cards(xs, shown), n);
        for (int32_t i = 0; i < n; i++) {
            EXPECT_EQ(xs[i], first_x + 105 * i) << i;
            EXPECT_EQ(shown[i], pinfos_cards[total - size_t(n - i)].card_number) << i;
        }
    }
    void wait_prompt(uint8_t panel) {
        ASSERT_TRUE(main_step_until([panel] { return shop_panel_state(panel) == SHOP_STATE_OPEN; }, 600));
    }
    // Aldric as the store holds him.
    struct Holdings {
        uint32_t money = 0;
        size_t cards = 0;
        std::vector<std::pair<uint16_t, uint8_t>> items;
        bool operator==(const Holdings&) const = default;
    };
    Holdings holdings() {
        Holdings h;
        with_store([&](vlm::SqliteStore& store) {
            std::optional<vlm::CharacterInfo> c = store.find_character("Aldric");
            ASSERT_TRUE(c);
            h.money = c->money;
            h.cards = store.cards(c->id).size();
            for (const vlm::ItemEntry& i : store.items(c->id))
                h.items.push_back({i.id, i.quantity});
        });
        return h;
    }
    size_t sounds_since(size_t mark, int32_t effect) {
        size_t n = 0;
        const std::vector<int32_t>& s = shop_sounds();
        for (size_t i = mark; i < s.size(); i++)
            n += s[i] == effect ? 1 : 0;
        return n;
    }
    std::string question_;
    bool matches(const char* golden) {
        std::string why;
        bool ok = harness_matches_golden(harness_read_frame(), std::string(VLM_TEST_GOLDEN_DIR "/") + golden,
                                         8, why, 60);
        EXPECT_TRUE(ok) << why;
        return ok;
    }
};

TEST_F(ShopTest, BuyingPanelListsTheCatalogueWithWhatCanBeAfforded) {
    open(SHOP_PANEL_BUY);
    std::vector<bool> available;
    std::vector<std::string> rows = shop_rows(SHOP_PANEL_BUY, &available);
    ASSERT_EQ(rows.size(), 15u); // 20 entries: the list scrolls
    EXPECT_EQ(rows[0], "Sachet de 3 Cartes");
    EXPECT_EQ(rows[3], "Pierre de Force");
    EXPECT_TRUE(available[1]);
    EXPECT_FALSE(available[2]) << "1800 Orins is more than 1500";
    EXPECT_EQ(shop_prompt(SHOP_PANEL_BUY), BUY_PROMPT);
    EXPECT_EQ(shop_money_text(SHOP_PANEL_BUY), "1500");
    EXPECT_TRUE(matches("shop_buy.png"));
    // The wheel over the list brings the last five entries in, and back; the selected row shows its new
    // entry's count.
    harness_mouse_move(120, 40);
    harness_step(2);
    harness_push(wheel(-7));
    harness_step(2);
    rows = shop_rows(SHOP_PANEL_BUY);
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0], item_definitions[item_index(103)].name);
    EXPECT_EQ(rows[14], item_definitions[item_index(117)].name);
    EXPECT_EQ(shop_owned_text(SHOP_PANEL_BUY), "1"); // row 1 is the stone 103 now
    harness_push(wheel(9));
    harness_step(2);
    EXPECT_EQ(shop_rows(SHOP_PANEL_BUY)[0], "Sachet de 3 Cartes");
    harness_mouse_move(630, 470);
    harness_step(2);
    // Choosing "Acheter" again changes nothing; the question's second button closes it with sound 3.
    int32_t x, y;
    shop_menu_point(0, x, y);
    harness_click(x, y);
    harness_step(4);
    EXPECT_EQ(shop_current_panel(), SHOP_PANEL_BUY);
    choose(SHOP_PANEL_BUY, 4, false);
    EXPECT_EQ(question_, "\xCAtes vous s\xFBr de vouloir acheter \x03Pierre de Force\x01 ?");
    EXPECT_EQ(shop_sounds().back(), 3);
    EXPECT_EQ(shop_panel_state(SHOP_PANEL_BUY), SHOP_STATE_OPEN);
    EXPECT_EQ(shop_box_text(SHOP_PANEL_BUY), "");
}

TEST_F(ShopTest, BuyingAnItemUpdatesMoneyAvailabilityAndTheSellingList) {
    open(SHOP_PANEL_BUY);
    size_t mark = shop_sounds().size();
    transact(SHOP_PANEL_BUY, 4); // Pierre de Force, 150
    EXPECT_EQ(shop_prompt(SHOP_PANEL_BUY), "Achat effectu\xE9 !");
    EXPECT_EQ(sounds_since(mark, 14), 1u);
    EXPECT_EQ(shop_money_text(SHOP_PANEL_BUY), "1350");
    EXPECT_EQ(shop_owned_text(SHOP_PANEL_BUY), "4");
    EXPECT_EQ(pinfos_item_count(101), 4);
    wait_prompt(SHOP_PANEL_BUY);
    EXPECT_EQ(shop_prompt(SHOP_PANEL_BUY), BUY_PROMPT);
    Holdings h = holdings();
    EXPECT_EQ(h.money, 1350u);
    EXPECT_EQ(h.items[0], (std::pair<uint16_t, uint8_t>{101, 4}));

    // Two big stones at 400 leave 550: the 700 pack and the 600 arrows turn unavailable, the 450 pack and
    // the 400 stones stay available.
    transact(SHOP_PANEL_BUY, 8);
    wait_prompt(SHOP_PANEL_BUY);
    transact(SHOP_PANEL_BUY, 9);
    wait_prompt(SHOP_PANEL_BUY);
    std::vector<bool> available;
    shop_rows(SHOP_PANEL_BUY, &available);
    EXPECT_EQ(shop_money_text(SHOP_PANEL_BUY), "550");
    EXPECT_TRUE(available[0]);
    EXPECT_FALSE(available[1]);
    EXPECT_TRUE(available[7]);
    EXPECT_FALSE(available[11]);

    // The stones bought (105, 106) are now for sale.
    open(SHOP_PANEL_SELL);
    std::vector<std::string> selling = shop_rows(SHOP_PANEL_SELL);
    ASSERT_EQ(selling.size(), 5u);
    EXPECT_EQ(selling[3], item_definitions[item_index(105)].name);
}

TEST_F(ShopTest, APackIsPresentedCardByCardAndStored) {
    open(SHOP_PANEL_BUY);
    size_t mark = shop_sounds().size();
    transact(SHOP_PANEL_BUY, 1); // Sachet de 3 Cartes, 450
    // The collection came before the answer.
    ASSERT_EQ(pinfos_cards.size(), 13u);
    // All three turned face up, the name of the last under it.
    expect_presented(3, 173);
    EXPECT_EQ(sounds_since(mark, 15), 3u);
    EXPECT_EQ(sounds_since(mark, 11), 3u);
    EXPECT_TRUE(matches("shop_pack.png"));
    // The cards leave, the veil lifts, input comes back, the prompt returns.
    wait_prompt(SHOP_PANEL_BUY);
    EXPECT_EQ(shop_presented_cards(nullptr, nullptr), 0);
    EXPECT_EQ(sounds_since(mark, 11), 6u);
    EXPECT_EQ(shop_prompt(SHOP_PANEL_BUY), BUY_PROMPT);
    Holdings h = holdings();
    EXPECT_EQ(h.money, 1050u);
    EXPECT_EQ(h.cards, 13u);
    // The panel answers the pointer again.
    choose(SHOP_PANEL_BUY, 4, false);
    EXPECT_EQ(shop_sounds().back(), 3);

    // A second presentation, of five cards: they stop at 68, 173, 278, 383 and 488.
    transact(SHOP_PANEL_BUY, 2); // Paquet de 5 Cartes, 700
    ASSERT_EQ(pinfos_cards.size(), 18u);
    expect_presented(5, 68);
    wait_prompt(SHOP_PANEL_BUY);
    EXPECT_EQ(holdings().money, 350u);
}

TEST_F(ShopTest, SellingPaysAndTheLastUnitStaysListedUnavailable) {
    open(SHOP_PANEL_SELL);
    std::vector<std::string> rows = shop_rows(SHOP_PANEL_SELL);
    ASSERT_EQ(rows.size(), 3u); // 101, 102, 103
    transact(SHOP_PANEL_SELL, 1);
    EXPECT_EQ(question_, "\xCAtes vous s\xFBr de vouloir vendre \x03Pierre de Force\x01 ?");
    EXPECT_EQ(shop_prompt(SHOP_PANEL_SELL), "Vente effectu\xE9\x65 !");
    EXPECT_EQ(shop_money_text(SHOP_PANEL_SELL), "1575");
    EXPECT_EQ(shop_owned_text(SHOP_PANEL_SELL), "2");
    wait_prompt(SHOP_PANEL_SELL);
    EXPECT_EQ(shop_prompt(SHOP_PANEL_SELL), SELL_PROMPT);

    // The only 103: sold, still listed but unavailable; selling it again is refused with its words.
    transact(SHOP_PANEL_SELL, 3);
    wait_prompt(SHOP_PANEL_SELL);
    std::vector<bool> available;
    rows = shop_rows(SHOP_PANEL_SELL, &available);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(available[2]);
    Holdings before = holdings();
    EXPECT_EQ(before.money, 1650u);
    expect_refusal(SHOP_PANEL_SELL, 3, "Vous n'avez plus d'exemplaire de cet objet !");
    EXPECT_EQ(holdings(), before);
}

TEST_F(ShopTest, RefusalsAreWordedAndChangeNothing) {
    open(SHOP_PANEL_BUY);
    Holdings before = holdings();
    // Not enough Orins for the box of ten.
    expect_refusal(SHOP_PANEL_BUY, 3, "Vous n'avez pas assez de orins !");
    EXPECT_EQ(holdings(), before);

    // A forged id: the client's copy of the catalogue names an article the shop does not have.
    pinfos_catalogue[3].id = 999;
    main_switch_view(MAIN_VIEW_CHAT);
    ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_CHAT; }));
    open(SHOP_PANEL_BUY);
    expect_refusal(SHOP_PANEL_BUY, 4, "Cet objet n'existe pas !");
    EXPECT_EQ(holdings(), before);

    // 255 stones already: the shop refuses with a code the client shows without words or sound.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "data" / "velmora.db").string().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 2000);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE character_items SET quantity = 255 WHERE item_id = 102", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    before = holdings();
    expect_refusal(SHOP_PANEL_BUY, 5, ""); // Pierre de Garde
    EXPECT_EQ(holdings(), before);
}

// Requests written by hand on a connection of their own: forged ids and quantities are refused with
// nothing changed.
TEST_F(ShopTest, RequestsByHandAreRefusedAndChangeNothing) {
    add_player("Bob");
    MainPeer bob(server_->game_port());
    ASSERT_TRUE(bob.join("Bob-acc", "secret"));
    auto ask = [&](uint16_t id, uint16_t item, uint8_t quantity) {
        bob.send(vlm::PacketWriter(id).u16(6, item).u8(8, quantity).finish());
        std::optional<std::vector<uint8_t>> answer = bob.next_of(id);
        return answer && answer->size() == 7 ? int((*answer)[6]) : -1;
    };
    auto money = [&] {
        uint32_t m = 0;
        with_store([&](vlm::SqliteStore& store) { m = store.find_character("Bob")->money; });
        return m;
    };
    const uint32_t before = money();
    EXPECT_EQ(ask(PACKET_SHOP_BUY, 999, 1), 1);
    EXPECT_EQ(ask(PACKET_SHOP_BUY, 101, 0), 3);
    EXPECT_EQ(ask(PACKET_SHOP_SELL, 315, 1), 1);
    EXPECT_EQ(money(), before);
}

} // namespace
