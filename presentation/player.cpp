/*
 * Turns what the logic reports about one character into what is seen and heard of it: body, weapon
 * and attachment nodes, animation requests, a shadow, feedback events and sounds. The listener
 * slots store state and request animations as they are called; Update then advances time, tests
 * visibility, moves the pose and places the weapon on it, and CollectNodes hands the nodes to the
 * scene list. Update has to come before CollectNodes in a frame, because it sets the visible and
 * near-water bits that decide whether anything is collected. The slots, Update and collection
 * share m_flags, m_weaponMode and m_movementKind.
 */
#include "presentation/player.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/redraw.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/math/frustum.h"
#include "code_shared/scene/camera.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/sphere.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_controller.h"
#include "code_shared/physics/ragdoll_layout.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "engine/visual/groups.h"
#include "engine/visual/water_scene.h"
#include "presentation/player_animation.h"
#include "presentation/player_bodies.h"
#include "presentation/player_display.h"
#include "presentation/player_feedback_sink.h"
#include "presentation/player_footsteps.h"
#include "presentation/player_lighting.h"
#include "presentation/weapon_nodes.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/world_character.h"

namespace Game::KS {

namespace {

constexpr float kPi = 3.14159265f;
// 30 degrees in radians, about 0.524; OnPlaced counts a larger gap between heading and target
// heading as turning.
constexpr float kTurnLimit = 30.0f * 0.017453292f;
// Progress kinds of the feedback display.
constexpr int32_t kProgressHeal = 0;
constexpr int32_t kProgressRepair = 1;
constexpr int32_t kProgressDisarm = 2;
constexpr int32_t kProgressLockPick = 3;
constexpr int32_t kProgressExplosives = 4;
constexpr int32_t kProgressMine = 5;
constexpr int32_t kProgressCrowbar = 6;
constexpr int32_t kProgressKey = 7;
constexpr int32_t kIdleDying = 4;
// The weapon mode in which no weapon or attachment nodes are created, advanced or collected. It
// has the same value as kIdleDying but is compared with m_weaponMode, not with m_idleKind.
constexpr int32_t kNoWeapon = 4;

float WrapAngle(float angle) {
  const float x = angle / (2.0f * kPi);
  return (x - std::floor(x + 0.5f)) * 2.0f * kPi;
}

}  // namespace

// The order here is the index into m_bodyPointBones, m_bodyPointsLocal and m_bodyPointPositions,
// so a reader of those arrays depends on it.
const char* const CPlayer::kBodyPointBones[kBodyPointCount] = {"Bone01_Spine1", "Bone01_L_UpperArm",
                                                               "Bone01_R_UpperArm", "Bone01_L_Calf", "Bone01_R_Calf"};

// The hit shapes' actors under the names the logic asks for.
class CPlayer::CHitRagdoll final : public Logic::KS::CPlayerRagdoll {
 public:
  // Only a reference is kept, so the controller has to outlive this object.
  explicit CHitRagdoll(CPskRagdollController& shapes) : m_shapes(shapes) {}
  int32_t FindActor(const std::string& name) const override {
    return m_shapes.GetRagdoll().GetLayout().FindActor(name);
  }
  // A negative index is turned away before the cast, which would otherwise make -1 the largest
  // size_t. The result points at the actor's own transform and not at a copy, so it must not be
  // held beyond the actor's life.
  const CMatTransform* GetActorPose(int32_t actor) const override {
    if (actor < 0) return nullptr;
    const CPskActor* found = m_shapes.GetRagdoll().GetActor(static_cast<size_t>(actor));
    return found != nullptr ? &found->GetTransform() : nullptr;
  }

