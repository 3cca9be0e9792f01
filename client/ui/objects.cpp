// Objects: 200 animation slots stepped once per frame in creation order, each changing a range of
// a drawable's parts and calling back on its steps, threshold and end.
#include "client/ui/objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/core/client.h"

namespace {

// Runs part animations from a fixed table of slots. A create function fills the lowest free slot
// and appends it to the draw list, but nothing moves until object_set_running; objects_update then
// sends each running object with the given key to the step function of its kind. A step advances
// the parameters, writes them to the target parts unless no_target is set, and reports through the
// callback. Callbacks may free or create objects, so the steps look at the slot again after
// calling out. Slot numbers are reused after a free, so a number kept too long can name another
// animation.
struct s_object {
    std::vector<s_drawable_part>* target;
    object_proc proc;
    int32_t key;
    intptr_t user;
    int32_t first, count;
    s_object_params params;
    s_object_params start; // for object_restart
    uint8_t kind;
    bool used, keep, no_target, running;
    uint8_t tag;
    uint32_t pass; // the update pass that last stepped it
};

struct s_objects_state {
    s_object slots[OBJECTS_SLOTS];
    std::vector<int32_t> draw_list; // 1-based slot numbers in creation order
    bool freed;                     // an object left the list during the current pass
    uint32_t pass;
    int32_t current; // slot being stepped, -1 outside a step
};

s_objects_state s_objects;

// Single check for numbers coming from outside: -1 from a full table, numbers out of range and
// freed slots all give null, which the public functions treat as nothing to do.
s_object* get(int32_t obj) {
    if (obj < 0 || obj >= OBJECTS_SLOTS || !s_objects.slots[obj].used) return nullptr;
    return &s_objects.slots[obj];
}

int32_t create(uint8_t kind, int32_t key, bool free_at_end, bool no_target, uint8_t tag,
               std::vector<s_drawable_part>* target, int32_t first, int32_t count,
               const s_object_params& params, object_proc proc, intptr_t user) {
    int32_t slot = 0;
    while (slot < OBJECTS_SLOTS && s_objects.slots[slot].used)
        slot++;
    if (slot == OBJECTS_SLOTS) return -1; // table full: the animation is dropped
    s_object& o = s_objects.slots[slot];
    // Clears what the slot's former user left, so a new object is not running and has pass 0,
    // which differs from the pass under way.
    o = s_object{};
    o.target = target;
    o.proc = proc;
    o.key = key;
    o.user = user;
    o.first = first;
    o.count = count;
    o.params = params;
    o.start = params;
    o.kind = kind;
    o.used = true;
    o.keep = !free_at_end;
    o.no_target = no_target;
    o.tag = tag;
    // The list is read live by objects_update, so an object created and started inside a callback
    // under the same key is stepped in that same pass.
    s_objects.draw_list.push_back(slot + 1);
    return slot;
}

// Applies f to the parts in the range, cut to the vector as it is now, since parts may have been
// added or removed since creation. With 6 parts, first 4 and count 10, it visits parts 4 and 5.
// Attached text is sent to the renderer after the change; unattached text only has its record
// changed.
template <class F> void for_parts(s_object& o, F&& f) {
    if (!o.target) return;
    int32_t end = std::min<int32_t>(o.first + o.count, int32_t(o.target->size()));
    for (int32_t i = std::max(0, o.first); i < end; i++) {
        s_drawable_part& p = (*o.target)[size_t(i)];
        f(p);
        if (p.kind == PART_TEXT && p.handle >= 0)
            graphic_renderer2D_text_update(s_graphics.renderer, p.handle, &p.text.g);
    }
}

void apply_alpha(s_object& o, uint8_t alpha) {
    for_parts(o, [&](s_drawable_part& p) {
        if (p.kind == PART_TEXT)
            text_set_alpha(p.text, alpha);
        else
            sprite_set_alpha(p.sprite, alpha);
    });
}

// Every part in the range gets the same rectangle, so parts with different positions need separate
// objects. Text takes the position but has no size to set. A negative alpha leaves the alpha as it
// is, which moves and resizes use.
void apply_rect(s_object& o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha) {
    for_parts(o, [&](s_drawable_part& p) {
        if (p.kind == PART_TEXT) {
            text_set_position(p.text, float(x), float(y));
            if (alpha >= 0) text_set_alpha(p.text, uint8_t(alpha));
        } else {
            sprite_set_rect(p.sprite, float(x), float(y), float(w), float(h));
            if (alpha >= 0) sprite_set_alpha(p.sprite, uint8_t(alpha));
        }
    });
}

void notify(int32_t slot, uint8_t code) {
    s_object& o = s_objects.slots[slot];
    if (o.proc) o.proc(o.kind, code, o.user, o.tag);
}

// End of a non-looping animation: stop or free, then the end event.
void finish(int32_t slot) {
    // The callback data is copied out before object_free, because the slot is up for reuse from
    // then on. The event comes last, so its receiver finds the object already stopped or gone and
    // can start the next animation, perhaps in the same slot.
    s_object& o = s_objects.slots[slot];
    object_proc proc = o.proc;
    intptr_t user = o.user;
    uint8_t kind = o.kind, tag = o.tag;
    if (o.keep)
        o.running = false;
    else
        object_free(slot);
    if (proc) proc(kind, OBJECT_END, user, tag);
}

// Targets changed or, with no_target, the owner is told to move its own things.
void changed(int32_t slot) {
    if (s_objects.slots[slot].no_target) notify(slot, OBJECT_STEP);
}

void step_fade(int32_t slot) {
    s_object& o = s_objects.slots[slot];
    s_object_params& p = o.params;
    // A kept fade that is already at its goal and is set running again changes nothing and sends
    // no second end event.
    if (!p.loop && p.current == p.to) return;
    // The clamp makes the last step land exactly on the goal, which the equality test below needs:
    // 0 to 255 by 100 gives 100, 200, 255.
    if (p.rising)
        p.current = std::min(p.current + p.step, p.to);
    else
        p.current = std::max(p.current - p.step, p.to);
    if (!o.no_target) apply_alpha(o, uint8_t(p.current & 0xFF));
    changed(slot);
    // The callback may have freed this object, so its slot is looked at again before going on; the
    // same test follows the other callbacks below.
    if (!s_objects.slots[slot].used) return;
    // The window is one step wide, so it is met even when no value equals the threshold: rising by
    // 10 with threshold 25, the values 10 and 20 miss it and 30 falls in 25 to 34. When falling,
    // it catches the last value not below the threshold. A negative threshold switches the event
    // off.
    if (p.threshold >= 0 && p.threshold <= p.current && p.current < p.threshold + p.step)
        notify(slot, OBJECT_THRESHOLD);
    if (!s_objects.slots[slot].used || p.current != p.to) return;
    if (p.loop) {
        // Turns the fade round: 0 to 255 becomes 255 to 0. The old start has to go into p.to
        // before p.from is overwritten.
        p.rising = !p.rising;
        p.to = p.from;
        p.from = p.current;
    } else {
        finish(slot);
    }
}

void step_flash(int32_t slot) {
    s_object& o = s_objects.slots[slot];
    s_object_params& p = o.params;
    int32_t tr = int32_t(p.rgb >> 16 & 0xFF), tg = int32_t(p.rgb >> 8 & 0xFF), tb = int32_t(p.rgb & 0xFF);
    // Channels move by the same amount but stop separately. From white to red 240, green 216, blue
    // 144 with step 16, red arrives after 1 step, green after 3 and blue after 7, and only then is
    // the colour reached. A single flash ends on that colour; a looping one climbs back to white
    // and comes down again.
    if (p.down) {
        p.red = std::max(p.red - p.step, tr);
        p.green = std::max(p.green - p.step, tg);
        p.blue = std::max(p.blue - p.step, tb);
    } else {
        p.red = std::min(p.red + p.step, 255);
        p.green = std::min(p.green + p.step, 255);
        p.blue = std::min(p.blue + p.step, 255);
    }
    uint32_t rgb = uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | uint32_t(p.blue);
    if (!o.no_target)
        for_parts(o, [&](s_drawable_part& part) {
            if (part.kind == PART_TEXT)
                text_set_rgb(part.text, rgb);
            else
                sprite_set_rgb(part.sprite, rgb);
        });
    changed(slot);
    if (!s_objects.slots[slot].used) return;
    if (p.down && p.red == tr && p.green == tg && p.blue == tb) {
        if (p.loop)
            p.down = false;
        else
            finish(slot);
    } else if (!p.down && p.red == 255 && p.green == 255 && p.blue == 255) {
        p.down = true;
    }
}

// Eased share of the way after the angle counter moved on: 500 units reach the end.
double ease(s_object_params& p) {
    // The sine makes the motion start fast and slow down: speed 100 gives about 0.31, 0.59, 0.81,
    // 0.95 and 1 in five steps. A speed below 1 counts as 1, so the end is still reached, after at
    // most 500 steps.
    p.angle = std::min(p.angle + std::max(p.speed, 1), 500);
    return std::sin(p.angle * std::numbers::pi / 1000.0);
}

void step_move(int32_t slot) {
    s_object& o = s_objects.slots[slot];
    s_object_params& p = o.params;
    double s = ease(p);
    // Each position is worked out from the start point, so rounding errors do not add up. From 100
    // to 200 at speed 100 the values are 131, 159, 181, 195 and 200.
    p.x = p.x0 + int32_t(std::lround(s * (p.x1 - p.x0)));
    p.y = p.y0 + int32_t(std::lround(s * (p.y1 - p.y0)));
    if (!o.no_target) apply_rect(o, p.x, p.y, p.width, p.height, -1);
    changed(slot);
    // The end is judged by the rounded position, not by the angle, so a short move can finish
    // early: over 10 pixels at speed 100 the fourth step already rounds to the goal.
    if (!s_objects.slots[slot].used || p.x != p.x1 || p.y != p.y1) return;
    if (p.loop) {
        // For the way back the end points change places and the easing starts again from zero.
        std::swap(p.x0, p.x1);
        std::swap(p.y0, p.y1);
        p.angle = 0;
    } else {
        finish(slot);
    }
}

void step_resize(int32_t slot) {
    s_object& o = s_objects.slots[slot];
    s_object_params& p = o.params;
    double s = ease(p);
    p.width = p.w0 + int32_t(std::lround(s * (p.w1 - p.w0)));
    p.height = p.h0 + int32_t(std::lround(s * (p.h1 - p.h0)));
    int32_t x = p.x0, y = p.y0;
    // The mode tells which edges stay put: 0 keeps left and top, 1 the bottom, 2 the right, 3 both
    // bottom and right. With x0 10 and w0 100, a width of 60 in mode 2 gives x 50, so the right
    // edge stays at 110.
    if (p.mode == 2 || p.mode == 3) x = p.x0 + p.w0 - p.width;
    if (p.mode == 1 || p.mode == 3) y = p.y0 + p.h0 - p.height;
    p.x = x;
    p.y = y;
    if (!o.no_target) apply_rect(o, x, y, p.width, p.height, -1);
    changed(slot);
    if (s_objects.slots[slot].used && p.width == p.w1 && p.height == p.h1) finish(slot);
}

// Zooms between half size and full size: zooming in grows and fades in, zooming out shrinks and
// fades to 0.
void step_zoom(int32_t slot) {
    s_object& o = s_objects.slots[slot];
    s_object_params& p = o.params;
    int32_t hw = p.width / 2, hh = p.height / 2;
    bool done;
    if (o.kind == OBJECT_ZOOM_IN) {
        p.zw = std::min(p.width, p.zw + p.step_w);
        p.zh = std::min(p.height, p.zh + p.step_h);
        p.za = std::min(p.alpha, p.za + p.step_a);
        // Only the size decides the end. The alpha advances by whole steps and may be short of its
        // goal at that moment, so it is set to the final value here.
        done = p.zw == p.width && p.zh == p.height;
        if (done) p.za = p.alpha;
    } else {
        p.zw = std::max(hw, p.zw - p.step_w);
        p.zh = std::max(hh, p.zh - p.step_h);
        p.za = std::max(0, p.za - p.step_a);
        done = p.zw == hw && p.zh == hh;
        if (done) p.za = 0;
    }
    // Half of the missing size goes to each side, which keeps the picture centred on its full
    // rectangle.
    p.zx = p.x + (p.width - p.zw) / 2;
    p.zy = p.y + (p.height - p.zh) / 2;
    if (!o.no_target) apply_rect(o, p.zx, p.zy, p.zw, p.zh, std::clamp(p.za, 0, 255));
    changed(slot);
    if (s_objects.slots[slot].used && done) finish(slot);
}

s_object_params zoom_params(bool in, int32_t alpha, int32_t steps, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    s_object_params p{};
    p.alpha = alpha;
    p.steps = std::max(1, steps);
    p.x = x;
    p.y = y;
    p.width = std::max(0, width);
    p.height = std::max(0, height);
    int32_t hw = p.width / 2, hh = p.height / 2;
    // The added 1 keeps the step above zero and the number of updates within p.steps. Width 100 in
    // 10 steps has 50 pixels to cover by 6, so it takes 9 updates.
    p.step_w = hw / p.steps + 1;
    p.step_h = hh / p.steps + 1;
    // The alpha is spread over the updates the width needs: with alpha 255 in that example, 255 /
    // 8 + 1 is 32. The max avoids a division by zero when half the width is smaller than one step.
    p.step_a = alpha / std::max(1, hw / p.step_w) + 1;
    p.zw = in ? hw : p.width;
    p.zh = in ? hh : p.height;
    p.za = in ? 0 : alpha;
    p.zx = x + (p.width - p.zw) / 2;
    p.zy = y + (p.height - p.zh) / 2;
    return p;
}

} // namespace

