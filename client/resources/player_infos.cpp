// PlayerInfos: the shared player records, the name tables, the lookups, the table-list order and
// the bounded entry readers the packet handlers fill the records with.
#include "client/resources/player_infos.h"

#include <cstring>
#include <span>

#include "common/base/utils.h"
#include "common/wire/frame.h"

// Holds the player data as plain globals that other code reads and changes directly. The entry
// readers turn one fixed-size wire entry into one record and leave storing it to the caller, while
// the lookups walk the lists from the front and return a position, a value or a yes/no. Positions
// are plain indexes, so removing or sorting entries makes earlier ones stale. pinfos_free puts all
// of this state back to its starting values.
s_pinfos_character pinfos_characters[3];
// Index into pinfos_characters, which has three slots; pinfos_has_rights checks it before use.
uint8_t pinfos_current = 0;
uint8_t pinfos_away = 0;
std::vector<s_pinfos_card> pinfos_cards;
std::vector<s_pinfos_skill> pinfos_skills;
std::vector<s_pinfos_item> pinfos_items;
// Same record type as pinfos_items but a separate list: pinfos_item_count never looks here.
std::vector<s_pinfos_item> pinfos_catalogue;
std::vector<s_pinfos_name> pinfos_names;
std::vector<s_pinfos_room> pinfos_rooms;
std::string pinfos_welcome;
uint8_t my_colour = 0;

void pinfos_free() {
    // Assigning a fresh record also drops the strings of the old one, so no name or avatar key
    // outlives the reset.
    for (s_pinfos_character& c : pinfos_characters)
        c = s_pinfos_character{};
    pinfos_current = 0;
    pinfos_away = 0;
    // Swapping with empty vectors gives the memory back, not only the elements.
    std::vector<s_pinfos_card>().swap(pinfos_cards);
    std::vector<s_pinfos_skill>().swap(pinfos_skills);
    std::vector<s_pinfos_item>().swap(pinfos_items);
    std::vector<s_pinfos_item>().swap(pinfos_catalogue);
    std::vector<s_pinfos_name>().swap(pinfos_names);
    std::vector<s_pinfos_room>().swap(pinfos_rooms);
    std::string().swap(pinfos_welcome);
    my_colour = 0;
}

// [SECTION] Name tables
// An escape is closed by splitting the literal, so that a following letter a-f is not read as part
// of it.

const char* const access_level_names[4] = {"Joueur", "Animateur", "Garde", "Ma\xEEtre"};
const char* const guild_names[4] = {"Indisponible", "Chevalier", "Invokeur", "P\xE8lerin"};
// The position is the level number, so the order of the entries matters. The valid range is 0 to
// 31, and pinfos_level_title gives an empty text beyond it.
const char* const level_titles[32] = {"Indisponible",
                                      "D\xE9"
                                      "butant",
                                      "Amateur",
                                      "Athl\xE8te",
                                      "Compositeur",
                                      "Leader",
                                      "Entra\xEEneur",
                                      "Conseiller",
                                      "Technicien",
                                      "Strat\xE8ge",
                                      "Capitaine",
                                      "Cerveau",
                                      "\xC9lite",
                                      "Combinard",
                                      "V\xE9t\xE9ran",
                                      "Crack",
                                      "Champion",
                                      "Analyste",
                                      "Pro",
                                      "Sp\xE9"
                                      "cialiste",
                                      "Expert",
                                      "Artiste",
                                      "Virtuose",
                                      "G\xE9nie",
                                      "Maestro",
                                      "Roi",
                                      "Star",
                                      "Autorit\xE9",
                                      "As",
                                      "Ma\xEEtre",
                                      "Grand Ma\xEEtre",
                                      "Le Grand Ma\xEEtre"};
const char* const status_names[2] = {"Libre", "En jeu"};
const char* const card_category_names[8] = {
    "Indisponible", "Monstre", "Glde. Invokeurs", "Glde. Chevaliers", "Glde. P\xE8lerins",
    "Rare",         "Rare",    "L\xE9gendaire"};
