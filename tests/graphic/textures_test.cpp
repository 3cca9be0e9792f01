// Texture set on the recording device: slot allocation, handles, pixel conversion into the
// texture formats, fill routines and malformed input.
#include "graphic_test_util.h"

using namespace gfx;
using namespace gfxtest;

namespace {

// Checks the texture set through its C interface against a recording device that keeps texture
// bits in memory. Tests load blocks or run a fill routine, then compare the returned handle, the
// slot array, the count of live textures and single texels. The handle is the index into slots,
// and a slot value of 0 means empty. texel() follows handle to slot to recorded bits, so it sees
// what reached the device, after format conversion and row padding.
class TexturesTest : public RecordingTest {
  protected:
    // Texel (x, y) of the texture under a handle, as the device holds it.
    uint32_t texel(const Objects& o, int32_t handle, uint32_t x, uint32_t y) {
        // An empty slot gives the marker 0xDEADBEEF, so the comparison fails instead of reading
        // through null. A handle outside the slot array throws from at().
        const RecordingTexture* t = recording_texture(o.set()->slots.at(handle));
        if (!t) return 0xDEADBEEF;
        const uint8_t* p = t->bits.data() + size_t(y) * t->pitch + x * bytes_per_pixel(t->format);
        // Bytes are joined lowest first. The top byte is widened to unsigned before its shift,
        // since 0x80 << 24 does not fit a signed int.
        return bytes_per_pixel(t->format) == 4
                   ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                   : uint32_t(p[0] | p[1] << 8);
    }
};

TEST_F(TexturesTest, InitNeedsADevice) {
    void* set = graphic_textures_create();
    EXPECT_EQ(graphic_textures_init(set, nullptr), 0);
    graphic_textures_free(set);
}

TEST_F(TexturesTest, SlotsFillLowestFirstAndAreReused) {
    Objects o;
    ASSERT_TRUE(o.start(nullptr));
    const auto block = solid_block(2, 2, 0xFF102030);
    for (int32_t i = 0; i < 300; ++i)
        ASSERT_EQ(graphic_textures_load_texture(o.textures, block.data(), int32_t(block.size())), i);
    // All 300 slots are taken, so the next load fails without disturbing them. Freeing 17 makes it
    // the lowest free slot.
    EXPECT_EQ(graphic_textures_load_texture(o.textures, block.data(), int32_t(block.size())), -1);
    EXPECT_EQ(rec().live_textures, 300u);
    EXPECT_EQ(graphic_textures_unload_texture(o.textures, 17), 1);
    EXPECT_EQ(graphic_textures_load_texture(o.textures, block.data(), int32_t(block.size())), 17);
    EXPECT_EQ(graphic_textures_create_texture(o.textures, 4, 4, nullptr, nullptr), -1);
    graphic_textures_shutdown(o.textures);
    EXPECT_EQ(rec().live_textures, 0u);
    // Shutdown empties the set but does not end its use: loading works again and starts from slot
    // 0.
    EXPECT_EQ(graphic_textures_load_texture(o.textures, block.data(), int32_t(block.size())), 0);
}

TEST_F(TexturesTest, ChangeKeepsTheHandle) {
    Objects o;
    ASSERT_TRUE(o.start(nullptr));
    const auto a = solid_block(2, 2, 0xFF0000FF);
    const auto b = solid_block(3, 1, 0xFF00FF00);
    ASSERT_EQ(graphic_textures_load_texture(o.textures, a.data(), int32_t(a.size())), 0);
    ASSERT_EQ(graphic_textures_load_texture(o.textures, a.data(), int32_t(a.size())), 1);
    // Slot 0 is freed so that a change done as unload plus ordinary load would land there instead
    // of in slot 1.
    ASSERT_EQ(graphic_textures_unload_texture(o.textures, 0), 1);
    EXPECT_EQ(graphic_textures_change_texture(o.textures, 1, b.data(), int32_t(b.size())), 1);
    EXPECT_EQ(o.set()->slots[0], 0u); // the lower free slot stays free
    EXPECT_EQ(recording_texture(o.set()->slots[1])->width, 3u);
    EXPECT_EQ(texel(o, 1, 2, 0), 0xFF00FF00u);
    EXPECT_EQ(rec().live_textures, 1u);
}

TEST_F(TexturesTest, RejectedHandles) {
    Objects o;
    ASSERT_TRUE(o.start(nullptr));
    const auto a = solid_block(1, 1, 0xFFFFFFFF);
    // Creations are counted, not live textures: a texture made and then released for a bad handle
    // would leave the live count unchanged.
    const size_t before = rec().count(Op::create_texture);
    EXPECT_EQ(graphic_textures_change_texture(o.textures, -1, a.data(), int32_t(a.size())), 0);
    EXPECT_EQ(graphic_textures_change_texture(o.textures, 300, a.data(), int32_t(a.size())), 0);
    EXPECT_EQ(rec().count(Op::create_texture), before);
    // Handles 5 and 299 are in range but empty; 300 is the first past the end.
    for (int32_t h : {-1, -7, 5, 299, 300, 100000})
        EXPECT_EQ(graphic_textures_unload_texture(o.textures, h), 0) << h;
    EXPECT_EQ(textures_lookup(o.set(), 300), 0u);
    EXPECT_EQ(textures_lookup(o.set(), -2), 0u);
}

TEST_F(TexturesTest, ConversionIntoEachFormat) {
    struct Case {
        uint8_t depth;
        // At depth 1 each channel keeps its top four bits: 0x80123456 becomes 0x8135. 0x0F0F0F0F
        // becomes 0, where rounding would give 0x1111.
        uint32_t stored;   // 0xAARRGGBB as written by the content generator
        uint32_t expected; // texel in the texture format
    };
    for (const Case& c :
         {Case{2, 0xF7F7F7F7, 0xF7F7F7F7}, Case{2, 0x80123456, 0x80123456}, Case{1, 0xF7F7F7F7, 0xFFFF},
          Case{1, 0x80123456, 0x8135}, Case{1, 0x0F0F0F0F, 0x0000}}) {
        // Recorder state is shared, so each case clears it before building its own Objects, which
        // are destroyed at the end of the pass.
        recording_reset();
        Objects o;
        ASSERT_TRUE(o.start(nullptr, 0, c.depth));
        // A 3x2 image whose pixels differ, to catch row and column mix-ups.
        const auto block =
            image_block(3, 2, [&](uint32_t x, uint32_t y) { return x == 2 && y == 1 ? c.stored : 0u; });
        const int32_t h = graphic_textures_load_texture(o.textures, block.data(), int32_t(block.size()));
        ASSERT_EQ(h, 0);
        EXPECT_EQ(texel(o, h, 2, 1), c.expected) << std::hex << c.stored;
        EXPECT_EQ(texel(o, h, 1, 1), 0u);
        EXPECT_EQ(texel(o, h, 2, 0), 0u);
    }
}

TEST_F(TexturesTest, MalformedBlocks) {
    Objects o;
    ASSERT_TRUE(o.start(nullptr));
    auto block = solid_block(4, 4, 0xFFABCDEF);
    // Short block: the pixels present are converted, the rest stay transparent black.
    const int32_t h = graphic_textures_load_texture(o.textures, block.data(), 8 + 4 * 5 + 3);
    ASSERT_GE(h, 0);
    EXPECT_EQ(texel(o, h, 0, 1), 0xFFABCDEFu); // pixel 4
    EXPECT_EQ(texel(o, h, 1, 1), 0u);          // pixel 5 is incomplete
    EXPECT_EQ(texel(o, h, 3, 3), 0u);
    // No header, null block, empty or absurd sizes: nothing is created.
    const uint32_t huge[2] = {0x10000u, 0x10000u};
    const uint32_t empty[2] = {0u, 5u};
    const size_t live = rec().live_textures;
    EXPECT_EQ(graphic_textures_load_texture(o.textures, block.data(), 7), -1);
    EXPECT_EQ(graphic_textures_load_texture(o.textures, nullptr, 100), -1);
    EXPECT_EQ(graphic_textures_load_texture(o.textures, huge, 8), -1);
    EXPECT_EQ(graphic_textures_load_texture(o.textures, empty, 8), -1);
    EXPECT_EQ(rec().live_textures, live);
    // A refused creation leaves the changed slot empty.
    rec().switches.refuse_textures = true;
    // The old texture is not kept as a fallback: after a failed change the handle refers to
    // nothing.
    EXPECT_EQ(graphic_textures_change_texture(o.textures, h, block.data(), int32_t(block.size())), 0);
    EXPECT_EQ(o.set()->slots[h], 0u);
    EXPECT_EQ(graphic_textures_load_texture(o.textures, block.data(), int32_t(block.size())), -1);
}

// Passed as the user pointer: value is what the routine writes, the other fields record its last
// call.
struct FillLog {
    int calls = 0;
    int32_t width = 0, height = 0, bpp = 0;
    uint32_t value = 0;
};

// Pixels are written back to back with no row padding, so the caller must supply w * h * bpp
// bytes. With bpp 2 memcpy takes the low half of value on a little-endian machine: 0x8000F00F is
// stored as 0xF00F.
void fill_with(void* buffer, int32_t w, int32_t h, int32_t bpp, void* user) {
    auto* log = static_cast<FillLog*>(user);
    ++log->calls;
    log->width = w, log->height = h, log->bpp = bpp;
    auto* p = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < w * h; ++i)
        std::memcpy(p + i * bpp, &log->value, size_t(bpp));
}

