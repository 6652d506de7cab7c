/*
 * Turns one cursor ray into a decision about what the acting character would do there, all inside
 * the constructor; the getters then read the stored result. The requested kind picks a row saying
 * which targets count, and a ground ray limits how far a second ray may look for characters,
 * vehicles and objects. Door, ladder and wall boxes, computed apart from the physics, can beat
 * both rays. The winner goes through the object, character and vehicle steps in that order, with
 * plain ground as the fallback. The steps share the kind, validity, ids and point, so their order
 * decides who wins.
 */
#include "presentation/target_context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/main.h"
#include "engine/logic/object.h"
#include "engine/visual/groups.h"
#include "presentation/player.h"
#include "presentation/target_kind.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

// Marks a row that skips the object step; it must stay different from the item kinds, kKindAny
// included.
constexpr int32_t kNoClass = -1;
constexpr uint32_t kMaskCharacter = 1u << CPlayerTargetContext::kGroupCharacter;
constexpr uint32_t kMaskVehicle = 1u << CPlayerTargetContext::kGroupVehicle;
constexpr uint32_t kMaskObject = 1u << CPlayerTargetContext::kGroupObject;
// The hand item class when the hand holds nothing.
constexpr int32_t kNoHandClass = 7;

}  // namespace

// What a requested kind looks for.
struct CPlayerTargetContext::CRow {
  int32_t objectClass;
  // Indexed by the result of GetSideRelation, 0 to 2. The hostile entry also decides whether a
  // vehicle may be settled on.
  bool relations[3];  // friendly, neutral, hostile characters
  bool ground;
  // Groups the second ray can hit; 0 skips that ray.
  uint32_t rayMask;
  bool notSelf;
  // When false no ground distance limits the second ray, so a building in front of a character
  // does not block it.
  bool groundRay;
};

