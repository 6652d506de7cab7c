#include "tools/fight/fight_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/logic/object.h"
#include "rules/ai/brain_info.h"
#include "rules/ai/level_setup.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/shot_hits.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/target_selector.h"

namespace Kit::Fight {

using namespace Logic::KS;

namespace {

constexpr float kEyeHeight = 16.0f;
constexpr float kChestHeight = 11.0f;
// Where the attackers of the player's group are sent, and how far the
// random points of a group lie from its building's front.
constexpr float kRandomSpread = 20.0f;
constexpr float kFrontDistance = 20.0f;

bool IsLiving(const CPlayer& player) {
  return player.IsActive() &&
         (player.GetWorldCharacter().GetFlags() & (CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned)) == 0;
}

}  // namespace

CMatVector3 EyePoint(const CTacticalCharacter& character) {
  return character.GetPosition() + CMatVector3(0.0f, kEyeHeight, 0.0f);
}

CMatVector3 ChestPoint(const CPlayer& character) {
  return character.GetPosition() + CMatVector3(0.0f, kChestHeight, 0.0f);
}

CFightRays::CFightRays(const NavMeshSource& source) {
  for (const NavSolid& solid : source.solids) {
    CMatVector3 low(std::numeric_limits<float>::max(), solid.y0, std::numeric_limits<float>::max());
    CMatVector3 high(-std::numeric_limits<float>::max(), solid.y1, -std::numeric_limits<float>::max());
    for (const auto& corner : solid.corners) {
      low.x = std::min(low.x, corner[0]);
      low.z = std::min(low.z, corner[1]);
      high.x = std::max(high.x, corner[0]);
      high.z = std::max(high.z, corner[1]);
    }
    AddBox(low, high, kGroupBuilding);
  }
  for (const NavFloorRect& floor : source.floors) {
    AddBox(CMatVector3(std::min(floor.x0, floor.x1), floor.y - 1.0f, std::min(floor.z0, floor.z1)),
           CMatVector3(std::max(floor.x0, floor.x1), floor.y, std::max(floor.z0, floor.z1)), kGroupTerrain);
  }
  m_staticCount = GetShapes().size();
}

void CFightRays::RefreshBodies(const CCombat& combat) {
  std::vector<CShape>& shapes = GetShapes();
  shapes.resize(m_staticCount);
  for (const auto& [id, player] : combat.GetPlayers()) {
    const auto* character = dynamic_cast<const CTacticalPlayer*>(player.get());
    if (character == nullptr || !player->IsActive()) continue;
    const CPlayerPose pose = character->MakePose();
    for (int32_t zone = 0; zone < 4; ++zone) {
      CShape& sphere = AddSphere(pose.GetHitZonePoint(zone), kZoneRadius, kGroupCharacter);
      sphere.ownerWord = (static_cast<uint32_t>(id) & 0x00FFFFFFu) | (static_cast<uint32_t>(zone) << 24);
    }
  }
}

bool CFightRays::IsLineClear(const CMatVector3& from, const CMatVector3& to) {
  const CMatVector3 line = to - from;
  const float length = line.Length();
  if (!(length > 0.0f)) return true;
  CCombatRayHit hit;
  return !Raycast(hit, from, line * (1.0f / length), 1u << kGroupBuilding, length, true);
}

const CAIKnownPlayer* CFightSight::GetBestByRecency() const {
  const CAIKnownPlayer* best = nullptr;
  for (const CAIKnownPlayer& record : m_known) {
    if ((record.StateFlags & CAIKnownPlayer::kFlagDead) != 0) continue;
    if (best == nullptr || record.Age < best->Age) best = &record;
  }
  return best;
}

void CFightSight::Update(float dt, CCombat& combat) {
  for (CAIKnownPlayer& record : m_known) {
    record.Age += dt;
    const CPlayer* other = combat.GetPlayerById(record.Id);
    record.StateFlags = other != nullptr ? other->GetWorldCharacter().GetFlags() : CAIKnownPlayer::kFlagDead;
  }
}

void CFightSight::Absorb(CCombat& combat) {
  const int32_t side = m_self.GetWorldCharacter().GetSide();
  const CMatVector3 eye = EyePoint(m_self);
  for (const auto& [id, player] : combat.GetPlayers()) {
    if (player.get() == &m_self || !IsLiving(*player)) continue;
    if (GetSideRelation(side, player->GetWorldCharacter().GetSide()) != 2) continue;
    const CMatVector3 chest = ChestPoint(*player);
    if ((chest - eye).Length() > kSightRange || !m_rays.IsLineClear(eye, chest)) continue;
    Record(*player, 100.0f);
  }
}

void CFightSight::NoticeCharacter(int32_t characterId, CCombat& combat) {
  const CPlayer* other = combat.GetPlayerById(characterId);
  if (other != nullptr) Record(*other, 100.0f);
}

void CFightSight::Record(const CPlayer& other, float visibility) {
  const int32_t id = other.GetWorldCharacter().GetId();
  auto found = std::find_if(m_known.begin(), m_known.end(), [id](const CAIKnownPlayer& r) { return r.Id == id; });
  if (found == m_known.end()) {
    m_known.emplace_back();
    found = m_known.end() - 1;
  }
  found->Id = id;
  found->Side = other.GetWorldCharacter().GetSide();
  found->StateFlags = other.GetWorldCharacter().GetFlags();
  found->Age = 0.0f;
  found->Visibility = visibility;
  found->AlertState = other.GetAlertState();
  found->ObserverId = m_self.GetWorldCharacter().GetId();
  found->Position = other.GetPosition();
}

CFightServices::CFightServices(CFightRays& rays, CCombatRayCaster& caster, CGrid* grid, CBaseRandom& random,
                               const Logic::CObject& building, const CMatVector3& playerEntry)
    : m_rays(rays),
      m_caster(caster),
      m_grid(grid),
      m_random(random),
      m_buildingObject(building),
      m_building(CMatVector3(GetObjectCentre(building).x, 0.0f, GetObjectCentre(building).z)),
      m_playerEntry(playerEntry) {}

void CFightServices::AddPost(const CMatVector3& position, float heading) { m_posts.push_back({position, heading, -1}); }

std::unique_ptr<CAIKnowledgeView> CFightServices::CreateKnowledge(CTacticalCharacter& character, CCombat&) {
  return std::make_unique<CFightSight>(character, m_rays);
}

CAITargetChoice CFightServices::ChooseBestTarget(CTacticalCharacter& character, CAIKnowledgeView& knowledge,
                                                 const CPlayerPose&, float, bool indirect) {
  CAITargetChoice choice;
  if (m_combat == nullptr) return choice;
  std::vector<CKnownTarget> targets;
  std::vector<const CAIKnownPlayer*> sources;
  for (int32_t i = 0; i < knowledge.GetKnownPlayerCount(); ++i) {
    const CAIKnownPlayer& record = knowledge.GetKnownPlayer(i);
    const auto* target = dynamic_cast<const CTacticalPlayer*>(m_combat->GetPlayerById(record.Id));
    if (target == nullptr || record.Age > CTargetSelector::kMaxAge) continue;
    CKnownTarget known;
    known.pose = target->MakePose();
    known.age = record.Age;
    known.flags = record.StateFlags;
    known.side = record.Side;
    known.proximityScore = 1.0f;
    targets.push_back(known);
    sources.push_back(&record);
  }
  if (targets.empty()) return choice;
  CTargetSelector selector(character);
  const CTargetEvaluation evaluation = selector.ChooseBestTarget(m_caster, targets, *m_combat, indirect);
  if (evaluation.record == nullptr || evaluation.score < 0.0f) return choice;
  const size_t index = static_cast<size_t>(evaluation.record - targets.data());
  choice.Record = sources[index];
  choice.PoseId = sources[index]->Id;
  choice.HitValue = evaluation.fireable ? std::max(evaluation.score, 0.01f) : -1.0f;
  choice.Indirect = !evaluation.fireable;
  for (int32_t zone = 0; zone < 3; ++zone) choice.Zones[zone] = evaluation.zoneVisible[static_cast<size_t>(zone)];
  choice.TargetValue = CTargetSelector::GetTargetValue(evaluation);
  choice.IndirectPoint = evaluation.record->pose.GetBodyPoint(1, true);
  return choice;
}

float CFightServices::TestLineOfSight(CTacticalCharacter& viewer, int32_t targetId) {
  const CPlayer* target = m_combat != nullptr ? m_combat->GetPlayerById(targetId) : nullptr;
  if (target == nullptr) return 0.0f;
  return m_rays.IsLineClear(EyePoint(viewer), ChestPoint(*target)) ? 1.0f : 0.0f;
}

bool CFightServices::IsInside(const CMatVector3& ground) const {
  // The box starts at the floor: a point just above the ground is inside.
  return m_buildingObject.Contains(ground + CMatVector3(0.0f, 1.0f, 0.0f));
}

int32_t CFightServices::BuildingSide() const {
  // The building is the enemy's while one of its side stands inside or on
  // a post; the player's side takes it by being the only one inside.
  if (m_combat == nullptr) return kEnemySide;
  bool enemyInside = false;
  bool playerInside = false;
  for (const auto& [id, player] : m_combat->GetPlayers()) {
    if (!IsLiving(*player) || !IsInside(player->GetPosition())) {
      continue;
    }
    if (player->GetWorldCharacter().GetSide() == 0) playerInside = true;
    if (player->GetWorldCharacter().GetSide() == kEnemySide) enemyInside = true;
  }
  return playerInside && !enemyInside ? 0 : kEnemySide;
}

bool CFightServices::GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) {
  hostilePresent = false;
  if (&building == &m_playerEntry) {
    side = 0;
    return true;
  }
  if (&building != &m_building) return false;
  side = BuildingSide();
  if (m_combat == nullptr) return true;
  for (const auto& [id, player] : m_combat->GetPlayers()) {
    if (IsLiving(*player) && GetSideRelation(side, player->GetWorldCharacter().GetSide()) == 2 &&
        IsInside(player->GetPosition())) {
      hostilePresent = true;
    }
  }
  return true;
}

