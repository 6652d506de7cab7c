// Views on the recording device: pass states, constant registers, viewports,
// targets, clears and recovery from device loss.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/dx9/view_dx9.h"
#include "code_shared/display/post_render.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_hooks.h"
#include "code_shared/display/view.h"
#include "tests/code_shared/display/recorder_display.h"

namespace dsp_view_recorder_test {

// A capture holder that records what a view asks of it; the log is shared
// by all holders.
class RecordingCapture final : public CDspViewCaptureDX9 {
 public:
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  // Has the signature of CDspViewDX9::CreateCaptureHolder, so it can stand in for the real
  // factory. The "make" entry shows when a view first needs a holder.
  static CDspViewCaptureDX9* Make(IDirect3DDevice9*, uint32_t width, uint32_t height) {
    Log().push_back("make " + std::to_string(width) + "x" + std::to_string(height));
    return new RecordingCapture();
  }
  void SetDevice(IDirect3DDevice9*) override { Log().push_back("device"); }
  void Resize(uint32_t width, uint32_t height) override {
    Log().push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  }
  // A missing surface gets an entry of its own, so a snapshot without a source cannot pass for a
  // good one.
  void Snapshot(IDirect3DSurface9* surface) override { Log().push_back(surface != nullptr ? "snapshot" : "null"); }
  void RunPostEffects(const std::vector<CDspPostEffect*>& effects, IDirect3DSurface9*) override {
    Log().push_back("effects " + std::to_string(effects.size()));
  }
  CDspTexture* GetTexture() override { return nullptr; }
};

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer results are cut at 255 characters, not written past the buffer.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Opens a 1280x720 window with a frame already begun, so the tests can call Begin on a view
// directly. Views and textures made through the helpers are owned here and go away in TearDown.
class ViewTest : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(1280, 720)));
    ASSERT_TRUE(Main()->BeginFrame());
    m_previousCapture = CDspViewDX9::CreateCaptureHolder;
    // The swap can come after the device is opened because holders are made on demand, and no view
    // exists yet. The log is static and must be emptied for each test.
    CDspViewDX9::CreateCaptureHolder = RecordingCapture::Make;
    RecordingCapture::Log().clear();
  }
  void TearDown() override {
    // Views refer to their textures, so they are released before the textures are destroyed.
    for (CDspView* view : views_) view->Release();
    views_.clear();
    textures_.clear();
    // Later tests (on the GL device) need the real capture holder back.
    CDspViewDX9::CreateCaptureHolder = m_previousCapture;
    RecorderDisplay::TearDown();
  }

  CDspView* Keep(CDspView* view) {
    if (view != nullptr) views_.push_back(view);
    return view;
  }
  CDspView* Screen(uint32_t flags = 0) { return Keep(Main()->CreateScreenView(flags, 1)); }

  decltype(CDspViewDX9::CreateCaptureHolder) m_previousCapture = nullptr;
  // The returned pointer belongs to textures_ and stays valid until TearDown.
  CDspTexture* Target(uint32_t width, uint32_t height) {
    textures_.push_back(std::make_unique<CDspRendertargetTexture>(width, height, 0, false, false));
    return textures_.back().get();
  }
  CDspTexture* Depth(uint32_t width, uint32_t height) {
    textures_.push_back(std::make_unique<CDspDepthTexture>(width, height));
    return textures_.back().get();
  }

  static uint32_t State(D3DRENDERSTATETYPE state) {
    // The filler shows up in a failure message if the device does not write a value.
    uint32_t value = 0xDEAD;
    Device()->GetRenderState(state, &value);
    return value;
  }
  static std::vector<float> Registers(uint32_t first, uint32_t count) {
    const float* c = Device()->VertexConstants();
    // A register is four floats, so Registers(8, 2) copies floats 32 to 39.
    return std::vector<float>(c + 4 * first, c + 4 * (first + count));
  }
  // Gives an object the same "#id" spelling as the device log, so names can be compared with log
  // entries.
  static std::string Name(IDirect3DUnknown9* object) {
    return object == nullptr ? "null" : "#" + std::to_string(RecorderDevice9::ObjectId(object));
  }
  std::string TextureSurfaceName(CDspTexture* texture) {
    IDirect3DSurface9* surface = CDspTextureHooks::Instance.getSurface(texture, 0);
    const std::string name = Name(surface);
    // getSurface hands out a reference that must be given back. The name is built first, while the
    // surface is certain to be alive.
    surface->Release();
    return name;
  }

  std::vector<CDspView*> views_;
  std::vector<std::unique_ptr<CDspTexture>> textures_;
};

void ExpectRegisters(const std::vector<float>& actual, const std::vector<float>& expected) {
  // A size mismatch returns from this helper before the loop could index past the shorter list;
  // the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "register c" << i / 4 << " component " << i % 4;
}

