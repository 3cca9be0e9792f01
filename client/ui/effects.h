// Effects: the sprite and text record helpers and drawables. A drawable is a list of sprite parts
// and text parts that are shown, faded, tinted and queued to the 2D renderer together; every
// interface element owns one. Used by the widgets, dialogs and game objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphic/graphic.h"

// Text record: the renderer keeps `g.text`, which points into `string`; the string lives on the
// heap so that moving the record (parts growing) never moves the characters.
struct s_text_record {
    std::unique_ptr<std::string> string;
    s_graphic_text g;
};

void sprite_setup(s_graphic_sprite& sprite, int32_t texture, float x, float y, float width, float height,
                  float u, float v, int32_t texture_size, uint32_t colour);
void sprite_set_rect(s_graphic_sprite& sprite, float x, float y, float width, float height);
void sprite_set_size(s_graphic_sprite& sprite, float width, float height);
void sprite_set_source(s_graphic_sprite& sprite, int32_t texture_size, float u, float v, float width,
                       float height);
void sprite_set_alpha(s_graphic_sprite& sprite, uint8_t alpha);
void sprite_set_rgb(s_graphic_sprite& sprite, uint32_t rgb);
// Top-left corner of a sprite set up by the helpers (the -0.5 offset removed).
float sprite_x(const s_graphic_sprite& sprite);
float sprite_y(const s_graphic_sprite& sprite);

void text_setup(s_text_record& text, const std::string& string, float x, float y, uint32_t colour,
                int32_t font);
void text_set_string(s_text_record& text, const std::string& string);
void text_set_position(s_text_record& text, float x, float y);
void text_set_alpha(s_text_record& text, uint8_t alpha);
void text_set_rgb(s_text_record& text, uint32_t rgb);

enum : uint8_t { PART_SPRITE = 0, PART_TEXT = 1 };

struct s_drawable_part {
    int32_t handle = -1; // renderer text object of a text part
    s_graphic_sprite sprite{};
    s_text_record text;
    uint8_t kind = PART_SPRITE;
};

// Owner callback of a drawable: (kind, code, user).
using drawable_proc = void (*)(uint8_t kind, uint8_t code, intptr_t user);

struct s_drawable {
    bool visible = false;
    std::vector<s_drawable_part> parts;
    int32_t key = 0;
    drawable_proc proc = nullptr;
    intptr_t user = 0;
    int32_t spare[2] = {0, 0};
};

void drawable_init(s_drawable& d, int32_t key, drawable_proc proc, intptr_t user);
int32_t drawable_add_part(s_drawable& d, uint8_t kind);
// Attaches a text part to the renderer (its record set up first); updates it when attached.
void drawable_attach_text(s_drawable& d, int32_t part);
void drawable_update_text(s_drawable& d, int32_t part);
void drawable_clear(s_drawable& d);
void drawable_fade(s_drawable& d, bool animated, uint8_t from_alpha, uint8_t to_alpha, int32_t step,
                   int32_t threshold, uint8_t tag);
void drawable_tint(s_drawable& d, bool animated, uint32_t rgb, int32_t step, uint8_t tag);
void drawable_draw(const s_drawable& d);

// A rectangle (x, y, width, height); edges are inside.
struct s_rect {
    int32_t x, y, width, height;
};
s_rect rect_make(int32_t x, int32_t y, int32_t width, int32_t height);
bool rect_contains(int32_t px, int32_t py, const s_rect& rect);
