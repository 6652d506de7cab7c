// GL device resources: locks, copies, multisampling, volumes, automatic
// mip maps, index formats and injected loss.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/d3d9/gl_fixture.h"

namespace gl_resources_test {

using namespace gl_fixture;

using GlResources = GlDeviceTest;

// The caller gets its own reference and must release it; a leftover one would count as a live
// back-buffer reference when the device is reset.
IDirect3DSurface9* BackBuffer(IDirect3DDevice9* device) {
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  return back;
}

// Walks a device through the whole D3D9 loss cycle and then draws, to show that the reset device
// works and that the fixture's shaders and declaration survive.
TEST_F(GlResources, InjectedLossRunsThroughLostNotResetAndReset) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  // With an argument of 1, the very next Present reports the loss.
  ASSERT_TRUE(GlInjectDeviceLoss(device_, 1));
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // The state moves on when it is polled: the first call still says lost, the second says the
  // device may be reset.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS parameters;
  // Both dimensions differ from the 16 x 16 of the fixture, so a back buffer that kept its old
  // size would be noticed.
  parameters.BackBufferWidth = 32;
  parameters.BackBufferHeight = 8;
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  parameters.EnableAutoDepthStencil = true;
  parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
  // The refused Reset must leave the device able to try again. Once the texture is gone, the same
  // parameters succeed.
  EXPECT_EQ(device_->Reset(&parameters), D3DERR_INVALIDCALL) << "a default-pool texture is alive";
  target->Release();
  ASSERT_EQ(device_->Reset(&parameters), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  // The reset device starts from the default state with the new back buffer.
  std::uint32_t cull = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &cull);
  // SetUp switched culling off, so reading the default back shows that Reset really restored the
  // state.
  EXPECT_EQ(cull, static_cast<std::uint32_t>(D3DCULL_CCW));
  // The objects outlive the reset but their bindings do not, so they are set again before drawing.
  // Culling is left at its default, which the clockwise triangles of Quad pass.
  device_->SetVertexDeclaration(decl_);
  device_->SetVertexShader(vs_);
  device_->SetPixelShader(colorPs_);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  ASSERT_EQ(Draw(Quad(0, -1, 1, 1, kRed)), D3D_OK);
  IDirect3DSurface9* back = BackBuffer(device_);
  const auto pixels = ReadTarget(back);
  back->Release();
  ASSERT_EQ(pixels.size(), 32u * 8u);
  // The width of 32 has to be passed here. Column 8 is in the left half of the new target and
  // column 24 in the red right half.
  EXPECT_EQ(At(pixels, 8, 4, 32), kBlack);
  EXPECT_EQ(At(pixels, 24, 4, 32), kRed);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Runs discarding, non-overwriting and plain locks on one dynamic buffer and draws after each, so
// data that stays behind in a lock shows up as the colour of an earlier case.
TEST_F(GlResources, BufferLockModesEachReachTheDraw) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(12 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                        &buffer, nullptr),
            D3D_OK);
  device_->SetStreamSource(0, buffer, 0, sizeof(Vertex));
  // The buffer holds 12 vertices, room for two quads. The discard case fills vertices 0 to 5, the
  // no-overwrite case uses the untouched range 6 to 11 as that flag requires, and the plain lock
  // rewrites the first range.
  struct Case {
    std::uint32_t flags;
    std::uint32_t first;  // vertex written and drawn
    D3DCOLOR color;
  } cases[] = {{D3DLOCK_DISCARD, 0, kRed}, {D3DLOCK_NOOVERWRITE, 6, kGreen}, {0, 0, kBlue}};
  for (const Case& c : cases) {
    const std::vector<Vertex> quad = FullQuad(c.color);
    void* data = nullptr;
    // The offset is in bytes: vertex 6 starts at 6 * 28 = 168.
    ASSERT_EQ(buffer->Lock(c.first * sizeof(Vertex), 6 * sizeof(Vertex), &data, c.flags), D3D_OK);
    std::memcpy(data, quad.data(), 6 * sizeof(Vertex));
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, c.first, 2), D3D_OK);
    EXPECT_EQ(At(ReadBackBuffer(), 8, 8), c.color) << "flags " << c.flags;
  }
  // A read-only lock sees what was written.
  void* data = nullptr;
  // A size of 0 locks the whole buffer. Vertex 0 was last written by the third case, so blue is
  // expected.
  ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  Vertex first;
  std::memcpy(&first, data, sizeof first);
  buffer->Unlock();
  EXPECT_EQ(first.color, kBlue);
  // The buffer is 336 bytes long. This range starts at 332 and would end at 340.
  EXPECT_NE(buffer->Lock(12 * sizeof(Vertex) - 4, 8, &data, 0), D3D_OK) << "past the end";
  // Draws must hold every element whole: from 4 bytes in, the last vertex's
  // texture coordinates start inside the buffer and end 4 bytes past it.
  device_->SetStreamSource(0, buffer, 4, sizeof(Vertex));
  // Three triangles read 9 vertices and end at 4 + 9 * 28 = 256, well inside. Four read 12 and end
  // at 340, past the 336 bytes, so the draw is refused.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3D_OK);
  EXPECT_NE(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 4), D3D_OK);
  device_->SetStreamSource(0, nullptr, 0, 0);
  buffer->Release();
}

