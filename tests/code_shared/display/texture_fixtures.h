/*
 * Builds DDS and BMP files as byte vectors and runs tests on a recorder display inside a temporary
 * working folder. MakeDds sizes its pixel data with the free function LevelBytes, so a test can
 * work out from the same DdsLayout where a level lies in the file. The fixture's own LevelBytes
 * reads a level back from the device without row padding, which lets the two be compared directly.
 * The registry is reached through a global instance, so Registry and Record are for use between
 * SetUp and TearDown.
 */
#pragma once
// Image files made in code for the texture tests: DDS files of any of the
// formats the registry reads, small 24-bit BMP files, and a recorder display
// whose working folder is a fresh temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "platform/d3d9/d3d9_format.h"
#include "tests/code_shared/display/recorder_display.h"

namespace dsp_texture_test {

// Tests fill this by position, as in {8, 4, format, 4, false, pitchFlag}, so the order of the
// fields matters. The defaults describe a 4 x 4 image with 32-bit pixels and one level.
struct DdsLayout {
  uint32_t width = 4;
  uint32_t height = 4;
  D3DFORMAT format = D3DFMT_A8R8G8B8;
  uint32_t mipCount = 1;  // > 1 writes the mip-map count flag
  bool cube = false;
  bool pitchFlag = false;  // uncompressed: pitch field holds the row pitch
};

// Lowest byte first, as both file formats need: 124 becomes 7C 00 00 00.
inline void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline bool IsBlockFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// Bits per pixel. A format not listed counts as 32, so a new one of another size needs its own
// case.
inline uint32_t BitsOf(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_DXT1: return 4;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 16;
    default: return 32;
  }
}

// Bytes of one level as the file holds it (tightly packed rows).
inline uint32_t LevelBytes(const DdsLayout& layout, uint32_t level) {
  // Each level halves the size, rounding down but never below 1: an 8 x 4 image has level 3 at 1 x
  // 1, although 4 >> 3 is 0.
  const uint32_t w = std::max<uint32_t>(1, layout.width >> level);
  const uint32_t h = std::max<uint32_t>(1, layout.height >> level);
  // Blocks cover 4 x 4 pixels and partial ones count in full. Sixteen pixels take 2 * bits bytes,
  // so 5 x 5 in DXT1 is 2 * 2 blocks of 8 bytes, 32 in all.
  if (IsBlockFormat(layout.format)) return ((w + 3) / 4) * ((h + 3) / 4) * 2 * BitsOf(layout.format);
  return w * h * BitsOf(layout.format) / 8;
}

// The header and then, per face and level, the bytes `pixel(face, level, i)`.
template <class Pixel>
std::vector<uint8_t> MakeDds(const DdsLayout& layout, Pixel pixel) {
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  const bool block = IsBlockFormat(layout.format);
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
  if (layout.mipCount > 1) flags |= 0x20000;
  // The flag tells how to read the size field written below: bytes per row or bytes of the whole
  // first level. For 8 x 4 pixels of 32 bits that is 32 or 128.
  flags |= layout.pitchFlag ? 0x8 : 0x80000;
  PutU32(out, 124);
  PutU32(out, flags);
  PutU32(out, layout.height);
  PutU32(out, layout.width);
  PutU32(out, layout.pitchFlag ? layout.width * BitsOf(layout.format) / 8 : LevelBytes(layout, 0));
  PutU32(out, 0);
  PutU32(out, layout.mipCount);
  for (int i = 0; i < 11; ++i) PutU32(out, 0);
  PutU32(out, 32);
  // All three branches write seven words, which keeps the pixel data at offset 128. For block
  // formats the D3DFORMAT value is itself the four-character code.
  if (block) {
    PutU32(out, 0x4);
    PutU32(out, static_cast<uint32_t>(layout.format));
    for (int i = 0; i < 5; ++i) PutU32(out, 0);
  } else if (layout.format == D3DFMT_R5G6B5) {
    PutU32(out, 0x40);
    PutU32(out, 0);
    PutU32(out, 16);
    PutU32(out, 0xF800);
    PutU32(out, 0x07E0);
    PutU32(out, 0x001F);
    PutU32(out, 0);
  } else {
    PutU32(out, 0x41);
    PutU32(out, 0);
    PutU32(out, 32);
    // Masks for red, green, blue and alpha. In little-endian order the bytes of a pixel are
    // therefore B, G, R, A.
    PutU32(out, 0x00FF0000);
    PutU32(out, 0x0000FF00);
    PutU32(out, 0x000000FF);
    PutU32(out, 0xFF000000);
  }
  PutU32(out, 0x1000 | (layout.mipCount > 1 ? 0x400008 : 0) | (layout.cube ? 0x8 : 0));
  // The cube bit together with the bits of all six faces.
  PutU32(out, layout.cube ? 0xFE00 : 0);
  for (int i = 0; i < 3; ++i) PutU32(out, 0);
  // A face's whole mip chain comes before the next face. FileLevel in the loading tests walks the
  // file in this same order.
  for (uint32_t face = 0; face < (layout.cube ? 6u : 1u); ++face)
    for (uint32_t level = 0; level < layout.mipCount; ++level)
      for (uint32_t i = 0; i < LevelBytes(layout, level); ++i) out.push_back(pixel(face, level, i));
  return out;
}