 private:
  CPskRagdollController& m_shapes;
};

// The parts are built in the order of their dependencies: the pose link needs the display's pose,
// the hit shapes need the link and the display's transform, the animation needs the shapes and the
// link, and the footsteps need the animation. Moving one up would dereference a pointer that is
// still null.
CPlayer::CPlayer(Logic::KS::CPlayer& character, int32_t relation, const CAnimationSet* animations,
                 const CPlayerBodies& bodies, CWeaponNodeFactory* weapons, CPlayerStepEffects* steps,
                 std::unique_ptr<CPlayerFeedbackSink> feedback)
    : m_character(character), m_bodies(bodies), m_weapons(weapons), m_relation(relation) {
  const Logic::KS::CWorldCharacter& campaign = character.GetWorldCharacter();
  const CPlayerLook look = CPlayerLook::FromDefinition(campaign.GetDefinition());
  m_display = std::make_unique<CPlayerDisplay>(bodies, look);
  m_feedback = std::move(feedback);
  m_poseLink = std::make_unique<CPlayerPoseLink>(*m_display->GetPose());
  m_hitShapes =
      MakeHitShapes(*m_poseLink, bodies.GetLivingRagdoll(look.bodyKind), m_display->transform, campaign.GetId());
  m_hitRagdoll = std::make_unique<CHitRagdoll>(*m_hitShapes);
  m_animation = std::make_unique<CPlayerAnimation>(look.bodyKind, animations, bodies, m_hitShapes.get(), *m_poseLink);
  m_footsteps = std::make_unique<CPlayerFootsteps>(bodies, *m_animation, look.bodyKind, steps);
  m_lighting = std::make_unique<CPlayerLighting>();
  // Remembered because the death signal later carries 1 for such a character and 0 for one that
  // was active and alive when created.
  if (!character.IsActive() || (campaign.GetFlags() & Logic::KS::CWorldCharacter::kFlagDead) != 0)
    m_flags |= kCreatedInactive;
  const CAniSkeleton& skeleton = m_display->GetSkeletonPose().GetSkeleton();
  // The bones are looked up by name once here, so that CollectNodes can read their positions by
  // index each time.
  for (int32_t i = 0; i < kBodyPointCount; ++i)
    m_bodyPointBones[static_cast<size_t>(i)] = skeleton.FindBone(kBodyPointBones[i]);
  m_bodyPointPositions.resize(kBodyPointCount);
  m_bodyPointsLocal.resize(kBodyPointCount);
  CScnResource* shadowMesh = bodies.GetShadowMesh(look.bodyKind);
  // The shadow is optional: without a mesh resource that has both a skeleton and a mesh file,
  // m_shadow stays null and its users have to allow for that.
  if (shadowMesh != nullptr && shadowMesh->GetSkeleton() != nullptr && shadowMesh->GetMeshFile() != nullptr) {
    m_shadow = std::make_unique<CScnAnimatedMeshNode>(*shadowMesh, kMatIdentityTransform);
    m_shadow->flags |= CScnNode::kAfterOverlay | CScnNode::kShadowCaster;
    m_shadow->flags &= ~CScnNode::kDrawn;
    m_shadow->shadowLength = 25.0f;
  }
}

// The animation goes first, while the hit shapes, pose link and display it works with still exist.
// The display holds raw pointers to the weapon nodes, so it is made to forget them before they are
// destroyed.
CPlayer::~CPlayer() {
  m_animation.reset();
  m_shadow.reset();
  m_display->SetWeaponNodes(nullptr, nullptr);
  m_weapon.reset();
  m_attachment.reset();
}

const Logic::KS::CPlayerRagdoll* CPlayer::GetHitRagdoll() const { return m_hitRagdoll.get(); }

bool CPlayer::IsRagdollSimulating() const { return m_animation->IsRagdollSimulating(); }

// Passes raw pointers while this object keeps the ownership. It has to be called after either node
// is replaced, or the display goes on without the new one.
void CPlayer::GiveNodesToDisplay() { m_display->SetWeaponNodes(m_weapon.get(), m_attachment.get()); }

// Takes the old node out of the display before destroying it, then creates the new one. Without a
// factory, or when the factory returns null, the character is left with no weapon node, though the
// sound is still requested.
void CPlayer::SetWeapon(int32_t itemId) {
  m_display->SetWeaponNodes(nullptr, m_attachment.get());
  m_weapon.reset();
  if (m_weapons != nullptr) m_weapon = m_weapons->CreateWeapon(itemId);
  if (m_weapon != nullptr) {
    m_weapon->ShowDefault();
    m_weapon->SetUpgraded(m_attachment != nullptr);
    // UpdateSeeThrough acts only when the state changes, so a node created while the character is
    // already see-through must get the modifier here.
    if ((m_flags & kSeeThrough) != 0) m_weapon->SetModifier(&m_bodies.GetSeeThroughSettings());
  }
  GiveNodesToDisplay();
  Sound(PlayerSound::kWeaponPull);
}

// The same exchange as in SetWeapon, with the attachment's presence then passed on to the weapon
// as its upgraded state. Removing the attachment therefore also resets that state.
void CPlayer::SetAttachment(int32_t itemId) {
  m_display->SetWeaponNodes(m_weapon.get(), nullptr);
  m_attachment.reset();
  if (m_weapons != nullptr) m_attachment = m_weapons->CreateAttachment(itemId);
  if (m_attachment != nullptr) {
    m_attachment->ShowDefault();
    if ((m_flags & kSeeThrough) != 0) m_attachment->SetModifier(&m_bodies.GetSeeThroughSettings());
  }
  if (m_weapon != nullptr) m_weapon->SetUpgraded(m_attachment != nullptr);
  GiveNodesToDisplay();
}

void CPlayer::SetBodyPart(int32_t slot, int32_t visualId) { m_display->SetPart(slot, visualId); }

void CPlayer::SetOverlayMaterials(CDspMaterial* material, CDspMaterial* extraPass) {
  m_display->SetOverlayMaterials(material, extraPass);
  if (m_weapon != nullptr) m_weapon->SetOverlayMaterials(material, extraPass);
  if (m_attachment != nullptr) m_attachment->SetOverlayMaterials(material, extraPass);
}

// Keeps body, shadow and feedback at one placement. The weapon is not moved here, because Update
// places it from the posed skeleton.
void CPlayer::SetTransform(const CMatTransform& transform) {
  m_transform = transform;
  m_display->SetTransform(transform, false);
  if (m_shadow != nullptr) m_shadow->SetTransform(transform, false);
  if (m_feedback != nullptr) m_feedback->SetPosition(transform.position);
}

void CPlayer::Play(int32_t number, bool restart, int32_t repeat, bool crossFade, float blend) {
  m_animation->Request(number, restart, repeat, crossFade, blend);
}

void CPlayer::Progress(int32_t kind, float duration) {
  if (m_feedback != nullptr) m_feedback->AddEvent(kind, duration);
}

void CPlayer::Marker(int32_t marker) {
  if (m_feedback != nullptr) m_feedback->SetStateMarker(marker);
}

void CPlayer::Finish(int32_t kind) {
  if (m_feedback != nullptr) m_feedback->FinishEvent(kind);
}

// Runs in one of two states before the animation advances: a simulating ragdoll drives the
// character's transform, and a dead character whose ragdoll is not simulating sends its death
// signal.
void CPlayer::UpdateAnimation(float dt, float realDt, int32_t frame) {
  (void)realDt;
  if (m_animation->IsRagdollSimulating()) {
    // For the first 0.1 after death the character keeps its last transform; after that the body's
    // position is taken from the ragdoll, so that bounds, shadow and feedback follow it.
    if (m_animation->GetTimeSinceDeath() > 0.1f) {
      CMatTransform transform = m_transform;
      m_animation->TrackRagdoll(transform);
      SetTransform(transform);
    }
  } else if ((m_flags & kDead) != 0 && (m_flags & kDeathSignalled) == 0) {
    // The bit makes the signal a single event, and setting it before Emit keeps a listener that
    // calls back into this object from causing a second one.
    m_flags |= kDeathSignalled;
    m_deathSignal.Emit(this, static_cast<uint64_t>((m_flags & kCreatedInactive) != 0 ? 1 : 0));
  }
  m_animation->Update(dt, (m_flags & kVisible) != 0, *m_display, m_shadow.get(),
                      m_character.GetWorldCharacter().GetId(), frame);
  // OnPlaced starts a move animation only when the kind changes. Clearing the kind once nothing
  // plays lets the next placement start the same movement again.
  if (!m_animation->IsPlaying()) m_movementKind = 0;
}

// Finds out whether the character stands in a building part of a hidden group and, if so, gives
// body, weapon and attachment the see-through modifier.
void CPlayer::UpdateSeeThrough(const std::vector<Visual::CGroup*>& hiddenGroups) {
  bool inside = false;
  // With no physics or no hidden groups, inside stays false, which also takes the modifier off a
  // character that had it.
  if (CPskMain* physics = CPskMain::Instance; physics != nullptr && !hiddenGroups.empty()) {
    // The ray starts 10 above the character's position and goes straight down, so it meets the
    // floor under the character and not the roof over it.
    const CPskRayHit hit = physics->Raycast(m_transform.position + CMatVector3(0.0f, 10.0f, 0.0f),
                                            CMatVector3(0.0f, -1.0f, 0.0f), kBuildingMask, 1000.0f, false);
    if (hit.m_hit && hit.m_actor != nullptr) {
      // Building parts carry their id, and their kind in the first user
      // byte: 0 a static entity, 1 a terrain patch.
      const auto id = static_cast<uint32_t>(hit.m_actor->m_userValue);
      const uint8_t kind = hit.m_actor->m_userByte0;
      for (const Visual::CGroup* group : hiddenGroups) {
        if (group == nullptr) continue;
        if ((kind == 0 && group->ContainsEntity(id)) || (kind == 1 && group->ContainsPatch(id))) inside = true;
      }
    }
  }
  // Materials are touched only on a change. A null settings pointer below takes the modifier off
  // again.
  if (inside == ((m_flags & kSeeThrough) != 0)) return;
  m_flags = inside ? (m_flags | kSeeThrough) : (m_flags & ~kSeeThrough);
  const CMtlMaterialModifierSettings* settings = inside ? &m_bodies.GetSeeThroughSettings() : nullptr;
  m_display->SetModifier(settings);
  if (m_weapon != nullptr) m_weapon->SetModifier(settings);
  if (m_attachment != nullptr) m_attachment->SetModifier(settings);
}

void CPlayer::ShowSpeechBubble(const std::u16string& text, float seconds) {
  m_bubbleText = text;
  m_bubbleTime = std::max(0.0f, seconds);
}

// The order matters: bounds are refreshed before the frustum tests, the visible bit is set before
// the animation reads it, and the pose is advanced before the weapon is placed on its hands.
void CPlayer::Update(float dt, float realDt, const CMatFrustum& view, const CMatFrustum* second,
                     const std::vector<Visual::CGroup*>& hiddenGroups, int32_t frame) {
  // The reaction timer and the speech bubble run on realDt, while animation, footsteps and weapon
  // effects run on dt.
  m_reactionTime += realDt;
  if (m_bubbleTime > 0.0f) m_bubbleTime = std::max(0.0f, m_bubbleTime - realDt);
  m_display->UpdateBounds();
  // A classification of 2 means wholly outside. Being in either view is enough, and the second
  // view may be null.
  const bool visible = view.ClassifyBoxInFrustum(m_display->worldBox) != 2 ||
                       (second != nullptr && second->ClassifyBoxInFrustum(m_display->worldBox) != 2);
  m_flags = visible ? (m_flags | kVisible) : (m_flags & ~kVisible);
  UpdateAnimation(dt, realDt, frame);

  Visual::CWaterInstance* water = nullptr;
  // The near-water bit lets the character into the reflection pass, so one away from water costs
  // nothing there.
  const bool wet = m_water != nullptr && m_water->QueryInstance(CMatSphere(m_transform.position, kWaterRadius), water);
  m_flags = wet ? (m_flags | kNearWater) : (m_flags & ~kNearWater);

  const float dx = m_transform.position.x - view.origin.x;
  const float dz = m_transform.position.z - view.origin.z;
  // Only the horizontal distance to the view's origin counts, compared as squares to save the
  // root. The character must also have been shown and not be dead.
  if ((m_flags & kShown) != 0 && (m_flags & kDead) == 0 && dx * dx + dz * dz < kFootstepDistance * kFootstepDistance) {
    const CMatBoundingBox bounds = m_shadow != nullptr ? m_shadow->localBox : m_display->localBox;
    m_footsteps->Update(dt, bounds, m_transform, m_heading, m_velocity, (m_flags & kSeeThrough) != 0);
  }
  // Out of view the ray is saved and the character keeps its last see-through state until it is
  // visible again.
  if (visible) UpdateSeeThrough(hiddenGroups);

  if ((m_weaponMode == 0 || m_weaponMode == 1) && m_weapon != nullptr) {
    // The number is checked against the table's range before it is used as an index; one outside
    // it, such as a negative one, counts as not two-handed.
    const int32_t number = m_animation->GetCurrentNumber();
    const bool twoHanded =
        number >= 0 && number < CPlayerAnimation::kNumberCount && CPlayerAnimation::kTwoHanded[number];
    if (!twoHanded) {
      // The second hand is released at once but taken only after the blend into the two-handed
      // animation has run out; during the blend the former state stays.
      m_weapon->SetTwoHanded(false);
    } else if (m_animation->GetBlendCountdown() <= 0.0f) {
      m_weapon->SetTwoHanded(true);
    }
  }
  if (m_weaponMode != kNoWeapon && m_weapon != nullptr) {
    // Placement needs a current pose and is skipped out of view, but the effects advance
    // regardless so that they do not freeze. The attachment comes after the weapon because it
    // reads the node transform just set there.
    if (visible) m_weapon->PlaceOnHands(m_display->GetSkeletonPose(), m_transform);
    m_weapon->AdvanceEffects(dt);
    if (m_attachment != nullptr) {
      if (visible) m_attachment->FollowWeapon(m_weapon->GetNodeTransform());
      m_attachment->AdvanceEffects(dt);
    }
  }
  if (m_feedback != nullptr) m_feedback->Update(dt, realDt);
}

// The reflection pass gets the body alone: effects, shadow and weapon model are left to the main
// pass.
void CPlayer::CollectNodes(const CMatVector3& camera, CScnList& list, int32_t frame, const CDspContext& scene,
                           bool reflection) {
  (void)frame;
  if ((m_flags & kVisible) == 0 || (reflection && (m_flags & kNearWater) == 0)) return;
  const bool armed = m_weaponMode != kNoWeapon;
  if (!reflection && armed) {
    if (m_weapon != nullptr) m_weapon->AddEffects(list);
    if (m_attachment != nullptr) m_attachment->AddEffects(list);
  }
  const CDspSkeletonPose& pose = m_display->GetSkeletonPose();
  for (int32_t i = 0; i < kBodyPointCount; ++i) {
    // A bone the skeleton lacks (-1) takes the pose's root entry.
    const int32_t bone = m_bodyPointBones[static_cast<size_t>(i)];
    m_bodyPointsLocal[static_cast<size_t>(i)] = pose.GetModelTransform(static_cast<uint32_t>(bone)).position;
    m_bodyPointPositions[static_cast<size_t>(i)] =
        m_transform.TransformPoint(m_bodyPointsLocal[static_cast<size_t>(i)]);
  }
  // During a redraw the lighting stored by the last ordinary pass is used again. The main pass and
  // the reflection each keep their own.
  const CDspContext* context = &m_lighting->GetKept(reflection);
  if (!CDspRedraw::IsActive()) {
    context = &m_lighting->Compute(scene, list, m_transform, m_display->localBox, m_bodyPointsLocal,
                                   m_character.GetWorldCharacter().GetId(), camera, m_lightRays);
    m_lighting->Keep(reflection);
  }
  list.AddNode(*m_display, context);
  // A see-through character casts no shadow.
  if (!reflection && (m_flags & kSeeThrough) == 0 && m_shadow != nullptr) list.AddNode(*m_shadow, nullptr);
  if (!reflection && armed && m_weapon != nullptr)
    m_weapon->AddModel(list, context, (m_flags & kSeeThrough) != 0, false);
}

void CPlayer::CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) {
  CMatTransform eye;
  camera.GetTransform(eye);
  CollectNodes(eye.position, list, frame, contexts.modeA, contexts.reflection != 0);
}

