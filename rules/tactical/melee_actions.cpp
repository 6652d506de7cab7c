/*
 * Carries out blows and chooses between a blow and shots. Starting an action checks the target and
 * queues preparations such as closing in, turning or aiming; its update then does the attack. The
 * repeated attack queues one blow or one ranged attack per update until the target is down, and
 * the ranged attack gives way to a blow at the same distance. Targets are held by id and looked up
 * again when needed, so one that has left the combat makes the action fail instead of leaving a
 * stale pointer.
 */
#include "rules/tactical/melee_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "code_shared/base/random_source.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/reload_action.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/stance_actions.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace melee_actions_detail {

constexpr int32_t kKnife = 3;
constexpr int32_t kTraitStrongBlow = 14;
constexpr int32_t kTraitBrutalBlow = 15;
constexpr int32_t kUnalerted = 1;
constexpr uint32_t kSurpriseHit = 64;
constexpr uint32_t kWholeBody = 5;
constexpr float kMeleePushBase = 50000.0f;
constexpr float kPushBelow = 5.0f;
constexpr int32_t kCounterMeleeAttacks = 0;
constexpr int32_t kCounterSurpriseHits = 10;
constexpr int32_t kCounterEnemiesDown = 11;
constexpr int32_t kCounterEnemyDamage = 12;
constexpr int32_t kCounterFriendDamage = 13;
constexpr int32_t kCounterMeleeKills = 37;

bool IsUp(const CPlayer& player) {
  return player.IsActive() &&
         (player.GetWorldCharacter().GetFlags() & (CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead)) == 0;
}

}  // namespace melee_actions_detail

using namespace melee_actions_detail;

// The bonuses build on each other in this order. Strength 60 gives 30, a knife of damage 10 makes
// 40, the first trait 48, the second 67.2, and surprise doubles that to 134.4, which the update
// truncates to 134.
float CPlayerActionMeleeAttack::ComputeDamage(const CTacticalCharacter& attacker, const CPlayer* target,
                                              bool& surprise) {
  const CWorldCharacter& self = attacker.GetWorldCharacter();
  float damage = 0.5f * static_cast<float>(std::max(0, self.GetEffectiveAttribute(CWorldCharacter::kStrength)));
  const CItemWeaponData* weapon = self.GetInventory().GetWeapon();
  // A weapon of another class adds nothing; the blow then counts by strength alone.
  if (weapon != nullptr && weapon->weaponClass == kKnife) damage += static_cast<float>(weapon->damage);
  if (self.HasTrait(kTraitStrongBlow)) damage += damage * 0.2f;
  if (self.HasTrait(kTraitBrutalBlow)) damage += damage * 0.4f;
  // A null target, as passed for a vehicle, is never surprised.
  surprise = target != nullptr && target->GetAlertState() == kUnalerted;
  if (surprise) damage *= 2.0f;
  return damage;
}

// Asked on each update, so the attack fails when the character goes down or the vehicle runs out
// of hit points before the blow lands.
bool CPlayerActionMeleeAttack::IsTargetValid() const {
  if (m_targetKind == kTargetCharacter) {
    const CPlayer* target = GetCombat()->GetPlayerById(m_targetId);
    return target != nullptr && IsUp(*target);
  }
  if (m_targetKind == kTargetVehicle) {
    const CVehicle* vehicle = GetCombat()->GetVehicleById(m_targetId);
    return vehicle != nullptr && vehicle->IsMeleeTarget() && vehicle->GetHitPoints() > 0;
  }
  return false;
}

int32_t CPlayerActionMeleeAttack::Start(CCharacterEventQueue* /*events*/) {
  auto* attacker = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  if (attacker == nullptr || GetCombat() == nullptr) return ActionResult::kFailed;
  if (m_targetKind == kTargetCharacter) {
    const CPlayer* target = GetCombat()->GetPlayerById(m_targetId);
    if (target == nullptr || !target->CanAct()) return ActionResult::kFailed;
    // Approach and turn take the character's id and not a point, since the target may move in the
    // meantime.
    AddPreAction(std::make_unique<CPlayerActionIntercept>(GetCombat(), attacker, m_targetId, 0, kCloseInRange));
    AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), attacker, m_targetId));
  } else if (m_targetKind == kTargetVehicle) {
    const CVehicle* vehicle = GetCombat()->GetVehicleById(m_targetId);
    if (vehicle == nullptr || vehicle->GetHitPoints() <= 0) return ActionResult::kFailed;
    // The approach aims at where the vehicle stands: its aim point lies above
    // the ground, off the walkable mesh and further up than the approach's
    // radius, so no walk there could ever arrive.
    AddPreAction(
        std::make_unique<CPlayerActionGoto>(GetCombat(), attacker, vehicle->GetStandPosition(), 0, kCloseInRange));
    AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), attacker, vehicle->GetPosition()));
  } else {
    return ActionResult::kFailed;
  }
  // A lower stance is raised to 2 as part of the preparations; an attacker already there gets no
  // extra step.
  if (attacker->GetStance() < 2) AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), attacker, 2));
  return ActionResult::kRunning;
}

