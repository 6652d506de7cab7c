/*
 * Moves poses between an animated skeleton and its ragdoll, in a direction set by the state. While
 * inactive, Update places the actors from the bones if following is on; while active, it refreshes
 * the bodies, raises the blend factor and writes the bones back. Both directions are weighted sums
 * of whole transforms, with weights from the bone map. The pose, layout and bone map are held by
 * reference and must outlive the controller.
 */
#include "code_shared/physics/ragdoll_controller.h"

#include <algorithm>

#include "code_shared/math/matrix33.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/bone_map.h"
#include "code_shared/physics/joint.h"
#include "code_shared/physics/ragdoll_layout.h"
#include "code_shared/physics/skeleton_pose.h"

namespace {

// Scales position as well as axes, so that Scaled and Sum together form a weighted average of
// transforms. The weights are never normalised: they have to total 1 for the result to keep its
// size.
CMatTransform Scaled(const CMatTransform& t, float s) {
  return CMatTransform(t.axisX * s, t.axisY * s, t.axisZ * s, t.position * s);
}

CMatTransform Sum(const CMatTransform& a, const CMatTransform& b) {
  return CMatTransform(a.axisX + b.axisX, a.axisY + b.axisY, a.axisZ + b.axisZ, a.position + b.position);
}

// Tells a sum that received some bone from one still all zero.
bool HasAxes(const CMatTransform& t) {
  return t.axisX.LengthSquared() > 0.0f || t.axisY.LengthSquared() > 0.0f || t.axisZ.LengthSquared() > 0.0f;
}

}  // namespace

// The ragdoll is built at the identity and moved to the bones only when it follows the animation.
// m_skeleton keeps a reference to m_ragdoll, so m_ragdoll has to stay declared before it.
CPskRagdollController::CPskRagdollController(CPskSkeletonPose& pose, const CPskRagdollLayout& layout,
                                             const CPskRagdollAniSkeletonLayout& skeletonLayout,
                                             const CPskBoneMap& boneMap, const CMatTransform& transform,
                                             bool followAnimation, float blendTime, bool active)
    : m_pose(pose), m_layout(layout), m_boneMap(boneMap), m_transform(transform),
      m_ragdoll(layout, kMatIdentityTransform), m_skeleton(skeletonLayout, m_ragdoll), m_blendTime(blendTime),
      m_blendFactor(blendTime == 0.0f ? 1.0f : 0.0f), m_followAnimation(followAnimation) {
  if (m_followAnimation) PoseFromSkeleton(transform);
  // The state is still kConstructing here, so neither call returns early and the actors and joints
  // are set up whichever way is chosen.
  if (active) {
    Activate();
  } else {
    Deactivate();
  }
}

// Frees the actors to be simulated and switches the joints on. Entries that could not be made are
// passed by.
void CPskRagdollController::Activate() {
  if (m_state == kActive) return;
  for (size_t i = 0; i < m_ragdoll.GetActorCount(); ++i)
    if (CPskActor* actor = m_ragdoll.GetActor(i)) actor->SetKinematic(false);
  for (size_t j = 0; j < m_ragdoll.GetJointCount(); ++j)
    if (CPskJoint* joint = m_ragdoll.GetJoint(j)) joint->SetEnabled(true);
  m_state = kActive;
}

void CPskRagdollController::Deactivate() {
  if (m_state == kInactive) return;
  for (size_t i = 0; i < m_ragdoll.GetActorCount(); ++i)
    if (CPskActor* actor = m_ragdoll.GetActor(i)) actor->SetKinematic(true);
  for (size_t j = 0; j < m_ragdoll.GetJointCount(); ++j)
    if (CPskJoint* joint = m_ragdoll.GetJoint(j)) joint->SetEnabled(false);
  m_state = kInactive;
}

// The transform is used only while inactive; an active ragdoll is seen from the reference
// transform instead. The blend factor grows by dt / blend time and stops at 1: with a blend time
// of 0.5 and a dt of 0.125 it takes four updates.
void CPskRagdollController::Update(float dt, bool writeShader, bool writeWorld, bool writeLocal,
                                   const CMatTransform& transform) {
  if (m_state == kInactive) {
    if (m_followAnimation) PoseFromSkeleton(transform);
    return;
  }
  // A blend time of 0 blends in at once (and never divides 0 by 0).
  m_blendFactor = m_blendTime == 0.0f ? 1.0f : std::min(dt / m_blendTime + m_blendFactor, 1.0f);
  // The bodies must be refreshed before PoseSkeleton reads them, or the bones would trail by one
  // update.
  m_skeleton.Update();
  PoseSkeleton(writeShader || writeLocal, writeWorld, writeLocal);
}

