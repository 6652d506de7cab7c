// Texture pixels on the headless GL device: the placeholder checkerboard and
// a block-compressed file read by the registry's own reader reach a render
// target through the device's copies and come back unchanged.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/usage_flags.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "tests/code_shared/display/texture_fixtures.h"

namespace {

class GlTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
    CDspDisplaySettings settings;
    settings.width = 32;
    settings.height = 32;
    ASSERT_TRUE(CDspMain::Instance->CreateDevice(settings)) << "no GL device here";
    registry_ = static_cast<CDspTexturesDX9*>(CDspTextures::Instance);
    ASSERT_NE(registry_, nullptr);
  }
  void TearDown() override {
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }

  // The pixels (B, G, R, A words) of a texture after a copy into a render
  // target of the same size, a stretch into a second one on the device, and
  // a read-back into system memory.
  std::vector<uint32_t> ThroughRenderTarget(int32_t source, uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels;
    int32_t first = -1;
    int32_t target = -1;
    int32_t readBack = -1;
    if (!registry_->CreateTexture(0, width, height, DspUsage::RenderTarget, first, 0, 1) ||
        !registry_->CreateTexture(0, width, height, DspUsage::RenderTarget, target, 0, 1) ||
        !registry_->CreateTexture(0, width, height, DspUsage::SystemMemory, readBack, 0, 1))
      return pixels;
    EXPECT_TRUE(registry_->CopyTexture(source, first, 0, 0, 0));
    EXPECT_TRUE(registry_->CopySurface(first, target));
    EXPECT_TRUE(registry_->CopyTexture(target, readBack, 0, 0, 0));
    CDspTextureLock lock;
    if (registry_->LockTexture(readBack, lock, true, 0)) {
      for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
          uint32_t value = 0;
          std::memcpy(&value, static_cast<const uint8_t*>(lock.data) + r * lock.pitch + c * 4, 4);
          pixels.push_back(value);
        }
      registry_->UnlockTexture(readBack);
    }
    registry_->ReleaseTexture(first);
    registry_->ReleaseTexture(target);
    registry_->ReleaseTexture(readBack);
    return pixels;
  }

  CDspTexturesDX9* registry_ = nullptr;
};

TEST_F(GlTextures, the_placeholder_is_a_four_pixel_magenta_and_green_checkerboard) {
  int32_t missing = -1;
  ASSERT_TRUE(registry_->LoadTexture("not_there", 0, missing, 0, 0, nullptr, 26));
  const std::vector<uint32_t> pixels = ThroughRenderTarget(missing, 64, 64);
  ASSERT_EQ(pixels.size(), 64u * 64u);
  for (uint32_t r = 0; r < 64; ++r)
    for (uint32_t c = 0; c < 64; ++c) {
      const uint32_t expected = ((r / 4 + c / 4) % 2 != 0) ? 0xFFFF00FFu : 0xFF00FF00u;
      ASSERT_EQ(pixels[r * 64 + c], expected) << r << "," << c;
    }
}

TEST_F(GlTextures, a_block_compressed_file_decodes_on_the_device) {
  // Four DXT1 blocks of an 8 x 8 image: colour 0 red, colour 1 blue; the
  // top blocks take colour 0 everywhere, the bottom ones colour 1.
  const dsp_texture_test::DdsLayout layout{8, 8, D3DFMT_DXT1};
  const std::vector<uint8_t> file = dsp_texture_test::MakeDds(layout, [](uint32_t, uint32_t, uint32_t i) {
    const uint32_t block = i / 8;
    const uint32_t at = i % 8;
    const uint8_t header[4] = {0x00, 0xF8, 0x1F, 0x00};
    if (at < 4) return header[at];
    return static_cast<uint8_t>(block < 2 ? 0x00 : 0x55);
  });
  CBaseMemoryStreamIn stream(file.data(), static_cast<uint32_t>(file.size()), false, false);
  int32_t handle = -1;
  ASSERT_TRUE(registry_->LoadTextureFromStream(stream, static_cast<uint32_t>(file.size()), 0, handle, 0, 0, 26));
  const std::vector<uint32_t> pixels = ThroughRenderTarget(handle, 8, 8);
  ASSERT_EQ(pixels.size(), 64u);
  for (uint32_t r = 0; r < 8; ++r)
    for (uint32_t c = 0; c < 8; ++c) ASSERT_EQ(pixels[r * 8 + c], r < 4 ? 0xFFFF0000u : 0xFF0000FFu) << r << "," << c;
}

}  // namespace
