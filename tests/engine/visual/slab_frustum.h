#pragma once

#include "code_shared/math/frustum.h"

namespace visual_test {

// An orthographic frustum whose x range is [left, right] and whose y and z
// ranges cover everything the tests place.
inline CMatFrustum Slab(float left, float right) {
  CMatMatrix44 m;
  m.m00 = 2.0f / (right - left);
  m.m30 = -(right + left) / (right - left);
  m.m11 = 1.0f / 1000.0f;
  m.m22 = 1.0f / 2000.0f;
  m.m32 = 0.5f;
  m.m33 = 1.0f;
  return CMatFrustum(m);
}

}  // namespace visual_test
