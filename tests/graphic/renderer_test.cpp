// 2D renderer on the recording device: draw calls and binds of a frame, text batching,
// wrapping and control codes, text measurement, text-object slots and capacities.
#include "graphic_test_util.h"

#include <string>

using namespace gfx;
using namespace gfxtest;

namespace {

// Drives the 2D renderer through its public functions and judges it by the calls the recording
// device logs. SetUp starts a full set of objects, with textures 0 to 2 and a font 0 that draws
// from texture 2. A typical test attaches its texts, takes mark(), runs one frame and inspects the
// calls logged from that mark on. The mark has to come after the preparation, because start-up and
// loading write to the same log. Texts are queued by slot index and sprites by value, and the
// expected numbers follow from the fixture font's 10-pixel glyphs and 16-pixel lines.
class RendererTest : public RecordingTest {
  protected:
    void SetUp() override {
        RecordingTest::SetUp();
        o = std::make_unique<Objects>();
        ASSERT_TRUE(o->start(nullptr));
        const auto tex = solid_block(8, 8, 0xFFFFFFFF);
        // The handles are asserted because the tests name textures by the literal numbers 0, 1 and
        // 2.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(graphic_textures_load_texture(o->textures, tex.data(), int32_t(tex.size())), i);
        // Font 0: glyphs 10 pixels wide, line height 16, cell height 12, no spacing.
        const auto font = font_data(16, 12, 0, {10});
        // Using texture 2 for the font lets a text's bind be told apart from those of sprites,
        // which use 0, 1 or -1.
        ASSERT_EQ(graphic_renderer2D_add_font(o->renderer, 2, font.data()), 0);
    }
    // Destroying Objects runs the shutdown and free calls. This also happens after a failed SetUp,
    // since gtest still calls TearDown then.
    void TearDown() override { o.reset(); }
    // Turns a texture handle into the id that the log stores for a bind; at() throws for a handle
    // outside the table.
    TextureId tex(int32_t handle) const { return o->set()->slots.at(handle); }