void CPlayer::CollectExtraNodes(CScnList& list) {
  if ((m_flags & kVisible) != 0) list.AddNode(*m_display, nullptr);
}

// OnCommandEvent appends to its queue without limit, so the owner has to read and clear the events
// regularly.
void CPlayer::ClearEvents() {
  m_commandEvents.clear();
  m_soundEvents.clear();
}

// ---------------------------------------------------------------------------
// The listener slots.

void CPlayer::PlayIdleAnimation() {
  // Does nothing during a movement, so an idle request cannot cut off a walk.
  if (m_movementKind == 0) m_animation->PlayIdle(m_idleKind);
}

// Only stores the kind; it shows the next time an idle animation is started.
void CPlayer::SetIdleAnimation(int32_t state) { m_idleKind = state; }

void CPlayer::OnClimb(bool upwards) {
  Sound(PlayerSound::kLadder);
  Play(upwards ? 47 : 48, true, CPlayerAnimation::kRepeatLoop);
}

void CPlayer::OnLadderAccess(bool entering) {
  Sound(PlayerSound::kLadder);
  Play(entering ? 50 : 49);
}

// Chooses the transition by comparing with the last stance: 1 to 2 plays 17, 2 to 1 plays 18, and
// any change into or out of 3 goes straight to the idle animation. An instant change plays nothing
// but still updates m_lastStance, so that the next comparison is right.
void CPlayer::OnStanceChanged(int32_t stance, bool instant) {
  m_animation->SetStance(stance);
  m_animation->MarkReselect();
  if (!instant) {
    if (m_lastStance == 3 || stance == 3) {
      m_animation->PlayIdle(m_idleKind);
    } else if (stance > m_lastStance) {
      Play(17);
    } else if (stance < m_lastStance) {
      Play(18);
    }
  }
  m_lastStance = stance;
}

