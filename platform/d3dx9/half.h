#pragma once
// IEEE 754 half-precision conversions (round to nearest even; infinities,
// NaNs and subnormals kept).
#include <cstddef>
#include <cstdint>

namespace d3dx9 {

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

}  // namespace d3dx9
