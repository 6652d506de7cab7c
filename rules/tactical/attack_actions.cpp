/*
 * Aims a character and fires its weapon as two cooperating actions. An attack counts its shots
 * when it is built, queues a reload if there are none and then an aim, and begins to fire in
 * Update once those are through. The aim follows its target frame by frame and fails when the
 * target is gone, the heading is off or the view stays blocked. Damage is gathered per character
 * in a pending list and handed over after a shot, so a burst normally reports one sum.
 */
#include "rules/tactical/attack_actions.h"

#include <cmath>
#include <memory>

#include "code_shared/base/random.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/attack_rules.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/gesture_actions.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/reload_action.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/tactical_player.h"
#include "rules/tactical/target_selector.h"
#include "rules/tactical/weapon_fire.h"

namespace Logic::KS {

namespace {

constexpr float kAimTiny = 1.1920929e-7f;
constexpr float kAimPi = 3.14159265f;
constexpr float kGuardSettled = 2.0f;
constexpr float kAimEventDelay = 0.2f;

CTacticalPlayer* FindCharacter(const CCombat* combat, int32_t id) {
  // A negative id means no target; an id of a player that is not a CTacticalPlayer gives null as
  // well.
  if (combat == nullptr || id < 0) return nullptr;
  return dynamic_cast<CTacticalPlayer*>(combat->GetPlayerById(id));
}

// Into [-pi, pi); a difference already inside stays exact.
float WrapAimAngle(float angle) {
  // An infinite angle would never leave the loops below, since subtracting from it changes
  // nothing.
  if (!std::isfinite(angle)) return angle;
  // The remainder keeps the loops to a few turns for large angles; smaller ones skip it and so
  // avoid its rounding.
  if (std::fabs(angle) > 4.0f * kAimPi) angle = std::fmod(angle, 2.0f * kAimPi);
  while (angle >= kAimPi) angle -= 2.0f * kAimPi;
  while (angle < -kAimPi) angle += 2.0f * kAimPi;
  return angle;
}

}  // namespace

void PostCharacterEventAt(CCharacterEventQueue* events, int32_t kind, const CMatVector3& at, float delay) {
  if (events == nullptr) return;
  auto event = std::make_unique<CCharacterEvent>();
  event->InitAt(kind, at, delay);
  events->Post(std::move(event));
}

// GetAimTime reads m_character and m_targetId, so both must stay declared ahead of m_remaining in
// the class.
CPlayerActionAim::CPlayerActionAim(CCombat* combat, CTacticalPlayer* player, int32_t targetId, int32_t aimZone)
    : CPlayerAction(combat, player, ActionType::kAim, kOpenEnded), m_character(player), m_targetId(targetId),
      m_aimZone(aimZone), m_remaining(GetAimTime()) {}

// Target id -1 marks an aim at a fixed point: Update then neither moves the point nor tests the
// line of sight.
CPlayerActionAim::CPlayerActionAim(CCombat* combat, CTacticalPlayer* player, const CMatVector3& point)
    : CPlayerAction(combat, player, ActionType::kAim, kOpenEnded), m_character(player), m_targetId(-1),
      m_aimZone(kAimZoneWeapon), m_point(point), m_remaining(GetAimTime()) {}

float CPlayerActionAim::GetAimTime() const {
  float distance = 0.0f;
  bool aimed = false;
  if (const CTacticalPlayer* target = FindCharacter(GetCombat(), m_targetId); target != nullptr) {
    distance = (target->GetReferencePoint() - m_character->GetReferencePoint()).Length();
    aimed = true;
  }
  float time =
      WeaponFire::GetAttackTimeFactor(m_character->GetWorldCharacter(), m_character->GetStance(), aimed, distance);
  // The guard bonus depends on the action that is current at the time of the call, so the same aim
  // can get a different time when it is computed again.
  const CPlayerAction* top = m_character->GetCurrentAction();
  if (top != nullptr && top->GetTypeCode() == ActionType::kGuard && top->GetElapsed() > kGuardSettled) time *= 0.5f;
  return time;
}

int32_t CPlayerActionAim::Start(CCharacterEventQueue* /*events*/) {
  if (m_targetId < 0) {
    AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), m_character, m_point));
    return ActionResult::kRunning;
  }
  // A target that has already gone fails here, before a turn toward it is queued.
  if (FindCharacter(GetCombat(), m_targetId) == nullptr) return ActionResult::kFailed;
  AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), m_character, m_targetId));
  return ActionResult::kRunning;
}

