// Every texture format of the display: uploaded through a lock, sampled by
// a shader, and the result read back through GetRenderTargetData + lock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_format.h"
#include "tests/platform/d3d9/gl_fixture.h"

namespace gl_formats_test {

using namespace gl_fixture;

// The size of texel doubles as the comparison step in the byte tests, so it must be exactly one
// pixel or one block of the format.
struct FormatCase {
  D3DFORMAT format;
  std::vector<std::uint8_t> texel;  // one pixel, or one 4x4 block for DXT formats
  float expected[4];                // what a shader samples (r, g, b, a)
  bool renderable;                  // also checked as a render target, byte for byte
};

// Splits each value into `width` bytes, lowest byte first, as the formats store them in memory.
// Bytes({0x8408}, 2) gives 0x08, 0x84.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint32_t> values, std::size_t width) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values)
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

// Copies the floats bit for bit, so byte-for-byte comparisons don't depend on rounding.
std::vector<std::uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

// Expected values follow the D3D9 sampling rules: colour channels a format lacks read as 1 and a
// lacking alpha reads as 1, while the alpha-only format reads black colour. Stored bytes and
// expected floats describe the same pixel, so both must change together.
std::vector<FormatCase> Cases() {
  std::vector<FormatCase> cases;
  // Builds a DXT block in which all 16 pixels look the same. The optional 8 alpha bytes come
  // first, then the first endpoint colour low byte first, a zero second endpoint and zero
  // selectors, which pick the first endpoint everywhere. With no alpha bytes the result is the
  // 8-byte DXT1 block; otherwise it is 16 bytes. In DXT1 the first endpoint must be the larger one
  // to select the opaque mode, which any nonzero c0 satisfies here.
  auto block = [](std::vector<std::uint8_t> alpha, std::uint16_t c0) {
    std::vector<std::uint8_t> b = std::move(alpha);
    const std::vector<std::uint8_t> colour = {
        static_cast<std::uint8_t>(c0), static_cast<std::uint8_t>(c0 >> 8), 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), colour.begin(), colour.end());
    return b;
  };
  // The bytes 0x40 and 0xC0 are +64 and -64 as signed values, and a signed channel is divided by
  // 127, giving about +0.504 and -0.504.
  const float s = 64.0f / 127.0f;
  cases.push_back({D3DFMT_A8R8G8B8, {0x40, 0x80, 0xC0, 0xFF}, {0xC0 / 255.f, 0x80 / 255.f, 0x40 / 255.f, 1}, true});
  // The unused byte is 0 on purpose: a sampler that took it for alpha would return 0 instead of 1.
  cases.push_back({D3DFMT_X8R8G8B8, {0x40, 0x80, 0xC0, 0x00}, {0xC0 / 255.f, 0x80 / 255.f, 0x40 / 255.f, 1}, false});
  // 0x8408 splits into 10000, 100000 and 01000, which is red 16 of 31, green 32 of 63 and blue 8
  // of 31. The three different fractions expose swapped channels.
  cases.push_back({D3DFMT_R5G6B5, Bytes({0x8408}, 2), {16 / 31.f, 32 / 63.f, 8 / 31.f, 1}, true});
  cases.push_back({D3DFMT_V8U8, {0x40, 0xC0}, {s, -s, 1, 1}, false});
  cases.push_back({D3DFMT_DXT1, block({}, 0x07E0), {0, 1, 0, 1}, false});
  // Alpha is stored as 4 bits per pixel here, so every 0x88 byte holds two alphas of 8 / 15. DXT2
  // and DXT3 expect the same result because sampling doesn't undo premultiplied alpha.
  cases.push_back({D3DFMT_DXT2, block(std::vector<std::uint8_t>(8, 0x88), 0xF800), {1, 0, 0, 8 / 15.f}, false});
  cases.push_back({D3DFMT_DXT3, block(std::vector<std::uint8_t>(8, 0x88), 0xF800), {1, 0, 0, 8 / 15.f}, false});
  // The first alpha endpoint is 0x80 and the alpha selectors are zero, so all pixels take 128 /
  // 255 without interpolation.
  cases.push_back({D3DFMT_DXT4, block({0x80, 0x00, 0, 0, 0, 0, 0, 0}, 0x001F), {0, 0, 1, 128 / 255.f}, false});
  cases.push_back({D3DFMT_DXT5, block({0x80, 0x00, 0, 0, 0, 0, 0, 0}, 0x001F), {0, 0, 1, 128 / 255.f}, false});
  cases.push_back({D3DFMT_L8, {0x80}, {128 / 255.f, 128 / 255.f, 128 / 255.f, 1}, true});
  cases.push_back({D3DFMT_A8, {0x80}, {0, 0, 0, 128 / 255.f}, false});
  // 0xFC10 is alpha 1, red 31, green 0 and blue 16.
  cases.push_back({D3DFMT_A1R5G5B5, Bytes({0xFC10}, 2), {1, 0, 16 / 31.f, 1}, true});
  // One hex digit per channel, alpha first: 8, F, 4, 0.
  cases.push_back({D3DFMT_A4R4G4B4, Bytes({0x8F40}, 2), {1, 4 / 15.f, 0, 8 / 15.f}, true});
  cases.push_back({D3DFMT_L16, Bytes({0x8000}, 2), {32768 / 65535.f, 32768 / 65535.f, 32768 / 65535.f, 1}, true});
  // Luminance is the low byte and is spread over red, green and blue; the high byte is alpha.
  cases.push_back({D3DFMT_A8L8, {0x40, 0xC0}, {0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f, 0xC0 / 255.f}, false});
  cases.push_back({D3DFMT_G16R16, Bytes({0x4000, 0xC000}, 2), {0x4000 / 65535.f, 0xC000 / 65535.f, 1, 1}, true});
  cases.push_back({D3DFMT_R32F, Floats({0.375f}), {0.375f, 1, 1, 1}, true});
  // As a half float 0x3600 has exponent 13 - 15 = -2 and mantissa 1.5, so it is 1.5 / 4 = 0.375,
  // an exact value.
  cases.push_back({D3DFMT_R16F, Bytes({0x3600}, 2), {0.375f, 1, 1, 1}, true});
  cases.push_back({D3DFMT_G16R16F, Bytes({0x3400, 0x3A00}, 2), {0.25f, 0.75f, 1, 1}, true});
  cases.push_back({D3DFMT_A16B16G16R16F, Bytes({0x3400, 0x3800, 0x3A00, 0x3C00}, 2), {0.25f, 0.5f, 0.75f, 1}, true});
  cases.push_back({D3DFMT_A32B32G32R32F, Floats({0.1f, 0.2f, 0.3f, 0.4f}), {0.1f, 0.2f, 0.3f, 0.4f}, true});
  cases.push_back({D3DFMT_G32R32F, Floats({0.6f, 0.7f}), {0.6f, 0.7f, 1, 1}, true});
  return cases;
}

