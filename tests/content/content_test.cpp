// Tests of the generated data archive, read from the one the build made (built_archive.h): catalogue
// numbering, image and font blocks, the three definition tables; that a fresh build from the sources
// gives the same bytes; and the generator's own building blocks.
#include "built_archive.h"
#include "content/skin.h"
#include "contentgen.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

using namespace built_archive;

namespace {

// Most tests read entries of the built archive through the shared fixture and decode them field by
// field, so that sizes, counts and rectangles are checked against each other. Entries are picked
// by catalogue number, which makes the order of the catalogue part of what is tested. One test
// runs the whole generator again and compares the archives, and the last three feed small inputs
// to its building blocks. The u32, u16 and f32 readers do not check bounds, and a missing entry
// comes back empty, so block sizes are asserted before fields are read.
const std::filesystem::path CONTENT_DIR = VLM_CONTENT_DIR;

TEST_F(ContentArchive, EveryCatalogueNameIsInTheArchive) {
    // These floors keep the loop below from passing on an empty catalogue.
    ASSERT_GE(cat.tex.size(), 25u);
    ASSERT_GE(cat.dat.size(), 7u);
    for (const auto* list : {&cat.tex, &cat.dat})
        for (const std::string& name : *list)
            EXPECT_GE(packager_find(&archive, name.c_str()), 0) << name;
}

TEST_F(ContentArchive, TexturesAreWellFormedImageBlocksOfTheQuotedSizes) {
    struct quoted {
        size_t entry;
        uint32_t w, h;
    };
    // start-up picture, the two skins, the two menu backdrop textures
    for (const quoted q :
         {quoted{0, 640, 480}, {3, 512, 512}, {4, 512, 512}, {23, 512, 512}, {24, 512, 512}}) {
        const auto b = entry(cat.tex.at(q.entry));
        ASSERT_GE(b.size(), 8u);
        EXPECT_EQ(u32(b, 0), q.w) << cat.tex[q.entry];
        EXPECT_EQ(u32(b, 4), q.h) << cat.tex[q.entry];
    }
    // A block is width, height and four bytes per pixel, with nothing after them: 640 by 480 takes
    // 8 + 1228800 = 1228808 bytes. The 4ull makes the product 64-bit.
    for (const std::string& name : cat.tex) {
        const auto b = entry(name);
        ASSERT_GE(b.size(), 8u) << name;
        EXPECT_EQ(b.size(), 8 + 4ull * u32(b, 0) * u32(b, 4)) << name;
    }
}

TEST_F(ContentArchive, FontBlocksHold224GlyphsWithCoordinatesOnTheirTexture) {
    for (size_t f = 0; f < 4; ++f) {
        const auto b = entry(cat.dat.at(f));
        ASSERT_GE(b.size(), 7u);
        // The header is 7 bytes: line height, cell height, spacing, then this count at the odd
        // offset 3, which u32 can read because it assembles single bytes. One width byte per glyph
        // follows, then 16 bytes of coordinates per glyph, so 224 glyphs take 7 + 17 * 224 = 3815
        // bytes.
        const uint32_t n = u32(b, 3);
        ASSERT_EQ(n, 224u) << f;
        ASSERT_EQ(b.size(), 7 + 17ull * n) << f;
        EXPECT_GE(b[0], 10) << "line height";
        EXPECT_GE(b[1], b[0] - 2) << "cell height";
        EXPECT_LT(b[2], 3) << "spacing";
        // Fonts 0 and 1 take their glyphs from texture entry 1, fonts 2 and 3 from entry 2.
        const auto tex = entry(cat.tex.at(f < 2 ? 1 : 2)); // font textures A and B
        const uint32_t tw = u32(tex, 0), th = u32(tex, 4);
        for (uint32_t g = 0; g < n; ++g) {
            const uint8_t width = b[7 + g];
            // The coordinates start after all the widths: those of glyph 1 are at 7 + 224 + 16 =
            // 247.
            const size_t at = 7 + n + 16 * g;
            const float l = f32(b, at), t = f32(b, at + 4), r = f32(b, at + 8), bo = f32(b, at + 12);
            EXPECT_GT(width, b[2]) << "glyph " << g;
            ASSERT_TRUE(0 <= l && l < r && r <= 1 && 0 <= t && t < bo && bo <= 1) << "glyph " << g;
            // Coordinates are fractions of the texture, so multiplying by its size must give back
            // the width in pixels. The tolerance covers float rounding.
            EXPECT_NEAR((r - l) * tw, width, 1e-3) << "glyph " << g;
            EXPECT_NEAR((bo - t) * th, b[1], 1e-3) << "glyph " << g;
        }
    }
}

TEST_F(ContentArchive, TablesParseToTheirExactCounts) {
    // The three tables are runs of records of varying length with no index, so `at` walks them and
    // each step depends on the lengths read before it. One wrong length shifts everything after
    // it.
    const auto skills = entry(cat.dat.at(5));
    std::vector<uint16_t> skill_ids;
    size_t at = 0;
    for (int i = 0; i < 24; ++i) {
        // Three bytes are enough for the id and the length byte of the name, which are read before
        // the next check.
        ASSERT_LE(at + 3, skills.size());
        skill_ids.push_back(u16(skills, at));
        at += 2;
        at += 1 + skills[at]; // name
        // Covers the kind byte and the two-byte length of the description.
        ASSERT_LE(at + 3, skills.size());
        EXPECT_EQ(skills[at], i < 11 ? 1 : 2) << "passive skills first, then active ones";
        at += 1;
        at += 2 + u16(skills, at); // description
    }
    // Ending exactly at the size rules out both a cut last record and extra bytes after it.
    EXPECT_EQ(at, skills.size());

    const auto cards = entry(cat.dat.at(4));
    const auto strips = card_sheet_strips();
    // One list of taken rectangles for each of the five card sheets, so that only cards on the
    // same sheet are compared.
    std::vector<cg_rect> used[5];
    at = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_LT(at, cards.size());
        const size_t name_len = cards[at];
        EXPECT_GT(name_len, 0u) << "card " << i + 1;
        at += 1 + name_len;
        // The fixed part after the name is 12 bytes: category, two bytes of skill id, sheet, then
        // x and y of four bytes each.
        ASSERT_LE(at + 12, cards.size());
        const uint8_t category = cards[at];
        const uint16_t skill = u16(cards, at + 1);
        const uint8_t sheet = cards[at + 3];
        const cg_rect r{int(u32(cards, at + 4)), int(u32(cards, at + 8)), CG_CARD_W, CG_CARD_H};
        at += 12;
        EXPECT_TRUE(category >= 1 && category <= 7) << "card " << i + 1;
        // Skill 0 is accepted without a match; any other id must be among those collected from the
        // skill table above, which is why that table is parsed first.
        EXPECT_TRUE(skill == 0 || std::find(skill_ids.begin(), skill_ids.end(), skill) != skill_ids.end());
        // This has to stop the test, because sheet indexes `used` below.
        ASSERT_LT(sheet, 5) << "card " << i + 1;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 512 && r.y + r.h <= 512) << "card " << i + 1;
        for (const cg_rect& s : strips)
            EXPECT_FALSE(rect_overlaps(r, s)) << "card " << i + 1;
        for (const cg_rect& o : used[sheet])
            EXPECT_FALSE(rect_overlaps(r, o)) << "card " << i + 1;
        // Added only after the checks, otherwise the card would overlap itself.
        used[sheet].push_back(r);
    }
    EXPECT_EQ(at, cards.size());

    const auto items = entry(cat.dat.at(6));
    std::vector<cg_rect> icons[2];
    at = 0;
    for (int i = 0; i < 77; ++i) {
        ASSERT_LE(at + 3, items.size());
        EXPECT_NE(u16(items, at), 0);
        at += 2;
        at += 1 + items[at];
        // Twelve bytes hold kind, sheet, x and y (10 in all) and the two-byte length of the
        // description, which is stepped over last.
        ASSERT_LE(at + 12, items.size());
        const uint8_t kind = items[at], sheet = items[at + 1];
        const cg_rect r{int(u32(items, at + 2)), int(u32(items, at + 6)), CG_ITEM_ICON, CG_ITEM_ICON};
        at += 10;
        at += 2 + u16(items, at);
        EXPECT_TRUE(kind >= 1 && kind <= 3) << "item " << i + 1;
        // Stops the test before sheet is used as an index into the two icon lists.
        ASSERT_LT(sheet, 2) << "item " << i + 1;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 256 && r.y + r.h <= 256) << "item " << i + 1;
        for (const cg_rect& o : icons[sheet])
            EXPECT_FALSE(rect_overlaps(r, o)) << "item " << i + 1;
        icons[sheet].push_back(r);
    }
    EXPECT_EQ(at, items.size());
}