TEST_F(ViewTest, every_pass_kind_sets_its_fixed_states) {
  // What the device must hold after a pass kind is turned on. With blendOff false, the kind must
  // leave blending and alpha test as it found them.
  struct Row {
    int32_t kind;
    uint32_t colorWrite, zWrite, zFunc, stencil, stencilPass, stencilFunc, stencilRef;
    bool blendOff;
  };
  const uint32_t rgb = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE;
  // Kind 3 writes no colour and marks the stencil with 1; kinds 4 and 6 then draw just where it
  // equals 1, without and with depth writes. Kind 5 writes alpha alone. Kind 7 is kind 1 without
  // depth writes, and kind 8 is kind 1 with a less-or-equal depth test.
  const Row rows[] = {
      {1, rgb, 1, D3DCMP_LESS, 0, D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, 0, false},
      {2, rgb, 1, D3DCMP_LESS, 0, D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, 0, false},
      {3, 0, 0, D3DCMP_LESSEQUAL, 1, D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, 1, true},
      {4, rgb, 0, D3DCMP_LESS, 1, D3DSTENCILOP_KEEP, D3DCMP_EQUAL, 1, false},
      {5, D3DCOLORWRITEENABLE_ALPHA, 0, D3DCMP_LESSEQUAL, 0, D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, 0, true},
      {6, rgb, 1, D3DCMP_LESS, 1, D3DSTENCILOP_KEEP, D3DCMP_EQUAL, 1, false},
      {7, rgb, 0, D3DCMP_LESS, 0, D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, 0, false},
      {8, rgb, 1, D3DCMP_LESSEQUAL, 0, D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, 0, false},
  };
  const D3DRENDERSTATETYPE touched[] = {D3DRS_COLORWRITEENABLE, D3DRS_ZWRITEENABLE,     D3DRS_ZFUNC,
                                        D3DRS_CULLMODE,         D3DRS_STENCILENABLE,    D3DRS_STENCILPASS,
                                        D3DRS_STENCILFAIL,      D3DRS_STENCILZFAIL,     D3DRS_STENCILFUNC,
                                        D3DRS_STENCILREF,       D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE};
  CDspView* view = Screen();
  ASSERT_NE(view, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE("pass kind " + std::to_string(row.kind));
    // Start each kind from states it must overwrite.
    for (D3DRENDERSTATETYPE state : touched) Device()->SetRenderState(state, 77);
    // The states were changed on the device directly, behind the cache. Without this the cache
    // could skip a state it believes is already set, and the 77 would stay.
    CDspRenderStateCache::Instance->Invalidate();
    Device()->ClearLog();
    view->SetPass(row.kind, true);
    EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), row.colorWrite);
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), row.zWrite);
    EXPECT_EQ(State(D3DRS_ZFUNC), row.zFunc);
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<uint32_t>(D3DCULL_CCW));
    EXPECT_EQ(State(D3DRS_STENCILENABLE), row.stencil);
    EXPECT_EQ(State(D3DRS_STENCILPASS), row.stencilPass);
    EXPECT_EQ(State(D3DRS_STENCILFAIL), static_cast<uint32_t>(D3DSTENCILOP_KEEP));
    EXPECT_EQ(State(D3DRS_STENCILZFAIL), static_cast<uint32_t>(D3DSTENCILOP_KEEP));
    EXPECT_EQ(State(D3DRS_STENCILFUNC), row.stencilFunc);
    EXPECT_EQ(State(D3DRS_STENCILREF), row.stencilRef);
    // 77 is the value planted above, so finding it again proves that the pass did not touch this
    // state.
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), row.blendOff ? 0u : 77u);
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), row.blendOff ? 0u : 77u);
    // Every kind ends with the camera block.
    EXPECT_EQ(Device()->LogEntries("SetVertexShaderConstantF(0, 11)").size(), 1u);
    const std::vector<std::string>& log = Device()->Log();
    // rfind with position 0 tests for a prefix. Kind 8 alone begins by setting the viewport.
    const bool viewportFirst = !log.empty() && log.front().rfind("SetViewport(", 0) == 0;
    EXPECT_EQ(viewportFirst, row.kind == 8);
  }
}

TEST_F(ViewTest, a_pass_turned_off_sets_nothing_except_the_alpha_pass) {
  CDspView* view = Screen();
  for (int32_t kind : {1, 2, 3, 4, 6, 7, 8, 9, 0}) {
    // Entering the kind first means that the off call below does not leave another kind, which
    // could clear the stencil or take a snapshot. Kinds 9 and 0 have no states of their own and
    // must be accepted quietly.
    view->SetPass(kind, true);
    // With an empty cache a repeated state would reach the device too, so an empty log proves that
    // nothing was set rather than that it was filtered out.
    CDspRenderStateCache::Instance->Invalidate();
    Device()->ClearLog();
    view->SetPass(kind, false);
    EXPECT_TRUE(Device()->LogEntries("SetRenderState(").empty()) << "kind " << kind;
    EXPECT_TRUE(Device()->LogEntries("SetVertexShaderConstantF(").empty()) << "kind " << kind;
  }
  Device()->SetRenderState(D3DRS_COLORWRITEENABLE, 77);
  Device()->SetRenderState(D3DRS_ZFUNC, 77);
  CDspRenderStateCache::Instance->Invalidate();
  // The alpha pass sets its write mask and depth states even when turned off, so the planted 77s
  // must be replaced.
  view->SetPass(5, false);
  EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), static_cast<uint32_t>(D3DCOLORWRITEENABLE_ALPHA));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(State(D3DRS_ZFUNC), static_cast<uint32_t>(D3DCMP_LESSEQUAL));
}

TEST_F(ViewTest, leaving_the_stencil_pass_clears_the_stencil_and_leaving_the_alpha_pass_snapshots) {
  CDspView* view = Screen();
  const std::string stencilClear = Format("Clear(0, 0x%x, 0x00000000, 1, 128)", unsigned{D3DCLEAR_STENCIL});
  // Leaving the stencil pass counts whether the next kind is turned on or off.
  for (bool on : {true, false}) {
    view->SetPass(6, true);
    Device()->ClearLog();
    view->SetPass(1, on);
    const std::vector<std::string>& log = Device()->Log();
    ASSERT_FALSE(log.empty());
    // The clear comes after the new kind's states.
    EXPECT_EQ(log.back().rfind(stencilClear, 0), 0u) << log.back();
    // The stencil clear happens once, with no second clear for colour or depth.
    EXPECT_EQ(Device()->LogEntries("Clear(").size(), 1u);
  }
  view->SetPass(6, true);
  Device()->ClearLog();
  // Setting the same kind again is not leaving it, so the stencil marks survive.
  view->SetPass(6, true);
  EXPECT_TRUE(Device()->LogEntries("Clear(").empty());

  view->SetPass(5, true);
  view->SetPass(5, false);
  // Turning kind 5 off keeps it as the current kind, so no picture is taken yet.
  EXPECT_TRUE(RecordingCapture::Log().empty());
  view->SetPass(2, true);
  // The first snapshot creates the holder at the size of the target.
  EXPECT_EQ(RecordingCapture::Log(), (std::vector<std::string>{"make 1280x720", "snapshot"}));
  view->SetPass(5, true);
  view->SetPass(7, false);
  EXPECT_EQ(RecordingCapture::Log().back(), "snapshot");
  // The holder is kept, so the second departure from kind 5 adds a snapshot and no further "make".
  EXPECT_EQ(RecordingCapture::Log().size(), 3u);
}

