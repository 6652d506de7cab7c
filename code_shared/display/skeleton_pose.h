#pragma once
// One model instance's bone matrices: model-space matrices (element 0 the
// skeleton's root matrix, element b + 1 bone b), skinning matrices (stored
// position to animated position per bone) and the skinning matrices packed
// as three shader registers per bone, with the blend tree that drives them
// and one curve player per animation leaf. Every frame the owner runs the
// active EvaluateBlendTreeTask and PackBoneMatricesTask, or writes matrices
// through the accessors (ragdolls do). Not locked; the pose stack it uses is
// shared, so one pose is evaluated at a time.

#include <cstdint>

#include "code_shared/display/array.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/transform.h"

class CAniSkeleton;
struct CAniBlendNode;

struct CDspPackedMatrix {
  float row[3][4];
};

class CDspSkeletonPose {
 public:
  explicit CDspSkeletonPose(const CAniSkeleton& skeleton);
  ~CDspSkeletonPose();
  CDspSkeletonPose(const CDspSkeletonPose&) = delete;
  CDspSkeletonPose& operator=(const CDspSkeletonPose&) = delete;

  // Binds one curve player per leaf, in depth-first order, first child first.
  void BindBlendTree(CAniBlendNode* root);
  // Empties the pose stack and walks the tree; on true the top buffer holds
  // the resulting pose.
  bool EvaluateTree();
  // The stored pose: model matrices = inverse binds, skinning = identity.
  void Reset();

  void SetModelTransform(uint32_t bone, const CMatTransform& transform);
  CMatTransform GetModelTransform(uint32_t bone) const;
  void SetSkinTransform(uint32_t bone, const CMatTransform& transform);
  CMatTransform GetSkinTransform(uint32_t bone) const;
  void SetPackedTransform(uint32_t bone, const CMatTransform& transform);
  CMatTransform GetPackedTransform(uint32_t bone) const;
  // The bone's model-space transform as the packed matrices hold it.
  CMatTransform GetBoneTransform(uint32_t bone) const;

  const CAniSkeleton& GetSkeleton() const { return *m_skeleton; }
  uint32_t GetBoneCount() const { return m_skinMatrices.GetCount(); }
  CAniBlendNode* GetBlendTree() const { return m_tree; }
  CDspArray<CMatMatrix44, true>& GetModelMatrices() { return m_modelMatrices; }
  CDspArray<CMatMatrix44, true>& GetSkinMatrices() { return m_skinMatrices; }
  CDspArray<CDspPackedMatrix, true>& GetPackedMatrices() { return m_packedMatrices; }
  const CDspArray<CMatMatrix44, true>& GetModelMatrices() const { return m_modelMatrices; }
  const CDspArray<CMatMatrix44, true>& GetSkinMatrices() const { return m_skinMatrices; }
  const CDspArray<CDspPackedMatrix, true>& GetPackedMatrices() const { return m_packedMatrices; }
  uint32_t GetPlayerCount() const { return m_players.GetCount(); }
  CDspCurvePlayer& GetPlayer(uint32_t index) { return m_players[index]; }

 private:
  bool Walk(const CAniBlendNode* node, uint32_t& cursor);

  const CAniSkeleton* m_skeleton;
  CDspArray<CMatMatrix44, true> m_modelMatrices;
  CDspArray<CMatMatrix44, true> m_skinMatrices;
  CDspArray<CDspPackedMatrix, true> m_packedMatrices;
  CAniBlendNode* m_tree = nullptr;
  CDspArray<CDspCurvePlayer, false> m_players;
};

namespace DspPoseDetail {
// Evaluates the pose's tree; null (after resetting the pose) when it yields
// nothing, else the resulting buffer, with `bones` the bones it covers.
const CDspPoseBuffer* EvaluatePoseBuffer(CDspSkeletonPose& pose, uint32_t& bones);
void EvaluateBlendTreeTaskScalar(CDspSkeletonPose& pose);
void EvaluateBlendTreeTaskSse(CDspSkeletonPose& pose);
void PackBoneMatricesTaskScalar(CDspSkeletonPose& pose);
void PackBoneMatricesTaskSse(CDspSkeletonPose& pose);
}  // namespace DspPoseDetail
