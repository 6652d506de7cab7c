/*
 * Bends a linear fraction along a power or sine curve: with exponent 2, t = 0.5 gives 0.25 for
 * kind 1 and 0.75 for kind 2.
 */
#include "code_shared/math/ease_curve.h"

#include <cmath>

float CMatEaseCurve::Evaluate(float t) const {
  constexpr double kHalfPi = 1.5707963267948966;
  const double x = t;
  const double e = exponent;
  switch (kind) {
    case 1: return static_cast<float>(std::pow(x, e));
    case 2: return static_cast<float>(1.0 - std::pow(1.0 - x, e));
    case 3: return static_cast<float>(std::sin(x * kHalfPi));
    case 4: return static_cast<float>(std::pow(std::sin(x * kHalfPi), e));
    default: return t;
  }
}
