/*
 * Adds, subtracts and measures pairs of floats; the operators return new vectors and leave both
 * operands as they were.
 */
#pragma once

// A 2-component float vector; (0, 0) by default.
struct CMatVector2 {
  float x = 0.0f;
  float y = 0.0f;

  CMatVector2() = default;
  CMatVector2(float x_, float y_) : x(x_), y(y_) {}

  CMatVector2 operator+(const CMatVector2& v) const { return CMatVector2(x + v.x, y + v.y); }
  CMatVector2 operator-(const CMatVector2& v) const { return CMatVector2(x - v.x, y - v.y); }

  float Length() const;
};
