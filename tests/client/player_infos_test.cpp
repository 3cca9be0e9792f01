// Player records: the name tables and their out-of-range indexes, the rights check, the lookups,
// the table-list order and the entry readers (field offsets, short entries refused).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/resources/player_infos.h"

namespace {

// The player records are global, so each test ends by freeing them; otherwise its cards, rooms or
// names would still be there for the next one.
class PlayerInfosTest : public ::testing::Test {
  protected:
    void TearDown() override { pinfos_free(); }
};

TEST_F(PlayerInfosTest, NameTablesAndIndexesBeyondThem) {
    // All the lookups share one signature, so a plain function pointer per row is enough to run
    // them through the same loop.
    struct Case {
        const char* (*lookup)(uint32_t);
        uint32_t index;
        const char* expected;
    };
    // The expected names are single-byte text, with \xE9 for an accented e. Some literals are
    // split because a hex escape takes every hex digit after it: "\xE9butant" would read the b as
    // part of the escape. Several tables are tried at their last index and the one after, as with
    // titles 31 and 32, and 0xFFFFFFFF shows that a huge index gives an empty text too.
    const Case cases[] = {
        {pinfos_access_level_name, 3, "Ma\xEEtre"},
        {pinfos_access_level_name, 4, ""},
        {pinfos_guild_name, 3, "P\xE8lerin"},
        {pinfos_guild_name, 255, ""},
        {pinfos_level_title, 1,
         "D\xE9"
         "butant"},
        {pinfos_level_title, 12, "\xC9lite"},
        {pinfos_level_title, 31, "Le Grand Ma\xEEtre"},
        {pinfos_level_title, 32, ""},
        {pinfos_status_name, 1, "En jeu"},
        {pinfos_status_name, 2, ""},
        {pinfos_card_category_name, 7, "L\xE9gendaire"},
        {pinfos_card_category_name, 8, ""},
        {pinfos_sign_name, 1,
         "du \x02"
         "B\xE9lier\x01"},
        {pinfos_sign_name, 2,
         "du \x02"
         "Cancer\x01"},
        {pinfos_sign_name, 12, "des \x02Poissons\x01"},
        {pinfos_sign_name, 13, ""},
        {pinfos_sign_name, 0xFFFFFFFFu, ""},
    };
    // EXPECT_STREQ compares the characters and tells null from "", so a lookup has to return a
    // real empty string for an unknown index.
    for (const Case& c : cases)
        EXPECT_STREQ(c.lookup(c.index), c.expected) << "index " << c.index;
}

TEST_F(PlayerInfosTest, HasRights) {
    struct Case {
        uint8_t own, asked;
        bool expected;
    };
    // The rows amount to two conditions: the own level is not 0, and it is at least the level
    // asked. Level 0 therefore fails even when 0 is asked, 2 against 2 passes, and 3 against 4
    // fails.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {3, 0, true},  {1, 2, false},
                          {2, 2, true},  {3, 2, true}, {0, 1, false}, {3, 4, false}};
    for (const Case& c : cases) {
        pinfos_current = 1;
        pinfos_characters[0].access_level = 3; // another slot's rights never count
        pinfos_characters[1].access_level = c.own;
        EXPECT_EQ(pinfos_has_rights(c.asked), c.expected) << int(c.own) << " asked " << int(c.asked);
    }
    pinfos_current = 3; // no such slot
    EXPECT_FALSE(pinfos_has_rights(0));
}

