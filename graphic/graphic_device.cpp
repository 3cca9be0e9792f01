// graphic_device.cpp: the device and frame exports of the Graphic library: device creation for
// the client's 640x480 window, the fixed render state, the frame calls and the lost-device
// protocol, plus the one free routine of the three handle objects. Called by the client's
// start-up, frame and shutdown code; the texture set and the renderer use the mode cache.
#include "graphic_internal.h"

#include <new>

namespace gfx {

namespace {

// Library-wide: one Direct3D-style context per process, so one device at a time.
struct ContextState {
    std::unique_ptr<Context> context;
    bool hal_available = false;
    Format display_format = FMT_UNKNOWN;
    Backend backend = Backend::sdl;
};
ContextState s_context;

DeviceType device_type() {
    return s_context.hal_available ? DEVTYPE_HAL : DEVTYPE_REF;
}

// Applied after creation and after every successful reset, in this order.
void apply_fixed_state(DeviceObject* d) {
    Device& dev = *d->device;
    struct RS {
        RenderState state;
        uint32_t value;
    };
    static constexpr RS render_states[] = {
        {RS_ALPHATESTENABLE, 1},
        {RS_ALPHABLENDENABLE, 1},
        {RS_ALPHAREF, 0},
        {RS_ALPHAFUNC, CMP_NOTEQUAL},
        {RS_SRCBLEND, BLEND_SRCALPHA},
        {RS_DESTBLEND, BLEND_INVSRCALPHA},
        {RS_CULLMODE, CULL_CCW},
        {RS_FILLMODE, FILL_SOLID},
        {RS_ZENABLE, 0},
        {RS_ZWRITEENABLE, 0},
        {RS_ZFUNC, CMP_ALWAYS},
        {RS_STENCILENABLE, 0},
        {RS_CLIPPING, 1},
        {RS_CLIPPLANEENABLE, 0},
        {RS_VERTEXBLEND, 0},
        {RS_INDEXEDVERTEXBLENDENABLE, 0},
        {RS_LIGHTING, 0},
        {RS_FOGENABLE, 0},
        {RS_SPECULARENABLE, 0},
        {RS_DITHERENABLE, 0},
        {RS_COLORWRITEENABLE, 15},
    };
    for (const RS& rs : render_states)
        dev.set_render_state(rs.state, rs.value);
    dev.set_sampler_state(0, SAMP_MAGFILTER, TEXF_NONE);
    dev.set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
    dev.set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
    dev.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
    dev.set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
    dev.set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
    dev.set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
    dev.set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
    dev.set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
    dev.set_texture_stage_state(0, TSS_TEXCOORDINDEX, 0);
    dev.set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, 0);
    dev.set_fvf(FVF_VERTEX2D);
    d->fvf_mode = 1;
    d->blend_mode = 1;
}

DeviceObject* as_device(void* p) {
    return static_cast<DeviceObject*>(p);
}

} // namespace

void select_backend(Backend backend) {
    s_context.backend = backend;
}

void device_set_fvf_mode(DeviceObject* d, uint8_t mode) {
    if (d->fvf_mode == mode) return;
    d->fvf_mode = mode;
    if (mode == 1 && d->device) d->device->set_fvf(FVF_VERTEX2D);
}

void device_set_blend_mode(DeviceObject* d, uint8_t mode) {
    if (d->blend_mode == mode) return;
    d->blend_mode = mode;
    if (!d->device) return;
    if (mode == 1) {
        d->device->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
        d->device->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    } else if (mode == 2) {
        d->device->set_render_state(RS_SRCBLEND, BLEND_ONE);
        d->device->set_render_state(RS_DESTBLEND, BLEND_ONE);
    }
}

} // namespace gfx

using namespace gfx;

