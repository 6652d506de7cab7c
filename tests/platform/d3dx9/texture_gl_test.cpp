// The texture helpers on the OpenGL device (headless), where locks, uploads
// and read-backs go through real GL textures.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3dx9/d3dx9_tex.h"
#include "platform/d3dx9/image_file.h"

namespace {

using namespace d3dx9;

// Gives each test its own OpenGL device and skips the test where none can be made. Saved is the
// way back: it exports a texture and decodes the result, so tests can compare plain images.
class GlTextureHelpers : public testing::Test {
 protected:
  void SetUp() override {
    d3d_ = GlDirect3DCreate9(D3D_SDK_VERSION);
    // Skipping here returns from SetUp and keeps the test body from running, but TearDown still
    // runs. That is why the pointers start as null and are checked there.
    if (!d3d_) GTEST_SKIP() << "no OpenGL device here";
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    if (D3DFailed(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_)))
      GTEST_SKIP() << "no OpenGL device here";
  }
  void TearDown() override {
    // The device goes before the object that created it.
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
  }

  // Level `level` of face 0 of a texture, through a DDS save and reload.
  static Image Saved(IDirect3DBaseTexture9* texture) {
    ID3DXBuffer* buffer = nullptr;
    Image image;
    ImageInfo info;
    // The whole texture is exported, so the image holds all its levels. If saving fails, an empty
    // image is returned and the failure is already recorded.
    EXPECT_EQ(D3DXSaveTextureToFileInMemory(&buffer, D3DXIFF_DDS, texture, nullptr), D3D_OK);
    if (buffer) {
      EXPECT_EQ(DecodeImage(static_cast<uint8_t*>(buffer->GetBufferPointer()), buffer->GetBufferSize(), image, info),
                kOk);
      buffer->Release();
    }
    return image;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

TEST_F(GlTextureHelpers, skipped_dds_levels_of_each_format_reach_the_gl_texture_unchanged) {
  for (const Format format : {fmt::kA8R8G8B8, fmt::kDXT1, fmt::kDXT5, fmt::kR5G6B5, fmt::kL8, fmt::kA16B16G16R16F}) {
    SCOPED_TRACE(format);
    // 256 x 128 has a full chain of nine levels, down to 1 x 1.
    const Image file = d3dx9_fixtures::PatternImage(format, 256, 128, 9);
    std::vector<uint8_t> dds;
    ASSERT_EQ(EncodeImage(FileFormat::kDds, file, dds), kOk);
    IDirect3DTexture9* texture = nullptr;
    // Skipping two levels makes the 64 x 32 level the top one. The size asked for matches it, so
    // nothing needs resizing and the pixels must arrive unfiltered.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, dds.data(), static_cast<uint32_t>(dds.size()), 64, 32,
                                                  D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_SKIP_DDS_MIP_LEVELS(2, D3DX_FILTER_POINT), 0, nullptr, nullptr,
                                                  &texture),
              D3D_OK);
    const Image saved = Saved(texture);
    // Nine levels less two leaves seven. ASSERT stops the loop below from reading levels that
    // aren't there.
    ASSERT_EQ(saved.Levels(), 7u);
    for (uint32_t level = 0; level < 7; ++level) {
      const LevelView a = saved.Level(0, level), b = file.Level(0, level + 2);
      // Depth is 1, so one slice is the whole level.
      EXPECT_EQ(std::memcmp(a.data, b.data, a.slicePitch), 0) << level;
    }
    texture->Release();
  }
}

TEST_F(GlTextureHelpers, video_memory_textures_and_render_targets_are_filled_and_read_back) {
  const Image picture = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 16, 16);
  std::vector<uint8_t> png;
  ASSERT_EQ(EncodeImage(FileFormat::kPng, picture, png), kOk);
  IDirect3DTexture9* texture = nullptr;
  // Zero width and height take the size from the file. One level in the default pool, used as a
  // render target, means that pixels can't simply be kept in a managed copy.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<uint32_t>(png.size()), 0, 0, 1,
                                                D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_PNG, surface, nullptr, nullptr), D3D_OK);
  Image back;
  ImageInfo info;
  ASSERT_EQ(DecodeImage(static_cast<uint8_t*>(buffer->GetBufferPointer()), buffer->GetBufferSize(), back, info), kOk);
  // PNG is lossless and the format is the same at each step, so the bytes must match exactly.
  EXPECT_EQ(back.Bytes(), picture.Bytes());
  // The surface is a reference of its own, taken by GetSurfaceLevel, and is released besides the
  // texture.
  buffer->Release();
  surface->Release();
  texture->Release();
}

}  // namespace
