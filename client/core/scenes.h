// Scenes: the table of the client's screens (title, login, main) and the paced frame.
// Called by the client's main loop (scenes_frame), the window's paint callback (scenes_render)
// and the scene modules themselves (register, unregister, switch).
#pragma once

#include <cstdint>

// Messages a scene procedure receives, in numeric order.
enum : uint8_t {
    SCENE_CREATE = 0,  // registered: load textures, fonts and controls
    SCENE_DESTROY = 1, // unregistered or shutdown: free what create made
    SCENE_ENTER = 2,   // became current (notifying switch) or device reset done
    SCENE_LEAVE = 3,   // stopped being current, device about to be reset, shutdown
    SCENE_UPDATE = 4,  // once per paced frame, before drawing
    SCENE_DRAW = 5,    // once per paced frame, between device begin and end
};

using scene_proc = void (*)(uint8_t message);

constexpr int SCENES_SLOTS = 255;
constexpr uint8_t SCENES_NONE = 255;

struct s_scene_slot {
    scene_proc proc;
    bool used;
    bool inactive;
};

void scenes_init();
uint8_t scenes_register(scene_proc proc);
void scenes_unregister(uint8_t slot);
void scenes_switch(uint8_t slot, bool notify);
void scenes_frame();
void scenes_render();
void scenes_shutdown();

// Per-frame services around the scene update, installed by their subsystems at start-up (empty
// until then, so the table also runs alone): the network service (keepalive, send and receive,
// which dispatches packets) before the update, the sound update (music fade-out) after it.
void scenes_set_network_service(void (*service)());
void scenes_set_sound_update(void (*update)());
uint8_t scenes_current();
const s_scene_slot& scenes_slot(uint8_t slot);
bool scenes_device_lost();
