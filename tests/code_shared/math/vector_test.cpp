#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "code_shared/math/align_rect.h"
#include "code_shared/math/angle.h"
#include "code_shared/math/color.h"
#include "code_shared/math/scalar.h"
#include "code_shared/math/vector2.h"
#include "code_shared/math/vector3.h"
#include "code_shared/math/vector4.h"

namespace vector_test {

constexpr float kPi = 3.1415927f;

void ExpectVector(const CMatVector3& actual, const CMatVector3& expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MathVector, perpendicular_vector_crosses_with_the_axis_of_the_smallest_component) {
  struct Case {
    CMatVector3 v;
    CMatVector3 expected;
  };
  const Case cases[] = {
      {{0, 0, 5}, {-5, 0, 0}},                           // x and y tie at 0: Y is used
      {{3, 0, 0}, {0, -3, 0}},                           // y and z tie at 0: Z is used
      {{0, 0, 0}, {0, 0, 0}},  {{1, 2, 3}, {0, 3, -2}},  // x smallest: v x X
      {{2, 1, 3}, {-3, 0, 2}},                           // y smallest: v x Y
      {{2, 3, 1}, {3, -2, 0}},                           // z smallest: v x Z
      {{-1, 5, 1}, {5, 1, 0}},                           // |x| ties |z| with y larger: Z is used
  };
  for (const Case& c : cases) {
    const CMatVector3 p = PerpendicularVector3(c.v);
    ExpectVector(p, c.expected);
    EXPECT_FLOAT_EQ(p.Dot(c.v), 0.0f);
  }
}

TEST(MathVector, arithmetic_follows_the_component_formulas) {
  const CMatVector3 a(1, 2, 3);
  const CMatVector3 b(4, -5, 6);
  ExpectVector(a.CrossProduct3(b), {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
  ExpectVector(a + b, {5, -3, 9});
  ExpectVector(a - b, {-3, 7, -3});
  ExpectVector(ScaleVector3(2, a), {2, 4, 6});
  // Division multiplies by the reciprocal, so it rounds like v * (1 / s).
  const float third = 1.0f / 3.0f;
  EXPECT_EQ((CMatVector3(1, 2, 7) / 3.0f), CMatVector3(1 * third, 2 * third, 7 * third));

  CMatVector3 h;
  h.FromHomogeneous(CMatVector4(2, 4, 6, 2));
  ExpectVector(h, {1, 2, 3});
  EXPECT_FLOAT_EQ(CMatVector2(3, 4).Length(), 5.0f);
  ExpectVector(CMatVector3(0, 0, 0).GetNormalized(), {0, 0, 0});
}

TEST(MathColor, defaults_to_magenta_and_packs_as_blue_green_red_alpha) {
  const CMatColor unset;
  EXPECT_EQ(unset.r, 1.0f);
  EXPECT_EQ(unset.g, 0.0f);
  EXPECT_EQ(unset.b, 1.0f);

  // Channels above 1 are limited; the rest are truncated after x 255.
  const uint32_t packed = CMatColor(2.0f, 0.5f, 0.0f).ToPacked(255);
  uint8_t bytes[4];
  std::memcpy(bytes, &packed, 4);
  EXPECT_EQ(bytes[0], 0);    // blue
  EXPECT_EQ(bytes[1], 127);  // green
  EXPECT_EQ(bytes[2], 255);  // red
  EXPECT_EQ(bytes[3], 255);  // alpha
  EXPECT_EQ(packed, 0xFFFF7F00u);

  CMatColor color(0.3f, 0.3f, 0.3f);
  color.FromPacked(0x000000FFu);  // the bytes FF 00 00 00, blue first
  EXPECT_EQ(color.r, 0.0f);
  EXPECT_EQ(color.g, 0.0f);
  EXPECT_EQ(color.b, 1.0f);
  color.FromPacked(0x12804020u);  // alpha is ignored
  EXPECT_FLOAT_EQ(color.r, 128 * 0.003921569f);
  EXPECT_FLOAT_EQ(color.g, 64 * 0.003921569f);
  EXPECT_FLOAT_EQ(color.b, 32 * 0.003921569f);
}

TEST(MathColor, packing_out_of_range_channels_is_defined) {
  // No lower limit: a small negative channel keeps the low byte of its
  // truncated value; NaN and huge values pack like the x86 conversion (0).
  EXPECT_EQ(CMatColor(-0.5f, 0.0f, 0.0f).ToPacked(0), 0x00810000u);
  EXPECT_EQ(CMatColor(-1e20f, 0.0f, 0.0f).ToPacked(0), 0u);
  EXPECT_EQ(CMatColor(std::nanf(""), 0.0f, 0.0f).ToPacked(7), 0x07000000u);
}

TEST(MathColor, normalize_color_bytes_stretches_the_largest_to_255) {
  uint8_t black[3] = {0, 0, 0};
  EXPECT_EQ(NormalizeColorBytes(black, false), 0);
  EXPECT_EQ(black[0] | black[1] | black[2], 0);

  uint8_t rgb[4] = {10, 20, 40, 200};
  EXPECT_EQ(NormalizeColorBytes(rgb, false), 40);
  EXPECT_EQ(rgb[0], 63);
  EXPECT_EQ(rgb[1], 127);
  EXPECT_EQ(rgb[2], 255);
  EXPECT_EQ(rgb[3], 200);  // untouched without the flag

  uint8_t rgba[4] = {10, 20, 40, 80};
  EXPECT_EQ(NormalizeColorBytes(rgba, true), 80);
  EXPECT_EQ(rgba[0], 31);
  EXPECT_EQ(rgba[3], 255);
}

TEST(MathScalar, clamp_min_max_and_ceil_follow_their_tie_rules) {
  struct Case {
    float value, min, max, expected;
  };
  const Case cases[] = {{5, 0, 1, 1}, {-1, 0, 1, 0}, {0.5f, 0, 1, 0.5f}, {0.5f, 1, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(ClampFloat(c.value, c.min, c.max), c.expected);

  // On equal values the second argument is returned (visible with signed zeros).
  EXPECT_TRUE(std::signbit(MinFloat(0.0f, -0.0f)));
  EXPECT_FALSE(std::signbit(MinFloat(-0.0f, 0.0f)));
  EXPECT_TRUE(std::signbit(MaxFloat(0.0f, -0.0f)));
  EXPECT_EQ(MinFloat(1, 2), 1);
  EXPECT_EQ(MaxFloat(1, 2), 2);

  EXPECT_EQ(CeilToInt(1.2f), 2);
  EXPECT_EQ(CeilToInt(-1.8f), -1);
  EXPECT_EQ(CeilToInt(3e10f), INT32_MIN);
}

// A smoothed value closes the same part of its way in a frame of two steps
// as in two frames of one step, exactly its part in one step, and nothing
// in a frame of no time or of a time that is not a number.
TEST(MathScalar, smoothing_closes_as_much_of_the_way_in_one_long_frame_as_in_its_steps) {
  constexpr float kStep = 1.0f / 60.0f;
  EXPECT_EQ(SmoothingPart(0.15f, kStep, kStep), 0.15f);
  const float twoSteps = 1.0f - (1.0f - 0.15f) * (1.0f - 0.15f);
  EXPECT_NEAR(SmoothingPart(0.15f, kStep, 2.0f * kStep), twoSteps, 1e-6f);
  // A tenth of a second is six steps; a second leaves almost nothing.
  EXPECT_NEAR(SmoothingPart(0.2f, kStep, 0.1f), 1.0f - std::pow(0.8f, 6.0f), 1e-5f);
  EXPECT_NEAR(SmoothingPart(0.2f, kStep, 1.0f), 1.0f, 1e-5f);
  EXPECT_LE(SmoothingPart(0.2f, kStep, 1000.0f), 1.0f);
  for (const float none : {0.0f, -kStep, std::nanf("")}) EXPECT_EQ(SmoothingPart(0.15f, kStep, none), 0.0f);
  EXPECT_EQ(SmoothingPart(0.15f, 0.0f, kStep), 0.0f);
  // A part beyond the whole way closes the whole way at once.
  EXPECT_EQ(SmoothingPart(1.5f, kStep, 0.5f * kStep), 1.0f);
}

TEST(MathAngle, difference_and_interpolation_take_the_short_way) {
  struct Case {
    float a, b, expected;
  };
  const Case cases[] = {
      {3.0f, -3.0f, 0.28318548f},                         // across pi
      {-3.0f, 3.0f, -0.28318548f}, {0.0f, kPi, -kPi},     // pi itself wraps to -pi
      {0.0f, 1.0f, 1.0f},          {10.0f, 10.5f, 0.5f},  // inputs beyond a turn are wrapped first
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleDifference(c.a, c.b), c.expected, 2e-6f) << c.a << " " << c.b;

  EXPECT_NEAR(InterpolateAngle(3.0f, -3.0f, 1.0f), -3.0f, 2e-6f);  // wrapped past pi
  EXPECT_NEAR(InterpolateAngle(0.0f, 1.0f, 0.25f), 0.25f, 1e-6f);
  EXPECT_NEAR(WrapAngle(7.0f), 7.0f - 2 * kPi, 1e-6f);
  EXPECT_NEAR(WrapAngle(-4.0f), -4.0f + 2 * kPi, 1e-6f);
}

TEST(MathAngle, angles_from_direction_measure_yaw_from_the_other_axis) {
  const float yaw = 0.4f;
  const float pitch = 0.3f;
  const CMatVector3 dir = DirectionFromAngles(yaw, pitch);
  EXPECT_NEAR(dir.Length(), 1.0f, 1e-6f);
  float outYaw = 0, outPitch = 0;
  AnglesFromDirection(dir, outYaw, outPitch);
  EXPECT_NEAR(outPitch, pitch, 1e-6f);
  EXPECT_NEAR(outYaw, kPi / 2 - yaw, 1e-6f);

  AnglesFromDirection(CMatVector3(0, 0, 3), outYaw, outPitch);
  EXPECT_EQ(outYaw, 0.0f);
  EXPECT_EQ(outPitch, 0.0f);
}

TEST(MathAlignRect, places_by_mode_on_each_axis) {
  const CMatRect16 parent{0, 100, 10, 200};
  struct Case {
    int32_t mode;
    int16_t offset;
    int16_t left, right, top, bottom;
  };
  // The same mode and offset on both axes; width 5, height 20.
  const Case cases[] = {
      {0, 2, 2, 7, 102, 122},
      {1, 0, 3, 8, 140, 160},
      {2, 1, 4, 9, 179, 199},
      {9, 3, 0, 5, 0, 20},
  };
  for (const Case& c : cases) {
    const CMatRectPlacement placement{c.mode, c.mode, c.offset, c.offset, 5, 20};
    const CMatRect16 r = AlignRect(placement, parent);
    EXPECT_EQ(r.left, c.left) << c.mode;
    EXPECT_EQ(r.right, c.right) << c.mode;
    EXPECT_EQ(r.top, c.top) << c.mode;
    EXPECT_EQ(r.bottom, c.bottom) << c.mode;
  }
  // Centring truncates toward zero: (-3 + 0) / 2 is -1, 5 / 2 is 2.
  const CMatRect16 r = AlignRect(CMatRectPlacement{1, 0, 0, 0, 5, 0}, CMatRect16{-3, 0, 0, 0});
  EXPECT_EQ(r.left, -3);
}

}  // namespace vector_test
