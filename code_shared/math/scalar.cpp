/*
 * Converts floats to integers with a defined result for unrepresentable input, and scales a
 * per-step smoothing fraction to the frame time.
 */
#include "code_shared/math/scalar.h"

#include <cmath>

int32_t TruncateToInt(float value) {
  // The range test is written so that NaN fails it too.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t CeilToInt(float value) { return TruncateToInt(std::ceil(value)); }

float SmoothingPart(float partPerStep, float stepLength, float frameTime) {
  if (!(frameTime > 0.0f) || !(stepLength > 0.0f)) return 0.0f;
  const float part = ClampFloat(partPerStep, 0.0f, 1.0f);
  const float steps = frameTime / stepLength;
  if (steps == 1.0f) return part;
  // Each step leaves 1 - part of the way: part 0.5 over two steps leaves 0.25, so 0.75 is closed.
  return 1.0f - std::pow(1.0f - part, steps);
}