int32_t object_create_fade(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                           std::vector<s_drawable_part>* target, int32_t first, int32_t count, bool loop,
                           int32_t from, int32_t to, int32_t step, int32_t threshold, object_proc proc,
                           intptr_t user) {
    s_object_params p{};
    p.loop = loop;
    p.from = from;
    p.to = to;
    // A step of zero or less would never bring the value to its goal, so it counts as 1.
    p.step = std::max(1, step);
    p.threshold = threshold;
    p.current = from;
    p.rising = from < to;
    return create(OBJECT_FADE, key, free_at_end, no_target, tag, target, first, count, p, proc, user);
}

int32_t object_create_move(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                           std::vector<s_drawable_part>* target, int32_t first, int32_t count, bool loop,
                           int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t speed, object_proc proc, intptr_t user) {
    s_object_params p{};
    p.loop = loop;
    // A move does not change the size, but sprites are rewritten as whole rectangles at each step,
    // so it has to be supplied.
    p.width = width;
    p.height = height;
    p.x0 = p.x = x0;
    p.y0 = p.y = y0;
    p.x1 = x1;
    p.y1 = y1;
    p.speed = speed;
    return create(OBJECT_MOVE, key, free_at_end, no_target, tag, target, first, count, p, proc, user);
}

int32_t object_create_resize(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                             std::vector<s_drawable_part>* target, int32_t first, int32_t count, int32_t mode,
                             int32_t x, int32_t y, int32_t w0, int32_t h0, int32_t w1, int32_t h1,
                             int32_t speed, object_proc proc, intptr_t user) {
    s_object_params p{};
    p.mode = mode;
    p.x0 = p.x = x;
    p.y0 = p.y = y;
    p.w0 = p.width = w0;
    p.h0 = p.height = h0;
    p.w1 = w1;
    p.h1 = h1;
    p.speed = speed;
    return create(OBJECT_RESIZE, key, free_at_end, no_target, tag, target, first, count, p, proc, user);
}

