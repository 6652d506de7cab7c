/*
 * Clip requests do not touch the playback: they look up a clip for the current weapon mode, stance
 * and body kind and leave it pending, and Update starts it once the running fade has counted down.
 * Weapon mode and stance must therefore be set before a request. Update then evaluates the blend
 * tree into the display's pose, copies that to the shadow node and lets the hit shapes follow.
 * StartDeathRagdoll hands the pose to a ragdoll, and from then on TrackRagdoll has to run between
 * updates, because it alone reports that the bodies still move. When they rest, the ragdoll is
 * released and the pose stays frozen for good.
 */
#include "presentation/player_animation.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/animation.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_controller.h"
#include "code_shared/physics/ragdoll_layout.h"
#include "code_shared/scene/node.h"
#include "engine/visual/animation.h"
#include "presentation/animation_set.h"
#include "presentation/player_bodies.h"
#include "presentation/player_display.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

// Indexed by idle kind. Kind 4 gives number 26, which lies above 11, so AdaptMoveSpeed leaves its
// speed alone.
constexpr int32_t kIdleNumbers[5] = {1, 3, 4, 5, 26};
constexpr int32_t kFireNumbers[3] = {12, 13, 14};
// Kind 0 shares number 1 with idle kind 0, so PlayMove(0) after PlayIdle(0) changes nothing, not
// even the repeat mode, unless a reselect is marked.
constexpr int32_t kMoveNumbers[5] = {1, 8, 9, 10, 11};
// Collision group of the characters' hit shapes.
constexpr uint16_t kHitShapeGroup = 3;
// Passed to the ragdoll controllers only; clip fades take their length from the clip.
constexpr float kBlendTime = 0.1f;
// Mean movement of the ragdoll's bodies between two looks below which it
// counts as at rest, and how long it must rest.
constexpr float kRestMovement = 0.008f;
constexpr float kRestTime = 0.3f;

}  // namespace

// The index is the animation number, so the order must match kTwoHanded and the number tables
// above. Numbers that share a name, such as 42 and 44, still count as different when a request is
// compared with the current one.
const char* const CPlayerAnimation::kNames[kNumberCount] = {
    "",
    "idle",
    "idle_wounded",
    "idle_relaxed",
    "idle_scared",
    "idle_stunned",
    "idle_hit",
    "begging",
    "walk",
    "walk_wounded",
    "run",
    "patrol",
    "singleshoot",
    "autoshoot",
    "autoshoot",
    "weapon_jam",
    "reload",
    "from_lower_stance",
    "from_higher_stance",
    "throw_close",
    "throw_far",
    "death",
    "ladder_fall",
    "ladder_fall_impact",
    "ladder_fall_to_dying",
    "ladder_fall_to_stunned",
    "death_loop",
    "show_weapon",
    "hide_weapon",
    "disarm_mine",
    "command_go",
    "repair_heal_self",
    "repair_heal",
    "door_open_kick",
    "door_open_push",
    "door_open_pull",
    "door_close_push",
    "door_close_pull",
    "door_slide_left",
    "door_slide_right",
    "door_slide_up",
    "door_slide_down",
    "pick_lock",
    "crowbar",
    "pick_lock",
    "melee",
    "melee_low",
    "climb_up",
    "climb_down",
    "ladder_to_neutral",
    "neutral_to_ladder",
};

// Both hands for 0 to 5, 7 to 12 and 41; the right hand only for the rest.
const bool CPlayerAnimation::kTwoHanded[kNumberCount] = {
    true,  true,  true,  true,  true,  true,  false, true,  true,  true,  true,  true,  true,
    false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, true,  false, false, false, false, false, false, false, false, false,
};

// The physics side counts bones with signed numbers and the pose with unsigned ones. The casts in
// this class check nothing, so bone numbers must be from 0 to this count minus 1.
int32_t CPlayerPoseLink::GetBoneCount() const { return static_cast<int32_t>(m_pose.GetBoneCount()); }

