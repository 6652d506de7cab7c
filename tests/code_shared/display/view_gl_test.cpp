// Views on the headless GL device: a screen view clears and presents, and a
// texture view renders a picture that a screen view then samples, directly
// and through the capture taken when the alpha pass ends.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/display/buffer.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/screen_quad.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/back_buffer_readback.h"

namespace dsp_view_gl_test {

// Both vertex shaders place vertices through the view's registers: world
// rows c0-c2, then the view-projection columns c3-c6.
const char kColorVertexShader[] =
    "layout(location = 0) in vec3 inPosition;\n"
    "layout(location = 4) in vec4 inColor;\n"
    "layout(location = 0) out vec4 vColor;\n"
    "void main() {\n"
    "  vec4 p = vec4(inPosition, 1.0);\n"
    "  vec4 w = vec4(dot(c[0], p), dot(c[1], p), dot(c[2], p), 1.0);\n"
    "  gl_Position = vec4(dot(c[3], w), dot(c[4], w), dot(c[5], w), dot(c[6], w));\n"
    "  vColor = inColor;\n"
    "}\n";

// Neither oC0 nor the c[] array of the vertex shaders is declared in these sources; they have to
// be supplied when the shader is created.
const char kColorPixelShader[] =
    "layout(location = 0) in vec4 vColor;\n"
    "void main() { oC0 = vColor; }\n";

// The same placement as the colour shader, but with a texture coordinate at location 6. The
// locations must agree with the vertex declaration in use.
const char kQuadVertexShader[] =
    "layout(location = 0) in vec3 inPosition;\n"
    "layout(location = 6) in vec2 inUv;\n"
    "layout(location = 0) out vec2 vUv;\n"
    "void main() {\n"
    "  vec4 p = vec4(inPosition, 1.0);\n"
    "  vec4 w = vec4(dot(c[0], p), dot(c[1], p), dot(c[2], p), 1.0);\n"
    "  gl_Position = vec4(dot(c[3], w), dot(c[4], w), dot(c[5], w), dot(c[6], w));\n"
    "  vUv = inUv;\n"
    "}\n";

// Binding 0 is the stage that the test fills with SetTexture(0, source).
const char kQuadPixelShader[] =
    "layout(location = 0) in vec2 vUv;\n"
    "layout(binding = 0) uniform sampler2D s0;\n"
    "void main() { oC0 = texture(s0, vUv); }\n";

// Copied byte for byte into a CDspStdColoredVertices buffer, so the field order and the size of 24
// bytes must match that vertex format.
struct ColoredVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};

// The alpha byte is zero because ReadBackBuffer masks it off.
constexpr uint32_t kRed = 0x00FF0000u;
constexpr uint32_t kGreen = 0x0000FF00u;
constexpr uint32_t kBlue = 0x000000FFu;

class ViewGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory has to be in place before the main object creates its device, otherwise the
    // tests would not run on GL.
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
    CDspDisplaySettings settings;
    settings.width = 32;
    settings.height = 32;
    ASSERT_TRUE(Main()->CreateDevice(settings)) << "the GL adapter offers no X8R8G8B8 mode or no device";
  }
  void TearDown() override {
    // Views go first because they refer to the textures, and both go before the main object they
    // were created through. The factory is cleared last so that later tests do not inherit it.
    for (CDspView* view : views_) view->Release();
    views_.clear();
    textures_.clear();
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }

  static CDspMainDX9* Main() { return static_cast<CDspMainDX9*>(CDspMain::Instance); }
  // Null passes through unrecorded, so a failed creation can still be checked by the test without
  // upsetting TearDown.
  CDspView* Keep(CDspView* view) {
    if (view != nullptr) views_.push_back(view);
    return view;
  }

  static std::vector<uint32_t> ReadBackBuffer() {
    std::vector<uint32_t> pixels = ReadDeviceBackBuffer(Main()->GetDeviceObject());
    // The back buffer is X8R8G8B8, whose top byte has no defined value, so it is cleared before
    // comparing.
    for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFFu;
    return pixels;
  }

  std::vector<CDspView*> views_;
  std::vector<std::unique_ptr<CDspTexture>> textures_;
};

TEST_F(ViewGl, a_screen_view_clears_and_presents) {
  CDspView* view = Keep(Main()->CreateScreenView(0, 1));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Main()->BeginFrame());
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF204080u);
  // Read before EndFrame presents the picture, while the view's target is still bound.
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  ASSERT_EQ(pixels.size(), 32u * 32u);
  for (uint32_t p : pixels) ASSERT_EQ(p, 0x00204080u);
  view->End(nullptr, true);
  EXPECT_FALSE(view->IsActive());
  EXPECT_TRUE(Main()->EndFrame());
}