TEST_F(ViewTest, begin_takes_its_pass_kind_without_leaving_the_previous_one) {
  CDspView* view = Screen();
  ASSERT_TRUE(view->Begin(6, true, true));
  view->End(nullptr, true);
  ASSERT_TRUE(view->Begin(5, true, true));
  // Moving from 6 to 5 and from 5 to 1 through Begin causes neither the stencil clear nor the
  // snapshot that SetPass would cause, even when the previous Begin had no End.
  ASSERT_TRUE(view->Begin(1, true, true));
  EXPECT_TRUE(Device()->LogEntries("Clear(").empty());
  EXPECT_TRUE(RecordingCapture::Log().empty());
  EXPECT_EQ(view->GetPassKind(), 1);
}

TEST_F(ViewTest, clear_kinds_choose_the_buffers_and_only_colour_kinds_use_the_colour) {
  struct Row {
    int32_t kind;
    const char* expected;  // null: no clear
  };
  // The masks combine the Direct3D bits 1 for colour, 2 for depth and 4 for stencil: kind 1 is 2 +
  // 4 = 6 and kind 3 is all of them, 7. Kinds without the colour bit pass colour 0, and unknown
  // kinds clear nothing.
  const Row rows[] = {{0, "Clear(0, 0x1, 0x11223344, 1, 128)"},
                      {1, "Clear(0, 0x6, 0x00000000, 1, 128)"},
                      {2, "Clear(0, 0x4, 0x00000000, 1, 128)"},
                      {3, "Clear(0, 0x7, 0x11223344, 1, 128)"},
                      {4, nullptr},
                      {-1, nullptr}};
  CDspView* view = Screen();
  for (const Row& row : rows) {
    Device()->ClearLog();
    view->Clear(row.kind, 0x11223344u);
    const std::vector<std::string> clears = Device()->LogEntries("Clear(");
    if (row.expected == nullptr) {
      EXPECT_TRUE(clears.empty()) << "kind " << row.kind;
    } else {
      ASSERT_EQ(clears.size(), 1u) << "kind " << row.kind;
      // Only the beginning is compared, because a log entry may go on after the arguments.
      EXPECT_EQ(clears[0].rfind(row.expected, 0), 0u) << clears[0];
    }
  }
}

TEST_F(ViewTest, a_rect_view_applies_its_rectangle_as_a_top_based_device_viewport) {
  CDspRect rect;
  rect.left = 10;
  rect.top = 20;
  rect.right = 110;
  rect.bottom = 70;
  CDspView* view = Keep(Main()->CreateRectView(rect, 0, 1));
  ASSERT_NE(view, nullptr);
  // The rectangle is given from the top, but the view keeps it from the bottom: 720 - 70 = 650 and
  // 720 - 20 = 700.
  EXPECT_EQ(view->GetViewport().bottom, 650);
  EXPECT_EQ(view->GetViewport().top, 700);
  EXPECT_EQ(view->GetMatrices().ViewportWidth, 100.0f);
  EXPECT_EQ(view->GetMatrices().ViewportHeight, 50.0f);
  Device()->ClearLog();
  ASSERT_TRUE(view->Begin(1, true, true));
  // The device counts from the top, so the stored values are turned back: y = 720 - 700 = 20,
  // height 700 - 650 = 50.
  EXPECT_EQ(Device()->LogEntries("SetViewport("), (std::vector<std::string>{"SetViewport(10, 20, 100, 50, 0, 1)"}));
  // A screen view covers the whole back buffer.
  CDspView* screen = Screen();
  Device()->ClearLog();
  ASSERT_TRUE(screen->Begin(1, true, true));
  EXPECT_EQ(Device()->LogEntries("SetViewport("), (std::vector<std::string>{"SetViewport(0, 0, 1280, 720, 0, 1)"}));
  // Without applying, Begin leaves the viewport, scissor and fill mode alone.
  Device()->ClearLog();
  // The third argument decides whether the viewport is applied; without it the caller keeps
  // whatever was set before.
  ASSERT_TRUE(screen->Begin(2, true, false));
  EXPECT_TRUE(Device()->LogEntries("SetViewport(").empty());
}