    std::unique_ptr<Objects> o;
};

using O = Op;

TEST_F(RendererTest, EmptyFrameDrawsNothing) {
    const size_t from = mark();
    o->frame([] {});
    EXPECT_TRUE(calls_since(from, O::draw_primitive).empty());
    // Beginning and ending a frame must not bind a texture by themselves, or the bind counts in
    // the tests below would shift.
    EXPECT_TRUE(calls_since(from, O::set_texture).empty());
}

TEST_F(RendererTest, SpritesBindOnlyOnChangeAndTextForcesRebinds) {
    // The temporary record dies at the end of this statement, so text_attach has to copy it. The
    // characters are not copied; here they are a literal and outlive the frame.
    const int32_t t = graphic_renderer2D_text_attach(o->renderer, ptr(text_object("ab", 0, 0)));
    const size_t from = mark();
    o->frame([&] {
        // The loop variable is gone before render_end runs, so a sprite's vertices must be taken
        // over during the push.
        for (auto s : {sprite(0, 0, 8, 8, 0), sprite(8, 0, 8, 8, 0)})
            graphic_renderer2D_push_sprite(o->renderer, &s);
        graphic_renderer2D_push_text(o->renderer, t);
        auto s = sprite(16, 0, 8, 8, 0);
        graphic_renderer2D_push_sprite(o->renderer, &s);
    });
    const auto seq = ops_since(from, {O::set_stream_source, O::set_texture, O::draw_primitive});
    // Items are drawn in push order. The second sprite shares texture and buffer with the first
    // and adds just a draw. The text switches to its own vertex buffer and texture, so the sprite
    // after it has to set both again, although its texture is the one used before the text.
    const std::vector<Op> expected = {O::set_stream_source, O::set_texture,       O::draw_primitive,
                                      O::draw_primitive,    O::set_stream_source, O::set_texture,
                                      O::draw_primitive, // text
                                      O::set_stream_source, O::set_texture,       O::draw_primitive};
    EXPECT_EQ(seq, expected);
    const auto binds = calls_since(from, O::set_texture);
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_EQ(binds[0]->b, tex(0));
    EXPECT_EQ(binds[1]->b, tex(2)); // the font's texture
    EXPECT_EQ(binds[2]->b, tex(0));
    const auto draws = calls_since(from, O::draw_primitive);
    // In a draw record, a is the primitive type, b the first vertex and c the primitive count.
    EXPECT_EQ(draws[0]->a, uint32_t(PT_TRIANGLESTRIP));
    EXPECT_EQ(draws[1]->b, 4u); // second sprite starts at vertex 4
    EXPECT_EQ(draws[1]->c, 2u);
    EXPECT_EQ(draws[2]->a, uint32_t(PT_TRIANGLELIST));
    // Text glyphs live in another buffer and take no sprite vertices: the third sprite starts at 2
    // * 4 = 8.
    EXPECT_EQ(draws[3]->b, 8u);
    EXPECT_EQ(draws[3]->vertices[1].x, 15.5f); // copied at push time, top-left corner
}

TEST_F(RendererTest, TexturelessSpriteUnbindsAndBlendChangesOnce) {
    const size_t from = mark();
    o->frame([&] {
        for (auto s : {sprite(0, 0, 4, 4, 1, 0xFFFFFFFF, 2), sprite(0, 0, 4, 4, 1, 0xFFFFFFFF, 2),
                       sprite(0, 0, 4, 4, -1, 0xFF00FF00, 1), sprite(0, 0, 4, 4, -1, 0xFF00FF00, 7)})
            graphic_renderer2D_push_sprite(o->renderer, &s);
    });
    const auto binds = calls_since(from, O::set_texture);
    // Four sprites give two binds: the second sprite repeats texture 1, and the last two share one
    // unbinding.
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0]->b, tex(1));
    EXPECT_EQ(binds[1]->b, 0u); // handle -1: no texture
    std::vector<std::pair<uint32_t, uint32_t>> states;
    for (const Call* c : calls_since(from, O::set_render_state))
        states.emplace_back(c->a, c->b);
    // Mode 2, then back to 1; mode 7 is kept but changes no state.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{RS_SRCBLEND, BLEND_ONE},
                                                                 {RS_DESTBLEND, BLEND_ONE},
                                                                 {RS_SRCBLEND, BLEND_SRCALPHA},
                                                                 {RS_DESTBLEND, BLEND_INVSRCALPHA}};
    // The list covers the whole frame, so the second sprite in mode 2 must send nothing, and
    // neither may clearing, beginning or ending the frame.
    EXPECT_EQ(states, expected);
    EXPECT_EQ(o->dev()->blend_mode, 7);
    EXPECT_EQ(calls_since(from, O::draw_primitive).size(), 4u);
}

TEST_F(RendererTest, LongTextIsSentInBatchesOf83Glyphs) {
    // The string has to outlive the frame, because the renderer keeps a pointer to its characters.
    const std::string s(200, 'x');
    const int32_t t = graphic_renderer2D_text_attach(o->renderer, ptr(text_object(s.c_str(), 0, 0)));
    const size_t from = mark();
    o->frame([&] { graphic_renderer2D_push_text(o->renderer, t); });
    const auto draws = calls_since(from, O::draw_primitive);
    // The text buffer holds 500 vertices and a glyph takes 6, so 83 glyphs (498 vertices) fit. 200
    // glyphs split into 83 + 83 + 34.
    ASSERT_EQ(draws.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i]->a, uint32_t(PT_TRIANGLELIST));
        EXPECT_EQ(draws[i]->b, 0u);
        // Two triangles per glyph: 166, 166 and 68 primitives, each batch starting again at vertex
        // 0.
        EXPECT_EQ(draws[i]->c, (i < 2 ? 83u : 34u) * 2) << i;
    }
    // Each batch relocks the buffer with discard.
    const auto locks = calls_since(from, O::lock_vertex_buffer);
    ASSERT_EQ(locks.size(), 1u + 3u); // sprite buffer at render_begin, then the text buffer
    EXPECT_EQ(locks[1]->d, LOCK_DISCARD);
    // The 84th glyph starts the second batch at x = 83 * 10.
    EXPECT_EQ(draws[1]->vertices[0].x, 830.0f - 0.5f);
}