CMatTransform CPlayerPoseLink::GetWorldTransform(int32_t bone) const {
  return m_pose.GetSkinTransform(static_cast<uint32_t>(bone));
}

void CPlayerPoseLink::SetWorldTransform(int32_t bone, const CMatTransform& transform) {
  m_pose.SetSkinTransform(static_cast<uint32_t>(bone), transform);
}

void CPlayerPoseLink::SetShaderTransform(int32_t bone, const CMatTransform& transform) {
  m_pose.SetPackedTransform(static_cast<uint32_t>(bone), transform);
}

CMatTransform CPlayerPoseLink::GetBoneTransform(int32_t bone) const {
  return m_pose.GetBoneTransform(static_cast<uint32_t>(bone));
}

void CPlayerPoseLink::SetLocalTransform(int32_t bone, const CMatTransform& transform) {
  m_pose.SetModelTransform(static_cast<uint32_t>(bone), transform);
}

// Packs the whole pose in one go with the routine RebuildPose uses, where SetShaderTransform
// writes a single bone.
void CPlayerPoseLink::PackShaderTransforms() { GetPoseRoutines().packBoneMatricesTask(m_pose); }

std::unique_ptr<CPskRagdollController> MakeHitShapes(CPskSkeletonPose& pose, const CPlayerRagdollDescription& ragdoll,
                                                     const CMatTransform& transform, int32_t characterId) {
  auto shapes = std::make_unique<CPskRagdollController>(pose, *ragdoll.layout, *ragdoll.skeleton, *ragdoll.boneMap,
                                                        transform, true, kBlendTime, false);
  CPskRagdoll& bodies = shapes->GetRagdoll();
  bodies.SetAllActors(0.0f);
  const auto& entries = ragdoll.layout->GetActors();
  for (size_t i = 0; i < bodies.GetActorCount(); ++i) {
    CPskActor* actor = bodies.GetActor(i);
    if (actor == nullptr) continue;
    // Actors and layout entries are matched by index; an actor without a layout entry gets zone 0.
    const int32_t zone = i < entries.size() && entries[i].m_layout != nullptr ? entries[i].m_layout->m_userValue : 0;
    // Zone 2 of character 5 gives 0x02000005. Shifting as unsigned keeps zones of 128 and more
    // from overflowing a signed value, and the mask keeps high id bits out of the zone.
    actor->m_userValue =
        static_cast<int32_t>((static_cast<uint32_t>(zone) << 24) | (static_cast<uint32_t>(characterId) & 0x00FFFFFFu));
    actor->SetGroup(kHitShapeGroup);
  }
  return shapes;
}

// Nothing passed here is owned, so all of it must outlive this object. CPlayer ensures that for
// the hit shapes and pose link by declaring them before its animation, which is then destroyed
// first.
CPlayerAnimation::CPlayerAnimation(int32_t bodyKind, const CAnimationSet* set, const CPlayerBodies& bodies,
                                   CPskRagdollController* hitShapes, CPskSkeletonPose& poseLink)
    : m_set(set), m_bodies(bodies), m_hitShapes(hitShapes), m_poseLink(poseLink), m_bodyKind(bodyKind) {}

// Defined here because the unique_ptr needs the complete ragdoll controller type to delete it.
CPlayerAnimation::~CPlayerAnimation() = default;

// Null is a normal result: there may be no set, no entry for the present mode and stance, or
// number 0. A stance or mode change affects only later lookups, which is why MarkReselect exists.
const CAniAnimation* CPlayerAnimation::LookUp(int32_t number) const {
  if (m_set == nullptr || number <= 0 || number >= kNumberCount) return nullptr;
  Visual::CAnimation* entry = m_set->GetEntry(m_weaponMode, m_stance, m_bodyKind);
  return entry != nullptr ? entry->PickClip(kNames[number]) : nullptr;
}

float CPlayerAnimation::GetSpeed() const { return m_playback.GetSpeed(); }