TEST_F(ViewTest, the_camera_block_holds_world_rows_view_projection_columns_eye_fog_and_depth_row) {
  CDspView* view = Screen();
  ASSERT_TRUE(view->Begin(1, true, true));
  CMatMatrix44 projection;
  // Scales 2 and 3 with planes 1 and 101 give a depth factor of 101 / 100 = 1.01 and an offset of
  // -1.01.
  projection.SetPerspectiveScale(2.0f, 3.0f, 1.0f, 101.0f);
  CMatTransform camera = kMatIdentityTransform;
  camera.position = CMatVector3(1, 2, 3);
  view->SetProjectionMatrix(camera, projection);
  // Each fog range becomes a scale and an offset: -1 / (110 - 10) = -0.01 and 110 / 100 = 1.1,
  // then -1 / 50 = -0.02 and 50 / 50 = 1. The result is 1 at the start of a range and 0 at its
  // end.
  view->SetFog(10.0f, 110.0f, 0.0f, 50.0f, CMatColor(0.5f, 0.25f, 0.125f));
  view->UpdateShaderMatrices();
  // Set after the full update, so this call alone has to bring the world rows c0 to c2 up to date.
  view->SetWorldTransform(CMatTransform({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {5, 6, 7}));
  // With the eye at (1, 2, 3), c3 is 2 * (x - 1), hence -2 in w, and c5 is 1.01 * (z - 3) - 1.01,
  // hence -4.04. The w of c9 uses the view's own clip range of 0.01 to 500, not the planes in the
  // projection. c10 repeats the view depth z - 3.
  ExpectRegisters(Registers(0, 11), {
                                        2,      0,     0,      5,                        // c0
                                        0,      3,     0,      6,                        // c1
                                        0,      0,     4,      7,                        // c2
                                        2,      0,     0,      -2,                       // c3
                                        0,      3,     0,      -6,                       // c4
                                        0,      0,     1.01f,  -4.04f,                   // c5
                                        0,      0,     1,      -3,                       // c6
                                        1,      2,     3,      0,                        // c7
                                        -0.01f, 1.1f,  -0.02f, 1.0f,                     // c8
                                        0.5f,   0.25f, 0.125f, 1.0f / (500.0f - 0.01f),  // c9
                                        0,      0,     1,      -3,                       // c10
                                    });
  EXPECT_EQ(view->GetFogStart(), 10.0f);
}

TEST_F(ViewTest, a_world_transform_after_a_material_overwrote_the_block_uploads_eleven_then_three_registers) {
  CDspView* view = Screen();
  ASSERT_TRUE(view->Begin(1, true, true));
  // Tells the view that the registers no longer hold its block. The next world transform must
  // restore all eleven before its own three; the one after that sends three again.
  view->MarkConstantsDirty();
  Device()->ClearLog();
  view->SetWorldTransform(kMatIdentityTransform);
  view->SetWorldTransform(kMatIdentityTransform);
  EXPECT_EQ(Device()->LogEntries("SetVertexShaderConstantF("),
            (std::vector<std::string>{"SetVertexShaderConstantF(0, 11)", "SetVertexShaderConstantF(0, 3)",
                                      "SetVertexShaderConstantF(0, 3)"}));
}

TEST_F(ViewTest, fog_registers_follow_the_fog_switch) {
  CDspView* view = Screen();
  ASSERT_TRUE(view->Begin(1, true, true));
  const std::vector<float> off = {-1, 100000, -1, 100000};
  view->UploadFog(false);
  // With fog off the same scale and offset form gives 100000 - d, far above 1 for distances within
  // the far plane of 500. The colour is black and the w of c9 is 0.01.
  ExpectRegisters(Registers(8, 2), {-1, 100000, -1, 100000, 0, 0, 0, 0.01f});
  view->UpdateShaderMatrices();
  // The full update puts the clip range back into this component even though fog is still off. The
  // tolerance is tight because 1 / 500 would differ by just 4e-8.
  EXPECT_NEAR(Registers(9, 1)[3], 1.0f / (500.0f - 0.01f), 1e-9f);

  view->SetFog(0.0f, 200.0f, -10.0f, 30.0f, CMatColor(1.0f, 0.5f, 0.0f));
  EXPECT_TRUE(view->GetFlags() & DspViewFog);
  view->UploadFog(true);
  // The ranges 0 to 200 and -10 to 30 give -1 / 200 = -0.005 with offset 1, and -1 / 40 = -0.025
  // with offset 30 / 40 = 0.75.
  ExpectRegisters(Registers(8, 2), {-0.005f, 1.0f, -0.025f, 0.75f, 1.0f, 0.5f, 0.0f, 1.0f / (500.0f - 0.01f)});
  // Fog stays enabled on the view here: the argument switches off the registers without clearing
  // the flag.
  view->UploadFog(false);
  ExpectRegisters(Registers(8, 1), off);

  view->DisableFog();
  EXPECT_FALSE(view->GetFlags() & DspViewFog);
  // Asking for fog has no effect once the view's fog flag is gone, so the off values are uploaded.
  view->UploadFog(true);
  ExpectRegisters(Registers(8, 2), {-1, 100000, -1, 100000, 0, 0, 0, 0.01f});
  view->UpdateShaderMatrices();
  ExpectRegisters(Registers(8, 1), off);
}

TEST_F(ViewTest, the_user_clip_plane_reaches_the_device_in_clip_space) {
  CDspView* view = Screen();
  ASSERT_TRUE(view->Begin(1, true, true));
  CMatMatrix44 projection;
  projection.SetPerspectiveScale(1.5f, 2.0f, 1.0f, 100.0f);
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(3, 4, -20), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
  view->SetProjectionMatrix(camera, projection);
  Device()->ClearLog();
  // The plane passes through y = 2 and faces up. It is given in world space, but with vertex
  // shaders Direct3D 9 tests user planes against clip positions, so the view has to convert it.
  view->SetClipPlane(CMatVector3(0, 2, 0), CMatVector3(0, 1, 0));
  const std::vector<std::string> planes = Device()->LogEntries("SetClipPlane(");
  ASSERT_EQ(planes.size(), 1u);
  float p[4];
  ASSERT_EQ(std::sscanf(planes[0].c_str(), "SetClipPlane(0, %g, %g, %g, %g)", &p[0], &p[1], &p[2], &p[3]), 4);
  EXPECT_EQ(State(D3DRS_CLIPPLANEENABLE), 1u);
  // World points above, on and below y = 2 keep their side in clip space.
  const CMatMatrix44& vp = view->GetMatrices().ViewProjection;
  const float heights[3] = {5.0f, 2.0f, -1.0f};
  for (int i = 0; i < 3; ++i) {
    const CMatVector4 clip = TransformVector4ByMatrix4(CMatVector4(1.0f, heights[i], 4.0f, 1.0f), vp);
    // If the plane was converted to match the view-projection, its product with a clip point
    // equals the world distance: 5 - 2 = 3, 2 - 2 = 0 and -1 - 2 = -3.
    const float side = p[0] * clip.x + p[1] * clip.y + p[2] * clip.z + p[3] * clip.w;
    EXPECT_NEAR(side, heights[i] - 2.0f, 1e-3f) << "height " << heights[i];
  }
  // Without the flag the next update turns clipping off.
  CDspView* other = Screen();
  ASSERT_TRUE(other->Begin(1, true, true));
  EXPECT_EQ(State(D3DRS_CLIPPLANEENABLE), 0u);
}

TEST_F(ViewTest, normalized_scissors_truncate_to_pixels_without_a_y_flip) {
  CDspView* view = Screen();
  Device()->ClearLog();
  view->SetScissorNormalized(-1.0f, -1.0f, 0.0f, -0.5f);
  EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 1u);
  // The range -1 to 1 maps onto the target: x = 0 gives 640 and y = -0.5 gives 0.25 * 720 = 180.
  // As y = -1 is the top row, no flip takes place.
  EXPECT_EQ(Device()->LogEntries("SetScissorRect("), (std::vector<std::string>{"SetScissorRect(0, 0, 640, 180)"}));
  view->SetScissorNormalized(-0.999f, 0.0f, 0.5f, 1.0f);
  // left = trunc(0.64) = 0, right = 0 + trunc(960 - 0.64) = 959.
  EXPECT_EQ(Device()->LogEntries("SetScissorRect(").back(), "SetScissorRect(0, 360, 959, 720)");
  view->DisableScissor();
  EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 0u);
}

