/*
 * Checks how images change size and format: mip levels generated from a top level, colours
 * resampled, whole images converted, textures built from a file image plus a request, and
 * rectangles copied between levels. Each test builds a small image from given values or from the
 * shared pattern, runs the operation and compares bytes or unpacked colours. Expected values are
 * worked by hand or reached by a second route. The tests share helpers but no state.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/texture_image.h"

namespace {

using namespace d3dx9;

// A 4 x 2 L8 image with the given values, row by row.
Image Grey(std::vector<uint8_t> values, uint32_t width, uint32_t height, uint32_t levels) {
  // EXPECT is used because ASSERT needs a function that returns void. Level 0 comes first in the
  // image's bytes, so copying the values to the front fills the top level and leaves the lower
  // ones to be generated. There must be no more values than the image has bytes.
  Image image;
  EXPECT_EQ(image.Create(ResourceType::kTexture, fmt::kL8, width, height, 1, levels), kOk);
  std::copy(values.begin(), values.end(), image.Bytes().begin());
  return image;
}

// Copies one level of face 0, with all its depth slices, so that levels can be compared as plain
// vectors.
std::vector<uint8_t> LevelBytes(const Image& image, uint32_t level) {
  const LevelView view = image.Level(0, level);
  return std::vector<uint8_t>(view.data, view.data + view.slicePitch * view.depth);
}

TEST(MipChain, point_takes_the_top_left_pixel_and_linear_averages_the_block) {
  const std::vector<uint8_t> top = {0, 100, 20, 40, 200, 60, 80, 120};
  Image point = Grey(top, 4, 2, 3);
  ASSERT_EQ(GenerateMipLevels(point, 1, filter::kPoint), kOk);
  EXPECT_EQ(LevelBytes(point, 1), (std::vector<uint8_t>{0, 20}));
  EXPECT_EQ(LevelBytes(point, 2), (std::vector<uint8_t>{0}));
  Image linear = Grey(top, 4, 2, 3);
  // The left 2 x 2 block gives (0 + 100 + 200 + 60) / 4 = 90 and the right one (20 + 40 + 80 +
  // 120) / 4 = 65. The last level averages those two to 77.5, which rounds up to 78.
  ASSERT_EQ(GenerateMipLevels(linear, 1, filter::kLinear), kOk);
  EXPECT_EQ(LevelBytes(linear, 1), (std::vector<uint8_t>{90, 65}));
  EXPECT_EQ(LevelBytes(linear, 2), (std::vector<uint8_t>{78}));
}

TEST(MipChain, odd_sizes_average_the_covered_area) {
  // 3 x 1 -> 1 x 1 covers all three pixels equally.
  Image image = Grey({30, 60, 90}, 3, 1, 2);
  // Averaging just the first two pixels would give 45; 60 shows that the third one counts too.
  ASSERT_EQ(GenerateMipLevels(image, 1, filter::kBox), kOk);
  EXPECT_EQ(LevelBytes(image, 1), (std::vector<uint8_t>{60}));
}

TEST(Resample, no_filter_cuts_off_and_pads_with_transparent_black) {
  const std::vector<Color4> src = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  // The source is 2 x 2 and the result 3 x 1. The top row is copied to columns 0 and 1, column 2
  // has no source pixel and becomes transparent, and the second source row is dropped.
  const std::vector<Color4> out = ResampleColors(src, 2, 2, 1, 3, 1, 1, filter::kNone);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].r, 1.0f);
  EXPECT_EQ(out[1].g, 1.0f);
  EXPECT_EQ(out[2].a, 0.0f);
}

TEST(Conversion, converts_between_block_and_plain_formats_both_ways) {
  const Image source = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 8, 8, 2);
  Image dxt, back;
  ASSERT_EQ(ConvertImage(source, fmt::kDXT5, dxt), kOk);
  EXPECT_EQ(dxt.Bytes().size(), 64u + 16u);  // 2 x 2 blocks, then one block
  ASSERT_EQ(ConvertImage(dxt, fmt::kA8R8G8B8, back), kOk);
  std::vector<Color4> a, b;
  ReadLevelColors(fmt::kA8R8G8B8, source.Level(0, 0), a);
  ReadLevelColors(fmt::kA8R8G8B8, back.Level(0, 0), b);
  // Block compression loses precision, so alpha may differ by 0.02, about five steps of 255.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i].a, b[i].a, 0.02f) << i;
  Image depth;
  // Depth formats hold no colour, so the conversion has to report an error.
  EXPECT_NE(ConvertImage(source, fmt::kD24S8, depth), kOk);
}

TEST(TextureImage, skipped_levels_are_taken_from_the_file_and_the_rest_generated) {
  const Image file = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 256, 128, 3);  // 3 of 9 levels stored
  TextureRequest request;
  request.width = 64;
  request.height = 32;
  request.levels = FullChainLength(64, 32);
  request.format = fmt::kA8R8G8B8;
  // Skipping two levels of 256 x 128 lands on 64 x 32, exactly the requested top, so it can be
  // copied byte for byte. It is also the last level the file stores, which leaves levels 1 to 6 to
  // be generated.
  request.skipLevels = 2;
  Image out;
  ASSERT_EQ(BuildTextureImage(file, request, out), kOk);
  EXPECT_EQ(out.Width(), 64u);
  EXPECT_EQ(out.Height(), 32u);
  EXPECT_EQ(out.Levels(), 7u);
  EXPECT_EQ(LevelBytes(out, 0), LevelBytes(file, 2));
  // Level 1 is made from level 0 by averaging.
  Image expected = out;
  // Rebuilds the lower levels of a copy from the same top, which gives the reference for level 1.
  ASSERT_EQ(GenerateMipLevels(expected, 1, filter::kBox), kOk);
  EXPECT_EQ(LevelBytes(out, 1), LevelBytes(expected, 1));
}

TEST(TextureImage, a_differently_sized_top_is_resampled_and_converted) {
  const Image file = d3dx9_fixtures::PatternImage(fmt::kX8R8G8B8, 16, 16, 1);
  TextureRequest request;
  request.width = 8;
  request.height = 4;
  request.levels = 1;
  request.format = fmt::kR5G6B5;
  Image out;
  ASSERT_EQ(BuildTextureImage(file, request, out), kOk);
  EXPECT_EQ(out.GetFormat(), fmt::kR5G6B5);
  EXPECT_EQ(out.Bytes().size(), 8u * 4u * 2u);
  // A 2D file fills all six faces of a cube request.
  request.type = ResourceType::kCubeTexture;
  // Cube faces are square, so the height has to match the width of 8. The result goes into the
  // same out image, replacing the earlier texture.
  request.height = 8;
  ASSERT_EQ(BuildTextureImage(file, request, out), kOk);
  // One face takes 8 * 8 * 2 = 128 bytes. The first and last faces are compared.
  EXPECT_EQ(LevelBytes(out, 0), std::vector<uint8_t>(out.Level(5, 0).data, out.Level(5, 0).data + 128));
}

TEST(CopyRect, unfiltered_copy_clips_to_the_smaller_rectangle_and_keeps_the_rest) {
  const Image src = d3dx9_fixtures::PatternImage(fmt::kA8R8G8B8, 8, 8);
  Image dst;
  ASSERT_EQ(dst.Create(ResourceType::kTexture, fmt::kA8R8G8B8, 8, 8, 1, 1), kOk);
  // Source 8 wide placed at x = 4: only its left 4 columns land.
  ASSERT_EQ(CopyLevelRect(fmt::kA8R8G8B8, src.Level(0, 0), PixelRect{0, 0, 4, 8}, fmt::kA8R8G8B8, dst.Level(0, 0),
                          PixelRect{4, 0, 8, 8}, filter::kNone),
            kOk);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t* d = dst.Bytes().data() + (y * 8 + x) * 4;
      // Columns 0 to 3 lie outside the target rectangle and keep the zero alpha they had after
      // Create. Column x from 4 on must equal source column x - 4.
      if (x < 4) {
        EXPECT_EQ(d[3], 0) << x;
      } else {
        EXPECT_EQ(std::memcmp(d, src.Bytes().data() + (y * 8 + x - 4) * 4, 4), 0) << x << "," << y;
      }
    }
  }
  // A rectangle reaching past its level, here 9 columns of 8, is an error and is not clipped.
  EXPECT_NE(CopyLevelRect(fmt::kA8R8G8B8, src.Level(0, 0), PixelRect{0, 0, 9, 8}, fmt::kA8R8G8B8, dst.Level(0, 0),
                          PixelRect{0, 0, 8, 8}, filter::kNone),
            kOk);
}

TEST(CopyRect, writing_into_a_block_format_touches_only_the_covered_blocks) {
  Image dst = d3dx9_fixtures::PatternImage(fmt::kDXT1, 8, 8);
  // Taken before the copy. An 8 x 8 DXT1 level has four blocks of 8 bytes in row order, so the
  // first 24 bytes are the three blocks that must stay the same.
  const std::vector<uint8_t> before = dst.Bytes();
  const Image src = d3dx9_fixtures::PatternImage(fmt::kX8R8G8B8, 4, 4);
  ASSERT_EQ(CopyLevelRect(fmt::kX8R8G8B8, src.Level(0, 0), PixelRect{0, 0, 4, 4}, fmt::kDXT1, dst.Level(0, 0),
                          PixelRect{4, 4, 8, 8}, filter::kNone),
            kOk);
  // Blocks (0,0), (1,0), (0,1) unchanged; block (1,1) rewritten.
  EXPECT_EQ(std::vector<uint8_t>(dst.Bytes().begin(), dst.Bytes().begin() + 24),
            std::vector<uint8_t>(before.begin(), before.begin() + 24));
  // Between equal block formats on block edges the blocks move unchanged.
  Image copy;
  ASSERT_EQ(copy.Create(ResourceType::kTexture, fmt::kDXT1, 8, 8, 1, 1), kOk);
  // Exact equality is expected because nothing is decoded and encoded again on this path.
  ASSERT_EQ(CopyLevelRect(fmt::kDXT1, dst.Level(0, 0), PixelRect{0, 0, 8, 8}, fmt::kDXT1, copy.Level(0, 0),
                          PixelRect{0, 0, 8, 8}, filter::kNone),
            kOk);
  EXPECT_EQ(copy.Bytes(), dst.Bytes());
}

}  // namespace
