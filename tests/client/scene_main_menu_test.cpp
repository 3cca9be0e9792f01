// The menu view and its sub-menus on the real client against a real VLMServer: the nine entries and the
// curtain, throwing a card away (the collection shrinks in the client and in the store), using an item
// on a card (its statistics change), switching a skill, a forged request sent by hand, the new-deck
// refusal; the in-game options, each written to the options file and heard or seen at once; and the
// view and each sub-menu against their golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "client/harness/harness.h"
#include "client/network/network.h"
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main.h"
#include "client/scenes/scene_main_menu.h"
#include "client/sound/sounds.h"
#include "common/base/options.h"
#include "common/base/settings.h"
#include "common/platform/open_url.h"
#include "common/wire/frame.h"
#include "common/wire/packets.h"
#include "main_session.h"
#include "net/packet.h"

namespace {

constexpr int GOLDEN_TOLERANCE = 8, GOLDEN_OUTLIERS = 60;

void click(int32_t x, int32_t y) {
    harness_click(x, y);
    harness_step(2);
}

bool matches(const char* name) {
    std::string why;
    const bool ok = harness_matches_golden(harness_read_frame(), std::string(VLM_TEST_GOLDEN_DIR "/") + name,
                                           GOLDEN_TOLERANCE, why, GOLDEN_OUTLIERS);
    if (!ok) ADD_FAILURE() << name << ": " << why;
    return ok;
}

bool played(size_t since, int32_t effect) {
    const std::vector<int32_t>& s = menu_sounds();
    for (size_t i = since; i < s.size(); i++)
        if (s[i] == effect) return true;
    return false;
}

std::vector<std::string> s_urls;
void capture_url(std::string_view url) {
    s_urls.emplace_back(url);
}

// The options file's value as it is on disk now.
uint32_t options_on_disk() {
    uint32_t v = 0;
    std::ifstream(options_path, std::ios::binary).read(reinterpret_cast<char*>(&v), 4);
    return v;
}

class MenuTest : public MainSessionTest {
  protected:
    void SetUp() override {
        MainSessionTest::SetUp();
        main_switch_view(MAIN_VIEW_MENU);
        ASSERT_TRUE(
            main_step_until([] { return main_current_view() == MAIN_VIEW_MENU && !main_switching(); }));
        harness_mouse_move(630, 470);
        harness_step(30);
    }
    int64_t character() {
        int64_t id = 0;
        with_store([&](vlm::SqliteStore& s) { id = s.find_character("Aldric")->id; });
        return id;
    }
    std::vector<vlm::CardCopy> stored_cards() {
        std::vector<vlm::CardCopy> cards;
        const int64_t id = character();
        with_store([&](vlm::SqliteStore& s) { cards = s.cards(id); });
        return cards;
    }
    // Entry k opens sub-menu `code` behind the curtain.
    void open(int32_t k, uint8_t code) {
        int32_t x, y;
        menu_entry_point(k, x, y);
        click(x, y);
        ASSERT_TRUE(main_step_until([&] { return menu_current() == code && !menu_switching(); }, 200));
        harness_mouse_move(630, 470);
        harness_step(20);
    }
    void close() {
        int32_t x, y;
        menu_close_point(x, y);
        click(x, y);
        ASSERT_TRUE(main_step_until([] { return menu_current() == MENU_NONE && !menu_switching(); }, 200));
    }
    // Waits for the box's opening, then clicks its first or second button.
    void answer_box(bool second) {
        harness_step(20);
        int32_t x, y;
        menu_box_button_point(second, x, y);
        click(x, y);
    }
    void point_cell(int32_t type) {
        int32_t x, y;
        menu_cell_point(type, x, y);
        harness_mouse_move(x, y);
        harness_step(2);
    }
};

TEST_F(MenuTest, TheViewAndItsEntries) {
    EXPECT_EQ(menu_current(), MENU_NONE);
    matches("menu.png");
    // The avatars: a help bubble under the pointer; a click is refused with sound 4.
    size_t mark = menu_sounds().size();
    harness_mouse_move(110, 220);
    harness_step(30);
    EXPECT_TRUE(played(mark, 0));
    click(110, 220);
    EXPECT_TRUE(played(mark, 1));
    EXPECT_TRUE(played(mark, 4));
    harness_mouse_move(630, 470);
    harness_step(2);
    // "Journal", "Aide" and "Crédits" do nothing; "Site web" opens the home page.
    s_urls.clear();
    utils_set_open_url_hook(capture_url);
    for (int32_t k : {3, 4, 5, 6}) {
        int32_t x, y;
        menu_entry_point(k, x, y);
        click(x, y);
        harness_step(10);
        EXPECT_EQ(menu_current(), MENU_NONE) << k;
        EXPECT_FALSE(menu_switching()) << k;
    }
    utils_set_open_url_hook(nullptr);
    ASSERT_EQ(s_urls.size(), 1u);
    EXPECT_EQ(s_urls[0], settings_home_page()) << "the title scene's home page";
    // "Retour" goes back to the chat with sound 3.
    mark = menu_sounds().size();
    int32_t x, y;
    menu_entry_point(8, x, y);
    click(x, y);
    EXPECT_TRUE(played(mark, 3));
    ASSERT_TRUE(main_step_until([] { return main_current_view() == MAIN_VIEW_CHAT && !main_switching(); }));
}

TEST_F(MenuTest, ThrowingACardAwayShrinksTheCollection) {
    open(0, MENU_CARDS);
    matches("menu_cards.png");
    const std::vector<vlm::CardCopy> before = stored_cards();
    ASSERT_EQ(pinfos_cards.size(), 10u);
    // A type the player does not own asks nothing.
    point_cell(50);
    int32_t x, y;
    menu_cell_point(50, x, y);
    click(x, y);
    harness_step(4);
    EXPECT_EQ(menu_box_text(), "");
    // Card 3: asked, refused (sound 3), asked again and accepted.
    point_cell(3);
    menu_cell_point(3, x, y);
    click(x, y);
    EXPECT_EQ(menu_box_text(), "Voulez-vous \x02jeter\x01 cette carte ?");
    size_t mark = menu_sounds().size();
    answer_box(true);
    EXPECT_TRUE(played(mark, 3));
    click(x, y);
    answer_box(false);
    EXPECT_EQ(menu_box_text(), "Suppression de la carte ...");
    ASSERT_TRUE(main_step_until([] { return pinfos_cards.size() == 9 && menu_box_text().empty(); }));
    EXPECT_FALSE(pinfos_owns_card(3));
    const std::vector<vlm::CardCopy> after = stored_cards();
    ASSERT_EQ(after.size(), before.size() - 1);
    for (const vlm::CardCopy& c : after)
        EXPECT_NE(c.card_number, 3);
}

TEST_F(MenuTest, AWaitingNewDeckRefusesTheRequestAtOnce) {
    open(0, MENU_CARDS);
    main_set_new_deck(1);
    point_cell(4);
    int32_t x, y;
    menu_cell_point(4, x, y);
    click(x, y);
    const size_t mark = menu_sounds().size();
    answer_box(false);
    ASSERT_TRUE(main_step_until([] { return menu_box_text().empty(); }, 60));
    EXPECT_TRUE(played(mark, 4));
    EXPECT_EQ(stored_cards().size(), 10u);
    close();
    EXPECT_EQ(main_new_deck(), 0) << "leaving the cards clears the flag";
}

TEST_F(MenuTest, AnItemImprovesACardsStatistics) {
    open(1, MENU_ITEMS);
    matches("menu_items.png");
    // Row 1 of "Utiliser" is item 101 (+1 attack): the card choice, card 2, accepted.
    int32_t x, y;
    menu_item_row_point(1, x, y);
    harness_mouse_move(x, y);
    harness_step(2);
    click(x, y);
    harness_step(10);
    matches("menu_items_cards.png");
    point_cell(2);
    menu_cell_point(2, x, y);
    const int32_t copy = [] {
        for (size_t i = 0; i < pinfos_cards.size(); i++)
            if (pinfos_cards[i].card_number == 2) return int32_t(i);
        return -1;
    }();
    ASSERT_GE(copy, 0);
    const uint32_t uid = pinfos_cards[size_t(copy)].uid;
    const uint8_t attack = pinfos_cards[size_t(copy)].stats[0];
    const uint8_t held = pinfos_item_count(101);
    click(x, y);
    EXPECT_NE(menu_box_text().find("Pierre de Force"), std::string::npos) << menu_box_text();
    answer_box(false);
    ASSERT_TRUE(main_step_until([] {
        return menu_box_text().find("a \xE9t\xE9 am\xE9lior\xE9"
                                    "e") != std::string::npos;
    }));
    const int32_t now = pinfos_card_index(uid);
    ASSERT_GE(now, 0);
    EXPECT_EQ(pinfos_cards[size_t(now)].stats[0], attack + 1);
    EXPECT_EQ(pinfos_item_count(101), held - 1);
    for (const vlm::CardCopy& c : stored_cards())
        if (c.uid == uid) {
            EXPECT_EQ(c.stats[0], attack + 1);
        }
    answer_box(false); // OK
    EXPECT_EQ(menu_box_text(), "");
}

// Twenty-one "Utiliser" items count 22: the list scrolls down once, by a line of two.
class MenuItemsTest : public MenuTest {
  protected:
    void SetUp() override {
        start_server();
        with_store([](vlm::SqliteStore& s) {
            const int64_t id = s.find_character("Aldric")->id;
            for (uint16_t item = 104; item <= 121; item++)
                ASSERT_EQ(s.add_items(id, item, 1), vlm::CollectionResult::Done);
            ASSERT_EQ(s.add_items(id, 201, 1), vlm::CollectionResult::Done);
        });
        enter_main();
        main_switch_view(MAIN_VIEW_MENU);
        ASSERT_TRUE(
            main_step_until([] { return main_current_view() == MAIN_VIEW_MENU && !main_switching(); }));
    }
    void wheel(int notches, int32_t x, int32_t y) {
        harness_mouse_move(x, y);
        harness_step(1);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        harness_push(e);
        harness_step(2);
    }
};

TEST_F(MenuItemsTest, ALongTabScrollsByTwoAndTreasuresAreNotUsed) {
    open(1, MENU_ITEMS);
    ASSERT_EQ(pinfos_items.size(), 22u);
    int32_t x, y;
    menu_item_row_point(1, x, y);
    harness_mouse_move(x, y);
    harness_step(2);
    EXPECT_EQ(menu_description(), "Augmente de 1 la premi\xE8re valeur d'une carte.");
    wheel(-1, x, y);
    EXPECT_EQ(menu_description(), "Augmente de 1 la troisi\xE8me valeur d'une carte.") << "row 1 is item 103";
    wheel(-1, x, y);
    EXPECT_EQ(menu_description(), "Augmente de 1 la troisi\xE8me valeur d'une carte.") << "no further";
    wheel(1, x, y);
    EXPECT_EQ(menu_description(), "Augmente de 1 la premi\xE8re valeur d'une carte.");
    // "Trésors": its row describes the treasure, and a click opens no card choice.
    menu_items_tab_point(2, x, y);
    click(x, y);
    EXPECT_NE(menu_description().find("Velmor"), std::string::npos) << menu_description();
    const size_t mark = menu_sounds().size();
    menu_item_row_point(1, x, y);
    click(x, y);
    harness_step(10);
    EXPECT_FALSE(played(mark, 5));
    EXPECT_EQ(menu_box_text(), "");
}

TEST_F(MenuTest, SwitchingAPassiveSkillOn) {
    open(2, MENU_SKILLS);
    matches("menu_skills.png");
    ASSERT_GE(pinfos_skill_index(101), 0);
    EXPECT_FALSE(pinfos_skills[size_t(pinfos_skill_index(101))].active);
    int32_t x, y;
    menu_skill_row_point(1, x, y);
    click(x, y);
    EXPECT_NE(menu_box_text().find("irr\xE9versible"), std::string::npos);
    const size_t mark = menu_sounds().size();
    answer_box(false);
    ASSERT_TRUE(main_step_until([&] { return played(mark, 12); }));
    EXPECT_TRUE(pinfos_skills[size_t(pinfos_skill_index(101))].active);
    EXPECT_EQ(pinfos_characters[pinfos_current].passive_stones, 1);
    // Switching it off is refused without a request.
    click(x, y);
    EXPECT_EQ(menu_box_text(), "Vous ne pouvez pas d\xE9sactiver une comp\xE9tence passive !");
}

// An active skill switches at once, without a question; the server, which knows the player has no such
// skill, refuses it and the client only plays the error sound.
TEST_F(MenuTest, AnActiveSkillIsAskedForAtOnce) {
    open(2, MENU_SKILLS);
    vlm::PacketWriter skills(PACKET_PLAYER_SKILLS);
    skills.u32(6, 1).u8(10, 2).u8(11, 2).u8(12, 1).u8(13, 1);
    skills.u16(14, 1001).u8(16, 1).u16(17, 0).u16(19, 0).u8(21, 0).u8(22, 0).size(14 + 9);
    const std::vector<uint8_t> p = skills.finish();
    network_deliver(p.data(), uint32_t(p.size()));
    int32_t x, y;
    menu_skills_tab_point(2, x, y);
    click(x, y);
    menu_skill_row_point(1, x, y);
    const size_t mark = menu_sounds().size();
    click(x, y);
    EXPECT_EQ(menu_box_text(), "Activation de la comp\xE9tence ...");
    ASSERT_TRUE(main_step_until([&] { return played(mark, 4); }));
    EXPECT_EQ(menu_box_text(), "");
}

TEST_F(MenuTest, AForgedRequestChangesNothing) {
    // A card of the other character, thrown away by hand while no menu waits for an answer.
    int64_t other = 0;
    with_store([&](vlm::SqliteStore& s) { other = s.find_character("Maelis")->id; });
    std::vector<vlm::CardCopy> theirs;
    with_store([&](vlm::SqliteStore& s) { theirs = s.cards(other); });
    ASSERT_FALSE(theirs.empty());
    network_wfifow(WIRE_ID_OFFSET, PACKET_CARD_DISCARD);
    network_wfifol(WIRE_LENGTH_OFFSET, 4);
    network_wfifol(6, theirs[0].uid);
    network_wfifoset(10);
    network_wfifow(WIRE_ID_OFFSET, PACKET_ITEM_USE);
    network_wfifol(WIRE_LENGTH_OFFSET, 6);
    network_wfifow(6, 101);
    network_wfifol(8, theirs[0].uid);
    network_wfifoset(12);
    main_step_until([] { return false; }, 60);
    std::vector<vlm::CardCopy> still;
    with_store([&](vlm::SqliteStore& s) { still = s.cards(other); });
    ASSERT_EQ(still.size(), theirs.size());
    EXPECT_EQ(still[0].stats, theirs[0].stats);
    EXPECT_EQ(pinfos_cards.size(), 10u);
    EXPECT_EQ(pinfos_item_count(101), 3);
    EXPECT_EQ(menu_box_text(), "");
}

TEST_F(MenuTest, OptionsApplyAtOnceAndAreWritten) {
    open(7, MENU_OPTIONS);
    matches("menu_options.png");
    int32_t x, y;
    // The skin: "Classique" takes texture entry 4 under the skin's handle, so the frames change.
    const s_harness_picture normal = harness_read_frame();
    menu_option_point(1, true, x, y);
    click(x, y);
    harness_mouse_move(630, 470);
    harness_step(20);
    EXPECT_FALSE(options_get(OPTIONS_SKIN_FIRST));
    EXPECT_TRUE(options_on_disk() & (1u << OPTIONS_SKIN_FIRST));
    const s_harness_picture classic = harness_read_frame();
    size_t changed = 0;
    for (size_t i = 0; i < normal.pixels.size(); i++)
        changed += normal.pixels[i] != classic.pixels[i];
    EXPECT_GT(changed, 5000u) << "the skin-drawn panels look different";
    // Clicking the choice already chosen writes nothing.
    const uint32_t written = options_on_disk();
    const size_t mark = menu_sounds().size();
    click(x, y);
    EXPECT_EQ(options_on_disk(), written);
    EXPECT_EQ(menu_sounds().size(), mark);
    menu_option_point(1, false, x, y);
    click(x, y);
    EXPECT_TRUE(options_get(OPTIONS_SKIN_FIRST));

    struct Case {
        int32_t row;
        int option;
        bool (*live)();
    } cases[] = {
        {2, OPTIONS_AUTO_LOG, nullptr},
        {3, OPTIONS_MENU_MUSIC, [] { return s_sounds.menu_music; }},
        {4, OPTIONS_MENU_SOUNDS, [] { return s_sounds.menu_effects; }},
        {5, OPTIONS_MATCH_MUSIC, [] { return s_sounds.match_music; }},
        {6, OPTIONS_MATCH_SOUNDS, [] { return s_sounds.match_effects; }},
    };
    for (const Case& k : cases) {
        for (bool second : {true, false}) {
            const bool on_before = options_get(k.option);
            menu_option_point(k.row, second, x, y);
            click(x, y);
            const bool on = !second;
            if (k.row == 2 && on_before == on) continue; // the automatic log starts off
            EXPECT_EQ(options_get(k.option), on) << k.row;
            EXPECT_EQ((options_on_disk() >> k.option & 1) == 0, on) << k.row;
            if (k.live) {
                EXPECT_EQ(k.live(), on) << k.row;
            }
        }
    }
    // A muted group is silent: with the menu sounds off an effect starts no voice.
    menu_option_point(4, true, x, y);
    click(x, y);
    sound_play_effect(0);
    bool playing = true;
    fmod_channel_is_playing(s_sounds.sound_system, s_sounds.effects[0].channel, &playing);
    EXPECT_FALSE(playing);
    // "Activer" on the menu music starts track 1; "Désactiver" fades it out.
    menu_option_point(3, true, x, y);
    click(x, y);
    harness_step(60);
    EXPECT_EQ(s_sounds.current_track, -1);
    menu_option_point(3, false, x, y);
    click(x, y);
    EXPECT_EQ(s_sounds.current_track, 1);

    // Volumes in steps of 10, bounded, in the file and on the group at once.
    const uint8_t music = options_get_volume(OPTIONS_MUSIC_VOLUME);
    menu_option_point(7, true, x, y);
    click(x, y);
    EXPECT_EQ(options_get_volume(OPTIONS_MUSIC_VOLUME), std::min(100, music + 10));
    EXPECT_EQ(options_on_disk() >> 16 & 0xFF, options_get_volume(OPTIONS_MUSIC_VOLUME));
    float volume = 0;
    fmod_channel_group_get_volume(s_sounds.music_group, &volume);
    EXPECT_NEAR(volume, options_get_volume(OPTIONS_MUSIC_VOLUME) / 100.0, 0.001);
    menu_option_point(8, false, x, y);
    for (int i = 0; i < 12; i++)
        click(x, y);
    EXPECT_EQ(options_get_volume(OPTIONS_SOUND_VOLUME), 0);
    EXPECT_EQ(options_on_disk() >> 24, 0u);
}

} // namespace
