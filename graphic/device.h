// device.h: the device layer under the Graphic library, shaped like the Direct3D 9 calls the
// library makes (context, device, managed textures, dynamic vertex buffers, fixed-function
// state, DrawPrimitive). The exported graphic_* functions are written once against it.
// Two implementations: device_sdl.cpp draws with SDL_Renderer; device_recording.cpp records
// every call for the tests. graphic_device.cpp picks one when the context is created.
#ifndef VLM_GRAPHIC_DEVICE_H
#define VLM_GRAPHIC_DEVICE_H

#include <cstdint>
#include <memory>

namespace gfx {

// Results keep Direct3D's values: graphic_device_clear/begin/end pass them to the client.
using HRESULT = int32_t;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
inline bool failed(HRESULT hr) {
    return hr < 0;
}

enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_A4R4G4B4 = 26,
};
inline uint32_t bytes_per_pixel(Format f) {
    return f == FMT_A4R4G4B4 || f == FMT_R5G6B5 ? 2 : 4;
}

enum DeviceType : uint32_t { DEVTYPE_HAL = 1, DEVTYPE_REF = 2 };
constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;

enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1 };
constexpr uint32_t USAGE_WRITEONLY = 0x8;
constexpr uint32_t USAGE_DYNAMIC = 0x200;
constexpr uint32_t LOCK_DISCARD = 0x2000;
constexpr uint32_t CLEAR_TARGET = 0x1;
constexpr uint32_t RTYPE_TEXTURE = 3;

constexpr uint32_t PRESENT_INTERVAL_ONE = 0x1;
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t SWAPEFFECT_DISCARD = 1;

// Pre-transformed position, diffuse colour, one texture coordinate set: the 2D vertex.
constexpr uint32_t FVF_XYZRHW = 0x004, FVF_DIFFUSE = 0x040, FVF_TEX1 = 0x100;
constexpr uint32_t FVF_VERTEX2D = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t VERTEX2D_STRIDE = 28;

enum PrimitiveType : uint32_t { PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5 };

enum RenderState : uint32_t {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_STENCILENABLE = 52,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_CLIPPLANEENABLE = 152,
    RS_VERTEXBLEND = 151,
    RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_COLORWRITEENABLE = 168,
};
enum SamplerState : uint32_t { SAMP_MAGFILTER = 5, SAMP_MINFILTER = 6, SAMP_MIPFILTER = 7 };
enum TextureStageState : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_TEXCOORDINDEX = 11,
    TSS_TEXTURETRANSFORMFLAGS = 24,
};
// State values used by the fixed state table.
constexpr uint32_t BLEND_ONE = 2, BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6;
constexpr uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
constexpr uint32_t FILL_SOLID = 3;
constexpr uint32_t CMP_NOTEQUAL = 6, CMP_ALWAYS = 8;
constexpr uint32_t TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2;
constexpr uint32_t TOP_MODULATE = 4;
constexpr uint32_t TA_DIFFUSE = 0, TA_TEXTURE = 2;

struct PresentParams {
    uint32_t width = 0, height = 0;
    Format back_buffer_format = FMT_UNKNOWN;
    uint32_t back_buffer_count = 0;
    uint32_t swap_effect = 0;
    void* window = nullptr; // the client's SDL_Window*
    bool windowed = true;
    uint32_t presentation_interval = 0;
};

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

// Resources are small numbers owned by the device that made them; 0 names none.
using TextureId = uint32_t;
using BufferId = uint32_t;

// The IDirect3DDevice9 calls the library makes.
class Device {
  public:
    virtual ~Device() = default;
    virtual HRESULT test_cooperative_level() = 0;
    virtual HRESULT reset(const PresentParams& params) = 0;
    virtual HRESULT clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
    virtual HRESULT begin_scene() = 0;
    virtual HRESULT end_scene() = 0;
    virtual HRESULT present() = 0;

    virtual HRESULT create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                   Format format, Pool pool, TextureId* out) = 0;
    virtual HRESULT get_level_desc(TextureId texture, uint32_t level, uint32_t* width, uint32_t* height) = 0;
    virtual HRESULT lock_rect(TextureId texture, uint32_t level, LockedRect* out, uint32_t flags) = 0;
    virtual HRESULT unlock_rect(TextureId texture, uint32_t level) = 0;
    virtual void release_texture(TextureId texture) = 0;

    virtual HRESULT create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                         BufferId* out) = 0;
    virtual HRESULT lock_vertex_buffer(BufferId buffer, uint32_t offset, uint32_t size, void** data,
                                       uint32_t flags) = 0;
    virtual HRESULT unlock_vertex_buffer(BufferId buffer) = 0;
    virtual void release_vertex_buffer(BufferId buffer) = 0;

    virtual HRESULT set_texture(uint32_t stage, TextureId texture) = 0;
    virtual HRESULT set_stream_source(uint32_t stream, BufferId buffer, uint32_t offset, uint32_t stride) = 0;
    virtual HRESULT set_fvf(uint32_t fvf) = 0;
    virtual HRESULT set_render_state(RenderState state, uint32_t value) = 0;
    virtual HRESULT set_sampler_state(uint32_t sampler, SamplerState state, uint32_t value) = 0;
    virtual HRESULT set_texture_stage_state(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual HRESULT draw_primitive(PrimitiveType type, uint32_t start_vertex, uint32_t primitive_count) = 0;
};

// The IDirect3D9 calls: the library-wide context that makes devices. Destroying it releases it.
class Context {
  public:
    virtual ~Context() = default;
    virtual HRESULT get_adapter_display_format(Format* format) = 0;
    virtual HRESULT check_device_type(DeviceType type, Format display, Format back_buffer, bool windowed) = 0;
    virtual HRESULT create_device(DeviceType type, void* window, uint32_t behaviour,
                                  const PresentParams& params, std::unique_ptr<Device>* out) = 0;
    virtual HRESULT check_device_format(DeviceType type, Format display, uint32_t usage,
                                        uint32_t resource_type, Format format) = 0;
};

// Direct3DCreate9 of each implementation; null when the context cannot be made.
std::unique_ptr<Context> create_sdl_context();
std::unique_ptr<Context> create_recording_context();

} // namespace gfx

#endif