inline std::vector<uint8_t> MakeDds(const DdsLayout& layout) {
  // The value depends on position, level and face, so data read from the wrong place shows up:
  // level 1 of face 0 starts with 32 and level 0 of face 1 with 65.
  return MakeDds(layout, [](uint32_t face, uint32_t level, uint32_t i) {
    return static_cast<uint8_t>(i * 7 + level * 31 + face * 64 + 1);
  });
}

// A bottom-up 24-bit BMP, every pixel (b, g, r).
inline std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height, uint8_t b, uint8_t g, uint8_t r) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16,
  // while 4 pixels take 12 and need no padding.
  const uint32_t row = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> out = {'B', 'M'};
  // The pixels follow 14 bytes of file header and 40 of image header, 54 together.
  PutU32(out, 54 + row * height);
  PutU32(out, 0);
  PutU32(out, 54);
  PutU32(out, 40);
  PutU32(out, width);
  PutU32(out, height);
  out.push_back(1);
  out.push_back(0);
  out.push_back(24);
  out.push_back(0);
  for (int i = 0; i < 6; ++i) PutU32(out, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      out.push_back(b);
      out.push_back(g);
      out.push_back(r);
    }
    for (uint32_t p = width * 3; p < row; ++p) out.push_back(0);
  }
  return out;
}

// A recorder display with an open device and a fresh working folder; files
// written with WriteFile are found by the file system from there.
class TextureDisplay : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char templ[] = "/tmp/kst_textures_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    folder_ = templ;
    previous_ = std::filesystem::current_path();
    // The folder is changed before the display is set up and opened, so relative paths used from
    // then on resolve inside it.
    std::filesystem::current_path(folder_);
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    ASSERT_NE(Registry(), nullptr);
  }
  void TearDown() override {
    // The display goes first, while its working folder still exists. The process then leaves the
    // folder before it is deleted.
    RecorderDisplay::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // a test loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static CDspTexturesDX9* Registry() { return static_cast<CDspTexturesDX9*>(CDspTextures::Instance); }
  // The handle must belong to an existing texture, because the record pointer is dereferenced
  // without a check.
  static const CDspTextureRecord& Record(int32_t handle) { return *Registry()->GetRecord(handle); }

  // The bytes of one locked level of a 2D texture (or a cube face).
  static std::vector<uint8_t> LevelBytes(int32_t handle, uint32_t level, int32_t face = -1) {
    const CDspTextureRecord& record = Record(handle);
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    std::vector<uint8_t> bytes;
    HRESULT hr;
    if (face < 0) {
      record.texture->GetLevelDesc(level, &desc);
      hr = record.texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
    } else {
      record.cubeTexture->GetLevelDesc(level, &desc);
      hr = record.cubeTexture->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, D3DLOCK_READONLY);
    }
    // An empty result cannot equal the file's bytes, so a failed lock makes the comparing test
    // fail.
    if (D3DFailed(hr)) return bytes;
    // Rows are counted in blocks for compressed formats: 5 x 5 in DXT1 has two rows of 16 bytes.
    const uint32_t rows = D3D9RowCount(desc.Format, desc.Height);
    const uint32_t rowBytes = D3D9RowPitch(desc.Format, desc.Width);
    for (uint32_t r = 0; r < rows; ++r) {
      // Steps by the device's pitch but copies rowBytes, which leaves out any padding at the end
      // of a row.
      const auto* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(r) * locked.Pitch;
      bytes.insert(bytes.end(), row, row + rowBytes);
    }
    if (face < 0) record.texture->UnlockRect(level);
    else record.cubeTexture->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
    return bytes;
  }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

}  // namespace dsp_texture_test
