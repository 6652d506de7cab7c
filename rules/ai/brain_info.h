#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/file_object.h"
#include "rules/tactical/player_command.h"

namespace Logic::KS {

class CBrainControl;
class CBuildingTarget;
class CDefenceArea;

namespace BehaviourId {
inline constexpr int32_t kAttack = 0;
inline constexpr int32_t kBerserk = 1;
inline constexpr int32_t kMelee = 2;
inline constexpr int32_t kGrenade = 3;
inline constexpr int32_t kHeal = 4;
inline constexpr int32_t kInvestigate = 6;
inline constexpr int32_t kStrollAround = 7;
inline constexpr int32_t kRunToFrom = 8;
inline constexpr int32_t kWanderOverMap = 10;
inline constexpr int32_t kBeg = 11;
inline constexpr int32_t kFlee = 12;
inline constexpr int32_t kCrouchFrightened = 13;
inline constexpr int32_t kLookAtNoise = 14;
inline constexpr int32_t kTacticalMove = 15;
inline constexpr int32_t kTakeCoverPreComb = 16;
inline constexpr int32_t kTakeCover = 17;
inline constexpr int32_t kReturnToGuardPos = 19;
inline constexpr int32_t kReload = 20;
inline constexpr int32_t kChangeArmament = 21;
inline constexpr int32_t kTakeAttackPos = 22;
inline constexpr int32_t kEvadeOtherPlayer = 23;
inline constexpr int32_t kNone = 24;
}  // namespace BehaviourId

namespace Role {
inline constexpr int32_t kAttacker = 0;
inline constexpr int32_t kBuildingDefender = 1;
inline constexpr int32_t kAreaDefender = 2;
inline constexpr int32_t kSelfDefender = 3;
inline constexpr int32_t kWanderer = 4;
inline constexpr int32_t kMilitia = 5;
inline constexpr int32_t kCivilian = 6;
inline constexpr int32_t kChild = 7;
inline constexpr int32_t kCount = 8;
}  // namespace Role

// The canonical names of the codes; null outside their range.
const char* GetBehaviourName(int32_t id);      // 0-23
const char* GetRoleName(int32_t role);         // 0-7
const char* GetAlertStateName(int32_t state);  // 0-8

// One chosen behaviour: the commands still to issue, first at the front.
class CBehaviour {
 public:
  CBehaviour() = default;
  CBehaviour(int32_t alertState, int32_t behaviourId) : AlertState(alertState), BehaviourId(behaviourId) {}

  // With no commands left: back to no behaviour (true).
  bool ClearIfEmpty();
  bool PopCommand(CPlayerCommand& out);
  void Clear();
  bool HasCommands() const { return !Commands.empty(); }

  int32_t AlertState = 0;
  int32_t BehaviourId = BehaviourId::kNone;
  std::deque<CPlayerCommand> Commands;
  int32_t Priority = 0;
};

// The orders of a character's NPC group.
struct CNPCGroupOrders {
  int32_t Role = Role::kSelfDefender;
  int32_t Unused = 0;
  int32_t TargetId = -1;
  std::vector<std::pair<int32_t, float>> Reveal;  // group id, seconds
  std::vector<CMatVector3> Route;
};

// The post the army controller gave a character.
struct CBrainAssignment {
  int32_t Slot = 3;
  CMatVector3 GuardPosition;
  float GuardHeading = 0.0f;
  const CBuildingTarget* Building = nullptr;
  const CDefenceArea* Area = nullptr;
};

// Everything a brain knows of its character and orders; saved as a 'brnf'
// record (the orders and the post are rebuilt by the army controller on
// load, so only the route index and the current behaviour are stored).
class CBrainInfo : public CFileObject {
 public:
  // A saved behaviour never holds more commands than this; a larger count
  // is a corrupt record.
  static constexpr uint32_t kMaxSavedCommands = 64;

  CBrainInfo(CBrainControl* control, const CNPCGroupOrders& orders, const CBrainAssignment& assignment);
  CBrainInfo(const CBrainInfo&) = default;
  CBrainInfo& operator=(const CBrainInfo&) = default;

  // (the character's present alert state, id), no commands, priority 0.
  CBehaviour MakeBehaviour(int32_t id) const;
  // Stops the running action (at priority 0) and the queued commands, and
  // forgets the current behaviour; false, changing nothing, when the action
  // refuses.
  bool ResetBehaviour();
  const struct CBrainWeapon* GetWeapon() const;
  // 3 (knife) without a weapon.
  int32_t GetWeaponClass() const;
  int32_t GetAlertState() const;

  CBrainControl* Control;
  int32_t WaypointIndex = 0;
  CBehaviour Current{1, BehaviourId::kNone};
  CNPCGroupOrders Orders;
  CBrainAssignment Assignment;
  bool GrenadeThrown = false;
  uint8_t Spare[2] = {};

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;
};

}  // namespace Logic::KS
