#include "code_shared/math/scalar.h"

#include <cmath>

int32_t TruncateToInt(float value) {
  // The range test is written so that NaN fails it too.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t CeilToInt(float value) { return TruncateToInt(std::ceil(value)); }