TEST_F(ViewTest, texture_views_bind_their_colour_and_the_chosen_depth_buffer) {
  CDspTexture* color = Target(64, 32);
  CDspTexture* depthTexture = Depth(64, 32);
  // A copy, because the live object changes as views are made; the end of the test compares
  // against it.
  CDspStatistics before = *CDspStatistics::Instance;

  auto* own = static_cast<CDspViewDX9*>(Keep(Main()->CreateTextureView(color, DspViewOwnDepth, nullptr, 2)));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetTargetWidth(), 64u);
  EXPECT_EQ(own->GetTargetHeight(), 32u);
  ASSERT_NE(own->GetOwnDepthSurface(), nullptr);
  EXPECT_EQ(Count("CreateDepthStencilSurface(64, 32,"), 1u);
  // A view's own depth surface counts as one more texture of 4 bytes per pixel, 64 * 32 * 4 =
  // 8192.
  EXPECT_EQ(CDspStatistics::Instance->TextureCount, before.TextureCount + 1);
  EXPECT_EQ(CDspStatistics::Instance->TextureBytes, before.TextureBytes + 64 * 32 * 4);

  auto* borrowing = Keep(Main()->CreateTextureViewSharedDepth(color, own, 0, 2));
  // Asks for its own depth but also passes a depth texture; the texture wins and no new surface is
  // created, as the count below shows.
  auto* textured = static_cast<CDspViewDX9*>(Keep(Main()->CreateTextureView(color, DspViewOwnDepth, depthTexture, 2)));
  auto* bare = Keep(Main()->CreateTextureView(color, 0, nullptr, 2));
  CDspView* screen = Screen();
  // A screen view has no depth surface of its own to lend, so sharing with it means the device's
  // depth buffer.
  auto* onScreenDepth = Keep(Main()->CreateTextureViewSharedDepth(color, screen, 0, 2));
  EXPECT_EQ(Count("CreateDepthStencilSurface("), 1u);
  EXPECT_EQ(textured->GetOwnDepthSurface() != nullptr, true);

  // Names are taken before the loop, so fetching the surfaces does not mix with the log entries
  // being checked.
  const std::string colorName = TextureSurfaceName(color);
  const std::string deviceDepth = Name(Main()->GetDepthStencilSurface());
  struct Row {
    CDspView* view;
    std::string depth;
  };
  const Row rows[] = {{own, Name(own->GetOwnDepthSurface())},
                      {borrowing, Name(own->GetOwnDepthSurface())},
                      {textured, TextureSurfaceName(depthTexture)},
                      {bare, "null"},
                      {onScreenDepth, deviceDepth}};
  // Colour, depth and viewport follow the view just begun. The bare view binds null explicitly, so
  // it does not draw against the depth buffer left by the one before it.
  for (const Row& row : rows) {
    Device()->ClearLog();
    ASSERT_TRUE(row.view->Begin(1, true, true));
    EXPECT_EQ(Device()->LogEntries("SetRenderTarget("),
              (std::vector<std::string>{"SetRenderTarget(0, " + colorName + ") = D3D_OK"}));
    EXPECT_EQ(Device()->LogEntries("SetDepthStencilSurface("),
              (std::vector<std::string>{"SetDepthStencilSurface(" + row.depth + ") = D3D_OK"}));
    EXPECT_EQ(Device()->LogEntries("SetViewport("), (std::vector<std::string>{"SetViewport(0, 0, 64, 32, 0, 1)"}));
    Device()->ClearLog();
    row.view->End(nullptr, false);
    // The device's own depth buffer goes back in place.
    EXPECT_EQ(Device()->LogEntries("SetDepthStencilSurface("),
              (std::vector<std::string>{"SetDepthStencilSurface(" + deviceDepth + ") = D3D_OK"}));
    EXPECT_FALSE(row.view->IsActive());
  }

  // Released here rather than in TearDown, so the statistics can be checked once the own depth
  // surface is gone. Emptying the list prevents a second release.
  for (CDspView* view : views_) view->Release();
  views_.clear();
  EXPECT_EQ(CDspStatistics::Instance->TextureCount, before.TextureCount);
  EXPECT_EQ(CDspStatistics::Instance->TextureBytes, before.TextureBytes);
}