int32_t object_create_zoom_in(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                              std::vector<s_drawable_part>* target, int32_t first, int32_t count,
                              int32_t alpha, int32_t steps, int32_t x, int32_t y, int32_t width,
                              int32_t height, object_proc proc, intptr_t user) {
    return create(OBJECT_ZOOM_IN, key, free_at_end, no_target, tag, target, first, count,
                  zoom_params(true, alpha, steps, x, y, width, height), proc, user);
}

int32_t object_create_zoom_out(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                               std::vector<s_drawable_part>* target, int32_t first, int32_t count,
                               int32_t alpha, int32_t steps, int32_t x, int32_t y, int32_t width,
                               int32_t height, object_proc proc, intptr_t user) {
    return create(OBJECT_ZOOM_OUT, key, free_at_end, no_target, tag, target, first, count,
                  zoom_params(false, alpha, steps, x, y, width, height), proc, user);
}

int32_t object_create_flash(int32_t key, bool free_at_end, bool no_target, uint8_t tag,
                            std::vector<s_drawable_part>* target, int32_t first, int32_t count, bool loop,
                            uint32_t rgb, int32_t step, object_proc proc, intptr_t user) {
    s_object_params p{};
    p.loop = loop;
    p.rgb = rgb & 0xFFFFFFu;
    p.step = std::max(1, step);
    // A flash begins at white whatever colour the parts have now, and the parts keep that colour
    // until the first step.
    p.red = p.green = p.blue = 255;
    p.down = true;
    return create(OBJECT_FLASH, key, free_at_end, no_target, tag, target, first, count, p, proc, user);
}

