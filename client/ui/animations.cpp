// Animations: the 32-slot table of frame animations and the reader of their data entries.
#include "client/ui/animations.h"

#include <cstring>

#include "client/resources/resources.h"

namespace {

// Keeps frame animations in a fixed table whose index is the handle that the header and frame
// queries take. Loading looks for the id first, then reads a data entry, parses it into a local
// object and moves that into a free slot, so a failed load leaves the table as it was. Freeing
// goes by id instead of slot, and start-up and shutdown both reset the whole table.
struct s_animations_state {
    s_animation slots[ANIMATIONS_SLOTS];
};
s_animations_state s_animations;

uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const s_animation* slot_at(int32_t slot) {
    if (slot < 0 || slot >= ANIMATIONS_SLOTS || !s_animations.slots[slot].used) return nullptr;
    return &s_animations.slots[slot];
}

} // namespace

// Layout: three little-endian 32-bit values, the extra byte at 12, the frame count at 13, then 8
// bytes per frame. Three frames need 14 + 24 = 38 bytes; a longer tail is ignored. The used flag
// is left to the caller.
bool animation_parse(const uint8_t* data, size_t size, s_animation& out) {
    if (!data || size < 14) return false;
    size_t n = data[13];
    if (size < 14 + 8 * n) return false; // a short entry is refused, never read past
    out.id = int32_t(read32(data));
    out.width = int32_t(read32(data + 4));
    out.height = int32_t(read32(data + 8));
    out.extra = data[12];
    out.frame_count = uint8_t(n);
    out.frames.resize(n);
    for (size_t i = 0; i < n; i++)
        out.frames[i] = {int32_t(read32(data + 14 + 8 * i)), int32_t(read32(data + 18 + 8 * i))};
    return true;
}

int32_t animation_load(int32_t data_entry, int32_t id) {
    // An id already in the table wins, whatever data_entry says.
    for (int32_t i = 0; i < ANIMATIONS_SLOTS; i++)
        if (s_animations.slots[i].used && s_animations.slots[i].id == id) return i;
    int32_t slot = 0;
    while (slot < ANIMATIONS_SLOTS && s_animations.slots[slot].used)
        slot++;
    if (slot == ANIMATIONS_SLOTS) return -1;
    packager_memory mem{};
    if (!resources_read_entry(resources_data_entry(data_entry), mem)) return -1;
    s_animation a{};
    bool ok = animation_parse(static_cast<const uint8_t*>(mem.data), mem.size, a);
    // The frames have been copied into the vector, so the block can go whether or not parsing
    // succeeded.
    packager_free_in_memory(&mem);
    if (!ok) return -1;
    a.used = true;
    s_animations.slots[slot] = std::move(a);
    return slot;
}

void animation_free(int32_t id) {
    for (s_animation& a : s_animations.slots)
        if (a.used && a.id == id) a = s_animation{};
}

bool animation_header(int32_t slot, s_animation_header& rect) {
    const s_animation* a = slot_at(slot);
    if (!a) return false;
    rect = {a->id, a->width, a->height, a->extra, a->frame_count, {0, 0, 0}};
    return true;
}

bool animation_frame(int32_t slot, int32_t n, s_animation_frame& frame) {
    const s_animation* a = slot_at(slot);
    if (!a || n < 0 || size_t(n) >= a->frames.size()) return false;
    frame = a->frames[size_t(n)];
    return true;
}

void animations_init() {
    for (s_animation& a : s_animations.slots)
        a = s_animation{};
}

void animations_shutdown() {
    animations_init();
}
