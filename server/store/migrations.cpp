// The SQLite schema's migrations (see migrations.h).
#include "store/migrations.h"

namespace vlm {

namespace {

const StoreMigration migrations[] = {
    {"accounts, with the moderation fields the login answers need",
     "CREATE TABLE accounts ("
     "  id INTEGER PRIMARY KEY,"
     "  identifier TEXT NOT NULL UNIQUE COLLATE NOCASE,"
     "  password_hash TEXT NOT NULL,"
     "  rights INTEGER NOT NULL DEFAULT 0,"
     "  banned_until INTEGER NOT NULL DEFAULT 0,"
     "  ban_reason TEXT NOT NULL DEFAULT '',"
     "  created_at INTEGER NOT NULL DEFAULT (strftime('%s','now'))"
     ");"},
    {"characters with their collections, skills, items and avatars; host bans",
     "CREATE TABLE characters ("
     "  id INTEGER PRIMARY KEY,"
     "  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
     "  slot INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 2),"
     "  name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
     "  access_level INTEGER NOT NULL DEFAULT 0,"
     "  level INTEGER NOT NULL DEFAULT 1,"
     "  guild INTEGER NOT NULL DEFAULT 0,"
     "  points INTEGER NOT NULL DEFAULT 0,"
     "  money INTEGER NOT NULL DEFAULT 0,"
     "  play_time INTEGER NOT NULL DEFAULT 0,"
     "  won INTEGER NOT NULL DEFAULT 0,"
     "  lost INTEGER NOT NULL DEFAULT 0,"
     "  drawn INTEGER NOT NULL DEFAULT 0,"
     "  extra_value INTEGER NOT NULL DEFAULT 0,"
     "  passive_stones INTEGER NOT NULL DEFAULT 0,"
     "  passive_stones_max INTEGER NOT NULL DEFAULT 0,"
     "  active_stones INTEGER NOT NULL DEFAULT 0,"
     "  active_stones_max INTEGER NOT NULL DEFAULT 0,"
     "  banned INTEGER NOT NULL DEFAULT 0,"
     "  ban_reason TEXT NOT NULL DEFAULT '',"
     "  created_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),"
     "  UNIQUE (account_id, slot)"
     ");"
     "CREATE TABLE character_cards ("
     "  uid INTEGER PRIMARY KEY,"
     "  character_id INTEGER NOT NULL REFERENCES characters(id) ON DELETE CASCADE,"
     "  card_number INTEGER NOT NULL,"
     "  marks INTEGER NOT NULL DEFAULT 0,"
     "  skill_id INTEGER NOT NULL DEFAULT 0,"
     "  progress INTEGER NOT NULL DEFAULT 0,"
     "  progress_max INTEGER NOT NULL DEFAULT 0,"
     "  sign INTEGER NOT NULL DEFAULT 0,"
     "  stats BLOB NOT NULL,"
     "  badge INTEGER NOT NULL DEFAULT 0,"
     "  arrows BLOB NOT NULL"
     ");"
     "CREATE INDEX character_cards_owner ON character_cards (character_id);"
     "CREATE TABLE character_skills ("
     "  character_id INTEGER NOT NULL REFERENCES characters(id) ON DELETE CASCADE,"
     "  skill_id INTEGER NOT NULL,"
     "  stone_cost INTEGER NOT NULL DEFAULT 0,"
     "  points INTEGER NOT NULL DEFAULT 0,"
     "  points_needed INTEGER NOT NULL DEFAULT 0,"
     "  active INTEGER NOT NULL DEFAULT 0,"
     "  card_number INTEGER NOT NULL DEFAULT 0,"
     "  PRIMARY KEY (character_id, skill_id)"
     ");"
     "CREATE TABLE character_items ("
     "  character_id INTEGER NOT NULL REFERENCES characters(id) ON DELETE CASCADE,"
     "  item_id INTEGER NOT NULL,"
     "  quantity INTEGER NOT NULL CHECK (quantity BETWEEN 0 AND 255),"
     "  PRIMARY KEY (character_id, item_id)"
     ");"
     "CREATE TABLE avatars ("
     "  number INTEGER PRIMARY KEY,"
     "  character_id INTEGER NOT NULL UNIQUE REFERENCES characters(id) ON DELETE CASCADE,"
     "  key TEXT NOT NULL,"
     "  data BLOB NOT NULL"
     ");"
     "CREATE TABLE host_bans ("
     "  address TEXT PRIMARY KEY,"
     "  created_at INTEGER NOT NULL DEFAULT (strftime('%s','now'))"
     ");"},
    {"the shop's catalogue, seeded with the everyday stones, arrows and elixir",
     "CREATE TABLE shop_catalogue ("
     "  item_id INTEGER PRIMARY KEY,"
     "  position INTEGER NOT NULL DEFAULT 0,"
     "  buy_price INTEGER NOT NULL CHECK (buy_price >= 0),"
     "  sell_price INTEGER NOT NULL CHECK (sell_price >= 0)"
     ");"
     // Stones +1, stones +2, the eight arrows, the elixir: the shop buys back at half price.
     "INSERT INTO shop_catalogue (item_id, position, buy_price, sell_price) VALUES"
     "  (101, 1, 150, 75), (102, 2, 150, 75), (103, 3, 150, 75), (104, 4, 150, 75),"
     "  (105, 5, 400, 200), (106, 6, 400, 200), (107, 7, 400, 200), (108, 8, 400, 200),"
     "  (109, 9, 600, 300), (110, 10, 600, 300), (111, 11, 600, 300), (112, 12, 600, 300),"
     "  (113, 13, 600, 300), (114, 14, 600, 300), (115, 15, 600, 300), (116, 16, 600, 300),"
     "  (117, 17, 1000, 500);"},
    {"card packs in the shop, ahead of the items, and the rarity tiers their cards are drawn from",
     "CREATE TABLE card_tiers ("
     "  tier INTEGER PRIMARY KEY CHECK (tier BETWEEN 1 AND 255),"
     "  first_card INTEGER NOT NULL,"
     "  last_card INTEGER NOT NULL,"
     "  weight INTEGER NOT NULL CHECK (weight >= 0),"
     "  CHECK (first_card >= 1 AND first_card <= last_card AND last_card <= 100)"
     ");"
     // Monsters, the three guilds, the rare cards, the legendary ones (content/cards.tsv's categories).
     "INSERT INTO card_tiers (tier, first_card, last_card, weight) VALUES"
     "  (1, 1, 30, 60), (2, 31, 78, 30), (3, 79, 94, 9), (4, 95, 100, 1);"
     "CREATE TABLE shop_packs ("
     "  item_id INTEGER PRIMARY KEY REFERENCES shop_catalogue(item_id) ON DELETE CASCADE,"
     "  cards INTEGER NOT NULL CHECK (cards BETWEEN 1 AND 10),"
     "  least_tier INTEGER NOT NULL DEFAULT 0"
     ");"
     // Three, five and ten cards, the last of the ten rare at least; the shop never buys packs back.
     "INSERT INTO shop_catalogue (item_id, position, buy_price, sell_price) VALUES"
     "  (315, -3, 450, 0), (316, -2, 700, 0), (317, -1, 1800, 0);"
     "INSERT INTO shop_packs (item_id, cards, least_tier) VALUES (315, 3, 0), (316, 5, 0), (317, 10, 3);"},
    {"the newest lines of the general channel, for the players who enter",
     "CREATE TABLE chat_history ("
     "  id INTEGER PRIMARY KEY,"
     "  packet INTEGER NOT NULL,"
     "  name TEXT NOT NULL,"
     "  text TEXT NOT NULL,"
     "  said_at INTEGER NOT NULL DEFAULT (strftime('%s','now'))"
     ");"},
};

} // namespace

// The span's size doubles as the newest schema version, so appending an entry raises that version
// with no other change: two entries mean version 2. Removing or reordering entries would make
// existing databases skip or repeat steps. The array is static, so the span and the strings it
// leads to stay valid for the whole run of the program.
std::span<const StoreMigration> store_migrations() {
    return migrations;
}

} // namespace vlm