extern "C" {

GRAPHIC_API void* graphic_device_create(void) {
    return new (std::nothrow) DeviceObject;
}

GRAPHIC_API uint8_t graphic_init(uint8_t fullscreen, void* device, void* window, uint8_t depth) {
    // The x87 control word of the original platform has no counterpart here: x86-64 arithmetic
    // runs on SSE with every exception masked and rounding to nearest already.
    DeviceObject* d = as_device(device);
    if (!d) return 0;

    // A second initialisation reuses the context; the client makes only one.
    if (!s_context.context) {
        s_context.context =
            s_context.backend == Backend::recording ? create_recording_context() : create_sdl_context();
        if (!s_context.context) return 0;
        Format display = FMT_UNKNOWN;
        if (failed(s_context.context->get_adapter_display_format(&display))) return 0;
        s_context.display_format = display;
        s_context.hal_available =
            !failed(s_context.context->check_device_type(DEVTYPE_HAL, display, display, true));
    }

    d->window = window;
    PresentParams p;
    p.width = 640;
    p.height = 480;
    p.back_buffer_format = fullscreen ? FMT_X8R8G8B8 : s_context.display_format;
    p.back_buffer_count = 1;
    p.swap_effect = SWAPEFFECT_DISCARD;
    p.window = window;
    p.windowed = fullscreen == 0;
    p.presentation_interval = fullscreen ? PRESENT_INTERVAL_ONE : PRESENT_INTERVAL_IMMEDIATE;
    d->params = p;

    // Initialising an object that still holds a device would leak it: let it go first.
    d->device.reset();
    std::unique_ptr<Device> created;
    if (failed(s_context.context->create_device(device_type(), window, CREATE_HARDWARE_VERTEXPROCESSING, p,
                                                &created)) &&
        failed(s_context.context->create_device(device_type(), window, CREATE_SOFTWARE_VERTEXPROCESSING, p,
                                                &created)))
        return 0;
    d->device = std::move(created);

    d->texture_format = depth == 1 ? FMT_A4R4G4B4 : FMT_A8R8G8B8;
    if (failed(s_context.context->check_device_format(device_type(), s_context.display_format, 0,
                                                      RTYPE_TEXTURE, d->texture_format)))
        return 0;

    apply_fixed_state(d);
    return 1;
}

GRAPHIC_API uint8_t graphic_device_testcooplevel(void* device) {
    DeviceObject* d = as_device(device);
    if (!d || !d->device) return 1;
    const HRESULT hr = d->device->test_cooperative_level();
    if (hr == D3D_OK) return 0;
    if (hr == D3DERR_DEVICENOTRESET) return 2;
    return 1;
}

GRAPHIC_API uint8_t graphic_device_reset(void* device) {
    DeviceObject* d = as_device(device);
    if (!d || !d->device) return 0;
    if (failed(d->device->reset(d->params))) return 0;
    apply_fixed_state(d);
    return 1;
}

// The frame calls answer D3DERR_INVALIDCALL on an object without a device instead of crashing.
GRAPHIC_API int32_t graphic_device_clear(void* device) {
    DeviceObject* d = as_device(device);
    if (!d || !d->device) return D3DERR_INVALIDCALL;
    return d->device->clear(CLEAR_TARGET, 0x00000000u, 0.0f, 0);
}

GRAPHIC_API int32_t graphic_device_begin(void* device) {
    DeviceObject* d = as_device(device);
    if (!d || !d->device) return D3DERR_INVALIDCALL;
    return d->device->begin_scene();
}

GRAPHIC_API int32_t graphic_device_end(void* device) {
    DeviceObject* d = as_device(device);
    if (!d || !d->device) return D3DERR_INVALIDCALL;
    return d->device->end_scene();
}

GRAPHIC_API uint8_t graphic_device_render(void* device) {
    DeviceObject* d = as_device(device);
    if (!d || !d->device) return 0;
    return failed(d->device->present()) ? 0 : 1;
}

GRAPHIC_API s_graphic_vertex2D* graphic_set_vertex2D(s_graphic_vertex2D* vertex, float x, float y,
                                                     uint32_t colour, float u, float v) {
    if (vertex) *vertex = s_graphic_vertex2D{x, y, 0.5f, 1.0f, colour, u, v};
    return vertex;
}

GRAPHIC_API s_graphic_vertex3D* graphic_set_vertex3D(s_graphic_vertex3D* vertex, float x, float y, float z,
                                                     uint32_t colour, float u, float v) {
    if (vertex) *vertex = s_graphic_vertex3D{x, y, z, colour, u, v};
    return vertex;
}

GRAPHIC_API void graphic_getvram(int32_t* total, int32_t* available) {
    if (total) *total = 0;
    if (available) *available = 0;
}

GRAPHIC_API void graphic_shutdown(void* device) {
    if (DeviceObject* d = as_device(device)) d->device.reset();
    s_context.context.reset();
    s_context.hal_available = false;
    s_context.display_format = FMT_UNKNOWN;
}

// One routine behind three export names. It frees memory only: device resources were released
// by the shutdown calls, which the client makes first.
GRAPHIC_API void graphic_device_free(void* object) {
    if (!object) return;
    switch (*static_cast<const ObjectKind*>(object)) {
    case ObjectKind::device: {
        // Keep the promise of releasing no device resource, even if shutdown was skipped.
        DeviceObject* d = static_cast<DeviceObject*>(object);
        (void)d->device.release();
        delete d;
        break;
    }
    case ObjectKind::textures:
        delete static_cast<TextureSet*>(object);
        break;
    case ObjectKind::renderer:
        delete static_cast<Renderer*>(object);
        break;
    }
}

GRAPHIC_API void graphic_textures_free(void* object) __attribute__((alias("graphic_device_free")));
GRAPHIC_API void graphic_renderer2D_free(void* object) __attribute__((alias("graphic_device_free")));

} // extern "C"
