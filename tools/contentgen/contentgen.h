// contentgen: draws the game's pictures and fonts, encodes its data tables and packs them into
// Data.zpk, all from the sources in content/. Called by the contentgen program (main.cpp) and by
// the content tests. The same sources always give the same bytes: no clock, no unseeded randomness,
// inputs read in catalogue order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

// ---------------------------------------------------------------------------------------------
// [SECTION] Images
// ---------------------------------------------------------------------------------------------

// A picture in straight (not premultiplied) alpha, one 0xAARRGGBB value per pixel, rows from the top.
struct cg_image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

cg_image image_make(uint32_t width, uint32_t height); // all pixels transparent black
// Copies a Cairo ARGB32 surface, undoing Cairo's premultiplied alpha.
cg_image image_from_surface(cairo_surface_t* surface);
// Copies `src` (whole) into `dst` at (x, y), clipped to `dst`.
void image_blit(cg_image& dst, const cg_image& src, int x, int y);
// Copies the rectangle (sx, sy, w, h) of `src` to (dx, dy) of `dst`, clipped to both.
void image_copy_rect(cg_image& dst, int dx, int dy, const cg_image& src, int sx, int sy, int w, int h);
// The game's image block: u32 width, u32 height, then each pixel as the little-endian uint32
// 0xAARRGGBB (bytes B, G, R, A). This is the one place that fixes the channel order.
std::vector<uint8_t> image_block(const cg_image& image);
// Writes a PNG for people to look at (never packed). False when the file cannot be written.
bool image_write_png(const cg_image& image, const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------------
// [SECTION] Sources
// ---------------------------------------------------------------------------------------------

struct cg_card {
    uint32_t number = 0; // 1 to 100
    std::string name;    // UTF-8 as written in content/
    uint8_t category = 0;
    uint16_t skill_id = 0;
    uint8_t sheet = 0; // 0 to 4, from the number
    int32_t picture_x = 0;
    int32_t picture_y = 0;
};

struct cg_skill {
    uint16_t id = 0;
    uint8_t kind = 0; // 1 passive, 2 active
    std::string name;
    std::string description;
};

struct cg_item {
    uint16_t id = 0;
    uint8_t kind = 0; // 1 "Utiliser", 2 "Trésors", 3 "Objets-clés"
    std::string icon; // shape name of the icon recipe
    uint32_t colour = 0;
    std::string name;
    std::string description;
    uint8_t sheet = 0; // 0 or 1, from the order
    int32_t picture_x = 0;
    int32_t picture_y = 0;
};

struct cg_content {
    std::vector<cg_card> cards;
    std::vector<cg_skill> skills;
    std::vector<cg_item> items;
};

// Reads cards.tsv, skills.tsv and items.tsv; on failure returns false with a one-line reason.
bool content_load(const std::filesystem::path& dir, cg_content& out, std::string& error);
// Checks counts, ranges and cross references (card skills exist, ids unique...).
bool content_check(const cg_content& content, std::string& error);

// ---------------------------------------------------------------------------------------------
// [SECTION] Sheet layout shared by the art and the tables
// ---------------------------------------------------------------------------------------------

constexpr int CG_CARD_W = 85;
constexpr int CG_CARD_H = 103;
constexpr int CG_CARDS_PER_SHEET = 20;
constexpr int CG_ITEM_ICON = 31;
constexpr int CG_ITEMS_PER_SHEET = 64;

struct cg_rect {
    int x, y, w, h;
};
bool rect_overlaps(const cg_rect& a, const cg_rect& b);

// Place of card picture slot 0..19 on a card sheet (clear of the common strips).
cg_rect card_slot_rect(int slot);
// Place of item icon slot 0..63 on an item sheet.
cg_rect item_slot_rect(int slot);
// The common strips every card sheet carries at the same place as the game sheet (frames, statistic
// glyphs, badges, arrows in both rows); card pictures must stay clear of them.
std::vector<cg_rect> card_sheet_strips();

// The game sheet's own pieces (card back, cells, overlay, battle digits, score panels and values,
// transfer banners, combo label and counts, edge strips), drawn over the common strips.
std::vector<cg_rect> game_sheet_pieces();
// Result banners of game sheet 2, by match result.
struct cg_result_banner {
    int result; // 0, 1, 2, 255, or 254 for a cancelled match
    cg_rect place;
    const char* text; // UTF-8
    uint32_t colour;
};
std::vector<cg_result_banner> result_banners();
// The winner's mark of the end-of-match rows, on game sheet 2 below the banners.
constexpr cg_rect CG_WINNER_MARK = {1, 407, 25, 26};

// Title screen sheet: five 185x50 menu buttons in three states (normal, pointed at, pressed) and a
// logo.
constexpr int TITLE_BUTTON_W = 185;
constexpr int TITLE_BUTTON_H = 50;
cg_rect title_button_rect(int button, int state); // button 0-4 top to bottom, state 0-2
constexpr cg_rect TITLE_LOGO = {1, 412, 200, 90};

// The characters of the statistic glyph strips, glyph v being character v of this text.
extern const char* const CG_STAT_GLYPHS;
constexpr int CG_BADGES = 4; // badge 0 (none) to 3

// ---------------------------------------------------------------------------------------------
// [SECTION] Tables, fonts, art
// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> table_cards(const cg_content& content);
std::vector<uint8_t> table_skills(const cg_content& content);
std::vector<uint8_t> table_items(const cg_content& content);

// One bitmap font of the renderer: its place on a shared font texture and its layout block.
struct cg_font_spec {
    std::string face; // file name in the fonts folder
    int pixel_size = 0;
};
struct cg_font_texture {
    cg_image image;
    std::vector<std::vector<uint8_t>> fonts; // one layout block per font, in order
};
constexpr uint32_t CG_FONT_GLYPHS = 224; // Windows-1252 codes 32 to 255
// Renders the specs onto one texture. False with a reason when a face cannot be loaded or the
// glyphs do not fit.
bool font_texture_build(const std::filesystem::path& font_dir, const std::vector<cg_font_spec>& specs,
                        cg_font_texture& out, std::string& error);

struct cg_art_context {
    std::filesystem::path font_dir; // DejaVu TrueType files
    const cg_content* content = nullptr;
};

cg_image art_splash(const cg_art_context& ctx);
cg_image art_title_sheet(const cg_art_context& ctx);
// The title logo's frames (texture recipe "title_logo"): frame 0 at rest, then the shine sweeping across;
// frame i at (1 + 201 (i mod 2), 1 + 91 (i div 2)). Animation 1010 plays them.
constexpr int TITLE_LOGO_FRAMES = 10;
constexpr int TITLE_LOGO_REST = 30; // frames of the animation that show the logo at rest
constexpr uint32_t TITLE_LOGO_ANIMATION = 1010;
cg_rect title_logo_frame(int frame);
cg_image art_title_logo(const cg_art_context& ctx);
struct cg_animation;
bool title_logo_animation(uint32_t id, cg_animation& out);
// theme: "normal" or "classique"
bool art_skin(const cg_art_context& ctx, std::string_view theme, cg_image& out);
cg_image art_game_sheet(const cg_art_context& ctx);   // game sheet 0
cg_image art_result_sheet(const cg_art_context& ctx); // game sheet 2
// The lobby sheet: the table list's selection frame and the room's seat marks (content/lobby_sheet.h).
cg_image art_lobby_sheet(const cg_art_context& ctx);
cg_image art_card_sheet(const cg_art_context& ctx, int sheet);
cg_image art_item_sheet(const cg_art_context& ctx, int sheet);
// A 640x480 backdrop scene cut in two 512x512 textures: part 1 holds its left 500x480 at (1, 1),
// part 2 its right 140x480 at (1, 1).
bool art_backdrop(const cg_art_context& ctx, std::string_view scene, int part, cg_image& out);

// The "Pointer" mouse cursor: its picture and hot spot (the pixel that points).
struct cg_cursor {
    cg_image image;
    int hot_x = 0;
    int hot_y = 0;
};
cg_cursor art_pointer(const cg_art_context& ctx);
// The cursor's data entry: u32 hot spot x, u32 hot spot y, then the picture's image block.
std::vector<uint8_t> cursor_block(const cg_cursor& cursor);
// The application icon, size x size pixels (16 to 256). False for a size outside that range.
bool art_app_icon(const cg_art_context& ctx, int size, cg_image& out);

// Frame animation block: id, frame size, extra, frame count, then each frame's source (u, v).
struct cg_animation {
    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t extra = 0;
    std::vector<std::pair<int32_t, int32_t>> frames;
};
std::vector<uint8_t> animation_block(const cg_animation& animation);
// Animations whose frames the skins carry (same place in both themes).
bool skin_animation(uint32_t id, cg_animation& out);
// Game sheet 1 (texture recipe "game_sheet 1") and the board effect animations it carries.
cg_image art_effect_sheet(const cg_art_context& ctx);
bool effect_animation(uint32_t id, cg_animation& out);

// ---------------------------------------------------------------------------------------------
// [SECTION] Catalogue and archive
// ---------------------------------------------------------------------------------------------

// One meaningful line of a content source file: its number (from 1) and its text without CR.
struct cg_source_line {
    int number;
    std::string text;
};

// The lines of a content source file, without blank lines and '#' comments; false (with `error`)
// when the file cannot be read.
bool source_lines(const std::filesystem::path& path, std::vector<cg_source_line>& out, std::string& error);

struct cg_catalogue_line {
    std::string category;            // "TEX", "DAT" or "SFX"
    std::string name;                // entry name in the archive
    std::vector<std::string> recipe; // recipe word and its arguments
};

bool catalogue_load(const std::filesystem::path& path, std::vector<cg_catalogue_line>& out,
                    std::string& error);

struct cg_entry {
    std::string name;
    std::vector<uint8_t> data;
};
struct cg_build_options {
    std::filesystem::path content_dir;
    std::filesystem::path font_dir = "/usr/share/fonts/truetype/dejavu";
    std::filesystem::path preview_dir; // empty: no previews
};
// Makes FilesTable.txt and every entry it lists, in catalogue order (FilesTable.txt first).
bool content_build(const cg_build_options& options, std::vector<cg_entry>& entries, std::string& error);
// Packs the entries into an archive with the game's key at a fixed compression level.
bool archive_write(const std::filesystem::path& path, const std::vector<cg_entry>& entries,
                   std::string& error);