void CPlayerAnimation::Request(int32_t number, bool restart, int32_t repeat, bool crossFade, float maximumBlend) {
  // Asking again for the current number is ignored unless the caller wants a restart or a reselect
  // is marked.
  if (number == m_current && !restart && !m_reselect) return;
  m_current = number;
  // A failed lookup also drops a clip that was still waiting, while the one already playing goes
  // on.
  m_pending = LookUp(number);
  if (m_pending != nullptr) {
    m_blend = 0.0f;
    m_repeat = repeat;
    // The fade never takes more than half the clip: with a maximum of 0.5, a 0.8 second clip fades
    // over 0.4 and a 2 second clip over 0.5.
    if (crossFade) m_blend = std::min(m_pending->GetLength() * 0.5f, maximumBlend);
    // Clearing the countdown lets the next Update start the clip in the middle of a running fade;
    // without restart it waits for that fade to end.
    if (restart) m_countdown = 0.0f;
  }
  m_reselect = false;
}

// Unlike idle and move requests, a shot is never ignored as a repeat, so each one starts the clip
// anew and cuts into a running fade.
void CPlayerAnimation::PlayFire(int32_t kind) {
  if (kind < 0 || kind > 2) return;
  m_current = kFireNumbers[kind];
  m_pending = LookUp(m_current);
  if (m_pending != nullptr) {
    m_repeat = kRepeatOnce;
    m_blend = std::min(m_pending->GetLength() * 0.5f, 0.5f);
    m_countdown = 0.0f;
  }
  m_reselect = false;
}

void CPlayerAnimation::PlayMove(int32_t kind) {
  if (kind >= 0 && kind <= 4) PlayKept(kMoveNumbers[kind], kRepeatLoop);
}

void CPlayerAnimation::PlayIdle(int32_t kind) {
  if (kind >= 0 && kind <= 4) PlayKept(kIdleNumbers[kind], kRepeatNewClip);
}

void CPlayerAnimation::PlayKept(int32_t number, int32_t repeat) {
  if (number == m_current && !m_reselect) return;
  m_current = number;
  m_pending = LookUp(number);
  if (m_pending != nullptr) {
    m_repeat = repeat;
    // The countdown is left alone, so an idle or gait clip waits until the fade in progress is
    // over.
    m_blend = std::min(m_pending->GetLength() * 0.5f, 0.3f);
  }
  m_reselect = false;
}

void CPlayerAnimation::AdaptMoveSpeed(float speed, int32_t movementKind) {
  if (m_current > 11 || m_stance < 0 || m_stance > 3) return;
  // Kinds 0 and 3 fall through to column 0 with factor 1.
  int32_t column = 0;
  float factor = 1.0f;
  switch (movementKind) {
    case 1:
      column = 1;
      factor = 0.5f;
      break;
    case 2:
      column = 3;
      factor = 1.2f;
      break;
    case 4: column = 2; break;
    default: break;
  }
  const float nominal = Logic::KS::CTacticalCharacter::kSpeedTable[m_stance][column] * 36.0f * factor;
  // A gait without a nominal speed keeps the playback as it is.
  if (!(nominal > 0.0f)) return;
  // A speed at 0.3 of the nominal one plays at 0.6, and one at 1.5 plays at 1.2. Update sets the
  // speed back to 1 when it starts a clip, so the factor has to be applied again after that.
  SetSpeed(std::clamp(speed / nominal, 0.6f, 1.2f));
}

void CPlayerAnimation::Stop() {
  m_playback.Stop();
  // With number 0 the next request for the stopped clip is not taken for a repeat, and the lookup
  // for a follow-up clip in Update finds nothing.
  m_current = 0;
}

bool CPlayerAnimation::IsRagdollSimulating() const {
  return m_deathRagdoll != nullptr && m_deathRagdoll->GetState() == CPskRagdollController::kActive;
}