TEST_F(RendererTest, GlyphQuadsLayout) {
    const int32_t t =
        graphic_renderer2D_text_attach(o->renderer, ptr(text_object("\"", 20, 30, 0, 0, 0xFF123456)));
    const size_t from = mark();
    o->frame([&] { graphic_renderer2D_push_text(o->renderer, t); });
    const auto draws = calls_since(from, O::draw_primitive);
    ASSERT_EQ(draws.size(), 1u);
    const auto& v = draws[0]->vertices;
    ASSERT_EQ(v.size(), 6u);
    // Glyph 2 (code 34) of 224: u from 2/224 to 3/224.
    const float L = 2.0f / 224, R = 3.0f / 224;
    // The order is bottom-left, top-left, bottom-right, then bottom-right, top-left, top-right.
    // All corners are shifted by half a pixel: x runs from 20 - 0.5 to 30 - 0.5. The quad's height
    // is the cell height 12, not the line height 16, so y runs from 29.5 to 41.5.
    const float want[6][4] = {{19.5f, 41.5f, L, 1}, {19.5f, 29.5f, L, 0}, {29.5f, 41.5f, R, 1},
                              {29.5f, 41.5f, R, 1}, {19.5f, 29.5f, L, 0}, {29.5f, 29.5f, R, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, want[i][0]) << i;
        EXPECT_EQ(v[i].y, want[i][1]) << i;
        // Texture coordinates are fractions that may round differently depending on how they are
        // computed, so they get a tolerance. The positions are exact in binary and are compared
        // exactly.
        EXPECT_FLOAT_EQ(v[i].u, want[i][2]) << i;
        EXPECT_EQ(v[i].v, want[i][3]) << i;
        EXPECT_EQ(v[i].colour, 0xFF123456u);
        EXPECT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].rhw, 1.0f);
    }
}

// Left x of every glyph drawn, with its top y.
std::vector<std::pair<float, float>> glyph_origins(const std::vector<const Call*>& draws) {
    // Vertex 1 of each group of six is the glyph's top-left corner, and adding 0.5 undoes the
    // half-pixel shift. A sprite's four vertices are too few for a group and contribute nothing.
    std::vector<std::pair<float, float>> out;
    for (const Call* d : draws)
        for (size_t i = 0; i + 5 < d->vertices.size(); i += 6)
            out.emplace_back(d->vertices[i + 1].x + 0.5f, d->vertices[i + 1].y + 0.5f);
    return out;
}

TEST_F(RendererTest, WrappingAtTheWidthLimit) {
    const std::string s(25, 'x');
    struct Case {
        float height;
        size_t glyphs;
    };
    // At 10 pixels a glyph, 10 fit in the width of 100. Height 0 keeps the first line alone, and
    // 100 leaves room for all 25 glyphs in lines of 10, 10 and 5. Height 15 still admits the
    // second line, although its top lies 16 below the first, and stops before the third.
    for (const Case& c : {Case{0, 10}, Case{100, 25}, Case{15, 20}}) {
        const int32_t t =
            graphic_renderer2D_text_attach(o->renderer, ptr(text_object(s.c_str(), 5, 7, 100, c.height)));
        const size_t from = mark();
        o->frame([&] { graphic_renderer2D_push_text(o->renderer, t); });
        const auto g = glyph_origins(calls_since(from, O::draw_primitive));
        ASSERT_EQ(g.size(), c.glyphs) << c.height;
        EXPECT_EQ(g[9], std::make_pair(95.0f, 7.0f)); // the tenth glyph still starts at x + 90
        if (c.glyphs > 10) {
            // The new line returns to the object's x of 5, one line height down: 7 + 16 = 23.
            EXPECT_EQ(g[10], std::make_pair(5.0f, 23.0f)); // the eleventh opens line 2
        }
        graphic_renderer2D_text_remove(o->renderer, t);
    }
}

