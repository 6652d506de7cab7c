// Pixel tests of the GL device: each Direct3D convention the layer keeps.

#include <gtest/gtest.h>

#include "tests/platform/d3d9/gl_fixture.h"

namespace gl_conventions_test {

using namespace gl_fixture;

using GlConventions = GlDeviceTest;

// Draws small shapes on the GL device and reads pixels back to confirm that they land where
// Direct3D would put them, with the values it would give. The usual path is to clear, set render
// states, draw a quad or triangle, read the target and compare single pixels or a count of one
// colour. States stay set between the draws of a test, so the loops clear again and set what each
// case changes. The checks cover orientation, depth, stencil, blending, clipping, sampling and
// shader constants.
TEST_F(GlConventions, ClearFillsTheTargetAndReadsBackThroughTheLayer) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0), D3D_OK);
  const auto pixels = ReadBackBuffer();
  ASSERT_EQ(pixels.size(), kSize * kSize);
  EXPECT_EQ(Count(pixels, 0xFF123456u), static_cast<int>(kSize * kSize));
}

TEST_F(GlConventions, RowZeroIsTheTopAndClockwiseTrianglesAreFront) {
  // A triangle in the upper half (clip y > 0), clockwise as seen on screen.
  const std::vector<Vertex> clockwise = {
      {-1, 1, 0.5f, 1, kRed, 0, 0}, {1, 1, 0.5f, 1, kRed, 0, 0}, {-1, 0, 0.5f, 1, kRed, 0, 0}};
  // Swapping the last two corners reverses the winding and leaves the covered area unchanged.
  const std::vector<Vertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    const char* name;
    std::uint32_t cull;
    const std::vector<Vertex>* triangle;
    bool visible;
  } cases[] = {
      {"CCW culling keeps a clockwise triangle", D3DCULL_CCW, &clockwise, true},
      {"CW culling drops a clockwise triangle", D3DCULL_CW, &clockwise, false},
      {"CW culling keeps a counter-clockwise triangle", D3DCULL_CW, &counterClockwise, true},
      {"CCW culling drops a counter-clockwise triangle", D3DCULL_CCW, &counterClockwise, false},
      {"no culling keeps both", D3DCULL_NONE, &counterClockwise, true},
  };
  for (const Case& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    ASSERT_EQ(Draw(*c.triangle), D3D_OK);
    const auto pixels = ReadBackBuffer();
    // Pixel (1,1) lies inside the triangle near its top-left corner. A picture turned upside down
    // would light row kSize - 2 instead, which the next check catches.
    EXPECT_EQ(At(pixels, 1, 1), c.visible ? kRed : kBlack) << c.name;
    EXPECT_EQ(At(pixels, 1, kSize - 2), kBlack) << c.name << ": the bottom rows stay empty";
  }
}

TEST_F(GlConventions, DepthRunsFromZeroToOneAndEachCompareFunctionHolds) {
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  // Depth cleared to 0.5; a quad at z drawn with each function.
  struct Case {
    std::uint32_t func;
    float z;
    bool passes;
  } cases[] = {
      {D3DCMP_LESS, 0.25f, true},    {D3DCMP_LESS, 0.75f, false},    {D3DCMP_LESSEQUAL, 0.5f, true},
      {D3DCMP_GREATER, 0.75f, true}, {D3DCMP_GREATER, 0.25f, false}, {D3DCMP_GREATEREQUAL, 0.5f, true},
      {D3DCMP_EQUAL, 0.5f, true},    {D3DCMP_EQUAL, 0.25f, false},   {D3DCMP_ALWAYS, 0.9f, true},
      {D3DCMP_NEVER, 0.1f, false},   {D3DCMP_NOTEQUAL, 0.25f, true},
  };
  for (const Case& c : cases) {
    // Depth is cleared again for each case because a quad that passes may overwrite the 0.5 the
    // next case compares against.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 0.5f, 0);
    device_->SetRenderState(D3DRS_ZFUNC, c.func);
    ASSERT_EQ(Draw(FullQuad(kGreen, c.z)), D3D_OK);
    // The cases at exactly 0.5 also need the cleared and the drawn depth to convert to the same
    // stored value; otherwise EQUAL would fail.
    EXPECT_EQ(At(ReadBackBuffer(), 8, 8), c.passes ? kGreen : kBlack) << "func " << c.func << " z " << c.z;
  }
  // Depth below 0 is outside Direct3D's clip volume (GL's would keep it).
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  // With the compare function at ALWAYS the depth test cannot reject the quad, so only clipping
  // keeps the pixel black.
  ASSERT_EQ(Draw(FullQuad(kGreen, -0.25f)), D3D_OK);
  EXPECT_EQ(At(ReadBackBuffer(), 8, 8), kBlack);
}

