/*
 * Runs the D3DX texture helpers against a recording Direct3D 9 device and checks sizes, formats,
 * pixels and the calls the device logged. The usual path starts from a generated pattern image,
 * encodes it to file bytes in memory, loads those through a helper, then locks the resource and
 * compares it with the source image. The fixture opens a device before each test and closes it
 * afterwards, and a test that needs another device setup closes the first one itself. Saving is
 * checked in the other direction, by reading the produced buffer back with the image decoder or
 * the info helper.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/d3d9/recorder/recorder.h"
#include "platform/d3dx9/d3dx9_tex.h"
#include "platform/d3dx9/image_file.h"

namespace {

using namespace d3dx9;

// A recording device for the texture helpers.
class TextureHelpers : public testing::Test {
 protected:
  // GoogleTest skips the test body when SetUp records a fatal failure, so a test never starts with
  // the null device that a failed Open leaves behind.
  void SetUp() override { Open(RecorderSetup{}); }
  void TearDown() override { Close(); }

  // Overwrites both pointers without releasing them, so a test that wants another setup has to
  // call Close first. The ASSERT returns only from this function; when Open is called from a test
  // body, that body carries on after a failure.
  void Open(const RecorderSetup& setup) {
    d3d_ = new RecorderDirect3D9(setup);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
  }
  // The null checks cover a device that was never created, and resetting the pointers lets Close
  // run again or be followed by Open. Without the reset, TearDown would release objects that a
  // test had already closed.
  void Close() {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    device_ = nullptr;
    d3d_ = nullptr;
  }

  // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value. After
  // a failed encode the caller still gets whatever bytes were written, and the test is marked as
  // failed.
  static std::vector<uint8_t> File(FileFormat kind, const Image& image) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeImage(kind, image, bytes), kOk);
    return bytes;
  }

  // Bytes of one level, row by row without the lock's padding.
  static std::vector<uint8_t> LevelBytes(IDirect3DTexture9* texture, uint32_t level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Row size and row count both depend on the format. Block-compressed formats store rows of 4x4
    // blocks, so a 64x32 DXT1 level gives 8 rows of 16 blocks at 8 bytes, 128 bytes each.
    const uint64_t row = RowBytes(desc.Format, desc.Width);
    std::vector<uint8_t> out;
    for (uint32_t r = 0; r < RowCount(desc.Format, desc.Height); ++r) {
      // The step between rows is the lock's pitch, which may be larger than the row itself; only
      // the first row bytes are kept, so the result can be compared with tightly packed image
      // data. The size_t factor makes the offset a full-width product.
      const auto* p = static_cast<const uint8_t*>(locked.pBits) + size_t{r} * static_cast<uint32_t>(locked.Pitch);
      out.insert(out.end(), p, p + row);
    }
    texture->UnlockRect(level);
    return out;
  }

  // Copies the level in one piece, covering all depth slices. Comparing this with LevelBytes works
  // only because the image stores its rows without padding.
  static std::vector<uint8_t> ImageLevelBytes(const Image& image, uint32_t face, uint32_t level) {
    const LevelView view = image.Level(face, level);
    return std::vector<uint8_t>(view.data, view.data + size_t{view.slicePitch} * view.depth);
  }

  // Both pointers hold a reference that Close gives up, the device before the object that created
  // it. The device comes from the recorder, which is why tests may cast device_ to RecorderDevice9
  // to read its log.
  RecorderDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

TEST_F(TextureHelpers, image_info_reports_size_levels_format_and_kind) {
  // Five levels are the full chain for 16x16: 16, 8, 4, 2, 1.
  const auto dds =
      File(FileFormat::kDds, d3dx9_fixtures::PatternImage(fmt::kDXT5, 16, 16, 5, ResourceType::kCubeTexture));
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(dds.data(), static_cast<uint32_t>(dds.size()), &info), D3D_OK);
  EXPECT_EQ(info.Width, 16u);
  EXPECT_EQ(info.MipLevels, 5u);
  EXPECT_EQ(info.Format, D3DFMT_DXT5);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  const auto tga = File(FileFormat::kTga, d3dx9_fixtures::PatternImage(fmt::kX8R8G8B8, 5, 3));
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(tga.data(), static_cast<uint32_t>(tga.size()), &info), D3D_OK);
  // The X8R8G8B8 picture has no alpha to keep, and the file it was written to reports the 24-bit
  // format. The info therefore describes what is stored in the file, not the image it was made
  // from.
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
  // The five bytes not listed are zero. Data that matches no known kind has to give the
  // invalid-data error instead of a guessed result.
  const uint8_t junk[8] = {1, 2, 3};
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(junk, sizeof junk, &info), D3DXERR_INVALIDDATA);
}

TEST_F(TextureHelpers, dds_with_two_top_levels_skipped_loads_as_64_by_32_from_its_own_levels) {
  // Nine levels are the full chain for 256x128, from 256 down to 1 on the longer side.
  const Image file = d3dx9_fixtures::PatternImage(fmt::kDXT1, 256, 128, 9);
  const auto dds = File(FileFormat::kDds, file);
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info;
  // The skip count travels inside the mip filter argument. The caller passes the size that is left
  // after the skip, 256 >> 2 = 64 by 128 >> 2 = 32, so the file's level 2 fits the texture's top
  // level exactly.
  ASSERT_EQ(
      D3DXCreateTextureFromFileInMemoryEx(device_, dds.data(), static_cast<uint32_t>(dds.size()), 256 >> 2, 128 >> 2,
                                          D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                          D3DX_SKIP_DDS_MIP_LEVELS(2, D3DX_FILTER_LINEAR), 0, &info, nullptr, &texture),
      D3D_OK);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.Width, 256u);  // the file's own size
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_EQ(desc.Height, 32u);
  EXPECT_EQ(desc.Format, D3DFMT_DXT1);
  // The default level count asks for a full chain: 64, 32, 16, 8, 4, 2, 1 makes seven, which is
  // also the file's nine less the two skipped.
  EXPECT_EQ(texture->GetLevelCount(), 7u);
  // Texture level n has to equal file level n + 2 byte for byte. Shrinking and recompressing the
  // level above would not be expected to reproduce those bytes, so a match shows that the file's
  // own levels were used.
  for (uint32_t level = 0; level < 7; ++level)
    EXPECT_EQ(LevelBytes(texture, level), ImageLevelBytes(file, 0, level + 2)) << level;
  texture->Release();
}

TEST_F(TextureHelpers, default_sizes_take_the_file_size_after_the_skip) {
  const auto dds = File(FileFormat::kDds, d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 256, 128, 3));
  // Each of these values leaves the size to the file. After one skipped level that is 128x64,
  // already a power of two on both sides, so rounding to a power of two and leaving the size alone
  // give the same result here.
  for (const uint32_t size : {0u, D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE}) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, dds.data(), static_cast<uint32_t>(dds.size()), size, size,
                                                  D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_SKIP_DDS_MIP_LEVELS(1, D3DX_FILTER_POINT), 0, nullptr, nullptr,
                                                  &texture),
              D3D_OK);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 64u);
    // Three levels less one leaves two. D3DX_FROM_FILE keeps to what the file holds, whereas a
    // full chain for 128x64 would have eight.
    EXPECT_EQ(texture->GetLevelCount(), 2u);  // the file's levels left after the skip
    texture->Release();
  }
  // The skip survives being combined with the default mip filter.
  IDirect3DTexture9* texture = nullptr;
  // D3DX_DEFAULT has all bits set, so simply joining it with the skip count would lose the count.
  // A width of 128 instead of 256 shows that one level was still skipped.
  ASSERT_EQ(
      D3DXCreateTextureFromFileInMemoryEx(device_, dds.data(), static_cast<uint32_t>(dds.size()), 0, 0, D3DX_FROM_FILE,
                                          0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                          D3DX_SKIP_DDS_MIP_LEVELS(1, D3DX_DEFAULT), 0, nullptr, nullptr, &texture),
      D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 128u);
  texture->Release();
}

TEST_F(TextureHelpers, a_fixed_format_converts_the_file_and_fills_the_full_chain) {
  const Image source = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 32, 16);
  const auto png = File(FileFormat::kPng, source);
  // The list covers a format equal to the picture's, a packed 16-bit one, a block-compressed one
  // and a floating-point one, so loading has to go through quite different conversions.
  for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_DXT5, D3DFMT_A16B16G16R16F}) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<uint32_t>(png.size()), 32, 16,
                                                  D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_FILTER_POINT, 0, nullptr, nullptr, &texture),
              D3D_OK)
        << format;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, format);
    // The PNG holds a single level, so the other five are made by the helper: 32, 16, 8, 4, 2, 1
    // on the longer side. Only their number is checked, while level 0 is compared in full.
    EXPECT_EQ(texture->GetLevelCount(), 6u);
    Image expected;
    // The expected bytes come from ConvertImage on the original picture. PNG is lossless, so the
    // round trip through the file adds no difference, and the helper has to give exactly the same
    // result as a direct conversion.
    ASSERT_EQ(ConvertImage(source, format, expected), kOk);
    EXPECT_EQ(LevelBytes(texture, 0), expected.Bytes()) << format;
    texture->Release();
  }
}

TEST_F(TextureHelpers, an_unsupported_format_is_replaced_by_a_32_bit_one) {
  // SetUp has already opened a device with the default setup. It has to be released before Open
  // replaces the pointers.
  Close();
  RecorderSetup setup;
  setup.refusedFormats = {D3DFMT_DXT3, D3DFMT_R5G6B5};
  Open(setup);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 8, 8, 1, 0, D3DFMT_DXT3, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  // DXT3 carries alpha, so its replacement has to carry alpha too. R5G6B5 below has none and gets
  // the X8 format instead.
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  texture->Release();
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTexture(device_, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &cube), D3D_OK);
  cube->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  cube->Release();
  // Loading a file of that format converts it into the stand-in.
  const Image file = d3dx9_fixtures::PatternImage(fmt::kDXT3, 8, 8);
  const auto dds = File(FileFormat::kDds, file);
  // D3DFMT_UNKNOWN asks for the file's format, DXT3, which this device refuses. The choice of a
  // replacement therefore has to work for a format taken from the file as well as for one named by
  // the caller.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, dds.data(), static_cast<uint32_t>(dds.size()), 0, 0, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, &texture),
            D3D_OK);
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  Image expected;
  ASSERT_EQ(ConvertImage(file, fmt::kA8R8G8B8, expected), kOk);
  EXPECT_EQ(LevelBytes(texture, 0), expected.Bytes());
  texture->Release();
}

TEST_F(TextureHelpers, cube_and_volume_files_fill_every_face_and_slice) {
  // Four levels are the full chain for an 8x8 face: 8, 4, 2, 1.
  const Image cubeFile = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 8, 8, 4, ResourceType::kCubeTexture);
  const auto cubeDds = File(FileFormat::kDds, cubeFile);
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device_, cubeDds.data(), static_cast<uint32_t>(cubeDds.size()), 8,
                                                    D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                    D3DX_DEFAULT, 0, nullptr, nullptr, &cube),
            D3D_OK);
  for (uint32_t face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked;
    // Level 1 is read instead of level 0, so a mistake in finding either the face or the level
    // within the file would show. The loop index serves as the face because the cube face values
    // run from 0 to 5.
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Level 1 of an 8x8 face is 4x4 pixels at 4 bytes each, hence the four rows of 16 bytes
    // compared below.
    const auto expected = ImageLevelBytes(cubeFile, face, 1);
    for (uint32_t r = 0; r < 4; ++r)
      EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked.pBits) + r * static_cast<uint32_t>(locked.Pitch),
                            expected.data() + r * 16, 16),
                0)
          << face;
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 1);
  }
  cube->Release();

  // The last argument is the depth, giving three slices of 4x4 pixels. L8 uses one byte per pixel,
  // so a packed slice takes 16 bytes and a row 4.
  const Image volumeFile = d3dx9_fixtures::PatternImage(fmt::kL8, 4, 4, 1, ResourceType::kVolumeTexture, 3);
  const auto volumeDds = File(FileFormat::kDds, volumeFile);
  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(
                device_, volumeDds.data(), static_cast<uint32_t>(volumeDds.size()), 0, 0, 0, 1, 0, D3DFMT_UNKNOWN,
                D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &volume),
            D3D_OK);
  D3DLOCKED_BOX box;
  ASSERT_EQ(volume->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The locked box has its own slice and row pitch, while the image is packed. Slice 2, row 1 is
  // expected at byte 2 * 16 + 1 * 4 = 36 of the image.
  for (uint32_t z = 0; z < 3; ++z)
    for (uint32_t y = 0; y < 4; ++y)
      EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(box.pBits) + z * static_cast<uint32_t>(box.SlicePitch) +
                                y * static_cast<uint32_t>(box.RowPitch),
                            volumeFile.Bytes().data() + z * 16 + y * 4, 4),
                0);
  volume->UnlockBox(0);
  volume->Release();
}

TEST_F(TextureHelpers, video_memory_textures_are_filled_through_a_system_memory_copy) {
  const auto png = File(FileFormat::kPng, d3dx9_fixtures::PatternImage(fmt::kX8R8G8B8, 8, 8));
  IDirect3DTexture9* texture = nullptr;
  // An ordinary texture in D3DPOOL_DEFAULT cannot be locked, so its pixels have to be written to a
  // system-memory texture first and handed over with UpdateTexture.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<uint32_t>(png.size()), 0, 0, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, &texture),
            D3D_OK);
  auto* recorder = static_cast<RecorderDevice9*>(device_);
  // The log is what tells the two routes apart: an entry for UpdateTexture shows that the copy was
  // used.
  EXPECT_FALSE(recorder->LogEntries("UpdateTexture").empty());
  texture->Release();
}

TEST_F(TextureHelpers, bad_files_fail_without_leaving_a_texture) {
  const auto dds = File(FileFormat::kDds, d3dx9_fixtures::PatternImage(fmt::kDXT1, 16, 16));
  // One missing byte at the end is enough to make the file invalid. The header is still whole, so
  // the loader has to compare the data's length with the size the header promises.
  const std::vector<uint8_t> truncated(dds.begin(), dds.end() - 1);
  // A non-null start value makes the later check meaningful: the helper itself has to write null
  // on failure. The value is only a marker and must never be dereferenced or released.
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, truncated.data(), static_cast<uint32_t>(truncated.size()), 0,
                                                0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                nullptr, nullptr, &texture),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  // A depth format cannot be made from colours.
  const auto png = File(FileFormat::kPng, d3dx9_fixtures::PatternImage(fmt::kX8R8G8B8, 4, 4));
  // Only failure as such is required here, not a particular error code.
  EXPECT_TRUE(D3DFailed(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<uint32_t>(png.size()), 0,
                                                            0, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                            D3DX_DEFAULT, 0, nullptr, nullptr, &texture)));
  EXPECT_EQ(texture, nullptr);
  // Counts what is still alive on the device after both failures, so textures or helper surfaces
  // created on the way must have been released as well.
  EXPECT_EQ(static_cast<RecorderDevice9*>(device_)->LiveResources(), 0u);
}

TEST_F(TextureHelpers, surface_to_surface_copy_without_filter_cuts_off_what_does_not_fit) {
  IDirect3DTexture9* source = nullptr;
  IDirect3DTexture9* dest = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source), D3D_OK);
  ASSERT_EQ(D3DXCreateTexture(device_, 64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &dest), D3D_OK);
  D3DLOCKED_RECT locked;
  source->LockRect(0, &locked, nullptr, 0);
  // The column number is stored as a plain 32-bit value, so after a copy each pixel tells which
  // source column it came from.
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * static_cast<uint32_t>(locked.Pitch) + x * 4, &x,
                  4);  // each pixel holds its column
  source->UnlockRect(0);
  IDirect3DSurface9* from = nullptr;
  IDirect3DSurface9* to = nullptr;
  source->GetSurfaceLevel(0, &from);
  dest->GetSurfaceLevel(0, &to);
  // The caller clips both rectangles to the destination, as a copy at x = 32 does.
  const D3D9Rect destRect{32, 0, 64, 64};
  // Both rectangles are 32x64, so without a filter each source pixel lands on exactly one
  // destination pixel. Source columns 32 to 63 would fall beyond the right edge and are left out.
  const D3D9Rect sourceRect{0, 0, 32, 64};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, &destRect, from, nullptr, &sourceRect, D3DX_FILTER_NONE, 0),
            D3D_OK);
  to->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  // Row 10 stands for all rows. Columns 0 to 31 lie outside the destination rectangle and keep the
  // zeros of the new texture; from 32 on the source column appears, so x = 40 has to read 8.
  for (uint32_t x = 0; x < 64; ++x) {
    uint32_t value;
    std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + 10 * static_cast<uint32_t>(locked.Pitch) + x * 4, 4);
    EXPECT_EQ(value, x < 32 ? 0u : x - 32) << x;
  }
  to->UnlockRect();
  // Between formats the pixels are converted.
  IDirect3DTexture9* small = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 64, 64, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &small), D3D_OK);
  IDirect3DSurface9* smallSurface = nullptr;
  small->GetSurfaceLevel(0, &smallSurface);
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(smallSurface, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_NONE, 0),
            D3D_OK);
  smallSurface->Release();
  small->Release();
  // GetSurfaceLevel hands out a counted reference, so each surface needs its own Release in
  // addition to that of its texture.
  from->Release();
  to->Release();
  source->Release();
  dest->Release();
}

TEST_F(TextureHelpers, surfaces_and_textures_save_to_every_file_kind_and_load_back) {
  // Five levels are the full chain for 16x8. The level count matters at the end of the test, where
  // the whole texture is saved.
  const Image source = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 16, 8, 5);
  const auto dds = File(FileFormat::kDds, source);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, dds.data(), static_cast<uint32_t>(dds.size()), 0, 0,
                                                D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  texture->GetSurfaceLevel(0, &surface);
  for (const auto kind : {D3DXIFF_BMP, D3DXIFF_JPG, D3DXIFF_TGA, D3DXIFF_PNG, D3DXIFF_PPM, D3DXIFF_DDS, D3DXIFF_DIB,
                          D3DXIFF_HDR, D3DXIFF_PFM}) {
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, kind, surface, nullptr, nullptr), D3D_OK) << kind;
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(buffer->GetBufferPointer(), buffer->GetBufferSize(), &info), D3D_OK);
    // The kind is recognised from the bytes alone, so every writer has to produce something the
    // reader tells apart from the others, including a DIB, which is a bitmap without the file
    // header.
    EXPECT_EQ(info.ImageFileFormat, kind);
    EXPECT_EQ(info.Width, 16u);
    // Saving a surface writes just that level, even to DDS and even though its texture has five.
    EXPECT_EQ(info.MipLevels, 1u);
    // Loading it back into a surface gives the pixels again (lossless kinds).
    IDirect3DSurface9* copy = nullptr;
    // The copy lives in system memory so that it can be locked below, and it has the picture's
    // size and format so that neither scaling nor conversion hides a difference.
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(copy, nullptr, nullptr, buffer->GetBufferPointer(),
                                              buffer->GetBufferSize(), nullptr, D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    // JPG is left out because it is lossy; PPM, HDR and PFM store no alpha, and the comparison
    // covers all four bytes of a pixel.
    if (kind == D3DXIFF_BMP || kind == D3DXIFF_TGA || kind == D3DXIFF_PNG || kind == D3DXIFF_DDS ||
        kind == D3DXIFF_DIB) {
      D3DLOCKED_RECT locked;
      copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
      // A row is 16 pixels of 4 bytes, 64 in all. Level 0 comes first in the image's bytes, so row
      // y starts at y * 64.
      for (uint32_t y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked.pBits) + y * static_cast<uint32_t>(locked.Pitch),
                              source.Bytes().data() + y * 64, 64),
                  0)
            << kind << " row " << y;
      copy->UnlockRect();
    }
    copy->Release();
    buffer->Release();
  }
  // A clipped part of the surface.
  ID3DXBuffer* buffer = nullptr;
  // Right and bottom are exclusive: 12 - 4 = 8 pixels wide and 6 - 2 = 4 high.
  const D3D9Rect part{4, 2, 12, 6};
  ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_PNG, surface, nullptr, &part), D3D_OK);
  D3DXIMAGE_INFO info;
  D3DXGetImageInfoFromFileInMemory(buffer->GetBufferPointer(), buffer->GetBufferSize(), &info);
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(info.Height, 4u);
  // The same variable receives the next buffer, and saving overwrites the pointer, so this
  // reference has to be released first.
  buffer->Release();
  // The whole texture as DDS keeps every level.
  ASSERT_EQ(D3DXSaveTextureToFileInMemory(&buffer, D3DXIFF_DDS, texture, nullptr), D3D_OK);
  Image reread;
  ImageInfo header;
  ASSERT_EQ(DecodeImage(static_cast<uint8_t*>(buffer->GetBufferPointer()), buffer->GetBufferSize(), reread, header),
            kOk);
  // Both byte arrays cover all five levels, so one comparison proves that each level was saved
  // unchanged and in the same order.
  EXPECT_EQ(reread.Bytes(), source.Bytes());
  buffer->Release();
  surface->Release();
  texture->Release();
}

TEST_F(TextureHelpers, render_targets_are_saved_through_a_read_back) {
  IDirect3DSurface9* target = nullptr;
  // The false argument makes the target not lockable, so its pixels can be reached only through a
  // copy into system memory.
  ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, &target, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->ColorFill(target, nullptr, D3DCOLOR_ARGB(255, 10, 20, 30)), D3D_OK);
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_BMP, target, nullptr, nullptr), D3D_OK);
  Image image;
  ImageInfo info;
  ASSERT_EQ(DecodeImage(static_cast<uint8_t*>(buffer->GetBufferPointer()), buffer->GetBufferSize(), image, info), kOk);
  // Pixels are stored with blue first, so the colour's red 10, green 20 and blue 30 come back as
  // 30, 20, 10.
  EXPECT_EQ(image.Bytes()[0], 30);
  EXPECT_EQ(image.Bytes()[1], 20);
  EXPECT_EQ(image.Bytes()[2], 10);
  buffer->Release();
  // Loading a file into part of it goes through a system-memory copy and
  // keeps the pixels outside the rectangle.
  const Image picture = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 4, 4);
  const auto png = File(FileFormat::kPng, picture);
  // The lower right quarter of the 8x8 target, exactly the size of the 4x4 picture, so nothing is
  // scaled.
  const D3D9Rect corner{4, 4, 8, 8};
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(target, nullptr, &corner, png.data(), static_cast<uint32_t>(png.size()),
                                            nullptr, D3DX_FILTER_NONE, 0, nullptr),
            D3D_OK);
  ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_DDS, target, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(DecodeImage(static_cast<uint8_t*>(buffer->GetBufferPointer()), buffer->GetBufferSize(), image, info), kOk);
  // Pixel (0, 0) lies outside the rectangle and has to keep the blue of the fill. If the
  // system-memory copy did not start from the target's present content, this value would be lost.
  EXPECT_EQ(image.Bytes()[0], 30);
  // The first and last picture rows are checked. Picture row 0 lands at pixel (4, 4), byte (4 * 8
  // + 4) * 4 = 144 of the target, and row 3, at byte 48 of the picture, lands in target row 7 at
  // byte 240.
  EXPECT_EQ(std::memcmp(image.Bytes().data() + (4 * 8 + 4) * 4, picture.Bytes().data(), 16), 0);
  EXPECT_EQ(std::memcmp(image.Bytes().data() + (7 * 8 + 4) * 4, picture.Bytes().data() + 48, 16), 0);
  auto* recorder = static_cast<RecorderDevice9*>(device_);
  // The two log entries show both directions: the target was read back into system memory, and the
  // changed pixels were sent to it with UpdateSurface.
  EXPECT_FALSE(recorder->LogEntries("GetRenderTargetData").empty());
  EXPECT_FALSE(recorder->LogEntries("UpdateSurface").empty());
  buffer->Release();
  target->Release();
}

}  // namespace
