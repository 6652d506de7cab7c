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

// The part of its way to a target that a value closes in a frame of
// `frameTime` seconds when it closes `partPerStep` of it in every step of
// `stepLength` seconds: as much as the steps in that time would close one
// after another, so that it settles in the same time at any frame rate. A
// frame of exactly one step closes `partPerStep` itself; a frame of no time
// (or of a time that is not a number) closes nothing.
float SmoothingPart(float partPerStep, float stepLength, float frameTime);