void CPlayerAnimation::StartDeathRagdoll(const CMatVector3& force, int32_t hitZone, CPlayerDisplay& display) {
  // A character gets one death ragdoll at most; later calls do nothing, even after it has been
  // released.
  if (m_deathRagdoll != nullptr || m_frozen) return;
  const CPlayerRagdollDescription& description = m_bodies.GetDyingRagdoll();
  m_deathRagdoll =
      std::make_unique<CPskRagdollController>(m_poseLink, *description.layout, *description.skeleton,
                                              *description.boneMap, display.transform, true, kBlendTime, true);
  CPskRagdoll& bodies = m_deathRagdoll->GetRagdoll();
  m_forceTimer = kForceTime;
  m_sinceStart = 0.0f;
  m_atRest = 0.0f;
  bodies.SetAllActors(0.0f);
  static const char* const kZoneActors[4] = {"head", "torso", "lowLeg_Lf", "lowLeg_Rt"};
  // An unknown zone, or an actor name the layout lacks (a negative index), falls back to actor 0.
  int32_t hit = hitZone >= 0 && hitZone < 4 ? description.layout->FindActor(kZoneActors[hitZone]) : 0;
  if (hit < 0) hit = 0;
  if (CPskActor* actor = bodies.GetActor(static_cast<size_t>(hit))) actor->AddForce(force);
  m_previousPositions.clear();
  for (size_t i = 0; i < bodies.GetActorCount(); ++i) {
    CPskActor* actor = bodies.GetActor(i);
    if (actor != nullptr) actor->SetActorCollisionEnabled(true);
    // Null actors get an entry too, so that the indices here and in TrackRagdoll stay in step.
    m_previousPositions.push_back(actor != nullptr ? actor->GetTransform().position : CMatVector3());
  }
}

void CPlayerAnimation::TrackRagdoll(CMatTransform& transform) {
  if (m_deathRagdoll == nullptr) return;
  CPskRagdoll& bodies = m_deathRagdoll->GetRagdoll();
  float moved = 0.0f;
  size_t count = 0;
  for (size_t i = 0; i < bodies.GetActorCount() && i < m_previousPositions.size(); ++i) {
    CPskActor* actor = bodies.GetActor(i);
    if (actor == nullptr) continue;
    const CMatVector3 now = actor->GetTransform().position;
    moved += (now - m_previousPositions[i]).Length();
    m_previousPositions[i] = now;
    ++count;
  }
  // Ten bodies that moved 0.1 in all have a mean of 0.01, above 0.008, so the rest time starts
  // over. Missing actors do not count towards the mean.
  if (count != 0 && moved / static_cast<float>(count) > kRestMovement) m_atRest = 0.0f;
  const int32_t torso = bodies.GetLayout().FindActor("torso");
  if (torso >= 0)
    if (CPskActor* actor = bodies.GetActor(static_cast<size_t>(torso)))
      transform.position = actor->GetTransform().position;
  // Only the position follows the torso; the rest of the transform stays as the caller gave it.
  m_deathRagdoll->SetReferenceTransform(transform);
}

bool CPlayerAnimation::GetCurrent(const CAniAnimation*& clip, float& phase) const {
  // On false both outputs are left untouched.
  if (!m_playback.IsPlaying() || m_playback.GetAnimation() == nullptr) return false;
  clip = m_playback.GetAnimation();
  phase = m_playback.GetPhase();
  return true;
}

void CPlayerAnimation::RebuildPose(CPlayerDisplay& display) {
  CDspSkeletonPose& pose = *display.GetPose();
  CAniBlendNode* root = m_playback.GetRoot();
  // Curve players are bound to the tree's leaves; they are bound again when
  // the leaves change.
  const CAniAnimation* current = m_playback.GetAnimation();
  const CAniAnimation* previous = root != nullptr && root->second != nullptr ? root->second->animation : nullptr;
  // The comparison alone would miss a clip that is started again with the same root and pointers,
  // so Update sets m_rebind at every start.
  if (m_rebind || root != m_boundRoot || current != m_boundCurrent || previous != m_boundPrevious) {
    pose.BindBlendTree(root != nullptr && root->kind != CAniBlendNode::kEmpty ? root : nullptr);
    m_boundRoot = root;
    m_boundCurrent = current;
    m_boundPrevious = previous;
    m_rebind = false;
  }
  // Without a clip the pose stays as it was.
  if (pose.GetBlendTree() == nullptr) return;
  GetPoseRoutines().evaluateBlendTreeTask(pose);
  GetPoseRoutines().packBoneMatricesTask(pose);
}