class GlFormats : public GlDeviceTest {
 protected:
  static constexpr std::uint32_t kEdge = 4;

  // A 4 x 4 managed texture filled with the case's texel (or block).
  IDirect3DTexture9* Filled(const FormatCase& c) {
    // Null means the texture could not be created. The caller owns the result and must release it.
    IDirect3DTexture9* texture = nullptr;
    if (device_->CreateTexture(kEdge, kEdge, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK)
      return nullptr;
    D3DLOCKED_RECT locked;
    if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) return texture;
    const D3D9FormatInfo info = D3D9GetFormatInfo(c.format);
    // Counts storage units along an edge. Plain formats have a block edge of 1 and get 4 x 4
    // copies of the texel; DXT formats have 4 and get a single block.
    const std::uint32_t units = kEdge / info.blockEdge;
    for (std::uint32_t row = 0; row < units; ++row)
      for (std::uint32_t col = 0; col < units; ++col)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch + col * info.blockBytes,
                    c.texel.data(), info.blockBytes);
    texture->UnlockRect(0);
    return texture;
  }

  // Draws `texture` over a 4 x 4 target of `format` and reads the target's
  // bytes back through a system-memory surface.
  std::vector<std::uint8_t> RenderInto(IDirect3DTexture9* texture, D3DFORMAT format) {
    // Stays empty if the target or the copy can't be made or locked, which the callers catch
    // through their size checks.
    std::vector<std::uint8_t> bytes;
    IDirect3DTexture9* target = nullptr;
    if (device_->CreateTexture(kEdge, kEdge, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &target, nullptr) !=
        D3D_OK)
      return bytes;
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    IDirect3DSurface9* back = nullptr;
    // The returned reference keeps the old target at hand until it is bound again below, so later
    // back-buffer tests don't draw into the small target.
    device_->GetRenderTarget(0, &back);
    device_->SetRenderTarget(0, surface);
    device_->SetTexture(0, texture);
    device_->SetPixelShader(texturePs_);
    // Texture and target are both 4 x 4, so one texel lands on one pixel. The white vertex colour
    // has no effect because the texture shader ignores it.
    Draw(FullQuad(kWhite));
    // Unbinding here keeps the device from still pointing at a texture the caller is about to
    // release.
    device_->SetTexture(0, nullptr);
    device_->SetRenderTarget(0, back);
    IDirect3DSurface9* copy = nullptr;
    if (device_->CreateOffscreenPlainSurface(kEdge, kEdge, format, D3DPOOL_SYSTEMMEM, &copy, nullptr) == D3D_OK) {
      EXPECT_EQ(device_->GetRenderTargetData(surface, copy), D3D_OK);
      D3DLOCKED_RECT locked;
      if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        // Copies just the bytes that hold pixels, so row padding from a larger Pitch stays out of
        // the result. For a 16-bit format that is 8 bytes per row.
        const std::size_t rowBytes = D3D9RowPitch(format, kEdge);
        for (std::uint32_t y = 0; y < kEdge; ++y) {
          const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
          bytes.insert(bytes.end(), row, row + rowBytes);
        }
        copy->UnlockRect();
      }
      copy->Release();
    }
    back->Release();
    surface->Release();
    target->Release();
    return bytes;
  }
};

