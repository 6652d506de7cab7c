#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/display/blend_node.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"

class CAniAnimation;
class CDspSkeletonPose;

namespace Game::KS {

class CPlayerAnimation;
class CPlayerBodies;

// The level's water and move effects as a character's steps feed them:
// splashes around the body in water, and per foot the marks, dust and
// sounds of the ground's material. The level's dynamics implement it over
// their water and move-effect managers.
class CPlayerStepEffects {
 public:
  virtual ~CPlayerStepEffects() = default;
  // A key of the water manager's counter (one per body).
  virtual int32_t TakeWaterKey() = 0;
  // A key of the move-effect manager's counter (one per foot).
  virtual int32_t TakeFootKey() = 0;
  // The move type of a name in the move-effect rules; -1 when none.
  virtual int32_t FindMoveType(const std::string& name) = 0;
  virtual void EvaluateWater(int32_t key, const CMatBoundingBox& bounds, const CMatTransform& transform,
                             const CMatVector3& displacement, float speed, float angle) = 0;
  // Foot 0 left, 1 right; the contact is the toe's transform in the world.
  virtual void EvaluateFoot(int32_t moveType, int32_t footKey, int32_t foot, const CMatTransform& contact,
                            const CMatBoundingBox& bounds, const CMatTransform& transform,
                            const CMatVector3& displacement, float speed, bool seeThrough) = 0;
};

// Feeds a character's body and feet to the step effects: the feet come from
// the playing clip on the body kind's two-toe skeleton, so that no full
// skeleton is evaluated for them.
//
// Main thread only.
class CPlayerFootsteps {
 public:
  // The effects may be null (nothing is fed).
  CPlayerFootsteps(const CPlayerBodies& bodies, const CPlayerAnimation& animation, int32_t bodyKind,
                   CPlayerStepEffects* effects);
  ~CPlayerFootsteps();
  CPlayerFootsteps(const CPlayerFootsteps&) = delete;
  CPlayerFootsteps& operator=(const CPlayerFootsteps&) = delete;

  void Update(float dt, const CMatBoundingBox& bounds, const CMatTransform& transform, float heading,
              const CMatVector3& velocity, bool seeThrough);

 private:
  const CPlayerAnimation& m_animation;
  CPlayerStepEffects* m_effects;
  std::unique_ptr<CDspSkeletonPose> m_pose;
  CAniBlendNode m_leaf;
  const CAniAnimation* m_bound = nullptr;
  int32_t m_waterKey = -1;
  int32_t m_footKeys[2] = {-1, -1};
  int32_t m_toes[2] = {-1, -1};
  int32_t m_moveType = -1;
};

}  // namespace Game::KS
