/*
 * Keeps a view's matrices in step: SetPosition and SetProjection both end in UpdateViewProjection,
 * so the product and its inverse follow either change. Picking also needs SetViewportSize to have
 * run, as that sets the pixel scales.
 */
#include "code_shared/display/view_matrices.h"

CDspViewMatrices::CDspViewMatrices()
    : World(kMatIdentityTransform), Camera(kMatIdentityTransform), View(kMatIdentityTransform),
      ViewProjection(kMatIdentityMatrix44), InverseViewProjection(kMatIdentityMatrix44),
      Projection(kMatIdentityMatrix44) {}

void CDspViewMatrices::SetViewportSize(float width, float height) {
  ViewportWidth = width;
  ViewportHeight = height;
  PixelScaleX = 2.0f / width;
  PixelScaleY = 2.0f / height;
}

void CDspViewMatrices::SetPosition(const CMatTransform& camera) {
  Camera = camera;
  View = camera.GetInverse();
  UpdateViewProjection();
}

void CDspViewMatrices::SetProjection(const CMatMatrix44& projection) {
  Projection = projection;
  UpdateViewProjection();
}

void CDspViewMatrices::UpdateViewProjection() {
  ViewProjection = MultiplyMatrix44(TransformToMatrix44(View), Projection);
  ViewProjection.Inverse(InverseViewProjection);
}

CMatVector3 CDspViewMatrices::ScreenToWorldDirection(float x, float y) const {
  // Maps the pixel to -1..1 and divides out the projection's scale: at width 800, x = 0 gives -1
  // and x = 400 gives 0.
  const float right = (PixelScaleX * x - 1.0f) / Projection.m00;
  const float up = (1.0f - PixelScaleY * y) / Projection.m11;
  return Camera.axisX * right + Camera.axisY * up + Camera.axisZ;
}

CMatTransform CDspViewMatrices::GetCameraInObjectSpace() const { return World.GetRelative(Camera); }
