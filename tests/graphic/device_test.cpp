// Device and frame exports on the recording device: creation, fixed state, results of the
// frame calls, the lost-device protocol and the small helpers.
#include "graphic_test_util.h"

#include <array>
#include <map>

using namespace gfx;
using namespace gfxtest;

namespace {

// Adds nothing to the base fixture. The tests call the graphic_ functions and then compare up to
// three things: the returned value, the calls the recording device logged, and the fields read
// through o.dev(). Failures are staged by setting rec().switches before the call under test. Where
// only later calls matter, a position is taken first and the log is searched from there.
class DeviceTest : public RecordingTest {};

// The state calls (render, sampler, texture stage, vertex format) recorded from `from` on, in order.
std::vector<std::array<uint32_t, 4>> state_calls_since(size_t from) {
    // Each entry is the operation followed by its arguments a, b and c, so two whole sequences can
    // be compared with ==, order included.
    std::vector<std::array<uint32_t, 4>> out;
    const auto& calls = recording().calls;
    for (size_t i = from; i < calls.size(); ++i) {
        const Call& c = calls[i];
        // Device creation, resets and format checks are filtered out. That is what lets the states
        // set during initialisation be compared directly with those set during a reset.
        if (c.op == Op::set_render_state || c.op == Op::set_sampler_state ||
            c.op == Op::set_texture_stage_state || c.op == Op::set_fvf)
            out.push_back({uint32_t(c.op), c.a, c.b, c.c});
    }
    return out;
}

// What the 2D renderer relies on once the device is made, read from the device's last value of each
// state: the pixels SDL draws come from these (sdl_test.cpp looks at them), so they are named here by
// what they do rather than copied as the list the library applies.
TEST_F(DeviceTest, InitLeavesTheDeviceReadyForAlphaBlended2DSprites) {
    Objects o;
    ASSERT_EQ(graphic_init(0, o.device, nullptr, 2), 1);
    // The maps keep the last value written to each state, so a state set twice is judged by its
    // final value. Render states arrive as (state, value), the other two as (index, state, value),
    // and only sampler 0 and stage 0 are kept.
    std::map<uint32_t, uint32_t> render, sampler, stage;
    uint32_t fvf = 0;
    for (const auto& [op, a, b, c] : state_calls_since(0)) {
        if (op == uint32_t(Op::set_render_state)) render[a] = b;
        if (op == uint32_t(Op::set_sampler_state) && a == 0) sampler[b] = c;
        if (op == uint32_t(Op::set_texture_stage_state) && a == 0) stage[b] = c;
        if (op == uint32_t(Op::set_fvf)) fvf = a;
    }
    // The rows hold references to the maps filled above, not copies.
    const struct {
        const char* what;
        const std::map<uint32_t, uint32_t>& states;
        uint32_t state, value;
    } expected[] = {
        {"blending on", render, RS_ALPHABLENDENABLE, 1},
        {"source weighted by its alpha", render, RS_SRCBLEND, BLEND_SRCALPHA},
        {"what lies below by the rest", render, RS_DESTBLEND, BLEND_INVSRCALPHA},
        {"fully transparent texels leave no mark", render, RS_ALPHATESTENABLE, 1},
        {"(alpha compared with 0)", render, RS_ALPHAREF, 0},
        {"(kept when not equal)", render, RS_ALPHAFUNC, CMP_NOTEQUAL},
        {"quads wound the other way are culled", render, RS_CULLMODE, CULL_CCW},
        {"filled", render, RS_FILLMODE, FILL_SOLID},
        {"no depth test: queue order decides", render, RS_ZENABLE, 0},
        {"no depth writes", render, RS_ZWRITEENABLE, 0},
        {"no stencil", render, RS_STENCILENABLE, 0},
        {"vertex colours as given: no lighting", render, RS_LIGHTING, 0},
        {"no fog", render, RS_FOGENABLE, 0},
        {"every channel written", render, RS_COLORWRITEENABLE, 15},
        {"enlarged texels stay sharp", sampler, SAMP_MAGFILTER, TEXF_NONE},
        {"colour: texture times vertex colour", stage, TSS_COLOROP, TOP_MODULATE},
        {"(texture)", stage, TSS_COLORARG1, TA_TEXTURE},
        {"(vertex colour)", stage, TSS_COLORARG2, TA_DIFFUSE},
        {"alpha: texture times vertex alpha", stage, TSS_ALPHAOP, TOP_MODULATE},
        {"(texture)", stage, TSS_ALPHAARG1, TA_TEXTURE},
        {"(vertex alpha)", stage, TSS_ALPHAARG2, TA_DIFFUSE},
    };
    for (const auto& e : expected) {
        const auto it = e.states.find(e.state);
        // Presence is checked apart from the value because several rows expect 0, and a state that
        // was never set must not pass for one set to 0.
        ASSERT_NE(it, e.states.end()) << e.what << ": never set";
        EXPECT_EQ(it->second, e.value) << e.what;
    }
    EXPECT_EQ(fvf, FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1) << "the client's 2D vertex";
    // The cached modes agree with the device, so the renderer's first switch is not skipped.
    EXPECT_EQ(o.dev()->fvf_mode, 1);
    EXPECT_EQ(o.dev()->blend_mode, 1);
    // No state is set before the format check said the device can be used.
    size_t checked = 0;
    // Stops at the first format check. If there were none, the index would reach the end of the
    // log, the right-hand list below would be empty and the comparison would fail, because states
    // were certainly set.
    while (checked < rec().calls.size() && rec().calls[checked].op != Op::check_device_format)
        ++checked;
    EXPECT_EQ(state_calls_since(0), state_calls_since(checked));
}

TEST_F(DeviceTest, InitWithNullDeviceObjectCreatesNothing) {
    // The null object is turned down before anything reaches the device layer, so the log stays
    // empty.
    EXPECT_EQ(graphic_init(0, nullptr, nullptr, 2), 0);
    EXPECT_TRUE(rec().calls.empty());
}

TEST_F(DeviceTest, PresentationParametersFollowTheScreenMode) {
    struct Case {
        uint8_t fullscreen;
        bool windowed;
        uint32_t interval;
        Format back_buffer;
    };
    // A 16-bit desktop: windowed keeps its format, full screen asks for X8R8G8B8 regardless.
    for (const Case& c : {Case{0, true, PRESENT_INTERVAL_IMMEDIATE, FMT_R5G6B5},
                          Case{1, false, PRESENT_INTERVAL_ONE, FMT_X8R8G8B8},
                          Case{7, false, PRESENT_INTERVAL_ONE, FMT_X8R8G8B8}}) {
        recording_reset();
        // Set after the reset in each round, because the reset also puts the switches back.
        rec().switches.display_format = FMT_R5G6B5;
        Objects o;
        // The value 7 shows that a full-screen flag other than 1 still counts as full screen.
        ASSERT_EQ(graphic_init(c.fullscreen, o.device, nullptr, 2), 1);
        const auto created = calls_since(0, Op::create_device);
        // Asserted rather than expected, since the next line indexes the first element.
        ASSERT_EQ(created.size(), 1u);
        const PresentParams& p = created[0]->params;
        EXPECT_EQ(p.width, 640u);
        EXPECT_EQ(p.height, 480u);
        EXPECT_EQ(p.windowed, c.windowed);
        EXPECT_EQ(p.presentation_interval, c.interval);
        EXPECT_EQ(p.back_buffer_format, c.back_buffer);
        EXPECT_EQ(p.back_buffer_count, 1u);
    }
}

// Only depth 1 selects the 16-bit format here. The values 0, 2 and 255 all end up with A8R8G8B8,
// so an unusual depth is not an error.
TEST_F(DeviceTest, TextureDepthChoosesTheFormat) {
    for (const auto& [depth, format] : {std::pair<uint8_t, Format>{1, FMT_A4R4G4B4},
                                        {0, FMT_A8R8G8B8},
                                        {2, FMT_A8R8G8B8},
                                        {255, FMT_A8R8G8B8}}) {
        recording_reset();
        Objects o;
        ASSERT_EQ(graphic_init(0, o.device, nullptr, depth), 1);
        EXPECT_EQ(o.dev()->texture_format, format) << int(depth);
        const auto checks = calls_since(0, Op::check_device_format);
        ASSERT_EQ(checks.size(), 1u);
        // The format the device is asked about must be the same one stored in the object.
        EXPECT_EQ(checks[0]->d, uint32_t(format));
    }
}

TEST_F(DeviceTest, RefusedHardwareVertexProcessingFallsBackToSoftware) {
    rec().switches.refuse_hardware_device = true;
    Objects o;
    ASSERT_EQ(graphic_init(0, o.device, nullptr, 2), 1);
    const auto created = calls_since(0, Op::create_device);
    // The refused attempt is logged too, so two creations appear: hardware vertex processing
    // first, then software. Argument b carries the creation flag.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]->b, CREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(created[1]->b, CREATE_SOFTWARE_VERTEXPROCESSING);
}

TEST_F(DeviceTest, InitFailuresReportZero) {
    struct Case {
        const char* name;
        void (*arm)(RecordingSwitches&);
        bool device_kept;
    };
    // device_kept differs for the last row because the format is checked after the device has been
    // created. Initialisation then returns 0 while the object still holds a device.
    const Case cases[] = {
        {"no context", [](RecordingSwitches& s) { s.no_context = true; }, false},
        {"no device", [](RecordingSwitches& s) { s.refuse_device = true; }, false},
        {"format refused", [](RecordingSwitches& s) { s.refuse_texture_format = true; }, true},
    };
    for (const Case& c : cases) {
        // The reset also clears the switch armed by the previous case. Otherwise the refused
        // device of the second row would carry over and the third could not keep its device.
        recording_reset();
        c.arm(rec().switches);
        Objects o;
        EXPECT_EQ(graphic_init(0, o.device, nullptr, 2), 0) << c.name;
        EXPECT_EQ(o.dev()->device != nullptr, c.device_kept) << c.name;
        EXPECT_EQ(rec().count(Op::set_render_state), 0u) << c.name;
    }
}

TEST_F(DeviceTest, CooperativeLevelAnswers) {
    Objects o;
    ASSERT_TRUE(o.start(nullptr));
    // Only two results have answers of their own: D3D_OK gives 0 and D3DERR_DEVICENOTRESET gives
    // 2. The other failures tried, E_FAIL for example, give 1, the same as a lost device.
    for (const auto& [hr, answer] : {std::pair<HRESULT, uint8_t>{D3D_OK, 0},
                                     {D3DERR_DEVICELOST, 1},
                                     {D3DERR_DEVICENOTRESET, 2},
                                     {E_FAIL, 1},
                                     {D3DERR_INVALIDCALL, 1}}) {
        rec().switches.cooperative_level = hr;
        EXPECT_EQ(graphic_device_testcooplevel(o.device), answer) << std::hex << hr;
    }
}

// A successful reset puts back exactly what initialisation set, even after the renderer switched to
// additive blending, and the cached modes follow, so additive blending is set again when next asked for.
TEST_F(DeviceTest, ResetReappliesTheFixedStateOnlyOnSuccess) {
    Objects o;
    // Started in full screen, which is why the reset further down is expected to carry windowed as
    // false.
    ASSERT_TRUE(o.start(nullptr, 1));
    // Taken before the blend switch below, so the additive states do not become part of the
    // reference sequence.
    const auto initial = state_calls_since(0);
    device_set_blend_mode(o.dev(), 2);
    // Direct3D 9 refuses a reset while default-pool resources are alive, so the renderer is
    // invalidated before the first attempt and validated only once a reset has succeeded.
    graphic_renderer2D_invalidate(o.renderer);
    rec().switches.reset_result = D3DERR_DEVICELOST;
    size_t from = mark();
    EXPECT_EQ(graphic_device_reset(o.device), 0);
    EXPECT_TRUE(state_calls_since(from).empty());
    // After a failed reset the cached mode must stay at 2, since no state was sent to the device.
    EXPECT_EQ(o.dev()->blend_mode, 2);

    rec().switches.reset_result = D3D_OK;
    from = mark();
    EXPECT_EQ(graphic_device_reset(o.device), 1);
    const auto resets = calls_since(from, Op::reset);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_FALSE(resets[0]->params.windowed); // the parameters kept from initialisation
    EXPECT_EQ(state_calls_since(from), initial);
    EXPECT_EQ(o.dev()->blend_mode, 1);
    EXPECT_EQ(o.dev()->fvf_mode, 1);
    EXPECT_EQ(graphic_renderer2D_validate(o.renderer), 1);
    from = mark();
    device_set_blend_mode(o.dev(), 2);
    // With the cached mode back at 1, asking for 2 is a real change and records two render states.
    // Had the cache stayed at 2, the request would have looked redundant.
    EXPECT_EQ(calls_since(from, Op::set_render_state).size(), 2u) << "additive blending set again";
}

TEST_F(DeviceTest, FrameCallsPassResultsThrough) {
    Objects o;
    ASSERT_TRUE(o.start(nullptr));
    // Clear, begin and end return an HRESULT, where success is 0, whereas render and reset return
    // 1 for success. Callers must not test them all the same way.
    EXPECT_EQ(graphic_device_clear(o.device), D3D_OK);
    const auto clears = calls_since(0, Op::clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]->a, CLEAR_TARGET);
    EXPECT_EQ(clears[0]->b, 0x00000000u);
    EXPECT_EQ(graphic_device_begin(o.device), D3D_OK);
    EXPECT_EQ(graphic_device_begin(o.device), D3DERR_INVALIDCALL); // the device's own answer
    EXPECT_EQ(graphic_device_end(o.device), D3D_OK);
    EXPECT_EQ(graphic_device_render(o.device), 1);
    rec().switches.present_result = D3DERR_DEVICELOST;
    EXPECT_EQ(graphic_device_render(o.device), 0);
}

