#pragma once

#include <cstdint>

// Plain value types of the physics layer. Matrices follow the engine's
// column-vector convention: a point p maps to M p + t, and m[r][c] is the
// element at row r, column c.
namespace nx {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool operator==(const Vec3&) const = default;
};

struct Mat33 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  bool operator==(const Mat33&) const = default;
};

struct Mat34 {
  Mat33 M;
  Vec3 t;
  bool operator==(const Mat34&) const = default;
};

struct Bounds3 {
  Vec3 min;
  Vec3 max;
};

}  // namespace nx
