#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/perception_attractor.h"
#include "rules/tactical/player_make_way.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

class CCombatRayCaster;
class CCombatRays;
class CPerceptionSensor;
class CPerceptionVisibility;
class CPlayerListener;
class CWorldCharacter;

// The character's agent on the navigation mesh as the character uses it;
// the navigation layer implements it.
class CTacticalAgent {
 public:
  virtual ~CTacticalAgent() = default;
  virtual CMatVector3 GetPosition() const = 0;
  virtual CMatVector3 GetVelocity() const = 0;
  virtual CMatVector3 GetDesiredVelocity() const = 0;
  // Non-zero while the agent is not in its normal state.
  virtual int32_t GetState() const = 0;
  // 0 on the mesh, 2 taken off it.
  virtual int32_t GetMode() const = 0;
  virtual void SetMode(int32_t mode) = 0;
  virtual void SetMoveParameters(float maxSpeed, float rate) = 0;
  // Plans the path between its ends; false when there is no way.
  virtual bool FindPath(CNavPath& path) = 0;
  // Takes a new goal and moves the point onto the mesh; false when no mesh
  // lies near it.
  virtual bool SetMoveTarget(CMatVector3& point) = 0;
  // Brakes to a halt.
  virtual void Stop() = 0;
  // Along the path to its end, 0 when there, 1000000 when the path ends
  // elsewhere.
  virtual float GetDistanceToGoal() const = 0;
  // The goal followed now.
  virtual CMatVector3 GetMoveTarget() const = 0;
  // Whether a path leads from the agent to the point.
  virtual bool CanReach(const CMatVector3& point) const = 0;
  // Puts the agent onto the ladder link of that user id, or takes it off
  // again (0: any link).
  virtual void SetOffMesh(uint32_t /*linkId*/, bool /*on*/) {}
  // Places the agent at the point; false when it cannot be placed.
  virtual bool SetPosition(const CMatVector3& /*point*/) { return false; }
  // Moves the point onto the mesh with the agent's filter and the extents
  // class; false when no polygon is near.
  virtual bool SnapPoint(CMatVector3& /*point*/, int32_t /*extentsClass*/) const { return false; }
  // The ladder link the agent stands at, 0 for none.
  virtual uint32_t GetOffMeshLink() { return 0; }
  // The first of the first `count` polygons of the agent's path whose area
  // is `area` and whose flags hold all of `flags` (a mesh polygon
  // reference); 0 for none.
  virtual uint32_t FindPathPolygon(uint8_t /*area*/, uint16_t /*flags*/, int32_t /*count*/) { return 0; }
};

// What a character can see: its eye, facing, range and angle.
struct CPlayerSightCone {
  CMatVector3 eye;
  int32_t characterId = -1;
  float heading = 0.0f;
  float range = 0.0f;
  float angle = 0.0f;
  float nearRange = 0.0f;
  CMatVector3 direction;
  float factor = 0.75f;
  bool eyewear = false;
};

// One character inside a running tactical level, saved as a 'cply' record:
// its agent, position, heading, stance, gait and armament, the action it
// runs, who hurt it and the listeners that show it.
class CTacticalCharacter : public CTacticalPlayer, public CFileObject, public CPerceptionAttractor {
 public:
  static constexpr int32_t kStanceProne = 0;
  static constexpr int32_t kStanceDucked = 1;
  static constexpr int32_t kStanceStanding = 2;
  static constexpr int32_t kStanceAiming = 3;
  static constexpr int32_t kGaitStanding = 4;
  static constexpr int32_t kGaitImmobile = 5;
  // No saved record holds more ids than this of one kind.
  static constexpr uint32_t kMaxSavedIds = 4096;
  static constexpr float kSpeedTable[4][6] = {
      {0.25f, 0.25f, 0.25f, 0.19f, 0.25f, 0.0f},
      {0.30f, 0.30f, 0.30f, 0.19f, 0.30f, 0.0f},
      {1.20f, 0.40f, 0.25f, 0.19f, 1.20f, 0.0f},
      {0.35f, 0.35f, 0.25f, 0.19f, 0.35f, 0.0f},
  };
  static constexpr float kTurnTable[4][6] = {
      {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f},
      {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.8f},
      {0.8f, 0.5f, 0.3f, 0.7f, 0.8f, 0.8f},
      {0.8f, 0.5f, 0.3f, 0.7f, 0.5f, 0.8f},
  };

