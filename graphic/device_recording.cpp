// device_recording.cpp: the recording implementation of the device layer (see
// device_recording.h). Behaves like a well-mannered Direct3D device: resources live in memory,
// locks hand out that memory, draws check their vertex range, and every call is logged.
#include "device_recording.h"

#include <cstring>
#include <map>

namespace gfx {

namespace {

// Stands in for the graphics device in memory, with one shared record holding the call log, the
// answer switches and the counts of live resources. A context is created first, it creates the
// device, and the device owns textures and buffers by id. Device and context calls are logged
// before their arguments are checked, so refused calls appear in the log too. Results come either
// from the switches or from checks on the device's own state. Drawing follows the bound stream
// into buffer memory and copies the vertices into the log entry, so they can be inspected after
// the buffer is rewritten or released.
Recording s_recording;

struct RecordingBuffer {
    std::vector<uint8_t> bytes;
    bool locked = false;
};

class RecordingDevice;
// Not owned. The newest device registers itself here, so that recording_texture() can reach its
// textures without a device argument.
RecordingDevice* s_live_device = nullptr;

// The returned reference lets the caller add vertices or params to the entry. It points into a
// growing vector, so it must be used before the next log() call or recording_reset().
Call& log(Op op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    s_recording.calls.push_back(Call{op, a, b, c, d, {}, {}});
    return s_recording.calls.back();
}

class RecordingDevice final : public Device {
  public:
    RecordingDevice() { s_live_device = this; }
    ~RecordingDevice() override {
        log(Op::release_device);
        // Resources still held die with the device, so they leave the shared counts here. A check
        // for unreleased resources has to read the counts before the device is destroyed.
        s_recording.live_textures -= textures_.size();
        s_recording.live_buffers -= buffers_.size();
        // A newer device may have registered before this one is destroyed, for instance when a new
        // one is assigned over it; its registration must survive.
        if (s_live_device == this) s_live_device = nullptr;
    }

    const RecordingTexture* texture(TextureId id) const {
        auto it = textures_.find(id);
        return it == textures_.end() ? nullptr : &it->second;
    }