void CPlayer::OnHideWeapon() {
  Play(28);
  Sound(PlayerSound::kWeaponStore);
}

// An item of -1 means none. The weapon is set before the attachment: SetWeapon finds no attachment
// and marks the weapon as not upgraded, and SetAttachment then corrects that if it creates a node.
void CPlayer::OnArmamentChanged(int32_t mode, int32_t weaponItem, int32_t attachmentItem, bool instant) {
  m_weaponMode = mode;
  m_animation->SetWeaponMode(mode);
  if (!instant) Play(27);
  m_display->SetWeaponNodes(nullptr, nullptr);
  m_weapon.reset();
  m_attachment.reset();
  if (mode != kNoWeapon) {
    if (weaponItem != -1) SetWeapon(weaponItem);
    if (attachmentItem != -1) SetAttachment(attachmentItem);
  }
  GiveNodesToDisplay();
}

void CPlayer::OnEquipmentChanged(const int32_t (&outfitIds)[8]) {
  const CPlayerLook& look = m_display->GetLook();
  for (int32_t slot = 0; slot < 7; ++slot) {
    // A slot without an outfit part falls back to the part of the character's own look, so taking
    // clothing off restores the original body.
    const int32_t id = outfitIds[slot] != -1 ? outfitIds[slot] : look.parts[static_cast<size_t>(slot)];
    m_display->SetPart(slot, id);
  }
  // Slot 7 holds several parts and gains one per call: it is emptied first,
  // so that a change of outfit does not wear the attachments twice.
  m_display->ClearSlot(CPlayerBodies::kPartAttachment);
  if (outfitIds[7] != -1) {
    m_display->SetPart(CPlayerBodies::kPartAttachment, outfitIds[7]);
  } else {
    for (int32_t id : look.attachments) m_display->SetPart(CPlayerBodies::kPartAttachment, id);
  }
}

