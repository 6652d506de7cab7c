/*
 * Applies a blast to the characters and vehicles around a point, and leaves short-lived items
 * behind for explosions and bullet impacts. All the harm is done once, inside the explosion's
 * constructor; its updates afterwards only run the lifetime down. Characters are hurt by distance
 * and by how much of them the blast can see, vehicles by how many rays of a fan strike them. The
 * create functions build an item, hand its ownership to the combat and return a reference to it.
 */
#include "rules/tactical/combat_item_explosion.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "code_shared/base/random.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/network.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

constexpr float kBlastZeroLength = 1.1920929e-7f;
constexpr int32_t kBlastNoiseBullet = 0;
constexpr int32_t kBlastNoiseBlast = 1;
// Ray kind 5 meets characters, vehicles and the level alike.
constexpr int32_t kBlastRayKind = 5;
constexpr int32_t kBlastVehicleGroup = 4;
constexpr int32_t kTraitBlastFifth = 12;
constexpr int32_t kTraitBlastTwoFifths = 13;

enum : int32_t {
  kBlastCounterKills = 11,
  kBlastCounterEnemyDamage = 12,
  kBlastCounterFriendDamage = 13,
  kBlastCounterGrenadeKills = 38,
  kBlastCounterMineKills = 39,
};

// Gives a default vector instead of dividing by a length near zero, as happens when the target
// stands on the blast point itself.
CMatVector3 BlastDirection(const CMatVector3& v) {
  const float length = v.Length();
  return length > kBlastZeroLength ? v * (1.0f / length) : CMatVector3();
}

}  // namespace

bool CountDownLifetime(CCombatItem& item, float frameTime) {
  // The test looks at the timer before this frame is taken off. With a timer of 1.0 and frames of
  // 0.25, four updates return true and the fifth returns false. Written as a negated comparison,
  // it also ends an item whose timer is not a number.
  if (!(item.GetTimer() > 0.0f)) return false;
  item.SetTimer(item.GetTimer() - frameTime);
  return true;
}

CCombatItemExplosion::CCombatItemExplosion(COrdnanceServices& services, int32_t side, int32_t ownerId,
                                           const CMatVector3& position, float radius, uint32_t damage,
                                           int32_t blastKind)
    : COrdnanceItem(services, side, ownerId, kKindExplosion, 0.0f, position, kLifetime), m_blastKind(blastKind),
      m_radius(radius), m_damage(damage) {
  SetParam(blastKind);
  SetParamVector(CMatVector3(radius, 0.0f, 0.0f));
  // The blast reads the position, owner, kind, radius and damage, so it must come after the base
  // class and the members are set up.
  Blast();
  GetAttractor().AddStimulus(kBlastNoiseBlast, 1.0f);
}

bool CCombatItemExplosion::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  return CountDownLifetime(*this, frameTime);
}

void CCombatItemExplosion::Blast() {
  CCombat& combat = GetCombat();
  const CMatVector3 centre = GetPosition();
  std::vector<CPlayer*> nearby;
  combat.QueryPlayersInRadius(centre, m_radius, nearby, CCombat::kGridMaskAll, CSideFilter{kSideNone, kRelationAny},
                              CWorldCharacter::kFlagDead);
  for (CPlayer* player : nearby) {
    auto* character = dynamic_cast<CTacticalCharacter*>(player);
    if (character == nullptr) continue;
    const CMatVector3 bodyPoint = character->MakePose().GetBodyPoint(1, true);
    // The query only gathers candidates; the distance that decides is the one to the body point,
    // which DamageCharacter then uses again for the falloff.
    if ((bodyPoint - centre).Length() > m_radius) continue;
    // The stun depends on neither exposure nor damage, so cover within the radius does not prevent
    // it.
    if (m_blastKind == kBlastStun) character->ApplyEffect(0, GetOwnerId(), kStunSeconds);
    if (m_damage != 0) DamageCharacter(*character, bodyPoint);
  }
  // A blast without damage ends here, so a pure stun blast neither hurts anyone nor tests the
  // vehicles.
  if (m_damage == 0) return;
  // The map walks in id order; a vehicle never leaves it during a blast.
  for (const auto& [id, vehicle] : combat.GetVehicles()) {
    // The reach widens the search because a vehicle's position can lie outside the radius while
    // its hull is inside. The rays in DamageVehicle still end at the radius itself.
    if ((vehicle->GetPosition() - centre).Length() < m_radius + kVehicleReach) DamageVehicle(*vehicle);
  }
}

