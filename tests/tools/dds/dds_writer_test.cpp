// DDS files from the kit read back through the image layer's DDS reader with
// their format, size, levels, faces and pixels.

#include <gtest/gtest.h>

#include <vector>

#include "platform/d3dx9/format.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_codecs.h"
#include "tools/dds/dds_writer.h"

using Kit::Dds::Format;

TEST(DdsWriter, ColourTexturesWithMipsReadBack) {
  std::vector<uint8_t> pixels(5 * 3 * 4);
  // An odd factor gives all 60 bytes different values despite the wrap at 256: byte 59 holds 413 -
  // 256 = 157.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  Kit::Dds::Texture texture;
  texture.width = 5;
  texture.height = 3;
  texture.levels.push_back(Kit::Dds::BuildMipChain(pixels, 5, 3));
  ASSERT_EQ(texture.levels[0].size(), 3u);  // 5x3, 2x1, 1x1
  const std::vector<uint8_t> file = Kit::Dds::WriteDds(texture);
  ASSERT_FALSE(file.empty());
  d3dx9::Image image;
  d3dx9::ImageInfo info;
  ASSERT_EQ(d3dx9::DecodeDds(file.data(), file.size(), &image, info), d3dx9::kOk);
  EXPECT_EQ(info.width, 5u);
  EXPECT_EQ(info.height, 3u);
  EXPECT_EQ(info.mipLevels, 3u);
  EXPECT_EQ(info.format, d3dx9::fmt::kA8R8G8B8);
  const d3dx9::LevelView top = image.Level(0, 0);
  // Byte 26 is the third channel of pixel 6, at x 1, y 1 in rows of 5, and holds 26 * 7 = 182. The
  // index counts on rows packed at 20 bytes.
  EXPECT_EQ(top.data[4 * 6 + 2], pixels[4 * 6 + 2]);
  const d3dx9::LevelView last = image.Level(0, 2);
  EXPECT_EQ(last.width, 1u);
}

TEST(DdsWriter, BlockCubesAndBadShapes) {
  Kit::Dds::Texture cube;
  cube.format = Format::kDxt1;
  cube.width = cube.height = 8;
  cube.cube = true;
  // The outer index of levels is the face, the inner one the mip level. An 8x8 DXT1 face has four
  // blocks of 8 bytes, 32 in all, filled with the face's number.
  for (int face = 0; face < 6; ++face)
    cube.levels.push_back(
        {std::vector<uint8_t>(Kit::Dds::LevelBytes(Format::kDxt1, 8, 8, 0), static_cast<uint8_t>(face))});
  const std::vector<uint8_t> file = Kit::Dds::WriteDds(cube);
  d3dx9::Image image;
  d3dx9::ImageInfo info;
  ASSERT_EQ(d3dx9::DecodeDds(file.data(), file.size(), &image, info), d3dx9::kOk);
  EXPECT_EQ(info.resourceType, d3dx9::ResourceType::kCubeTexture);
  EXPECT_EQ(info.format, d3dx9::fmt::kDXT1);

  Kit::Dds::Texture wrong = cube;
  // Face 3 is now one byte short, and the writer must answer with an empty file.
  wrong.levels[3][0].pop_back();
  EXPECT_TRUE(Kit::Dds::WriteDds(wrong).empty());
  // Starts again from the intact cube, so the missing sixth face is the only fault.
  wrong = cube;
  wrong.levels.pop_back();
  EXPECT_TRUE(Kit::Dds::WriteDds(wrong).empty());
}