TEST_F(RendererTest, ControlCodesAndPalette) {
    // Palette entries carry no alpha. The text object's alpha is kept, so entry 0 shows as
    // 0x80FF5555 under an object colour of 0x80FFFFFF.
    graphic_renderer2D_set_textcolor(o->renderer, 0, 0xFF5555);
    graphic_renderer2D_set_textcolor(o->renderer, 7, 0x0000AA);
    graphic_renderer2D_set_textcolor(o->renderer, 8, 0x123456); // past the palette: ignored
    graphic_renderer2D_set_textcolor(o->renderer, -1, 0x123456);
    // Codes 2 to 9 select palette entries 0 to 7, and code 1 returns to the object's own colour.
    // The literal is cut into pieces because a hex escape swallows every hex digit that follows:
    // \x02 directly before "abcde" would be read as one number.
    const char s[] = "\x02"
                     "abcde"
                     "\x01"
                     "fg"
                     "\x09"
                     "h"
                     "\x0A"
                     "i"
                     "\x0B"
                     "j"
                     "\x0C"
                     "k"
                     "\x0D\x1F"
                     "l";
    const int32_t t =
        graphic_renderer2D_text_attach(o->renderer, ptr(text_object(s, 0, 0, 0, 0, 0x80FFFFFF)));
    const size_t from = mark();
    o->frame([&] { graphic_renderer2D_push_text(o->renderer, t); });
    const auto draws = calls_since(from, O::draw_primitive);
    // Colour changes do not split a text into several draws, since the colour is stored per
    // vertex.
    ASSERT_EQ(draws.size(), 1u);
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < draws[0]->vertices.size(); i += 6)
        colours.push_back(draws[0]->vertices[i].colour);
    const std::vector<uint32_t> expected = {0x80FF5555, 0x80FF5555, 0x80FF5555, 0x80FF5555,
                                            0x80FF5555, 0x80FFFFFF, 0x80FFFFFF, 0x800000AA,
                                            0x800000AA, 0x800000AA, 0x800000AA, 0x800000AA};
    EXPECT_EQ(colours, expected);
    const auto g = glyph_origins(draws);
    ASSERT_EQ(g.size(), 12u);
    // Seven glyphs of 10 pixels precede h; the colour codes between them take no width.
    EXPECT_EQ(g[7], std::make_pair(70.0f, 0.0f));   // h
    EXPECT_EQ(g[8], std::make_pair(0.0f, 16.0f));   // i: full line
    EXPECT_EQ(g[9], std::make_pair(0.0f, 24.0f));   // j: half line
    EXPECT_EQ(g[10], std::make_pair(0.0f, 28.0f));  // k: quarter line
    EXPECT_EQ(g[11], std::make_pair(10.0f, 28.0f)); // 13 and 31 draw nothing and do not advance
}

TEST_F(RendererTest, PaletteIsClearedByInit) {
    graphic_renderer2D_set_textcolor(o->renderer, 3, 0xABCDEF);
    void* other = graphic_renderer2D_create();
    // The palette is global, not per renderer: initialising a second object wipes the colour set
    // through the first. Colours therefore have to be set after the last init.
    graphic_renderer2D_init(other, o->device, o->textures);
    EXPECT_EQ(g_palette[3], 0u);
    graphic_renderer2D_shutdown(other);
    graphic_renderer2D_free(other);
}

