// Definitions: the fixed catalogue of cards, skills and items read from the archive's data
// tables (data entries 4, 5 and 6). Loaded when the main scene is created; read by every screen
// that shows a card, a skill or an item.
#pragma once

#include <cstdint>
#include <string>

constexpr int DEFINITIONS_CARDS = 101; // card numbers 0 (the back) to 100
constexpr int DEFINITIONS_SKILLS = 25; // 0 is "Aucune"
constexpr int DEFINITIONS_ITEMS = 78;  // 0 is "Aucun"

struct s_card_definition {
    std::string name;
    int32_t picture_x, picture_y; // top-left of the 85x103 picture in its 512x512 sheet
    uint16_t skill_id;            // 0: no skill
    uint8_t category;             // 0..7
    uint8_t sheet;                // card sheet 0..4
};

struct s_skill_definition {
    std::string name;
    std::string description;
    uint16_t id;
    uint8_t skill_kind; // 1 active, 2 passive
};

struct s_item_definition {
    std::string name;
    std::string description;
    int32_t picture_x, picture_y; // in its 256x256 sheet
    uint16_t id;
    uint8_t item_kind; // 1..3: the items menu tabs
    uint8_t sheet;     // item sheet 0..1
};

extern s_card_definition card_definitions[DEFINITIONS_CARDS];
extern s_skill_definition skill_definitions[DEFINITIONS_SKILLS];
extern s_item_definition item_definitions[DEFINITIONS_ITEMS];

void definitions_load_cards();
void definitions_load_skills();
void definitions_load_items();
uint8_t skill_index(uint16_t id);
uint8_t item_index(uint16_t id);

// Table parsers over raw bytes, used by the loaders. Each fills entries in file order and stops
// at the first record that would run past the end; returns the number of records read.
int definitions_parse_cards(const uint8_t* data, size_t size);
int definitions_parse_skills(const uint8_t* data, size_t size);
int definitions_parse_items(const uint8_t* data, size_t size);
