#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/clip_segment.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/matrix33_stream.h"

namespace clip_test {

TEST(MathClip, clips_segments_to_the_rectangle) {
  const CMatRectFloat rect{0, 0, 10, 10};
  struct Case {
    CMatVector2 p0, p1;
    int32_t result;
    CMatVector2 q0, q1;
  };
  const Case cases[] = {
      {{1, 1}, {9, 9}, 1, {1, 1}, {9, 9}},      // inside: unchanged
      {{-5, 1}, {-1, 9}, 2, {-5, 1}, {-1, 9}},  // wholly left
      {{1, 12}, {9, 15}, 2, {1, 12}, {9, 15}},  // wholly below (y grows downwards)
      {{-5, 5}, {5, 5}, 1, {0, 5}, {5, 5}},      {{5, 5}, {-5, 5}, 1, {5, 5}, {0, 5}},  // the second point is clipped
      {{-5, 5}, {15, 5}, 1, {0, 5}, {10, 5}},    {{5, -5}, {5, 15}, 1, {5, 0}, {5, 10}},
      {{-5, -5}, {15, 15}, 1, {0, 0}, {10, 10}},  // through two corners
      {{-5, 4}, {4, -5}, 2, {0, -1}, {4, -5}},    // passes outside the corner; moved points stay moved
      {{0, 0}, {10, 10}, 1, {0, 0}, {10, 10}},    // on the border counts as inside
      {{-10, 15}, {20, 0}, 1, {0, 10}, {10, 5}},
  };
  for (const Case& c : cases) {
    CMatVector2 p0 = c.p0;
    CMatVector2 p1 = c.p1;
    EXPECT_EQ(ClipSegmentToRect(rect, p0, p1), c.result) << c.p0.x << "," << c.p0.y;
    EXPECT_FLOAT_EQ(p0.x, c.q0.x);
    EXPECT_FLOAT_EQ(p0.y, c.q0.y);
    EXPECT_FLOAT_EQ(p1.x, c.q1.x);
    EXPECT_FLOAT_EQ(p1.y, c.q1.y);
  }
}

// Nine floats as stored: little-endian, or each value reversed for a stream
// with the swap flag.
std::vector<uint8_t> MatrixBytes(const float (&values)[9], bool bigEndian) {
  std::vector<uint8_t> bytes(36);
  for (int i = 0; i < 9; ++i) {
    uint8_t raw[4];
    std::memcpy(raw, &values[i], 4);
    for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = bigEndian ? raw[3 - k] : raw[k];
  }
  return bytes;
}

TEST(MathMatrixStream, reads_nine_floats_in_row_order_and_honours_the_swap_flag) {
  const float values[9] = {1.5f, -2, 3, 4.25f, 5, 6, -7, 8, 9.125f};
  for (const bool swap : {false, true}) {
    const std::vector<uint8_t> bytes = MatrixBytes(values, swap);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, swap);
    CMatMatrix33 m;
    StreamReadMatrix33(stream, m);
    EXPECT_FALSE(stream.HasFailed());
    EXPECT_TRUE(stream.IsEnd());
    EXPECT_EQ(m.GetRow(0), CMatVector3(1.5f, -2, 3)) << swap;
    EXPECT_EQ(m.GetRow(1), CMatVector3(4.25f, 5, 6)) << swap;
    EXPECT_EQ(m.GetRow(2), CMatVector3(-7, 8, 9.125f)) << swap;
  }
  // The same bytes read with the wrong flag come out reversed, so not equal.
  const std::vector<uint8_t> little = MatrixBytes(values, false);
  CBaseMemoryStreamIn wrong(little.data(), 36, false, true);
  CMatMatrix33 m;
  StreamReadMatrix33(wrong, m);
  EXPECT_NE(m.m00, 1.5f);
}

TEST(MathMatrixStream, a_short_stream_leaves_the_matrix_unchanged) {
  const float values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<uint8_t> bytes = MatrixBytes(values, false);
  CBaseMemoryStreamIn stream(bytes.data(), 35, false, false);
  CMatMatrix33 m;
  m.SetIdentity();
  StreamReadMatrix33(stream, m);
  EXPECT_TRUE(stream.HasFailed());
  EXPECT_EQ(m.GetRow(0), CMatVector3(1, 0, 0));
  EXPECT_EQ(m.GetRow(2), CMatVector3(0, 0, 1));

  // A failure from before stays marked after a good read.
  CBaseMemoryStreamIn again(bytes.data(), 36, false, false);
  again.SetFailed();
  StreamReadMatrix33(again, m);
  EXPECT_TRUE(again.HasFailed());
}

}  // namespace clip_test
