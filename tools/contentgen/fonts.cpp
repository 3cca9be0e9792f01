// The renderer's bitmap fonts: renders Windows-1252 characters 32-255 of DejaVu faces with FreeType
// onto a shared font texture and writes each font's layout block (line height, glyph cell height,
// spacing, glyph count, widths, texture coordinates). Called by the catalogue builder for font
// textures A and B.
#include "contentgen.h"

#include "common/base/cp1252.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Every glyph's advance is its width minus this; the extra column holds the baked shadow.
constexpr int FONT_SPACING = 1;
// The texture width is fixed and only the height grows. font_texture_build wraps glyph rows at
// this width and divides u coordinates by it, so both follow when it changes; its error text
// quotes 256 separately.
constexpr int ATLAS_WIDTH = 256;

// Turns one Windows-1252 code into the Unicode value FreeType looks up, by converting it to UTF-8
// and decoding the one to three bytes that come back. Code 0x80, the euro sign, becomes E2 82 AC,
// which gives (2 << 12) | (2 << 6) | 0x2C = 0x20AC.
uint32_t cp1252_code_point(int code) {
    const std::string one(1, char(code));
    const std::string utf8 = cp1252_to_utf8(one);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.size() == 1) return s[0];
    if (utf8.size() == 2) return ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    if (utf8.size() == 3) return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    return '?';
}

// The cell also covers the blank space around the glyph. Both planes are width x cell_height
// bytes, row by row, so one index reads the same pixel in each.
struct glyph_bitmap {
    int width = 0;               // cell width (advance + spacing)
    std::vector<uint8_t> shadow; // cell-sized coverage of the shadow
    std::vector<uint8_t> ink;    // cell-sized coverage of the glyph
};

// glyphs[i] belongs to character code 32 + i; a character without a picture still keeps a blank
// cell so that the numbering holds.
struct font_metrics {
    int line_height = 0;
    int cell_height = 0;
    std::vector<glyph_bitmap> glyphs;
};

// Measures the face, then copies each rendered glyph into a cell of its own. The copy is needed
// because FreeType reuses one glyph slot per face and the next load overwrites the bitmap.
bool render_font(FT_Library library, const std::filesystem::path& path, int pixel_size, font_metrics& out,
                 std::string& error) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.string().c_str(), 0, &face) != 0) {
        error = path.string() + ": cannot be loaded";
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size));
    // FreeType metrics count in 1/64 pixel. Rounding away from the baseline on both sides keeps
    // tall and deep glyphs inside the cell: 14.25 up becomes 15, -3.25 down becomes -4, and the
    // cell is 15 + 4 + 1 = 20 rows.
    const int ascender = int(std::ceil(face->size->metrics.ascender / 64.0));
    const int descender = int(std::floor(face->size->metrics.descender / 64.0));
    out.cell_height = ascender - descender + 1; // + the shadow row
    out.line_height = std::max(int(std::ceil(face->size->metrics.height / 64.0)), ascender - descender);
    out.glyphs.clear();

    // Only a first guess: code 32 comes first in the loop and replaces it with the real advance of
    // the space, which characters missing from the face then use as their width.
    int space_advance = pixel_size / 3;
    for (int code = 32; code < 256; ++code) {
        glyph_bitmap g;
        const uint32_t cp = cp1252_code_point(code);
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        int advance = space_advance;
        const FT_Bitmap* bitmap = nullptr;
        int left = 0, top = 0;
        if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            // Rounds 1/64 pixels to the nearest whole pixel: 474 (about 7.4) gives 506 >> 6 = 7.
            advance = int((face->glyph->advance.x + 32) >> 6);
            bitmap = &face->glyph->bitmap;
            left = face->glyph->bitmap_left;
            top = face->glyph->bitmap_top;
        }
        if (code == 32) space_advance = advance;
        g.width = std::max(1, advance) + FONT_SPACING;
        const int h = out.cell_height;
        g.ink.assign(size_t(g.width) * h, 0);
        g.shadow.assign(size_t(g.width) * h, 0);
        if (bitmap && bitmap->pixel_mode == FT_PIXEL_MODE_GRAY) {
            // A glyph reaching left of the pen is moved right rather than cut.
            const int x0 = std::max(0, left);
            // bitmap_top counts upwards from the baseline while rows count downwards from the
            // ascender, so a top of 11 under an ascender of 15 starts at row 4.
            const int y0 = ascender - top;
            for (unsigned row = 0; row < bitmap->rows; ++row) {
                for (unsigned col = 0; col < bitmap->width; ++col) {
                    const int x = x0 + int(col), y = y0 + int(row);
                    // Ink reaching past the cell is dropped here; without the test it would land
                    // in the next row or outside the buffer.
                    if (x < 0 || y < 0 || x >= g.width || y >= h) continue;
                    g.ink[size_t(y) * g.width + x] = bitmap->buffer[row * bitmap->pitch + col];
                }
            }
            // The shadow is the ink moved one pixel right and one down. Row 0 and column 0
            // therefore have none, and the extra row and column of the cell take what is pushed
            // out.
            for (int y = h - 1; y >= 1; --y)
                for (int x = g.width - 1; x >= 1; --x)
                    g.shadow[size_t(y) * g.width + x] = g.ink[size_t(y - 1) * g.width + x - 1];
        }
        out.glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    return true;
}

