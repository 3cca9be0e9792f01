// Animations: up to 32 frame animations read from the catalogue's animation data entries; each
// gives a frame size and the texture position of every frame. Used by the animated image widget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int ANIMATIONS_SLOTS = 32;

struct s_animation_frame {
    int32_t u, v;
};

struct s_animation {
    int32_t id;
    int32_t width, height;
    std::vector<s_animation_frame> frames;
    uint8_t frame_count;
    uint8_t extra;
    bool used;
};

// (id, width, height, extra, frame count, 0, 0, 0)
struct s_animation_header {
    int32_t id, width, height, extra, frame_count, spare[3];
};

// The slot holding animation `id`, loading data entry `data_entry` into a free slot when none
// does; -1 when the entry cannot be read or the table is full.
int32_t animation_load(int32_t data_entry, int32_t id);
// Parses an animation block (tests and animation_load); false when it is malformed.
bool animation_parse(const uint8_t* data, size_t size, s_animation& out);
void animation_free(int32_t id);
bool animation_header(int32_t slot, s_animation_header& rect);
bool animation_frame(int32_t slot, int32_t n, s_animation_frame& frame);
void animations_init();
void animations_shutdown();
