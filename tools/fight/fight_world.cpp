#include "tools/fight/fight_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/ai/brain_info.h"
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

}  // namespace Kit::Fight