// Every piece of the skin layout (content/skin.h, which the widgets read), in both themes, holds
// a drawn picture, and no two pieces share skin pixels (a new piece needs a place of its own).
TEST_F(ContentArchive, SkinsCarryEveryPieceOfTheLayout) {
    std::vector<std::pair<std::string, s_skin_rect>> pieces;
    auto add = [&](const std::string& name, s_skin_rect r) { pieces.push_back({name, r}); };
    auto button = [&](const std::string& name, const s_skin_button& b) {
        add(name + " normal", {b.normal.x, b.normal.y, b.w, b.h});
        add(name + " hover", {b.hover.x, b.hover.y, b.w, b.h});
        add(name + " pressed", {b.pressed.x, b.pressed.y, b.w, b.h});
    };
    const int T = SKIN_TILE;
    auto frame = [&](const std::string& name, const s_skin_frame& f, bool own_fill) {
        for (s_skin_point p : {f.tl, f.tr, f.bl, f.br})
            add(name + " corner", {p.x, p.y, f.b, f.b});
        add(name + " top", {f.top.x, f.top.y, T, f.b});
        add(name + " bottom", {f.bottom.x, f.bottom.y, T, f.b});
        add(name + " left", {f.left.x, f.left.y, f.b, T});
        add(name + " right", {f.right.x, f.right.y, f.b, T});
        if (own_fill) add(name + " fill", {f.fill.x, f.fill.y, T, T});
    };
    frame("bubble", SKIN_FRAME_BUBBLE, true);
    frame("titled", SKIN_FRAME_TITLED, true);
    frame("panel", SKIN_FRAME_PANEL, false);
    EXPECT_EQ(SKIN_FRAME_PANEL.fill.x, SKIN_FRAME_TITLED.fill.x) << "the panel shares the titled fill";
    EXPECT_EQ(SKIN_FRAME_PANEL.fill.y, SKIN_FRAME_TITLED.fill.y);
    frame("inset", SKIN_FRAME_INSET, true);
    add("bubble tab", SKIN_BUBBLE_TAB);
    for (s_skin_point p : SKIN_BUBBLE_TAILS)
        add("bubble tail", {p.x, p.y, SKIN_BUBBLE_TAIL_SIZE, SKIN_BUBBLE_TAIL_SIZE});
    add("title bar left", SKIN_TITLEBAR_LEFT);
    add("title bar middle", SKIN_TITLEBAR_MIDDLE);
    add("title bar right", SKIN_TITLEBAR_RIGHT);
    button("OK", SKIN_BUTTON_OK);
    button("accept", SKIN_BUTTON_ACCEPT);
    button("refuse", SKIN_BUTTON_REFUSE);
    button("send", SKIN_BUTTON_SEND);
    button("big", SKIN_BUTTON_BIG);
    add("tab selected", SKIN_TAB_SELECTED);
    button("tab left", SKIN_TAB_LEFT);
    button("tab right", SKIN_TAB_RIGHT);
    add("more tabs", SKIN_TAB_MORE);
    add("tab icon private", SKIN_TAB_ICON_PRIVATE);
    for (int k = 1; k <= 5; ++k)
        add("tab icon " + std::to_string(k), skin_tab_icon(k));
    button("close box", SKIN_CLOSE_BOX);
    button("scroll up", SKIN_SCROLL_UP);
    button("scroll down", SKIN_SCROLL_DOWN);
    add("thumb", SKIN_SCROLL_THUMB);
    add("thumb held", SKIN_SCROLL_THUMB_HELD);
    add("track", SKIN_SCROLL_TRACK);
    add("chat field", SKIN_FIELD_CHAT);
    add("form field", SKIN_FIELD_FORM);
    button("lobby button", SKIN_LOBBY_BUTTON);
    for (int k = 1; k <= SKIN_POPUP_ICONS; ++k)
        add("popup icon " + std::to_string(k), skin_popup_icon(k));
    add("gauge frame", SKIN_GAUGE_FRAME);
    add("small gauge frame", SKIN_GAUGE_FRAME_SMALL);
    add("gauge fill", SKIN_GAUGE_FILL);
    add("gauge fill alt", SKIN_GAUGE_FILL_ALT);
    add("gauge fill full", SKIN_GAUGE_FILL_FULL);
    add("gauge star", SKIN_GAUGE_ICON_STAR);
    add("gauge rune", SKIN_GAUGE_ICON_RUNE);
    add("separator end", SKIN_SEPARATOR_END);
    add("separator body", SKIN_SEPARATOR_BODY);
    for (int i = 0; i < 3; ++i)
        add("three-state " + std::to_string(i), skin_tristate(i));
    for (int i = 0; i < 4; ++i)
        add("row mark " + std::to_string(i), skin_row_mark(i));
    add("menu marker", SKIN_MENU_MARKER);
    add("table full", SKIN_TABLE_FULL);
    add("table playing", SKIN_TABLE_PLAYING);
    add("lock open", SKIN_LOCK_OPEN);
    add("lock closed", SKIN_LOCK_CLOSED);
    add("team mark", SKIN_TEAM_MARK);
    for (int k = 0; k < 2; ++k)
        add("team badge " + std::to_string(k + 1), SKIN_TEAM_BADGES[k]);
    for (int k = 0; k < 8; ++k)
        add("table number " + std::to_string(k + 1), SKIN_TABLE_NUMBERS[k]);
    for (int d = 0; d < 10; ++d)
        add("digit " + std::to_string(d), skin_grid_digit(d));
    add("grid hover", SKIN_GRID_HOVER);
    for (int c = 0; c < 8; ++c) {
        add("grid cell " + std::to_string(c), skin_grid_cell(c, false));
        add("grid cells " + std::to_string(c), skin_grid_cell(c, true));
    }
    add("card information mark", SKIN_CARD_INFO_MARK);
    add("skill passive / notice 1", SKIN_SKILL_PASSIVE);
    add("skill active / notice 2", SKIN_SKILL_ACTIVE);
    add("skill passive locked", SKIN_SKILL_PASSIVE_LOCKED);
    add("skill active locked", SKIN_SKILL_ACTIVE_LOCKED);
    add("skill not owned", SKIN_SKILL_NOT_OWNED);
    add("notice 3", SKIN_NOTICE_ICONS[2]);
    add("notice 4", SKIN_NOTICE_ICONS[3]);

    for (size_t i = 0; i < pieces.size(); ++i) {
        const s_skin_rect& r = pieces[i].second;
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= SKIN_SIZE && r.y + r.h <= SKIN_SIZE)
            << pieces[i].first;
        for (size_t j = 0; j < i; ++j) {
            const s_skin_rect& o = pieces[j].second;
            EXPECT_FALSE(rect_overlaps({r.x, r.y, r.w, r.h}, {o.x, o.y, o.w, o.h}))
                << pieces[i].first << " overlaps " << pieces[j].first;
        }
    }
    for (size_t skin : {3u, 4u}) {
        const auto b = entry(cat.tex.at(skin));
        ASSERT_EQ(b.size(), 8u + 4u * SKIN_SIZE * SKIN_SIZE);
        for (const auto& [name, r] : pieces) {
            int opaque = 0;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x)
                    opaque += b[8 + 4 * (size_t(y) * SKIN_SIZE + x) + 3] > 128;
            EXPECT_GT(opaque, r.w * r.h / 8) << "skin " << skin << ": " << name;
        }
        // Frame edges are repeated along their length, so every column of a top edge is the same.
        for (const s_skin_frame* f : {&SKIN_FRAME_TITLED, &SKIN_FRAME_PANEL, &SKIN_FRAME_INSET})
            for (int x = f->top.x + 1; x < f->top.x + T; ++x)
                for (int y = f->top.y; y < f->top.y + f->b; ++y)
                    ASSERT_EQ(u32(b, 8 + 4 * (size_t(y) * SKIN_SIZE + x)),
                              u32(b, 8 + 4 * (size_t(y) * SKIN_SIZE + f->top.x)))
                        << "edge at (" << f->top.x << ", " << f->top.y << ") column " << x;
        // The dialog looks draw a thin border: from that depth on, their top and left edges show
        // the plain fill, so that texts written 8 to 13 pixels inside a frame never meet the gold line.
        const std::pair<const s_skin_frame*, int> thin[] = {
            {&SKIN_FRAME_BUBBLE, 7}, {&SKIN_FRAME_TITLED, 10}, {&SKIN_FRAME_PANEL, 10}};
        for (const auto& [f, depth] : thin) {
            const uint32_t fill = u32(b, 8 + 4 * (size_t(f->top.y + f->b - 1) * SKIN_SIZE + f->top.x));
            for (int d = depth; d < f->b; ++d) {
                EXPECT_EQ(u32(b, 8 + 4 * (size_t(f->top.y + d) * SKIN_SIZE + f->top.x)), fill)
                    << "skin " << skin << ": top edge at (" << f->top.x << ", " << f->top.y << ") depth "
                    << d;
                EXPECT_EQ(u32(b, 8 + 4 * (size_t(f->left.y) * SKIN_SIZE + f->left.x + d)), fill)
                    << "skin " << skin << ": left edge at (" << f->left.x << ", " << f->left.y << ") depth "
                    << d;
            }
        }
    }
}