// Vertices 0 to 5 are a red quad over the whole target and 6 to 11 a green one over the right
// half, so the picture tells which vertices a draw used.
TEST_F(GlResources, IndexedDrawsUseBaseVertexStartIndexAndBothIndexSizes) {
  std::vector<Vertex> vertices = FullQuad(kRed);
  const std::vector<Vertex> green = Quad(0, -1, 1, 1, kGreen);
  vertices.insert(vertices.end(), green.begin(), green.end());
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)), 0, 0,
                                        D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
  vb->Unlock();
  device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
  for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
    // Bytes per index, used for the buffer size and for stepping through it.
    const std::uint32_t size = format == D3DFMT_INDEX16 ? 2 : 4;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(12 * size, 0, format, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ib->Lock(0, 0, &data, 0);
    for (std::uint32_t i = 0; i < 12; ++i) {
      const std::uint32_t index = i % 6;  // two copies of 0..5
      // Copies the low `size` bytes of the index, which on a little-endian machine is the 16-bit
      // or the full 32-bit value.
      std::memcpy(static_cast<std::uint8_t*>(data) + i * size, &index, size);
    }
    ib->Unlock();
    device_->SetIndices(ib);
    // Without this clear the second format could pass on pixels left by the first.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    // Base vertex 6 is added to indices 0 to 5, which selects vertices 6 to 11. If it were
    // ignored, the red quad would cover column 3 as well. Reading starts at index 6 and takes 6
    // indices, exactly to the end of the buffer.
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 6, 0, 6, 6, 2), D3D_OK);  // the green quad
    const auto pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 3, 8), kBlack) << size;
    EXPECT_EQ(At(pixels, 12, 8), kGreen) << size;
    // Starting at 7, two triangles need indices 7 to 12, but the last one is 11.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 7, 2), D3DERR_INVALIDCALL)
        << "indices past the end of the buffer";
    device_->SetIndices(nullptr);
    ib->Release();
  }
  // The same limit applies without indices: 7 + 6 = 13 vertices are too many for 12, while the
  // next call, 6 + 6 = 12, just fits.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 7, 2), D3DERR_INVALIDCALL) << "vertices past the end";
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3D_OK);
  device_->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
}