TEST_F(GlConventions, DepthBiasIsCountedInDepthUnits) {
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  // Each quad lies exactly at the cleared depth, where LESS fails. A bias of -0.001 moves it to
  // 0.499, which passes, while a positive bias moves it further away.
  const struct {
    float bias;
    bool passes;
  } cases[] = {{0.0f, false}, {-0.001f, true}, {0.001f, false}};
  for (const auto& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 0.5f, 0);
    // Render states are 32-bit integers, so the float is passed by its bit pattern. A numeric
    // conversion would turn -0.001 into 0.
    device_->SetRenderState(D3DRS_DEPTHBIAS, D3DFloatBits(c.bias));
    Draw(FullQuad(kGreen, 0.5f));
    EXPECT_EQ(At(ReadBackBuffer(), 8, 8), c.passes ? kGreen : kBlack) << "bias " << c.bias;
  }
  // A bias smaller than the step between the quads leaves their order alone.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 0.5f, 0);
  device_->SetRenderState(D3DRS_DEPTHBIAS, D3DFloatBits(-0.001f));
  // The biased depth is 0.509, still behind 0.5. A bias scaled far too large would pull the quad
  // in front and turn the pixel green.
  Draw(FullQuad(kGreen, 0.51f));
  EXPECT_EQ(At(ReadBackBuffer(), 8, 8), kBlack);
}

TEST_F(GlConventions, ZWriteDisabledLeavesTheDepthBuffer) {
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  // The red quad is drawn at 0.25 but must leave the cleared 1.0 in place. Had it stored 0.25, the
  // green quad at 0.5 would fail LESS and the pixel would stay red.
  Draw(FullQuad(kRed, 0.25f));
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  Draw(FullQuad(kGreen, 0.5f));  // passes only when the first quad wrote no depth
  EXPECT_EQ(At(ReadBackBuffer(), 8, 8), kGreen);
}

TEST_F(GlConventions, StencilIncrementsAndDecrementsWrapAndSaturate) {
  struct Case {
    std::uint32_t clearValue;
    std::uint32_t op;
    // INVERT flips all eight bits, so 128 becomes 127. REPLACE stores the reference value 7 set in
    // the loop.
    std::uint32_t expected;
  } cases[] = {
      {128, D3DSTENCILOP_INCR, 129}, {128, D3DSTENCILOP_DECR, 127},    {255, D3DSTENCILOP_INCR, 0},
      {0, D3DSTENCILOP_DECR, 255},   {255, D3DSTENCILOP_INCRSAT, 255}, {0, D3DSTENCILOP_DECRSAT, 0},
      {128, D3DSTENCILOP_ZERO, 0},   {128, D3DSTENCILOP_INVERT, 127},  {128, D3DSTENCILOP_REPLACE, 7},
  };
  for (const Case& c : cases) {
    // Each case takes two draws. The first changes the stencil in the upper half, and the second
    // makes the result visible by drawing only where the stencil equals the expected value.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlack, 1.0f, c.clearValue);
    device_->SetRenderState(D3DRS_STENCILENABLE, 1);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILREF, 7);
    device_->SetRenderState(D3DRS_STENCILPASS, c.op);
    // Colour is masked off so that the white quad changes nothing but the stencil.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Draw(Quad(-1, 0, 1, 1, kWhite));  // upper half only
    // Colour where the stencil holds the expected value.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // KEEP stops the second draw from altering the values it tests.
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device_->SetRenderState(D3DRS_STENCILREF, c.expected);
    Draw(FullQuad(kGreen));
    const auto pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 8, 2), kGreen) << "op " << c.op << " from " << c.clearValue;
    // The lower half still holds the clear value, so it turns green only in the saturating cases,
    // where 255 stays 255 and 0 stays 0.
    EXPECT_EQ(At(pixels, 8, 13), c.clearValue == c.expected ? kGreen : kBlack) << "op " << c.op;
  }
}

