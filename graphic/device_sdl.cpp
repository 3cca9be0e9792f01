// device_sdl.cpp: the SDL_Renderer implementation of the device layer, used by the game.
// Draws the library's Direct3D-shaped calls with SDL_RenderGeometry: managed textures keep a
// memory copy from which SDL textures are (re)built, vertex buffers are memory, and each
// DrawPrimitive converts its vertices at once into a pending batch that is sent as one
// SDL_RenderGeometry call per run of equal texture and blend mode. Works on any SDL render
// driver: GPU where SDL finds one, SDL's software renderer headless.
// The batch takes one of two shapes. SDL's GPU renderers turn every index back into a copied
// vertex, so for them the batch is plain triangles (three vertices each, no indices), written
// in one pass. SDL's software renderer draws a quad as a fast rectangle copy only when its two
// triangles share two vertex indices, so for it equal vertices are shared through indices.
#include "device_sdl.h"
#include "graphic.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace gfx {

namespace {

struct SdlTexture {
    uint32_t width = 0, height = 0;
    Format format = FMT_A8R8G8B8;
    int32_t pitch = 0;
    std::vector<uint8_t> copy; // the managed copy: exactly what the library wrote
    SDL_Texture* texture = nullptr;
    // Additive (ONE, ONE) blending would add the colour of fully transparent texels, which the
    // alpha test discards; a variant with those texels black stands in for it, made on demand.
    bool has_clear_colour = false;
    SDL_Texture* additive = nullptr;
};

struct SdlBuffer {
    std::vector<uint8_t> bytes;
};

Uint32 sdl_format(Format f) {
    return f == FMT_A4R4G4B4 ? SDL_PIXELFORMAT_ARGB4444 : SDL_PIXELFORMAT_ARGB8888;
}

// Append-only array for the pending batch: keeps its memory from one batch to the next and
// never fills what is about to be overwritten.
template <class T> struct Pending {
    std::unique_ptr<T[]> data;
    size_t size = 0, capacity = 0;

    T* grow(size_t n) {
        if (size + n > capacity) {
            const size_t c = std::max({capacity * 2, size + n, size_t(1024)});
            auto bigger = std::make_unique_for_overwrite<T[]>(c);
            if (size) std::memcpy(bigger.get(), data.get(), size * sizeof(T));
            data = std::move(bigger);
            capacity = c;
        }
        T* p = data.get() + size;
        size += n;
        return p;
    }
};

// Direct3D puts pixel centres on integer coordinates, SDL half a pixel further.
// The colour 0xAARRGGBB becomes the bytes R, G, B, A: one 32-bit store with red and blue
// swapped on a little-endian machine.
inline void convert(const s_graphic_vertex2D& v, SDL_Vertex* out) {
    SDL_Vertex w;
    w.position = SDL_FPoint{v.x + 0.5f, v.y + 0.5f};
    if constexpr (std::endian::native == std::endian::little) {
        // 0xAARRGGBB byte-swapped is 0xBBGGRRAA, turned right by a byte 0xAABBGGRR: R, G, B, A in memory.
        const uint32_t c = std::rotr(__builtin_bswap32(v.colour), 8);
        std::memcpy(&w.color, &c, 4);
    } else {
        w.color =
            SDL_Color{Uint8(v.colour >> 16), Uint8(v.colour >> 8), Uint8(v.colour), Uint8(v.colour >> 24)};
    }
    w.tex_coord = SDL_FPoint{v.u, v.v};
    *out = w;
}
static_assert(sizeof(SDL_Color) == 4);

bool same_vertex(const s_graphic_vertex2D& a, const s_graphic_vertex2D& b) {
    return a.x == b.x && a.y == b.y && a.colour == b.colour && a.u == b.u && a.v == b.v;
}

// Whether a triangle survives culling and the alpha test.
inline bool triangle_visible(const s_graphic_vertex2D& a, const s_graphic_vertex2D& b,
                             const s_graphic_vertex2D& c, float kept_winding, bool additive) {
    // Back faces are culled as the state asks (kept_winding below); flat triangles always.
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross == 0.0f || cross * kept_winding < 0.0f) return false;
    // The alpha test drops pixels of alpha 0; with (ONE, ONE) blending nothing else would.
    return !(additive && (a.colour >> 24) == 0 && (b.colour >> 24) == 0 && (c.colour >> 24) == 0);
}

