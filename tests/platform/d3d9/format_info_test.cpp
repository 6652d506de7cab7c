// Format sizes, result names and vertex input locations shared by both devices.

#include <gtest/gtest.h>

#include <set>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/shader_interface.h"

namespace format_info_test {

// Checks the lookup helpers that describe formats, mip chains, error codes and vertex inputs,
// without creating a device. Inputs go straight to the functions and the results are compared with
// worked values, including the fallbacks for unknown input.
TEST(FormatInfo, PitchesAndRowsCountBlocksForDxtFormats) {
  struct Case {
    D3DFORMAT format;
    std::uint32_t width, height;
    std::uint32_t pitch, rows;
  } cases[] = {
      {D3DFMT_DXT1, 5, 5, 16, 2},          {D3DFMT_DXT5, 5, 5, 32, 2},   {D3DFMT_DXT3, 1, 1, 16, 1},
      {D3DFMT_A8R8G8B8, 3, 2, 12, 2},      {D3DFMT_R5G6B5, 3, 2, 6, 2},  {D3DFMT_L8, 7, 1, 7, 1},
      {D3DFMT_A32B32G32R32F, 2, 2, 32, 2}, {D3DFMT_G32R32F, 1, 1, 8, 1}, {D3DFMT_R8G8B8, 3, 1, 9, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D3D9RowPitch(c.format, c.width), c.pitch) << D3D9FormatName(c.format);
    EXPECT_EQ(D3D9RowCount(c.format, c.height), c.rows) << D3D9FormatName(c.format);
  }
  // An unknown format yields a pitch of zero.
  EXPECT_EQ(D3D9RowPitch(static_cast<D3DFORMAT>(12345), 4), 0u);
  // The longer side sets the length: 256 halves eight times to reach 1, giving nine levels. The
  // optional third size counts too, so 16 gives five.
  EXPECT_EQ(D3D9FullChainLength(256, 128), 9u);
  EXPECT_EQ(D3D9FullChainLength(1, 1), 1u);
  EXPECT_EQ(D3D9FullChainLength(4, 4, 16), 5u);
  // Halving rounds down, so 5 becomes 2, and the result stops at 1 when the shift would leave 0.
  EXPECT_EQ(D3D9LevelSize(5, 1), 2u);
  EXPECT_EQ(D3D9LevelSize(5, 7), 1u);
}

TEST(FormatInfo, StoredFilesSeeDirect3DNumbers) {
  EXPECT_EQ(D3DFMT_A8R8G8B8, 21u);
  EXPECT_EQ(D3DFMT_L16, 81u);
  EXPECT_EQ(D3DFMT_A32B32G32R32F, 116u);
  // The DXT values are four-character codes with the first letter in the lowest byte.
  EXPECT_EQ(D3DFMT_DXT1, 0x31545844u);
  EXPECT_EQ(D3DFMT_DXT5, 0x35545844u);
  // Fixes the layout, as padding would shift every element after the first in an array.
  EXPECT_EQ(sizeof(D3DVERTEXELEMENT9), 8u);
}

TEST(FormatInfo, ErrorNamesCoverTheCodesTheDisplayReports) {
  EXPECT_STREQ(D3D9ErrorName(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STREQ(D3D9ErrorName(D3DERR_DEVICENOTRESET), "D3DERR_DEVICENOTRESET");
  EXPECT_STREQ(D3D9ErrorName(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY");
  EXPECT_STREQ(D3D9ErrorName(E_FAIL), "E_FAIL");
  // An unlisted code gets a printable text instead of a null pointer.
  EXPECT_STREQ(D3D9ErrorName(static_cast<HRESULT>(0x80001234u)), "Unknown error");
}

TEST(FormatInfo, EveryUsedSemanticHasItsOwnInputLocation) {
  const std::pair<std::uint8_t, std::uint8_t> used[] = {
      {D3DDECLUSAGE_POSITION, 0},     {D3DDECLUSAGE_NORMAL, 0},      {D3DDECLUSAGE_COLOR, 0},
      {D3DDECLUSAGE_COLOR, 1},        {D3DDECLUSAGE_BLENDWEIGHT, 0}, {D3DDECLUSAGE_BLENDWEIGHT, 1},
      {D3DDECLUSAGE_BLENDINDICES, 0}, {D3DDECLUSAGE_TANGENT, 0},     {D3DDECLUSAGE_BINORMAL, 0},
      {D3DDECLUSAGE_TEXCOORD, 0},     {D3DDECLUSAGE_TEXCOORD, 1},    {D3DDECLUSAGE_TEXCOORD, 2},
      {D3DDECLUSAGE_TEXCOORD, 3},     {D3DDECLUSAGE_TEXCOORD, 4},    {D3DDECLUSAGE_TEXCOORD, 5},
  };
  // A set drops duplicates, so a size equal to the input count proves that no two semantics share
  // a location.
  std::set<std::int32_t> locations;
  for (const auto& [usage, index] : used) {
    const std::int32_t location = D3D9AttributeLocation(usage, index);
    EXPECT_GE(location, 0);
    EXPECT_LT(location, 16);
    locations.insert(location);
  }
  EXPECT_EQ(locations.size(), std::size(used));
  // A semantic without a location reports -1, which callers must not use as an index.
  EXPECT_EQ(D3D9AttributeLocation(D3DDECLUSAGE_TEXCOORD, 7), -1);
}

}  // namespace format_info_test