void object_set_running(int32_t obj, bool running) {
    if (s_object* o = get(obj)) o->running = running;
}

// Sends no end event. Removing the entry shifts the later ones down, so the flag tells a pass in
// progress to start its walk again.
void object_free(int32_t obj) {
    s_object* o = get(obj);
    if (!o) return;
    o->used = false;
    std::erase(s_objects.draw_list, obj + 1);
    s_objects.freed = true;
}

int32_t object_restart(int32_t obj) {
    s_object* o = get(obj);
    if (!o) return -1;
    // The copy is needed because freeing and creating may overwrite the very same slot. The object
    // begins again from its start parameters, goes to the end of the draw order and may get
    // another number, so callers must store the one returned.
    s_object old = *o;
    object_free(obj);
    int32_t slot = create(old.kind, old.key, !old.keep, old.no_target, old.tag, old.target, old.first,
                          old.count, old.start, old.proc, old.user);
    // A restarted animation goes on running if it ran before.
    object_set_running(slot, old.running);
    return slot;
}

bool object_used(int32_t obj) {
    return get(obj) != nullptr;
}
bool object_running(int32_t obj) {
    s_object* o = get(obj);
    return o && o->running;
}

// Points into the slot, so it follows the animation as it runs and must not be kept after the
// object is freed.
const s_object_params* object_params(int32_t obj) {
    s_object* o = get(obj);
    return o ? &o->params : nullptr;
}