// The sign of the on-screen cross product that a cull mode keeps: counter-clockwise culling
// (the default) keeps the positive one, clockwise culling the negative one, no culling both.
inline float kept_winding(uint32_t cull) {
    return cull == CULL_CCW ? 1.0f : cull == CULL_CW ? -1.0f : 0.0f;
}

// Writes the visible triangles of a list or a strip as plain triangles from `out` on, in order,
// and returns the end. Everything it reads is a parameter, so that its stores make the compiler
// reload no device state.
SDL_Vertex* write_triangles(const s_graphic_vertex2D* v, PrimitiveType type, uint32_t count, float winding,
                            bool additive, SDL_Vertex* out) {
    if (type == PT_TRIANGLELIST) {
        for (uint32_t i = 0; i < count; ++i, v += 3) {
            if (!triangle_visible(v[0], v[1], v[2], winding, additive)) continue;
            convert(v[0], out), convert(v[1], out + 1), convert(v[2], out + 2);
            out += 3;
        }
        return out;
    }
    // A strip converts each vertex once and copies it into the triangles that share it; odd
    // triangles swap their first two vertices to keep the winding.
    SDL_Vertex window[3];
    convert(v[0], &window[0]), convert(v[1], &window[1]);
    for (uint32_t i = 0; i < count; ++i) {
        convert(v[i + 2], &window[(i + 2) % 3]);
        const uint32_t a = i % 2 ? i + 1 : i, b = i % 2 ? i : i + 1;
        if (!triangle_visible(v[a], v[b], v[i + 2], winding, additive)) continue;
        out[0] = window[a % 3], out[1] = window[b % 3], out[2] = window[(i + 2) % 3];
        out += 3;
    }
    return out;
}

// Creates the renderer for the presentation parameters: desktop full screen with vertical
// retrace, or windowed presenting at once; the 640x480 picture is scaled and letterboxed.
SDL_Renderer* create_renderer(SDL_Window* window, const PresentParams& p, bool accelerated) {
    // Naming a render driver through the hint turns batching off unless it is asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (!p.windowed) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    Uint32 flags = accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (p.presentation_interval == PRESENT_INTERVAL_ONE) flags |= SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
    if (!r) return nullptr;
    SDL_RenderSetLogicalSize(r, int(p.width), int(p.height));
    return r;
}

class SdlDevice final : public Device {
  public:
    SdlDevice(SDL_Window* window, SDL_Renderer* renderer, bool accelerated)
        : window_(window), renderer_(renderer), accelerated_(accelerated) {
        SDL_AddEventWatch(&SdlDevice::on_event, this);
        probe_renderer();
    }
    ~SdlDevice() override {
        SDL_DelEventWatch(&SdlDevice::on_event, this);
        destroy_sdl_textures();
        if (renderer_) SDL_DestroyRenderer(renderer_);
    }

    SDL_Renderer* renderer() const { return renderer_; }
    void simulate_loss() { lost_ = true; }

    HRESULT test_cooperative_level() override { return lost_ || !renderer_ ? D3DERR_DEVICENOTRESET : D3D_OK; }

    HRESULT reset(const PresentParams& params) override {
        discard_batch();
        destroy_sdl_textures();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = create_renderer(window_, params, accelerated_);
        if (!renderer_) return D3DERR_NOTAVAILABLE;
        probe_renderer();
        for (auto& [id, t] : textures_)
            if (!build_sdl_texture(t)) return E_OUTOFMEMORY;
        lost_ = false;
        in_scene_ = false;
        return D3D_OK;
    }