TEST_F(RendererTest, TextMeasurement) {
    // Font 1: widths by glyph, spacing 2, line height 18.
    std::vector<uint8_t> widths(224, 6);
    // Width tables start at code 32, the space.
    widths['A' - 32] = 12;
    const auto font = font_data(18, 14, 2, widths);
    ASSERT_EQ(graphic_renderer2D_add_font(o->renderer, 2, font.data()), 1);
    struct Case {
        const char* text;
        int32_t width, height;
    };
    // A glyph advances by its width minus the spacing: 12 - 2 = 10 for A and 6 - 2 = 4 for b. The
    // width is that of the widest line, so "AA\nbbb" gives max(20, 12) = 20. The height starts at
    // one line even for empty text, and codes 10, 11 and 12 add a full, a half and a quarter line,
    // the quarter rounded down: 18 / 4 = 4. Colour codes add nothing.
    for (const Case& c : {Case{"", 0, 18}, Case{"AA\nbbb", 20, 36}, Case{"b\nAAA", 30, 36},
                          Case{"A\x0B"
                               "A\x0C"
                               "A",
                               10, 18 + 9 + 4},
                          Case{"\x02"
                               "A\x01",
                               10, 18},
                          Case{"\x0A\x0A", 0, 54}}) {
        EXPECT_EQ(graphic_renderer2D_get_textwidth(o->renderer, 1, c.text), c.width) << c.text;
        EXPECT_EQ(graphic_renderer2D_get_textheight(o->renderer, 1, c.text), c.height) << c.text;
    }
    // An unknown font or a null text measures 0, unlike an empty text, which still has the height
    // of one line.
    EXPECT_EQ(graphic_renderer2D_get_textwidth(o->renderer, 5, "abc"), 0);
    EXPECT_EQ(graphic_renderer2D_get_textheight(o->renderer, -1, "abc"), 0);
    EXPECT_EQ(graphic_renderer2D_get_textwidth(o->renderer, 1, nullptr), 0);
}

TEST_F(RendererTest, TextSlotsAreReusedLowestFirst) {
    const auto rec_a = text_object("a", 0, 0);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(graphic_renderer2D_text_attach(o->renderer, &rec_a), i);
    graphic_renderer2D_text_remove(o->renderer, 3);
    EXPECT_EQ(graphic_renderer2D_text_attach(o->renderer, &rec_a), 3);
    graphic_renderer2D_text_remove(o->renderer, 1);
    graphic_renderer2D_text_remove(o->renderer, 4);
    // With slots 1 and 4 free, the lowest is taken first whatever the order of removal. Once both
    // holes are filled, the table grows to 5.
    EXPECT_EQ(graphic_renderer2D_text_attach(o->renderer, &rec_a), 1);
    EXPECT_EQ(graphic_renderer2D_text_attach(o->renderer, &rec_a), 4);
    EXPECT_EQ(graphic_renderer2D_text_attach(o->renderer, &rec_a), 5);
    // Out-of-table indices are ignored.
    graphic_renderer2D_text_remove(o->renderer, 99);
    graphic_renderer2D_text_update(o->renderer, -1, &rec_a);
    // A null record is refused and takes no slot.
    EXPECT_EQ(graphic_renderer2D_text_attach(o->renderer, nullptr), -1);
}

TEST_F(RendererTest, TextKeepsTheCallersPointerAndUpdateReplacesTheRecord) {
    char buffer[] = "abc";
    s_graphic_text r = text_object(buffer, 0, 0);
    const int32_t t = graphic_renderer2D_text_attach(o->renderer, &r);
    buffer[1] = '\0'; // the renderer reads the caller's text each frame
    size_t from = mark();
    o->frame([&] { graphic_renderer2D_push_text(o->renderer, t); });
    // The text now ends after "a", so a single glyph is drawn. Callers must keep the characters
    // alive and terminated for as long as the slot is in use.
    EXPECT_EQ(glyph_origins(calls_since(from, O::draw_primitive)).size(), 1u);

    r.x = 50;
    // The slot holds its own copy of the record, so the new x reaches the renderer through this
    // call.
    graphic_renderer2D_text_update(o->renderer, t, &r);
    from = mark();
    o->frame([&] { graphic_renderer2D_push_text(o->renderer, t); });
    EXPECT_EQ(glyph_origins(calls_since(from, O::draw_primitive)).at(0).first, 50.0f);
}

