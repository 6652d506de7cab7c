/*
 * Keeps a computer squad's list of character names and its tie to the location it guards. The
 * squad does not store that tie: it is worked out from the squad's position and the location's
 * garrison whenever it is needed. Losing the last name disbands the squad, which first releases
 * the location and then resets the squad to an empty one that can be filled again.
 */
#include "rules/campaign/world_object_npc_squad.h"

#include <algorithm>

#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_troop_manager.h"

namespace Logic::KS {

CWorldObjectNPCSquad::CWorldObjectNPCSquad(int32_t id, CWorldEventLog* eventLog, CWorldMap& map)
    : CWorldObjectSquad(kTypeComputerSquad, id, eventLog, map) {
  SetVisibility(kStartSight);
  GetPerception()->SetSightRadius(kStartSight);
}

// Matches the garrison by type and id together. The answer depends on where the squad stands now,
// so it has to be asked before the squad is moved.
CWorldObjectLocation* CWorldObjectNPCSquad::FindGuardedLocation() const {
  CWorldObjectLocation* location = GetMap().GetLocations().GetLocationAt(GetPosition());
  if (location == nullptr || location->GetGarrison() == nullptr) return nullptr;
  const CWorldObject& garrison = location->GetGarrison()->GetWorldObject();
  return garrison.GetType() == GetType() && garrison.GetId() == GetId() ? location : nullptr;
}

bool CWorldObjectNPCSquad::IsGarrison() const { return FindGuardedLocation() != nullptr; }

bool CWorldObjectNPCSquad::AddMember(const std::string& name) {
  if (m_members.empty()) SetVisibility(1.0f);
  if (const CWorldObjectLocation* location = FindGuardedLocation()) {
    // With 5 slots the fifth name is accepted and the sixth refused; a squad that is no garrison
    // has no limit here.
    if (m_members.size() >= location->GetDefenderSlots()) return false;
  }
  m_members.push_back(name);
  return true;
}

bool CWorldObjectNPCSquad::RemoveMember(const std::string& name) {
  const auto found = std::find(m_members.begin(), m_members.end(), name);
  if (found == m_members.end()) return false;
  m_members.erase(found);
  if (m_members.empty()) Disband();
  return true;
}

void CWorldObjectNPCSquad::RemoveFirstMembers(size_t count) {
  // One erase: removing them one by one from the front costs the square of
  // the count.
  if (count == 0 || m_members.empty()) return;
  m_members.erase(m_members.begin(),
                  m_members.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_members.size())));
  if (m_members.empty()) Disband();
}

void CWorldObjectNPCSquad::MergeFrom(CWorldObjectNPCSquad& other) {
  if (&other == this) return;
  for (const std::string& name : other.m_members) AddMember(name);
  other.m_members.clear();
  // Must come before ResetEmpty, which moves the squad to the origin, where the lookup by position
  // would no longer lead to this location.
  if (CWorldObjectLocation* location = other.FindGuardedLocation()) location->SetGarrison(nullptr);
  other.ResetEmpty();
}

void CWorldObjectNPCSquad::Disband() {
  m_members.clear();
  if (CWorldObjectLocation* location = FindGuardedLocation()) location->SetGarrison(nullptr);
  ResetEmpty();
}

void CWorldObjectNPCSquad::RunGarrisonStep(CWorld* /*world*/) {
  if (m_trainer != nullptr) m_trainer->TrainGarrison(*this);
}

}  // namespace Logic::KS