// Counts the pixels of r with alpha above 128, taking the row length from the block's own width.
// Nothing is clipped: the caller must pass a rectangle that lies inside the picture.
int opaque_pixels(const std::vector<uint8_t>& block, const cg_rect& r) {
    const uint32_t w = u32(block, 0);
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            n += block[8 + 4 * (size_t(y) * w + x) + 3] > 128;
    return n;
}

// The sheets hold the pieces the card, board and match code read: the common strips on game sheet 0
// and every card sheet, the game sheet's own pieces, the result banners.
TEST_F(ContentArchive, SheetsCarryTheirFixedPieces) {
    std::vector<cg_rect> strips;
    for (int c = 0; c < 4; ++c)
        strips.push_back({171 + 85 * c, 310, 85, 103});
    for (int v = 0; v < 20; ++v)
        strips.push_back({86 + 19 * v, 432, 19, 18});
    for (int v = 1; v < CG_BADGES; ++v)
        strips.push_back({1 + 18 * v, 441, 18, 17});
    for (int y : {459, 472})
        for (int x : {1, 14, 27, 40})
            strips.push_back({x, y, 13, 13});
    for (size_t sheet = 6; sheet <= 10; ++sheet) {
        const auto b = entry(cat.tex.at(sheet));
        ASSERT_EQ(u32(b, 0), 512u);
        for (const cg_rect& r : strips)
            EXPECT_GT(opaque_pixels(b, r), r.w * r.h / 10) << sheet << " " << r.x << "," << r.y;
        for (int slot = 0; slot < CG_CARDS_PER_SHEET; ++slot) {
            const cg_rect r = card_slot_rect(slot);
            EXPECT_GT(opaque_pixels(b, {r.x + 6, r.y + 6, r.w - 12, r.h - 12}), 500)
                << sheet << " slot " << slot;
        }
    }
    const auto game = entry(cat.tex.at(5));
    for (const cg_rect& r : game_sheet_pieces())
        if (r.w > 14 && r.h > 14) {
            EXPECT_GT(opaque_pixels(game, r), r.w * r.h / 12) << r.x << "," << r.y;
        }
    for (int d = 0; d < 10; ++d)
        EXPECT_GT(opaque_pixels(game, {1 + 25 * d, 409, 25, 32}), 60) << "digit " << d;
    const auto results = entry(cat.tex.at(25));
    for (const cg_result_banner& banner : result_banners())
        EXPECT_GT(opaque_pixels(results, banner.place), banner.place.w * banner.place.h / 2) << banner.result;
    EXPECT_GT(opaque_pixels(results, CG_WINNER_MARK), CG_WINNER_MARK.w * CG_WINNER_MARK.h / 3);
    for (const cg_result_banner& banner : result_banners())
        EXPECT_FALSE(rect_overlaps(banner.place, CG_WINNER_MARK)) << banner.result;
    const auto title = entry(cat.tex.at(26));
    for (int b = 0; b < 5; ++b)
        for (int st = 0; st < 3; ++st) {
            const cg_rect r = title_button_rect(b, st);
            EXPECT_TRUE(r.x + r.w <= 512 && r.y + r.h <= 512);
            EXPECT_GT(opaque_pixels(title, r), r.w * r.h * 9 / 10) << "title button " << b << " state " << st;
        }
    EXPECT_EQ(result_banners().back().place.x, 1);
    EXPECT_EQ(result_banners().back().place.y, 308);
}