namespace {

// Kinds without a case of their own, such as kPlantMine and the throws, take the default row: no
// second ray, just the ground.
CPlayerTargetContext::CRow RowOf(uint32_t kind) {
  using Item = Logic::KS::CCombatItem;
  switch (kind) {
    case TargetKind::kAuto:
      return {Item::kKindAny, {true, true, true}, true, kMaskCharacter | kMaskVehicle | kMaskObject, false, true};
    case TargetKind::kAttack: return {kNoClass, {false, true, true}, true, kMaskCharacter | kMaskVehicle, true, true};
    // Narrower than kAttack: neutral characters are refused here, so a switch from kAttack to
    // kMelee has to happen before the row is looked up.
    case TargetKind::kMelee: return {kNoClass, {false, false, true}, true, kMaskCharacter | kMaskVehicle, true, true};
    case TargetKind::kPlantExplosivesTimed:
    case TargetKind::kPlantExplosivesRemote:
      return {Item::kKindExplosivesSpot, {false, false, false}, true, kMaskObject, false, true};
    case TargetKind::kMove: return {Item::kKindContainer, {false, false, false}, true, kMaskObject, false, true};
    case TargetKind::kUseObject: return {Item::kKindAny, {false, false, false}, true, kMaskObject, false, true};
    case TargetKind::kDisarm: return {Item::kKindMine, {false, false, false}, true, kMaskObject, false, true};
    case TargetKind::kTrade:
    case TargetKind::kRepair:
      // Trading with oneself is refused while repairing oneself is allowed, hence the test on the
      // kind. Vehicles are in the mask only as obstacles: without the hostile relation the vehicle
      // step is not run.
      return {kNoClass, {true, true, false}, false, kMaskCharacter | kMaskVehicle, kind == TargetKind::kTrade, false};
    case TargetKind::kHeal: return {kNoClass, {true, true, false}, false, kMaskCharacter | kMaskVehicle, false, false};
    case TargetKind::kTalk: return {kNoClass, {true, true, false}, false, kMaskCharacter | kMaskVehicle, true, false};
    case TargetKind::kDoorKey:
    case TargetKind::kDoorCrowbar:
    case TargetKind::kDoorLockPick: return {Item::kKindDoor, {false, false, false}, true, kMaskObject, false, true};
    default: return {kNoClass, {false, false, false}, true, 0u, false, true};
  }
}

// Interactive objects the cursor can aim at.
bool IsTargetableClass(int32_t kind) {
  using Item = Logic::KS::CCombatItem;
  // These are the classes that SettleObject has a case for; a new one has to be added in both
  // places.
  return kind == Item::kKindContainer || kind == Item::kKindMine || kind == Item::kKindDoor ||
         kind == Item::kKindLadder || kind == Item::kKindExplosivesSpot;
}

// Where the ray enters a door's doorway box, a ladder's or a blastable
// wall's box (the item's level object: a box from its position along its
// axes over twice its extents), or a negative distance when it misses. The
// level's doors, ladders and walls stand in the fight's own physics, which
// the cursor's ray does not reach.
float DoorwayDistance(const Logic::CObject& object, const CMatVector3& origin, const CMatVector3& direction) {
  // Starting at 0 rejects boxes behind the origin, since their exit distance is negative, and
  // gives 0 when the origin is already inside.
  float nearest = 0.0f;
  float farthest = std::numeric_limits<float>::max();
  const CMatVector3 offset = origin - object.position;
  const float half[3] = {object.extents.x, object.extents.y, object.extents.z};
  // Intersects the ray with one pair of parallel faces per axis and keeps the overlap of the
  // spans. With extents.x of 2 the faces lie at 0 and 4; a start of -3 and a speed of 1 enter at 3
  // and leave at 7. If another axis is left at 2, the spans do not overlap and the ray misses.
  for (int32_t axis = 0; axis < 3; ++axis) {
    const CMatVector3 row = object.orientation.GetRow(axis);
    const float start = offset.Dot(row);
    const float speed = direction.Dot(row);
    const float low = 0.0f;
    const float high = 2.0f * half[axis];
    // A ray running parallel to these faces would divide by nearly zero; it either lies between
    // them for its whole length or misses the box.
    if (std::fabs(speed) < 1e-6f) {
      if (start < low || start > high) return -1.0f;
      continue;
    }
    float t0 = (low - start) / speed;
    float t1 = (high - start) / speed;
    // A negative speed meets the far face first: from 6 at speed -1 the values are 6 and 2, and
    // must be swapped to 2 and 6.
    if (t0 > t1) std::swap(t0, t1);
    nearest = std::max(nearest, t0);
    farthest = std::min(farthest, t1);
    if (nearest > farthest) return -1.0f;
  }
  return nearest;
}

// Who may be attacked: not one already down.
bool IsAttackable(const Logic::KS::CWorldCharacter& character) {
  return (character.GetFlags() & (Logic::KS::CWorldCharacter::kFlagDead | Logic::KS::CWorldCharacter::kFlagDowned)) ==
         0;
}

}  // namespace