void CPlayer::OnWeaponJam() {
  Play(15);
  Sound(PlayerSound::kGunJammed);
}

void CPlayer::OnReload() {
  Play(16);
  Sound(PlayerSound::kReloadWeapon);
}

void CPlayer::OnMelee(int32_t targetStance) { Play(targetStance > 1 ? 45 : 46); }

// In weapon mode 2 the shot comes from the attachment; without an attachment node it falls back to
// the weapon.
void CPlayer::OnFire(int32_t fireMode) {
  m_animation->PlayFire(fireMode);
  if (m_attachment != nullptr && m_weaponMode == 2) {
    m_attachment->Fire(fireMode);
  } else if (m_weapon != nullptr) {
    m_weapon->Fire(fireMode);
  }
}

void CPlayer::OnThrow(bool far) {
  Play(far ? 20 : 19);
  Sound(PlayerSound::kGrenadeThrowing);
}

void CPlayer::OnCallHelp() { Play(30, false); }

// Sets the stance to 0 directly and brings m_lastStance along, so that no stance transition plays
// over the fall and the next one is compared with 0.
void CPlayer::OnFallDead() {
  Play(21, false);
  m_animation->SetStance(0);
  m_animation->MarkReselect();
  m_lastStance = 0;
  Sound(PlayerSound::kDyingFall);
}

