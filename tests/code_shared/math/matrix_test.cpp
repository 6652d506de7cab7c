/*
 * Checks the rotation, projection, transform and easing code against hand-worked values, and
 * against a second route to the same result. Vectors are rows multiplied from the left, so in a
 * product the left matrix acts first, and a transform's position sits in the last row of its 4x4
 * matrix. The small helpers compare element by element within a tolerance. The transform tests use
 * the 4x4 product and inverse as their reference, so a failure there can also come from the 4x4
 * code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/math/ease_curve.h"
#include "code_shared/math/matrix22.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/transform.h"

namespace matrix_test {

constexpr float kPi = 3.1415927f;
// Rounded to float, this is slightly more than pi/2, so its cosine comes out near -4e-8 instead of
// 0. Quarter turns are therefore compared within a tolerance.
constexpr float kHalfPi = 1.5707964f;

void ExpectVector(const CMatVector3& actual, const CMatVector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectMatrix(const CMatMatrix33& a, const CMatMatrix33& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) ExpectVector(a.GetRow(i), b.GetRow(i), tolerance);
}

void ExpectMatrix44(const CMatMatrix44& a, const CMatMatrix44& b, float tolerance = 1e-5f) {
  // Naming each field keeps the comparison independent of how the matrix is laid out in memory.
  // The reported index is row * 4 + column, so "element 14" is m32.
  const float* pa[16] = {&a.m00, &a.m01, &a.m02, &a.m03, &a.m10, &a.m11, &a.m12, &a.m13,
                         &a.m20, &a.m21, &a.m22, &a.m23, &a.m30, &a.m31, &a.m32, &a.m33};
  const float* pb[16] = {&b.m00, &b.m01, &b.m02, &b.m03, &b.m10, &b.m11, &b.m12, &b.m13,
                         &b.m20, &b.m21, &b.m22, &b.m23, &b.m30, &b.m31, &b.m32, &b.m33};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(*pa[i], *pb[i], tolerance) << "element " << i;
}

CMatMatrix33 Identity33() {
  CMatMatrix33 m;
  m.SetIdentity();
  return m;
}

// Clip-space depth of a view-space point at distance z.
float DepthAt(const CMatMatrix44& projection, float z) {
  // As a row vector times the matrix, clip.w is z * m23 + m33. With m23 = 1 and m33 = 0 this
  // divides by the distance; with m23 = 0 and m33 = 1 depth stays linear.
  const CMatVector4 clip = TransformVector4ByMatrix4(CMatVector4(0, 0, z, 1), projection);
  return clip.z / clip.w;
}

TEST(MathMatrix33, cardinal_rotations_are_left_handed_row_matrices) {
  struct Case {
    int axis;
    CMatVector3 in;
    CMatVector3 out;
  };
  const Case cases[] = {
      {1, {1, 0, 0}, {0, 0, 1}},  {1, {0, 0, 1}, {-1, 0, 0}}, {0, {0, 1, 0}, {0, 0, -1}}, {0, {0, 0, 1}, {0, 1, 0}},
      {2, {1, 0, 0}, {0, -1, 0}}, {2, {0, 1, 0}, {1, 0, 0}},  {3, {1, 2, 3}, {1, 2, 3}},  // any other index is the
                                                                                          // identity
  };
  for (const Case& c : cases) {
    CMatMatrix33 m;
    m.RotationCardinal(c.axis, kHalfPi);
    ExpectVector(TransformVectorByMatrix3(c.in, m), c.out);
    ExpectVector(m.RotateVectorByMatrix3(c.in), c.out);
  }
  CMatMatrix33 y;
  y.RotationCardinal(1, kHalfPi);
  // Row 0 is the image of the X unit vector, which ties the stored layout to the first case above.
  ExpectVector(y.GetRow(0), {0, 0, 1});
}

TEST(MathMatrix33, axis_rotation_matches_the_cardinal_ones_only_for_a_unit_axis) {
  // An angle whose sine (0.644) and cosine (0.765) differ, so mixing them up would show.
  const float a = 0.7f;
  const CMatVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    CMatMatrix33 byAxis, cardinal;
    byAxis.RotationAxis(axes[i], a);
    cardinal.RotationCardinal(i, a);
    ExpectMatrix(byAxis, cardinal);

    // Starting from the identity leaves only the added rotation; this does not show on which side
    // RotateAboutAxis multiplies.
    CMatMatrix33 rotated = Identity33();
    rotated.RotateAboutAxis(axes[i], a);
    ExpectMatrix(rotated, cardinal);
  }
  // A long axis: the (1 - cos) terms are normalised, the sine terms are not.
  CMatMatrix33 unit, doubled;
  unit.RotationAxis(CMatVector3(0, 0, 1), a);
  doubled.RotationAxis(CMatVector3(0, 0, 2), a);
  EXPECT_FLOAT_EQ(doubled.m01, 2 * unit.m01);
  EXPECT_FLOAT_EQ(doubled.m10, 2 * unit.m10);
  EXPECT_FLOAT_EQ(doubled.m00, unit.m00);
  EXPECT_FLOAT_EQ(doubled.m22, unit.m22);
}

TEST(MathMatrix33, euler_angles_round_trip_and_fold_at_the_poles) {
  struct Case {
    CMatVector3 angles;
    CMatVector3 expected;
  };
  // The second and third cases have x or z beyond pi/2, so recovering them needs the full quadrant
  // and not just a sine. At the poles x and z turn about the same line; only their sum or
  // difference survives, and z is reported as 0.
  const Case cases[] = {
      {{0.3f, 0.2f, 0.1f}, {0.3f, 0.2f, 0.1f}},
      {{-1.0f, 0.7f, 2.5f}, {-1.0f, 0.7f, 2.5f}},
      {{2.0f, -1.2f, -0.4f}, {2.0f, -1.2f, -0.4f}},
      {{0.3f, kHalfPi, 0.1f}, {0.4f, kHalfPi, 0.0f}},    // x + z goes into x
      {{0.3f, -kHalfPi, 0.1f}, {0.2f, -kHalfPi, 0.0f}},  // x - z goes into x
  };
  for (const Case& c : cases) {
    CMatMatrix33 m;
    m.RotationEuler(c.angles);
    // The loose tolerance is for the poles: close to a sine of 1, an error of 1e-7 in the sine
    // moves the angle by about sqrt(2e-7), or 4.5e-4.
    ExpectVector(m.ToEulerAngles(), c.expected, 1e-3f);

    // The explicit formula is the product of the three cardinal rotations.
    CMatMatrix33 rx, ry, rz;
    rx.RotationCardinal(0, c.angles.x);
    ry.RotationCardinal(1, c.angles.y);
    rz.RotationCardinal(2, c.angles.z);
    ExpectMatrix(m, MultiplyMatrix33(MultiplyMatrix33(rx, ry), rz));
  }
  // Away from the poles the round trip is tight.
  CMatMatrix33 m;
  m.RotationEuler(CMatVector3(0.3f, 0.2f, 0.1f));
  ExpectVector(m.ToEulerAngles(), {0.3f, 0.2f, 0.1f}, 1e-6f);
}

TEST(MathMatrix33, inverse_rotate_undoes_a_uniformly_scaled_rotation) {
  CMatMatrix33 rotation, scale;
  rotation.RotationEuler(CMatVector3(0.4f, -0.9f, 1.3f));
  scale.Scaling(3, 3, 3);
  const CMatMatrix33 m = MultiplyMatrix33(rotation, scale);
  const CMatVector3 v(1.5f, -2.0f, 0.25f);
  // The matrix is 3R, so multiplying by its transpose alone would return 9v. Getting v back shows
  // that InverseRotate also takes out the squared scale.
  ExpectVector(m.InverseRotate(TransformVectorByMatrix3(v, m)), v);
  ExpectMatrix(MultiplyMatrix33(rotation, rotation.GetTransposed()), Identity33());
}

// The signs match the 3x3 rotation about axis 2, which takes (1, 0, 0) to (0, -1, 0).
TEST(MathMatrix22, rotation_is_cos_minus_sin_over_sin_cos) {
  CMatMatrix22 m;
  m.Rotation(kHalfPi);
  EXPECT_NEAR(m.m00, 0.0f, 1e-6f);
  EXPECT_NEAR(m.m01, -1.0f, 1e-6f);
  EXPECT_NEAR(m.m10, 1.0f, 1e-6f);
  EXPECT_NEAR(m.m11, 0.0f, 1e-6f);
}

TEST(MathMatrix44, perspective_uses_a_quarter_of_the_field_of_view) {
  struct Case {
    float fov, aspect, nearZ, farZ;
    float m00, m11, m22, m32;
  };
  // The expected values follow m11 = 1 / tan(fov / 4), m00 = m11 / aspect, m22 = far / (far -
  // near) and m32 = -near * m22. For the second row: 1 / tan(pi/6) = 1.732, halved by the aspect
  // to 0.866, and 101 / 100 = 1.01.
  const Case cases[] = {
      {2 * kHalfPi, 1.0f, 1.0f, 101.0f, 1.0f, 1.0f, 1.01f, -1.01f},                      // tan(pi/4) = 1
      {2 * kPi / 3, 2.0f, 1.0f, 101.0f, 0.8660254f, 1.7320508f, 1.01f, -1.01f},          // tan(pi/6)
      {kHalfPi, 1.5f, 0.5f, 1000.0f, 1.6094757f, 2.4142136f, 1.0005003f, -0.50025013f},  // tan(pi/8)
  };
  for (const Case& c : cases) {
    CMatMatrix44 p;
    p.m01 = 9;  // every element is written
    p.SetPerspectiveFov(c.fov, c.aspect, c.nearZ, c.farZ);
    // Only the non-zero elements are set below, so this relies on a default-constructed
    // CMatMatrix44 being all zero.
    CMatMatrix44 expected;
    expected.m00 = c.m00;
    expected.m11 = c.m11;
    expected.m22 = c.m22;
    expected.m23 = 1;
    expected.m32 = c.m32;
    ExpectMatrix44(p, expected, 2e-5f);
    EXPECT_NEAR(DepthAt(p, c.nearZ), 0.0f, 1e-5f);
    EXPECT_NEAR(DepthAt(p, c.farZ), 1.0f, 1e-5f);
  }

  CMatMatrix44 scale;
  // Here the x and y scales are given directly, while depth still runs from 0 at the near plane to
  // 1 at the far plane.
  scale.SetPerspectiveScale(2, 3, 1, 101);
  EXPECT_EQ(scale.m00, 2.0f);
  EXPECT_EQ(scale.m11, 3.0f);
  EXPECT_NEAR(DepthAt(scale, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(DepthAt(scale, 101), 1.0f, 1e-6f);
}

TEST(MathMatrix44, fixed_and_orthographic_projections_map_depth_as_documented) {
  CMatMatrix44 fixed;
  fixed.SetFixedPerspective();
  EXPECT_EQ(DepthAt(fixed, 2), 0.0f);
  // Both checks fit a depth of 0.5 - 1/z: 0 at z = 2, approaching but not reaching 0.5 far away.
  EXPECT_NEAR(DepthAt(fixed, 1e7f), 0.5f, 1e-6f);

  CMatMatrix44 ortho;
  // Width 4, height 2, near 1, far 5: the scales are 2/4 and 2/2, the depth factor is 1 / (5 - 1)
  // and the offset is -1/4. These are exact in binary, so exact comparison works.
  ortho.SetOrthographic(4, 2, 1, 5);
  EXPECT_EQ(ortho.m00, 0.5f);
  EXPECT_EQ(ortho.m11, 1.0f);
  EXPECT_EQ(ortho.m22, 0.25f);
  EXPECT_EQ(ortho.m32, -0.25f);
  EXPECT_EQ(ortho.m23, 0.0f);
  EXPECT_EQ(DepthAt(ortho, 1), 0.0f);
  EXPECT_EQ(DepthAt(ortho, 5), 1.0f);
}

TEST(MathMatrix44, inverse_undoes_the_matrix_and_does_not_refuse_a_singular_one) {
  // The determinant is 24, so the inverse exists. It is checked on both sides of the product.
  CMatMatrix44 m{2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 1, 5, -2, 3, 1};
  CMatMatrix44 inv;
  m.Inverse(inv);
  CMatMatrix44 identity;
  identity.SetIdentity();
  ExpectMatrix44(MultiplyMatrix44(m, inv), identity);
  ExpectMatrix44(MultiplyMatrix44(inv, m), identity);
  EXPECT_EQ(m.GetTransposed().m30, m.m03);
  EXPECT_EQ(m.GetTransposed().m12, m.m21);

  CMatMatrix44 projection;
  projection.SetPerspectiveFov(1.2f, 1.3f, 0.5f, 300.0f);
  projection.Inverse(inv);
  ExpectMatrix44(MultiplyMatrix44(projection, inv), identity);

  // A singular matrix is not refused: the result is simply not finite.
  CMatMatrix44 zero;
  zero.Inverse(inv);
  EXPECT_FALSE(std::isfinite(inv.m00));
  EXPECT_FALSE(std::isfinite(inv.m33));
}

CMatTransform MakeTransform(const CMatVector3& angles, float scale, const CMatVector3& position) {
  CMatMatrix33 rotation;
  rotation.RotationEuler(angles);
  CMatTransform t;
  t.SetRotation(rotation);
  // SetRotation writes the axes, so the scale has to be applied after it.
  t.axisX = t.axisX * scale;
  t.axisY = t.axisY * scale;
  t.axisZ = t.axisZ * scale;
  t.position = position;
  return t;
}

TEST(MathTransform, inverse_multiply_and_relative_agree_with_the_4x4_matrices) {
  const CMatTransform a = MakeTransform({0.3f, -0.5f, 1.1f}, 2.0f, {4, -1, 7});
  const CMatTransform b = MakeTransform({-1.0f, 0.2f, 0.4f}, 2.0f, {-3, 2, 0.5f});
  const CMatMatrix44 ma = TransformToMatrix44(a);
  const CMatMatrix44 mb = TransformToMatrix44(b);
  EXPECT_EQ(ma.m33, 1.0f);
  EXPECT_EQ(ma.m30, 4.0f);
  EXPECT_EQ(ma.m03, 0.0f);

  // A uniform scale of 2 inverts to axes scaled by 1/2.
  const CMatTransform inverse = a.GetInverse();
  EXPECT_NEAR(inverse.axisX.Length(), 0.5f, 1e-6f);
  CMatMatrix44 maInverse;
  ma.Inverse(maInverse);
  ExpectMatrix44(TransformToMatrix44(inverse), maInverse);

  CMatMatrix44 identity;
  identity.SetIdentity();
  ExpectMatrix44(TransformToMatrix44(a.Multiply(inverse)), identity);
  // Multiply applies its argument first: a.Multiply(b) takes a point through b and then a.
  // GetRelative expresses b in the space of a. The products reach larger values, hence the wider
  // tolerance.
  ExpectMatrix44(TransformToMatrix44(a.Multiply(b)), MultiplyMatrix44(mb, ma), 1e-4f);
  ExpectMatrix44(TransformToMatrix44(a.GetRelative(b)), MultiplyMatrix44(mb, maInverse), 1e-4f);

  const CMatVector3 p(0.5f, 3.0f, -2.0f);
  const CMatVector3 moved = a.TransformPoint(p);
  const CMatVector4 viaMatrix = TransformVector4ByMatrix4(CMatVector4(p, 1), ma);
  ExpectVector(moved, {viaMatrix.x, viaMatrix.y, viaMatrix.z});
  ExpectVector(a.InverseTransformPoint(moved), p);
}

TEST(MathTransform, built_from_an_axes_matrix_takes_its_rows_as_axes) {
  CMatMatrix33 axes;
  axes.RotationCardinal(1, kHalfPi);
  axes.m10 = 5.0f;  // not a rotation: the rows are copied, not interpreted
  const CMatTransform t(axes, CMatVector3(1, 2, 3));
  EXPECT_EQ(t.axisX, axes.GetRow(0));
  // Row 1 of this rotation is exactly (0, 1, 0) before the change. Rows 0 and 2 hold a rounded
  // cosine, so they are compared with GetRow instead of literals.
  EXPECT_EQ(t.axisY, CMatVector3(5, 1, 0));
  EXPECT_EQ(t.axisZ, axes.GetRow(2));
  EXPECT_EQ(t.position, CMatVector3(1, 2, 3));
  // The point (1, 0, 0) goes to row 0 plus the position.
  ExpectVector(t.TransformPoint({1, 0, 0}), CMatVector3(1, 2, 3) + axes.GetRow(0));
}

TEST(MathTransform, look_at_builds_a_left_handed_frame) {
  struct Case {
    CMatVector3 eye, target, up;
    CMatVector3 x, y, z;
  };
  // The forward axis is target minus eye, normalised; x is up cross z, and y is z cross x. In the
  // second case (0, 1, 0) x (1, 0, 0) = (0, 0, -1). The third shows that the length of up does not
  // matter.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 5}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 2, 3}, {4, 2, 3}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {{0, 0, 0}, {0, 0, 5}, {0, 3, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // Target on the eye: a zero forward axis, and so zero side axes.
      {{1, 1, 1}, {1, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    CMatTransform t;
    t.SetLookAt(c.eye, c.target, c.up);
    ExpectVector(t.axisX, c.x);
    ExpectVector(t.axisY, c.y);
    ExpectVector(t.axisZ, c.z);
    EXPECT_EQ(t.position, c.eye);
  }
}

TEST(MathEaseCurve, evaluates_each_kind_and_falls_back_to_linear) {
  struct Case {
    int32_t kind;
    float exponent, t, expected;
  };
  // Kind 1 is t^e (0.5^2 = 0.25) and kind 2 is 1 - (1 - t)^e (0.75). The value for kind 3 is
  // sin(pi/6), a quarter sine wave at t = 1/3. Kinds 7 and -1 return t, and the last case shows an
  // exponent below 1: sqrt(0.25) = 0.5.
  const Case cases[] = {
      {0, 3, 0.3f, 0.3f}, {1, 2, 0.5f, 0.25f}, {2, 2, 0.5f, 0.75f}, {3, 5, 1.0f / 3, 0.5f},
      {4, 2, 0.5f, 0.5f}, {7, 2, 0.3f, 0.3f},  {-1, 2, 0.6f, 0.6f}, {1, 0.5f, 0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    const CMatEaseCurve curve{c.kind, c.exponent};
    EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-6f) << "kind " << c.kind;
  }
}

}  // namespace matrix_test