// The character map and the hidden groups are kept by reference, so they must outlive the context.
// The direction must have unit length, because ray distances are multiplied by it to get points.
CPlayerTargetContext::CPlayerTargetContext(const std::map<int32_t, std::unique_ptr<CPlayer>>& characters,
                                           Logic::KS::CCombat& combat, const std::vector<Visual::CGroup*>& hiddenGroups,
                                           const CMatVector3& direction, const CMatVector3& origin,
                                           Logic::KS::CTacticalCharacter& acting, bool seeThroughHidden,
                                           int32_t requestedKind)
    : m_characters(characters), m_hiddenGroups(hiddenGroups), m_acting(acting), m_combat(combat),
      m_kind(static_cast<uint32_t>(requestedKind)) {
  const Logic::KS::CWorldCharacterInventory& inventory = acting.GetWorldCharacter().GetInventory();
  const bool hasAmmunition = inventory.CountAmmunition() > 0;
  // Happens before RowOf so that the melee row applies as well. A character with no weapon at all
  // keeps kAttack.
  if (m_kind == TargetKind::kAttack && inventory.GetWeapon() != nullptr && !hasAmmunition) m_kind = TargetKind::kMelee;
  int32_t handClass = kNoHandClass;
  int32_t handSubtype = -1;
  if (const Logic::KS::CItemUsesData* hand = inventory.GetHandItem()) {
    handClass = hand->itemKind;
    handSubtype = hand->subType;
  }
  const CRow row = RowOf(m_kind);
  CPskMain* physics = CPskMain::Instance;
  // Without physics the context stays invalid, though the kind may already have changed to melee.
  if (physics == nullptr) return;

  CPskRayHit result;
  float limit = std::numeric_limits<float>::max();
  if (row.groundRay) {
    result = physics->Raycast(origin, direction, kGroundMask, kRayLength, false);
    if (result.m_hit && result.m_shapeGroup == kGroupBuilding && seeThroughHidden && InHiddenGroup(result)) {
      // The two masks differ by 769 - 513 = 256, bit 8, which is kGroupBuilding. The second ray
      // therefore leaves out the whole building group and lands on what lies behind or below it.
      result = physics->Raycast(origin, direction, kGroundMaskThroughHidden, kRayLength, false);
      m_throughHidden = true;
    }
    // Anything the second ray meets beyond this distance is covered by the ground or a building
    // and does not count.
    if (result.m_hit) limit = result.m_distance;
  }
  if (row.rayMask != 0) {
    CMatVector3 from = origin;
    float travelled = 0.0f;
    // Each pass moves on past a hidden character, so the walk ends.
    while (travelled < kRayLength) {
      CPskRayHit hit = physics->Raycast(from, direction, row.rayMask, kRayLength - travelled, false);
      // Both ways out leave the ground hit in result, so the ground stays the target.
      if (!hit.m_hit || travelled + hit.m_distance > limit) break;
      if (hit.m_shapeGroup == kGroupCharacter && hit.m_actor != nullptr) {
        // The low 24 bits are the character's id and the top 8 the body part: 0x02000011 is id 17,
        // part 2.
        const int32_t id = hit.m_actor->m_userValue & 0x00FFFFFF;
        if (combat.GetPlayerById(id) != nullptr && !IsShown(id)) {
          // The next ray starts one unit past the hit and its reach shrinks to match: after a
          // hidden character at 12 it starts at 13 and can reach another 987. The added unit
          // guarantees progress even when the hit distance is 0.
          travelled += hit.m_distance + 1.0f;
          from = hit.m_point + direction * 1.0f;
          continue;
        }
      }
      // The last ray may have started further on, so its distance is made relative to the cursor's
      // origin again. The box test below compares it with distances measured from there.
      hit.m_distance += travelled;
      result = hit;
      break;
    }
  }
  // A doorway's, a ladder's or a blastable wall's box nearer than what the
  // rays met stands for the door, the ladder or the explosives spot.
  using Item = Logic::KS::CCombatItem;
  if (row.objectClass == Item::kKindAny || row.objectClass == Item::kKindDoor ||
      row.objectClass == Item::kKindExplosivesSpot) {
    // Boxes compete with the ray hit on distance, so a character standing in front of a door keeps
    // the cursor. With no hit the ray length is the bound.
    float nearest = result.m_hit ? result.m_distance : kRayLength;
    std::vector<Logic::KS::CCombatItem*> boxed;
    combat.GetCombatItemsOfKind(
        boxed, row.objectClass == Item::kKindExplosivesSpot ? Item::kKindExplosivesSpot : Item::kKindDoor);
    if (row.objectClass == Logic::KS::CCombatItem::kKindAny) {
      std::vector<Logic::KS::CCombatItem*> ladders;
      combat.GetCombatItemsOfKind(ladders, Logic::KS::CCombatItem::kKindLadder);
      boxed.insert(boxed.end(), ladders.begin(), ladders.end());
    }
    for (const Logic::KS::CCombatItem* item : boxed) {
      if (item->GetSourceObject() == nullptr) continue;
      const float distance = DoorwayDistance(*item->GetSourceObject(), origin, direction);
      if (distance < 0.0f || distance >= nearest) continue;
      nearest = distance;
      m_doorwayId = item->GetId();
      m_point = origin + direction * distance;
    }
    if (m_doorwayId != -1) {
      // A box that won ends the search whatever SettleObject answers: an item it refuses leaves
      // the context invalid instead of falling through to the ground behind it.
      SettleObject(row, result, handClass, handSubtype);
      return;
    }
  }
  if (!result.m_hit) return;
  // Must be set before SettleObject, which searches for items around this point.
  m_point = result.m_point;

  if (row.objectClass != kNoClass && SettleObject(row, result, handClass, handSubtype)) return;
  int32_t next = 1;
  if (row.relations[0] || row.relations[1] || row.relations[2]) {
    next = SettleCharacter(row, result, handClass, handSubtype, hasAmmunition);
    if (next == 0) return;
  }
  // A result of 2 means a hostile character was hit but the row refuses him, so the vehicle step
  // is skipped.
  if (next == 1 && row.relations[2] && SettleVehicle(result, hasAmmunition)) return;
  if (row.ground) {
    // An unrequested click on ground becomes a move. Attacks, mines and throws may aim at bare
    // ground; the remaining kinds stay invalid there.
    if (m_kind == TargetKind::kAuto || m_kind == TargetKind::kMove) {
      m_kind = TargetKind::kMove;
      m_valid = true;
    } else if (m_kind == TargetKind::kAttack || m_kind == TargetKind::kPlantMine || TargetKind::IsThrow(m_kind)) {
      m_valid = true;
    }
  }
}