void CPskRagdollController::PoseFromSkeleton(const CMatTransform& transform) {
  const int32_t boneCount = m_pose.GetBoneCount();
  const std::vector<CPskRagdollLayout::CActorEntry>& entries = m_layout.GetActors();
  for (size_t i = 0; i < m_ragdoll.GetActorCount(); ++i) {
    CPskActor* actor = m_ragdoll.GetActor(i);
    // Actor i, layout entry i and bone map record i describe the same actor.
    if (actor == nullptr || i >= entries.size()) continue;
    const CPskBoneMap::CActorRecord record = m_boneMap.GetActorRecord(i);
    CMatTransform carried;  // all zero
    for (const CPskBoneMap::CActorInfluence& influence : record.m_influences) {
      if (influence.m_bone < 0 || influence.m_bone >= boneCount) continue;
      carried = Sum(carried, Scaled(m_pose.GetWorldTransform(influence.m_bone), influence.m_weight));
    }
    // No bone carries this actor: leave it where it is rather than give it
    // zero axes.
    if (!HasAxes(carried)) continue;
    // The rest pose goes through the blended bones first and then through the character's
    // transform, which shows that the bone transforms are relative to the character.
    const CMatTransform world = transform.Multiply(carried.Multiply(entries[i].m_pose));
    // Kinematic actors are given a target through the Move calls, while other actors are set in
    // place directly.
    if ((actor->GetKindFlags() & CPskActor::kKindKinematic) != 0) {
      actor->MovePosition(world.position);
      actor->MoveOrientation(world.GetRotation());
    } else {
      actor->SetPosition(world.position);
      actor->SetPose(world);
    }
  }
}

void CPskRagdollController::PoseSkeleton(bool writeShader, bool writeWorld, bool writeLocal) {
  const int32_t boneCount = m_pose.GetBoneCount();
  const float f = m_blendFactor;
  for (int32_t i = 0; i < boneCount; ++i) {
    // Bones the map has no record for keep the animation.
    if (static_cast<size_t>(i) >= m_boneMap.GetBoneRecordCount()) continue;
    const CPskBoneMap::CBoneRecord record = m_boneMap.GetBoneRecord(static_cast<size_t>(i));
    CMatTransform sum;  // all zero
    for (const CPskBoneMap::CBoneInfluence& influence : record.m_influences) {
      const CPskRagdollAniSkeleton::CBody* body = m_skeleton.FindBody(influence.m_key);
      CMatMatrix33 restInverse;
      if (body == nullptr || !PskInverse33(body->m_restRotation, restInverse)) continue;
      // inverse(rest) x current, as 4x4 rows: (Rr^-1 Rc, 0), (Pc - Pr Rr^-1 Rc, 1).
      const CMatMatrix33 rotation = MultiplyMatrix33(restInverse, body->m_rotation);
      // A point at the body's rest position lands exactly on its current one: Pr Rr^-1 Rc + Pc -
      // Pr Rr^-1 Rc = Pc.
      const CMatVector3 position =
          body->m_position -
          TransformVectorByMatrix3(TransformVectorByMatrix3(body->m_restPosition, restInverse), body->m_rotation);
      sum = Sum(sum, Scaled(CMatTransform(rotation, position), influence.m_weight));
    }
    // The bodies live in world space and the animation in the character's frame, so the two must
    // share a frame before they are blended.
    const CMatTransform ragdoll = m_transform.ToLocalFrame(sum);
    const CMatTransform animation = m_pose.GetWorldTransform(i);
    // Blended element by element: at f = 0.25 the bone takes a quarter from the ragdoll and three
    // quarters from the animation.
    const CMatTransform out = Sum(Scaled(ragdoll, f), Scaled(animation, 1.0f - f));
    if (writeWorld) {
      // This replaces the very transform read as the animation above, so during a blend the
      // animation has to be written anew before the next call.
      m_pose.SetWorldTransform(i, out);
    } else if (writeShader) {
      CMatTransform shader(out.GetRotation().GetTransposed(), out.position);
      m_pose.SetShaderTransform(i, shader);
    }
  }
  // With writeWorld set the loop stored no shader transforms, so they are packed here from the
  // finished pose.
  if (writeShader && writeWorld) m_pose.PackShaderTransforms();
  if (writeLocal)
    for (int32_t i = 0; i < boneCount; ++i) m_pose.SetLocalTransform(i, m_pose.GetBoneTransform(i));
}
