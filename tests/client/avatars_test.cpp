// Avatar cache: when a picture must be fetched again (short file, damaged or wrong-sized picture,
// key mismatch), the atomic rewrite of a cache file, and showing avatars on a picture element
// with its own reused texture (headless SDL renderer).
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/core/client.h"
#include "client/resources/avatars.h"
#include "client/resources/resources.h"
#include "graphic/graphic.h"
#include "libs/packager/packager.h"

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

namespace {

const std::string KEY = "0123456789ABCDEF0123456789abcdef";

// An image block of w x h pixels with a pattern, as the server packs avatars.
bytes image_block(uint32_t w, uint32_t h) {
    bytes b(8 + size_t(4) * w * h);
    std::memcpy(b.data(), &w, 4);
    std::memcpy(b.data() + 4, &h, 4);
    for (size_t i = 8; i < b.size(); i++)
        b[i] = uint8_t(i * 7 / 3);
    return b;
}

bytes pack(const bytes& block) {
    bytes packed(packager_compress_bound(uint32_t(block.size())));
    uint32_t size = 0;
    EXPECT_EQ(packager_compress(block.data(), uint32_t(block.size()), packed.data(), uint32_t(packed.size()),
                                3, &size),
              PACKAGER_SUCCESS);
    packed.resize(size);
    return packed;
}

const bytes& good_picture() {
    static const bytes p = pack(image_block(128, 128));
    return p;
}

bytes cache_file(const std::string& key, const bytes& data) {
    bytes f(32 + data.size(), 0);
    std::memcpy(f.data(), key.data(), std::min<size_t>(key.size(), 32));
    if (!data.empty()) std::memcpy(f.data() + 32, data.data(), data.size());
    return f;
}

bytes read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

class AvatarsTest : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vlm_avatars_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        avatars_dir = dir.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(uint32_t number, const bytes& content) {
        std::ofstream(dir / (std::to_string(number) + ".ava"), std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
};

TEST_F(AvatarsTest, NeedsDownload) {
    std::string key31 = KEY.substr(0, 31);
    std::string other_case = KEY;
    other_case[10] = 'a';
    bytes huge = cache_file(KEY, good_picture());
    huge.resize(32 + packager_compress_bound(AVATAR_BLOCK_SIZE) + 1, 0);
    bytes truncated = good_picture();
    truncated.pop_back();
    struct Case {
        const char* name;
        std::optional<bytes> file; // the cache file of avatar 7, none when missing
        uint32_t number;
        std::string key;
        bool expected;
    };
    const Case cases[] = {
        {"cached and sound", cache_file(KEY, good_picture()), 7, KEY, false},
        {"no avatar", cache_file(KEY, good_picture()), 0, KEY, true},
        {"31-character key, also in the file", cache_file(key31, good_picture()), 7, key31, true},
        {"no cache file", std::nullopt, 7, KEY, true},
        {"file shorter than a key", bytes(KEY.begin(), KEY.begin() + 20), 7, KEY, true},
        {"a key and no picture", cache_file(KEY, {}), 7, KEY, true},
        {"key differs in case only", cache_file(other_case, good_picture()), 7, KEY, true},
        {"another avatar's file", cache_file(KEY, good_picture()), 8, KEY, true},
        {"picture is not packed", cache_file(KEY, image_block(128, 128)), 7, KEY, true},
        {"picture cut short", cache_file(KEY, truncated), 7, KEY, true},
        {"picture of 64x64", cache_file(KEY, pack(image_block(64, 64))), 7, KEY, true},
        {"same bytes, 256x64", cache_file(KEY, pack(image_block(256, 64))), 7, KEY, true},
        {"picture larger than 128x128", cache_file(KEY, pack(image_block(129, 128))), 7, KEY, true},
        {"longer than any picture", huge, 7, KEY, true},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "7.ava");
        if (c.file) write(7, *c.file);
        EXPECT_EQ(avatar_needs_download(c.number, c.key), c.expected) << c.name;
    }
    // A folder where the file should be is no cache file.
    fs::remove(dir / "7.ava");
    fs::create_directory(dir / "7.ava");
    EXPECT_TRUE(avatar_needs_download(7, KEY));
}

TEST_F(AvatarsTest, LoadSplitsKeyAndPicture) {
    write(12, cache_file(KEY, good_picture()));
    s_avatar a;
    ASSERT_TRUE(avatar_load(a, 12));
    EXPECT_EQ(a.avatar_number, 12u);
    EXPECT_EQ(avatar_key_text(a), KEY);
    EXPECT_EQ(a.data, good_picture());
    ASSERT_TRUE(avatar_decompress(a));
    EXPECT_EQ(a.pixels, image_block(128, 128));
    avatar_free(a);
    EXPECT_TRUE(a.pixels.empty() && a.data.empty());

    // A stored key with a zero in it ends there.
    std::string zeroed = KEY;
    zeroed[5] = '\0';
    write(13, cache_file(zeroed, good_picture()));
    ASSERT_TRUE(avatar_load(a, 13));
    EXPECT_EQ(avatar_key_text(a), "01234");

    write(14, bytes(31, 'k'));
    EXPECT_FALSE(avatar_load(a, 14));
    EXPECT_TRUE(a.data.empty());
    EXPECT_EQ(avatar_key_text(a), "");
}

TEST_F(AvatarsTest, FromDataTakesAtMostAKey) {
    s_avatar a;
    const uint8_t data[3] = {1, 2, 3};
    avatar_from_data(a, 5, KEY + "overflow", 3, data);
    EXPECT_EQ(avatar_key_text(a), KEY);
    EXPECT_EQ(a.avatar_key[32], '\0');
    EXPECT_EQ(a.data, bytes(data, data + 3));
    EXPECT_EQ(a.pixels.size(), AVATAR_BLOCK_SIZE);
}

TEST_F(AvatarsTest, SaveRewritesAtomically) {
    s_avatar a;
    avatar_from_data(a, 1234, KEY, uint32_t(good_picture().size()), good_picture().data());
    avatar_save(a);
    const fs::path file = dir / "1234.ava";
    ASSERT_EQ(read_all(file), cache_file(KEY, good_picture()));
    EXPECT_FALSE(avatar_needs_download(1234, KEY));

    // A second name for the old file: a rewrite in place would change it too, a rename leaves it
    // whole.
    fs::create_hard_link(file, dir / "old");
    std::string key2 = "ffffffffffffffffffffffffffffffff";
    bytes picture2 = pack(image_block(128, 128));
    picture2.push_back(0); // a different length, so a partial rewrite would show
    bytes picture3 = pack([] {
        bytes b = image_block(128, 128);
        b[100] ^= 0xFF;
        return b;
    }());
    avatar_from_data(a, 1234, key2, uint32_t(picture3.size()), picture3.data());
    avatar_save(a);
    EXPECT_EQ(read_all(file), cache_file(key2, picture3));
    EXPECT_EQ(read_all(dir / "old"), cache_file(KEY, good_picture()));
    EXPECT_TRUE(avatar_needs_download(1234, KEY));
    EXPECT_FALSE(avatar_needs_download(1234, key2));
    // Nothing else is left in the folder (no temporary file).
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1234.ava", "old"}));
    avatar_free(a);
}

// Showing avatars needs the texture set: a hidden window on SDL's dummy video driver.
class AvatarShowTest : public AvatarsTest {
  protected:
    SDL_Window* window = nullptr;
    void SetUp() override {
        AvatarsTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("avatars", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        s_graphics.device = graphic_device_create();
        s_graphics.textures = graphic_textures_create();
        ASSERT_EQ(graphic_init(0, s_graphics.device, window, 2), 1);
        ASSERT_EQ(graphic_textures_init(s_graphics.textures, s_graphics.device), 1);
    }
    void TearDown() override {
        if (s_graphics.device) {
            graphic_textures_shutdown(s_graphics.textures);
            graphic_shutdown(s_graphics.device);
            graphic_device_free(s_graphics.device);
            graphic_textures_free(s_graphics.textures);
        }
        s_graphics = {};
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        AvatarsTest::TearDown();
    }
};

int32_t shown_texture(c_avatar_picture& p) {
    return p.image.h.parts.parts[0].sprite.texture;
}

TEST_F(AvatarShowTest, ReceivedCachedDamagedAndNone) {
    c_avatar_picture picture;
    avatar_picture_create(picture, 10, 20);
    EXPECT_EQ(shown_texture(picture), userinterface_skin());
    EXPECT_EQ(picture.texture, -1);

    // Received: stored first, then shown from a texture of the picture's own.
    const bytes& data = good_picture();
    avatar_show(picture, KEY, data.data(), false, 41, uint32_t(data.size()));
    ASSERT_GE(picture.texture, 0);
    EXPECT_EQ(shown_texture(picture), picture.texture);
    EXPECT_EQ(read_all(dir / "41.ava"), cache_file(KEY, data));
    const int32_t texture = picture.texture;

    // From the cache: the same texture is reused.
    write(42, cache_file(KEY, data));
    avatar_show(picture, KEY, nullptr, true, 42, 0);
    EXPECT_EQ(picture.texture, texture);
    EXPECT_EQ(shown_texture(picture), texture);

    // A damaged picture received is not stored and shows the default picture.
    bytes damaged = data;
    damaged[damaged.size() / 2] ^= 0x55;
    avatar_show(picture, KEY, damaged.data(), false, 43, uint32_t(damaged.size()));
    EXPECT_FALSE(fs::exists(dir / "43.ava"));
    EXPECT_EQ(shown_texture(picture), userinterface_skin());

    // A cached picture gone missing: the default picture, and the next sound one shows again.
    avatar_show(picture, KEY, nullptr, true, 44, 0);
    EXPECT_EQ(shown_texture(picture), userinterface_skin());
    avatar_show(picture, KEY, nullptr, true, 41, 0);
    EXPECT_EQ(shown_texture(picture), texture);

    // No avatar: the default picture; the received bytes are neither read nor stored.
    avatar_show(picture, KEY, data.data(), false, 0, uint32_t(data.size()));
    EXPECT_EQ(shown_texture(picture), userinterface_skin());
    EXPECT_FALSE(fs::exists(dir / "0.ava"));

    avatar_picture_free(picture);
    EXPECT_EQ(picture.texture, -1);
}

} // namespace