bool CPlayerTargetContext::InHiddenGroup(const CPskRayHit& hit) const {
  if (hit.m_actor == nullptr) return false;
  // Building parts carry their id, and their kind in the first user byte:
  // 0 a static entity, 1 a terrain patch.
  const auto id = static_cast<uint32_t>(hit.m_actor->m_userValue);
  const uint8_t kind = hit.m_actor->m_userByte0;
  for (const Visual::CGroup* group : m_hiddenGroups) {
    if (group == nullptr) continue;
    // The id alone is not enough, because an entity and a patch are looked up with the same
    // number; the kind picks the right list.
    if ((kind == 0 && group->ContainsEntity(id)) || (kind == 1 && group->ContainsPatch(id))) return true;
  }
  return false;
}

bool CPlayerTargetContext::IsShown(int32_t characterId) const {
  const auto found = m_characters.find(characterId);
  // An id the presentation does not have, or has without a player, counts as not shown.
  return found != m_characters.end() && found->second != nullptr && (found->second->GetFlags() & CPlayer::kShown) != 0;
}

bool CPlayerTargetContext::SettleObject(const CRow& row, const CPskRayHit& hit, int32_t handClass,
                                        int32_t handSubtype) {
  using Item = Logic::KS::CCombatItem;
  Item* object = nullptr;
  // The item comes from the winning box, else from the object hit, else from a search around
  // m_point. The search also runs when the ray met a character or vehicle, so under kAuto an
  // interactive item close to that point is preferred to him.
  if (m_doorwayId != -1) {
    object = m_combat.GetCombatItemById(m_doorwayId);
  } else if (hit.m_shapeGroup == kGroupObject && hit.m_actor != nullptr) {
    object = m_combat.GetCombatItemById(hit.m_actor->m_userValue);
    if (object != nullptr && row.objectClass != Item::kKindAny && object->GetKind() != row.objectClass)
      object = nullptr;
  } else {
    object = m_combat.FindNearestCombatItem(m_point, kObjectRadius, row.objectClass);
    if (object != nullptr && !IsTargetableClass(object->GetKind())) object = nullptr;
  }
  if (object == nullptr) return false;
  m_objectId = object->GetId();
  if (!object->IsMaterialised()) return false;
  switch (object->GetKind()) {
    case Item::kKindContainer:
      m_kind = TargetKind::kContainer;
      m_valid = true;
      break;
    case Item::kKindMine:
      m_kind = TargetKind::kDisarm;
      // The kind shows disarming whatever the hand holds, but it is valid only with the matching
      // item class.
      m_valid = handClass == 3;
      break;
    case Item::kKindDoor:
      if (m_kind == TargetKind::kAuto) m_kind = TargetKind::kDoor;
      m_valid = true;
      // The tool in hand overrides even a requested door kind: asking for kDoorKey while holding
      // subtype 2 gives kDoorCrowbar.
      if (object->GetDifficulty() >= 0 && m_combat.GetKnowledge().KnowsItem(object->GetId()) && handClass == 5) {
        if (handSubtype == 1) m_kind = TargetKind::kDoorKey;
        if (handSubtype == 2) m_kind = TargetKind::kDoorCrowbar;
        if (handSubtype == 3) m_kind = TargetKind::kDoorLockPick;
      }
      break;
    case Item::kKindLadder:
      m_kind = TargetKind::kLadder;
      m_valid = true;
      break;
    case Item::kKindExplosivesSpot:
      // The subtype in hand, not the request, picks the kind: a remote request with subtype 1 in
      // hand becomes timed.
      m_kind = handSubtype == 2 ? TargetKind::kPlantExplosivesRemote : TargetKind::kPlantExplosivesTimed;
      m_valid = handClass == 4 && (handSubtype == 1 || handSubtype == 2);
      break;
    default: return false;
  }
  return true;
}