TEST_F(ContentArchive, TextsAreWindows1252) {
    // "Araignée des Ronces" is card 6: its name holds é as the single byte 0xE9.
    const auto cards = entry(cat.dat.at(4));
    // Walks over the first five records, each a length byte, the name and 12 fixed bytes, to stand
    // on the length byte of card 6. In UTF-8 the é would take two bytes and the comparison would
    // fail.
    size_t at = 0;
    for (int i = 0; i < 5; ++i)
        at += 1 + cards[at] + 12;
    const std::string name(cards.begin() + at + 1, cards.begin() + at + 1 + cards[at]);
    // The literal is cut after \xE9 because the next letter, e, is a hex digit and would be taken
    // into the escape.
    EXPECT_EQ(name, "Araign\xE9"
                    "e des Ronces");
}

TEST_F(ContentArchive, PointerAnimationFramesLieOnTheSkin) {
    const auto b = entry(cat.dat.at(7));
    ASSERT_GE(b.size(), 14u);
    EXPECT_EQ(u32(b, 0), 1001u);
    // One width and height serve all the frames; each frame stores only its corner on the skin.
    const uint32_t w = u32(b, 4), h = u32(b, 8);
    EXPECT_EQ(w, 70u);
    EXPECT_EQ(h, 45u);
    const uint8_t frames = b[13];
    // A 14-byte header, whose last byte is the frame count, is followed by 8 bytes per frame: 6
    // frames would give 62 bytes.
    ASSERT_EQ(b.size(), 14 + 8ull * frames);
    ASSERT_GT(frames, 1);
    for (int i = 0; i < frames; ++i) {
        const uint32_t u = u32(b, 14 + 8 * i), v = u32(b, 18 + 8 * i);
        // The corner plus the shared size must stay within the 512-pixel skin, so with a width of
        // 70 the largest u is 442.
        EXPECT_LE(u + w, 512u);
        EXPECT_LE(v + h, 512u);
    }
}

