// The display on the headless GL device: a cleared frame with one indexed
// triangle, read back through the device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code_shared/display/buffer.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/vertices.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/back_buffer_readback.h"

namespace {

// The locations must agree with the vertex declaration made for the coloured vertex format:
// position at 0 and colour at 4. The position is already in clip space and passes through
// unchanged.
const char kVertexShader[] =
    "layout(location = 0) in vec3 inPosition;\n"
    "layout(location = 4) in vec4 inColor;\n"
    "layout(location = 0) out vec4 vColor;\n"
    "void main() { gl_Position = vec4(inPosition, 1.0); vColor = inColor; }\n";

// oC0 is not declared in this text, so the GL device has to provide it as the colour output.
const char kPixelShader[] =
    "layout(location = 0) in vec4 vColor;\n"
    "void main() { oC0 = vColor; }\n";

// Must match the layout of the vertices it is copied into: 12 bytes of position, 4 of colour and 8
// of texture coordinates, 24 in all. The shader does not read u and v, but they keep the stride
// right.
struct ColoredVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(ColoredVertex) == 24);

class GlFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory goes in before the main object is created, and comes out again after that object
    // is destroyed, so that later tests do not inherit it.
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  }
  void TearDown() override {
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }

  std::vector<uint32_t> ReadBackBuffer(IDirect3DDevice9* device) { return ReadDeviceBackBuffer(device); }
};

TEST_F(GlFrame, a_cleared_frame_shows_an_indexed_triangle_through_the_display) {
  auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
  CDspDisplaySettings settings;
  settings.width = 32;
  settings.height = 32;
  ASSERT_TRUE(main->CreateDevice(settings)) << "the GL adapter offers no X8R8G8B8 mode or no device";
  ASSERT_TRUE(main->BeginFrame());
  IDirect3DDevice9* device = main->GetDeviceObject();
  // Blue differs from the red triangle in two channels, so covered and uncovered pixels cannot be
  // confused.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);

  int32_t vs = -1, ps = -1, declaration = -1;
  // The size leaves out the string's terminating zero.
  ASSERT_TRUE(main->CreateVertexShader(kVertexShader, sizeof kVertexShader - 1, vs));
  ASSERT_TRUE(main->CreatePixelShader(kPixelShader, sizeof kPixelShader - 1, ps));
  CDspStdColoredVertices vertices(3, 0);
  void* data = nullptr;
  ASSERT_TRUE(vertices.LockAll(data));
  // The lower-left half of the target, in clip space (y up).
  const ColoredVertex corners[3] = {
      {-1, -1, 0.5f, 0xFFFF0000u, 0, 0}, {-1, 1, 0.5f, 0xFFFF0000u, 0, 0}, {1, -1, 0.5f, 0xFFFF0000u, 0, 0}};
  std::memcpy(data, corners, sizeof corners);
  vertices.Unlock();
  CDspStdIndices indices(3, 0);
  ASSERT_TRUE(indices.LockAll(data));
  const uint16_t order[3] = {0, 1, 2};
  std::memcpy(data, order, sizeof order);
  indices.Unlock();

  ASSERT_TRUE(main->GetVertexDeclaration(vertices.GetFormat(), declaration));
  main->SetVertexDeclaration(declaration);
  CDspVertexStateCache::Instance->SetVertexShader(vs);
  CDspRenderStateCache::Instance->SetPixelShader(ps);
  CDspRenderStateCache::Instance->SetCullMode(0);
  CDspRenderStateCache::Instance->SetDepthMode(2);
  CDspRenderStateCache::Instance->SetBlendAndAlphaTest(0, 0, 0.0f);
  ASSERT_TRUE(CDspBuffer::GetInstance()->SetVertexStream(static_cast<uint32_t>(vertices.GetBufferHandle()), 0, 0, 0));
  ASSERT_TRUE(CDspBuffer::GetInstance()->SetIndexBuffer(static_cast<uint32_t>(indices.GetBufferHandle())));
  main->DrawIndexed(3, 1, 0, 0, 0, DspTriangleList);

  // Read while the frame is still open, before EndFrame presents the back buffer.
  const std::vector<uint32_t> pixels = ReadBackBuffer(device);
  ASSERT_EQ(pixels.size(), 32u * 32u);
  // Row 0 is the top: the triangle covers the lower left, the clear colour
  // stays at the upper right.
  EXPECT_EQ(pixels[29 * 32 + 2] & 0x00FFFFFFu, 0x00FF0000u);
  // The alpha byte is masked off, so only the colour counts.
  EXPECT_EQ(pixels[2 * 32 + 29] & 0x00FFFFFFu, 0x000000FFu);
  int red = 0;
  for (uint32_t p : pixels) red += (p & 0x00FFFFFFu) == 0x00FF0000u;
  // Half the target, give or take the diagonal.
  EXPECT_GE(red, 32 * 31 / 2);
  // The bounds are 496 and 528: half of the 1024 pixels, less or plus half of the 32 on the
  // diagonal.
  EXPECT_LE(red, 32 * 33 / 2);
  EXPECT_TRUE(main->EndFrame());
  EXPECT_EQ(main->DeviceState, 0);
}

}  // namespace