TEST_F(ViewGl, a_texture_view_renders_a_picture_that_a_screen_view_samples_back) {
  textures_.push_back(std::make_unique<CDspRendertargetTexture>(16, 16, 0, false, false));
  CDspTexture* target = textures_.back().get();
  ASSERT_GE(target->GetHandle(), 0);
  CDspView* textureView = Keep(Main()->CreateTextureView(target, DspViewOwnDepth, nullptr, 1));
  CDspView* screen = Keep(Main()->CreateScreenView(0, 1));
  ASSERT_NE(textureView, nullptr);
  ASSERT_NE(screen, nullptr);

  int32_t colorVs = -1, colorPs = -1, quadVs = -1, quadPs = -1, declaration = -1;
  // The length leaves out the terminating zero that sizeof counts.
  ASSERT_TRUE(Main()->CreateVertexShader(kColorVertexShader, sizeof kColorVertexShader - 1, colorVs));
  ASSERT_TRUE(Main()->CreatePixelShader(kColorPixelShader, sizeof kColorPixelShader - 1, colorPs));
  ASSERT_TRUE(Main()->CreateVertexShader(kQuadVertexShader, sizeof kQuadVertexShader - 1, quadVs));
  ASSERT_TRUE(Main()->CreatePixelShader(kQuadPixelShader, sizeof kQuadPixelShader - 1, quadPs));
  CDspStdColoredVertices triangle(3, 0);
  void* data = nullptr;
  ASSERT_TRUE(triangle.LockAll(data));
  // The lower-left half of the target in clip space (y up).
  const ColoredVertex corners[3] = {
      {-1, -1, 0.5f, 0xFFFF0000u, 0, 0}, {-1, 1, 0.5f, 0xFFFF0000u, 0, 0}, {1, -1, 0.5f, 0xFFFF0000u, 0, 0}};
  // Three corners of 24 bytes, 72 in all.
  std::memcpy(data, corners, sizeof corners);
  triangle.Unlock();
  ASSERT_TRUE(Main()->GetVertexDeclaration(triangle.GetFormat(), declaration));
  CDspScreenQuad quad;
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  CDspVertexStateCache* vertexStates = CDspVertexStateCache::Instance;

  ASSERT_TRUE(Main()->BeginFrame());
  ASSERT_TRUE(textureView->Begin(1, true, true));
  textureView->Clear(3, 0xFF00FF00u);
  // World and view-projection become identity, so the corners, already given in clip space, pass
  // through the shader unchanged.
  textureView->SetScreenSpaceIdentity();
  textureView->SetVertexDeclaration(declaration);
  // Shaders, stream and states are set after Begin, because Begin applies pass states of its own.
  ASSERT_TRUE(textureView->SetVertexStream(0, static_cast<uint32_t>(triangle.GetBufferHandle()), 0, 0));
  vertexStates->SetVertexShader(colorVs);
  states->SetPixelShader(colorPs);
  states->SetCullMode(0);
  textureView->Draw(1, 0, DspTriangleList);
  // Ending the alpha pass keeps a copy of the picture in the capture holder.
  textureView->SetPass(5, false);
  // Turning the alpha pass off is not enough: the copy is taken when the view moves from kind 5 to
  // another kind, even if that one is turned off as well.
  textureView->SetPass(1, false);
  // The view must end before its target is sampled below, as a texture must not be read while it
  // is being drawn to.
  textureView->End(nullptr, true);
  CDspTexture* capture = textureView->GetCaptureTexture();
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->GetInfo().width, 16u);

  // Both rounds draw the same picture from different sources, so target and capture must give
  // equal results.
  for (CDspTexture* source : {target, capture}) {
    SCOPED_TRACE(source == target ? "the target itself" : "the capture");
    ASSERT_TRUE(screen->Begin(7, true, true));
    // Blue occurs nowhere in the source picture, so a blue pixel means the quad did not cover it.
    screen->Clear(3, 0xFF0000FFu);
    screen->SetScreenSpaceIdentity();
    // End with reset unbinds shaders and textures, so the second round has to set them again.
    vertexStates->SetVertexShader(quadVs);
    states->SetPixelShader(quadPs);
    states->SetCullMode(0);
    states->SetDepthMode(6);
    states->SetFilter(0, 1);
    states->SetAddressMode(0, 1);
    states->SetTexture(0, source);
    quad.Draw(true);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // Row 29, column 2 lies near the lower left, inside the red triangle. Row 2, column 29 lies
    // near the upper right, where only the green clear is seen.
    EXPECT_EQ(pixels[29 * 32 + 2], kRed);
    EXPECT_EQ(pixels[2 * 32 + 29], kGreen);
    // The centre lies on the triangle's slanted edge and may be red, green or a mix, so the check
    // rules out just the blue background.
    EXPECT_NE(pixels[16 * 32 + 16], kBlue);
    screen->End(nullptr, true);
  }
  EXPECT_TRUE(Main()->EndFrame());
}

}  // namespace dsp_view_gl_test