void CPlayerAnimation::CopyPose(const CPlayerDisplay& display, CScnAnimatedMeshNode* shadow) {
  if (shadow == nullptr) return;
  const CDspSkeletonPose& from = display.GetSkeletonPose();
  CDspSkeletonPose& to = *shadow->GetPose();
  // The two skeletons may differ in bone count; only the bones both have are copied.
  const uint32_t bones = std::min(from.GetBoneCount(), to.GetBoneCount());
  for (uint32_t b = 0; b < bones; ++b) {
    // Bone b has its model matrix at index b + 1, while the skin and packed matrices start at b.
    // Entry 0 is not copied.
    to.GetModelMatrices()[b + 1] = from.GetModelMatrices()[b + 1];
    to.GetSkinMatrices()[b] = from.GetSkinMatrices()[b];
    to.GetPackedMatrices()[b] = from.GetPackedMatrices()[b];
  }
}

void CPlayerAnimation::Update(float dt, bool visible, CPlayerDisplay& display, CScnAnimatedMeshNode* shadow,
                              int32_t characterId, int32_t frame) {
  m_countdown -= dt;
  if (!IsRagdollSimulating() && !m_frozen) {
    if (m_pending != nullptr && m_countdown <= 0.0f) {
      m_playback.SetSpeed(1.0f);
      m_playback.Play(m_pending, m_blend > 0.0f, m_blend);
      m_playback.SetLooping(m_repeat == kRepeatLoop);
      // Requests without restart now wait until this fade has run out: after a 0.4 second fade
      // begins, the next idle clip starts 0.4 seconds later at the earliest.
      m_countdown = m_blend;
      m_playing = m_pending;
      m_pending = nullptr;
      m_rebind = true;
    }
    // The follow-up clip is only made pending here, after the start check, so it begins with the
    // next Update.
    if (m_pending == nullptr && !m_playback.IsPlaying() && m_repeat == kRepeatNewClip) m_pending = LookUp(m_current);
    m_playback.Update(dt);
  }
  if (IsRagdollSimulating()) {
    CPskRagdoll& bodies = m_deathRagdoll->GetRagdoll();
    m_sinceStart += dt;
    // Grows every frame and is set back only by TrackRagdoll. Without those calls the ragdoll
    // would count as resting after 0.3 seconds, even in mid-fall.
    m_atRest += dt;
    const float before = m_forceTimer;
    m_forceTimer -= dt;
    // True in just the one frame where the timer crosses zero, kForceTime after the ragdoll's
    // start.
    if (before > 0.0f && m_forceTimer <= 0.0f) bodies.SetAllActors(1.0f);
    const bool done = bodies.AreAllActorsSleeping() || m_atRest > kRestTime;
    // The animation is the ground the ragdoll blends in over.
    RebuildPose(display);
    m_deathRagdoll->Update(dt, true, true, true, display.transform);
    if (m_hitShapes != nullptr) m_hitShapes->Update(dt, false, false, false, display.transform);
    // Released only after its last update, so the frozen pose is the ragdoll's final one, and the
    // copy below still gives it to the shadow.
    if (done) {
      m_deathRagdoll.reset();
      m_frozen = true;
    }
    CopyPose(display, shadow);
    return;
  }
  if (m_frozen) return;
  // Spreads the work over three frames by character id: id 7 has its turn in frames 2, 5 and 8.
  // Hidden characters rebuild their pose only then; visible ones do so every frame, but their hit
  // shapes can lag up to two frames behind.
  const bool third = ((characterId + frame) % 3 + 3) % 3 == 0;
  if (visible || third) {
    RebuildPose(display);
    CopyPose(display, shadow);
  }
  if (third && m_hitShapes != nullptr) m_hitShapes->Update(dt, false, false, false, display.transform);
}

}  // namespace Game::KS