TEST_F(TexturesTest, FillRoutines) {
    for (const auto& [depth, bpp] : {std::pair<uint8_t, int32_t>{2, 4}, {1, 2}}) {
        recording_reset();
        Objects o;
        ASSERT_TRUE(o.start(nullptr, 0, depth));
        FillLog log;
        log.value = 0x8000F00Fu;
        const int32_t h = graphic_textures_create_texture(o.textures, 5, 3, &fill_with, &log);
        ASSERT_EQ(h, 0);
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(log.width, 5);
        EXPECT_EQ(log.height, 3);
        EXPECT_EQ(log.bpp, bpp);
        // The last texel is right only if the packed rows were spread to the texture's own pitch.
        EXPECT_EQ(texel(o, h, 4, 2), bpp == 4 ? 0x8000F00Fu : 0xF00Fu);

        log.value = 0x01020304u;
        // No routine is passed here: the one stored by the create call runs again, with the user
        // pointer given now.
        graphic_textures_update_texture(o.textures, h, 5, 3, &log);
        EXPECT_EQ(log.calls, 2);
        EXPECT_EQ(texel(o, h, 0, 0), bpp == 4 ? 0x01020304u : 0x0304u);
        // Sizes past the texture, empty or negative handles: the routine is not called.
        graphic_textures_update_texture(o.textures, h, 6, 3, &log);
        graphic_textures_update_texture(o.textures, h, 5, 4, &log);
        graphic_textures_update_texture(o.textures, 7, 5, 3, &log);
        graphic_textures_update_texture(o.textures, -1, 5, 3, &log);
        EXPECT_EQ(log.calls, 2);

        // A null routine replaces the stored one: later updates do nothing.
        EXPECT_EQ(graphic_textures_create_texture(o.textures, 2, 2, nullptr, nullptr), 1);
        graphic_textures_update_texture(o.textures, h, 5, 3, &log);
        EXPECT_EQ(log.calls, 2);
        // A zero width is refused even with a valid routine.
        EXPECT_EQ(graphic_textures_create_texture(o.textures, 0, 2, &fill_with, &log), -1);
    }
}

TEST_F(TexturesTest, UploadsHonourTheRowPitch) {
    Objects o;
    ASSERT_TRUE(o.start(nullptr));
    const auto block = image_block(5, 3, [](uint32_t x, uint32_t y) { return 0xFF000000u | (y << 8) | x; });
    const int32_t h = graphic_textures_load_texture(o.textures, block.data(), int32_t(block.size()));
    const RecordingTexture* t = recording_texture(o.set()->slots[h]);
    ASSERT_NE(t, nullptr);
    // Five pixels take 20 bytes, so a larger pitch means rows do not touch. Copying the image as
    // one run would put the second row's start into padding, and the coordinates stored in each
    // pixel would show it.
    ASSERT_GT(t->pitch, 20); // the recording device pads its rows
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(texel(o, h, x, y), 0xFF000000u | (y << 8) | x);
    EXPECT_EQ(t->pool, POOL_MANAGED);
}

} // namespace