  // The agent is null for a character created dead; `rays` (may be null)
  // finds the ground. Loads the record when a stream is given; check
  // IsLoaded then.
  CTacticalCharacter(const CMatVector3& spawn, float heading, CCombat& combat, std::unique_ptr<CTacticalAgent> agent,
                     CWorldCharacter& character, CCombatRays* rays, CBaseStreamIn* stream);
  ~CTacticalCharacter() override;
  CTacticalCharacter(const CTacticalCharacter&) = delete;
  CTacticalCharacter& operator=(const CTacticalCharacter&) = delete;

  // The agent size class: 0 for the player's side, else 2 for large bodies.
  static int32_t GetAgentSizeClass(const CWorldCharacter& character, int32_t bodySize);
  // The lower median of the ground heights below the point, or the point.
  static CMatVector3 GroundPointBelow(CCombatRays* rays, const CMatVector3& point);

  bool IsLoaded() const { return m_loaded; }

  // CPlayer
  CWorldCharacter& GetWorldCharacter() override { return *m_character; }
  const CWorldCharacter& GetWorldCharacter() const override { return *m_character; }
  uint32_t GetStateFlags() const override { return m_flags; }
  CMatVector3 GetPosition() const override { return m_position; }
  CMatVector3 GetReferencePoint() const override { return m_groundPosition; }
  int32_t GetAlertState() const override { return m_alertState; }
  bool CanAct() const override;
  void Update(float dt, CCombat& combat) override;
  void RequestReplan() override {}

  // CTacticalPlayer
  int32_t GetCharacterState() const override { return m_state; }
  int32_t GetStance() const override { return m_stance; }
  CPlayerPose MakePose() const override;
  bool HasAction() const override { return m_action != nullptr; }
  CPlayerAction* GetCurrentAction() const override { return m_action.get(); }
  int32_t GetActionTypeCode() const override;
  bool TryInterruptAction(int32_t priority) override;
  bool IsActionBusy() const override;
  bool IsReadyForCommand() const override;
  void SetCommandKind(int32_t kind) override { m_commandKind = kind; }
  bool IsScopeOn() const override { return m_scope; }
  void SetScopeOn(bool on) override { m_scope = on; }
  void SetAction(std::unique_ptr<CPlayerAction> action) override;
  void OnKilled(const CMatVector3& impact, int32_t kind, CCombat& combat) override;
  CKnowledge* GetPerceptionKnowledge() override;
  float GetMoveSpeed() const override;
  bool GetDesiredVelocity(CMatVector3& out) const override;
  bool FindPath(CNavPath& path) const override { return m_agent && m_agent->FindPath(path); }
  CPlayerMakeWay& GetMakeWay() override { return m_makeWay; }

  float GetMoveRate() const;
  CPerceptionSensor& GetPerceptionSensor() { return *m_sensor; }
  // The line-of-sight caster and the level's lights the senses use; either
  // may be null (nothing is then seen, or lights count as full).
  void SetSenses(CCombatRayCaster* caster, CPerceptionVisibility* lights);
  CCombatRayCaster* GetRayCaster() const { return m_caster; }
  CPerceptionVisibility* GetLights() const { return m_lights; }
  // Null for a character created dead.
  CTacticalAgent* GetAgent() const { return m_agent.get(); }
  // The ray source that finds the ground; may be null.
  CCombatRays* GetRays() const { return m_rays; }
  void SetFacingTarget(int32_t id) { m_facingTarget = id; }
  int32_t GetFacingTarget() const { return m_facingTarget; }
  CPlayerSightCone GetSightCone(bool scoped) const;
  // Slightly down along the current heading.
  CMatVector3 GetLookDirection() const;
  int32_t GetHeldWeaponKind() const;
  const CMatVector3& GetGroundPosition() const { return m_groundPosition; }
  float GetHeading() const override { return m_heading; }
  // Places the character (and its agent) at once.
  void SetPosition(const CMatVector3& point);
  float GetTargetHeading() const { return m_targetHeading; }
  void SetTargetHeading(float angle) override;
  void SetHeading(float angle);
  int32_t GetGait() const { return m_gait; }
  int32_t GetArmament() const override { return m_armament; }
  void SetArmament(int32_t kind) override { m_armament = kind; }
  void SetStance(int32_t stance) override { m_stance = stance; }
  void SetAlertState(int32_t state) { m_alertState = state; }
  int32_t GetCommandKind() const { return m_commandKind; }
  void AddHolder(const CPlayerAction* action);
  void RemoveHolder(const CPlayerAction* action);
  // Holders from actions of a character that leaves the level.
  void RemoveHoldersOf(const CPlayer* holder);
  const std::vector<uint32_t>& GetAttackers() const { return m_attackers; }
  std::vector<uint32_t>& GetPlantedCharges() { return m_plantedCharges; }
  uint32_t GetDamageTaken() const { return m_damageTaken; }
  float GetKnockoutTime() const { return m_knockoutTime; }
  const CMatVector3& GetStrongestImpact() const { return m_impact; }
  int32_t GetImpactKind() const { return m_impactKind; }
  const std::vector<CPlayerListener*>& GetListeners() const { return m_listeners; }

