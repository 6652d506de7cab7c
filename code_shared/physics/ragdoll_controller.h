#pragma once

#include <cstdint>

#include "code_shared/math/transform.h"
#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_ani_skeleton.h"

class CPskBoneMap;
class CPskRagdollAniSkeletonLayout;
class CPskRagdollLayout;
class CPskSkeletonPose;

// A character's ragdoll: inactive, its kinematic actors follow the
// animation; active, the simulated bodies drive the skeleton, blended in
// over the blend time.
class CPskRagdollController {
 public:
  static constexpr int32_t kInactive = 0;
  static constexpr int32_t kActive = 1;
  static constexpr int32_t kConstructing = 2;

  CPskRagdollController(CPskSkeletonPose& pose, const CPskRagdollLayout& layout,
                        const CPskRagdollAniSkeletonLayout& skeletonLayout, const CPskBoneMap& boneMap,
                        const CMatTransform& transform, bool followAnimation, float blendTime, bool active);
  CPskRagdollController(const CPskRagdollController&) = delete;
  CPskRagdollController& operator=(const CPskRagdollController&) = delete;

  void Update(float dt, bool writeShader, bool writeWorld, bool writeLocal, const CMatTransform& transform);
  void Activate();
  void Deactivate();

  // Places the actors where the animation has the bones.
  void PoseFromSkeleton(const CMatTransform& transform);
  // Rebuilds the skeleton pose from the bodies, blended with the animation.
  void PoseSkeleton(bool writeShader, bool writeWorld, bool writeLocal);

  // The frame the bodies are seen from when they pose the skeleton: the
  // transform of the node that draws the skeleton (a character whose place
  // follows its ragdoll moves it).
  void SetReferenceTransform(const CMatTransform& transform) { m_transform = transform; }
  const CMatTransform& GetReferenceTransform() const { return m_transform; }

  int32_t GetState() const { return m_state; }
  float GetBlendFactor() const { return m_blendFactor; }
  CPskRagdoll& GetRagdoll() { return m_ragdoll; }
  CPskRagdollAniSkeleton& GetSkeleton() { return m_skeleton; }

 private:
  int32_t m_state = kConstructing;
  CPskSkeletonPose& m_pose;
  const CPskRagdollLayout& m_layout;
  const CPskBoneMap& m_boneMap;
  CMatTransform m_transform;
  CPskRagdoll m_ragdoll;
  CPskRagdollAniSkeleton m_skeleton;
  float m_blendTime;
  float m_blendFactor;
  bool m_followAnimation;
};
