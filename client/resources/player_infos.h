// PlayerInfos: what the client knows about the player and the other players: the account's
// characters, the chosen character, the player's cards, skills and items, the shop catalogue, the
// connected players, the game tables and the welcome message, plus the fixed name tables that turn
// the server's small numbers into words.
// The packet handlers of the login and main scenes fill the arrays through the entry readers below;
// every screen reads them and the lookups. Main thread only. pinfos_free empties everything at
// program end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// [SECTION] Records

// One character of the account (a slot of the character choice).
struct s_pinfos_character {
    std::string name;
    std::string avatar_key;     // 32 characters when the server sent a whole key
    uint32_t play_time = 0;     // seconds played, as received at login
    uint32_t money = 0;         // in Orins
    uint32_t extra_value = 0;   // a further counter sent with the character; kept, never shown
    uint32_t avatar_number = 0; // 0: no avatar
    uint16_t points = 0;
    uint16_t won = 0, lost = 0, drawn = 0;
    uint8_t present = 0;      // the slot holds a character
    uint8_t banned = 0;       // nonzero: banned
    uint8_t access_level = 0; // index into access_level_names
    uint8_t level = 0;        // index into level_titles
    uint8_t guild = 0;        // index into guild_names
    uint8_t passive_stones = 0, passive_stones_max = 0;
    uint8_t active_stones = 0, active_stones_max = 0;
};

// One card copy the player owns.
struct s_pinfos_card {
    uint32_t uid = 0; // the server's number of this copy
    uint16_t progress = 0;
    uint16_t progress_max = 0; // 0: the copy shows no progression
    uint16_t skill_id = 0;     // 0: none
    uint8_t card_number = 0;   // 1 to 100, index into card_definitions
    uint8_t marks = 0;         // marks drawn in a row on the card's description
    uint8_t sign = 0;          // 0 none, 1 to 12: index into sign_names
    uint8_t stats[4] = {};     // the four characters of the statistics line
    uint8_t badge = 0;
    uint8_t arrows[8] = {}; // arrow i present when arrows[i] is nonzero
};

struct s_pinfos_skill {
    uint16_t id = 0;
    uint16_t points = 0;
    uint16_t points_needed = 0; // learned when points equals points_needed
    uint8_t active = 0;         // switched on
    uint8_t stone_cost = 0;     // stones needed to switch it on
    uint8_t card_number = 0;    // the card that teaches the skill, 0 none
};

// An inventory entry, or an entry of the shop's catalogue.
struct s_pinfos_item {
    uint32_t buy_price = 0;  // read in the catalogue
    uint32_t sell_price = 0; // read in the inventory
    uint16_t id = 0;
    uint8_t quantity = 0; // read in the inventory
};

// One connected player.
struct s_pinfos_name {
    std::string name;
    uint32_t extra_value = 0; // the players list marks a player whose value is 0
    uint8_t access_level = 0; // index into access_level_names
    uint8_t guild = 0;        // index into guild_names
    uint8_t status = 0;       // index into status_names
    uint8_t away = 0;         // nonzero: away ("Absent" unless the status is 1)
};

// One seat of a game table.
struct s_pinfos_roomplayer {
    std::string name;
    std::string avatar_key;
    int32_t player_id = -1; // >= 0 seated, -1 open, any other value closed
    uint32_t avatar_number = 0;
    uint8_t level = 0;    // index into level_titles
    uint8_t win_rate = 0; // percentage of games won
    uint8_t team = 0;     // 0 none, 1 or 2
    uint8_t ready = 0;
};

constexpr uint16_t PINFOS_ROOM_DELETED = 0xFFFF; // number of a table marked for removal

// One game table.
struct s_pinfos_room {
    s_pinfos_roomplayer seats[4];
    std::string name;
    uint16_t number = 0; // PINFOS_ROOM_DELETED marks a removed table
    uint8_t players = 0;
    uint8_t max_players = 0;
    uint8_t leader_seat = 0;
    uint8_t password = 0;
    uint8_t team_mode = 0;
    uint8_t playing = 0;     // a match is under way
    uint8_t leader_flag = 0; // client-side: the local player leads this table
};

// [SECTION] Shared player data

