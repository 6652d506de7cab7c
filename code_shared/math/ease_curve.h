#pragma once

#include <cstdint>

// An ease curve for interface, post-effect and camera moves. Kinds: 1 ease in
// (t^e), 2 ease out (1 - (1 - t)^e), 3 sine, 4 sine to the power e; 0 and any
// other kind are linear.
struct CMatEaseCurve {
  int32_t kind = 0;
  float exponent = 1.0f;

  // t in [0, 1]: the eased fraction. Computed in double precision.
  float Evaluate(float t) const;
};