TEST_F(GlConventions, AlphaTestKeepsOnlyPixelsThatPassTheReference) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  // The reference counts in steps of 1/255 like the colour's alpha, which lets 128 and 129 fall on
  // different sides of a strict GREATER.
  device_->SetRenderState(D3DRS_ALPHAREF, 128);
  Draw(Quad(-1, -1, 0, 1, D3DCOLOR_ARGB(128, 255, 0, 0)));  // equal to the reference: dropped
  Draw(Quad(0, -1, 1, 1, D3DCOLOR_ARGB(129, 0, 255, 0)));   // above it: kept
  auto pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 3, 8), kBlack);
  EXPECT_EQ(At(pixels, 12, 8), D3DCOLOR_ARGB(129, 0, 255, 0));
  // Disabled again, everything is written.
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  Draw(Quad(-1, -1, 0, 1, D3DCOLOR_ARGB(0, 255, 0, 0)));
  // Even an alpha of 0 is stored once the test is off.
  EXPECT_EQ(At(ReadBackBuffer(), 3, 8), D3DCOLOR_ARGB(0, 255, 0, 0));
}

TEST_F(GlConventions, ColorWriteMaskLimitsTheChannelsWritten) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
  Draw(FullQuad(kWhite));
  // Red and alpha come from the white quad, while green and blue keep the zeros of the clear.
  EXPECT_EQ(At(ReadBackBuffer(), 5, 5), 0xFFFF0000u);
}

TEST_F(GlConventions, ScissorLimitsDrawsAndClearsToItsRectangle) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  // Right and bottom are exclusive, so the rectangle covers columns 4 to 7 and rows 2 to 5, 16
  // pixels in all. Counted from the bottom as GL does, it would land on rows 10 to 13.
  const D3D9Rect rect{4, 2, 8, 6};  // from the top-left corner
  device_->SetScissorRect(&rect);
  device_->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  Draw(FullQuad(kGreen));
  auto pixels = ReadBackBuffer();
  EXPECT_EQ(Count(pixels, kGreen), 16);
  EXPECT_EQ(At(pixels, 4, 2), kGreen);
  // The last pixel inside; the two checks after it take the first column and the first row
  // outside.
  EXPECT_EQ(At(pixels, 7, 5), kGreen);
  EXPECT_EQ(At(pixels, 8, 5), kBlack);
  EXPECT_EQ(At(pixels, 4, 6), kBlack);
  // The scissor is still enabled, so this clear must recolour just those 16 pixels.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  pixels = ReadBackBuffer();
  EXPECT_EQ(Count(pixels, kBlue), 16);
}

TEST_F(GlConventions, ViewportIsCountedFromTheTop) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  // Covers rows 0 to 7 of the 16. Passed to GL without a flip, it would fill the lower half.
  const D3DVIEWPORT9 viewport{0, 0, kSize, kSize / 2, 0.0f, 1.0f};
  device_->SetViewport(&viewport);
  Draw(FullQuad(kRed));
  const auto pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 8, 0), kRed);
  EXPECT_EQ(At(pixels, 8, kSize / 2 - 1), kRed);
  EXPECT_EQ(At(pixels, 8, kSize / 2), kBlack);
}

TEST_F(GlConventions, ClipPlaneInClipSpaceCutsTheGeometry) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  // A point is kept when its dot product with the plane is not negative, which here reduces to x
  // >= 0. Column 3 lies at a negative x and column 12 at a positive one.
  const float plane[4] = {1, 0, 0, 0};  // keep x >= 0
  device_->SetClipPlane(0, plane);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  Draw(FullQuad(kGreen));
  auto pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 3, 8), kBlack);
  EXPECT_EQ(At(pixels, 12, 8), kGreen);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  // No clear is needed, because column 3 is still black from the clipped draw.
  Draw(FullQuad(kGreen));
  EXPECT_EQ(At(ReadBackBuffer(), 3, 8), kGreen);
}

TEST_F(GlConventions, BlendingCombinesWithTheTarget) {
  struct Case {
    std::uint32_t src, dest, op;
    D3DCOLOR expected;
  } cases[] = {
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF80FF80u},
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0xBF407F40u},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x7F00FF00u},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0x80000000u},
      {D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD, 0xBF407F40u},  // grey factor
      {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x80000000u},
  };
  // Each factor channel is 0x80, the same as the source alpha, so the blend factor case expects
  // the same colour as the source alpha case.
  device_->SetRenderState(D3DRS_BLENDFACTOR, 0x80808080u);
  for (const Case& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);  // opaque green target
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, c.src);
    device_->SetRenderState(D3DRS_DESTBLEND, c.dest);
    device_->SetRenderState(D3DRS_BLENDOP, c.op);
    // Half-transparent purple over opaque green. With SRCALPHA and INVSRCALPHA, alpha is about 128
    // * 0.5 + 255 * 0.5 = 191 (0xBF), red 64 and green 127. REVSUBTRACT takes the source from the
    // target, so alpha is 255 - 128 = 127 and red stops at 0.
    Draw(FullQuad(D3DCOLOR_ARGB(128, 128, 0, 128)));
    const std::uint32_t got = At(ReadBackBuffer(), 8, 8);
    // Channels are compared one at a time with a tolerance of 1, since rounding in the blend may
    // differ by one step.
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((c.expected >> shift) & 0xFF);
      EXPECT_LE(std::abs(a - b), 1) << std::hex << "got " << got << " expected " << c.expected;
    }
  }
}