const CBuildingTarget* CFightServices::NearestHostileBuilding(int32_t groupId, const CMatVector3&, int32_t side) {
  if (groupId == kPlayerGroup) return GetSideRelation(0, side) == 2 ? &m_playerEntry : nullptr;
  if (groupId == kEnemyGroup) return GetSideRelation(BuildingSide(), side) == 2 ? &m_building : nullptr;
  return nullptr;
}

bool CFightServices::AssignPost(int32_t characterId, const CNPCGroupOrders&, CBrainAssignment& post) {
  for (CPost& candidate : m_posts) {
    if (candidate.holder != -1) continue;
    candidate.holder = characterId;
    post.Slot = 0;
    post.Building = &m_building;
    post.GuardPosition = candidate.position;
    post.GuardHeading = candidate.heading;
    return true;
  }
  return false;
}

void CFightServices::ReleasePost(const CBrainAssignment&, int32_t characterId) {
  for (CPost& post : m_posts) {
    if (post.holder == characterId) post.holder = -1;
  }
}

bool CFightServices::RandomPositionNear(int32_t groupId, CMatVector3& position, float& heading) {
  const CBuildingTarget* around = groupId == kEnemyGroup ? &m_building : groupId == kPlayerGroup ? &m_playerEntry
                                                                                                 : nullptr;
  if (around == nullptr) return false;
  const float dx = (m_random.NextFloat() * 2.0f - 1.0f) * kRandomSpread;
  const float dz = (m_random.NextFloat() * 2.0f - 1.0f) * kRandomSpread;
  const float front = groupId == kEnemyGroup ? m_buildingObject.extents.z + kFrontDistance : 0.0f;
  position = around->GetPosition() + CMatVector3(dx, 0.0f, front + dz);
  heading = m_random.NextFloat() * 6.2831853f;
  return true;
}

int32_t CFightServices::GetGroupSide(int32_t groupId) {
  if (groupId == kEnemyGroup) return kEnemySide;
  if (groupId == kPlayerGroup) return 0;
  return 6;
}

}  // namespace Kit::Fight
