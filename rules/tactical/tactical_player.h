#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/tactical/player_pose.h"

class CNavPath;

namespace Logic::KS {

class CCombat;
class CKnowledge;
class CPlayerAction;
class CPlayerMakeWay;

// The tactical character as its command queue and the dispatcher see it:
// the action it runs and the readiness tests around it.
class CTacticalPlayer : public CPlayer {
 public:
  // Character states that hold back the next command.
  static constexpr int32_t kStateBusy = 3;
  static constexpr int32_t kStateLocked = 4;

  virtual int32_t GetCharacterState() const = 0;
  virtual int32_t GetStance() const = 0;
  // Stances 0 prone to 3 aiming; the change is immediate.
  virtual void SetStance(int32_t stance) = 0;
  // 0 launcher, 1 rifle, 2 handgun, 3 knife, 4 none.
  virtual int32_t GetArmament() const = 0;
  virtual void SetArmament(int32_t kind) = 0;
  // Radians in [-pi, pi); the character turns toward its target heading by
  // itself.
  virtual float GetHeading() const = 0;
  virtual void SetTargetHeading(float angle) = 0;
  // A snapshot of where and how the character stands now.
  virtual CPlayerPose MakePose() const = 0;
  virtual bool HasAction() const = 0;
  // The running action, null with none.
  virtual CPlayerAction* GetCurrentAction() const = 0;
  // Units per second the character walks at now; 0 while held.
  virtual float GetMoveSpeed() const = 0;
  // The velocity its navigation agent wants; false without an agent.
  virtual bool GetDesiredVelocity(CMatVector3& out) const = 0;
  // Plans the path between its ends with the character's navigation agent;
  // false without an agent or a way.
  virtual bool FindPath(CNavPath& path) const = 0;
  // Its blocking watch and the record of characters that want it to move.
  virtual CPlayerMakeWay& GetMakeWay() = 0;
  // Type code of the running action, 30 with none.
  virtual int32_t GetActionTypeCode() const = 0;
  // Strength 0 stops actions whose active part has priority 0 only.
  virtual bool TryInterruptAction(int32_t strength) = 0;
  // The action still has time left or post-actions.
  virtual bool IsActionBusy() const = 0;
  virtual bool IsReadyForCommand() const = 0;
  // The kind of the command waiting for the character, 31 for none.
  virtual void SetCommandKind(int32_t kind) = 0;
  virtual bool IsScopeOn() const = 0;
  virtual void SetScopeOn(bool on) = 0;
  // Cancels and replaces the running action; null leaves none.
  virtual void SetAction(std::unique_ptr<CPlayerAction> action) = 0;
  virtual void OnKilled(const CMatVector3& point, int32_t value, CCombat& combat) = 0;
  // What the character's own perception has gathered since its users last
  // emptied it; null for a character without senses.
  virtual CKnowledge* GetPerceptionKnowledge() { return nullptr; }
};

}  // namespace Logic::KS
