/*
 * Keeps a rest pose and a current pose for each body of a ragdoll under one running key. The
 * constructor copies the rest poses from the layout, Update takes the current ones from the
 * ragdoll's actors and joints, and FindBody hands a body out by key. The ragdoll is held by
 * reference and must outlive this object.
 */
#include "code_shared/physics/ragdoll_ani_skeleton.h"

#include <cmath>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/bone_map.h"
#include "code_shared/physics/joint.h"
#include "code_shared/physics/ragdoll.h"

// The result is written while m is still being read, so m and out must be different objects. For a
// diagonal of 2, 4, 5 the determinant is 40 and m00 becomes 20 / 40 = 0.5.
bool PskInverse33(const CMatMatrix33& m, CMatMatrix33& out) {
  const float c00 = m.m11 * m.m22 - m.m12 * m.m21;
  const float c01 = m.m12 * m.m20 - m.m10 * m.m22;
  const float c02 = m.m10 * m.m21 - m.m11 * m.m20;
  const float det = m.m00 * c00 + m.m01 * c01 + m.m02 * c02;
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float inv = 1.0f / det;
  out.m00 = c00 * inv;
  out.m01 = (m.m02 * m.m21 - m.m01 * m.m22) * inv;
  out.m02 = (m.m01 * m.m12 - m.m02 * m.m11) * inv;
  out.m10 = c01 * inv;
  out.m11 = (m.m00 * m.m22 - m.m02 * m.m20) * inv;
  out.m12 = (m.m02 * m.m10 - m.m00 * m.m12) * inv;
  out.m20 = c02 * inv;
  out.m21 = (m.m01 * m.m20 - m.m00 * m.m21) * inv;
  out.m22 = (m.m00 * m.m11 - m.m01 * m.m10) * inv;
  return true;
}

CPskRagdollAniSkeleton::CPskRagdollAniSkeleton(const CPskRagdollAniSkeletonLayout& layout, const CPskRagdoll& ragdoll)
    : m_ragdoll(ragdoll) {
  for (uint32_t k = 0; k < layout.GetNodeCount(); ++k) {
    CPskRagdollAniSkeletonLayout::CNode node;
    CBody body;
    if (layout.GetNode(static_cast<int32_t>(k), node)) {
      body.m_restPosition = node.m_position;
      body.m_restRotation = node.m_rotation;
      body.m_pairs = node.m_pairs;
    }
    // Until the first Update a body reports its rest pose as its current one.
    body.m_rotation = body.m_restRotation;
    body.m_position = body.m_restPosition;
    m_bodies[static_cast<int32_t>(k)] = body;
  }
}

void CPskRagdollAniSkeleton::Update() {
  const size_t actorCount = m_ragdoll.GetActorCount();
  for (auto& [key, body] : m_bodies) {
    CMatMatrix33 rotation;
    CMatVector3 position;
    // Keys count the actors first and then the joints: with 10 actors, key 12 is joint 2.
    if (key >= 0 && static_cast<size_t>(key) < actorCount) {
      const CPskActor* actor = m_ragdoll.GetActor(static_cast<size_t>(key));
      if (actor == nullptr) continue;
      rotation = actor->GetTransform().GetRotation();
      position = actor->GetTransform().position;
    } else {
      // A body without its joint keeps its last values.
      CPskJoint* joint = m_ragdoll.GetJoint(static_cast<size_t>(key) - actorCount);
      if (key < 0 || joint == nullptr) continue;
      rotation = joint->GetGlobalPose().GetRotation();
      position = joint->GetGlobalAnchor();
    }
    body.m_rotation = rotation;
    body.m_position = position;
    CMatMatrix33 inverse;
    // The rest rotation is undone first and the current one applied after it, so a body at rest
    // gives the identity. Without an inverse the previous delta stays.
    if (PskInverse33(body.m_restRotation, inverse)) body.m_deltaRotation = MultiplyMatrix33(inverse, rotation);
  }
}

const CPskRagdollAniSkeleton::CBody* CPskRagdollAniSkeleton::FindBody(int32_t key) const {
  auto found = m_bodies.find(key);
  return found != m_bodies.end() ? &found->second : nullptr;
}
