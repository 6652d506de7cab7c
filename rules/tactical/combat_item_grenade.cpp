/*
 * Runs the grenades and missiles in flight until they turn into a blast or a plume. A grenade
 * leaves its motion to a physics body and watches the velocity for sudden changes while its fuse
 * burns; a missile moves itself and casts a ray along each step. Both return false from their
 * update once they are finished, after creating whatever they leave behind through the shared
 * ordnance services.
 */
#include "rules/tactical/combat_item_grenade.h"

#include <algorithm>
#include <memory>

#include "code_shared/math/transform.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item_layout.h"
#include "rules/campaign/item_record.h"
#include "rules/tactical/combat_item_explosion.h"
#include "rules/tactical/combat_item_smoke_plume.h"
#include "rules/tactical/combat_ray_caster.h"

namespace Logic::KS {

namespace {

constexpr int32_t kGrenadeNoiseBounce = 2;
constexpr int32_t kGrenadeItemData = 1;
constexpr int32_t kMissileRayKind = 5;

}  // namespace

CCombatItemGrenade::CCombatItemGrenade(COrdnanceServices& services, int32_t grenadeKind, int32_t side, int32_t ownerId,
                                       int32_t itemIndex, const CMatVector3& position)
    : COrdnanceItem(services, side, ownerId, kKindGrenade, 0.0f, position, kFuse), m_grenadeKind(grenadeKind) {
  SetParam(itemIndex);
}

bool CCombatItemGrenade::CheckBounce() {
  if (GetBody() == nullptr) return false;
  const CMatVector3 velocity = GetBody()->GetLinearVelocity();
  const CMatVector3 change = velocity - m_lastVelocity;
  // Compares two successive velocity changes, so steady gravity cancels out. If the vertical speed
  // changes by -0.2 per update and a bounce then turns -5 into 3, the change is 8 and the jolt
  // 8.2, well above the limit of 2.
  const float jolt = (m_lastVelocityChange - change).Length();
  bool hard = false;
  // The count is raised at the end of each check, so the first three checks stay silent while the
  // launch settles into the remembered velocities.
  if (m_updateCount > static_cast<uint32_t>(kQuietUpdates) && jolt > kHardBounce) {
    GetAttractor().AddStimulus(kGrenadeNoiseBounce, jolt);
    hard = true;
  }
  m_lastVelocity = velocity;
  m_lastVelocityChange = change;
  ++m_updateCount;
  return hard;
}

bool CCombatItemGrenade::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  if (GetTimer() > 0.0f) {
    SetTimer(GetTimer() - frameTime);
    // CheckBounce stands first in the condition because it must run for all kinds: it makes the
    // noise and keeps the velocity history. A shell's hard bounce only empties the timer, so the
    // shell goes off on the next update.
    if (CheckBounce() && m_grenadeKind == kGrenadeShell) SetTimer(0.0f);
    return true;
  }
  GoOff();
  return false;
}

void CCombatItemGrenade::GoOff() {
  COrdnanceServices& services = GetServices();
  // Without a body the grenade goes off where it was made.
  const CMatVector3 at = GetPosition();
  switch (m_grenadeKind) {
    case kGrenadeSmoke:
    case kGrenadeTearGas:
      CreateSmokePlume(services, m_grenadeKind == kGrenadeSmoke ? 0 : 1, GetSide(), GetOwnerId(), at, kPlumeCellSize,
                       kPlumeInterval);
      break;
    case kGrenadeStun:
    case kGrenadeFragmentation: {
      const CItemRecord* record = GetCombat().GetCatalogue().GetItem(GetParam());
      const CItemUsesData* data = record != nullptr ? record->GetItemData() : nullptr;
      // Without a matching item record there is no radius or damage to use, so the grenade ends
      // without a blast.
      if (data == nullptr || data->itemKind != kGrenadeItemData) break;
      // Efficiency is clamped at 0 before the cast, since a negative value would become a huge
      // unsigned damage. At 0 a stun grenade still stuns.
      CreateExplosion(
          services, GetSide(), GetOwnerId(), at, data->range, static_cast<uint32_t>(std::max(0, data->efficiency)),
          m_grenadeKind == kGrenadeStun ? CCombatItemExplosion::kBlastStun : CCombatItemExplosion::kBlastFragmentation);
      break;
    }
    case kGrenadeShell:
      // A shell uses fixed values and never looks at the catalogue, which is why its item index
      // may be -1.
      CreateExplosion(services, GetSide(), GetOwnerId(), at, kShellRadius, kShellDamage,
                      CCombatItemExplosion::kBlastFragmentation);
      break;
    default: break;
  }
}

CCombatItemGrenade& CreateGrenade(COrdnanceServices& services, int32_t grenadeKind, int32_t side, int32_t ownerId,
                                  int32_t itemIndex, const CMatVector3& position) {
  auto item = std::make_unique<CCombatItemGrenade>(services, grenadeKind, side, ownerId, itemIndex, position);
  return static_cast<CCombatItemGrenade&>(services.combat.RegisterCombatItem(std::move(item)));
}

CCombatItemMissile::CCombatItemMissile(COrdnanceServices& services, int32_t side, int32_t ownerId,
                                       const CMatVector3& start, const CMatVector3& target)
    : COrdnanceItem(services, side, ownerId, kKindMissile, 0.0f, start, kLifetime) {
  CMatTransform frame = kMatIdentityTransform;
  frame.SetLookAt(start, target, CMatVector3(0.0f, 1.0f, 0.0f));
  // The heading is fixed here once; a target that moves later is not followed.
  m_direction = frame.axisZ;
}

bool CCombatItemMissile::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  SetTimer(GetTimer() - frameTime);
  // A missile that runs out of time disappears without a blast.
  if (GetTimer() < 0.0f) return false;
  // The speed grows before the move, so the missile leaves its start on its first update. At 25 a
  // second it reaches the top speed of 100 after 4 seconds.
  if (m_speed < kTopSpeed) m_speed = std::min(m_speed + kAcceleration * frameTime, kTopSpeed);
  // The speed is per update at 60 updates a second; scaling the step by the
  // frame time keeps the flight the same at any frame rate.
  const float step = m_speed * frameTime * kReferenceRate;
  const CMatVector3 from = GetPosition();
  CCombatRayHit hit;
  // The ray covers the whole step from the old position, so a fast missile cannot jump over a thin
  // obstacle between two updates. A frame of zero length casts no ray.
  if (step > 0.0f &&
      GetServices().caster.CastCombatRay(hit, kMissileRayKind, GetOwnerId(), CCombatRayCaster::kOwnerKindCharacter,
                                         from, m_direction, step)) {
    // The blast is placed at the point struck, not at the missile's own position, which still lies
    // at the start of the step.
    CreateExplosion(GetServices(), GetSide(), GetOwnerId(), hit.point, kBlastRadius, kBlastDamage,
                    CCombatItemExplosion::kBlastMissile);
    return false;
  }
  SetPosition(from + m_direction * step);
  return true;
}

CCombatItemMissile& CreateMissile(COrdnanceServices& services, int32_t side, int32_t ownerId, const CMatVector3& start,
                                  const CMatVector3& target) {
  auto item = std::make_unique<CCombatItemMissile>(services, side, ownerId, start, target);
  return static_cast<CCombatItemMissile&>(services.combat.RegisterCombatItem(std::move(item)));
}

}  // namespace Logic::KS