// Appends the float's bit pattern low byte first: 0.5 is 0x3F000000 and is written 00 00 00 3F.
void put_f32(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

// Works in passes because each needs the whole result of the one before: render all fonts to learn
// the cell sizes, place the cells, settle the texture height, then draw and write coordinates.
// Failures are all found before drawing starts, so `out` is left as it was on false.
bool font_texture_build(const std::filesystem::path& font_dir, const std::vector<cg_font_spec>& specs,
                        cg_font_texture& out, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    std::vector<font_metrics> fonts(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        if (!render_font(library, font_dir / specs[i].face, specs[i].pixel_size, fonts[i], error)) {
            FT_Done_FreeType(library);
            return false;
        }
    }
    FT_Done_FreeType(library);

    // Shelf packing: glyphs left to right with a one-pixel gap, each font on fresh rows.
    struct place {
        int x, y;
    };
    std::vector<std::vector<place>> places(fonts.size());
    int y = 1;
    for (size_t f = 0; f < fonts.size(); ++f) {
        int x = 1;
        for (const glyph_bitmap& g : fonts[f].glyphs) {
            // The extra 1 keeps a free column at the right edge: a cell 9 wide still fits at x =
            // 246 (246 + 9 + 1 = 256) but wraps at 247.
            if (x + g.width + 1 > ATLAS_WIDTH) {
                x = 1;
                y += fonts[f].cell_height + 1;
            }
            places[f].push_back({x, y});
            x += g.width + 1;
        }
        y += fonts[f].cell_height + 1;
    }
    // y is now the first unused row, so it serves as the height needed. The height doubles from 64
    // until it covers that, for example 130 rows give 256; more than 1024 rows give 2048 and are
    // refused.
    int height = 64;
    while (height < y)
        height *= 2;
    if (height > 1024) {
        error = "font glyphs do not fit a 256x1024 texture";
        return false;
    }

    out.image = image_make(ATLAS_WIDTH, uint32_t(height));
    out.fonts.clear();
    for (size_t f = 0; f < fonts.size(); ++f) {
        const font_metrics& m = fonts[f];
        // Layout: three single bytes, a 4-byte glyph count, one width byte per glyph, then four
        // floats per glyph. With 224 glyphs that is 3 + 4 + 224 + 3584 = 3815 bytes.
        std::vector<uint8_t> block;
        block.push_back(uint8_t(m.line_height));
        block.push_back(uint8_t(m.cell_height));
        block.push_back(uint8_t(FONT_SPACING));
        for (int i = 0; i < 4; ++i)
            block.push_back(uint8_t(CG_FONT_GLYPHS >> (8 * i)));
        for (const glyph_bitmap& g : m.glyphs)
            block.push_back(uint8_t(g.width));
        for (size_t i = 0; i < m.glyphs.size(); ++i) {
            const glyph_bitmap& g = m.glyphs[i];
            const place p = places[f][i];
            for (int gy = 0; gy < m.cell_height; ++gy) {
                for (int gx = 0; gx < g.width; ++gx) {
                    // White ink over a soft black shadow, composed in straight alpha; the text colour
                    // tints the ink and leaves the shadow dark.
                    const float ink = g.ink[size_t(gy) * g.width + gx] / 255.0f;
                    const float sh = 0.6f * g.shadow[size_t(gy) * g.width + gx] / 255.0f;
                    // Ink lies over the shadow, which shows only through what the ink leaves open.
                    // Ink 0.5 over a full shadow gives a = 0.5 + 0.6 * 0.5 = 0.8, so alpha 204 and
                    // grey 255 * 0.5 / 0.8 = 159. The division by a is why empty pixels are
                    // skipped first.
                    const float a = ink + sh * (1.0f - ink);
                    if (a <= 0.0f) continue;
                    const uint32_t grey = uint32_t(std::lround(255.0f * ink / a));
                    const uint32_t alpha = uint32_t(std::lround(255.0f * a));
                    out.image.pixels[size_t(p.y + gy) * ATLAS_WIDTH + p.x + gx] =
                        (alpha << 24) | (grey << 16) | (grey << 8) | grey;
                }
            }
            // Left, top, right, bottom as fractions of the texture, with right and bottom one past
            // the last pixel: x = 1 and width 9 give 1/256 and 10/256.
            put_f32(block, float(p.x) / ATLAS_WIDTH);
            put_f32(block, float(p.y) / float(height));
            put_f32(block, float(p.x + g.width) / ATLAS_WIDTH);
            put_f32(block, float(p.y + m.cell_height) / float(height));
        }
        out.fonts.push_back(std::move(block));
    }
    return true;
}