void CCombatItemExplosion::DamageCharacter(CTacticalCharacter& character, const CMatVector3& bodyPoint) {
  CCombat& combat = GetCombat();
  const CMatVector3 centre = GetPosition();
  const CMatVector3 offset = bodyPoint - centre;
  const float distance = offset.Length();
  const CMatVector3 direction = BlastDirection(offset);

  float exposure = 0.0f;
  GetServices().caster.VisibleFraction(0, 0, CCombatRayCaster::kNoExclusion, centre, centre, character.MakePose(), 5,
                                       exposure);
  CWorldCharacter& hurt = character.GetWorldCharacter();
  // Taken before the hit, so that a character who was already at 0 is not counted as a kill.
  const bool alive = RoundedHealth(hurt.GetHealth()) > 0;

  float full = static_cast<float>(m_damage);
  CPlayer* owner = GetOwnerId() != -1 ? combat.GetPlayerById(GetOwnerId()) : nullptr;
  if (owner != nullptr) {
    // The two traits compound: 100 becomes 120 with the first and 168 with both. A blast with no
    // owner, or whose owner is not found, keeps its plain damage.
    if (owner->GetWorldCharacter().HasTrait(kTraitBlastFifth)) full = full + 0.2f * full;
    if (owner->GetWorldCharacter().HasTrait(kTraitBlastTwoFifths)) full = full + 0.4f * full;
  }
  // Falls in a straight line from full damage at the centre to a tenth at the radius. With 100
  // damage and radius 60, a distance of 30 gives 100 - 30 * 90 / 60 = 55; at an exposure of 0.5
  // that is 27.5, cut to 27.
  const float falloff = full - distance * (full - full / 10.0f) / m_radius;
  uint32_t damage = static_cast<uint32_t>(std::max(0, static_cast<int32_t>(falloff * exposure)));
  uint32_t flags = 0;
  character.ApplyHit(combat, 5, damage, flags, 0.0f, GetOwnerId(), true, 0);

  const auto r = static_cast<float>(GetServices().runtimeRandom.Next() % 1000u);
  // The fixed part outweighs the rest: with r at 500 and 50 damage the push is (5 + 50) * 1000 +
  // 120000 = 175000 at full exposure. A character wholly in cover has exposure 0 and gets no push.
  const float push = ((r * 0.01f + static_cast<float>(damage)) * 1000.0f + 120000.0f) * exposure;
  character.RecordImpact(direction * push, 1);

  if (owner == nullptr) return;
  CWorldCharacterStatistics& statistics = owner->GetWorldCharacter().GetStatistics();
  const int32_t relation = GetSideRelation(hurt.GetSide(), owner->GetWorldCharacter().GetSide());
  // Kills are counted for hostile victims only, and a grenade or mine kill is added on top of the
  // general one. Friendly victims add to the damage counter alone, and other relations add
  // nothing.
  if (relation == kRelationHostile) {
    statistics.Add(kBlastCounterEnemyDamage, static_cast<int32_t>(damage));
    if (alive && RoundedHealth(hurt.GetHealth()) <= 0) {
      statistics.Add(kBlastCounterKills, 1);
      if (m_blastKind == kBlastFragmentation) statistics.Add(kBlastCounterGrenadeKills, 1);
      if (m_blastKind == kBlastMine) statistics.Add(kBlastCounterMineKills, 1);
    }
  } else if (relation == kRelationFriendly) {
    statistics.Add(kBlastCounterFriendDamage, static_cast<int32_t>(damage));
  }
}

