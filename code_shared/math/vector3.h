#pragma once

struct CMatVector4;

// A 3-component float vector; (0, 0, 0) by default. Row vector: it is
// multiplied on the left of matrices.
struct CMatVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr CMatVector3() = default;
  constexpr CMatVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  void Set(float x_, float y_, float z_) {
    x = x_;
    y = y_;
    z = z_;
  }

  CMatVector3 operator+(const CMatVector3& v) const { return CMatVector3(x + v.x, y + v.y, z + v.z); }
  CMatVector3 operator-(const CMatVector3& v) const { return CMatVector3(x - v.x, y - v.y, z - v.z); }
  CMatVector3 operator-() const { return CMatVector3(-x, -y, -z); }
  CMatVector3 operator*(float s) const { return CMatVector3(x * s, y * s, z * s); }
  // One division and three multiplications, so results round like v * (1 / s).
  CMatVector3 operator/(float s) const {
    const float inv = 1.0f / s;
    return CMatVector3(x * inv, y * inv, z * inv);
  }
  bool operator==(const CMatVector3& v) const = default;

  float Dot(const CMatVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const;

  // this x v
  CMatVector3 CrossProduct3(const CMatVector3& v) const {
    return CMatVector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }

  // Sets this to (v.x, v.y, v.z) times 1 / v.w.
  void FromHomogeneous(const CMatVector4& v);

  // This divided by its length; the zero vector stays zero (the factor is 0).
  CMatVector3 GetNormalized() const;
  CMatVector3 GetNegated() const { return -*this; }
  // PerpendicularVector3 of this.
  CMatVector3 GetPerpendicular() const;
};

// s x v, scalar first.
inline CMatVector3 ScaleVector3(float s, const CMatVector3& v) { return CMatVector3(s * v.x, s * v.y, s * v.z); }

// A vector perpendicular to v, not normalised: v crossed with the axis along
// which v has its smallest component (ties go to Z, then to Y).
CMatVector3 PerpendicularVector3(const CMatVector3& v);