TEST_F(ViewTest, end_unbinds_streams_shaders_and_textures_unless_told_to_keep_them) {
  struct Row {
    uint32_t flags;
    bool reset;
    bool expectCleared;
  };
  // Bindings are cleared only if the caller asks for it and the view lacks the keep flag; the flag
  // overrules the argument in the last row.
  const Row rows[] = {{0, true, true}, {0, false, false}, {DspViewKeepBindings, true, false}};
  for (const Row& row : rows) {
    CDspView* view = Screen(row.flags);
    ASSERT_TRUE(view->Begin(1, true, true));
    Device()->ClearLog();
    view->End(nullptr, row.reset);
    // A full clear covers 4 vertex streams, the index buffer, the pixel shader and 8 texture
    // stages.
    EXPECT_EQ(Device()->LogEntries("SetStreamSource(").size(), row.expectCleared ? 4u : 0u);
    EXPECT_EQ(Device()->LogEntries("SetIndices(null)").size(), row.expectCleared ? 1u : 0u);
    EXPECT_EQ(Device()->LogEntries("SetPixelShader(null)").size(), row.expectCleared ? 1u : 0u);
    EXPECT_EQ(Device()->LogEntries("SetTexture(").size(), row.expectCleared ? 8u : 0u);
    EXPECT_FALSE(view->IsActive());
  }
}

class CountingPostRender final : public CDspPostRender {
 public:
  void CollectPostEffects(std::vector<CDspPostEffect*>& effects) override {
    // Null effects are fine here because RecordingCapture counts the list and does not look at its
    // items.
    effects.push_back(nullptr);
    effects.push_back(nullptr);
  }
  void Render(float width, float height) override {
    sizes.push_back(width);
    sizes.push_back(height);
  }
  std::vector<float> sizes;
};

TEST_F(ViewTest, a_screen_view_ends_with_its_post_effects_then_renders_without_depth) {
  CDspView* view = Screen();
  ASSERT_TRUE(view->Begin(1, true, true));
  CountingPostRender post;
  Device()->ClearLog();
  view->End(&post, true);
  // The holder is made only now, at End, and receives both collected effects in one call. The post
  // render is then given the target size in pixels.
  EXPECT_EQ(RecordingCapture::Log(), (std::vector<std::string>{"make 1280x720", "effects 2"}));
  EXPECT_EQ(post.sizes, (std::vector<float>{1280.0f, 720.0f}));
  const std::string deviceDepth = Name(Main()->GetDepthStencilSurface());
  EXPECT_EQ(Device()->LogEntries("SetDepthStencilSurface("),
            (std::vector<std::string>{"SetDepthStencilSurface(null) = D3D_OK",
                                      "SetDepthStencilSurface(" + deviceDepth + ") = D3D_OK",
                                      "SetDepthStencilSurface(null) = D3D_OK"}));
  // An inactive view ignores End.
  Device()->ClearLog();
  // The first End made the view inactive, so a repeated End must not run the effects or touch any
  // binding again.
  view->End(&post, true);
  EXPECT_TRUE(Device()->Log().empty());
  // The holder follows the target size at every Begin.
  ASSERT_TRUE(view->Begin(1, true, true));
  EXPECT_EQ(RecordingCapture::Log().back(), "resize 1280x720");
}

TEST_F(ViewTest, begin_fails_while_the_device_is_lost) {
  CDspView* view = Screen();
  // The device stays lost for several checks, so Begin cannot recover it on the way.
  Device()->InjectDeviceLoss(3);
  EXPECT_FALSE(view->Begin(1, true, true));
  EXPECT_FALSE(view->IsActive());
  Device()->ClearLog();
  // A failed Begin leaves the view inactive, so callers may still call End without a device call
  // being made.
  view->End(nullptr, true);
  EXPECT_TRUE(Device()->Log().empty());
}

