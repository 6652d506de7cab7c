/*
 * Answers a behaviour's questions about the surroundings of its character: who is near, what
 * blocks a line, how long a path is and how much cover a grid point gives. Answers are worked out
 * on each call from the combat, the ray caster, the path search or the knowledge, so a costly one
 * is worth keeping by the caller. Where the means are absent the answer is the unfavourable one:
 * blocked, no sight or unreachable.
 */
#include <algorithm>
#include <cmath>

#include "code_shared/navigation/path.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/grid.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

constexpr uint32_t kAllCells = 0xFFFFFFFFu;
constexpr int32_t kThrowRangeAttribute = 6;

// Null covers both a combat without services and services without a ray caster, so callers need a
// single check.
CCombatRayCaster* RaysOf(const CCombat& combat) {
  const CCombatServices* services = GetCombatServices(&combat);
  return services != nullptr ? services->rays : nullptr;
}

float Protection(const CGridPoint& point, int32_t stance, const CMatVector3& from) {
  // Must come before GetSectors, so that a stance outside the range never reaches it; such a
  // stance simply gives no protection.
  if (stance < 0 || stance >= CGridPoint::kStanceCount) return 0.0f;
  return CoverProtection(point.GetSectors(stance), point.GetPosition(), from);
}

}  // namespace

void CPlayerControlAI::QueryCharacters(const CMatVector3& centre, float radius, int32_t side, int32_t relation,
                                       uint32_t excludedFlags, std::vector<CAINearbyCharacter>& out) {
  std::vector<CPlayer*> found;
  GetCombat().QueryPlayersInRadius(centre, radius, found, kAllCells, CSideFilter{side, relation}, excludedFlags);
  for (CPlayer* player : found) {
    // Measures again from the centre to the player's position, so the radius holds exactly for
    // what is passed on: with a radius of 30 a player at 30 stays and one at 30.5 is dropped.
    if ((player->GetPosition() - centre).Length() > radius) continue;
    const CWorldCharacter& character = player->GetWorldCharacter();
    out.push_back(CAINearbyCharacter{character.GetId(), player->GetPosition(), character.GetFlags(),
                                     character.GetHealth(), character.GetPoolMaximum(0)});
  }
}

uint32_t CPlayerControlAI::GetOwnStateFlags() { return m_character->GetWorldCharacter().GetFlags(); }

float CPlayerControlAI::GetThrowRange() {
  return m_character->GetWorldCharacter().GetDerivedAttribute(kThrowRangeAttribute, nullptr);
}

bool CPlayerControlAI::IsSegmentBlocked(int32_t kind, const CMatVector3& from, const CMatVector3& to) {
  CCombatRayCaster* rays = RaysOf(GetCombat());
  // Without a physics world nothing can be seen through or thrown past.
  if (rays == nullptr) return true;
  return rays->CastCombatSegment(kind, GetCharacterId(), CCombatRayCaster::kOwnerKindCharacter, from, to);
}

float CPlayerControlAI::LineOfSightTo(int32_t kind, const CPlayerPose& target) {
  CCombatRayCaster* rays = RaysOf(GetCombat());
  if (rays == nullptr) return 0.0f;
  // Only the fraction is used, not the test's own result; starting at 0 means no sight if the test
  // leaves it unset.
  float fraction = 0.0f;
  rays->TestPoseLineOfSight(kind, m_character->MakePose(), target, fraction);
  return fraction;
}

void CPlayerControlAI::PostEvent(int32_t kind, float delay) {
  m_character->GetWorldCharacter().GetEventQueue().Post(kind, -1, delay);
}

float CPlayerControlAI::GetPathLengthTo(const CMatVector3& point) {
  CNavPath path(m_character->GetPosition(), point);
  // A failed search must not give 0, which would read as already being there.
  return m_character->FindPath(path) ? path.GetLength() : kUnreachable;
}

bool CPlayerControlAI::IsMagazineBelow(float fraction) {
  return m_character->GetWorldCharacter().GetInventory().IsMagazineBelow(fraction);
}

std::vector<CMatVector3> CPlayerControlAI::GetAreaRoute(const CDefenceArea& area) { return area.points; }

int32_t CPlayerControlAI::GetNpcKind() { return m_character->GetWorldCharacter().GetDefinition().npcType; }

int32_t CPlayerControlAI::GetBodySize() {
  // The body kind of the character's definition: 2 is a child's.
  return m_character->GetWorldCharacter().GetDefinition().gender;
}

// Averages the protection against the known characters, weighted by recency score. Scores 3 and 1
// with protections 1.0 and 0.2 give (3.0 + 0.2) / 4 = 0.8, so the fresher contact counts for more.
float CPlayerControlAI::GetCoverValue(const CGridPoint& point, int32_t stance) {
  // Each known character weighs its recency score; the records that are no
  // target (friends, the fallen: score -1) weigh nothing rather than less
  // than nothing.
  const CAIKnowledgeView& knowledge = GetKnowledge();
  float total = 0.0f;
  float weights = 0.0f;
  for (int32_t i = 0; i < knowledge.GetKnownPlayerCount(); ++i) {
    const CAIKnownPlayer& record = knowledge.GetKnownPlayer(i);
    // Written as a negated comparison, this also drops a score that is not a number, which would
    // otherwise spoil both sums.
    if (!(record.RecencyScore > 0.0f)) continue;
    total += record.RecencyScore * Protection(point, stance, record.Position);
    weights += record.RecencyScore;
  }
  // With nobody to weigh the sum of weights is 0, and the test avoids dividing by it.
  return weights > 0.0f ? total / weights : 0.0f;
}

float CPlayerControlAI::GetProtectionFrom(const CGridPoint& point, int32_t stance, const CMatVector3& from) {
  return Protection(point, stance, from);
}

}  // namespace Logic::KS