void CPlayer::OnLadderFall(int32_t phase) {
  Sound(PlayerSound::kLadderFall);
  switch (phase) {
    case 0: Play(22, true, 0, false); break;
    case 1: Play(23, true, 0, false); break;
    case 2: Play(m_idleKind == kIdleDying ? 24 : 25, false); break;
    default: break;
  }
}

void CPlayer::PlayDeathLoop() { Play(26, false, CPlayerAnimation::kRepeatLoop); }

// Marks the character dead and starts the ragdoll; the death signal is left to UpdateAnimation,
// which sends it when the ragdoll is not simulating.
void CPlayer::OnDeath(const CMatVector3& impact, int32_t impactKind) {
  m_flags |= kDead;
  if (CPskRagdoll* shapes = m_hitShapes != nullptr ? &m_hitShapes->GetRagdoll() : nullptr) {
    // The living body's hit shapes leave the characters' group and stop
    // colliding, so that the falling body does not meet them.
    for (size_t i = 0; i < shapes->GetActorCount(); ++i) {
      if (CPskActor* actor = shapes->GetActor(i)) {
        actor->SetGroup(2);
        actor->SetActorCollisionEnabled(false);
      }
    }
  }
  m_animation->StartDeathRagdoll(impact, impactKind, *m_display);
  if (m_feedback != nullptr) m_feedback->SetBarValue(0.0f);
}

void CPlayer::SetAnimationSpeed(float speed) { m_animation->SetSpeed(speed); }

