/*
 * Derives a view volume from a view-projection matrix and tests boxes and spheres against it.
 * Construction stores the matrix, then takes corners, axes and eye from its inverse and the six
 * planes straight from its columns. The tests use only the planes and their octants, so a changed
 * matrix needs both compute steps again before any answer is valid.
 */
#include "code_shared/math/frustum.h"

#include <cmath>

#include "code_shared/math/classification.h"
#include "code_shared/math/vector4.h"

namespace frustum_cpp {

CMatVector3 ClipToWorld(const CMatMatrix44& inverse, float x, float y, float z) {
  CMatVector3 world;
  world.FromHomogeneous(TransformVector4ByMatrix4(CMatVector4(x, y, z, 1.0f), inverse));
  return world;
}

CMatPlane NormalizedPlane(float a, float b, float c, float d) {
  // No test for a zero normal: only a degenerate matrix gives one.
  const float inv = 1.0f / CMatVector3(a, b, c).Length();
  return CMatPlane(CMatVector3(a * inv, b * inv, c * inv), d * inv);
}

}  // namespace frustum_cpp

CMatFrustum::CMatFrustum() {
  matrix.SetIdentity();
  ComputeCorners();
  ComputePlanesAndOctants();
}

CMatFrustum::CMatFrustum(const CMatMatrix44& viewProjection) : matrix(viewProjection) {
  ComputeCorners();
  ComputePlanesAndOctants();
}

void CMatFrustum::ComputeCorners() {
  using frustum_cpp::ClipToWorld;
  CMatMatrix44 inv;
  matrix.Inverse(inv);

  // Clip depth runs from 0 at the near plane to 1 at the far plane; the order within each face
  // matches CMatBoundingBox::GetCorners.
  static constexpr float kCornerClip[8][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0},
                                              {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
  for (int i = 0; i < 8; ++i) corners[i] = ClipToWorld(inv, kCornerClip[i][0], kCornerClip[i][1], kCornerClip[i][2]);

  const CMatVector3 nearCentre = ClipToWorld(inv, 0, 0, 0);
  const CMatVector3 farCentre = ClipToWorld(inv, 0, 0, 1);
  const CMatVector3 rightMiddle = ClipToWorld(inv, 1, 0, 0);
  const CMatVector3 topMiddle = ClipToWorld(inv, 0, 1, 0);
  forward = (farCentre - nearCentre).GetNormalized();
  up = (topMiddle - nearCentre).GetNormalized();
  right = (rightMiddle - nearCentre).GetNormalized();

  // An orthographic matrix's w does not depend on depth, so it has no eye.
  if (std::fabs(inv.m23) < 1e-6f) {
    // The midpoint stands in for the eye, which makes the near and far distances equal.
    origin = (nearCentre + farCentre) / 2.0f;
  } else {
    // The eye is the point that projects to clip (0, 0, z, 0), so the inverse's third row divided
    // by its w gives it back.
    origin = CMatVector3(inv.m20, inv.m21, inv.m22) / inv.m23;
  }
  nearDistance = (nearCentre - origin).Length();
  farDistance = (farCentre - origin).Length();
}

void CMatFrustum::ComputePlanesAndOctants() {
  using frustum_cpp::NormalizedPlane;
  const CMatMatrix44& m = matrix;
  // Each plane restates a clip limit with its normal pointing inwards: x <= w becomes column 3
  // minus column 0. For the identity matrix the right plane is (-1, 0, 0) with d = 1, positive
  // where x < 1.
  planes[kNear] = NormalizedPlane(m.m02, m.m12, m.m22, m.m32);
  planes[kFar] = NormalizedPlane(m.m03 - m.m02, m.m13 - m.m12, m.m23 - m.m22, m.m33 - m.m32);
  planes[kRight] = NormalizedPlane(m.m03 - m.m00, m.m13 - m.m10, m.m23 - m.m20, m.m33 - m.m30);
  planes[kLeft] = NormalizedPlane(m.m03 + m.m00, m.m13 + m.m10, m.m23 + m.m20, m.m33 + m.m30);
  planes[kTop] = NormalizedPlane(m.m03 - m.m01, m.m13 - m.m11, m.m23 - m.m21, m.m33 - m.m31);
  planes[kBottom] = NormalizedPlane(m.m03 + m.m01, m.m13 + m.m11, m.m23 + m.m21, m.m33 + m.m31);
  for (int i = 0; i < 6; ++i) octants[i] = GetSignOctant(planes[i].normal);
}

int32_t CMatFrustum::ClassifyBoxInFrustum(const CMatBoundingBox& box) const {
  int32_t result = kMatInside;
  for (int i = 0; i < 6; ++i) {
    const int32_t side = ClassifyBoxAgainstPlane(planes[i], octants[i], box);
    if (side == kMatOutside) return kMatOutside;
    // Crossing cannot return at once, since a later plane may still put the box wholly outside.
    if (side == kMatCrossing) result = kMatCrossing;
  }
  return result;
}

bool CMatFrustum::BoxVisibleInFrustum(const CMatBoundingBox& box) const {
  for (int i = 0; i < 6; ++i) {
    // One corner per plane decides, and a corner exactly on the plane still counts as visible.
    if (ClassifyBoxCornerByOctant(planes[i], octants[i], box) == kMatBehind) return false;
  }
  return true;
}

int32_t CMatFrustum::ClassifySphereInFrustum(const CMatSphere& sphere) const {
  bool crossing = false;
  for (const CMatPlane& plane : planes) {
    const float s = plane.DistanceTo(sphere.centre);
    // With radius 2, a signed distance of -3 is outside, 1 is crossing and 5 is inside this plane;
    // touching counts as crossing.
    if (s < -sphere.radius) return kMatOutside;
    if (s <= sphere.radius) crossing = true;
  }
  return crossing ? kMatCrossing : kMatInside;
}