// Bytes 2 and 1 enclose the name and leave the article outside. They are part of the string, so
// its length and any comparison include them.
const char* const sign_names[13] = {"Indisponible",
                                    "du \x02"
                                    "B\xE9lier\x01",
                                    "du \x02"
                                    "Cancer\x01",
                                    "de la \x02"
                                    "Balance\x01",
                                    "du \x02"
                                    "Capricorne\x01",
                                    "du \x02Taureau\x01",
                                    "du \x02Lion\x01",
                                    "du \x02Scorpion\x01",
                                    "du \x02Verseau\x01",
                                    "des \x02G\xE9meaux\x01",
                                    "de la \x02Vierge\x01",
                                    "du \x02Sagitaire\x01",
                                    "des \x02Poissons\x01"};

namespace {

// N comes from the array itself, so the bound follows the table when entries are added. A number
// outside it gives an empty text, never a null pointer: status 2 gives "" because status_names has
// only 0 and 1.
template <size_t N> const char* table_name(const char* const (&table)[N], uint32_t index) {
    return index < N ? table[index] : "";
}

// Comparing the sizes first avoids building two upper-case copies for names that cannot match.
bool same_name_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && utils_upper(a) == utils_upper(b);
}

// A bounded view of one wire entry; the readers check the entry's size once, before any field.
struct s_entry {
    // The span covers just one entry, not the rest of the packet, and it does not own the bytes:
    // the view must not outlive the data given to the reader.
    std::span<const uint8_t> bytes;
    uint32_t u(uint32_t offset, uint32_t width) const { return wire_read(bytes, offset, width); }
    uint8_t b(uint32_t offset) const { return uint8_t(u(offset, 1)); }
    uint16_t w(uint32_t offset) const { return uint16_t(u(offset, 2)); }
    std::string text(uint32_t offset, uint32_t width) const { return wire_read_text(bytes, offset, width); }
};

} // namespace

const char* pinfos_access_level_name(uint32_t index) {
    return table_name(access_level_names, index);
}
const char* pinfos_guild_name(uint32_t index) {
    return table_name(guild_names, index);
}
const char* pinfos_level_title(uint32_t index) {
    return table_name(level_titles, index);
}
const char* pinfos_status_name(uint32_t index) {
    return table_name(status_names, index);
}
const char* pinfos_card_category_name(uint32_t index) {
    return table_name(card_category_names, index);
}
const char* pinfos_sign_name(uint32_t index) {
    return table_name(sign_names, index);
}

// [SECTION] Lookups

bool pinfos_has_rights(uint8_t level) {
    // A slot number the login never sets grants nothing.
    if (pinfos_current >= 3) return false;
    uint8_t own = pinfos_characters[pinfos_current].access_level;
    // Level 0 is a special case meaning any access level above 0; otherwise the character needs at
    // least the level asked for. With an own level of 2, levels 0, 1 and 2 pass and 3 fails; with
    // an own level of 0 nothing passes.
    return level == 0 ? own > 0 : level <= own;
}

bool pinfos_owns_card(uint8_t card_number) {
    for (const s_pinfos_card& c : pinfos_cards)
        if (c.card_number == card_number) return true;
    return false;
}

// Gives -1 when no card has this uid, so test the result before using it as an index.
int32_t pinfos_card_index(uint32_t uid) {
    for (size_t i = 0; i < pinfos_cards.size(); i++)
        if (pinfos_cards[i].uid == uid) return int32_t(i);
    return -1;
}

bool pinfos_has_skill(uint16_t id) {
    return pinfos_skill_index(id) >= 0;
}

int32_t pinfos_skill_index(uint16_t id) {
    for (size_t i = 0; i < pinfos_skills.size(); i++)
        if (pinfos_skills[i].id == id) return int32_t(i);
    return -1;
}

// Takes the quantity of the first entry with this id and does not add up duplicates. An item that
// is not held and one held with quantity 0 both give 0.
uint8_t pinfos_item_count(uint16_t id) {
    for (const s_pinfos_item& item : pinfos_items)
        if (item.id == id) return item.quantity;
    return 0;
}