// Applies a new placement from the logic, then derives the movement kind from gait, turning and
// smoothed speed.
void CPlayer::OnPlaced(const CMatVector3& position, const CMatVector3& velocity, float heading, float targetHeading,
                       int32_t gait) {
  // The model is a quarter turn ahead of the logic's heading: a heading of 0 becomes pi/2, and pi
  // becomes -pi/2 after wrapping.
  m_heading = WrapAngle(heading + kPi * 0.5f);
  CMatMatrix33 rotation;
  rotation.RotationCardinal(1, m_heading);
  SetTransform(CMatTransform(rotation, position));
  // Gait 5 only places the character; velocity, speed average and movement animation stay as they
  // were.
  if (gait == 5) return;
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  m_velocity = CMatVector3(velocity.x, 0.0f, velocity.z);
  // A running average over five placements, where m_ringSum must equal the sum of the ring. The
  // index moves to the oldest entry, which leaves the sum before the new speed takes its slot.
  // With five entries of 4 and a new speed of 10, the sum goes from 20 to 26 and the average from
  // 4 to 5.2, which is both fast and accelerating.
  const float previous = m_ringSum / 5.0f;
  m_ringIndex = (m_ringIndex + 1) % 5;
  m_ringSum -= m_speedRing[static_cast<size_t>(m_ringIndex)];
  m_speedRing[static_cast<size_t>(m_ringIndex)] = speed;
  m_ringSum += speed;
  // The difference is wrapped so that headings of 350 and 10 degrees are 20 apart, not 340.
  const bool turning = std::fabs(WrapAngle(heading - targetHeading)) > kTurnLimit;
  const bool fast = m_ringSum / 5.0f > 5.0f;
  const bool accelerating = m_ringSum / 5.0f - previous > 1.0f;
  int32_t kind = 0;
  switch (gait) {
    case 0: kind = 3; break;
    case 1: kind = 1; break;
    case 2: kind = 4; break;
    case 3: kind = 2; break;
    default:
      kind = turning ? 1 : 0;
      // At speed the current movement is kept, or kind 1 started from standing, so the character
      // does not drop to idle while it still moves fast.
      if (fast) kind = m_movementKind == 0 ? 1 : m_movementKind;
      break;
  }
  // Only a change requests an animation, or each placement would ask for it anew. On a return to
  // kind 0 the idle animation replaces numbers up to 11 only; higher ones play on. The kind is
  // stored first because PlayIdleAnimation checks it.
  if (kind != m_movementKind) {
    m_movementKind = kind;
    if (kind != 0) {
      m_animation->PlayMove(kind);
    } else if (m_animation->GetCurrentNumber() <= 11) {
      PlayIdleAnimation();
    }
  }
  if (kind != 0) {
    // While speed or direction is still changing, the animation runs at its normal rate; only
    // steady movement adapts the rate to the speed.
    if (accelerating || turning) {
      m_animation->SetSpeed(1.0f);
    } else {
      m_animation->AdaptMoveSpeed(speed, kind);
    }
  }
}

void CPlayer::StopAnimation() { m_animation->Stop(); }

void CPlayer::OnDisarm(float duration) {
  Play(29);
  Progress(kProgressDisarm, duration);
  Sound(PlayerSound::kDefuse);
}

void CPlayer::OnHeal(float duration, bool onSelf) {
  Play(onSelf ? 31 : 32);
  Progress(kProgressHeal, duration);
  Sound(PlayerSound::kHealStart);
}

void CPlayer::OnRepair(float duration, bool onSelf) {
  Play(onSelf ? 31 : 32);
  Progress(kProgressRepair, duration);
  Sound(PlayerSound::kRepairStart);
}

void CPlayer::OnPlantExplosives(float duration, int32_t) {
  Play(32);
  Progress(kProgressExplosives, duration);
  Sound(PlayerSound::kExplosivePlant);
}

// Operations 0 and 1 open and close and ignore the duration; 2 to 4 use key, crowbar and lock pick
// and show progress. An unknown operation or door type does nothing.
void CPlayer::OnHandleDoor(float duration, int32_t operation, int32_t doorType, bool side) {
  switch (operation) {
    case 0:
      if (doorType == 0) {
        if (side) {
          Play(35);
          Sound(PlayerSound::kDoorOpenStandard);
        } else {
          Play(m_idleKind == 0 && (m_weaponMode == 3 || m_weaponMode == 4) ? 33 : 34);
          Sound(PlayerSound::kDoorOpenStandardKick);
        }
      } else if (doorType == 1) {
        Play(40);
        Sound(PlayerSound::kDoorBigOpen);
      } else if (doorType == 2) {
        Play(side ? 39 : 38);
        Sound(PlayerSound::kDoorOpenJailSliding);
      }
      break;
    case 1:
      if (doorType == 0) {
        Play(side ? 36 : 37);
        Sound(PlayerSound::kDoorCloseStandard);
      } else if (doorType == 1) {
        Play(41);
        Sound(PlayerSound::kDoorBigClose);
      } else if (doorType == 2) {
        // Mirrors the opening case: closing from one side uses the number that opening from the
        // other side does.
        Play(side ? 38 : 39);
        Sound(PlayerSound::kDoorCloseJailSliding);
      }
      break;
    case 2:
      Play(42);
      Progress(kProgressKey, duration);
      Sound(PlayerSound::kDoorKey);
      break;
    case 3:
      Play(43);
      Progress(kProgressCrowbar, duration);
      Sound(PlayerSound::kDoorCrowbarStart);
      break;
    case 4:
      Play(44);
      Progress(kProgressLockPick, duration);
      Sound(PlayerSound::kDoorPicklockStart);
      break;
    default: break;
  }
}

