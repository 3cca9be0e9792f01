// device_recording.h: the recording device layer. It keeps textures and vertex buffers in
// memory like a real device and appends every call to a log, so that the tests can count and
// inspect what the library asked of the device. Switches make it refuse or lose things on
// purpose. Used by the tests only, selected with gfx::select_backend before graphic_init.
#ifndef VLM_GRAPHIC_DEVICE_RECORDING_H
#define VLM_GRAPHIC_DEVICE_RECORDING_H

#include "device.h"
#include "graphic.h"

#include <cstddef>
#include <vector>

namespace gfx {

enum class Op {
    get_adapter_display_format,
    check_device_type,
    create_device,
    check_device_format,
    release_device,
    release_context,
    test_cooperative_level,
    reset,
    clear,
    begin_scene,
    end_scene,
    present,
    create_texture,
    get_level_desc,
    lock_rect,
    unlock_rect,
    release_texture,
    create_vertex_buffer,
    lock_vertex_buffer,
    unlock_vertex_buffer,
    release_vertex_buffer,
    set_texture,
    set_stream_source,
    set_fvf,
    set_render_state,
    set_sampler_state,
    set_texture_stage_state,
    draw_primitive,
};

// One call with its arguments in order (a, b, c, d); draw_primitive also keeps the vertices it
// drew, create_device the presentation parameters.
struct Call {
    Op op;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    std::vector<s_graphic_vertex2D> vertices;
    PresentParams params;
};

// What the next device calls answer. Cleared by recording_reset().
struct RecordingSwitches {
    bool no_context = false;              // Direct3DCreate9 gives null
    Format display_format = FMT_X8R8G8B8; // the desktop's format
    bool refuse_hardware_device = false;
    bool refuse_device = false; // software vertex processing refused too
    bool refuse_texture_format = false;
    bool refuse_textures = false;
    int vertex_buffers_left = -1; // -1: unlimited
    HRESULT cooperative_level = D3D_OK;
    HRESULT reset_result = D3D_OK;
    HRESULT present_result = D3D_OK;
};

struct RecordingTexture {
    uint32_t width = 0, height = 0;
    Format format = FMT_UNKNOWN;
    Pool pool = POOL_MANAGED;
    int32_t pitch = 0;
    std::vector<uint8_t> bits;
};

struct Recording {
    std::vector<Call> calls;
    RecordingSwitches switches;
    size_t live_textures = 0;
    size_t live_buffers = 0;

    size_t count(Op op) const;
    // Draw calls after the index, in order.
    std::vector<const Call*> draws(size_t from = 0) const;
};

Recording& recording();
// Empties the log and puts every switch back to its default.
void recording_reset();
// The memory of a texture of the live recording device, or null.
const RecordingTexture* recording_texture(TextureId id);

} // namespace gfx

#endif
