// Objects: the table of 200 running animations (fade, move, resize, zoom in, zoom out, flash)
// that change a range of a drawable's parts one step per frame and report their progress to a
// callback. Scenes step the objects of their key once per update; drawables and widgets start them.
#pragma once

#include <cstdint>
#include <vector>

#include "client/ui/effects.h"

enum : uint8_t {
    OBJECT_FADE = 0,
    OBJECT_MOVE = 1,
    OBJECT_RESIZE = 2,
    OBJECT_ZOOM_IN = 3,
    OBJECT_ZOOM_OUT = 4,
    OBJECT_FLASH = 5,
};
enum : uint8_t { OBJECT_THRESHOLD = 101, OBJECT_END = 102, OBJECT_STEP = 103 };
constexpr int OBJECTS_SLOTS = 200;

// Object callback: (kind, code, user, tag).
using object_proc = void (*)(uint8_t kind, uint8_t code, intptr_t user, uint8_t tag);

// Parameters of every kind; each kind reads its own fields. `current` values move while stepping.
struct s_object_params {
    bool loop;
    // fade
    int32_t from, to, step, threshold, current;
    bool rising;
    // move and resize: eased from (x0, y0) to (x1, y1); resize eases the size (w0, h0) -> (w1, h1)
    int32_t x, y, width, height;
    int32_t x0, y0, x1, y1;
    int32_t w0, h0, w1, h1;
    int32_t speed, angle;
    int32_t mode;
    // zoom: current rectangle and alpha, per-step growth
    int32_t alpha, steps, zx, zy, zw, zh, za, step_w, step_h, step_a;
    // flash
    uint32_t rgb;
    int32_t red, green, blue;
    bool down;
};

int32_t object_create_fade(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                           std::vector<s_drawable_part>* target, int32_t first, int32_t count, bool loop,
                           int32_t from, int32_t to, int32_t step, int32_t threshold, object_proc proc,
                           intptr_t user);
int32_t object_create_move(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                           std::vector<s_drawable_part>* target, int32_t first, int32_t count, bool loop,
                           int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t speed, object_proc proc, intptr_t user);
// Mode: 1 keeps the bottom edge, 2 the right edge, 3 the bottom-right corner, others the top-left.
int32_t object_create_resize(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                             std::vector<s_drawable_part>* target, int32_t first, int32_t count, int32_t mode,
                             int32_t x, int32_t y, int32_t w0, int32_t h0, int32_t w1, int32_t h1,
                             int32_t speed, object_proc proc, intptr_t user);
int32_t object_create_zoom_in(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                              std::vector<s_drawable_part>* target, int32_t first, int32_t count,
                              int32_t alpha, int32_t steps, int32_t x, int32_t y, int32_t width,
                              int32_t height, object_proc proc, intptr_t user);
int32_t object_create_zoom_out(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                               std::vector<s_drawable_part>* target, int32_t first, int32_t count,
                               int32_t alpha, int32_t steps, int32_t x, int32_t y, int32_t width,
                               int32_t height, object_proc proc, intptr_t user);
int32_t object_create_flash(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                            std::vector<s_drawable_part>* target, int32_t first, int32_t count, bool loop,
                            uint32_t rgb, int32_t step, object_proc proc, intptr_t user);

void object_set_running(int32_t obj, bool running);
void object_free(int32_t obj);
int32_t object_restart(int32_t obj);
bool object_used(int32_t obj);
bool object_running(int32_t obj);
const s_object_params* object_params(int32_t obj);
// The parameters of the object being stepped, for use inside its callback.
const s_object_params* object_current_params();
// Retargets an object's parts (their owner moved in memory).
void object_set_target(int32_t obj, std::vector<s_drawable_part>* target);

void objects_update(int32_t key);
void objects_init();
void objects_shutdown();
int32_t objects_count();