    HRESULT test_cooperative_level() override {
        log(Op::test_cooperative_level);
        // The answer is whatever the switch holds. A successful reset() does not change it, so a
        // simulated loss lasts until the switch is set again.
        return s_recording.switches.cooperative_level;
    }
    HRESULT reset(const PresentParams& params) override {
        log(Op::reset).params = params;
        // Only the log is touched: textures, buffers and the stream binding stay as they were,
        // whatever result is returned.
        return s_recording.switches.reset_result;
    }
    HRESULT clear(uint32_t flags, uint32_t colour, float, uint32_t) override {
        log(Op::clear, flags, colour);
        return D3D_OK;
    }
    HRESULT begin_scene() override {
        log(Op::begin_scene);
        // Scenes do not nest: a second begin without an end is refused and leaves the first scene
        // open.
        if (in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = true;
        return D3D_OK;
    }
    HRESULT end_scene() override {
        log(Op::end_scene);
        if (!in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = false;
        return D3D_OK;
    }
    HRESULT present() override {
        log(Op::present);
        return s_recording.switches.present_result;
    }

    HRESULT create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                           Pool pool, TextureId* out) override {
        // A log entry has four numbers, so levels and usage are left out of it.
        log(Op::create_texture, width, height, format, pool);
        (void)levels;
        (void)usage;
        if (!out || s_recording.switches.refuse_textures || width == 0 || height == 0 || width > 4096 ||
            height > 4096)
            return D3DERR_INVALIDCALL;
        RecordingTexture t;
        t.width = width;
        t.height = height;
        t.format = format;
        t.pool = pool;
        // A pitch wider than a row keeps callers honest about using it.
        t.pitch = int32_t(width * bytes_per_pixel(format) + 16);
        // The non-zero fill, padding included, makes bytes the caller never wrote distinguishable
        // from written zeros.
        t.bits.assign(size_t(t.pitch) * height, 0xCD);
        *out = next_id_++;
        textures_.emplace(*out, std::move(t));
        ++s_recording.live_textures;
        return D3D_OK;
    }
    HRESULT get_level_desc(TextureId id, uint32_t level, uint32_t* width, uint32_t* height) override {
        log(Op::get_level_desc, id, level);
        auto it = textures_.find(id);
        if (it == textures_.end() || level != 0 || !width || !height) return D3DERR_INVALIDCALL;
        *width = it->second.width;
        *height = it->second.height;
        return D3D_OK;
    }
    HRESULT lock_rect(TextureId id, uint32_t level, LockedRect* out, uint32_t flags) override {
        log(Op::lock_rect, id, level, flags);
        auto it = textures_.find(id);
        if (it == textures_.end() || level != 0 || !out) return D3DERR_INVALIDCALL;
        out->pitch = it->second.pitch;
        out->bits = it->second.bits.data();
        return D3D_OK;
    }
    HRESULT unlock_rect(TextureId id, uint32_t level) override {
        log(Op::unlock_rect, id, level);
        return textures_.count(id) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    void release_texture(TextureId id) override {
        log(Op::release_texture, id);
        // erase() returns 0 or 1, so releasing an unknown id or the same id twice leaves the count
        // right.
        s_recording.live_textures -= textures_.erase(id);
    }

    HRESULT create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                 BufferId* out) override {
        log(Op::create_vertex_buffer, length, usage, fvf, pool);
        // A reference, so that each success uses up the shared switch: set to 2, two creations
        // succeed and the third finds 0 and fails. A negative value is never decremented and so
        // never runs out.
        int& left = s_recording.switches.vertex_buffers_left;
        if (!out || length == 0 || left == 0) return D3DERR_OUTOFVIDEOMEMORY;
        if (left > 0) --left;
        *out = next_id_++;
        buffers_[*out].bytes.assign(length, 0);
        ++s_recording.live_buffers;
        return D3D_OK;
    }
    HRESULT lock_vertex_buffer(BufferId id, uint32_t offset, uint32_t size, void** data,
                               uint32_t flags) override {
        log(Op::lock_vertex_buffer, id, offset, size, flags);
        auto it = buffers_.find(id);
        if (it == buffers_.end() || !data || offset > it->second.bytes.size()) return D3DERR_INVALIDCALL;
        it->second.locked = true;
        *data = it->second.bytes.data() + offset;
        return D3D_OK;
    }
    HRESULT unlock_vertex_buffer(BufferId id) override {
        log(Op::unlock_vertex_buffer, id);
        auto it = buffers_.find(id);
        if (it == buffers_.end()) return D3DERR_INVALIDCALL;
        it->second.locked = false;
        return D3D_OK;
    }
    void release_vertex_buffer(BufferId id) override {
        log(Op::release_vertex_buffer, id);
        // Drops the binding with the buffer; 0 is never handed out as an id, so later draws are
        // refused until a new stream is set.
        if (stream_ == id) stream_ = 0;
        s_recording.live_buffers -= buffers_.erase(id);
    }

    HRESULT set_texture(uint32_t stage, TextureId id) override {
        log(Op::set_texture, stage, id);
        // Id 0 means no texture and is accepted.
        return id == 0 || textures_.count(id) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT set_stream_source(uint32_t stream, BufferId id, uint32_t offset, uint32_t stride) override {
        log(Op::set_stream_source, stream, id, offset, stride);
        // The id is stored unchecked; an unknown buffer or wrong stride only shows when
        // draw_primitive() refuses the draw.
        stream_ = id;
        stride_ = stride;
        offset_ = offset;
        return D3D_OK;
    }
    HRESULT set_fvf(uint32_t fvf) override {
        log(Op::set_fvf, fvf);
        return D3D_OK;
    }
    HRESULT set_render_state(RenderState state, uint32_t value) override {
        log(Op::set_render_state, state, value);
        return D3D_OK;
    }
    HRESULT set_sampler_state(uint32_t sampler, SamplerState state, uint32_t value) override {
        log(Op::set_sampler_state, sampler, state, value);
        return D3D_OK;
    }
    HRESULT set_texture_stage_state(uint32_t stage, TextureStageState state, uint32_t value) override {
        log(Op::set_texture_stage_state, stage, state, value);
        return D3D_OK;
    }
    HRESULT draw_primitive(PrimitiveType type, uint32_t start, uint32_t count) override {
        Call& call = log(Op::draw_primitive, type, start, count);
        // Two triangles need 4 vertices as a strip and 6 as a list. The 64-bit arithmetic keeps
        // large counts from wrapping past the range check below.
        const uint64_t needed = type == PT_TRIANGLESTRIP ? uint64_t(count) + 2 : uint64_t(count) * 3;
        auto it = buffers_.find(stream_);
        if (it == buffers_.end() || stride_ != VERTEX2D_STRIDE || count == 0) return D3DERR_INVALIDCALL;
        const auto& bytes = it->second.bytes;
        // With room for 6 vertices at offset 0, a strip of 2 triangles from vertex 3 needs 3 + 4 =
        // 7 and is refused. A refused draw stays in the log with no vertices.
        if (offset_ + (uint64_t(start) + needed) * stride_ > bytes.size()) return D3DERR_INVALIDCALL;
        call.vertices.resize(needed);
        // The stride check above makes this byte count match the resized vertex array. No other
        // call is logged in between, which keeps the reference valid.
        std::memcpy(call.vertices.data(), bytes.data() + offset_ + uint64_t(start) * stride_,
                    needed * stride_);
        return D3D_OK;
    }

  private:
    std::map<TextureId, RecordingTexture> textures_;
    std::map<BufferId, RecordingBuffer> buffers_;
    // Shared by textures and buffers and never reused, so a texture id cannot pass for a buffer id
    // and a released id stays invalid.
    uint32_t next_id_ = 1;
    BufferId stream_ = 0;
    uint32_t stride_ = 0, offset_ = 0;
    bool in_scene_ = false;
};

class RecordingContext final : public Context {
  public:
    ~RecordingContext() override { log(Op::release_context); }
    HRESULT get_adapter_display_format(Format* format) override {
        log(Op::get_adapter_display_format);
        *format = s_recording.switches.display_format;
        return D3D_OK;
    }
    HRESULT check_device_type(DeviceType type, Format display, Format back_buffer, bool windowed) override {
        log(Op::check_device_type, type, display, back_buffer, windowed);
        return D3D_OK;
    }
    HRESULT create_device(DeviceType type, void*, uint32_t behaviour, const PresentParams& params,
                          std::unique_ptr<Device>* out) override {
        // The parameters are kept even when creation is refused, so each attempt of a fallback
        // sequence can be inspected.
        log(Op::create_device, type, behaviour).params = params;
        const RecordingSwitches& s = s_recording.switches;
        // refuse_hardware_device matches this exact behaviour value only, so a retry with another
        // one succeeds unless refuse_device is set.
        if (s.refuse_device || (s.refuse_hardware_device && behaviour == CREATE_HARDWARE_VERTEXPROCESSING))
            return D3DERR_NOTAVAILABLE;
        *out = std::make_unique<RecordingDevice>();
        return D3D_OK;
    }
    HRESULT check_device_format(DeviceType type, Format display, uint32_t usage, uint32_t resource_type,
                                Format format) override {
        log(Op::check_device_format, type, display, resource_type, format);
        (void)usage;
        return s_recording.switches.refuse_texture_format ? D3DERR_NOTAVAILABLE : D3D_OK;
    }
};

} // namespace

size_t Recording::count(Op op) const {
    size_t n = 0;
    for (const Call& c : calls)
        n += c.op == op;
    return n;
}

// The index counts all calls, not draws, and is inclusive: for clear, draw, draw, a start of 2
// gives one draw. The pointers refer into the log, so further calls or a reset can invalidate
// them.
std::vector<const Call*> Recording::draws(size_t from) const {
    std::vector<const Call*> out;
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].op == Op::draw_primitive) out.push_back(&calls[i]);
    return out;
}

Recording& recording() {
    return s_recording;
}

// The live counts are left alone, because existing devices still hold their resources and will
// subtract them later.
void recording_reset() {
    s_recording.calls.clear();
    s_recording.switches = RecordingSwitches{};
}

// The pointer stays good while other textures come and go, but not past the release of this
// texture or the end of its device.
const RecordingTexture* recording_texture(TextureId id) {
    return s_live_device ? s_live_device->texture(id) : nullptr;
}

std::unique_ptr<Context> create_recording_context() {
    // This refusal leaves no log entry.
    if (s_recording.switches.no_context) return nullptr;
    return std::make_unique<RecordingContext>();
}

} // namespace gfx