TEST_F(RendererTest, QueuedItemsThatCannotBeDrawnAreSkipped) {
    // The bytes 0x7F and 0xFF check that characters are read as unsigned: 0xFF must become 255 -
    // 32 = 223, the last of 224 glyphs, not a negative index.
    const int32_t t = graphic_renderer2D_text_attach(o->renderer, ptr(text_object("\x7F\xFF"
                                                                                  "a",
                                                                                  0, 0)));
    const int32_t bad_font =
        graphic_renderer2D_text_attach(o->renderer, ptr(text_object("a", 0, 0, 0, 0, 0xFFFFFFFF, 9)));
    // A font of 3 glyphs: codes past 34 have no glyph.
    const auto small = font_data(16, 12, 0, {10, 10, 10});
    const int32_t f = graphic_renderer2D_add_font(o->renderer, 2, small.data());
    // In the 3-glyph font, ! is glyph 1 and the quote is glyph 2, while a would be glyph 65 and
    // does not exist. The quote lands at x = 10, so a missing glyph takes no width either.
    const int32_t short_font =
        graphic_renderer2D_text_attach(o->renderer, ptr(text_object("!a\"", 0, 0, 0, 0, 0xFFFFFFFF, f)));
    const int32_t removed = graphic_renderer2D_text_attach(o->renderer, ptr(text_object("a", 0, 0)));
    graphic_renderer2D_text_remove(o->renderer, removed);
    const size_t from = mark();
    o->frame([&] {
        for (int32_t i : {t, bad_font, short_font, removed, 1000, -5})
            graphic_renderer2D_push_text(o->renderer, i);
    });
    const auto draws = calls_since(from, O::draw_primitive);
    // Two of the six pushes can be drawn: the first text and the one in the short font.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->c, 3u * 2); // 0x7F and 0xFF are glyphs 95 and 223
    EXPECT_EQ(glyph_origins({draws[1]}), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {10.0f, 0.0f}}));
    // The counter tells what was queued, not what was drawn: the unknown font, the removed slot
    // and index 1000 all count and are passed over when drawing.
    EXPECT_EQ(graphic_renderer2D_get_pushtxtcount(o->renderer), 5); // -5 is refused at push time
}

TEST_F(RendererTest, CountersRestartAtRenderBegin) {
    const int32_t t = graphic_renderer2D_text_attach(o->renderer, ptr(text_object("a", 0, 0)));
    o->frame([&] {
        auto s = sprite(0, 0, 1, 1, -1);
        graphic_renderer2D_push_sprite(o->renderer, &s);
        graphic_renderer2D_push_sprite(o->renderer, &s);
        graphic_renderer2D_push_text(o->renderer, t);
    });
    // The counts stay readable after the frame has ended, until the next render_begin.
    EXPECT_EQ(graphic_renderer2D_get_pushsprcount(o->renderer), 2);
    EXPECT_EQ(graphic_renderer2D_get_pushtxtcount(o->renderer), 1);
    EXPECT_EQ(graphic_renderer2D_render_begin(o->renderer), 0);
    EXPECT_EQ(graphic_renderer2D_get_pushsprcount(o->renderer), 0);
    EXPECT_EQ(graphic_renderer2D_get_pushtxtcount(o->renderer), 0);
    graphic_renderer2D_render_end(o->renderer);
}

TEST_F(RendererTest, ItemsPastACapacityAreDropped) {
    struct Case {
        int32_t sprites, items;
        int pushes;
        int32_t drawn;
    };
    // The drawn number is the smallest of sprite capacity, item capacity and pushes. With a sprite
    // capacity of 0 validation fails, and a frame run all the same must draw nothing.
    for (const Case& c : {Case{3, 10, 5, 3}, Case{10, 2, 5, 2}, Case{0, 5, 2, 0}}) {
        graphic_renderer2D_construct(o->renderer, c.sprites, c.items);
        const uint8_t valid = graphic_renderer2D_validate(o->renderer);
        EXPECT_EQ(valid, c.sprites > 0 ? 1 : 0);
        const size_t from = mark();
        o->frame([&] {
            for (int i = 0; i < c.pushes; ++i) {
                auto s = sprite(float(i), 0, 1, 1, -1);
                graphic_renderer2D_push_sprite(o->renderer, &s);
            }
        });
        EXPECT_EQ(calls_since(from, O::draw_primitive).size(), size_t(c.drawn))
            << c.sprites << "/" << c.items;
        // Dropped sprites are not counted, so the counter matches the draws.
        EXPECT_EQ(graphic_renderer2D_get_pushsprcount(o->renderer), c.drawn);
    }
    // Constructing a larger capacity without validating keeps writes inside the old buffer.
    graphic_renderer2D_construct(o->renderer, 2, 100);
    ASSERT_EQ(graphic_renderer2D_validate(o->renderer), 1);
    graphic_renderer2D_construct(o->renderer, 50, 100);
    const size_t from = mark();
    o->frame([&] {
        for (int i = 0; i < 10; ++i) {
            auto s = sprite(float(i), 0, 1, 1, -1);
            graphic_renderer2D_push_sprite(o->renderer, &s);
        }
    });
    // The limit is the 2 sprites of the buffer made by the last validate, not the 50 asked for
    // since.
    EXPECT_EQ(calls_since(from, O::draw_primitive).size(), 2u);
}

