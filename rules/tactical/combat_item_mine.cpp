/*
 * Implements two explosive items that both end in CreateExplosion, with range and efficiency read
 * from the catalogue. A mine places itself on the ground, arms when its own side has moved off,
 * and is set off by proximity inside Update. An explosives spot is driven by SetState instead:
 * activation stores who set the charge, and removal, requested by a caller or by the expired fuse,
 * leads to Fire. Both rely on the item parameter, the mine for its catalogue index and the spot
 * for the setter's id.
 */
#include "rules/tactical/combat_item_mine.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/logic/object.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_explosion.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/experience_sink.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr int32_t kMineItemData = 2;
constexpr int32_t kChargeItemData = 4;
constexpr int32_t kMineCounterTriggered = 14;
constexpr int32_t kSpotCounterWallsBlasted = 41;
constexpr int32_t kSpotNavFlagDoor = 8;
constexpr int32_t kSpotNavFlagBlocked = 16;
constexpr int32_t kSpotNavPolygonLimit = 64;

// Looks from 5 above the point to 15 below it. The cast's result can be ignored because a miss
// leaves the segment's end in ground: for a point at height 10, ground at 9.5 gives 10.5, and no
// ground gives -5 + 1 = -4.
CMatVector3 MineGroundBelow(COrdnanceServices& services, const CMatVector3& point) {
  CMatVector3 ground;
  services.caster.CastCombatSegmentPoint(0, 0, CCombatRayCaster::kNoExclusion, point + CMatVector3(0.0f, 5.0f, 0.0f),
                                         point - CMatVector3(0.0f, 15.0f, 0.0f), ground);
  return ground + CMatVector3(0.0f, 1.0f, 0.0f);
}

// The target id has to match too, so disarming one mine gives no protection from another.
bool IsDisarmingMine(CPlayer& player, int32_t mineId) {
  const auto* tactical = dynamic_cast<const CTacticalPlayer*>(&player);
  const CPlayerAction* action = tactical != nullptr ? tactical->GetCurrentAction() : nullptr;
  return action != nullptr && action->GetTypeCode() == ActionType::kDisarm && action->GetTargetId() == mineId;
}

}  // namespace

CCombatItemMine::CCombatItemMine(COrdnanceServices& services, int32_t side, int32_t ownerId, int32_t itemIndex,
                                 const CMatVector3& point)
    : COrdnanceItem(services, side, ownerId, kKindMine, kConcealment, MineGroundBelow(services, point), 1.0f) {
  SetParam(itemIndex);
}

const CItemRecord* CCombatItemMine::FindMineRecord() const {
  const CItemRecord* record = GetServices().combat.GetCatalogue().GetItem(GetParam());
  const CItemUsesData* data = record != nullptr ? record->GetItemData() : nullptr;
  return data != nullptr && data->itemKind == kMineItemData ? record : nullptr;
}

// Positive requirements are doubled, others halved and rounded up: 3 gives 6, 0 stays 0, and -3
// gives ceil(-1.5) = -1.
int32_t CCombatItemMine::GetDifficulty() const {
  const CItemRecord* record = FindMineRecord();
  if (record == nullptr) return kUnknownDifficulty;
  const int32_t value = record->GetItemData()->requirement;
  if (value > 0) return 2 * value;
  return static_cast<int32_t>(std::ceil(0.5f * static_cast<float>(value)));
}

bool CCombatItemMine::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  std::vector<CPlayer*> nearby;
  GetCombat().QueryPlayersInRadius(GetPosition(), kTriggerRadius, nearby, CCombat::kGridMaskAll,
                                   CSideFilter{kSideNone, kRelationAny},
                                   CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead);
  if (!m_armed) {
    // Arming is one-way: once it holds, this block is skipped, and members of its side who come
    // back do not disarm the mine. On the update that arms it, the trigger check below already
    // runs.
    m_armed = true;
    for (CPlayer* player : nearby) {
      if (player->GetWorldCharacter().GetSide() == GetSide()) m_armed = false;
    }
    if (!m_armed) return true;
  }
  CPlayer* trigger = nullptr;
  for (CPlayer* player : nearby) {
    if (GetSideRelation(GetSide(), player->GetWorldCharacter().GetSide()) != kRelationFriendly &&
        !IsDisarmingMine(*player, GetId())) {
      trigger = player;
      break;
    }
  }
  if (trigger == nullptr) return true;
  trigger->GetWorldCharacter().GetStatistics().Add(kMineCounterTriggered, 1);
  GetAttractor().SetBaseValue(0.0f);
  // Without a valid mine record nothing explodes, yet the mine still returns false. The clamp
  // keeps a negative efficiency from wrapping into a huge unsigned value.
  if (const CItemRecord* record = FindMineRecord()) {
    const CItemUsesData& data = *record->GetItemData();
    CreateExplosion(GetServices(), GetSide(), GetOwnerId(), GetPosition() + CMatVector3(0.0f, kBlastRaise, 0.0f),
                    data.range, static_cast<uint32_t>(std::max(0, data.efficiency)), CCombatItemExplosion::kBlastMine);
  }
  return false;
}

CCombatItemMine& CreateMine(COrdnanceServices& services, int32_t side, int32_t ownerId, int32_t itemIndex,
                            const CMatVector3& point) {
  auto item = std::make_unique<CCombatItemMine>(services, side, ownerId, itemIndex, point);
  return static_cast<CCombatItemMine&>(services.combat.RegisterCombatItem(std::move(item)));
}

