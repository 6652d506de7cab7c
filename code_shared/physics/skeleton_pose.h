#pragma once

#include <cstdint>

#include "code_shared/math/transform.h"

// The part of an animated skeleton's pose that ragdolls read and write:
// bone transforms by index 0 to count - 1. The scene's skeleton pose
// implements it.
class CPskSkeletonPose {
 public:
  virtual int32_t GetBoneCount() const = 0;
  virtual CMatTransform GetWorldTransform(int32_t bone) const = 0;
  virtual void SetWorldTransform(int32_t bone, const CMatTransform& transform) = 0;
  // The 3x4 shader form: the caller passes the axes already transposed.
  virtual void SetShaderTransform(int32_t bone, const CMatTransform& transform) = 0;
  virtual CMatTransform GetBoneTransform(int32_t bone) const = 0;
  virtual void SetLocalTransform(int32_t bone, const CMatTransform& transform) = 0;
  // Rebuilds every shader transform from the world transforms.
  virtual void PackShaderTransforms() = 0;

 protected:
  ~CPskSkeletonPose() = default;
};
