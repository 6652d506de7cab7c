#pragma once

#include "code_shared/math/vector3.h"

// A 4-component float vector (homogeneous points, plane and sphere values).
struct CMatVector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  CMatVector4() = default;
  CMatVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  CMatVector4(const CMatVector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
};