    HRESULT clear(uint32_t flags, uint32_t colour, float, uint32_t) override {
        if (lost_ || !renderer_) return D3D_OK;
        flush();
        if (flags & CLEAR_TARGET) {
            SDL_SetRenderDrawColor(renderer_, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour),
                                   Uint8(colour >> 24));
            SDL_RenderClear(renderer_);
        }
        return D3D_OK;
    }
    HRESULT begin_scene() override {
        if (in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = true;
        return D3D_OK;
    }
    HRESULT end_scene() override {
        if (!in_scene_) return D3DERR_INVALIDCALL;
        flush();
        in_scene_ = false;
        return D3D_OK;
    }
    HRESULT present() override {
        if (lost_ || !renderer_) {
            discard_batch();
            return D3DERR_DEVICELOST;
        }
        flush();
        SDL_RenderPresent(renderer_);
        return D3D_OK;
    }

    HRESULT create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t, Format format,
                           Pool pool, TextureId* out) override {
        if (!out || width == 0 || height == 0 || levels > 1 || pool != POOL_MANAGED ||
            (format != FMT_A8R8G8B8 && format != FMT_A4R4G4B4))
            return D3DERR_INVALIDCALL;
        if (renderer_) {
            SDL_RendererInfo info;
            if (SDL_GetRendererInfo(renderer_, &info) == 0 &&
                ((info.max_texture_width && width > uint32_t(info.max_texture_width)) ||
                 (info.max_texture_height && height > uint32_t(info.max_texture_height))))
                return D3DERR_INVALIDCALL;
        }
        if (width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
        SdlTexture t;
        t.width = width;
        t.height = height;
        t.format = format;
        t.pitch = int32_t(width * bytes_per_pixel(format));
        try {
            t.copy.assign(size_t(t.pitch) * height, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // While lost there is no SDL texture to make; Reset builds it from the copy.
        if (renderer_ && !lost_ && !build_sdl_texture(t)) return D3DERR_OUTOFVIDEOMEMORY;
        *out = next_id_++;
        textures_.emplace(*out, std::move(t));
        return D3D_OK;
    }
    HRESULT get_level_desc(TextureId id, uint32_t level, uint32_t* width, uint32_t* height) override {
        auto it = textures_.find(id);
        if (it == textures_.end() || level != 0 || !width || !height) return D3DERR_INVALIDCALL;
        *width = it->second.width;
        *height = it->second.height;
        return D3D_OK;
    }
    HRESULT lock_rect(TextureId id, uint32_t level, LockedRect* out, uint32_t) override {
        auto it = textures_.find(id);
        if (it == textures_.end() || level != 0 || !out) return D3DERR_INVALIDCALL;
        out->pitch = it->second.pitch;
        out->bits = it->second.copy.data();
        return D3D_OK;
    }
    HRESULT unlock_rect(TextureId id, uint32_t level) override {
        auto it = textures_.find(id);
        if (it == textures_.end() || level != 0) return D3DERR_INVALIDCALL;
        SdlTexture& t = it->second;
        // Draws already batched used the old content.
        if (batch_texture_ == t.texture || (t.additive && batch_texture_ == t.additive)) flush();
        t.has_clear_colour = find_clear_colour(t);
        if (t.additive) {
            SDL_DestroyTexture(t.additive);
            t.additive = nullptr;
        }
        if (t.texture) SDL_UpdateTexture(t.texture, nullptr, t.copy.data(), t.pitch);
        return D3D_OK;
    }
    void release_texture(TextureId id) override {
        auto it = textures_.find(id);
        if (it == textures_.end()) return;
        if (batch_texture_ && (batch_texture_ == it->second.texture || batch_texture_ == it->second.additive))
            flush();
        destroy_sdl_texture(it->second);
        if (texture_ == id) texture_ = 0, bound_ = nullptr;
        textures_.erase(it);
    }

    HRESULT create_vertex_buffer(uint32_t length, uint32_t, uint32_t, Pool, BufferId* out) override {
        if (!out || length == 0) return D3DERR_INVALIDCALL;
        try {
            buffers_[next_id_].bytes.assign(length, 0);
        } catch (const std::bad_alloc&) {
            buffers_.erase(next_id_);
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        *out = next_id_++;
        return D3D_OK;
    }
    HRESULT lock_vertex_buffer(BufferId id, uint32_t offset, uint32_t, void** data, uint32_t) override {
        // Draws copy their vertices when issued, so a discard needs no renaming.
        auto it = buffers_.find(id);
        if (it == buffers_.end() || !data || offset > it->second.bytes.size()) return D3DERR_INVALIDCALL;
        *data = it->second.bytes.data() + offset;
        return D3D_OK;
    }
    HRESULT unlock_vertex_buffer(BufferId id) override {
        return buffers_.count(id) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    void release_vertex_buffer(BufferId id) override {
        if (stream_ == id) stream_ = 0, stream_bytes_ = nullptr;
        buffers_.erase(id);
    }

    HRESULT set_texture(uint32_t stage, TextureId id) override {
        if (stage != 0 || (id && !textures_.count(id))) return D3DERR_INVALIDCALL;
        texture_ = id;
        bound_ = id ? &textures_.at(id) : nullptr;
        return D3D_OK;
    }
    HRESULT set_stream_source(uint32_t stream, BufferId id, uint32_t offset, uint32_t stride) override {
        if (stream != 0 || (id && !buffers_.count(id))) return D3DERR_INVALIDCALL;
        stream_ = id;
        stream_bytes_ = id ? &buffers_.at(id).bytes : nullptr;
        stream_offset_ = offset;
        stride_ = stride;
        return D3D_OK;
    }
    HRESULT set_fvf(uint32_t fvf) override {
        fvf_ = fvf;
        return D3D_OK;
    }
    // States the SDL renderer cannot vary (fog, lighting, z, stencil, dither, texture stages)
    // are accepted at the values of the fixed state table, which match what SDL draws anyway.
    HRESULT set_render_state(RenderState state, uint32_t value) override {
        switch (state) {
        case RS_SRCBLEND:
            src_blend_ = value;
            break;
        case RS_DESTBLEND:
            dest_blend_ = value;
            break;
        case RS_ALPHABLENDENABLE:
            blend_enabled_ = value != 0;
            break;
        case RS_CULLMODE:
            cull_ = value;
            break;
        default:
            break;
        }
        return D3D_OK;
    }
    HRESULT set_sampler_state(uint32_t sampler, SamplerState state, uint32_t value) override {
        if (sampler != 0) return D3DERR_INVALIDCALL;
        // SDL has one filter per texture: magnification decides, as the sprites are drawn 1:1
        // or enlarged.
        if (state == SAMP_MAGFILTER) {
            const SDL_ScaleMode mode = value == TEXF_LINEAR ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
            if (mode != scale_mode_) {
                flush();
                scale_mode_ = mode;
                for (auto& [id, t] : textures_) {
                    if (t.texture) SDL_SetTextureScaleMode(t.texture, mode);
                    if (t.additive) SDL_SetTextureScaleMode(t.additive, mode);
                }
            }
        }
        return D3D_OK;
    }
    HRESULT set_texture_stage_state(uint32_t stage, TextureStageState, uint32_t) override {
        return stage == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT draw_primitive(PrimitiveType type, uint32_t start, uint32_t count) override;

  private:
    static int SDLCALL on_event(void* self, SDL_Event* event) {
        if (event->type == SDL_RENDER_DEVICE_RESET) static_cast<SdlDevice*>(self)->lost_ = true;
        return 0;
    }

    // What the renderer can do: custom blend modes, and whether it is SDL's software renderer
    // (which wants shared indices, see the top of the file).
    void probe_renderer() {
        SDL_RendererInfo info;
        indexed_ = !renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 ||
                   (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        custom_add_ =
            SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                       SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        custom_ok_ = renderer_ && SDL_SetRenderDrawBlendMode(renderer_, custom_add_) == 0;
        if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        draw_blend_ = SDL_BLENDMODE_BLEND;
    }

    static bool find_clear_colour(const SdlTexture& t) {
        const size_t n = size_t(t.width) * t.height;
        if (t.format == FMT_A4R4G4B4) {
            const auto* p = reinterpret_cast<const uint16_t*>(t.copy.data());
            for (size_t i = 0; i < n; ++i)
                if ((p[i] & 0xF000u) == 0 && (p[i] & 0x0FFFu) != 0) return true;
        } else {
            const auto* p = reinterpret_cast<const uint32_t*>(t.copy.data());
            for (size_t i = 0; i < n; ++i)
                if ((p[i] & 0xFF000000u) == 0 && (p[i] & 0x00FFFFFFu) != 0) return true;
        }
        return false;
    }

    SDL_Texture* make_sdl_texture(const SdlTexture& t, const void* pixels) {
        SDL_Texture* tex = SDL_CreateTexture(renderer_, sdl_format(t.format), SDL_TEXTUREACCESS_STATIC,
                                             int(t.width), int(t.height));
        if (!tex) return nullptr;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, scale_mode_);
        SDL_UpdateTexture(tex, nullptr, pixels, t.pitch);
        return tex;
    }

    bool build_sdl_texture(SdlTexture& t) {
        t.texture = make_sdl_texture(t, t.copy.data());
        t.has_clear_colour = t.texture && find_clear_colour(t);
        return t.texture != nullptr;
    }

    SDL_Texture* additive_texture(SdlTexture& t) {
        if (!t.has_clear_colour) return t.texture;
        if (!t.additive) {
            std::vector<uint8_t> masked = t.copy;
            const size_t n = size_t(t.width) * t.height;
            if (t.format == FMT_A4R4G4B4) {
                auto* p = reinterpret_cast<uint16_t*>(masked.data());
                for (size_t i = 0; i < n; ++i)
                    if ((p[i] & 0xF000u) == 0) p[i] = 0;
            } else {
                auto* p = reinterpret_cast<uint32_t*>(masked.data());
                for (size_t i = 0; i < n; ++i)
                    if ((p[i] & 0xFF000000u) == 0) p[i] = 0;
            }
            t.additive = make_sdl_texture(t, masked.data());
            if (!t.additive) return t.texture;
        }
        return t.additive;
    }

    void destroy_sdl_texture(SdlTexture& t) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        if (t.additive) SDL_DestroyTexture(t.additive);
        t.texture = t.additive = nullptr;
    }
    void destroy_sdl_textures() {
        for (auto& [id, t] : textures_)
            destroy_sdl_texture(t);
    }

    void discard_batch() {
        batch_vertices_.size = 0;
        batch_indices_.size = 0;
        batch_texture_ = nullptr;
        prev_count_ = 0;
    }

    void flush() {
        if ((indexed_ ? batch_indices_.size : batch_vertices_.size) && renderer_) {
            if (batch_texture_) {
                SDL_SetTextureBlendMode(batch_texture_, batch_blend_);
            } else if (draw_blend_ != batch_blend_) {
                SDL_SetRenderDrawBlendMode(renderer_, batch_blend_);
                draw_blend_ = batch_blend_;
            }
            SDL_RenderGeometry(renderer_, batch_texture_, batch_vertices_.data.get(),
                               int(batch_vertices_.size), indexed_ ? batch_indices_.data.get() : nullptr,
                               indexed_ ? int(batch_indices_.size) : 0);
        }
        discard_batch();
    }

    // The SDL blend mode of the current blend states; additive falls back to SDL's own additive
    // mode where the renderer refuses custom modes.
    bool current_blend(SDL_BlendMode* mode, bool* additive) const {
        *additive = false;
        if (!blend_enabled_) {
            *mode = SDL_BLENDMODE_NONE;
        } else if (src_blend_ == BLEND_SRCALPHA && dest_blend_ == BLEND_INVSRCALPHA) {
            *mode = SDL_BLENDMODE_BLEND;
        } else if (src_blend_ == BLEND_ONE && dest_blend_ == BLEND_ONE) {
            *mode = custom_ok_ ? custom_add_ : SDL_BLENDMODE_ADD;
            *additive = custom_ok_;
        } else {
            return false;
        }
        return true;
    }

    // Index of a vertex in the batch: shared with the previous triangle when equal, so that
    // quads stay recognisable as quads to SDL's software renderer.
    int batch_index(const s_graphic_vertex2D& v) {
        for (int i = 0; i < prev_count_; ++i)
            if (same_vertex(prev_src_[i], v)) return prev_idx_[i];
        return add_vertex(v);
    }

    int add_vertex(const s_graphic_vertex2D& v) {
        convert(v, batch_vertices_.grow(1));
        return int(batch_vertices_.size - 1);
    }

    bool visible(const s_graphic_vertex2D& a, const s_graphic_vertex2D& b, const s_graphic_vertex2D& c,
                 bool additive) const {
        return triangle_visible(a, b, c, kept_winding(cull_), additive);
    }

    void add_triangle(const s_graphic_vertex2D& a, const s_graphic_vertex2D& b, const s_graphic_vertex2D& c,
                      bool additive) {
        if (!visible(a, b, c, additive)) return;
        const int ia = batch_index(a), ib = batch_index(b), ic = batch_index(c);
        int* ix = batch_indices_.grow(3);
        ix[0] = ia, ix[1] = ib, ix[2] = ic;
        prev_src_[0] = a, prev_src_[1] = b, prev_src_[2] = c;
        prev_idx_[0] = ia, prev_idx_[1] = ib, prev_idx_[2] = ic;
        prev_count_ = 3;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    bool accelerated_;
    std::atomic<bool> lost_{false}; // also set from SDL's event watch
    bool in_scene_ = false;
    uint32_t next_id_ = 1;
    std::map<TextureId, SdlTexture> textures_;
    std::map<BufferId, SdlBuffer> buffers_;

    TextureId texture_ = 0;
    SdlTexture* bound_ = nullptr; // the texture under texture_ (map nodes do not move)
    BufferId stream_ = 0;
    const std::vector<uint8_t>* stream_bytes_ = nullptr;
    uint32_t stream_offset_ = 0, stride_ = 0;
    uint32_t fvf_ = 0;
    uint32_t src_blend_ = BLEND_SRCALPHA, dest_blend_ = BLEND_INVSRCALPHA;
    bool blend_enabled_ = true;
    uint32_t cull_ = CULL_CCW;
    SDL_ScaleMode scale_mode_ = SDL_ScaleModeNearest;
    SDL_BlendMode custom_add_ = SDL_BLENDMODE_ADD;
    bool custom_ok_ = false;
    bool indexed_ = true; // the batch shares vertices through indices (software renderer)
    SDL_BlendMode draw_blend_ = SDL_BLENDMODE_BLEND;

    Pending<SDL_Vertex> batch_vertices_;
    Pending<int> batch_indices_;
    SDL_Texture* batch_texture_ = nullptr;
    SDL_BlendMode batch_blend_ = SDL_BLENDMODE_BLEND;
    s_graphic_vertex2D prev_src_[3] = {};
    int prev_idx_[3] = {};
    int prev_count_ = 0;
};

HRESULT SdlDevice::draw_primitive(PrimitiveType type, uint32_t start, uint32_t count) {
    if (lost_ || !renderer_) return D3D_OK; // a lost device swallows draws, as Direct3D does
    if (!in_scene_ || fvf_ != FVF_VERTEX2D || stride_ != VERTEX2D_STRIDE || count == 0)
        return D3DERR_INVALIDCALL;
    if (type != PT_TRIANGLESTRIP && type != PT_TRIANGLELIST) return D3DERR_INVALIDCALL;
    if (!stream_bytes_) return D3DERR_INVALIDCALL;
    const uint64_t needed = type == PT_TRIANGLESTRIP ? uint64_t(count) + 2 : uint64_t(count) * 3;
    const std::vector<uint8_t>& bytes = *stream_bytes_;
    if (stream_offset_ + (uint64_t(start) + needed) * VERTEX2D_STRIDE > bytes.size())
        return D3DERR_INVALIDCALL;

    SDL_BlendMode blend;
    bool additive;
    if (!current_blend(&blend, &additive)) return D3DERR_INVALIDCALL;
    SDL_Texture* texture = nullptr;
    if (bound_) texture = additive ? additive_texture(*bound_) : bound_->texture;
    if (texture != batch_texture_ || blend != batch_blend_) {
        flush();
        batch_texture_ = texture;
        batch_blend_ = blend;
    }

    const auto* v = reinterpret_cast<const s_graphic_vertex2D*>(bytes.data() + stream_offset_) + start;
    if (!indexed_) {
        // Room for every triangle; the culled ones give theirs back.
        SDL_Vertex* const room = batch_vertices_.grow(size_t(count) * 3);
        const SDL_Vertex* end = write_triangles(v, type, count, kept_winding(cull_), additive, room);
        batch_vertices_.size -= size_t(room + size_t(count) * 3 - end);
        return D3D_OK;
    }
    if (type == PT_TRIANGLELIST) {
        for (uint32_t i = 0; i < count; ++i, v += 3) {
            // Glyph quads come as (a, b, c) then (c, b, d): four vertices, as a strip would give.
            if (i + 1 < count && same_vertex(v[3], v[2]) && same_vertex(v[4], v[1]) &&
                visible(v[0], v[1], v[2], additive) && visible(v[2], v[1], v[5], additive)) {
                const int base = int(batch_vertices_.size);
                SDL_Vertex* out = batch_vertices_.grow(4);
                convert(v[0], out), convert(v[1], out + 1), convert(v[2], out + 2), convert(v[5], out + 3);
                int* ix = batch_indices_.grow(6);
                ix[0] = base, ix[1] = base + 1, ix[2] = base + 2, ix[3] = base + 2, ix[4] = base + 1,
                ix[5] = base + 3;
                prev_count_ = 0;
                ++i, v += 3;
                continue;
            }
            add_triangle(v[0], v[1], v[2], additive);
        }
    } else {
        // A strip shares its vertices between neighbouring triangles: each is converted once.
        // Odd triangles swap their first two vertices to keep the winding.
        const int base = int(batch_vertices_.size);
        SDL_Vertex* out = batch_vertices_.grow(count + 2);
        for (uint32_t i = 0; i < count + 2; ++i)
            convert(v[i], out + i);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t a = i % 2 ? i + 1 : i, b = i % 2 ? i : i + 1, c = i + 2;
            if (!visible(v[a], v[b], v[c], additive)) continue;
            int* ix = batch_indices_.grow(3);
            ix[0] = base + int(a), ix[1] = base + int(b), ix[2] = base + int(c);
        }
        prev_count_ = 0;
    }
    return D3D_OK;
}

class SdlContext final : public Context {
  public:
    HRESULT get_adapter_display_format(Format* format) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return D3DERR_NOTAVAILABLE;
        *format = SDL_BITSPERPIXEL(mode.format) == 16 ? FMT_R5G6B5 : FMT_X8R8G8B8;
        return D3D_OK;
    }
    // The hardware device type stands for a GPU render driver, which the dummy video driver
    // (headless) cannot host.
    HRESULT check_device_type(DeviceType type, Format, Format, bool) override {
        if (type == DEVTYPE_REF) return D3D_OK;
        const char* video = SDL_GetCurrentVideoDriver();
        if (video && std::strcmp(video, "dummy") == 0) return D3DERR_NOTAVAILABLE;
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED))
                return D3D_OK;
        }
        return D3DERR_NOTAVAILABLE;
    }
    // Hardware vertex processing on the hardware type asks for a GPU renderer; the fallback asks
    // for SDL's software renderer.
    HRESULT create_device(DeviceType type, void* window, uint32_t behaviour, const PresentParams& params,
                          std::unique_ptr<Device>* out) override {
        if (!window || !out) return D3DERR_INVALIDCALL;
        const bool accelerated = type == DEVTYPE_HAL && behaviour == CREATE_HARDWARE_VERTEXPROCESSING;
        SDL_Window* w = static_cast<SDL_Window*>(window);
        SDL_Renderer* r = create_renderer(w, params, accelerated);
        if (!r) return D3DERR_NOTAVAILABLE;
        *out = std::make_unique<SdlDevice>(w, r, accelerated);
        return D3D_OK;
    }
    // SDL converts formats its renderer lacks, so both texture formats are always available.
    HRESULT check_device_format(DeviceType, Format, uint32_t, uint32_t, Format format) override {
        return format == FMT_A8R8G8B8 || format == FMT_A4R4G4B4 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    ~SdlContext() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

} // namespace

SDL_Renderer* sdl_device_renderer(Device* device) {
    auto* d = dynamic_cast<SdlDevice*>(device);
    return d ? d->renderer() : nullptr;
}

void sdl_device_simulate_loss(Device* device) {
    if (auto* d = dynamic_cast<SdlDevice*>(device)) d->simulate_loss();
}

std::unique_ptr<Context> create_sdl_context() {
    // The context holds one reference on SDL's video subsystem for the library's lifetime.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return std::make_unique<SdlContext>();
}

} // namespace gfx
