// device_sdl.h: what the tests and benchmarks may ask of the SDL_Renderer device layer beyond
// the common device interface: its renderer (to read the picture back) and a switch that
// simulates a lost device as an SDL render-device reset would.
#ifndef VLM_GRAPHIC_DEVICE_SDL_H
#define VLM_GRAPHIC_DEVICE_SDL_H

#include "device.h"

#include <SDL.h>

namespace gfx {

// Null when the device is not an SDL device or has lost its renderer.
SDL_Renderer* sdl_device_renderer(Device* device);
// Marks the device lost; TestCooperativeLevel then answers D3DERR_DEVICENOTRESET until Reset.
void sdl_device_simulate_loss(Device* device);

} // namespace gfx

#endif