// Sends pixels from system memory to a texture and on to the back buffer, checking the allowed
// directions and two refused ones.
TEST_F(GlResources, UpdateSurfaceColorFillAndStretchRectMoveDefaultPoolPixels) {
  IDirect3DSurface9* staging = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(staging->LockRect(&locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Columns 0 and 1 are red, 2 and 3 blue, so a mirrored or shifted copy gives different
      // colours.
      const D3DCOLOR value = x < 2 ? kRed : kBlue;
      std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &value, 4);
    }
  staging->UnlockRect();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device_->ColorFill(level, nullptr, kGreen), D3D_OK);
  // The copy lands in columns 4 to 7, rows 0 to 3: red in 4 and 5, blue in 6 and 7. The rest keeps
  // the green fill, which the checks at (0, 0) and (7, 4) confirm.
  const D3D9Point point{4, 0};
  ASSERT_EQ(device_->UpdateSurface(staging, nullptr, level, &point), D3D_OK);
  auto texels = ReadTarget(level);
  ASSERT_EQ(texels.size(), 64u);
  EXPECT_EQ(At(texels, 0, 0, 8), kGreen);
  EXPECT_EQ(At(texels, 4, 0, 8), kRed);
  EXPECT_EQ(At(texels, 7, 3, 8), kBlue);
  EXPECT_EQ(At(texels, 7, 4, 8), kGreen);
  EXPECT_NE(device_->UpdateSurface(level, nullptr, staging, nullptr), D3D_OK) << "only system memory to default";

  // Stretch the 8 x 8 texture over the whole 16 x 16 back buffer (point).
  IDirect3DSurface9* back = BackBuffer(device_);
  ASSERT_EQ(device_->StretchRect(level, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
  const auto pixels = ReadBackBuffer();
  // One texel becomes 2 x 2 pixels, so pixel (9, 1) shows texel (4, 0) and (15, 7) shows (7, 3).
  // Pixel (15, 8) belongs to texel row 4, just below the copied part. Point filtering keeps the
  // edges sharp enough for exact comparison.
  EXPECT_EQ(At(pixels, 1, 1), kGreen);
  EXPECT_EQ(At(pixels, 9, 1), kRed);
  EXPECT_EQ(At(pixels, 15, 7), kBlue);
  EXPECT_EQ(At(pixels, 15, 8), kGreen);
  EXPECT_NE(device_->StretchRect(back, nullptr, staging, nullptr, D3DTEXF_NONE), D3D_OK) << "system memory";
  back->Release();
  level->Release();
  texture->Release();
  staging->Release();
}

// Draws into a 4-sample target, checks that it can't be read directly, and resolves it into the
// single-sample back buffer.
TEST_F(GlResources, MultisampledTargetsResolveThroughStretchRect) {
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(
      device_->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, false, &target, nullptr),
      D3D_OK);
  IDirect3DSurface9* depth = nullptr;
  // The depth buffer needs the same sample count as the colour target it is used with, so the
  // automatic single-sample one can't serve here.
  ASSERT_EQ(device_->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 0, true, &depth,
                                               nullptr),
            D3D_OK);
  IDirect3DSurface9* back = BackBuffer(device_);
  IDirect3DSurface9* ownDepth = nullptr;
  device_->GetDepthStencilSurface(&ownDepth);
  // Both bindings are replaced before clearing, and both originals return before the resolve so
  // the device doesn't keep drawing into the objects released at the end.
  device_->SetRenderTarget(0, target);
  device_->SetDepthStencilSurface(depth);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  // A diagonal edge: its pixels end up partly covered after the resolve.
  Draw({{-1, 1, 0.5f, 1, kWhite, 0, 0}, {1, 1, 0.5f, 1, kWhite, 0, 0}, {1, -1, 0.5f, 1, kWhite, 0, 0}});
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
            D3D_OK);
  EXPECT_NE(device_->GetRenderTargetData(target, copy), D3D_OK) << "multisampled targets are resolved first";
  copy->Release();
  device_->SetRenderTarget(0, back);
  device_->SetDepthStencilSurface(ownDepth);
  ASSERT_EQ(device_->StretchRect(target, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
  const auto pixels = ReadBackBuffer();
  // The triangle fills the upper right half. Pixel (12, 2) is fully inside, pixel (2, 12) fully
  // outside, and the pixels (i, i) lie on the edge.
  EXPECT_EQ(At(pixels, 12, 2), kWhite);
  EXPECT_EQ(At(pixels, 2, 12), kBlack);
  int partial = 0;
  for (std::uint32_t i = 0; i < kSize; ++i) {
    // The low byte is blue, which is enough for a mix of black and white: 0 or 0xFF means all
    // samples agree, anything between means they were averaged.
    const std::uint32_t v = At(pixels, i, i) & 0xFF;
    partial += v != 0 && v != 0xFF;
  }
  EXPECT_GT(partial, 0) << "edge pixels blend the samples";
  ownDepth->Release();
  back->Release();
  depth->Release();
  target->Release();
}

// Gives each of the four slices its own colour and samples them one at a time through a constant.
TEST_F(GlResources, VolumeTexturesSampleTheirSlices) {
  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(device_->CreateVolumeTexture(2, 2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
  D3DLOCKED_BOX box;
  ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
  const D3DCOLOR slices[4] = {kRed, kGreen, kBlue, kWhite};
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        std::memcpy(static_cast<std::uint8_t*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + x * 4, &slices[z],
                    4);
  volume->UnlockBox(0);
  IDirect3DPixelShader9* ps = PixelShader("uniform sampler3D s0;\nvoid main() { oC0 = texture(s0, c[0].xyz); }\n");
  ASSERT_NE(ps, nullptr);
  device_->SetPixelShader(ps);
  device_->SetTexture(0, volume);
  for (int z = 0; z < 4; ++z) {
    // Aims at the centre of a slice: slice 1 of 4 is at 1.5 / 4 = 0.375. There the neighbouring
    // slices have no weight even with linear filtering.
    const float coordinate[4] = {0.5f, 0.5f, (z + 0.5f) / 4.0f, 0};
    device_->SetPixelShaderConstantF(0, coordinate, 1);
    Draw(FullQuad(kWhite));
    EXPECT_EQ(At(ReadBackBuffer(), 8, 8), slices[z]) << "slice " << z;
  }
  device_->SetTexture(0, nullptr);
  ps->Release();
  volume->Release();
}

// The lower levels are filled by the layer, so the test writes just the top level and samples the
// smallest one.
TEST_F(GlResources, AutomaticMipMapsFollowTheTopLevel) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &texture, nullptr),
            D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 1u) << "only the top level is visible";
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // A checkerboard puts two white and two black texels in each 2 x 2 group, so averaging gives
      // middle grey from level 1 onwards.
      const D3DCOLOR value = (x + y) % 2 ? kWhite : kBlack;
      std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &value, 4);
    }
  texture->UnlockRect(0);
  // Sampling the 1 x 1 level gives the average grey.
  IDirect3DPixelShader9* ps =
      PixelShader("uniform sampler2D s0;\nvoid main() { oC0 = textureLod(s0, vec2(0.5), 3.0); }\n");
  device_->SetPixelShader(ps);
  device_->SetTexture(0, texture);
  // Mip filtering has to be on, or the sampler would stay on level 0. Level 3 is the last one,
  // after 8, 4, 2 and 1.
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  Draw(FullQuad(kWhite));
  const std::uint32_t grey = At(ReadBackBuffer(), 8, 8) & 0xFF;
  // The average of 0 and 255 is 127.5; the tolerance of 2 leaves room for rounding across the
  // three reductions.
  EXPECT_NEAR(static_cast<int>(grey), 128, 2);
  device_->SetTexture(0, nullptr);
  ps->Release();
  texture->Release();
}