TEST_F(PlayerInfosTest, Lookups) {
    // The three spellings separate the lookups: pinfos_name_index compares exactly and so passes
    // over "BoB" to reach index 2, while the existence check and the canonical form ignore case. A
    // name without a match comes back from the canonical form as it was given.
    pinfos_names = {{"Alice", 0, 0, 0, 0, 0}, {"BoB", 0, 0, 0, 0, 0}, {"bob", 0, 0, 0, 0, 0}};
    EXPECT_EQ(pinfos_name_index("bob"), 2);
    EXPECT_EQ(pinfos_name_index("BOB"), -1);
    EXPECT_TRUE(pinfos_name_exists("ALICE"));
    EXPECT_FALSE(pinfos_name_exists("Alic"));
    EXPECT_EQ(pinfos_name_canonical("BOB"), "BoB"); // the first match, as the list writes it
    EXPECT_EQ(pinfos_name_canonical("NOBODY"), "NOBODY");
    // Only a to z change case: accented capitals are not folded.
    pinfos_names = {{"\xC9lodie", 0, 0, 0, 0, 0}};
    EXPECT_FALSE(pinfos_name_exists("\xE9lodie"));
    EXPECT_TRUE(pinfos_name_exists("\xC9LODIE"));

    // In this initializer the third number is the item's id and the fourth its quantity. Id 7 is
    // listed twice and the count is 3, the first match, neither 9 nor the sum 12.
    pinfos_items = {{10, 5, 7, 3}, {20, 6, 7, 9}, {1, 1, 8, 4}};
    EXPECT_EQ(pinfos_item_count(7), 3);
    EXPECT_EQ(pinfos_item_count(8), 4);
    EXPECT_EQ(pinfos_item_count(99), 0);

    pinfos_cards.resize(3);
    // The uid tells one copy of a card from another, while the card number can repeat.
    // pinfos_card_index searches by uid and pinfos_owns_card by number.
    pinfos_cards[0].uid = 100, pinfos_cards[0].card_number = 5;
    pinfos_cards[1].uid = 200, pinfos_cards[1].card_number = 9;
    pinfos_cards[2].uid = 300, pinfos_cards[2].card_number = 9;
    EXPECT_EQ(pinfos_card_index(300), 2);
    EXPECT_EQ(pinfos_card_index(7), -1);
    EXPECT_TRUE(pinfos_owns_card(9));
    EXPECT_FALSE(pinfos_owns_card(6));

    EXPECT_EQ(pinfos_trade_skill(), 0); // no skills at all
    pinfos_skills.resize(3);
    pinfos_skills[0].id = 3;
    // Skill 1001 is present twice, active and then inactive. The index lookup returns the first,
    // and pinfos_trade_skill gives 1 as long as that first record is active.
    pinfos_skills[1].id = 1001, pinfos_skills[1].active = 1;
    pinfos_skills[2].id = 1001, pinfos_skills[2].active = 0;
    EXPECT_EQ(pinfos_skill_index(1001), 1);
    EXPECT_EQ(pinfos_skill_index(4), -1);
    EXPECT_TRUE(pinfos_has_skill(3));
    EXPECT_FALSE(pinfos_has_skill(4));
    EXPECT_EQ(pinfos_trade_skill(), 1);
    pinfos_skills[1].active = 0;
    EXPECT_EQ(pinfos_trade_skill(), 0);

    pinfos_rooms.resize(2);
    // Room 0 is a real room, stored here at index 1, so a failed search has to be told by -1 and
    // the result must not be tested as a truth value.
    pinfos_rooms[0].number = 4, pinfos_rooms[1].number = 0;
    EXPECT_EQ(pinfos_room_index(0), 1);
    EXPECT_EQ(pinfos_room_index(5), -1);
}

