#pragma once

#include <cstdint>

// Scalar helpers of the geometry code. Single precision throughout.

// min when min > value, else max when max < value, else value. With min above
// max the result is min.
inline float ClampFloat(float value, float min, float max) {
  if (min > value) return min;
  if (max < value) return max;
  return value;
}

// The larger value; b when the two are equal.
inline float MaxFloat(float a, float b) { return b < a ? a : b; }

// The smaller value; b when the two are equal.
inline float MinFloat(float a, float b) { return b <= a ? b : a; }

// Truncation toward zero to a signed 32-bit integer. NaN and values outside
// the range give INT32_MIN (what the x86 conversion instruction yields)
// instead of undefined behaviour.
int32_t TruncateToInt(float value);

// ceil(value) as a signed 32-bit integer (out of range as TruncateToInt).
int32_t CeilToInt(float value);