void CPlayer::OnHealed(int32_t amount, int32_t flags) {
  if (m_feedback != nullptr) m_feedback->AddFloatingEvent(CPlayerFeedbackSink::kFloatHealing, amount, flags);
}

void CPlayer::OnDamaged(int32_t amount, uint32_t hitFlags) {
  if (m_feedback != nullptr)
    m_feedback->AddFloatingEvent(CPlayerFeedbackSink::kFloatDamage, amount, static_cast<int32_t>(hitFlags));
}

void CPlayer::OnHealthChanged(uint32_t current, uint32_t maximum) {
  // A character without a maximum shows an empty bar rather than 0 / 0.
  if (m_feedback != nullptr)
    m_feedback->SetBarValue(maximum != 0 ? static_cast<float>(current) / static_cast<float>(maximum) : 0.0f);
}

void CPlayer::OnStagger() { Play(6); }

void CPlayer::OnBeg() { Play(7); }

// First decodes the regular task kinds 22 to 36 by arithmetic, then handles single kinds in the
// switch, and finally queues a copy of the event, including kinds that nothing here reacts to.
void CPlayer::OnCommandEvent(const Logic::KS::CCharacterEvent* event) {
  if (event == nullptr) return;
  // Types 22 to 36 come in threes per task (disarm, heal, repair, mine,
  // explosives): failed (marker 1), done (marker 0), over (its progress
  // finishes); with the sounds of failure and success where there are some.
  struct COutcome {
    uint32_t failSound, successSound;
    int32_t progress;
  };
  // Marks an outcome without a sound, so that no sound is requested for it.
  static constexpr uint32_t kQuiet = ~0u;
  static constexpr COutcome kOutcomes[5] = {
      {PlayerSound::kDefuseFail, PlayerSound::kDefuseSuccess, kProgressDisarm},
      {PlayerSound::kHealFail, PlayerSound::kHealSuccess, kProgressHeal},
      {PlayerSound::kRepairFail, PlayerSound::kRepairSuccess, kProgressRepair},
      {kQuiet, PlayerSound::kMinePlant, kProgressMine},
      {kQuiet, kQuiet, kProgressExplosives},
  };
  if (event->kind >= 22 && event->kind <= 36) {
    // The range check keeps the index within 0 to 4. Kind 26 gives (26 - 22) / 3 = 1 and step 1, a
    // successful heal: marker 0 and the heal success sound. The order of kOutcomes must follow the
    // order of the kinds.
    const COutcome& outcome = kOutcomes[(event->kind - 22) / 3];
    const int32_t step = (event->kind - 22) % 3;
    uint32_t sound = step == 0 ? outcome.failSound : step == 1 ? outcome.successSound : kQuiet;
    // Explosives sound the alarm only when the parameter asks for it.
    if (event->kind == 35 && event->value == 1) sound = PlayerSound::kExplosivePlantAlarm;
    if (step < 2) Marker(step == 0 ? 1 : 0);
    if (step == 2) Finish(outcome.progress);
    if (sound != kQuiet) Sound(sound);
  }
  switch (event->kind) {
    case 12:
      if (m_feedback != nullptr) m_feedback->AddFloatingEvent(CPlayerFeedbackSink::kFloatDefaultText, 0, 0);
      break;
    case 13: m_flags |= kShown; break;
    case 19: Sound(PlayerSound::kLootStart); break;
    // For doors the value tells the tool, with the same numbers as the operations of OnHandleDoor:
    // 2 key, 3 crowbar, 4 lock pick.
    case 37:
      Marker(1);
      if (event->value == 2) Sound(PlayerSound::kDoorKeyFail);
      if (event->value == 3) Sound(PlayerSound::kDoorCrowbarFail);
      if (event->value == 4) Sound(PlayerSound::kDoorPicklockFail);
      break;
    case 38:
      Marker(0);
      if (event->value == 3) Sound(PlayerSound::kDoorCrowbarSuccess);
      if (event->value == 4) Sound(PlayerSound::kDoorPicklockSuccess);
      break;
    case 39:
      // The value is not consulted here, so all three door progresses are finished, whichever was
      // running.
      Finish(kProgressKey);
      Finish(kProgressCrowbar);
      Finish(kProgressLockPick);
      break;
    case 42:
      // Gained experience is shown only for characters of side 0.
      if (m_feedback != nullptr && m_character.GetWorldCharacter().GetSide() == 0)
        m_feedback->AddFloatingEvent(CPlayerFeedbackSink::kFloatExperience, event->value, 0);
      break;
    default: break;
  }
  m_commandEvents.push_back(*event);
}

}  // namespace Game::KS
