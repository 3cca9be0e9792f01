// The game's definitions: reads cards.tsv, skills.tsv and items.tsv from content/, checks them, gives
// each card and item its place on the picture sheets, and encodes the three tables the client reads
// (texts in Windows-1252, integers little-endian). Called by the catalogue builder and the art.
#include "contentgen.h"

#include "common/base/cp1252.h"

#include <charconv>
#include <fstream>
#include <set>

namespace {

// Keeps empty fields, as a column may be blank: "a", two tabs and "b" give three fields, the
// middle one empty. A line with n tabs gives n + 1 fields, which is what read_rows counts.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// The whole text must be a number of at most max, in the given base. A sign, a blank, an 0x prefix
// or an overflow fails, and out then keeps its old value.
bool parse_uint(const std::string& text, uint32_t max, uint32_t& out, int base = 10) {
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size() || v > max) return false;
    out = v;
    return true;
}

// Lines of a source table split at tabs, with the line number of each row for messages.
bool read_rows(const std::filesystem::path& path, size_t columns, std::vector<std::vector<std::string>>& rows,
               std::vector<int>& line_numbers, std::string& error) {
    std::vector<cg_source_line> lines;
    if (!source_lines(path, lines, error)) return false;
    for (const cg_source_line& line : lines) {
        auto fields = split_tabs(line.text);
        if (fields.size() != columns) {
            error = path.string() + ":" + std::to_string(line.number) + ": expected " +
                    std::to_string(columns) + " tab-separated fields";
            return false;
        }
        // Rows and line numbers are added in step and neither is cleared here, so content_load has
        // to empty both between tables.
        rows.push_back(std::move(fields));
        line_numbers.push_back(line.number);
    }
    return true;
}

std::string where(const std::filesystem::path& path, int line) {
    return path.string() + ":" + std::to_string(line);
}