TEST_F(DeviceTest, FrameCallsOnAnUninitialisedObjectFailSafely) {
    // Created but never initialised, so there is no device behind it. Each call reports failure in
    // its own convention, and the cooperative level reads 1, as for a lost device.
    void* d = graphic_device_create();
    EXPECT_EQ(graphic_device_clear(d), D3DERR_INVALIDCALL);
    EXPECT_EQ(graphic_device_begin(d), D3DERR_INVALIDCALL);
    EXPECT_EQ(graphic_device_render(d), 0);
    EXPECT_EQ(graphic_device_testcooplevel(d), 1);
    EXPECT_EQ(graphic_device_reset(d), 0);
    graphic_device_free(d);
}

TEST_F(DeviceTest, ShutdownReleasesDeviceAndContextEvenWithoutADevice) {
    {
        Objects o;
        ASSERT_TRUE(o.start(nullptr));
        // Taken down in dependency order: the renderer and textures go before the device they were
        // made with.
        graphic_renderer2D_shutdown(o.renderer);
        graphic_textures_shutdown(o.textures);
        graphic_shutdown(o.device);
        EXPECT_EQ(rec().count(Op::release_device), 1u);
        EXPECT_EQ(rec().count(Op::release_context), 1u);
        // The object outlives the shutdown; only its device pointer is cleared.
        EXPECT_EQ(o.dev()->device, nullptr);
    }
    // The block above has already ended, so whatever the cleanup of its objects recorded is
    // dropped here and the counts below start from zero.
    recording_reset();
    void* d = graphic_device_create();
    ASSERT_EQ(graphic_init(0, d, nullptr, 2), 1);
    // A null object still releases the context, while the device held by d is untouched until its
    // own shutdown. The context is therefore not reached through the device object.
    graphic_shutdown(nullptr);
    EXPECT_EQ(rec().count(Op::release_context), 1u);
    EXPECT_EQ(rec().count(Op::release_device), 0u);
    graphic_shutdown(d);
    EXPECT_EQ(rec().count(Op::release_device), 1u);
    graphic_device_free(d);
}

