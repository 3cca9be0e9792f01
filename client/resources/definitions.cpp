// Definitions: card, skill and item tables. Records are little-endian; texts are Windows-1252
// with a length prefix and no terminator.
#include "client/resources/definitions.h"

#include "client/resources/resources.h"

// Keeps three global tables in memory and turns an identifier into a position in them. Each loader
// sets entry 0 by hand, then load_table unpacks an archive entry and hands its bytes to a parser,
// which fills entries from 1 up through a bounded reader. A load must come before any lookup,
// since skill_index and item_index search whatever the tables hold at that moment.
s_card_definition card_definitions[DEFINITIONS_CARDS];
s_skill_definition skill_definitions[DEFINITIONS_SKILLS];
s_item_definition item_definitions[DEFINITIONS_ITEMS];

namespace {

constexpr int32_t DATA_CARDS = 4, DATA_SKILLS = 5, DATA_ITEMS = 6;

// A bounded cursor over a table: a read past the end fails and the record is dropped.
struct s_table_reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool ok;

    // Reads a little-endian number of 1 to 4 bytes: 34 12 gives 0x1234. pos never passes size, so
    // size - pos cannot wrap. Once ok is false every later read gives 0, which lets a parser check
    // it once per record.
    uint32_t uint(int bytes) {
        if (!ok || size - pos < size_t(bytes)) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; i++)
            v |= uint32_t(data[pos + size_t(i)]) << (8 * i);
        pos += size_t(bytes);
        return v;
    }
    // Moves past the full stored length even when a zero byte cuts the text short, so the next
    // field still starts in the right place.
    std::string text(size_t length) {
        if (!ok || size - pos < length) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
        // Texts end at their first zero byte, as the zero-terminated copies always did.
        return s.substr(0, s.find('\0'));
    }
};

// The buffer lives only for the parse call; the records keep their own string copies. When the
// entry cannot be read, the table keeps what it had.
template <typename Parse> void load_table(int32_t catalogue_entry, Parse parse) {
    packager_memory mem;
    if (!resources_read_entry(resources_data_entry(catalogue_entry), mem)) return;
    parse(static_cast<const uint8_t*>(mem.data), mem.size);
    packager_free_in_memory(&mem);
}

} // namespace

int definitions_parse_cards(const uint8_t* data, size_t size) {
    s_table_reader r = {data, size, 0, true};
    for (int i = 1; i < DEFINITIONS_CARDS; i++) {
        s_card_definition c;
        c.name = r.text(r.uint(1));
        c.category = uint8_t(r.uint(1));
        c.skill_id = uint16_t(r.uint(2));
        c.sheet = uint8_t(r.uint(1));
        c.picture_x = int32_t(r.uint(4));
        c.picture_y = int32_t(r.uint(4));
        // The record is built in a local and copied only when complete. If record 3 is cut short,
        // the result is 2 and entry 3 is left as it was.
        if (!r.ok) return i - 1;
        card_definitions[i] = c;
    }
    return DEFINITIONS_CARDS - 1;
}

int definitions_parse_skills(const uint8_t* data, size_t size) {
    s_table_reader r = {data, size, 0, true};
    for (int i = 1; i < DEFINITIONS_SKILLS; i++) {
        s_skill_definition s;
        s.id = uint16_t(r.uint(2));
        s.name = r.text(r.uint(1));
        s.skill_kind = uint8_t(r.uint(1));
        s.description = r.text(r.uint(2));
        if (!r.ok) return i - 1;
        skill_definitions[i] = s;
    }
    return DEFINITIONS_SKILLS - 1;
}

int definitions_parse_items(const uint8_t* data, size_t size) {
    s_table_reader r = {data, size, 0, true};
    for (int i = 1; i < DEFINITIONS_ITEMS; i++) {
        s_item_definition it;
        it.id = uint16_t(r.uint(2));
        it.name = r.text(r.uint(1));
        it.item_kind = uint8_t(r.uint(1));
        it.sheet = uint8_t(r.uint(1));
        it.picture_x = int32_t(r.uint(4));
        it.picture_y = int32_t(r.uint(4));
        it.description = r.text(r.uint(2));
        if (!r.ok) return i - 1;
        item_definitions[i] = it;
    }
    return DEFINITIONS_ITEMS - 1;
}

void definitions_load_cards() {
    card_definitions[0] = {"Dos", -1, -1, 0, 0, 0};
    load_table(DATA_CARDS, definitions_parse_cards);
}

void definitions_load_skills() {
    skill_definitions[0] = {"Aucune", "", 0, 0};
    load_table(DATA_SKILLS, definitions_parse_skills);
}

void definitions_load_items() {
    item_definitions[0] = {"Aucun", "", -1, -1, 0, 0, 0};
    load_table(DATA_ITEMS, definitions_parse_items);
}

// Identifier 0 is "none": it never matches a table entry, even one a short table left empty.
uint8_t skill_index(uint16_t id) {
    if (id == 0) return 0;
    for (int i = 1; i < DEFINITIONS_SKILLS; i++)
        if (skill_definitions[i].id == id) return uint8_t(i);
    return 0;
}

// Gives the first match; 0 means both "none" and "not found". The result fits a byte because the
// table has 78 entries.
uint8_t item_index(uint16_t id) {
    if (id == 0) return 0;
    for (int i = 1; i < DEFINITIONS_ITEMS; i++)
        if (item_definitions[i].id == id) return uint8_t(i);
    return 0;
}