int32_t CPlayerActionMeleeAttack::Update(float /*dt*/, CCharacterEventQueue* /*events*/,
                                         const PlayerListeners& listeners) {
  auto* attacker = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  if (attacker == nullptr || !IsTargetValid()) return ActionResult::kFailed;
  NotifyListenersOnce(listeners);
  // Until the duration has run out nothing is dealt. The validity check above comes first, so a
  // target lost during the swing ends the action without a hit.
  if (!IsFinished()) return ActionResult::kRunning;
  const CPlayer* targetPlayer = m_targetKind == kTargetCharacter ? GetCombat()->GetPlayerById(m_targetId) : nullptr;
  bool surprise = false;
  // Damage and surprise are worked out at the moment of impact, so a target alerted during the
  // approach no longer takes double damage.
  const auto damage = static_cast<uint32_t>(ComputeDamage(*attacker, targetPlayer, surprise));
  if (m_targetKind == kTargetCharacter) {
    auto* target = dynamic_cast<CTacticalCharacter*>(GetCombat()->GetPlayerById(m_targetId));
    if (target == nullptr) return ActionResult::kFailed;
    StrikeCharacter(*attacker, *target, damage, surprise);
  } else {
    // The lookup needs no null check: the validity test at the top of this call has just found the
    // vehicle, and it lets no third target kind through.
    GetCombat()
        ->GetVehicleById(m_targetId)
        ->ApplyDamage(static_cast<int32_t>(damage), attacker->GetWorldCharacter().GetId(), false);
  }
  return ActionResult::kDone;
}

void CPlayerActionMeleeAttack::StrikeCharacter(CTacticalCharacter& attacker, CTacticalCharacter& target,
                                               uint32_t damage, bool surprise) {
  CWorldCharacter& self = attacker.GetWorldCharacter();
  uint32_t dealt = damage;
  uint32_t flags = surprise ? kSurpriseHit : 0u;
  // Out of health from another hit of this frame, the target is not brought
  // down a second time.
  const bool upBefore = target.GetWorldCharacter().GetValueRounded(0) >= 1;
  target.ApplyHit(*GetCombat(), kWholeBody, dealt, flags, 1.0f, self.GetId(), true, 0);

  // The push points from the attacker to a spot 5 below the target's position, so it tilts
  // downwards: a target 10 away on level ground gives about (0.89, -0.45) along and up.
  CMatVector3 push = target.GetPosition() - CMatVector3(0.0f, kPushBelow, 0.0f) - attacker.GetPosition();
  push = push.GetNormalized();
  const int32_t r = BaseRand();
  // The random part adds up to almost the base again. With r = 1500 the remainder is 500, the
  // factor 0.5 and the push 75000.
  target.RecordImpact(push * (kMeleePushBase + kMeleePushBase * (static_cast<float>(r % 1000) * 0.001f)),
                      static_cast<int32_t>(kWholeBody));
  // The target learns of its attacker after the hit; surprise was settled before and is not
  // affected.
  target.GetPerceptionSensor().NoticeCharacter(1, attacker);

  const int32_t amount = static_cast<int32_t>(damage);
  CWorldCharacterStatistics& statistics = self.GetStatistics();
  statistics.Add(kCounterMeleeAttacks, 1);
  const int32_t relation = GetSideRelation(self.GetSide(), target.GetWorldCharacter().GetSide());
  if (relation == kRelationHostile) {
    statistics.Add(kCounterEnemyDamage, amount);
    // Both conditions are needed: the target had health before the blow and has none after it. One
    // such blow counts as an enemy down and as a melee kill.
    if (upBefore && target.GetWorldCharacter().GetHealth() <= 0.0f) {
      statistics.Add(kCounterEnemiesDown, 1);
      statistics.Add(kCounterMeleeKills, 1);
    }
  } else if (relation == kRelationFriendly) {
    statistics.Add(kCounterFriendDamage, amount);
  }
  // Counted whatever the relation, while damage is booked for hostile and friendly targets alone.
  if (surprise) statistics.Add(kCounterSurpriseHits, 1);
}

// A vehicle, or a character that can't be found, is reported with stance 2.
void CPlayerActionMeleeAttack::NotifyListener(CPlayerListener& listener) {
  const auto* target = m_targetKind == kTargetCharacter && GetCombat() != nullptr
                           ? dynamic_cast<const CTacticalPlayer*>(GetCombat()->GetPlayerById(m_targetId))
                           : nullptr;
  listener.OnMelee(target != nullptr ? target->GetStance() : 2);
}