TEST_F(RendererTest, ValidateAndInvalidateManageTheTwoBuffers) {
    EXPECT_EQ(rec().live_buffers, 2u);
    // Reading from index 0 takes in the buffers made during SetUp.
    const auto created = calls_since(0, O::create_vertex_buffer);
    ASSERT_EQ(created.size(), 2u);
    // 2000 is the sprite capacity given by Objects::start, with 4 vertices a sprite. A vertex is
    // 28 bytes: four floats of position, a 32-bit colour and two floats of texture coordinates.
    // The text buffer has a fixed 500 vertices, whatever the capacities.
    EXPECT_EQ(created[0]->a, 2000u * 4 * 28);
    EXPECT_EQ(created[1]->a, 500u * 28);
    for (const Call* c : created) {
        EXPECT_EQ(c->b, USAGE_DYNAMIC | USAGE_WRITEONLY);
        EXPECT_EQ(c->c, FVF_VERTEX2D);
        EXPECT_EQ(c->d, uint32_t(POOL_DEFAULT));
    }
    graphic_renderer2D_invalidate(o->renderer);
    EXPECT_EQ(rec().live_buffers, 0u);
    // Validate again: no buffer leaks, the texture binding is reset.
    size_t from = mark();
    ASSERT_EQ(graphic_renderer2D_validate(o->renderer), 1);
    // The second call comes without an invalidate between, so it has to release or reuse the
    // existing buffers for the live count to stay at 2.
    ASSERT_EQ(graphic_renderer2D_validate(o->renderer), 1);
    EXPECT_EQ(rec().live_buffers, 2u);
    const auto binds = calls_since(from, O::set_texture);
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds[0]->b, 0u);
    // A refused text buffer fails validation and keeps the sprite buffer made before it.
    graphic_renderer2D_invalidate(o->renderer);
    // Lets one more buffer be created and refuses the next. The sprite buffer is made first, so
    // the text buffer is the one that fails.
    rec().switches.vertex_buffers_left = 1;
    EXPECT_EQ(graphic_renderer2D_validate(o->renderer), 0);
    EXPECT_EQ(rec().live_buffers, 1u);
    // After a failed validate the caller still has to invalidate, which must cope with just one
    // buffer being present.
    graphic_renderer2D_invalidate(o->renderer);
    EXPECT_EQ(rec().live_buffers, 0u);
}

TEST_F(RendererTest, FontDataIsCopied) {
    auto font = font_data(20, 10, 1, {7}, 3);
    const int32_t f = graphic_renderer2D_add_font(o->renderer, 1, font.data());
    // Wiping the source before measuring shows that widths and line height come from the
    // renderer's copy.
    std::fill(font.begin(), font.end(), 0);
    EXPECT_EQ(f, 1);
    // A glyph advances 7 - 1 = 6. The font has glyphs for codes 32 to 34, so the fourth character,
    // #, adds nothing.
    EXPECT_EQ(graphic_renderer2D_get_textwidth(o->renderer, f, " !\"#"), 3 * 6);
    EXPECT_EQ(graphic_renderer2D_get_textheight(o->renderer, f, "!"), 20);
    // An absurd glyph count is refused rather than read.
    std::vector<uint8_t> broken = {1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // add_font receives no block size, so the count alone has to give it away: these 7 bytes are
    // just a header, and a glyph table read after them would lie outside the vector.
    EXPECT_EQ(graphic_renderer2D_add_font(o->renderer, 1, broken.data()), -1);
    EXPECT_EQ(graphic_renderer2D_add_font(o->renderer, 1, nullptr), -1);
}

} // namespace
