// Client: start-up, main loop and shutdown of VLMClient, and the three rendering objects every
// drawing module uses. Called by main() and by the in-process test harness.
#pragma once

#include <cstdint>

// Caption of every error box the client shows.
#define CLIENT_TITLE "Velmora Online"

// The Graphic library's three objects, created at start-up and freed at shutdown.
struct s_graphics_handles {
    void* device;
    void* textures;
    void* renderer;
};
extern s_graphics_handles s_graphics;
extern bool client_running;

// Whole run: start-up, main loop, shutdown. Returns the process exit code.
int client_main(int argc, char** argv);

// The three phases of client_main, separate so the test harness can step frames itself.
// client_startup returns false when the client must exit at once (nothing to shut down).
bool client_startup(int argc, char** argv);
void client_loop();
void client_shutdown();

void client_on_paint();
void client_on_close(bool& allow);

// Whether the player may quit now; the main scene installs its guard (none: always).
void client_set_quit_guard(bool (*may_quit)());