// One draw writes different colours to the back buffer and to a second target, which shows that
// both outputs reach their own surface.
TEST_F(GlResources, SeveralTargetsAreWrittenAtOnce) {
  IDirect3DTexture9* second = nullptr;
  ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &second,
                                   nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  second->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device_->SetRenderTarget(1, level), D3D_OK);
  IDirect3DPixelShader9* ps = PixelShader("void main() { oC0 = vec4(1, 0, 0, 1); oC1 = vec4(0, 0, 1, 1); }\n");
  device_->SetPixelShader(ps);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  // This read must come before the draw, which would cover the result of the clear.
  EXPECT_EQ(At(ReadTarget(level), 2, 2), kBlack) << "Clear reaches every target";
  Draw(FullQuad(kWhite));
  EXPECT_EQ(At(ReadBackBuffer(), 2, 2), kRed);
  EXPECT_EQ(At(ReadTarget(level), 2, 2), kBlue);
  EXPECT_NE(device_->SetRenderTarget(0, nullptr), D3D_OK) << "target 0 cannot be empty";
  // Target 1 stays bound until it is cleared here, so this comes before its surface and texture
  // are released.
  device_->SetRenderTarget(1, nullptr);
  ps->Release();
  level->Release();
  second->Release();
}

TEST_F(GlResources, BadShaderTextFailsWithTheCompilerMessage) {
  IDirect3DPixelShader9* shader = nullptr;
  const char text[] = "void main() { oC0 = undefined_name; }";
  // The size includes the closing zero of the array, whereas the second compile below passes the
  // length without it.
  EXPECT_EQ(device_->CreatePixelShader(text, sizeof text, &shader), D3DERR_INVALIDCALL);
  EXPECT_EQ(shader, nullptr);
  // Looking for the identifier shows that the text comes from the compiler and is about this
  // shader, not a general message.
  EXPECT_NE(std::string(GlLastShaderError(device_)).find("undefined_name"), std::string::npos)
      << GlLastShaderError(device_);
  // A text carrying its own #version still compiles.
  const char versioned[] = "#version 450 core\nvoid main() { oC0 = vec4(1); }\n";
  EXPECT_EQ(device_->CreatePixelShader(versioned, sizeof versioned - 1, &shader), D3D_OK) << GlLastShaderError(device_);
  if (shader != nullptr) shader->Release();
}

