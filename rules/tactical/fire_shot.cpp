// Shot resolution of the attack: one pull's single shot, from the weapon's
// wear to the damage, statistics, events and marks it leaves.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/base/random_source.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/attack_actions.h"
#include "rules/tactical/attack_rules.h"
#include "rules/tactical/combat_hit_record.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/shot_effects.h"
#include "rules/tactical/shot_hits.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/tactical_player.h"
#include "rules/tactical/weapon_fire.h"

namespace Logic::KS {

namespace {

constexpr int32_t kClearanceZone = 5;
constexpr int32_t kWeaponPoint = 6;
constexpr int32_t kStimulusShot = 5;
constexpr int32_t kSurfaceUnharmed = 22;
constexpr float kFullRangeScale = 10.0f;
constexpr float kPushBase = 120000.0f;
constexpr float kPushSpread = 50000.0f;
constexpr uint32_t kMaxProjectiles = 64;

enum : int32_t {
  kStatRockets = 6,
  kStatBullets = 7,
  kStatHits = 8,
  kStatHeadHits = 9,
  kStatCriticals = 10,
  kStatKills = 11,
  kStatEnemyDamage = 12,
  kStatFriendDamage = 13,
};

// Null when the ammunition slot has no record; otherwise whatever the record answers for its
// ammunition data. The caller tests this one result before it reads calibre or projectiles.
const CItemAmmunitionData* LoadedAmmunition(const CWorldCharacterInventory& inventory) {
  const CItemRecord* record = inventory.GetItemRecord(CWorldCharacterInventory::kSlotAmmunition, 0);
  return record != nullptr ? record->GetAmmunitionData() : nullptr;
}

// 1 without an attachment; a silencer lowers it, not below 0.
float ShotNoise(const CWorldCharacterInventory& inventory) {
  const CItemRecord* record = inventory.GetItemRecord(CWorldCharacterInventory::kSlotAttachment, 0);
  const CItemAttachmentData* attachment = record != nullptr ? record->GetAttachmentData() : nullptr;
  if (attachment == nullptr) return 1.0f;
  // A silencing of 70 gives 1 - 0.7 = 0.3; one of 120 would give -0.2 and is held at 0.
  return std::max(1.0f - static_cast<float>(attachment->silencing) * 0.01f, 0.0f);
}

}  // namespace

// True means that a round has left the weapon, as a rocket or as bullets, and only then has
// m_shotTimer moved on. Each refusal returns false and leaves the timer alone.
bool CPlayerActionAttack::FireShot(CCharacterEventQueue* events) {
  CCombat* combat = GetCombat();
  const CCombatServices* services = GetCombatServices(combat);
  if (combat == nullptr || services == nullptr || services->rays == nullptr) return false;
  CCombatRayCaster& caster = *services->rays;
  CTacticalPlayer& shooter = *m_character;
  CWorldCharacter& campaign = shooter.GetWorldCharacter();
  CWorldCharacterInventory& inventory = campaign.GetInventory();
  CWorldCharacterStatistics& statistics = campaign.GetStatistics();
  const int32_t shooterId = campaign.GetId();

  const CPlayerPose pose = shooter.MakePose();
  // Tested before anything is spent, so a blocked pose costs neither wear nor a round.
  if (!caster.IsPoseLineClear(kClearanceZone, pose)) return false;
  // The weapon or its rounds may have left the hands since the attack
  // began; such a shot cannot be fired.
  const CItemWeaponData* weapon = inventory.GetWeapon();
  const CItemAmmunitionData* ammunition = LoadedAmmunition(inventory);
  if (weapon == nullptr || ammunition == nullptr) return false;
  // A worn-out weapon announces itself and keeps its round, because the ammunition is consumed
  // further down.
  if (inventory.GetSlot(CWorldCharacterInventory::kSlotWeapon, 0).condition < 1) {
    PostCharacterEventAt(events, kEventWorn, CMatVector3(), 0.2f);
    return false;
  }
  inventory.AddCondition(CWorldCharacterInventory::kSlotWeapon, -1);
  if (inventory.GetSlot(CWorldCharacterInventory::kSlotAmmunition, 0).amount <= 0) return false;
  inventory.ConsumeOne(CWorldCharacterInventory::kSlotAmmunition, 0);

  // Counted down before the shot number is taken, so the number includes this shot: with
  // m_shotCount 3 and three shots left, two remain and the spread is asked for shot 1.
  if (m_shotsLeft > 0) --m_shotsLeft;
  const auto shotNumber = static_cast<int32_t>(m_shotCount - m_shotsLeft);
  const float spread = WeaponFire::GetSpreadAngle(pose, campaign, shotNumber);
  const CMatVector3 direction = WeaponFire::GetShotDirection(pose, m_target, spread, GetShotRandom(*services));

  const float noise = ShotNoise(inventory);
  // The cast fails for a shooter whose class is no attractor, and the shot then leaves no
  // stimulus. It stands ahead of the rocket branch so that rockets are heard too.
  if (auto* attractor = dynamic_cast<CPerceptionAttractor*>(&shooter); attractor != nullptr) {
    attractor->AddStimulus(kStimulusShot, noise);
  }
  const bool silenced = noise < 1.0f;
  CShotEffects* effects = services->shotEffects;
  const int32_t side = campaign.GetSide();

  // A rocket casts no rays and settles no hits here: it hands a missile to the effects and leaves.
  // Bullet, hit and miss bookkeeping below is therefore never reached for it.
  if (ammunition->calibre == kCalibreRocket) {
    const float heading = shooter.GetHeading();
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    // The offset turns with the heading: 3 ahead, 2 to the side and 15.5 up. At heading 0, c is 1
    // and s is 0, which gives (3, 15.5, -2).
    const CMatVector3 launch =
        shooter.GetReferencePoint() + CMatVector3(3.0f * c + 2.0f * s, 15.5f, 3.0f * s - 2.0f * c);
    if (effects != nullptr) effects->CreateMissile(*combat, side, shooterId, launch, launch + direction);
    statistics.Add(kStatRockets, 1);
    m_shotTimer += AttackRules::ShotInterval(weapon->rpm);
    return true;
  }

  // One per shot, however many pellets the round holds.
  statistics.Add(kStatBullets, 1);
  // The pellet count comes from the equipment file; a shot of more than a
  // few dozen rays would stall the frame.
  const uint32_t projectiles = std::clamp<uint32_t>(ammunition->projectiles, 1, kMaxProjectiles);
  std::vector<CCombatRayHit> rays;
  rays.reserve(projectiles);
  WeaponFire::FireRays(caster, pose, direction, *weapon, static_cast<int32_t>(projectiles), GetShotRandom(*services),
                       rays);

  const CMatVector3 weaponPoint = pose.GetBodyPoint(kWeaponPoint, true);
  const float fullRange = kFullRangeScale * campaign.GetDerivedAttribute(CWorldCharacter::kDerivedWeaponRange, nullptr);
  // Answers false for an id that is not a tactical player in this combat and leaves the output
  // pose untouched.
  const auto poseOf = [combat](int32_t id, CPlayerPose& out) {
    const auto* character = dynamic_cast<const CTacticalPlayer*>(combat->GetPlayerById(id));
    if (character == nullptr) return false;
    out = character->MakePose();
    return true;
  };
  // A pellet that reports the shooter's own body is passed over; the other
  // pellets of the shot still count.
  CShotHits hits;
  // The weapon's damage is shared among the pellets, not given to each: 40 damage over 8
  // projectiles makes 5 a pellet. The division is done in floats so that small shares are not cut
  // to 0.
  ShotHits::Collect(rays, shooterId, weaponPoint, static_cast<float>(weapon->damage) / static_cast<float>(projectiles),
                    fullRange, poseOf, combat->GetRandom(), hits);

  bool struck = false;
  const CMatVector3 pushFrom = pose.GetTargetPoint(CPlayerActionAim::kAimZoneWeapon, true);
  for (const CShotHitRecord& record : hits.characters) {
    // The owner word packs the zone into its top byte and the character id into the lower 24 bits:
    // 0x02000011 is zone 2 of character 17.
    const auto id = static_cast<int32_t>(record.ownerWord & 0x00FFFFFFu);
    auto* victim = dynamic_cast<CTacticalCharacter*>(combat->GetPlayerById(id));
    if (victim == nullptr) continue;
    // A zone byte beyond the legs counts as a leg.
    const uint32_t zone = std::min<uint32_t>(record.ownerWord >> 24, 3);
    // Held at 0 before the cast, since a negative value would wrap to a huge unsigned damage.
    auto damage = static_cast<uint32_t>(std::max(ShotHits::ZoneDamage(zone, record.damage), 0));
    uint32_t flags = record.flags;
    CWorldCharacter& hurt = victim->GetWorldCharacter();
    // Down or dead already, or out of health from an earlier hit of this
    // frame whose flags the character's update has still to set: no
    // second kill.
    const bool downBefore = (hurt.GetFlags() & (CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead)) != 0 ||
                            hurt.GetValueRounded(0) < 1;
    // downBefore has to be taken ahead of this call. Read afterwards, it could not tell a victim
    // felled by this hit from one that was already down, and the kill would be lost.
    victim->ApplyHit(*combat, zone, damage, flags, ammunition->armorFactor, shooterId, false, ammunition->damageKind);
    // Whoever is hit learns who shot.
    victim->GetPerceptionSensor().NoticeCharacter(0, shooter);
    AddPendingDamage(id, static_cast<float>(damage), flags);
    struck = true;
    if (zone == 0) statistics.Add(kStatHeadHits, 1);
    const bool critical = (record.flags & ShotHits::kFlagCritical) != 0;
    if (critical) statistics.Add(kStatCriticals, 1);
    // A hit that does no harm changes the surface of the rays with the same owner word, so that
    // the impacts created below show it. The word includes the zone, so rays into other zones keep
    // their surface. The hit still counts as struck.
    if (damage == 0) {
      for (CCombatRayHit& ray : rays) {
        if (ray.ownerWord == record.ownerWord) ray.surface = kSurfaceUnharmed;
      }
      continue;
    }
    // What follows is only for a hit that leaves the victim's health below 1. A body that was down
    // before still adds to the damage counters and gets a push, but no second kill notice, event
    // or count.
    if (hurt.GetValueRounded(0) >= 1) continue;
    const int32_t relation = GetSideRelation(side, hurt.GetSide());
    if (relation == kRelationHostile) statistics.Add(kStatEnemyDamage, static_cast<int32_t>(damage));
    if (relation == 0) statistics.Add(kStatFriendDamage, static_cast<int32_t>(damage));
    if (!downBefore) {
      CCombatHitRecord told;
      told.critical = critical;
      combat->NotifyHit(&shooter, victim, told);
      PostCharacterEventAt(events, critical ? kEventCriticalKill : kEventKill, shooter.GetReferencePoint(), 0.2f);
      if (relation == kRelationHostile) statistics.Add(kStatKills, 1);
    }
    // Normalised, so the distance between shooter and victim does not change the strength of the
    // push.
    const CMatVector3 push =
        (victim->MakePose().GetHitZonePoint(static_cast<int32_t>(zone)) - pushFrom).GetNormalized();
    // k runs from 0 to 999 and adds up to 49950 to the base: 0 gives 120000, 500 gives 145000.
    const int32_t k = BaseRand() % 1000;
    victim->RecordImpact(push * (kPushBase + static_cast<float>(k) * 0.001f * kPushSpread), static_cast<int32_t>(zone));
  }

  // For a vehicle the whole owner word is the id; no zone is split off. Its damage is cut to a
  // whole number, 7.9 becoming 7.
  for (const CShotHitRecord& record : hits.vehicles) {
    CVehicle* vehicle = combat->GetVehicleById(static_cast<int32_t>(record.ownerWord));
    if (vehicle == nullptr) continue;
    if (effects != nullptr) {
      effects->DamageVehicle(*combat, *vehicle, static_cast<int32_t>(record.damage), shooterId, ammunition->damageKind);
    }
    struck = true;
  }

  // Comes after the character loop, because that loop may have replaced the surface of some rays.
  if (effects != nullptr) {
    for (const CCombatRayHit& ray : rays) {
      if (ray.hit) effects->CreateBulletImpact(*combat, side, shooterId, silenced, ray.point, ray.surface, ray.normal);
    }
  }

  // Judged once for the whole shot: eight pellets in three victims are still one hit. A hit also
  // cancels the miss event, and a miss is announced only when the attack was aimed at a character.
  if (struck) {
    if (events != nullptr) events->Cancel(kEventMissed, true);
    statistics.Add(kStatHits, 1);
  } else if (m_aimAtCharacter) {
    PostCharacterEventAt(events, kEventMissed, shooter.GetPosition(), 0.7f);
  }
  // Added rather than assigned, so what is left in the timer carries over into the spacing of the
  // next shot.
  m_shotTimer += AttackRules::ShotInterval(weapon->rpm);
  return true;
}

}  // namespace Logic::KS
