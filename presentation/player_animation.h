#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"
#include "code_shared/physics/skeleton_pose.h"
#include "code_shared/scene/playback.h"

class CAniAnimation;
class CDspSkeletonPose;
class CPskRagdollController;
class CScnAnimatedMeshNode;

namespace Game::KS {

class CAnimationSet;
class CPlayerBodies;
class CPlayerDisplay;
struct CPlayerRagdollDescription;

// The display's skeleton pose as the physics kit's ragdolls read and write
// it: their "world" transforms are the pose's skinning transforms (stored
// place to posed place), their shader form its packed matrices, their local
// form its model-space bone transforms.
class CPlayerPoseLink final : public CPskSkeletonPose {
 public:
  explicit CPlayerPoseLink(CDspSkeletonPose& pose) : m_pose(pose) {}
  int32_t GetBoneCount() const override;
  CMatTransform GetWorldTransform(int32_t bone) const override;
  void SetWorldTransform(int32_t bone, const CMatTransform& transform) override;
  void SetShaderTransform(int32_t bone, const CMatTransform& transform) override;
  CMatTransform GetBoneTransform(int32_t bone) const override;
  void SetLocalTransform(int32_t bone, const CMatTransform& transform) override;
  void PackShaderTransforms() override;

 private:
  CDspSkeletonPose& m_pose;
};

// A character's kinematic hit shapes: the living ragdoll of its body kind
// following the animation, each actor in collision group 3 with the user
// value (its hit zone) * 2^24 + (the low 24 bits of the character id).
std::unique_ptr<CPskRagdollController> MakeHitShapes(CPskSkeletonPose& pose, const CPlayerRagdollDescription& ragdoll,
                                                     const CMatTransform& transform, int32_t characterId);

// Chooses and blends a character's skeletal clips: an animation number (1 to
// 50, named in kNames) is looked up in the animation set's entry of the
// current weapon mode, stance and body kind; idle, move and fire requests map
// their kinds to numbers; walking clips adapt to the speed. At death it owns
// the ragdoll that takes the body over, and freezes the pose once that has
// come to rest.
//
// Main thread only.
class CPlayerAnimation {
 public:
  static constexpr int32_t kNumberCount = 51;
  // The names of the numbers (0 is none).
  static const char* const kNames[kNumberCount];
  // Whether a number holds the weapon with both hands.
  static const bool kTwoHanded[kNumberCount];
  static constexpr int32_t kRepeatOnce = 0;
  static constexpr int32_t kRepeatLoop = 1;
  static constexpr int32_t kRepeatNewClip = 2;
  static constexpr float kForceTime = 1.2f;

  // The set and the hit shapes may be null (nothing plays; nothing follows).
  CPlayerAnimation(int32_t bodyKind, const CAnimationSet* set, const CPlayerBodies& bodies,
                   CPskRagdollController* hitShapes, CPskSkeletonPose& poseLink);
  ~CPlayerAnimation();
  CPlayerAnimation(const CPlayerAnimation&) = delete;
  CPlayerAnimation& operator=(const CPlayerAnimation&) = delete;

  void Request(int32_t number, bool restart, int32_t repeat, bool crossFade, float maximumBlend);
  // Idle kinds 0 to 4, movement kinds 0 to 4, fire kinds 0 to 2; others
  // request nothing.
  void PlayIdle(int32_t kind);
  void PlayMove(int32_t kind);
  void PlayFire(int32_t kind);
  // Only while a standing or moving clip (number 11 or less) plays: the
  // playback speed becomes the speed over the gait's nominal speed, within
  // 0.6 to 1.2.
  void AdaptMoveSpeed(float speed, int32_t movementKind);
  void SetSpeed(float factor) { m_playback.SetSpeed(factor); }
  void Stop();

  void SetWeaponMode(int32_t mode) { m_weaponMode = mode; }
  void SetStance(int32_t stance) { m_stance = stance; }
  // The next request of the current number fetches its clip again.
  void MarkReselect() { m_reselect = true; }

  void Update(float dt, bool visible, CPlayerDisplay& display, CScnAnimatedMeshNode* shadow, int32_t characterId,
              int32_t frame);
  bool IsRagdollSimulating() const;
  // The death ragdoll of the bodies' dying description, pushed at the hit
  // zone's actor (0 head, 1 torso, 2 left lower leg, 3 right lower leg,
  // others the first actor).
  void StartDeathRagdoll(const CMatVector3& force, int32_t hitZone, CPlayerDisplay& display);
  // Follows the ragdoll with the transform's position (its torso's), and
  // notes whether the bodies still move.
  void TrackRagdoll(CMatTransform& transform);
  // The playing clip and its phase; false when nothing plays.
  bool GetCurrent(const CAniAnimation*& clip, float& phase) const;

  int32_t GetCurrentNumber() const { return m_current; }
  int32_t GetWeaponMode() const { return m_weaponMode; }
  int32_t GetStance() const { return m_stance; }
  bool IsPlaying() const { return m_playback.IsPlaying(); }
  bool IsFrozen() const { return m_frozen; }
  float GetBlendCountdown() const { return m_countdown; }
  float GetTimeSinceDeath() const { return m_sinceStart; }
  const CAniAnimation* GetPendingClip() const { return m_pending; }
  const CAniAnimation* GetPlayingClip() const { return m_playing; }
  float GetSpeed() const;
  CPskRagdollController* GetDeathRagdoll() const { return m_deathRagdoll.get(); }

 private:
  const CAniAnimation* LookUp(int32_t number) const;
  // A looping number (idle or gait) that keeps playing when asked again,
  // unless the stance changed.
  void PlayKept(int32_t number, int32_t repeat);
  void RebuildPose(CPlayerDisplay& display);
  static void CopyPose(const CPlayerDisplay& display, CScnAnimatedMeshNode* shadow);

  const CAnimationSet* m_set;
  const CPlayerBodies& m_bodies;
  CPskRagdollController* m_hitShapes;
  CPskSkeletonPose& m_poseLink;
  int32_t m_bodyKind;
  // 5 and 4 pick no entry of the set until the logic reports real ones.
  int32_t m_weaponMode = 5;
  int32_t m_stance = 4;
  bool m_reselect = false;
  bool m_frozen = false;
  int32_t m_current = 0;
  CAniPlayback m_playback;
  std::unique_ptr<CPskRagdollController> m_deathRagdoll;
  std::vector<CMatVector3> m_previousPositions;
  float m_sinceStart = 0.0f;
  float m_atRest = 0.0f;
  float m_forceTimer = 0.0f;
  float m_countdown = 0.0f;
  int32_t m_repeat = kRepeatOnce;
  float m_blend = 0.0f;
  const CAniAnimation* m_pending = nullptr;
  const CAniAnimation* m_playing = nullptr;
  // What the pose's curve players were last bound to.
  const CAniBlendNode* m_boundRoot = nullptr;
  const CAniAnimation* m_boundCurrent = nullptr;
  const CAniAnimation* m_boundPrevious = nullptr;
  bool m_rebind = false;
};

}  // namespace Game::KS
