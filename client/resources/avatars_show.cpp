// Avatars: showing an avatar on its picture element: the skin's default picture, or a picture from
// the cache or just received, in a texture the element keeps for every later avatar.
#include "client/resources/avatars.h"

#include "client/core/client.h"
#include "graphic/graphic.h"

namespace {

// The skin's default avatar, shown for players without one and for pictures that cannot be shown.
void show_default(c_avatar_picture& picture) {
    if (picture.image.h.parts.parts.empty()) return;
    s_graphic_sprite& sprite = picture.image.h.parts.parts[0].sprite;
    sprite.texture = userinterface_skin();
    sprite_set_source(sprite, 512, 287.0f, 91.0f, float(AVATAR_SHOWN), float(AVATAR_SHOWN));
}

} // namespace

void avatar_picture_create(c_avatar_picture& picture, int32_t x, int32_t y) {
    picture.texture = -1;
    userinterface_image_create(picture.image, x, y, int32_t(AVATAR_SHOWN), int32_t(AVATAR_SHOWN),
                               userinterface_skin(), 287, 91);
}

void avatar_picture_free(c_avatar_picture& picture) {
    userinterface_free(picture.image.h);
    if (picture.texture >= 0) graphic_textures_unload_texture(s_graphics.textures, picture.texture);
    picture.texture = -1;
}

void avatar_show(c_avatar_picture& picture, const std::string& avatar_key, const void* data, bool cached,
                 uint32_t avatar_number, uint32_t size) {
    if (avatar_number == 0) {
        show_default(picture);
        return;
    }
    s_avatar avatar;
    bool ok;
    if (!cached) {
        avatar_from_data(avatar, avatar_number, avatar_key, size, data);
        // Only a picture that can be shown is kept: a damaged one would be fetched again anyway.
        ok = avatar_decompress(avatar);
        if (ok) avatar_save(avatar);
    } else {
        ok = avatar_load(avatar, avatar_number) && avatar_decompress(avatar);
    }
    if (ok && picture.texture >= 0 &&
        !graphic_textures_change_texture(s_graphics.textures, picture.texture, avatar.pixels.data(),
                                         int32_t(AVATAR_BLOCK_SIZE))) {
        graphic_textures_unload_texture(s_graphics.textures, picture.texture);
        picture.texture = -1;
    }
    if (ok && picture.texture < 0)
        picture.texture = graphic_textures_load_texture(s_graphics.textures, avatar.pixels.data(),
                                                        int32_t(AVATAR_BLOCK_SIZE));
    avatar_free(avatar);
    if (!ok || picture.texture < 0 || picture.image.h.parts.parts.empty()) {
        show_default(picture);
        return;
    }
    s_graphic_sprite& sprite = picture.image.h.parts.parts[0].sprite;
    sprite.texture = picture.texture;
    sprite_set_source(sprite, int32_t(AVATAR_SIDE), 0.0f, 0.0f, float(AVATAR_SHOWN), float(AVATAR_SHOWN));
}