extern s_pinfos_character pinfos_characters[3];
extern uint8_t pinfos_current; // slot (0 to 2) of the character chosen at login
extern uint8_t pinfos_away;    // the player's own away flag
extern std::vector<s_pinfos_card> pinfos_cards;
extern std::vector<s_pinfos_skill> pinfos_skills;
extern std::vector<s_pinfos_item> pinfos_items;
extern std::vector<s_pinfos_item> pinfos_catalogue;
extern std::vector<s_pinfos_name> pinfos_names;
extern std::vector<s_pinfos_room> pinfos_rooms;
extern std::string pinfos_welcome;
extern uint8_t my_colour; // the local player's colour in the current match

// Empties every array and record (program end; also a clean slate for tests).
void pinfos_free();

// [SECTION] Name tables
// Texts are Windows-1252; \x02 and \x01 open and close emphasis in the text renderer.

extern const char* const access_level_names[4];
extern const char* const guild_names[4];
extern const char* const level_titles[32];
extern const char* const status_names[2];
extern const char* const card_category_names[8];
extern const char* const sign_names[13];

// The name at `index` of each table; an index the table does not hold gives "".
const char* pinfos_access_level_name(uint32_t index);
const char* pinfos_guild_name(uint32_t index);
const char* pinfos_level_title(uint32_t index);
const char* pinfos_status_name(uint32_t index);
const char* pinfos_card_category_name(uint32_t index);
const char* pinfos_sign_name(uint32_t index);

// [SECTION] Lookups
// Each scans its array in order and stops at the first match.

// Level 0: the current character has any rights (access level above 0); otherwise level is at most
// the current character's access level.
bool pinfos_has_rights(uint8_t level);
bool pinfos_owns_card(uint8_t card_number);
int32_t pinfos_card_index(uint32_t uid); // -1 when none
bool pinfos_has_skill(uint16_t id);
int32_t pinfos_skill_index(uint16_t id);            // -1 when none
uint8_t pinfos_item_count(uint16_t id);             // quantity of the first inventory entry, 0 when none
int32_t pinfos_room_index(uint16_t number);         // -1 when none
int32_t pinfos_name_index(const std::string& name); // exact name; -1 when none
// Names compared ignoring the case of a to z.
bool pinfos_name_exists(const std::string& name);
// The connected player's name as the list writes it when it equals `name` ignoring case, else `name`.
std::string pinfos_name_canonical(const std::string& name);
// The active byte of the trading skill (1001) when the player has it, else 0.
uint8_t pinfos_trade_skill();
// Orders pinfos_rooms by table number, ascending (ties keep no promised order); with
// remove_deleted, first drops every table marked PINFOS_ROOM_DELETED.
void pinfos_rooms_sort(bool remove_deleted);

// [SECTION] Entry readers
// Each reads one wire entry of `size` bytes at `data` into a record and returns true; an entry
// shorter than its kind's size is refused (false, record untouched) and never read. Texts end at
// their first zero byte or at the end of their field.

constexpr size_t PINFOS_CHARACTER_ENTRY = 92;
constexpr size_t PINFOS_CARD_ENTRY = 26;
constexpr size_t PINFOS_SKILL_ENTRY = 9;
constexpr size_t PINFOS_ITEM_ENTRY = 11;
constexpr size_t PINFOS_NAME_ENTRY = 40;
constexpr size_t PINFOS_ROOM_ENTRY = 344;
constexpr size_t PINFOS_ROOMPLAYER_ENTRY = 76;

// Also sets `present` and clears the four stone bytes, which the skills packet fills later.
bool pinfos_read_character(const uint8_t* data, size_t size, s_pinfos_character& out);
bool pinfos_read_card(const uint8_t* data, size_t size, s_pinfos_card& out);
bool pinfos_read_skill(const uint8_t* data, size_t size, s_pinfos_skill& out);
bool pinfos_read_item(const uint8_t* data, size_t size, s_pinfos_item& out);
bool pinfos_read_name(const uint8_t* data, size_t size, s_pinfos_name& out);
bool pinfos_read_roomplayer(const uint8_t* data, size_t size, s_pinfos_roomplayer& out);
// Also clears `leader_flag`.
bool pinfos_read_room(const uint8_t* data, size_t size, s_pinfos_room& out);