TEST_F(DeviceTest, OneFreeRoutineForAllThreeObjectsAndNull) {
    graphic_device_free(nullptr);
    graphic_textures_free(nullptr);
    graphic_renderer2D_free(nullptr);
    // Any of the three names frees any of the three objects (sanitizer builds check the rest).
    graphic_renderer2D_free(graphic_device_create());
    graphic_device_free(graphic_textures_create());
    graphic_textures_free(graphic_renderer2D_create());
    // The three names share one address, so cleanup meant for one kind of object cannot be added
    // under its name without running for the other two.
    EXPECT_EQ(reinterpret_cast<void*>(&graphic_textures_free), reinterpret_cast<void*>(&graphic_device_free));
    EXPECT_EQ(reinterpret_cast<void*>(&graphic_renderer2D_free),
              reinterpret_cast<void*>(&graphic_device_free));
}

TEST_F(DeviceTest, VertexHelpersAndVram) {
    s_graphic_vertex2D v2{};
    // The helper returns the pointer it was given. It takes neither z nor rhw and fills them with
    // 0.5 and 1.0 itself; the vertex starts zeroed, so those values can only come from the call.
    EXPECT_EQ(graphic_set_vertex2D(&v2, 1.5f, 2.5f, 0x80112233u, 0.25f, 0.75f), &v2);
    EXPECT_EQ(v2.x, 1.5f);
    EXPECT_EQ(v2.y, 2.5f);
    EXPECT_EQ(v2.z, 0.5f);
    EXPECT_EQ(v2.rhw, 1.0f);
    EXPECT_EQ(v2.colour, 0x80112233u);
    EXPECT_EQ(v2.u, 0.25f);
    EXPECT_EQ(v2.v, 0.75f);
    s_graphic_vertex3D v3{};
    EXPECT_EQ(graphic_set_vertex3D(&v3, 1, 2, 3, 0xFF000000u, 4, 5), &v3);
    EXPECT_EQ(v3.z, 3.0f);
    EXPECT_EQ(v3.colour, 0xFF000000u);
    EXPECT_EQ(v3.v, 5.0f);
    // Seven 4-byte fields make 28 bytes, and the 3D vertex, which has no rhw, makes 24. Padding or
    // an extra field would break the layout the device reads.
    static_assert(sizeof(s_graphic_vertex2D) == 28 && sizeof(s_graphic_vertex3D) == 24);
    // Non-zero starting values, so the zeros below prove that both outputs were written.
    int32_t total = 7, available = 9;
    graphic_getvram(&total, &available);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(available, 0);
}

} // namespace
