/*
 * Gives D3D9 tests a ready device and a way to see what it drew. SetUp creates the interface, the
 * device and three shaders, binds a pass-through vertex shader and the colour pixel shader, then
 * clears the 16 x 16 back buffer to black. A test then calls Draw with clip-space vertices and
 * compares pixels from ReadBackBuffer or ReadTarget, which copy a target into system memory before
 * locking it. The objects are shared through protected members that TearDown releases, so a test
 * releases just what it creates itself.
 */
#pragma once
// A headless GL device with a 16 x 16 back buffer, simple shaders and a
// read-back through the layer's own paths (GetRenderTargetData + lock).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_direct3d.h"

namespace gl_fixture {

// The 28-byte layout is repeated in the vertex declaration in SetUp: position at 0, colour at 16,
// texture coordinates at 20. Reordering or adding fields means changing those offsets too, since
// sizeof(Vertex) is also the stream stride.
struct Vertex {
  float x, y, z, w;
  D3DCOLOR color;
  float u, v;
};

constexpr D3DCOLOR kBlack = 0xFF000000u;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;

// Locations 0, 4 and 6 are where the declaration's POSITION, COLOR and TEXCOORD elements must
// arrive. Positions go through unchanged, so tests give coordinates directly in clip space.
inline const char* const kVertexShader =
    "layout(location = 0) in vec4 inPosition;\n"
    "layout(location = 4) in vec4 inColor;\n"
    "layout(location = 6) in vec2 inUv;\n"
    "layout(location = 0) out vec4 vColor;\n"
    "layout(location = 1) out vec2 vUv;\n"
    "void main() { gl_Position = inPosition; vColor = inColor; vUv = inUv; }\n";

// oC0 is not declared in this text, so it has to come from what the layer puts around the shader.
inline const char* const kColorShader =
    "layout(location = 0) in vec4 vColor;\n"
    "void main() { oC0 = vColor; }\n";

inline const char* const kTextureShader =
    "layout(location = 1) in vec2 vUv;\n"
    "uniform sampler2D s0;\n"
    "void main() { oC0 = texture(s0, vUv); }\n";

// Clearing the pointer makes a second call harmless and lets TearDown run after a SetUp that
// stopped halfway.
template <class T>
void SafeRelease(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

class GlDeviceTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSize = 16;

  void SetUp() override {
    d3d_ = GlDirect3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = kSize;
    parameters.BackBufferHeight = kSize;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.EnableAutoDepthStencil = true;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(
        d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device_),
        D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl_), D3D_OK);
    vs_ = VertexShader(kVertexShader);
    colorPs_ = PixelShader(kColorShader);
    texturePs_ = PixelShader(kTextureShader);
    // The helpers below report a compile error with EXPECT, which doesn't stop the test. These
    // asserts end SetUp before a null shader is bound.
    ASSERT_NE(vs_, nullptr);
    ASSERT_NE(colorPs_, nullptr);
    ASSERT_NE(texturePs_, nullptr);
    device_->SetVertexDeclaration(decl_);
    device_->SetVertexShader(vs_);
    device_->SetPixelShader(colorPs_);
    // With culling off, a test may list its triangle corners in either winding.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Depth tests are switched on by the tests that need them.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlack, 1.0f, 0);
  }

  // Objects made by the device go first, then the device, then the interface that created it.
  void TearDown() override {
    SafeRelease(buffer_);
    SafeRelease(decl_);
    SafeRelease(vs_);
    SafeRelease(colorPs_);
    SafeRelease(texturePs_);
    SafeRelease(device_);
    SafeRelease(d3d_);
  }

  // Returns null after a failed compile and records the compiler's message. The caller owns the
  // returned shader.
  IDirect3DVertexShader9* VertexShader(const std::string& text) {
    IDirect3DVertexShader9* shader = nullptr;
    const HRESULT hr = device_->CreateVertexShader(text.c_str(), static_cast<std::uint32_t>(text.size()), &shader);
    EXPECT_EQ(hr, D3D_OK) << GlLastShaderError(device_);
    return shader;
  }

  IDirect3DPixelShader9* PixelShader(const std::string& text) {
    IDirect3DPixelShader9* shader = nullptr;
    const HRESULT hr = device_->CreatePixelShader(text.c_str(), static_cast<std::uint32_t>(text.size()), &shader);
    EXPECT_EQ(hr, D3D_OK) << GlLastShaderError(device_);
    return shader;
  }

  // Draws a triangle list from `vertices` (clip-space positions).
  HRESULT Draw(const std::vector<Vertex>& vertices) {
    // The buffer of the previous draw is replaced, so buffer_ holds one buffer at a time and the
    // last one is left for TearDown.
    SafeRelease(buffer_);
    const std::uint32_t bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
    if (device_->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer_, nullptr) != D3D_OK)
      return E_FAIL;
    void* data = nullptr;
    buffer_->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    buffer_->Unlock();
    device_->SetStreamSource(0, buffer_, 0, sizeof(Vertex));
    // Vertices beyond a multiple of three are dropped by the division: 7 vertices draw 2
    // triangles.
    return device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(vertices.size() / 3));
  }

  // Two triangles covering the rectangle (clip space, y up), colour and z.
  static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
    // The v coordinate is 0 at y1, the upper edge, so texture row 0 lands on the top row of the
    // target. Both triangles run clockwise, which keeps them visible under the default
    // counter-clockwise culling as well.
    return {{x0, y1, z, 1, color, 0, 0}, {x1, y1, z, 1, color, 1, 0}, {x0, y0, z, 1, color, 0, 1},
            {x1, y1, z, 1, color, 1, 0}, {x1, y0, z, 1, color, 1, 1}, {x0, y0, z, 1, color, 0, 1}};
  }
  static std::vector<Vertex> FullQuad(D3DCOLOR color, float z = 0.5f) { return Quad(-1, -1, 1, 1, color, z); }

  // Pixels of a 32-bit render target, row 0 first, read back through a
  // system-memory surface.
  std::vector<std::uint32_t> ReadTarget(IDirect3DSurface9* target) {
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    std::vector<std::uint32_t> pixels;
    IDirect3DSurface9* copy = nullptr;
    // The copy must match the target in size and format for GetRenderTargetData. If it can't be
    // created, the result is an empty vector.
    if (device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr) !=
        D3D_OK)
      return pixels;
    EXPECT_EQ(device_->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      for (std::uint32_t y = 0; y < desc.Height; ++y) {
        // Rows are stepped by Pitch because it may be larger than Width * 4.
        const auto* row = reinterpret_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
        for (std::uint32_t x = 0; x < desc.Width; ++x) {
          std::uint32_t value;
          std::memcpy(&value, row + x * 4, 4);
          pixels.push_back(value);
        }
      }
      copy->UnlockRect();
    }
    copy->Release();
    return pixels;
  }

  std::vector<std::uint32_t> ReadBackBuffer() {
    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    std::vector<std::uint32_t> pixels = ReadTarget(back);
    back->Release();
    return pixels;
  }

  // Pixel (12, 8) of the back buffer is element 8 * 16 + 12 = 140. Targets of another width must
  // pass it, or the wrong row is read. An index past the end throws, so an empty read-back fails
  // the test.
  static std::uint32_t At(const std::vector<std::uint32_t>& pixels, std::uint32_t x, std::uint32_t y,
                          std::uint32_t width = kSize) {
    return pixels.at(y * width + x);
  }

  // Number of pixels equal to `value`.
  static int Count(const std::vector<std::uint32_t>& pixels, std::uint32_t value) {
    int n = 0;
    for (std::uint32_t p : pixels) n += p == value;
    return n;
  }

  // Each pointer below holds one reference owned by the fixture.
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DVertexDeclaration9* decl_ = nullptr;
  IDirect3DVertexShader9* vs_ = nullptr;
  IDirect3DPixelShader9* colorPs_ = nullptr;
  IDirect3DPixelShader9* texturePs_ = nullptr;
  IDirect3DVertexBuffer9* buffer_ = nullptr;
};

}  // namespace gl_fixture
