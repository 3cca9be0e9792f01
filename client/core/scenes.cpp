// Scenes: the scene table, the paced frame and recovery from a lost rendering device.
#include "client/core/scenes.h"

#include "client/core/client.h"
#include "client/core/form.h"
#include "common/base/timer.h"
#include "graphic/graphic.h"

namespace {

// Static storage starts this zeroed, so the two services can be installed before scenes_init runs,
// as client_startup does.
struct s_scenes_state {
    s_scene_slot slots[SCENES_SLOTS];
    uint8_t current_scene;
    bool device_lost;
    void (*network_service)();
    void (*sound_update)();
};

s_scenes_state s_scenes;

// Tests proc rather than used, because scenes_unregister clears used before it sends
// SCENE_DESTROY.
void send(uint8_t slot, uint8_t message) {
    if (slot < SCENES_SLOTS && s_scenes.slots[slot].proc) s_scenes.slots[slot].proc(message);
}

bool current_is_active() {
    uint8_t c = s_scenes.current_scene;
    return c < SCENES_SLOTS && s_scenes.slots[c].used && !s_scenes.slots[c].inactive;
}

// Leave message to the current scene unless it already left.
void leave_current() {
    uint8_t c = s_scenes.current_scene;
    if (c >= SCENES_SLOTS || s_scenes.slots[c].inactive) return;
    // Marked before the message goes out, so a nested call from the scene's handler cannot send a
    // second leave.
    s_scenes.slots[c].inactive = true;
    send(c, SCENE_LEAVE);
}

} // namespace

void scenes_init() {
    // The services belong to their subsystems' lifetimes, not to the table's.
    void (*network_service)() = s_scenes.network_service;
    void (*sound_update)() = s_scenes.sound_update;
    s_scenes = {};
    s_scenes.network_service = network_service;
    s_scenes.sound_update = sound_update;
    // Zero would name the first slot; SCENES_NONE (255) equals SCENES_SLOTS and so fails every
    // range test.
    s_scenes.current_scene = SCENES_NONE;
    s_scenes.device_lost = false;
}

void scenes_set_network_service(void (*service)()) {
    s_scenes.network_service = service;
}
void scenes_set_sound_update(void (*update)()) {
    s_scenes.sound_update = update;
}

// Takes the lowest free slot, 0 to 254, or returns SCENES_NONE when the table is full. The scene
// stays inactive until scenes_switch selects it.
uint8_t scenes_register(scene_proc proc) {
    for (int i = 0; i < SCENES_SLOTS; i++) {
        s_scene_slot& slot = s_scenes.slots[i];
        if (slot.used) continue;
        // Claimed before SCENE_CREATE, so a scene registered from within that handler gets another
        // slot.
        slot.used = true;
        slot.inactive = true;
        slot.proc = proc;
        send(uint8_t(i), SCENE_CREATE);
        return uint8_t(i);
    }
    return SCENES_NONE;
}

void scenes_unregister(uint8_t slot) {
    if (slot >= SCENES_SLOTS || !s_scenes.slots[slot].used) return;
    s_scenes.slots[slot].used = false;
    if (slot == s_scenes.current_scene && !s_scenes.slots[slot].inactive) {
        s_scenes.slots[slot].inactive = true;
        send(slot, SCENE_LEAVE);
    }
    send(slot, SCENE_DESTROY);
}

// Without notify neither scene hears of the change. With notify, switching to the slot that is
// already current sends SCENE_ENTER again with no leave before it.
void scenes_switch(uint8_t slot, bool notify) {
    if (slot >= SCENES_SLOTS) return;
    uint8_t c = s_scenes.current_scene;
    if (notify && c != slot && current_is_active()) {
        s_scenes.slots[c].inactive = true;
        send(c, SCENE_LEAVE);
    }
    s_scenes.current_scene = slot;
    if (s_scenes.slots[slot].used) {
        s_scenes.slots[slot].inactive = false;
        if (notify) send(slot, SCENE_ENTER);
    }
}

void scenes_frame() {
    if (!timer_frame_due()) return;
    if (s_scenes.network_service) s_scenes.network_service();
    // Read after the network service, since a dispatched packet may have switched scenes.
    uint8_t c = s_scenes.current_scene;
    if (c >= SCENES_SLOTS || !s_scenes.slots[c].used) return;
    send(c, SCENE_UPDATE);
    if (s_scenes.sound_update) s_scenes.sound_update();
    scenes_render();
}

void scenes_render() {
    // A minimised window also postpones device recovery, while scenes_frame still runs the
    // network, update and sound steps.
    if (!window_is_shown()) return;
    void* device = s_graphics.device;
    if (s_scenes.device_lost) {
        uint8_t state = graphic_device_testcooplevel(device);
        if (state == 0) {
            s_scenes.device_lost = false;
        } else if (state == 2) {
            // Scenes drop their device resources on leave and rebuild them on enter.
            leave_current();
            // If the reset fails, device_lost stays set and a later call tries again;
            // leave_current then sends nothing, as the scene is already inactive.
            if (graphic_device_reset(device)) {
                uint8_t cur = s_scenes.current_scene;
                if (cur < SCENES_SLOTS) {
                    s_scenes.slots[cur].inactive = false;
                    send(cur, SCENE_ENTER);
                }
                s_scenes.device_lost = false;
            }
        }
        // Even a successful recovery draws nothing in this call; drawing resumes with the next
        // one.
        return;
    }
    graphic_device_clear(device);
    graphic_device_begin(device);
    send(s_scenes.current_scene, SCENE_DRAW);
    graphic_device_end(device);
    s_scenes.device_lost = !graphic_device_render(device);
}

void scenes_shutdown() {
    // The current scene gets its leave before any scene is destroyed.
    if (current_is_active()) leave_current();
    for (int i = 0; i < SCENES_SLOTS; i++) {
        if (!s_scenes.slots[i].used) continue;
        send(uint8_t(i), SCENE_DESTROY);
        s_scenes.slots[i].used = false;
    }
}

uint8_t scenes_current() {
    return s_scenes.current_scene;
}
const s_scene_slot& scenes_slot(uint8_t slot) {
    // An out-of-range number, SCENES_NONE included, yields slot 0, so callers must check the
    // number themselves.
    return s_scenes.slots[slot < SCENES_SLOTS ? slot : 0];
}
bool scenes_device_lost() {
    return s_scenes.device_lost;
}