TEST_F(ViewTest, views_survive_device_loss_and_reset) {
  CDspTexture* color = Target(64, 32);
  CDspView* screen = Screen();
  auto* texture = static_cast<CDspViewDX9*>(Keep(Main()->CreateTextureView(color, DspViewOwnDepth, nullptr, 2)));
  const CDspStatistics before = *CDspStatistics::Instance;
  // Copied by value, since the view's own matrix is overwritten below and by the reset.
  const CMatMatrix44 defaultProjection = screen->GetProjection();
  EXPECT_FLOAT_EQ(defaultProjection.m00, 1.0f);
  EXPECT_FLOAT_EQ(defaultProjection.m11, 1280.0f / 720.0f);
  // The default planes are 0.06 and 500: the depth factor is far / (far - near), and m32 is that
  // factor times -near.
  EXPECT_FLOAT_EQ(defaultProjection.m22, 500.0f / (500.0f - 0.06f));
  EXPECT_FLOAT_EQ(defaultProjection.m32, -0.06f * 500.0f / (500.0f - 0.06f));

  CMatMatrix44 other;
  other.SetPerspectiveScale(3.0f, 4.0f, 2.0f, 50.0f);
  // Replaces the default so that the comparison after the reset proves the default was restored
  // and not merely left alone.
  screen->SetProjectionMatrix(kMatIdentityTransform, other);
  // With 0 the device can be reset at once, so EndFrame itself finds the loss and performs the
  // single reset.
  Device()->InjectDeviceLoss(0);
  Main()->EndFrame();
  ASSERT_EQ(Count("Reset("), 1u);
  ASSERT_TRUE(Main()->BeginFrame());
  EXPECT_EQ(Main()->DeviceState, 2);

  // Two creations in total: the original surface and its replacement after the reset.
  EXPECT_EQ(Count("CreateDepthStencilSurface(64, 32,"), 2u);
  ASSERT_NE(texture->GetOwnDepthSurface(), nullptr);
  // The lost depth surface must be taken off the statistics before the new one is added, or each
  // reset would raise the totals.
  EXPECT_EQ(CDspStatistics::Instance->TextureCount, before.TextureCount);
  EXPECT_EQ(CDspStatistics::Instance->TextureBytes, before.TextureBytes);
  // Compared bit by bit, both in the view and in the matrices that feed the shader registers; the
  // two copies must stay in step.
  EXPECT_EQ(std::memcmp(&screen->GetProjection(), &defaultProjection, sizeof defaultProjection), 0);
  EXPECT_EQ(std::memcmp(&screen->GetMatrices().Projection, &defaultProjection, sizeof defaultProjection), 0);

  ASSERT_TRUE(screen->Begin(1, true, true));
  screen->End(nullptr, true);
  Device()->ClearLog();
  ASSERT_TRUE(texture->Begin(1, true, true));
  EXPECT_EQ(Device()->LogEntries("SetDepthStencilSurface("),
            (std::vector<std::string>{"SetDepthStencilSurface(" + Name(texture->GetOwnDepthSurface()) + ") = D3D_OK"}));
  texture->End(nullptr, true);
}

TEST_F(ViewTest, released_views_give_their_table_entries_back) {
  // Not passed to Keep, because the test releases this view itself.
  CDspView* first = Main()->CreateScreenView(0, 1);
  ASSERT_NE(first, nullptr);
  const int32_t index = static_cast<CDspViewDX9*>(first)->GetIndex();
  EXPECT_GE(index, 0);
  first->Release();
  CDspView* second = Keep(Main()->CreateScreenView(0, 1));
  // The freed index is handed out again, so views made and released repeatedly do not use up the
  // table.
  EXPECT_EQ(static_cast<CDspViewDX9*>(second)->GetIndex(), index);
  EXPECT_EQ(second->GetPassMask(), 1u);
}

TEST_F(ViewTest, set_perspective_builds_from_the_target_aspect_and_set_clip_range_keeps_its_angle) {
  CDspView* view = Screen();
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(0, 0, -5), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
  view->SetPerspective(camera, 2.0f);
  const CMatMatrix44& p = view->GetProjection();
  // The angle is multiplied by 0.25, not 0.5: an angle of 2 gives 1 / tan(0.5), about 1.83.
  // Dividing by the aspect 1280 / 720 gives m00, about 1.03.
  const float m11 = 1.0f / std::tan(2.0f * 0.25f);
  EXPECT_FLOAT_EQ(p.m11, m11);
  EXPECT_FLOAT_EQ(p.m00, m11 / (1280.0f / 720.0f));
  EXPECT_FLOAT_EQ(p.m22, 500.0f / (500.0f - 0.01f));
  EXPECT_FLOAT_EQ(p.m23, 1.0f);
  EXPECT_EQ(std::memcmp(&view->GetMatrices().Projection, &p, sizeof p), 0);
  EXPECT_EQ(view->GetMatrices().Camera.position, CMatVector3(0, 0, -5));
  // The frustum follows: its near corners lie 0.01 in front of the eye.
  EXPECT_NEAR(view->GetFrustum().corners[0].z, -5.0f + 0.01f, 1e-4f);

  // p refers to the view's own matrix, which SetClipRange overwrites, so the old factors are saved
  // first.
  const float oldM00 = p.m00;
  const float oldM11 = p.m11;
  view->SetClipRange(1.0f, 100.0f);
  EXPECT_EQ(view->GetNear(), 1.0f);
  EXPECT_EQ(view->GetFar(), 100.0f);
  CMatMatrix44 expected;
  // The horizontal angle is recovered from m00 as 2 * atan(1 / m00) and the aspect as m11 / m00.
  // The comparison is bit by bit, so the expression must be evaluated in the same order as in the
  // view.
  expected.SetPerspectiveFov(2.0f * std::atan(1.0f / oldM00), oldM11 / oldM00, 1.0f, 100.0f);
  EXPECT_EQ(std::memcmp(&view->GetProjection(), &expected, sizeof expected), 0);
  EXPECT_FLOAT_EQ(view->GetProjection().m32, -100.0f / 99.0f);
  // Corners from index 4 on lie on the far plane: 100 in front of an eye at z = -5 is 95.
  EXPECT_NEAR(view->GetFrustum().corners[4].z, -5.0f + 100.0f, 1e-2f);
}

