#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/signal.h"
#include "code_shared/math/transform.h"
#include "engine/game/world_view.h"
#include "rules/campaign/character_event.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/player_pose.h"

class CDspContext;
class CDspMaterial;
class CPskRagdollController;
class CScnAnimatedMeshNode;
class CScnList;
struct CMatFrustum;

namespace Logic::KS {
class CCombatRayCaster;
class CPlayer;
}  // namespace Logic::KS

namespace Visual {
class CGroup;
class CWaterScene;
}  // namespace Visual

namespace Game::KS {

class CAnimationSet;
class CPlayerAnimation;
class CPlayerBodies;
class CPlayerDisplay;
class CPlayerFeedbackSink;
class CPlayerFootsteps;
class CPlayerLighting;
class CPlayerPoseLink;
class CPlayerStepEffects;
class CWeapon;
class CWeaponAttachment;
class CWeaponNodeFactory;

// The audio event numbers a character queues (the audio manager's event
// rows).
namespace PlayerSound {
inline constexpr uint32_t kDoorOpenJailSliding = 0;
inline constexpr uint32_t kDoorCloseJailSliding = 1;
inline constexpr uint32_t kDoorOpenStandard = 3;
inline constexpr uint32_t kDoorOpenStandardKick = 4;
inline constexpr uint32_t kDoorBigOpen = 5;
inline constexpr uint32_t kDoorCloseStandard = 7;
inline constexpr uint32_t kDoorBigClose = 8;
inline constexpr uint32_t kDoorCrowbarStart = 10;
inline constexpr uint32_t kDoorCrowbarSuccess = 11;
inline constexpr uint32_t kDoorCrowbarFail = 12;
inline constexpr uint32_t kDoorPicklockStart = 13;
inline constexpr uint32_t kDoorPicklockSuccess = 14;
inline constexpr uint32_t kDoorPicklockFail = 15;
inline constexpr uint32_t kDoorKey = 16;
inline constexpr uint32_t kDoorKeyFail = 17;
inline constexpr uint32_t kDefuse = 18;
inline constexpr uint32_t kDefuseSuccess = 19;
inline constexpr uint32_t kDefuseFail = 20;
inline constexpr uint32_t kRepairStart = 21;
inline constexpr uint32_t kRepairSuccess = 22;
inline constexpr uint32_t kRepairFail = 23;
inline constexpr uint32_t kHealStart = 24;
inline constexpr uint32_t kHealSuccess = 25;
inline constexpr uint32_t kHealFail = 26;
inline constexpr uint32_t kWeaponStore = 27;
inline constexpr uint32_t kWeaponPull = 28;
inline constexpr uint32_t kGunJammed = 29;
inline constexpr uint32_t kMinePlant = 30;
inline constexpr uint32_t kExplosivePlant = 32;
inline constexpr uint32_t kExplosivePlantAlarm = 33;
inline constexpr uint32_t kGrenadeThrowing = 34;
inline constexpr uint32_t kLootStart = 35;
inline constexpr uint32_t kReloadWeapon = 36;
inline constexpr uint32_t kLadder = 37;
inline constexpr uint32_t kLadderFall = 38;
inline constexpr uint32_t kDyingFall = 39;
}  // namespace PlayerSound

// The game-side presence of one tactical character: it turns what the logic
// character reports (its listener slots) into animation, equipment display,
// sound events, feedback and ragdolls, and puts the character's scene nodes
// into the render lists. The game's combat presentation makes one per
// character, updates it every frame and deletes it when the logic removes
// the character.
//
// Main thread only.
class CPlayer : public Game::CWorldViewItem, public Logic::KS::CPlayerListener {
 public:
  // State flags.
  static constexpr uint32_t kShown = 0x1;
  static constexpr uint32_t kDead = 0x2;
  static constexpr uint32_t kDeathSignalled = 0x4;
  static constexpr uint32_t kVisible = 0x10;
  static constexpr uint32_t kSeeThrough = 0x20;
  static constexpr uint32_t kNearWater = 0x40;
  static constexpr uint32_t kCreatedInactive = 0x80;
  static constexpr int32_t kNoReaction = 22;
  static constexpr float kFootstepDistance = 500.0f;
  static constexpr float kWaterRadius = 25.0f;
  // Physics collision groups: building parts (static entities and terrain
  // patches) as the see-through ray meets them.
  static constexpr uint32_t kBuildingMask = 1u << 8;
  static constexpr int32_t kBodyPointCount = 5;
  static const char* const kBodyPointBones[kBodyPointCount];

