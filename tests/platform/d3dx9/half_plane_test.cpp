/*
 * Pins the conversions between float and half down to the bit, then checks the plane built from a
 * point and a normal. The half checks go from a table of known values and rounding ties to a sweep
 * over the non-NaN bit patterns, sent to float and back. Fixed one-way values stand beside the
 * sweep, because a round trip alone can't see errors that cancel out.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9_math.h"
#include "platform/d3dx9/half.h"

namespace {

struct HalfCase {
  float value;
  uint16_t half;
};

TEST(HalfFloat, converts_known_values_with_round_to_nearest_even) {
  const HalfCase cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},  // largest finite half
      {65520.0f, 0x7C00},  // rounds up past it: infinity
      {1e6f, 0x7C00},
      {std::ldexp(1.0f, -24), 0x0001},         // smallest subnormal
      {std::ldexp(1.0f, -25), 0x0000},         // half of it ties to even zero
      {std::ldexp(3.0f, -26), 0x0001},         // above the tie rounds up
      {std::ldexp(1.0f, -14), 0x0400},         // smallest normal
      {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // tie, even stays
      {1.0f + std::ldexp(3.0f, -11), 0x3C02},  // tie, odd rounds up
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
  };
  for (const auto& c : cases) {
    D3DXFLOAT16 half;
    D3DXFloat32To16Array(&half, &c.value, 1);
    // Bits are compared, not floats: -0.0f equals 0.0f as a float, so a lost sign would go unseen.
    EXPECT_EQ(half.value, c.half) << c.value;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(d3dx9::HalfToFloat(d3dx9::FloatToHalf(nan))));
}

TEST(HalfFloat, every_non_nan_half_survives_a_round_trip_through_float) {
  std::vector<D3DXFLOAT16> halves;
  for (uint32_t h = 0; h < 0x10000; ++h) {
    // The 2 x 1023 NaN patterns are left out, which leaves 63490 values that must come back bit
    // for bit.
    if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) continue;  // NaNs
    halves.push_back(D3DXFLOAT16{static_cast<uint16_t>(h)});
  }
  std::vector<float> floats(halves.size());
  std::vector<D3DXFLOAT16> back(halves.size());
  D3DXFloat16To32Array(floats.data(), halves.data(), static_cast<uint32_t>(halves.size()));
  D3DXFloat32To16Array(back.data(), floats.data(), static_cast<uint32_t>(floats.size()));
  for (size_t i = 0; i < halves.size(); ++i) ASSERT_EQ(back[i].value, halves[i].value) << floats[i];
  // 0x3555 has exponent field 13 and mantissa 341, so it is 2^-2 x (1 + 341/1024) =
  // 0.333251953125.
  EXPECT_EQ(d3dx9::HalfToFloat(0x0001), std::ldexp(1.0f, -24));
  EXPECT_EQ(d3dx9::HalfToFloat(0x3555), 0.333251953125f);
}

TEST(Plane, from_point_and_normal_keeps_the_normal_and_puts_the_point_on_the_plane) {
  const D3DXVECTOR3 point{1.0f, 2.0f, 3.0f};
  const D3DXVECTOR3 normal{0.0f, 0.0f, 2.0f};  // not normalised: kept as given
  D3DXPLANE plane;
  EXPECT_EQ(D3DXPlaneFromPointNormal(&plane, &point, &normal), &plane);
  EXPECT_FLOAT_EQ(plane.a, 0.0f);
  EXPECT_FLOAT_EQ(plane.b, 0.0f);
  EXPECT_FLOAT_EQ(plane.c, 2.0f);
  // d is minus the dot product of normal and point: -(2 x 3) = -6.
  EXPECT_FLOAT_EQ(plane.d, -6.0f);
  const D3DXVECTOR3 tilted{0.5f, -1.0f, 0.25f};
  D3DXPlaneFromPointNormal(&plane, &point, &tilted);
  EXPECT_FLOAT_EQ(plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d, 0.0f);
}

}  // namespace