// Only the target's presence is tested here. One that is already down passes and ends the action
// as done on the first update.
int32_t CPlayerActionAttackRepeated::Start(CCharacterEventQueue* /*events*/) {
  return GetCombat() != nullptr && GetCombat()->GetPlayerById(m_targetId) != nullptr ? ActionResult::kRunning
                                                                                     : ActionResult::kFailed;
}

int32_t CPlayerActionAttackRepeated::Update(float /*dt*/, CCharacterEventQueue* /*events*/,
                                            const PlayerListeners& /*listeners*/) {
  const CPlayer* target = GetCombat()->GetPlayerById(m_targetId);
  if (target == nullptr) return ActionResult::kFailed;
  // A downed target is the goal of this action, hence done and not failed.
  if (!IsUp(*target)) return ActionResult::kDone;
  // The distance is measured anew on each update, so the attack can change between blows and shots
  // as the two move: 14.9 apart brings a blow, 15 the ranged attack.
  if ((target->GetPosition() - GetPlayer()->GetPosition()).Length() < kMeleeSwitchDistance) {
    AddPreAction(std::make_unique<CPlayerActionMeleeAttack>(GetCombat(), GetPlayer(), m_targetId,
                                                            CPlayerActionMeleeAttack::kTargetCharacter));
  } else if (auto* shooter = dynamic_cast<CTacticalPlayer*>(GetPlayer()); shooter != nullptr) {
    // Shots need a tactical player. Any other attacker can only strike, and fails when the target
    // is 15 or more away.
    AddPreAction(std::make_unique<CPlayerActionAttackPlayer>(GetCombat(), shooter, m_targetId, m_zone));
  } else {
    return ActionResult::kFailed;
  }
  return ActionResult::kRunning;
}

// Uses the repeated attack's distance, so both actions agree on where a blow starts. A missing
// target returns false and is left to the caller to handle.
bool CPlayerActionAttackPlayer::SwitchToMelee() {
  const CPlayer* target = GetCombat()->GetPlayerById(m_targetId);
  if (target == nullptr || (target->GetPosition() - GetPlayer()->GetPosition()).Length() >=
                               CPlayerActionAttackRepeated::kMeleeSwitchDistance) {
    return false;
  }
  // The shots still due are dropped before the blow is queued.
  ClearShotsLeft();
  AddPreAction(std::make_unique<CPlayerActionMeleeAttack>(GetCombat(), GetPlayer(), m_targetId,
                                                          CPlayerActionMeleeAttack::kTargetCharacter));
  return true;
}

int32_t CPlayerActionAttackPlayer::Start(CCharacterEventQueue* /*events*/) {
  const CPlayer* target = GetCombat() != nullptr ? GetCombat()->GetPlayerById(m_targetId) : nullptr;
  if (target == nullptr || !IsUp(*target)) return ActionResult::kFailed;
  // Asked before reload and aim are queued, so that a close target is struck without either.
  if (SwitchToMelee()) return ActionResult::kRunning;
  if (GetShotCount() == 0) AddPreAction(std::make_unique<CPlayerActionReload>(GetCombat(), Shooter()));
  AddPreAction(std::make_unique<CPlayerActionAim>(GetCombat(), Shooter(), m_targetId, m_zone));
  return ActionResult::kRunning;
}

int32_t CPlayerActionAttackPlayer::Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  // While the aim is open, the target point follows the hit zone on each update. Once locked, the
  // point stays put and the switch to a blow is no longer considered.
  if (!IsAimLocked()) {
    const auto* target = dynamic_cast<const CTacticalPlayer*>(GetCombat()->GetPlayerById(m_targetId));
    if (target == nullptr) return ActionResult::kFailed;
    SetTargetPoint(target->MakePose().GetHitZonePoint(m_zone));
    // The blow comes before any shot; the attack looks again once it lands.
    if (SwitchToMelee()) return ActionResult::kRunning;
  }
  // The base update does the firing, so a shot shows only as a change in this count: going from 3
  // to 2 notes one attack. One note is made per update, however many shots went.
  const uint32_t shotsBefore = GetShotsLeft();
  const int32_t result = CPlayerActionAttack::Update(dt, events, listeners);
  // Each shot at a character is an attack the tracker keeps for it.
  if (GetShotsLeft() != shotsBefore && GetPlayer() != nullptr) {
    if (CPlayer* target = GetCombat()->GetPlayerById(m_targetId)) {
      GetCombat()->GetEventTracker().NoteAttack(GetPlayer()->GetWorldCharacter().GetId(), *target);
    }
  }
  return result;
}

}  // namespace Logic::KS
