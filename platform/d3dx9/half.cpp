/*
 * Converts between float and half by taking the bit patterns apart, with separate paths for
 * special, normal, subnormal and zero values. The two functions share no state, and every half
 * that is not a NaN survives a trip through float unchanged.
 */
#include "platform/d3dx9/half.h"

#include <cstring>

namespace d3dx9 {

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t exponent = (bits >> 23) & 0xFFu;
  uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) {
    // Infinity stays infinity; a NaN keeps a quiet payload bit so it stays a NaN.
    return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? (0x200u | (mantissa >> 13)) : 0u));
  }
  const int32_t unbiased = static_cast<int32_t>(exponent) - 127;
  // Values from 65536 up have no finite half and become infinity.
  if (unbiased > 15) return static_cast<uint16_t>(sign | 0x7C00u);
  if (unbiased >= -14) {
    uint32_t half = (static_cast<uint32_t>(unbiased + 15) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    // Ties go to the even neighbour: 65520 lies halfway above 0x7BFF, which is odd, so it carries
    // to 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent: correct
    return static_cast<uint16_t>(sign | half);
  }
  // Below 2^-25, half the smallest subnormal, everything rounds to a signed zero.
  if (unbiased < -25) return static_cast<uint16_t>(sign);
  // Subnormal half: shift the mantissa with its hidden bit into place.
  mantissa |= 0x800000u;
  // Ranges from 14 (exponent -15) to 24 (exponent -25), so the shifts below stay in range.
  const uint32_t shift = static_cast<uint32_t>(-unbiased - 14 + 13);
  uint32_t half = mantissa >> shift;
  const uint32_t rest = mantissa & ((1u << shift) - 1u);
  const uint32_t halfway = 1u << (shift - 1);
  if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
  return static_cast<uint16_t>(sign | half);
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    // 112 is the difference of the exponent biases, 127 - 15.
    bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Normalises a subnormal: 0x0001 needs ten shifts, so e falls from 113 to 103, which is 2^-24.
    // The loop ends because the mantissa is not zero.
    uint32_t e = 113;
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --e;
    }
    bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

}  // namespace d3dx9
