/*
 * Runs a fight between two lists of squads from joining to outcome. Joining marks a squad as held,
 * UpdateAttrition lets computer squads kill each other's members and drops squads that are no
 * longer present, and Resolve passes the outcome to the location under the fight and releases the
 * remaining squads. The lists hold bare pointers, so a squad must stay alive until one of these
 * steps removes it.
 */
#include "rules/campaign/world_object_combat.h"

#include <algorithm>
#include <string>

#include "code_shared/base/random.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"

namespace Logic::KS {

CWorldObjectCombat::CWorldObjectCombat(int32_t id, CBaseRandom& random, CWorldEventLog* eventLog, CWorldMap& map)
    : CWorldObject(kTypeFight, id, eventLog), m_random(random), m_map(map) {}

// A squad already on either side is ignored, so it can't fight on both or be listed twice. The
// hold set here lasts until Resolve.
void CWorldObjectCombat::Join(std::vector<CWorldObjectSquad*>& side, CWorldObjectSquad& squad) {
  if (Contains(squad)) return;
  side.push_back(&squad);
  squad.SetHeld(true);
}

void CWorldObjectCombat::JoinAttackers(CWorldObjectSquad& squad) { Join(m_attackers, squad); }

void CWorldObjectCombat::JoinDefenders(CWorldObjectSquad& squad) { Join(m_defenders, squad); }

// Compares type and id, not addresses.
bool CWorldObjectCombat::Contains(const CWorldObjectSquad& squad) const {
  const auto same = [&squad](const CWorldObjectSquad* each) {
    return each->GetType() == squad.GetType() && each->GetId() == squad.GetId();
  };
  return std::any_of(m_attackers.begin(), m_attackers.end(), same) ||
         std::any_of(m_defenders.begin(), m_defenders.end(), same);
}

// Also true for a fight without squads; UpdateAttrition then finds nobody to strike.
bool CWorldObjectCombat::IsComputerOnly() const {
  const auto player = [](const CWorldObjectSquad* each) { return each->GetType() == kTypePlayerSquad; };
  return std::none_of(m_attackers.begin(), m_attackers.end(), player) &&
         std::none_of(m_defenders.begin(), m_defenders.end(), player);
}

// Each striking member picks one struck member at random and may kill it. The total is kept equal
// to the members left, so the pick stays even across squads of different size.
void CWorldObjectCombat::Strike(const std::vector<CWorldObjectSquad*>& striking,
                                const std::vector<CWorldObjectSquad*>& struck, const CTroopLevels& levels) {
  int64_t total = 0;
  for (const CWorldObjectSquad* squad : struck) total += squad->GetMemberCount();
  for (CWorldObjectSquad* attacker : striking) {
    // Only computer squads strike: their members are names.
    auto* squad = dynamic_cast<CWorldObjectNPCSquad*>(attacker);
    if (squad == nullptr) continue;
    // Members may fall while their squad strikes back in the same step, so
    // walk a copy of the names.
    const std::vector<std::string> members = squad->GetMembers();
    for (const std::string& member : members) {
      if (total <= 0) return;
      int64_t k = m_random.NextBelow(static_cast<uint32_t>(std::min<int64_t>(total, UINT32_MAX)));
      CWorldObjectNPCSquad* targetSquad = nullptr;
      std::string target;
      for (CWorldObjectSquad* each : struck) {
        const int32_t count = each->GetMemberCount();
        // Walks the squads as if their members stood in one row: with squads of 3 and 4 and k = 5,
        // the first takes off 3 and k = 2 names the third member of the second.
        if (k < count) {
          targetSquad = dynamic_cast<CWorldObjectNPCSquad*>(each);
          if (targetSquad != nullptr) target = targetSquad->GetMembers()[static_cast<size_t>(k)];
          break;
        }
        k -= count;
      }
      // A member of level 40 striking one of level 25 gets 40 - 25 + 5 = 20, so draws 0 to 19 out
      // of 600 kill. A target more than 4 levels higher gives zero or less and can't be killed.
      const int64_t threshold = static_cast<int64_t>(levels.GetTroopLevel(member)) -
                                (targetSquad != nullptr ? levels.GetTroopLevel(target) : 0) + kStrikeBase;
      const uint32_t draw = m_random.NextBelow(kStrikeDraw);
      if (targetSquad != nullptr && static_cast<int64_t>(draw) < threshold) {
        targetSquad->RemoveMember(target);
        --total;
      }
    }
  }
}

void CWorldObjectCombat::RemoveEmptySquads() {
  const auto empty = [](const CWorldObjectSquad* each) { return !each->IsPresent(); };
  m_attackers.erase(std::remove_if(m_attackers.begin(), m_attackers.end(), empty), m_attackers.end());
  m_defenders.erase(std::remove_if(m_defenders.begin(), m_defenders.end(), empty), m_defenders.end());
}

void CWorldObjectCombat::UpdateAttrition(const CTroopLevels& levels) {
  if (IsComputerOnly()) {
    // Defenders strike first, so attackers killed here no longer strike in the second call.
    Strike(m_defenders, m_attackers, levels);
    Strike(m_attackers, m_defenders, levels);
  }
  RemoveEmptySquads();
}

// Does nothing once both lists are empty, so a second call has no effect.
void CWorldObjectCombat::Resolve(CGameTime time) {
  RemoveEmptySquads();
  if (m_attackers.empty() && m_defenders.empty()) return;
  CWorldLocations& locations = m_map.GetLocations();
  CWorldObjectLocation* location = locations.GetLocationAt(GetPosition());
  // Being inside a location's area is not enough: the fight must stand exactly on the location's
  // position to count for it.
  if (location != nullptr && location->GetPosition().x == GetPosition().x &&
      location->GetPosition().y == GetPosition().y) {
    if (!m_defenders.empty()) {
      location->RecordFight(time);
    } else {
      // Attackers can't be empty here, since the early return has ruled out both lists being
      // empty. Side 2 takes the location for itself; an attacker of another side takes it for side
      // 0.
      location->ChangeOwner(m_attackers.front()->GetSide() == 2 ? 2 : 0, time, locations);
    }
  }
  for (CWorldObjectSquad* squad : m_attackers) squad->SetHeld(false);
  for (CWorldObjectSquad* squad : m_defenders) squad->SetHeld(false);
  m_attackers.clear();
  m_defenders.clear();
}

}  // namespace Logic::KS