int32_t CPlayerActionAim::Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  const CTacticalPlayer* target = nullptr;
  if (m_targetId >= 0) {
    // The target is looked up by id on each update, so no pointer to it is kept between frames,
    // and the aim point moves along with its hit zone.
    target = FindCharacter(GetCombat(), m_targetId);
    if (target == nullptr) return ActionResult::kFailed;
    m_point = target->MakePose().GetHitZonePoint(m_aimZone);
  }
  NotifyListenersOnce(listeners);

  const CMatVector3 ground = m_character->GetReferencePoint();
  CMatVector3 flat = m_point - ground;
  flat.y = 0.0f;
  // A point straight above or below the character gives no direction to turn to.
  if (flat.Length() < kAimTiny) return ActionResult::kFailed;
  const float wanted = std::atan2(flat.z, flat.x);
  m_character->SetTargetHeading(wanted);
  // Wrapping matters near the seam: heading 3.13 against wanted -3.13 differs by 6.26, which wraps
  // to about -0.023 and lies within the tolerance of 0.035.
  if (std::fabs(WrapAimAngle(m_character->GetHeading() - wanted)) > kHeadingTolerance) {
    PostCharacterEventAt(events, kEventLostAim, ground, kAimEventDelay);
    return ActionResult::kFailed;
  }

  if (target != nullptr) {
    const CCombatServices* services = GetCombatServices(GetCombat());
    // Without a physics world nothing can stand in the line of sight.
    const bool visible = services == nullptr || services->rays == nullptr ||
                         IsZoneVisible(*services->rays, m_character->MakePose(), *target, m_aimZone);
    if (!visible) {
      // Time already spent aiming is lost when the view is blocked, while the grace timer runs
      // down in its place.
      m_remaining = GetAimTime();
      m_grace -= dt;
      if (m_grace > 0.0f) return ActionResult::kRunning;
      PostCharacterEventAt(events, kEventLostAim, ground, kAimEventDelay);
      return ActionResult::kFailed;
    }
  }
  m_remaining -= dt;
  // One frame with a clear view refills the grace, so only an unbroken loss of sight uses it up.
  m_grace = kGrace;
  return m_remaining <= 0.0f ? ActionResult::kDone : ActionResult::kRunning;
}

void CPlayerActionAim::Reset(CCharacterEventQueue* events) {
  m_remaining = GetAimTime();
  m_grace = kGrace;
  CPlayerAction::Reset(events);
}

void CPlayerActionAim::NotifyListener(CPlayerListener& listener) { listener.PlayIdleAnimation(); }

CPlayerActionAttack::CPlayerActionAttack(CCombat* combat, CTacticalPlayer* player, const CMatVector3& target,
                                         bool aimAtCharacter)
    : CPlayerAction(combat, player, ActionType::kAttack, kOpenEnded), m_character(player),
      m_aimAtCharacter(aimAtCharacter), m_target(target) {
  m_pending.reserve(16);
  // Start needs the count to decide whether to reload, so it is taken here already.
  ComputeShotCount();
}

bool CPlayerActionAttack::ComputeShotCount() {
  const CWorldCharacter& character = m_character->GetWorldCharacter();
  const CWorldCharacterInventory& inventory = character.GetInventory();
  const int32_t rounds = inventory.GetSlot(CWorldCharacterInventory::kSlotAmmunition, 0).amount;
  const CItemWeaponData* weapon = inventory.GetWeapon();
  if (weapon != nullptr) {
    m_shotCount = AttackRules::CountShots(rounds, character.GetFireMode(), *weapon);
  } else {
    // Without weapon data there is no burst or automatic count to read, so loaded rounds allow a
    // single shot.
    m_shotCount = rounds > 0 ? 1u : 0u;
  }
  m_shotsLeft = m_shotCount;
  return m_shotCount != 0;
}