CCombatItemExplosivesSpot::CCombatItemExplosivesSpot(COrdnanceServices& services, int32_t number,
                                                     const CMatVector3& position, const CMatMatrix33& rotation,
                                                     const Logic::CObject* sourceObject)
    : COrdnanceItem(services, kSideNone, -1, kKindExplosivesSpot, 0.0f, position, 1.0f, sourceObject),
      m_rotation(rotation), m_number(number) {
  CNavMesh* mesh = GetCombat().GetNavMesh();
  if (mesh != nullptr && sourceObject != nullptr) {
    // The passage is blocked from construction on; Fire later clears the same flag over the same
    // shape.
    mesh->SetFlagsInObjectShape(MakeNavObjectShape(*sourceObject), kSpotNavFlagBlocked, 1, kSpotNavPolygonLimit, true);
  }
}

// Only two transitions are honoured; other requests are ignored. SetChargeKind has to come before
// activation, because the fuse is loaded only here and a charge made timed later would start from
// a zero fuse.
void CCombatItemExplosivesSpot::SetState(int32_t state, int32_t parameter) {
  const int32_t current = GetState();
  if (current == kStateDefault && state == kStateActive) {
    CCombatItem::SetState(kStateActive);
    SetParam(parameter);
    if (m_chargeKind == kChargeTimed) m_fuse = kTimedFuse;
  } else if (current == kStateActive && state == kStateRemoved) {
    // The state changes before Fire, so a second removal request arriving during the blast matches
    // neither branch and cannot fire the charge twice.
    CCombatItem::SetState(kStateRemoved);
    Fire();
  }
}

void CCombatItemExplosivesSpot::Fire() {
  CCombat& combat = GetCombat();
  // The experience comes before the blast, which may kill the one who set it.
  if (CPlayer* setter = combat.GetPlayerById(GetParam())) {
    CWorldCharacter& character = setter->GetWorldCharacter();
    CTrackerExperienceSink sink(combat, character);
    character.GetExperience().AwardExperience(kBlastExperience, character, sink);
    character.GetStatistics().Add(kSpotCounterWallsBlasted, 1);
  }
  combat.OnItemObjectState(*this, kStateDefault, kStateDamaged);
  CNavMesh* mesh = combat.GetNavMesh();
  if (mesh != nullptr && GetSourceObject() != nullptr) {
    const CNavObjectShape shape = MakeNavObjectShape(*GetSourceObject());
    mesh->SetFlagsInObjectShape(shape, kSpotNavFlagDoor, 0, kSpotNavPolygonLimit, true);
    mesh->SetFlagsInObjectShape(shape, kSpotNavFlagBlocked, 0, kSpotNavPolygonLimit, true);
  }
  // The record of the charge kind supplies the blast. If none fits, the passage is still opened
  // and the experience still given, just without an explosion.
  const CItemRecord* record = combat.GetCatalogue().FindItemOfKind(kChargeItemData, m_chargeKind);
  const CItemUsesData* data = record != nullptr ? record->GetItemData() : nullptr;
  if (data != nullptr && data->itemKind == kChargeItemData) {
    CreateExplosion(GetServices(), GetSide(), GetParam(), GetPosition(), data->range,
                    static_cast<uint32_t>(std::max(0, data->efficiency)), CCombatItemExplosion::kBlastExplosivesSpot);
  }
}

bool CCombatItemExplosivesSpot::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  if (GetState() == kStateActive && m_chargeKind == kChargeTimed) {
    // The fuse is tested before it is reduced: at 0.5 per update, 3.0 drops to -0.5 on the seventh
    // update and fires on the eighth.
    if (m_fuse < 0.0f) SetState(kStateRemoved, GetParam());
    m_fuse -= frameTime;
  }
  return GetState() != kStateRemoved;
}

void CCombatItemExplosivesSpot::GetAccessPoints(std::vector<CMatRay>& out) const {
  const Logic::CObject* object = GetSourceObject();
  if (object == nullptr) return;
  const CMatMatrix33& r = object->orientation;
  const CMatVector3 axisX(r.m00, r.m01, r.m02);
  const CMatVector3 axisZ(r.m20, r.m21, r.m22);
  // The object's position counts as a corner in x and z, so the extents along its rotated axes
  // lead to the centre. For an unrotated object at the origin with a z extent of 2, the centre is
  // at z = 2, the face at z = 0 and the stand point at z = -5.5.
  const CMatVector3 centre = object->position + axisX * object->extents.x + axisZ * object->extents.z;
  const CMatVector3 face = axisZ * -object->extents.z;
  const float length = face.Length();
  // An object without depth gives no facing direction, and the division below would be by zero.
  if (!(length > 0.0f)) return;
  CMatVector3 stand = centre + face + face * (kStandOff / length);
  CNavMesh* mesh = GetServices().combat.GetNavMesh();
  if (mesh != nullptr && mesh->SnapPointBySize(stand, 0, 3)) out.emplace_back(stand, centre);
}

CCombatItemExplosivesSpot& CreateExplosivesSpot(COrdnanceServices& services, int32_t number,
                                                const CMatVector3& position, const CMatMatrix33& rotation,
                                                const Logic::CObject* sourceObject) {
  auto item = std::make_unique<CCombatItemExplosivesSpot>(services, number, position, rotation, sourceObject);
  return static_cast<CCombatItemExplosivesSpot&>(services.combat.RegisterCombatItem(std::move(item)));
}

}  // namespace Logic::KS