TEST_F(GlConventions, RenderToTextureKeepsRowZeroOnTop) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                   nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  Draw(Quad(-1, 0, 1, 1, kRed));  // upper half
  // The stored rows are checked before the texture is sampled. Two flips that cancel each other
  // would pass the sampled check alone.
  const auto texels = ReadTarget(surface);
  EXPECT_EQ(At(texels, 8, 0), kRed);
  EXPECT_EQ(At(texels, 8, kSize - 1), kBlack);

  // Sampled with v = 0 at the top, the picture keeps its orientation.
  device_->SetRenderTarget(0, back);
  // The back buffer is the target again by now; sampling a texture while drawing into it has no
  // defined result.
  device_->SetTexture(0, target);
  device_->SetPixelShader(texturePs_);
  Draw(FullQuad(kWhite));
  const auto pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 8, 1), kRed);
  EXPECT_EQ(At(pixels, 8, kSize - 2), kBlack);
  // Unbound before the releases so that the device does not keep the texture alive.
  device_->SetTexture(0, nullptr);
  back->Release();
  surface->Release();
  target->Release();
}

TEST_F(GlConventions, PixelCentresFollowTheHalfTexelRule) {
  // A full-screen quad whose texture coordinates carry the half-texel
  // offset samples each texel exactly once with point filtering.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (std::uint32_t y = 0; y < kSize; ++y)
    for (std::uint32_t x = 0; x < kSize; ++x) {
      // Red encodes the column and green the row in steps of 16, up to 15 * 16 = 240, so reading a
      // neighbouring texel changes the colour visibly.
      const std::uint32_t value = 0xFF000000u | (x * 16) << 16 | (y * 16) << 8;
      std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &value, 4);
    }
  texture->UnlockRect(0);
  // Half a texel in texture coordinates, 0.5 / 16 = 1/32. Direct3D 9 puts pixel centres on whole
  // coordinates, and this shift lines them up with texel centres.
  const float h = 0.5f / kSize;
  std::vector<Vertex> quad = FullQuad(kWhite);
  for (Vertex& v : quad) {
    v.u += h;
    v.v += h;
  }
  device_->SetTexture(0, texture);
  device_->SetPixelShader(texturePs_);
  // Under linear filtering a sample away from a texel centre would mix neighbours, so the exact
  // comparison below also proves the alignment.
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // Clamping keeps the border samples from blending with the opposite edge.
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  Draw(quad);
  const auto pixels = ReadBackBuffer();
  // The strides still reach row and column 0 and 15, where an offset error would show at the
  // borders.
  for (std::uint32_t y = 0; y < kSize; y += 5)
    for (std::uint32_t x = 0; x < kSize; x += 3)
      EXPECT_EQ(At(pixels, x, y), 0xFF000000u | (x * 16) << 16 | (y * 16) << 8) << x << "," << y;
  device_->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(GlConventions, AnisotropicSamplersOnTheSoftwareRendererReadTheTrilinearMipLevel) {
  // llvmpipe (the renderer of these tests) samples anisotropically at a
  // cost that grows with the footprint without bound, so the device filters
  // trilinearly there. Each mip level of the texture has a colour of its
  // own; the quad squeezes 256 texels into a pixel across and one down:
  // trilinear filtering reads the last level, anisotropic filtering a
  // finer one.
  constexpr std::uint32_t kTexture = 64;
  constexpr std::uint32_t kLevels = 7;
  // Sizes run from 64 at level 0 to 1 at level 6. A footprint of 256 texels asks for level 8,
  // which is limited to level 6, blue. Sixteen anisotropic samples would cover 16 texels each and
  // read level 4, green.
  const D3DCOLOR levelColors[kLevels] = {kRed, kRed, kRed, kRed, kGreen, kRed, kBlue};
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(kTexture, kTexture, kLevels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  for (std::uint32_t level = 0; level < kLevels; ++level) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const std::uint32_t size = kTexture >> level;
    for (std::uint32_t y = 0; y < size; ++y)
      for (std::uint32_t x = 0; x < size; ++x)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &levelColors[level], 4);
    texture->UnlockRect(level);
  }
  std::vector<Vertex> quad = FullQuad(kWhite);
  for (Vertex& v : quad) {
    // The texture repeats 64 times across 16 pixels, so 64 * 64 / 16 = 256 texels fall on each
    // pixel. Down the quad only a quarter of it is used, 16 texels over 16 pixels.
    v.u *= static_cast<float>(kTexture);
    v.v *= static_cast<float>(kSize) / kTexture;
  }
  device_->SetTexture(0, texture);
  device_->SetPixelShader(texturePs_);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 16);
  // The horizontal coordinate runs far past 1, so it has to wrap.
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  ASSERT_EQ(Draw(quad), D3D_OK);
  const auto pixels = ReadBackBuffer();
  EXPECT_EQ(Count(pixels, kBlue), static_cast<int>(kSize * kSize))
      << "the centre reads " << std::hex << At(pixels, kSize / 2, kSize / 2);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(GlConventions, CubeMapFacesFollowDirect3DFaceOrder) {
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  // One distinct colour per face, so a swapped pair shows up as the wrong colour.
  const D3DCOLOR colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  for (std::uint32_t face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
    for (std::uint32_t y = 0; y < 4; ++y)
      for (std::uint32_t x = 0; x < 4; ++x)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &colours[face], 4);
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
  }
  // The direction comes from a constant instead of the vertices, so the whole quad samples a
  // single point of the cube.
  IDirect3DPixelShader9* ps = PixelShader("uniform samplerCube s0;\nvoid main() { oC0 = texture(s0, c[0].xyz); }\n");
  ASSERT_NE(ps, nullptr);
  device_->SetPixelShader(ps);
  device_->SetTexture(0, cube);
  // Row n points at the centre of face n: +X, -X, +Y, -Y, +Z, -Z.
  const float directions[6][4] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                  {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
  for (std::uint32_t face = 0; face < 6; ++face) {
    device_->SetPixelShaderConstantF(0, directions[face], 1);
    Draw(FullQuad(kWhite));
    EXPECT_EQ(At(ReadBackBuffer(), 8, 8), colours[face]) << "face " << face;
  }
  device_->SetTexture(0, nullptr);
  ps->Release();
  cube->Release();
}