// The generator run once more, in this process, on the same sources: the bytes of the archive the
// build made. Fails when the generator is not deterministic or the built archive is out of date.
TEST_F(ContentArchive, AFreshBuildFromTheSourcesGivesTheBuiltArchiveByteForByte) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("content_fresh_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    cg_build_options options;
    options.content_dir = CONTENT_DIR;
    std::vector<cg_entry> entries;
    ASSERT_TRUE(content_build(options, entries, error)) << error;
    ASSERT_TRUE(archive_write(dir / "Data.zpk", entries, error)) << error;
    // Both archives are read into memory here, so the folder can be removed before the comparison
    // and does not stay behind when that fails.
    const auto fresh = read_all(dir / "Data.zpk"), built = read_all(BUILT_ARCHIVE);
    std::filesystem::remove_all(dir);
    // read_all gives an empty vector for a file it cannot open, and two empty vectors would
    // compare equal.
    ASSERT_GT(fresh.size(), 100000u);
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the contents of
    // both archives.
    EXPECT_TRUE(fresh == built) << "a fresh build (" << fresh.size() << " bytes) differs from "
                                << BUILT_ARCHIVE << " (" << built.size() << " bytes)";
}

TEST(ContentImage, BlockStoresEachPixelAsLittleEndianArgbWithStraightAlpha) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_t* cr = cairo_create(s);
    // SOURCE stores the given colour and alpha in place of what is there, without blending.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1.0, 0.0, 0.0, 0.5); // half-transparent red: Cairo stores it premultiplied
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1.0);
    cairo_rectangle(cr, 1, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The image is taken while the surface still exists; everything after works on the image
    // alone.
    const cg_image image = image_from_surface(s);
    cairo_surface_destroy(s);
    const std::vector<uint8_t> block = image_block(image);
    ASSERT_EQ(block.size(), 8u + 8u);
    EXPECT_EQ(u32(block, 0), 2u);
    EXPECT_EQ(u32(block, 4), 1u);
    // Cairo holds this red as about 0x80, already multiplied by the alpha of 0x80. Dividing the
    // alpha out again gives 0x80 * 255 / 0x80 = 0xFF.
    EXPECT_EQ(block[8 + 2], 0xFF) << "red stays full once alpha is taken out";
    EXPECT_EQ(block[8 + 3], 0x80);
    // Skips the 8-byte header and the first pixel. Four different values in the second pixel make
    // any swap of channels visible.
    const std::vector<uint8_t> opaque(block.begin() + 12, block.end());
    EXPECT_EQ(opaque, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0xFF})) << "bytes B, G, R, A";
}

