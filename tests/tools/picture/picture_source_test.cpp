/*
 * Checks that a picture described in text comes out with the right pixels and that faulty text is
 * refused with a message. Both tests pass a source string to DrawPictureSource, which fills a
 * picture or an error. The drawn one is probed through Pixel, then encoded by PicturePngBytes and
 * its size read back by DecodePng.
 */
#include "tools/picture/picture_source.h"

#include <gtest/gtest.h>

#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_codecs.h"

namespace {

// Four bytes a pixel, rows from the top: in a picture 8 wide, (0, 3) starts at byte (3 * 8 + 0) *
// 4 = 96.
const uint8_t* Pixel(const Kit::Picture& picture, uint32_t x, uint32_t y) {
  return &picture.m_rgba[(static_cast<size_t>(y) * picture.m_width + x) * 4];
}

TEST(PictureSource, ShapesAreDrawnInOrderAndBlendedByTheirAlpha) {
  Kit::Picture picture;
  std::string error;
  ASSERT_TRUE(
      Kit::DrawPictureSource("# a test\n"
                             "size 8 4\n"
                             "gradient 000000 ff0000   # black to red\n"
                             "rect 0 0 2 2 00ff00\n"
                             "rect 0 0 1 1 800000ff\n"  // half-transparent blue over the green
                             "circle 6 2 1 0000ff\n"
                             "polygon ffffff 2 0 4 0 4 2\n",
                             picture, error))
      << error;
  ASSERT_EQ(picture.m_width, 8u);
  ASSERT_EQ(picture.m_height, 4u);
  EXPECT_EQ(Pixel(picture, 0, 3)[0], 255) << "the gradient ends in its bottom colour";
  // Alpha 0x80 is 128 of 255, so the blue contributes 128 and leaves 255 * 127 / 255 = 127 of the
  // green.
  EXPECT_EQ(Pixel(picture, 0, 0)[1], 127);
  EXPECT_EQ(Pixel(picture, 0, 0)[2], 128);
  EXPECT_EQ(Pixel(picture, 1, 1)[1], 255);
  EXPECT_EQ(Pixel(picture, 6, 2)[2], 255);
  EXPECT_EQ(Pixel(picture, 3, 0)[0], 255) << "inside the triangle";
  // Green tells the white triangle from the gradient, which holds only red. The edge y = x - 2 is
  // at 0.5 under this pixel's centre (2.5, 1.5).
  EXPECT_EQ(Pixel(picture, 2, 1)[1], 0) << "outside the triangle, below its slope";

  // The PNG decodes back to the same size.
  const std::vector<uint8_t> png = Kit::PicturePngBytes(picture);
  ASSERT_FALSE(png.empty());
  d3dx9::ImageInfo info;
  ASSERT_EQ(d3dx9::DecodePng(png.data(), png.size(), nullptr, info), d3dx9::kOk);
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.height, 4u);
}

TEST(PictureSource, ASourceItCannotDrawIsRefusedNamingTheLine) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"", "no size"},
      {"rect 0 0 1 1 ffffff\n", "line 1: the size must come first"},
      {"size 0 4\n", "line 1"},
      {"size 5000 4\n", "line 1"},
      {"size 4 4\nsize 4 4\n", "line 2: a second size"},
      {"size 4 4\nrect 0 0 1 1 fffff\n", "line 2"},
      {"size 4 4\ncircle 1 1 nan ffffff\n", "line 2"},
      {"size 4 4\npolygon ffffff 0 0 1 1\n", "line 2"},
      {"size 4 4\npolygon ffffff 0 0 1 1 2\n", "line 2"},
      {"size 4 4\nsquare 0 0 1\n", "line 2: unknown command \"square\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Kit::Picture picture;
    std::string error;
    EXPECT_FALSE(Kit::DrawPictureSource(c.source, picture, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