// Rooms end up in ascending order of number, and with the flag set every room carrying the deleted
// mark is dropped, however many there are. Without the flag the mark is sorted like any other
// number and lands after 1.
TEST_F(PlayerInfosTest, RoomsSort) {
    struct Case {
        const char* name;
        std::vector<uint16_t> numbers;
        bool remove_deleted;
        std::vector<uint16_t> expected;
    };
    const uint16_t D = PINFOS_ROOM_DELETED;
    const Case cases[] = {
        {"ties", {5, 2, 2, 9}, false, {2, 2, 5, 9}},
        {"middle removed", {7, D, 3}, true, {3, 7}},
        {"only table removed", {D}, true, {}},
        {"no mark: nothing lost", {4, 1}, true, {1, 4}},
        {"two marks", {D, 8, D, 6}, true, {6, 8}},
        {"mark kept without removal", {D, 1}, false, {1, D}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        pinfos_rooms.clear();
        // The list is rebuilt for each case, with a name derived from the number, so a sort that
        // moved only the numbers would leave names that no longer match.
        for (uint16_t n : c.numbers) {
            s_pinfos_room r;
            r.number = n;
            r.name = "table " + std::to_string(n); // the whole record moves with its number
            pinfos_rooms.push_back(r);
        }
        pinfos_rooms_sort(c.remove_deleted);
        std::vector<uint16_t> got;
        for (const s_pinfos_room& r : pinfos_rooms) {
            got.push_back(r.number);
            EXPECT_EQ(r.name, "table " + std::to_string(r.number)) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// An entry whose byte i is i + 1, so that every field shows where it was read from.
std::vector<uint8_t> counting_entry(size_t size) {
    std::vector<uint8_t> e(size);
    // A value read back gives its offset plus one: the little-endian 16-bit value 0x2928 has bytes
    // 40 and 41, so it was read from offsets 39 and 40.
    for (size_t i = 0; i < size; i++)
        e[i] = uint8_t(i + 1);
    return e;
}

// Copies the terminating zero as well, so the entry needs room for the text and one byte more, and
// the counting bytes behind that zero stay in place.
void put_text(std::vector<uint8_t>& e, size_t at, const char* text) {
    std::memcpy(e.data() + at, text, std::strlen(text) + 1);
}

TEST_F(PlayerInfosTest, ReadersRefuseShortEntries) {
    struct Case {
        const char* name;
        size_t size;
        std::function<bool(const uint8_t*, size_t)> read;
    };
    // The records live outside the readers' lambdas, which fill them by reference, so that they
    // can be checked after all the refused reads.
    s_pinfos_character character;
    s_pinfos_card card;
    s_pinfos_skill skill;
    s_pinfos_item item;
    s_pinfos_name name;
    s_pinfos_roomplayer seat;
    s_pinfos_room room;
    // The sizes are written as numbers, not taken from the PINFOS constants, so a changed constant
    // would show up here. The room's 344 is 38 bytes of its own, four seats of 76, and 2 bytes
    // after them.
    const Case cases[] = {
        {"character", 92, [&](const uint8_t* d, size_t s) { return pinfos_read_character(d, s, character); }},
        {"card", 26, [&](const uint8_t* d, size_t s) { return pinfos_read_card(d, s, card); }},
        {"skill", 9, [&](const uint8_t* d, size_t s) { return pinfos_read_skill(d, s, skill); }},
        {"item", 11, [&](const uint8_t* d, size_t s) { return pinfos_read_item(d, s, item); }},
        {"name", 40, [&](const uint8_t* d, size_t s) { return pinfos_read_name(d, s, name); }},
        {"seat", 76, [&](const uint8_t* d, size_t s) { return pinfos_read_roomplayer(d, s, seat); }},
        {"room", 344, [&](const uint8_t* d, size_t s) { return pinfos_read_room(d, s, room); }},
    };
    for (const Case& c : cases) {
        // Exactly the entry, in a buffer of its own size: under ASan a read past it would fail.
        std::vector<uint8_t> full(c.size, 0x41);
        EXPECT_TRUE(c.read(full.data(), full.size())) << c.name;
        // The filler differs from the 0x41 of the full entry, so a reader that stored fields
        // before refusing would leave 'B' in the records.
        std::vector<uint8_t> shorter(c.size - 1, 0x42);
        EXPECT_FALSE(c.read(shorter.data(), shorter.size())) << c.name;
        // The size is right here, so the null pointer has to be refused for itself.
        EXPECT_FALSE(c.read(nullptr, c.size)) << c.name;
    }
    // Refused entries left the records as the full ones filled them.
    EXPECT_EQ(character.name, std::string(32, 'A'));
    EXPECT_EQ(room.seats[3].avatar_key, std::string(32, 'A'));
    EXPECT_EQ(item.id, 0x4141);
}

TEST_F(PlayerInfosTest, ReadersTakeFieldsAtTheirOffsets) {
    std::vector<uint8_t> e = counting_entry(PINFOS_CHARACTER_ENTRY);
    put_text(e, 0, "Arthur");
    // The key field begins at offset 60 and is 32 bytes wide, which ends it exactly at the end of
    // the 92-byte entry.
    put_text(e, 60, "0123456789abcdef0123456789abcde"); // 31 characters and a zero
    s_pinfos_character c;
    // These two fields are not in the entry. Setting them to 9 first shows that the reader resets
    // them to 0 and does not leave old values when a record is reused.
    c.passive_stones = c.active_stones_max = 9;
    ASSERT_TRUE(pinfos_read_character(e.data(), e.size(), c));
    EXPECT_EQ(c.name, "Arthur");
    // The counting values now run on behind the 32-byte name: banned at offset 32 reads 33, the
    // access level at 33 reads 34, and the play time takes offsets 34 to 37.
    EXPECT_EQ(c.banned, 33);
    EXPECT_EQ(c.access_level, 34);
    EXPECT_EQ(c.play_time, 0x26252423u);
    EXPECT_EQ(c.level, 39);
    EXPECT_EQ(c.points, 0x2928);
    EXPECT_EQ(c.money, 0x2D2C2B2Au);
    EXPECT_EQ(c.won, 0x2F2E);
    EXPECT_EQ(c.lost, 0x3130);
    EXPECT_EQ(c.drawn, 0x3332);
    EXPECT_EQ(c.guild, 52);
    EXPECT_EQ(c.extra_value, 0x38373635u);
    EXPECT_EQ(c.avatar_number, 0x3C3B3A39u);
    EXPECT_EQ(c.avatar_key, "0123456789abcdef0123456789abcde");
    EXPECT_EQ(c.present, 1);
    EXPECT_EQ(c.passive_stones, 0);
    EXPECT_EQ(c.active_stones_max, 0);

    // A text filling its whole field has no zero: it stops at the field's end.
    e = counting_entry(PINFOS_CHARACTER_ENTRY);
    // The byte after the name is 33, not zero, so a copy that looked only for a terminator would
    // run on into the next fields.
    std::memset(e.data(), 'N', 32);
    ASSERT_TRUE(pinfos_read_character(e.data(), e.size(), c));
    EXPECT_EQ(c.name, std::string(32, 'N'));

    e = counting_entry(PINFOS_CARD_ENTRY);
    s_pinfos_card card;
    ASSERT_TRUE(pinfos_read_card(e.data(), e.size(), card));
    EXPECT_EQ(card.uid, 0x04030201u);
    EXPECT_EQ(card.card_number, 5);
    EXPECT_EQ(card.marks, 6);
    EXPECT_EQ(card.skill_id, 0x0807);
    EXPECT_EQ(card.progress, 0x0A09);
    EXPECT_EQ(card.progress_max, 0x0C0B);
    EXPECT_EQ(card.sign, 13);
    EXPECT_EQ(std::vector<uint8_t>(card.stats, card.stats + 4), (std::vector<uint8_t>{14, 15, 16, 17}));
    EXPECT_EQ(card.badge, 18);
    // The eight arrows are single bytes at offsets 18 to 25; checking the first and the last fixes
    // both ends of the array.
    EXPECT_EQ(card.arrows[0], 19);
    EXPECT_EQ(card.arrows[7], 26);

    e = counting_entry(PINFOS_SKILL_ENTRY);
    s_pinfos_skill skill;
    ASSERT_TRUE(pinfos_read_skill(e.data(), e.size(), skill));
    EXPECT_EQ(skill.id, 0x0201);
    EXPECT_EQ(skill.stone_cost, 3);
    EXPECT_EQ(skill.points, 0x0504);
    EXPECT_EQ(skill.points_needed, 0x0706);
    EXPECT_EQ(skill.active, 8);
    EXPECT_EQ(skill.card_number, 9);

    e = counting_entry(PINFOS_ITEM_ENTRY);
    s_pinfos_item item;
    ASSERT_TRUE(pinfos_read_item(e.data(), e.size(), item));
    EXPECT_EQ(item.id, 0x0201);
    EXPECT_EQ(item.quantity, 3);
    EXPECT_EQ(item.buy_price, 0x07060504u);
    EXPECT_EQ(item.sell_price, 0x0B0A0908u);

    e = counting_entry(PINFOS_NAME_ENTRY);
    put_text(e, 0, "Zo\xE9");
    s_pinfos_name name;
    ASSERT_TRUE(pinfos_read_name(e.data(), e.size(), name));
    EXPECT_EQ(name.name, "Zo\xE9");
    // The 32-byte name field keeps its full width even for a three-letter name, so the access
    // level is still read from offset 32.
    EXPECT_EQ(name.access_level, 33);
    EXPECT_EQ(name.extra_value, 0x25242322u);
    EXPECT_EQ(name.guild, 38);
    EXPECT_EQ(name.away, 39);
    EXPECT_EQ(name.status, 40);

    e = std::vector<uint8_t>(PINFOS_ROOM_ENTRY, 0);
    // Number at 0 and 1, password flag at 2, name from 3 to 34, then players, maximum and team
    // mode at 35 to 37. The seats fill 38 to 341, which puts the leader's seat and the playing
    // flag at 342 and 343.
    e[0] = 0x34, e[1] = 0x12, e[2] = 1, e[35] = 2, e[36] = 4, e[37] = 1, e[342] = 3, e[343] = 1;
    put_text(e, 3, "Salle");
    for (size_t j = 0; j < 4; j++) {
        // Seats are 76 bytes apart, so seat 1 begins at 114 and seat 3 at 266.
        size_t s = 38 + 76 * j;
        // The player id is a signed 32-bit number, so an open seat needs all four bytes at 0xFF to
        // read as -1; with only the first one set it would be 255.
        e[s] = j == 1 ? 0xFF : uint8_t(j); // seat 1 open (-1)
        if (j == 1) e[s + 1] = e[s + 2] = e[s + 3] = 0xFF;
        put_text(e, s + 4, ("joueur" + std::to_string(j)).c_str());
        // Each field gets its own range of values, so a seat or field read from the wrong place
        // shows up as a number that does not fit.
        e[s + 36] = uint8_t(10 + j), e[s + 37] = uint8_t(50 + j);
        e[s + 38] = uint8_t(100 + j);
        put_text(e, s + 42, ("key" + std::to_string(j)).c_str());
        e[s + 74] = uint8_t(j % 3), e[s + 75] = 1;
    }
    s_pinfos_room room;
    // The leader flag is not part of the entry; it starts as 1 to show that reading a room clears
    // it.
    room.leader_flag = 1;
    ASSERT_TRUE(pinfos_read_room(e.data(), e.size(), room));
    EXPECT_EQ(room.number, 0x1234);
    EXPECT_EQ(room.password, 1);
    EXPECT_EQ(room.name, "Salle");
    EXPECT_EQ(room.players, 2);
    EXPECT_EQ(room.max_players, 4);
    EXPECT_EQ(room.team_mode, 1);
    EXPECT_EQ(room.leader_seat, 3);
    EXPECT_EQ(room.playing, 1);
    EXPECT_EQ(room.leader_flag, 0);
    for (int j = 0; j < 4; j++) {
        const s_pinfos_roomplayer& p = room.seats[j];
        EXPECT_EQ(p.player_id, j == 1 ? -1 : j);
        EXPECT_EQ(p.name, "joueur" + std::to_string(j));
        EXPECT_EQ(p.level, 10 + j);
        EXPECT_EQ(p.win_rate, 50 + j);
        EXPECT_EQ(p.avatar_number, uint32_t(100 + j));
        EXPECT_EQ(p.avatar_key, "key" + std::to_string(j));
        EXPECT_EQ(p.team, j % 3);
        EXPECT_EQ(p.ready, 1);
    }
}

// Everything is filled first, so the checks cannot pass on state that was empty anyway. The
// character slots are still indexed after the call and must have been reset in place, while the
// lists become empty and the current slot returns to 0.
TEST_F(PlayerInfosTest, FreeEmptiesEverything) {
    pinfos_characters[2].name = "x";
    pinfos_characters[2].present = 1;
    pinfos_current = 2;
    pinfos_cards.resize(4);
    pinfos_rooms.resize(2);
    pinfos_names.resize(1);
    pinfos_welcome = "Bienvenue";
    pinfos_free();
    EXPECT_TRUE(pinfos_characters[2].name.empty());
    EXPECT_EQ(pinfos_characters[2].present, 0);
    EXPECT_EQ(pinfos_current, 0);
    EXPECT_TRUE(pinfos_cards.empty());
    EXPECT_TRUE(pinfos_rooms.empty());
    EXPECT_TRUE(pinfos_names.empty());
    EXPECT_TRUE(pinfos_welcome.empty());
}

} // namespace