TEST(ContentSources, CheckRejectsBrokenDefinitions) {
    cg_content good;
    std::string error;
    ASSERT_TRUE(content_load(CONTENT_DIR, good, error)) << error;
    // Each case breaks one rule in content that is otherwise good. The lambdas capture nothing,
    // which lets them convert to the plain function pointer.
    const struct {
        const char* what;
        void (*spoil)(cg_content&);
    } cases[] = {
        {"card category 0", [](cg_content& c) { c.cards[3].category = 0; }},
        {"card category 8", [](cg_content& c) { c.cards[3].category = 8; }},
        {"unknown card skill", [](cg_content& c) { c.cards[0].skill_id = 4242; }},
        {"99 cards", [](cg_content& c) { c.cards.pop_back(); }},
        {"passive skill among the active ones", [](cg_content& c) { c.skills[20].kind = 1; }},
        {"duplicate skill id", [](cg_content& c) { c.skills[1].id = c.skills[0].id; }},
        {"item kind 4", [](cg_content& c) { c.items[5].kind = 4; }},
        {"duplicate item id", [](cg_content& c) { c.items[9].id = c.items[8].id; }},
        {"name beyond 255 bytes", [](cg_content& c) { c.items[0].name = std::string(300, 'a'); }},
    };
    for (const auto& k : cases) {
        // A fresh copy for each case, so that one broken field never helps the next case to be
        // refused.
        cg_content c = good;
        k.spoil(c);
        EXPECT_FALSE(content_check(c, error)) << k.what;
    }
    // The untouched content must still pass; otherwise the refusals above would prove nothing
    // about the spoiled fields.
    EXPECT_TRUE(content_check(good, error)) << error;
}

TEST(ContentCatalogue, RejectsMalformedLines) {
    const auto path = std::filesystem::temp_directory_path() / ("content_cat_" + std::to_string(::getpid()));
    // The accepted text mixes a comment, an empty line and both line endings. The others are
    // refused for an SFX category, a missing recipe, and a missing name.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"# comment\n\nTEX a.tex splash\r\nDAT b.dat cards\n", true},
        {"SFX a.wav beep\n", false},
        {"TEX a.tex\n", false},
        {"TEX\n", false},
    };
    for (const auto& c : cases) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before catalogue_load opens the file. Each case replaces the text of the one before.
        std::ofstream(path, std::ios::binary) << c.text;
        std::vector<cg_catalogue_line> lines;
        std::string error;
        EXPECT_EQ(catalogue_load(path, lines, error), c.ok) << c.text;
        if (c.ok) {
            // Four lines go in and two come out, because the comment and the empty line give no
            // entry. The assertion also guards the two indices below.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].name, "a.tex");
            // The recipe is the list of words after the file name, here just one.
            EXPECT_EQ(lines[1].recipe, std::vector<std::string>{"cards"});
        }
    }
    std::filesystem::remove(path);
}

} // namespace
