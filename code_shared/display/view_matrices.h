#pragma once
// The camera transform set of a view (also held by the interface desktop):
// the world transform of the current draw, the camera placement and its
// inverse, the view-projection matrix and its inverse, the projection, and
// the viewport size.

#include "code_shared/math/matrix44.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CDspViewMatrices {
 public:
  CDspViewMatrices();

  void SetViewportSize(float width, float height);
  // Camera to world: rows right, up, forward, then the position.
  void SetPosition(const CMatTransform& camera);
  void SetProjection(const CMatMatrix44& projection);

  // The unnormalised world direction through a viewport pixel (picking).
  CMatVector3 ScreenToWorldDirection(float x, float y) const;
  // The camera placement in the coordinates of the current world transform.
  CMatTransform GetCameraInObjectSpace() const;

  CMatTransform World;
  CMatTransform Camera;
  CMatTransform View;
  CMatMatrix44 ViewProjection;
  CMatMatrix44 InverseViewProjection;
  CMatMatrix44 Projection;
  float ViewportWidth = 1.0f;
  float ViewportHeight = 1.0f;
  // 2 / width and 2 / height.
  float PixelScaleX = 1.0f;
  float PixelScaleY = 1.0f;

 private:
  void UpdateViewProjection();
};