  // The relation of the character's side to the player's (0 friendly, 1
  // neutral, 2 hostile). The set, the weapons' factory, the step effects and
  // the feedback may be null.
  CPlayer(Logic::KS::CPlayer& character, int32_t relation, const CAnimationSet* animations, const CPlayerBodies& bodies,
          CWeaponNodeFactory* weapons, CPlayerStepEffects* steps, std::unique_ptr<CPlayerFeedbackSink> feedback);
  ~CPlayer() override;
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // A new weapon node of the item (none for an item without a description).
  void SetWeapon(int32_t itemId);
  void SetAttachment(int32_t itemId);
  void SetBodyPart(int32_t slot, int32_t visualId);
  void SetOverlayMaterials(CDspMaterial* material, CDspMaterial* extraPass);
  void SetTransform(const CMatTransform& transform);
  // The level's water (null: none).
  void SetWaterScene(Visual::CWaterScene* water) { m_water = water; }
  // What tests the body's light (null: the lights see all of it).
  void SetLightRays(Logic::KS::CCombatRayCaster* rays) { m_lightRays = rays; }

  // One frame: visibility in either frustum (the first one's origin is the
  // camera), the animation or ragdoll, water, footsteps, see-through,
  // weapon placement and feedback.
  void Update(float dt, float realDt, const CMatFrustum& view, const CMatFrustum* second,
              const std::vector<Visual::CGroup*>& hiddenGroups, int32_t frame);
  void UpdateAnimation(float dt, float realDt, int32_t frame);
  bool IsRagdollSimulating() const;
  void ClearEvents();

  // The world view's hook: the body lit by the view's scene context.
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;
  // The character's nodes for a view: weapon effects, the body with its own
  // lighting, the shadow caster and the weapon model (the reflection view
  // takes only the body, and only near water).
  void CollectNodes(const CMatVector3& camera, CScnList& list, int32_t frame, const CDspContext& scene,
                    bool reflection);
  // The body again for the extra views, without a lighting context.
  void CollectExtraNodes(CScnList& list) override;

  // Logic::KS::CPlayerListener
  void PlayIdleAnimation() override;
  void SetIdleAnimation(int32_t state) override;
  void OnClimb(bool upwards) override;
  void OnLadderAccess(bool entering) override;
  void OnStanceChanged(int32_t stance, bool instant) override;
  void OnHideWeapon() override;
  void OnArmamentChanged(int32_t mode, int32_t weaponItem, int32_t attachmentItem, bool instant) override;
  void OnEquipmentChanged(const int32_t (&outfitIds)[8]) override;
  void OnWeaponJam() override;
  void OnReload() override;
  void OnMelee(int32_t targetStance) override;
  void OnFire(int32_t fireMode) override;
  void OnThrow(bool far) override;
  void OnCallHelp() override;
  void OnFallDead() override;
  void OnLadderFall(int32_t phase) override;
  void PlayDeathLoop() override;
  void OnDeath(const CMatVector3& impact, int32_t impactKind) override;
  void SetAnimationSpeed(float speed) override;
  void OnPlaced(const CMatVector3& position, const CMatVector3& velocity, float heading, float targetHeading,
                int32_t gait) override;
  void StopAnimation() override;
  void OnDisarm(float duration) override;
  void OnHeal(float duration, bool onSelf) override;
  void OnRepair(float duration, bool onSelf) override;
  void OnPlantExplosives(float duration, int32_t chargeKind) override;
  void OnHandleDoor(float duration, int32_t operation, int32_t doorType, bool side) override;
  void OnHealed(int32_t amount, int32_t unused) override;
  void OnDamaged(int32_t amount, uint32_t hitFlags) override;
  void OnHealthChanged(uint32_t current, uint32_t maximum) override;
  void OnStagger() override;
  void OnBeg() override;
  void OnCommandEvent(const Logic::KS::CCharacterEvent* event) override;

