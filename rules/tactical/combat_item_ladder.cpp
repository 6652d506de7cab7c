/*
 * Turns a level object into a climbable ladder and keeps the list of who is on it. The constructor
 * reads the geometry and the link id once from the source object and the navigation mesh; after
 * that only the climber list changes. TryEnterLadder appends to that list, Update prunes and
 * refreshes it, and LeaveLadder takes one climber out, so list order stays entry order.
 */
#include "rules/tactical/combat_item_ladder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

CCombatItemLadder::CCombatItemLadder(CCombat& combat, const CMatVector3& position, const Logic::CObject* sourceObject)
    : CCombatItem(combat, kKindLadder, position, sourceObject, 0.0f) {
  if (sourceObject != nullptr) {
    m_baseHeight = sourceObject->position.y;
    m_height = 2.0f * sourceObject->extents.y;
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    const float q = (sourceObject->GetHeading() + std::numbers::pi_v<float> * 0.5f) / kTwoPi;
    // Turned by a quarter and wrapped into the range from -π to π: a source heading of π gives q =
    // 0.75, then 0.75 - 1 = -0.25, so -π/2.
    m_heading = (q - std::floor(q + 0.5f)) * kTwoPi;
    const std::vector<uint32_t>& keys = sourceObject->lists[Logic::CObject::kListDisabledEntities];
    if (!keys.empty()) m_linkId = static_cast<int32_t>(keys.front());
  }
  std::vector<CMatVector3> ends;
  // Level data always give both ends; without them the points stay zero.
  if (combat.GetNavMesh() != nullptr && m_linkId >= 0 &&
      combat.GetNavMesh()->GetOffMeshConnectionPoints(static_cast<uint32_t>(m_linkId), ends) && ends.size() >= 2) {
    const bool secondHigher = ends[1].y > ends[0].y;
    m_top = secondHigher ? ends[1] : ends[0];
    m_foot = secondHigher ? ends[0] : ends[1];
  }
}

CCombatItemLadder& CCombatItemLadder::CreateLadder(CCombat& combat, const CMatVector3& position,
                                                   const Logic::CObject* sourceObject) {
  return static_cast<CCombatItemLadder&>(
      combat.RegisterCombatItem(std::make_unique<CCombatItemLadder>(combat, position, sourceObject)));
}

bool CCombatItemLadder::Update(float frameTime) {
  const bool keep = CCombatItem::Update(frameTime);
  // Has to run before the loop below, which dereferences the looked-up player without a null test.
  std::erase_if(m_climbers, [this](const CClimber& climber) {
    const CPlayer* player = GetCombat().GetPlayerById(climber.playerId);
    return player == nullptr || !player->CanAct();
  });
  for (CClimber& climber : m_climbers) {
    climber.progress = GetCombat().GetPlayerById(climber.playerId)->GetPosition().y - m_baseHeight;
  }
  return keep;
}

void CCombatItemLadder::GetAccessPoints(std::vector<CMatRay>& out) const {
  out.emplace_back(m_top, m_foot);
  out.emplace_back(m_foot, m_top);
}

bool CCombatItemLadder::TryEnterLadder(int32_t playerId, bool upward) {
  CPlayer* player = GetCombat().GetPlayerById(playerId);
  if (player == nullptr) return false;
  if (!m_climbers.empty()) {
    if (upward) {
      const CClimber& first = m_climbers.front();
      if (!first.upward || !(first.progress > kClimberSpacing)) return false;
    } else {
      // With a height of 40, the last climber must be below 39 before the next one starts down. A
      // climber on the way up refuses entry here.
      const CClimber& last = m_climbers.back();
      if (last.upward || !(last.progress < m_height - kTopClearance)) return false;
    }
  }
  m_climbers.push_back(CClimber{playerId, upward ? 0.0f : m_height, upward});
  if (auto* character = dynamic_cast<CTacticalCharacter*>(player); character != nullptr && character->GetAgent()) {
    character->GetAgent()->SetOffMesh(static_cast<uint32_t>(m_linkId), true);
  }
  return true;
}

// An id that is not on the list changes nothing.
void CCombatItemLadder::LeaveLadder(int32_t playerId) {
  auto found = std::find_if(m_climbers.begin(), m_climbers.end(),
                            [playerId](const CClimber& climber) { return climber.playerId == playerId; });
  if (found != m_climbers.end()) m_climbers.erase(found);
}

}  // namespace Logic::KS