// Uses no fixture because the device has to go before its texture, the reverse of the order in
// TearDown.
TEST(GlDeviceLifetime, ResourcesMayOutliveTheirDevice) {
  IDirect3D9* d3d = GlDirect3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS parameters;
  parameters.BackBufferWidth = parameters.BackBufferHeight = 8;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // A count of 0 shows that the living texture adds nothing to the public reference count of the
  // device.
  EXPECT_EQ(device->Release(), 0u);
  IDirect3DSurface9* level = nullptr;
  // Calls that lead back to the device fail once it is gone, rather than handing out a surface or
  // a dead pointer.
  EXPECT_NE(texture->GetSurfaceLevel(0, &level), D3D_OK);
  IDirect3DDevice9* owner = nullptr;
  EXPECT_NE(texture->GetDevice(&owner), D3D_OK);
  D3DLOCKED_RECT locked;
  // Locking a managed texture still works, since its data can be reached without a device.
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  texture->UnlockRect(0);
  EXPECT_EQ(texture->Release(), 0u);
  d3d->Release();
}

TEST_F(GlResources, CubeFacesAndLockableTargetsAreRenderedAndRead) {
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(
      device_->CreateCubeTexture(kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr),
      D3D_OK);
  IDirect3DSurface9* faces[2] = {};
  cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &faces[0]);
  cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &faces[1]);
  const D3DCOLOR colours[2] = {kRed, kBlue};
  for (int i = 0; i < 2; ++i) {
    // Both faces are drawn before either is read back, so a draw that went to the wrong face would
    // overwrite or miss the expected colour.
    ASSERT_EQ(device_->SetRenderTarget(0, faces[i]), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    // Covers the upper half, rows 0 to 7. Row 2 must then be coloured and row 12 still black,
    // which also catches a vertically flipped read-back.
    Draw(Quad(-1, 0, 1, 1, colours[i]));
  }
  for (int i = 0; i < 2; ++i) {
    const auto texels = ReadTarget(faces[i]);
    EXPECT_EQ(At(texels, 4, 2), colours[i]) << "face " << i;
    EXPECT_EQ(At(texels, 4, 12), kBlack) << "face " << i;
  }
  IDirect3DSurface9* lockable = nullptr;
  ASSERT_EQ(
      device_->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, &lockable, nullptr),
      D3D_OK);
  device_->SetRenderTarget(0, lockable);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(lockable->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::uint32_t value = 0;
  // Reads the pixel at x = 2, y = 3: three rows down and 2 * 4 = 8 bytes in.
  std::memcpy(&value, static_cast<std::uint8_t*>(locked.pBits) + 3 * locked.Pitch + 8, 4);
  lockable->UnlockRect();
  EXPECT_EQ(value, kGreen);
  EXPECT_NE(faces[0]->LockRect(&locked, nullptr, 0), D3D_OK) << "targets of textures cannot be locked";
  IDirect3DSurface9* back = BackBuffer(device_);
  // The back buffer returns as target 0 before the surface bound there is released.
  device_->SetRenderTarget(0, back);
  back->Release();
  lockable->Release();
  faces[0]->Release();
  faces[1]->Release();
  cube->Release();
}

// Alternates calls between two living devices, then destroys one. A call that ran in the context
// of the other device would change the wrong back buffer or fail.
TEST_F(GlResources, TwoDevicesKeepTheirOwnContexts) {
  IDirect3D9* d3d = GlDirect3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS parameters;
  parameters.BackBufferWidth = parameters.BackBufferHeight = 4;
  IDirect3DDevice9* other = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &other), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // The order matters: the blue clear of the other device sits between the red clear and the draw.
  // Red at column 3 shows that it stayed away from this back buffer, and green at column 12 that
  // the draw came back to it.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
  other->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  Draw(Quad(0, -1, 1, 1, kGreen));
  const auto pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 3, 8), kRed);
  EXPECT_EQ(At(pixels, 12, 8), kGreen);
  // Destroying the second device must leave the first usable. The lock, the unlock and the last
  // read-back all run after this point to prove it.
  other->Release();
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  texture->Release();
  EXPECT_EQ(At(ReadBackBuffer(), 3, 8), kRed);
  d3d->Release();
}

}  // namespace gl_resources_test
