/*
 * Feeds a character's water and ground effects from its motion. The constructor takes the effect
 * keys and finds the toe bones; Update then reports the body to the water effects, poses the small
 * foot skeleton with the playing clip and reports where each toe is in the world. Without effects
 * nothing runs, and without a foot skeleton or a current clip only the water part does.
 */
#include "presentation/player_footsteps.h"

#include <cmath>

#include "code_shared/display/pose_stack.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "presentation/player_animation.h"
#include "presentation/player_bodies.h"

namespace Game::KS {

namespace {

// A vector too short to normalize comes back unchanged, which avoids a division by zero.
CMatVector3 Unit(const CMatVector3& v) {
  const float length = v.Length();
  return length > 1.1920929e-7f ? v * (1.0f / length) : v;
}

}  // namespace

CPlayerFootsteps::CPlayerFootsteps(const CPlayerBodies& bodies, const CPlayerAnimation& animation, int32_t bodyKind,
                                   CPlayerStepEffects* effects)
    : m_animation(animation), m_effects(effects) {
  if (const CAniSkeleton* feet = bodies.GetFootSkeleton(bodyKind)) {
    m_pose = std::make_unique<CDspSkeletonPose>(*feet);
    m_toes[0] = feet->FindBone("Bone01_L_Toe0");
    m_toes[1] = feet->FindBone("Bone01_R_Toe0");
  }
  m_leaf.kind = CAniBlendNode::kAnimation;
  if (m_effects != nullptr) {
    m_waterKey = m_effects->TakeWaterKey();
    m_footKeys[0] = m_effects->TakeFootKey();
    m_footKeys[1] = m_effects->TakeFootKey();
    m_moveType = m_effects->FindMoveType("HumanStanding");
  }
}

CPlayerFootsteps::~CPlayerFootsteps() = default;

void CPlayerFootsteps::Update(float dt, const CMatBoundingBox& bounds, const CMatTransform& transform, float,
                              const CMatVector3& velocity, bool seeThrough) {
  if (m_effects == nullptr) return;
  const float speed = velocity.Length();
  const CMatVector3 displacement = velocity * dt;
  m_effects->EvaluateWater(m_waterKey, bounds, transform, displacement, speed, -1.5707964f);
  const CAniAnimation* clip = nullptr;
  float phase = 0.0f;
  if (m_pose == nullptr || !m_animation.GetCurrent(clip, phase)) return;
  // The tree is bound to m_leaf by address, so a new binding is needed only when the clip changes;
  // the phase written below reaches the pose through the same leaf.
  if (clip != m_bound) {
    m_leaf.animation = clip;
    m_pose->BindBlendTree(&m_leaf);
    m_bound = clip;
  }
  m_leaf.value = phase;
  GetPoseRoutines().evaluateBlendTreeTask(*m_pose);
  for (int32_t foot = 0; foot < 2; ++foot) {
    if (m_toes[foot] < 0) continue;
    CMatTransform toe = m_pose->GetModelTransform(static_cast<uint32_t>(m_toes[foot]));
    // Only the axes lose the scale of the pose; the toe's position stays as posed.
    toe.axisX = Unit(toe.axisX);
    toe.axisY = Unit(toe.axisY);
    toe.axisZ = Unit(toe.axisZ);
    const CMatTransform contact = transform.Multiply(toe);
    m_effects->EvaluateFoot(m_moveType, m_footKeys[foot], foot, contact, bounds, transform, displacement, speed,
                            seeThrough);
  }
}

}  // namespace Game::KS