  // Source 0 weapons and explosions, 1 gas, 2 bleeding.
  void ApplyHit(CCombat& combat, uint32_t zone, uint32_t& damage, uint32_t& flags, float strength, int32_t attackerId,
                bool notify, int32_t source);
  // Kind 0 knocks out, 1 gasses; every kind records the attacker.
  void ApplyEffect(int32_t kind, int32_t attackerId, float amount);
  void RecordImpact(const CMatVector3& vector, int32_t kind);
  void NotifyDamage(int32_t amount, uint32_t flags);
  void Heal(int32_t amount);
  void AddListener(CPlayerListener* listener);
  void BindRagdoll(const CPlayerRagdoll* ragdoll) { m_bodyPoints.BindRagdoll(ragdoll); }
  const CPlayerBodyPoints& GetBodyPoints() const { return m_bodyPoints; }
  void SetState(int32_t state);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  void UpdateCondition(float dt);
  void UpdateState();
  void UpdateFacing();
  // The attractor's concealment from the worn clothing: night camouflage as
  // the modifier, the camouflage of the map's ground under the character as
  // the base value (the player's side only).
  void UpdateCamouflage(const CCombat& combat);
  void UpdateGait();
  void RunAction(float dt);
  void AddAttacker(int32_t attackerId);
  void PostDamageEvents(uint32_t flags);
  void TellHealth();
  bool IsHeld() const { return !m_holders.empty(); }

  CMatTransform MakeBodyTransform() const;

  CWorldCharacter* m_character;
  CCombat* m_combat;
  CCombatRays* m_rays;
  CPlayerBodyPoints m_bodyPoints;
  std::unique_ptr<CPerceptionSensor> m_sensor;
  CCombatRayCaster* m_caster = nullptr;
  CPerceptionVisibility* m_lights = nullptr;
  std::unique_ptr<CTacticalAgent> m_agent;
  float m_heading = 0.0f;
  float m_targetHeading = 0.0f;
  CMatVector3 m_position;
  CMatVector3 m_groundPosition;
  int32_t m_stance = kStanceStanding;
  int32_t m_alertState = 1;
  int32_t m_state = 0;
  int32_t m_gait = kGaitImmobile;
  int32_t m_armament = 4;
  bool m_scope = false;
  uint32_t m_flags = kStateActive;
  std::unique_ptr<CPlayerAction> m_action;
  int32_t m_commandKind = 31;
  int32_t m_facingTarget = -1;
  std::vector<const CPlayerAction*> m_holders;
  std::vector<uint32_t> m_attackers;
  std::vector<uint32_t> m_plantedCharges;
  std::vector<CPlayerListener*> m_listeners;
  CPlayerMakeWay m_makeWay;
  CMatVector3 m_impact;
  int32_t m_impactKind = 1;
  uint32_t m_damageTaken = 0;
  // Kept here: the campaign record has no knock-out clock.
  float m_knockoutTime = 0.0f;
  bool m_loaded = false;
};

}  // namespace Logic::KS