// The position holds only until pinfos_rooms changes; pinfos_rooms_sort can move or remove any
// table, so look it up again afterwards.
int32_t pinfos_room_index(uint16_t number) {
    for (size_t i = 0; i < pinfos_rooms.size(); i++)
        if (pinfos_rooms[i].number == number) return int32_t(i);
    return -1;
}

// Matches the exact spelling, unlike pinfos_name_exists and pinfos_name_canonical, which ignore
// case. A name typed in another case should go through pinfos_name_canonical first, or this gives
// -1.
int32_t pinfos_name_index(const std::string& name) {
    for (size_t i = 0; i < pinfos_names.size(); i++)
        if (pinfos_names[i].name == name) return int32_t(i);
    return -1;
}

bool pinfos_name_exists(const std::string& name) {
    for (const s_pinfos_name& n : pinfos_names)
        if (same_name_ignoring_case(n.name, name)) return true;
    return false;
}

// Gives the spelling stored in the list, or the text unchanged when nobody matches, so the result
// alone does not tell whether the name exists.
std::string pinfos_name_canonical(const std::string& name) {
    for (const s_pinfos_name& n : pinfos_names)
        if (same_name_ignoring_case(n.name, name)) return n.name;
    return name;
}

// Gives the stored active byte of skill 1001, or 0 when the player does not have that skill.
uint8_t pinfos_trade_skill() {
    int32_t i = pinfos_skill_index(1001);
    return i >= 0 ? pinfos_skills[size_t(i)].active : 0;
}

void pinfos_rooms_sort(bool remove_deleted) {
    // Every marked table goes: the caller marks one, but dropping a fixed count would lose a live
    // table whenever the mark is missing.
    if (remove_deleted)
        std::erase_if(pinfos_rooms, [](const s_pinfos_room& r) { return r.number == PINFOS_ROOM_DELETED; });
    // Selection sort: the lobby's list has always come out in this order, ties included.
    size_t n = pinfos_rooms.size();
    // The strict comparison picks the first of several equal numbers, but the swap can still
    // reorder ties: 2a, 2b, 1 becomes 1, 2b, 2a. A stable sort would give 1, 2a, 2b, so replacing
    // this loop changes the visible order.
    for (size_t i = 0; i < n; i++) {
        size_t m = i;
        for (size_t j = i + 1; j < n; j++)
            if (pinfos_rooms[j].number < pinfos_rooms[m].number) m = j;
        if (m != i) std::swap(pinfos_rooms[i], pinfos_rooms[m]);
    }
}

// [SECTION] Entry readers

bool pinfos_read_character(const uint8_t* data, size_t size, s_pinfos_character& out) {
    // Like the other readers, it refuses null or short input before writing anything, so a false
    // result leaves the record untouched. Extra bytes after the entry are ignored, which lets a
    // caller pass all that remains of a packet.
    if (!data || size < PINFOS_CHARACTER_ENTRY) return false;
    s_entry e{{data, PINFOS_CHARACTER_ENTRY}};
    out.name = e.text(0, 32);
    out.banned = e.b(32);
    out.access_level = e.b(33);
    out.play_time = e.u(34, 4);
    out.level = e.b(38);
    out.points = e.w(39);
    out.money = e.u(41, 4);
    out.won = e.w(45);
    out.lost = e.w(47);
    out.drawn = e.w(49);
    out.guild = e.b(51);
    out.extra_value = e.u(52, 4);
    out.avatar_number = e.u(56, 4);
    out.avatar_key = e.text(60, 32);
    // The entry has no such field: a successful read is what marks the slot as filled.
    out.present = 1;
    // The stone counts are not in the entry either. Clearing them keeps a reused record from
    // showing the previous values.
    out.passive_stones = out.passive_stones_max = 0;
    out.active_stones = out.active_stones_max = 0;
    return true;
}