void CCombatItemExplosion::DamageVehicle(CVehicle& vehicle) {
  const CMatVector3 centre = GetPosition();
  const CMatVector3 direction = BlastDirection(vehicle.GetPosition() - centre);
  const CMatVector3 up(0.0f, 1.0f, 0.0f);
  CMatVector3 across = direction.CrossProduct3(up);
  // A vertical direction is parallel to up and leaves no cross product to normalise, so up stands
  // in as the axis.
  across = across.Length() < kBlastZeroLength ? up : across.GetNormalized();

  constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
  int32_t struck = 0;
  // The fan has 5 tilts from -36 to 36 degrees and 9 turns from -80 to 80 degrees around the line
  // to the vehicle, 45 rays in all. If the grid changes, the divisor below must change with it.
  for (int32_t i = 0; i < 5; ++i) {
    const CMatVector3 raised = RotateAboutAxis(direction, across, static_cast<float>(i - 2) * 18.0f * kDegree);
    for (int32_t j = 0; j < 9; ++j) {
      const CMatVector3 ray = RotateAboutAxis(raised, up, static_cast<float>(j - 4) * 20.0f * kDegree);
      CCombatRayHit hit;
      if (GetServices().caster.CastCombatRay(hit, kBlastRayKind, 0, CCombatRayCaster::kNoExclusion, centre, ray,
                                             m_radius) &&
          hit.group == kBlastVehicleGroup && static_cast<int32_t>(hit.ownerWord & 0xFFFFFFu) == vehicle.GetId()) {
        ++struck;
      }
    }
  }
  const float share = static_cast<float>(struck) / 45.0f;
  // With 100 damage, 9 rays of 45 give 0.2 * 100 * 4 = 80, and a full fan gives 400.
  const auto amount = static_cast<int32_t>(share * static_cast<float>(m_damage) * 4.0f);
  const int32_t before = vehicle.GetHitPoints();
  vehicle.ApplyDamage(amount, GetOwnerId(), false);
  // Comparing the hit points before and after ties the achievement to the blast that destroys the
  // tank, not to later ones on the wreck.
  if (before > 0 && vehicle.GetHitPoints() <= 0 && vehicle.GetVehicleType() == CVehicle::kTypeTank &&
      GetCombat().GetStatistics() != nullptr) {
    GetCombat().GetStatistics()->UnlockAchievement(kTankAchievement);
  }
}

CCombatItemExplosion& CreateExplosion(COrdnanceServices& services, int32_t side, int32_t ownerId,
                                      const CMatVector3& position, float radius, uint32_t damage, int32_t blastKind) {
  // The harm is already done when make_unique returns, before the combat has the item registered.
  auto item = std::make_unique<CCombatItemExplosion>(services, side, ownerId, position, radius, damage, blastKind);
  return static_cast<CCombatItemExplosion&>(services.combat.RegisterCombatItem(std::move(item)));
}

CCombatItemBulletImpact::CCombatItemBulletImpact(COrdnanceServices& services, int32_t side, int32_t ownerId, bool quiet,
                                                 const CMatVector3& position, int32_t material,
                                                 const CMatVector3& direction)
    : COrdnanceItem(services, side, ownerId, kKindBulletImpact, 0.0f, position, kLifetime) {
  SetParam(material);
  SetParamVector(direction);
  // A quiet shot makes the same kind of noise at a quarter of the strength.
  GetAttractor().AddStimulus(kBlastNoiseBullet, quiet ? 0.25f : 1.0f);
}

bool CCombatItemBulletImpact::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  return CountDownLifetime(*this, frameTime);
}

CCombatItemBulletImpact& CreateBulletImpact(COrdnanceServices& services, int32_t side, int32_t ownerId, bool quiet,
                                            const CMatVector3& position, int32_t material,
                                            const CMatVector3& direction) {
  auto item = std::make_unique<CCombatItemBulletImpact>(services, side, ownerId, quiet, position, material, direction);
  return static_cast<CCombatItemBulletImpact&>(services.combat.RegisterCombatItem(std::move(item)));
}

}  // namespace Logic::KS