TEST_F(GlConventions, ConstantsPersistAcrossShaderSwitches) {
  IDirect3DPixelShader9* first = PixelShader("void main() { oC0 = c[3]; }\n");
  IDirect3DPixelShader9* second = PixelShader("void main() { oC0 = c[3] + c[4]; }\n");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 0};
  device_->SetPixelShaderConstantF(3, red, 1);
  device_->SetPixelShader(first);
  Draw(FullQuad(kWhite));
  EXPECT_EQ(At(ReadBackBuffer(), 8, 8), kRed);
  // The bound shader does not read this register, so the device has to hold the value until the
  // second shader needs it.
  device_->SetPixelShaderConstantF(4, blue, 1);  // set while the first shader is bound
  device_->SetPixelShader(second);
  Draw(FullQuad(kWhite));
  // Register 3 was set before the switch and register 4 adds blue: (1,0,0,1) + (0,0,1,0) gives
  // opaque magenta.
  EXPECT_EQ(At(ReadBackBuffer(), 8, 8), 0xFFFF00FFu);
  device_->SetPixelShader(first);
  Draw(FullQuad(kWhite));
  // Switching back needs no new constants, and register 4 must not affect this shader.
  EXPECT_EQ(At(ReadBackBuffer(), 8, 8), kRed);
  first->Release();
  second->Release();
}

TEST_F(GlConventions, ColorElementsKeepDirect3DByteOrder) {
  // D3DCOLOR bytes B, G, R, A reach the shader as (R, G, B, A).
  IDirect3DPixelShader9* ps =
      PixelShader("layout(location = 0) in vec4 vColor;\nvoid main() { oC0 = vec4(vColor.r, 0.0, 0.0, 1.0); }\n");
  device_->SetPixelShader(ps);
  // Red 200 and blue 20 are far apart, so swapped channels would give 20 in the red result.
  Draw(FullQuad(D3DCOLOR_ARGB(255, 200, 10, 20)));
  EXPECT_EQ(At(ReadBackBuffer(), 8, 8), D3DCOLOR_ARGB(255, 200, 0, 0));
  ps->Release();
}

}  // namespace gl_conventions_test