bool pinfos_read_card(const uint8_t* data, size_t size, s_pinfos_card& out) {
    if (!data || size < PINFOS_CARD_ENTRY) return false;
    s_entry e{{data, PINFOS_CARD_ENTRY}};
    out.uid = e.u(0, 4);
    out.card_number = e.b(4);
    out.marks = e.b(5);
    out.skill_id = e.w(6);
    out.progress = e.w(8);
    out.progress_max = e.w(10);
    out.sign = e.b(12);
    // This copy and the one for arrows read from data directly, not through the bounded view, so
    // they rely on the size check above. The wire leaves four bytes for the stats, from 13 up to
    // the badge at 17; the array sizes must agree with the layout.
    std::memcpy(out.stats, data + 13, sizeof out.stats);
    out.badge = e.b(17);
    std::memcpy(out.arrows, data + 18, sizeof out.arrows);
    return true;
}

bool pinfos_read_skill(const uint8_t* data, size_t size, s_pinfos_skill& out) {
    if (!data || size < PINFOS_SKILL_ENTRY) return false;
    s_entry e{{data, PINFOS_SKILL_ENTRY}};
    // Fields are packed without padding, so points sits at the odd offset 3. Reading by offset
    // avoids depending on how the compiler lays out the record.
    out.id = e.w(0);
    out.stone_cost = e.b(2);
    out.points = e.w(3);
    out.points_needed = e.w(5);
    out.active = e.b(7);
    out.card_number = e.b(8);
    return true;
}

bool pinfos_read_item(const uint8_t* data, size_t size, s_pinfos_item& out) {
    if (!data || size < PINFOS_ITEM_ENTRY) return false;
    s_entry e{{data, PINFOS_ITEM_ENTRY}};
    out.id = e.w(0);
    out.quantity = e.b(2);
    // Both prices are four bytes wide: 3 to 6 for buying, 7 to 10 for selling.
    out.buy_price = e.u(3, 4);
    out.sell_price = e.u(7, 4);
    return true;
}

bool pinfos_read_name(const uint8_t* data, size_t size, s_pinfos_name& out) {
    if (!data || size < PINFOS_NAME_ENTRY) return false;
    s_entry e{{data, PINFOS_NAME_ENTRY}};
    out.name = e.text(0, 32);
    out.access_level = e.b(32);
    out.extra_value = e.u(33, 4);
    out.guild = e.b(37);
    out.away = e.b(38);
    out.status = e.b(39);
    return true;
}

bool pinfos_read_roomplayer(const uint8_t* data, size_t size, s_pinfos_roomplayer& out) {
    if (!data || size < PINFOS_ROOMPLAYER_ENTRY) return false;
    s_entry e{{data, PINFOS_ROOMPLAYER_ENTRY}};
    // The four bytes are taken as a signed number, so FF FF FF FF becomes -1.
    out.player_id = int32_t(e.u(0, 4));
    out.name = e.text(4, 32);
    out.level = e.b(36);
    out.win_rate = e.b(37);
    out.avatar_number = e.u(38, 4);
    out.avatar_key = e.text(42, 32);
    out.team = e.b(74);
    out.ready = e.b(75);
    return true;
}

bool pinfos_read_room(const uint8_t* data, size_t size, s_pinfos_room& out) {
    if (!data || size < PINFOS_ROOM_ENTRY) return false;
    s_entry e{{data, PINFOS_ROOM_ENTRY}};
    out.number = e.w(0);
    out.password = e.b(2);
    out.name = e.text(3, 32);
    out.players = e.b(35);
    out.max_players = e.b(36);
    out.team_mode = e.b(37);
    // The four seats follow each other from offset 38. A seat takes 76 bytes, its last field being
    // at 75, so seat 2 starts at 38 + 2 * 76 = 190 and the fields after the seats resume at 342.
    // The seat reader's result can be ignored, because it is given a non-null pointer and exactly
    // the size it asks for.
    for (size_t j = 0; j < 4; j++)
        pinfos_read_roomplayer(data + 38 + PINFOS_ROOMPLAYER_ENTRY * j, PINFOS_ROOMPLAYER_ENTRY,
                               out.seats[j]);
    out.leader_seat = e.b(342);
    out.playing = e.b(343);
    // Not a wire field; it is reset here so that a reused record does not keep an old value.
    out.leader_flag = 0;
    return true;
}