void put8(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
}
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// The length byte counts the converted text, not the UTF-8: "Défaite" is 8 bytes in UTF-8 and 7 in
// Windows-1252, so 7 is written. No terminator follows. One byte holds at most 255, the limit
// content_check sets on names.
void put_text8(std::vector<uint8_t>& out, const std::string& utf8) {
    const std::string text = utf8_to_cp1252(utf8);
    put8(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
void put_text16(std::vector<uint8_t>& out, const std::string& utf8) {
    const std::string text = utf8_to_cp1252(utf8);
    put16(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

bool source_lines(const std::filesystem::path& path, std::vector<cg_source_line>& out, std::string& error) {
    out.clear();
    // Binary mode leaves line ends as they are on every platform; the CR of a CR LF file is
    // removed by hand below.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be read";
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); number++) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Only a # in the first column starts a comment, and a line of spaces counts as data. The
        // line number advances for skipped lines too.
        if (text.empty() || text[0] == '#') continue;
        out.push_back({number, std::move(text)});
    }
    return true;
}

// Its length sets the width of the glyph strips: 20 characters at 19 pixels make 380, so adding
// one widens both strips in card_sheet_strips.
const char* const CG_STAT_GLYPHS = "0123456789ABCDEFPMX?";

// Right and bottom edges are exclusive, so rectangles that only touch do not overlap: x 1 with
// width 69 ends at 70, where a neighbour may start.
bool rect_overlaps(const cg_rect& a, const cg_rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

cg_rect card_slot_rect(int slot) {
    // Three rows of six above the frame strip, then two beside it, left of the first frame.
    if (slot < 18) return {1 + CG_CARD_W * (slot % 6), 1 + CG_CARD_H * (slot / 6), CG_CARD_W, CG_CARD_H};
    return {1 + CG_CARD_W * (slot - 18), 310, CG_CARD_W, CG_CARD_H};
}

// Eight to a row on a 32-pixel grid set in by one pixel: slot 10 is column 2 of row 1, at x 65, y
// 33.
cg_rect item_slot_rect(int slot) {
    return {1 + 32 * (slot % 8), 1 + 32 * (slot / 8), CG_ITEM_ICON, CG_ITEM_ICON};
}

// The areas of a card sheet used for something other than card pictures. On the left the arrows
// end at y 440, the badges run from 441 to 458 and the highlighted arrows start at 459, so a
// taller piece would run into the next.
std::vector<cg_rect> card_sheet_strips() {
    const int glyphs = int(std::string_view(CG_STAT_GLYPHS).size());
    return {
        {171, 310, 4 * CG_CARD_W, CG_CARD_H}, // frames of colours 0 to 3
        {86, 414, 19 * glyphs, 18},           // statistic glyphs, first, third and fourth character
        {86, 432, 19 * glyphs, 18},           // statistic glyphs, second character
        {1, 441, 18 * CG_BADGES, 17},         // badges
        {1, 414, 52, 26},                     // arrows
        {1, 459, 52, 26},                     // highlighted arrows
    };
}

// Neighbours can lie a pixel apart or touch: the battle digits end at y 441 and the combo counts
// start at 442. Moving or enlarging a piece means checking those around it.
std::vector<cg_rect> game_sheet_pieces() {
    return {
        {1, 224, 3 * CG_CARD_W + 2, CG_CARD_H}, // back, empty cell, blocked cell
        {1, 328, 51, 62},                       // small back
        {1, 409, 250, 32},                      // battle digits
        {362, 1, CG_CARD_W, CG_CARD_H},         // overlay
        {1, 1, 69, 70},                         // two-player score panel
        {70, 1, 94, 94},                        // four-player score panel
        {53, 339, 320, 69},                     // score values 0 to 29
        {165, 1, 153, 83},                      // transfer banners, gain then loss
        {347, 188, 110, 35},                    // combo label
        {28, 442, 27 * 18, 36},                 // combo counts 0 to 17
        {0, 0, 14, 101},                        // left edge strip
        {362, 105, 83, 14},                     // top edge strip
    };
}

std::vector<cg_result_banner> result_banners() {
    return {
        {1, {223, 1, 228, 108}, "Victoire !", 0x2E8A3E},      {0, {1, 1, 220, 98}, "Défaite", 0xA02A24},
        {2, {1, 110, 369, 98}, "Égalité", 0x3A6AB0},          {255, {1, 209, 338, 98}, "Abandon", 0x6A5A80},
        {254, {1, 308, 405, 97}, "Partie annulée", 0x5A5A5A},
    };
}

// Cards are read before skills, so a card's skill id cannot be checked as it is read; rules across
// rows and tables wait for content_check at the end. On failure out may hold part of the content.
bool content_load(const std::filesystem::path& dir, cg_content& out, std::string& error) {
    out = {};
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;

    const auto cards_path = dir / "cards.tsv";
    if (!read_rows(cards_path, 4, rows, lines, error)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& f = rows[i];
        cg_card card;
        uint32_t number = 0, category = 0, skill = 0;
        if (!parse_uint(f[0], 1000, number) || !parse_uint(f[2], 255, category) ||
            !parse_uint(f[3], 0xFFFF, skill)) {
            error = where(cards_path, lines[i]) + ": bad number";
            return false;
        }
        card.number = number;
        card.name = f[1];
        card.category = uint8_t(category);
        card.skill_id = uint16_t(skill);
        // The index is taken before the push, so the first card gets slot 0 of sheet 0. Inserting
        // a row moves the picture of each card after it.
        const int index = int(out.cards.size());
        card.sheet = uint8_t(index / CG_CARDS_PER_SHEET);
        const cg_rect r = card_slot_rect(index % CG_CARDS_PER_SHEET);
        card.picture_x = r.x;
        card.picture_y = r.y;
        out.cards.push_back(std::move(card));
    }

    rows.clear();
    lines.clear();
    const auto skills_path = dir / "skills.tsv";
    if (!read_rows(skills_path, 4, rows, lines, error)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& f = rows[i];
        uint32_t id = 0, kind = 0;
        if (!parse_uint(f[0], 0xFFFF, id) || !parse_uint(f[1], 255, kind)) {
            error = where(skills_path, lines[i]) + ": bad number";
            return false;
        }
        out.skills.push_back({uint16_t(id), uint8_t(kind), f[2], f[3]});
    }

    rows.clear();
    lines.clear();
    const auto items_path = dir / "items.tsv";
    if (!read_rows(items_path, 6, rows, lines, error)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& f = rows[i];
        cg_item item;
        uint32_t id = 0, kind = 0, colour = 0;
        // The colour is exactly six hex digits: "FF8000" gives 0xFF8000, while "F80" is a valid
        // number but fails on its length.
        if (!parse_uint(f[0], 0xFFFF, id) || !parse_uint(f[1], 255, kind) ||
            !parse_uint(f[3], 0xFFFFFF, colour, 16) || f[3].size() != 6) {
            error = where(items_path, lines[i]) + ": bad number or colour";
            return false;
        }
        item.id = uint16_t(id);
        item.kind = uint8_t(kind);
        item.icon = f[2];
        item.colour = colour;
        item.name = f[4];
        item.description = f[5];
        const int index = int(out.items.size());
        item.sheet = uint8_t(index / CG_ITEMS_PER_SHEET);
        const cg_rect r = item_slot_rect(index % CG_ITEMS_PER_SHEET);
        item.picture_x = r.x;
        item.picture_y = r.y;
        out.items.push_back(std::move(item));
    }
    return content_check(out, error);
}

bool content_check(const cg_content& c, std::string& error) {
    if (c.cards.size() != 100 || c.skills.size() != 24 || c.items.size() != 77) {
        error = "content must hold 100 cards, 24 skills and 77 items";
        return false;
    }
    std::set<uint16_t> skill_ids;
    for (size_t i = 0; i < c.skills.size(); ++i) {
        const cg_skill& s = c.skills[i];
        // The skills menu lists definitions 1-11 on its passive tab and 12-24 on its active tab.
        const uint8_t want = i < 11 ? 1 : 2;
        // Id 0 is refused because a card uses 0 for having no skill. The ids gathered here serve
        // the check of the cards, so the skills must come first.
        if (s.id == 0 || !skill_ids.insert(s.id).second || s.kind != want) {
            error = "skill " + std::to_string(i + 1) + ": id 0, duplicate id or wrong kind";
            return false;
        }
        // Lengths are measured after conversion, as put_text8 and put_text16 store them; a longer
        // text would have its length cut and spoil the reading of what follows.
        if (utf8_to_cp1252(s.name).size() > 255 || utf8_to_cp1252(s.description).size() > 0xFFFF) {
            error = "skill " + std::to_string(i + 1) + ": text too long";
            return false;
        }
    }
    for (size_t i = 0; i < c.cards.size(); ++i) {
        const cg_card& card = c.cards[i];
        // The number must equal the row's position, because table_cards does not write it: only
        // the order of the records carries it. The ? test looks at the converted name, so one put
        // in by the conversion would be refused too.
        if (card.number != i + 1 || card.category < 1 || card.category > 7 ||
            (card.skill_id != 0 && !skill_ids.count(card.skill_id)) || card.name.empty() ||
            utf8_to_cp1252(card.name).size() > 255 ||
            utf8_to_cp1252(card.name).find('?') != std::string::npos) {
            error = "card " + std::to_string(i + 1) + ": bad number, category, skill or name";
            return false;
        }
    }
    std::set<uint16_t> item_ids;
    for (size_t i = 0; i < c.items.size(); ++i) {
        const cg_item& item = c.items[i];
        // A description may be empty, a name may not. The insert also records the id, so the
        // second item with the same id fails.
        if (item.id == 0 || !item_ids.insert(item.id).second || item.kind < 1 || item.kind > 3 ||
            item.name.empty() || utf8_to_cp1252(item.name).size() > 255 ||
            utf8_to_cp1252(item.description).size() > 0xFFFF) {
            error = "item " + std::to_string(i + 1) + ": id 0, duplicate id, bad kind or name";
            return false;
        }
    }
    return true;
}

// Records follow each other with neither count nor padding. Each takes 13 bytes plus its name, so
// a 5-byte name makes 18, and a reader has to walk them in order.
std::vector<uint8_t> table_cards(const cg_content& content) {
    std::vector<uint8_t> out;
    for (const cg_card& card : content.cards) {
        put_text8(out, card.name);
        put8(out, card.category);
        put16(out, card.skill_id);
        put8(out, card.sheet);
        put32(out, uint32_t(card.picture_x));
        put32(out, uint32_t(card.picture_y));
    }
    return out;
}

std::vector<uint8_t> table_skills(const cg_content& content) {
    std::vector<uint8_t> out;
    for (const cg_skill& skill : content.skills) {
        put16(out, skill.id);
        put_text8(out, skill.name);
        put8(out, skill.kind);
        put_text16(out, skill.description);
    }
    return out;
}

// Each record takes 15 bytes plus name and description. Icon and colour are left out of it.
std::vector<uint8_t> table_items(const cg_content& content) {
    std::vector<uint8_t> out;
    for (const cg_item& item : content.items) {
        put16(out, item.id);
        put_text8(out, item.name);
        put8(out, item.kind);
        put8(out, item.sheet);
        put32(out, uint32_t(item.picture_x));
        put32(out, uint32_t(item.picture_y));
        put_text16(out, item.description);
    }
    return out;
}

// A 14-byte header, then 8 bytes per frame, so three frames make 38 bytes. The frame count is a
// single byte, so an animation can have 255 frames at most.
std::vector<uint8_t> animation_block(const cg_animation& a) {
    std::vector<uint8_t> out;
    put32(out, a.id);
    put32(out, a.width);
    put32(out, a.height);
    put8(out, a.extra);
    put8(out, uint32_t(a.frames.size()));
    for (const auto& [u, v] : a.frames) {
        put32(out, uint32_t(u));
        put32(out, uint32_t(v));
    }
    return out;
}