TEST_F(ViewTest, screen_space_puts_the_offset_in_the_camera_and_the_scale_on_the_diagonal) {
  CDspView* view = Screen();
  ASSERT_TRUE(view->Begin(1, true, true));
  // A scaled and moved world transform is left in place on purpose; screen space must replace it
  // with identity in c0 to c2.
  view->SetWorldTransform(CMatTransform({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 1}));
  view->SetScreenSpace(CMatVector3(10, 20, 0), CMatVector3(2, 3, 1));
  // The offset acts as the eye: x becomes 2 * (x - 10), hence -20, and y becomes 3 * (y - 20),
  // hence -60. c6 is (0, 0, 0, 1), so w stays 1 and there is no perspective. c7 holds the offset
  // as the eye position.
  ExpectRegisters(Registers(0, 8), {1, 0, 0, 0,   0, 1, 0, 0, 0, 0, 1, 0, 2,  0,  0, -20,
                                    0, 3, 0, -60, 0, 0, 1, 0, 0, 0, 0, 1, 10, 20, 0, 0});
  EXPECT_EQ(view->GetMatrices().ViewportWidth, 1280.0f);
  view->SetScreenSpaceIdentity();
  ExpectRegisters(Registers(3, 4), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(ViewMatrices, pixels_map_to_camera_directions_and_the_camera_maps_into_object_space) {
  CDspViewMatrices matrices;
  matrices.SetViewportSize(200.0f, 100.0f);
  // One pixel covers 2 / 200 = 0.01 of the clip range -1 to 1 across and 2 / 100 = 0.02 down.
  EXPECT_EQ(matrices.PixelScaleX, 0.01f);
  EXPECT_EQ(matrices.PixelScaleY, 0.02f);
  CMatMatrix44 projection;
  projection.SetPerspectiveScale(2.0f, 4.0f, 1.0f, 10.0f);
  matrices.SetProjection(projection);
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(5, 0, 0), CMatVector3(5, 0, 10), CMatVector3(0, 1, 0));
  matrices.SetPosition(camera);
  // The middle pixel maps to clip (0, 0) and so looks straight along the camera axis.
  EXPECT_EQ(matrices.ScreenToWorldDirection(100.0f, 50.0f), camera.axisZ);
  const CMatVector3 corner = matrices.ScreenToWorldDirection(0.0f, 0.0f);
  // Pixel (0, 0) is clip (-1, 1); dividing by the projection scales gives -1 / 2 = -0.5 and 1 / 4
  // = 0.25. The direction has length above 1, as it is not normalized.
  const CMatVector3 expected = camera.axisX * -0.5f + camera.axisY * 0.25f + camera.axisZ;
  EXPECT_FLOAT_EQ(corner.x, expected.x);
  EXPECT_FLOAT_EQ(corner.y, expected.y);
  EXPECT_FLOAT_EQ(corner.z, expected.z);

  // The view-projection inverse takes clip points back to the world.
  const CMatVector4 clip = TransformVector4ByMatrix4(CMatVector4(6, 1, 4, 1), matrices.ViewProjection);
  const CMatVector4 back = TransformVector4ByMatrix4(clip, matrices.InverseViewProjection);
  // The inverse returns a homogeneous point, so it has to be divided by w before comparing.
  EXPECT_NEAR(back.x / back.w, 6.0f, 1e-4f);
  EXPECT_NEAR(back.z / back.w, 4.0f, 1e-4f);

  matrices.World = CMatTransform({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3});
  const CMatTransform local = matrices.GetCameraInObjectSpace();
  // The object is moved by (1, 2, 3) and not turned, so the camera at (5, 0, 0) lands at (4, -2,
  // -3) and keeps its axes.
  EXPECT_EQ(local.position, CMatVector3(4, -2, -3));
  EXPECT_EQ(local.axisZ, camera.axisZ);
}

TEST_F(ViewTest, creation_answers_null_when_the_view_table_is_full) {
  // These views bypass Keep and are released at the end of the test.
  std::vector<CDspView*> made;
  for (int32_t i = 0; i < CDspMainDX9::kViewCapacity; ++i) {
    CDspView* view = Main()->CreateScreenView(0, 1);
    ASSERT_NE(view, nullptr) << i;
    made.push_back(view);
  }
  // A full table answers null rather than failing hard, so callers have to check the result.
  // Giving one entry back is enough for the next creation to succeed.
  EXPECT_EQ(Main()->CreateScreenView(0, 1), nullptr);
  made.back()->Release();
  made.pop_back();
  CDspView* again = Main()->CreateScreenView(0, 1);
  EXPECT_NE(again, nullptr);
  // A null must not enter the list, as the loop below calls Release on all its entries.
  if (again != nullptr) made.push_back(again);
  for (CDspView* view : made) view->Release();
}

TEST_F(ViewTest, targets_copy_into_textures_and_save_to_image_files) {
  CDspTexture* color = Target(64, 32);
  CDspTexture* copy = Target(64, 32);
  CDspView* view = Keep(Main()->CreateTextureView(color, 0, nullptr, 1));
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(0, 0xFF336699u);
  Device()->ClearLog();
  EXPECT_TRUE(view->CopyTargetTo(copy));
  EXPECT_EQ(Count("StretchRect("), 1u);
  // A null destination is refused with false, with no crash.
  EXPECT_FALSE(view->CopyTargetTo(nullptr));

  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char folder[] = "/tmp/kst_view_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/shot.bmp";
  EXPECT_TRUE(view->SaveTarget(path, 0));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Room for 4 bytes per pixel plus 256 for headers; the vector is then cut to the bytes actually
  // read.
  std::vector<uint8_t> bytes(64 * 32 * 4 + 256);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  // The file goes first, since remove deletes a folder only when it is empty.
  std::remove(path.c_str());
  std::remove(folder);
  // A 54 byte header plus 64 * 32 pixels of 3 bytes is 6198.
  ASSERT_GE(bytes.size(), 54u + 64u * 32u * 3u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // A BMP stores the offset of its pixels little-endian from byte 10; the two low bytes suffice
  // for a file this small. The target was cleared to one colour, so it does not matter which row
  // is stored first.
  const uint32_t offset = bytes[10] | bytes[11] << 8;
  // The first stored pixel in blue, green, red order.
  EXPECT_EQ(bytes[offset], 0x99);
  EXPECT_EQ(bytes[offset + 1], 0x66);
  EXPECT_EQ(bytes[offset + 2], 0x33);
  view->End(nullptr, true);
}

}  // namespace dsp_view_recorder_test