int32_t CPlayerTargetContext::SettleCharacter(const CRow& row, const CPskRayHit& hit, int32_t handClass,
                                              int32_t handSubtype, bool hasAmmunition) {
  if (hit.m_shapeGroup != kGroupCharacter || hit.m_actor == nullptr) return 1;
  const auto word = static_cast<uint32_t>(hit.m_actor->m_userValue);
  const auto id = static_cast<int32_t>(word & 0x00FFFFFFu);
  Logic::KS::CPlayer* target = m_combat.GetPlayerById(id);
  if (target == nullptr || !IsShown(id)) return 1;
  const Logic::KS::CWorldCharacter& character = target->GetWorldCharacter();
  const int32_t relation = Logic::KS::GetSideRelation(m_acting.GetWorldCharacter().GetSide(), character.GetSide());
  // Refused characters are passed on: 2 for a hostile one, 1 for the others.
  if (relation < 0 || relation > 2 || !row.relations[relation]) return relation == 2 ? 2 : 1;
  m_characterId = id;
  m_bodyPart = static_cast<uint8_t>(word >> 24);
  m_valid = true;
  if (m_kind == TargetKind::kAttack && !IsAttackable(character)) {
    m_valid = false;
    return 0;
  }
  if (row.notSelf && target == &m_acting) {
    m_valid = false;
    return 0;
  }
  if (m_kind == TargetKind::kAuto) {
    if (relation == 0) {
      // A friend of side 1 is talked to, unless he needs the medical kit in
      // hand: then he is healed like any friend.
      if (character.GetSide() == 1) m_kind = TargetKind::kTalk;
      // Tested after the talk case so that healing replaces it. Subtypes above 1 are needed just
      // for bleeding; a value of 40 against a limit of 100 is enough with any subtype. A friend of
      // another side who needs nothing keeps kAuto and stays valid.
      if (handClass == 0 && ((handSubtype > 1 && character.GetBleeding() != 0) ||
                             character.GetValueRounded(0) < character.GetPoolLimit(0))) {
        m_kind = TargetKind::kHeal;
      }
    } else if (relation == 1) {
      m_kind = TargetKind::kTalk;
    } else {
      m_kind = hasAmmunition ? TargetKind::kAttack : TargetKind::kMelee;
    }
  }
  return 0;
}

bool CPlayerTargetContext::SettleVehicle(const CPskRayHit& hit, bool hasAmmunition) {
  if (hit.m_shapeGroup != kGroupVehicle || hit.m_actor == nullptr) return false;
  // Vehicles use the whole user value as id; no body part is packed into it.
  Logic::KS::CVehicle* vehicle = m_combat.GetVehicleById(hit.m_actor->m_userValue);
  if (vehicle == nullptr) return false;
  m_valid = true;
  if (m_kind == TargetKind::kAuto) m_kind = hasAmmunition ? TargetKind::kAttack : TargetKind::kMelee;
  if (m_kind == TargetKind::kMelee && !vehicle->IsMeleeTarget()) m_valid = false;
  // A vehicle that cannot be struck still decides the context, so the cursor does not fall through
  // to the ground; its id is left unset.
  if (!m_valid) return true;
  m_vehicleId = hit.m_actor->m_userValue;
  // Aims at the vehicle's own position instead of the spot the ray touched.
  m_point = vehicle->GetPosition();
  return true;
}

}  // namespace Game::KS