// Draws into a 32-bit float target so that the sampled value arrives without being rounded to the
// precision of the target or clamped. Negative values, as in V8U8, could not be checked otherwise.
TEST_F(GlFormats, EveryColourFormatSamplesAsDirect3DDefinesIt) {
  for (const FormatCase& c : Cases()) {
    SCOPED_TRACE(D3D9FormatName(c.format));
    IDirect3DTexture9* texture = Filled(c);
    ASSERT_NE(texture, nullptr);
    const std::vector<std::uint8_t> bytes = RenderInto(texture, D3DFMT_A32B32G32R32F);
    ASSERT_EQ(bytes.size(), kEdge * kEdge * 16u);
    float got[4];
    // Reads the pixel at x = 2, y = 1, which starts at byte (1 * 4 + 2) * 16 = 96. An inner pixel
    // also shows that data beyond the first row was uploaded.
    std::memcpy(got, bytes.data() + (1 * kEdge + 2) * 16, sizeof got);
    // The tolerance is about half an 8-bit step (1 / 255 is near 0.0039), so a neighbouring 8-bit
    // value fails.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 0.002f) << "channel " << i;
    texture->Release();
  }
}

// Here the target has the format of the texture, so the value is decoded by the sampler and
// encoded again by the render target. A swapped channel in one direction, or a conversion in the
// read-back, changes the bytes.
TEST_F(GlFormats, RenderableFormatsComeBackByteForByte) {
  for (const FormatCase& c : Cases()) {
    if (!c.renderable) continue;
    SCOPED_TRACE(D3D9FormatName(c.format));
    IDirect3DTexture9* texture = Filled(c);
    ASSERT_NE(texture, nullptr);
    const std::vector<std::uint8_t> bytes = RenderInto(texture, c.format);
    ASSERT_EQ(bytes.size(), D3D9LevelBytes(c.format, kEdge, kEdge));
    // Walks the result in texel-sized steps, so a failure names the first byte offset that differs
    // and prints both pixels.
    for (std::size_t i = 0; i < bytes.size(); i += c.texel.size())
      ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + c.texel.size()), c.texel)
          << "at byte " << i;
    texture->Release();
  }
}

// Nothing is drawn between the write and the second lock, so the bytes must come from what the
// texture itself keeps. The comparison covers the first texel or block.
TEST_F(GlFormats, ManagedTexturesKeepTheirDataForReadOnlyLocks) {
  for (const FormatCase& c : Cases()) {
    SCOPED_TRACE(D3D9FormatName(c.format));
    IDirect3DTexture9* texture = Filled(c);
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(locked.pBits, c.texel.data(), c.texel.size()), 0);
    texture->UnlockRect(0);
    texture->Release();
  }
}