// Works only inside a callback made from a step; an owner using no_target reads the new position
// or alpha here on OBJECT_STEP.
const s_object_params* object_current_params() {
    return s_objects.current >= 0 ? &s_objects.slots[s_objects.current].params : nullptr;
}

// An object holds only the address of the parts vector, so whoever moves that vector must point
// the object at its new place before the next step.
void object_set_target(int32_t obj, std::vector<s_drawable_part>* target) {
    if (s_object* o = get(obj)) o->target = target;
}

void objects_update(int32_t key) {
    uint32_t pass = ++s_objects.pass;
    s_objects.freed = false;
    size_t i = 0;
    // The size is read on every turn because callbacks change the list. If the list is 3, 5, 7 and
    // 5 frees itself, the walk starts again: 3 is skipped by its pass number and 7 still gets its
    // step.
    while (i < s_objects.draw_list.size()) {
        int32_t slot = s_objects.draw_list[i] - 1;
        s_object& o = s_objects.slots[slot];
        if (!o.used || !o.running || o.key != key || o.pass == pass) {
            i++;
            continue;
        }
        o.pass = pass;
        s_objects.current = slot;
        switch (o.kind) {
        case OBJECT_FADE:
            step_fade(slot);
            break;
        case OBJECT_MOVE:
            step_move(slot);
            break;
        case OBJECT_RESIZE:
            step_resize(slot);
            break;
        case OBJECT_ZOOM_IN:
        case OBJECT_ZOOM_OUT:
            step_zoom(slot);
            break;
        case OBJECT_FLASH:
            step_flash(slot);
            break;
        default:
            break;
        }
        s_objects.current = -1;
        // Callbacks may have freed objects: rescan, skipping those already stepped in this pass.
        if (s_objects.freed) {
            s_objects.freed = false;
            i = 0;
        } else {
            i++;
        }
    }
}

void objects_init() {
    for (s_object& o : s_objects.slots)
        o = s_object{};
    s_objects.draw_list.clear();
    // Each used slot has exactly one entry, so the list does not outgrow this room and later
    // additions allocate nothing.
    s_objects.draw_list.reserve(OBJECTS_SLOTS);
    s_objects.freed = false;
    // Zero would be a valid slot number, so "no step running" needs its own value.
    s_objects.current = -1;
}

// Drops all objects without calling back, so owners get no end event for animations still under
// way.
void objects_shutdown() {
    s_objects.draw_list.clear();
    for (s_object& o : s_objects.slots)
        o.used = false;
}

// Counts the slots in use, including objects that are stopped or were never started.
int32_t objects_count() {
    return int32_t(s_objects.draw_list.size());
}