bool CPlayerActionAttack::CheckJam() {
  const CWorldCharacterInventory& inventory = m_character->GetWorldCharacter().GetInventory();
  const CItemWeaponData* weapon = inventory.GetWeapon();
  const CItemSlot& slot = inventory.GetSlot(CWorldCharacterInventory::kSlotWeapon, 0);
  // These cases answer before the combat's random generator is drawn.
  if (weapon == nullptr || !slot.IsOccupied() || GetCombat() == nullptr) return false;
  return AttackRules::CheckJam(weapon->quality, slot.condition, GetCombat()->GetRandom());
}

int32_t CPlayerActionAttack::Start(CCharacterEventQueue* /*events*/) {
  // The reload is queued ahead of the aim, so the aim is the last step before firing.
  if (m_shotCount == 0) AddPreAction(std::make_unique<CPlayerActionReload>(GetCombat(), m_character));
  AddPreAction(std::make_unique<CPlayerActionAim>(GetCombat(), m_character, m_target));
  return ActionResult::kRunning;
}

int32_t CPlayerActionAttack::Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  if (!m_aimLocked) {
    // The flag is set before the jam test and stays set through the restart, which is what keeps a
    // cleared jam from being tested for again.
    m_aimLocked = true;
    // A count of zero dates from before the reload, so the rounds are counted once more; if there
    // are still none the attack fails.
    if (m_shotCount == 0 && !ComputeShotCount()) return ActionResult::kFailed;
    if (CheckJam()) {
      // Clearing the jam comes first, then the attack starts over with a
      // new aim; the jam test is made once per attack.
      CPlayerAction::Reset(events);
      RequestRestart();
      AddPreAction(std::make_unique<CPlayerActionJamming>(GetCombat(), m_character));
      return ActionResult::kRunning;
    }
  }
  // FireFrame holds m_shotsLeft by reference and sees it change as FireShot runs. The damage is
  // applied after the shot so that the last one finds no shots left and releases what was held
  // back.
  return AttackRules::FireFrame(dt, m_shotTimer, m_shotsLeft, [&] {
    if (!FireShot(events)) return false;
    NotifyListenersOnce(listeners);
    ApplyPendingDamage();
    return true;
  });
}

void CPlayerActionAttack::NotifyListener(CPlayerListener& listener) {
  // A pull that comes to one shot is reported as mode 0, even if the weapon is set to burst and
  // just one round was loaded.
  listener.OnFire(m_shotCount > 1 ? m_character->GetWorldCharacter().GetFireMode() : 0);
}

void CPlayerActionAttack::AddPendingDamage(int32_t characterId, float damage, uint32_t flags) {
  // Hits on the same character share a record: 12 and then 8 become one entry of 20 with both sets
  // of flags.
  for (CPendingDamage& record : m_pending) {
    if (record.characterId != characterId) continue;
    record.damage += damage;
    record.flags |= flags;
    return;
  }
  m_pending.push_back({characterId, damage, flags});
}

void CPlayerActionAttack::ApplyPendingDamage() {
  for (CPendingDamage& record : m_pending) {
    CPlayer* character = GetCombat() != nullptr ? GetCombat()->GetPlayerById(record.characterId) : nullptr;
    if (character == nullptr) {
      record.damage = 0.0f;
      continue;
    }
    // Damage is held back while shots remain and the character's value 0 is still above zero; the
    // last shot or a drop to zero releases it.
    if (character->GetWorldCharacter().GetValueRounded(0) > 0 && m_shotsLeft != 0) continue;
    if (record.damage == 0.0f) continue;
    if (auto* body = dynamic_cast<CTacticalCharacter*>(character); body != nullptr) {
      // The sum is cut to a whole number once: three held hits of 4.6 make 13.8 and report 13,
      // where separate reports would give 4 each.
      body->NotifyDamage(static_cast<int32_t>(record.damage), record.flags);
    }
    record.damage = 0.0f;
  }
}

}  // namespace Logic::KS