TEST_F(GlFormats, DxtChainsOfOddSizesUploadEveryLevel) {
  IDirect3DTexture9* texture = nullptr;
  // A level count of 0 asks for the full chain. From 6 x 6 it goes to 3 x 3 and 1 x 1, which gives
  // the 3 levels checked next.
  ASSERT_EQ(device_->CreateTexture(6, 6, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  const std::uint16_t colours[3] = {0xF800, 0x07E0, 0x001F};
  for (std::uint32_t level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    // Sizes round up to whole 4 x 4 blocks: 6 pixels need 2 blocks per edge, while 3 pixels and 1
    // pixel still need one full block.
    const std::uint32_t blocks = level == 0 ? 2 : 1;
    for (std::uint32_t row = 0; row < blocks; ++row)
      for (std::uint32_t col = 0; col < blocks; ++col) {
        // A block of one solid colour: the level's colour as first endpoint, everything else zero.
        // Each level gets its own colour so the sampled level can be recognised.
        std::uint8_t block[8] = {static_cast<std::uint8_t>(colours[level]),
                                 static_cast<std::uint8_t>(colours[level] >> 8),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch + col * 8, block, 8);
      }
    texture->UnlockRect(level);
  }
  IDirect3DPixelShader9* ps =
      PixelShader("uniform sampler2D s0;\nvoid main() { oC0 = textureLod(s0, vec2(0.5), c[0].x); }\n");
  ASSERT_NE(ps, nullptr);
  device_->SetPixelShader(ps);
  device_->SetTexture(0, texture);
  // Mip filtering is off by default in D3D9, which would keep sampling on level 0 whatever level
  // the shader asks for.
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  const D3DCOLOR expected[3] = {kRed, kGreen, kBlue};
  for (int level = 0; level < 3; ++level) {
    const float lod[4] = {static_cast<float>(level), 0, 0, 0};
    // The shader reads its level from c[0].x, so one shader serves all three draws. The quad
    // covers the whole target and replaces the previous colour, so no clear is needed in between.
    device_->SetPixelShaderConstantF(0, lod, 1);
    Draw(FullQuad(kWhite));
    EXPECT_EQ(At(ReadBackBuffer(), 8, 8), expected[level]) << "level " << level;
  }
  device_->SetTexture(0, nullptr);
  ps->Release();
  texture->Release();
}

// Each format is tried both as a plain depth surface and as level 0 of a depth texture, with the
// same two quads.
TEST_F(GlFormats, DepthFormatsServeAsDepthBuffersAndDepthTextures) {
  const D3DFORMAT formats[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4};
  IDirect3DSurface9* original = nullptr;
  // The automatic depth buffer is kept so it can be bound again before each format's surfaces are
  // released.
  device_->GetDepthStencilSurface(&original);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  for (D3DFORMAT format : formats) {
    SCOPED_TRACE(D3D9FormatName(format));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT, &texture, nullptr),
        D3D_OK);
    IDirect3DSurface9* textureLevel = nullptr;
    texture->GetSurfaceLevel(0, &textureLevel);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(kSize, kSize, format, D3DMULTISAMPLE_NONE, 0, true, &surface, nullptr),
              D3D_OK);
    for (IDirect3DSurface9* depth : {surface, textureLevel}) {
      // Must come before Clear, which acts on the depth buffer bound at that moment. The clear
      // sets depth to 0.5, so with LESS the quad at 0.75 fails and the one at 0.25 passes.
      ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
      device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 0.5f, 0);
      Draw(Quad(-1, -1, 0, 1, kRed, 0.75f));   // behind: rejected
      Draw(Quad(0, -1, 1, 1, kGreen, 0.25f));  // in front: kept
      const auto pixels = ReadBackBuffer();
      // Column 3 lies in the left half, where the rejected red quad would show; column 12 lies in
      // the right half.
      EXPECT_EQ(At(pixels, 3, 8), kBlack);
      EXPECT_EQ(At(pixels, 12, 8), kGreen);
    }
    // Depth textures cannot be locked.
    D3DLOCKED_RECT locked;
    EXPECT_NE(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    device_->SetDepthStencilSurface(original);
    surface->Release();
    textureLevel->Release();
    texture->Release();
  }
  original->Release();
}

}  // namespace gl_formats_test
