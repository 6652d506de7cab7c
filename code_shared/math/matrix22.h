#pragma once

// A 2x2 float matrix stored row by row.
struct CMatMatrix22 {
  float m00 = 0.0f, m01 = 0.0f;
  float m10 = 0.0f, m11 = 0.0f;

  // (cos a, -sin a; sin a, cos a)
  void Rotation(float angle);
};