  Logic::KS::CPlayer& GetLogicCharacter() const { return m_character; }
  int32_t GetRelation() const { return m_relation; }
  CBaseSignal& GetDeathSignal() { return m_deathSignal; }
  uint32_t GetFlags() const { return m_flags; }
  const CMatTransform& GetTransform() const { return m_transform; }
  float GetHeading() const { return m_heading; }
  int32_t GetMovementKind() const { return m_movementKind; }
  int32_t GetWeaponMode() const { return m_weaponMode; }
  int32_t GetIdleKind() const { return m_idleKind; }
  const CMatVector3& GetVelocity() const { return m_velocity; }
  CPlayerDisplay& GetDisplay() const { return *m_display; }
  CPlayerAnimation& GetAnimation() const { return *m_animation; }
  CWeapon* GetWeapon() const { return m_weapon.get(); }
  CWeaponAttachment* GetAttachment() const { return m_attachment.get(); }
  CScnAnimatedMeshNode* GetShadowNode() const { return m_shadow.get(); }
  CPskRagdollController* GetHitShapes() const { return m_hitShapes.get(); }
  // The hit shapes as the logic's body points and hit tests read them.
  const Logic::KS::CPlayerRagdoll* GetHitRagdoll() const;
  const CPlayerLighting& GetLighting() const { return *m_lighting; }
  const std::vector<Logic::KS::CCharacterEvent>& GetCommandEvents() const { return m_commandEvents; }
  const std::vector<uint32_t>& GetSoundEvents() const { return m_soundEvents; }
  const std::vector<CMatVector3>& GetBodyPoints() const { return m_bodyPointPositions; }
  int32_t GetReactionSlot() const { return m_reactionSlot; }
  float GetReactionTime() const { return m_reactionTime; }
  void SetReaction(int32_t slot, float time) {
    m_reactionSlot = slot;
    m_reactionTime = time;
  }
  // A line the character says over its head for the given seconds; the
  // update counts the time down and the bubble goes when it has run out.
  void ShowSpeechBubble(const std::u16string& text, float seconds);
  bool IsSpeechBubbleVisible() const { return m_bubbleTime > 0.0f; }
  const std::u16string& GetSpeechBubbleText() const { return m_bubbleText; }
  // What the character's feedback display is told (null when it has none).
  const CPlayerFeedbackSink* GetFeedback() const { return m_feedback.get(); }
  float GetSpeechBubbleTime() const { return m_bubbleTime; }

 private:
  class CHitRagdoll;
  void Play(int32_t number, bool restart = true, int32_t repeat = 0, bool crossFade = true, float blend = 0.5f);
  void Sound(uint32_t event) { m_soundEvents.push_back(event); }
  void Progress(int32_t kind, float duration);
  void Marker(int32_t marker);
  void Finish(int32_t kind);
  void UpdateSeeThrough(const std::vector<Visual::CGroup*>& hiddenGroups);
  void GiveNodesToDisplay();

  CBaseSignal m_deathSignal;
  Logic::KS::CPlayer& m_character;
  const CPlayerBodies& m_bodies;
  CWeaponNodeFactory* m_weapons;
  int32_t m_relation;
  Visual::CWaterScene* m_water = nullptr;
  Logic::KS::CCombatRayCaster* m_lightRays = nullptr;
  std::unique_ptr<CPlayerDisplay> m_display;
  std::unique_ptr<CPlayerFeedbackSink> m_feedback;
  std::unique_ptr<CPlayerPoseLink> m_poseLink;
  std::unique_ptr<CPskRagdollController> m_hitShapes;
  std::unique_ptr<CHitRagdoll> m_hitRagdoll;
  std::unique_ptr<CPlayerAnimation> m_animation;
  std::unique_ptr<CScnAnimatedMeshNode> m_shadow;
  std::unique_ptr<CPlayerFootsteps> m_footsteps;
  uint32_t m_flags = kShown;
  float m_heading = 0.0f;
  CMatTransform m_transform = kMatIdentityTransform;
  CMatVector3 m_velocity;
  int32_t m_movementKind = 0;
  int32_t m_lastStance = 2;
  int32_t m_weaponMode = 1;
  int32_t m_idleKind = 0;
  std::array<float, 5> m_speedRing{};
  int32_t m_ringIndex = 0;
  float m_ringSum = 0.0f;
  std::unique_ptr<CWeapon> m_weapon;
  std::unique_ptr<CWeaponAttachment> m_attachment;
  std::vector<Logic::KS::CCharacterEvent> m_commandEvents;
  std::vector<uint32_t> m_soundEvents;
  int32_t m_reactionSlot = kNoReaction;
  float m_reactionTime = 0.0f;
  std::u16string m_bubbleText;
  float m_bubbleTime = 0.0f;
  std::unique_ptr<CPlayerLighting> m_lighting;
  std::array<int32_t, kBodyPointCount> m_bodyPointBones{};
  std::vector<CMatVector3> m_bodyPointPositions;
  std::vector<CMatVector3> m_bodyPointsLocal;
};

}  // namespace Game::KS
