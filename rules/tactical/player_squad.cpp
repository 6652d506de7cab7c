/*
 * Keeps characters in numbered squads and walks groups of them to a set of target points. Squads
 * hold membership and selection; a group lives for one shared walk, and the manager owns both.
 * Each manager update runs the groups, which match members to slots, queue the walks and return
 * false when finished, whereupon the group is erased. A control's group id links it to its group
 * and must agree with the member list. Squads and groups hold plain pointers to controls, so
 * ForgetControl has to run before a control is destroyed.
 */
#include "rules/tactical/player_squad.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "code_shared/base/random.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

float Distance(const CMatVector3& a, const CMatVector3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Compared from the largest element down, the first difference decides.
bool IsSmallerFromTop(const std::vector<float>& candidate, const std::vector<float>& best) {
  for (size_t i = candidate.size(); i-- > 0;) {
    if (candidate[i] != best[i]) return candidate[i] < best[i];
  }
  return false;
}

}  // namespace

// A full squad refuses and leaves the control's squad index as it was. Duplicates are not checked,
// so adding a control twice lists it twice.
bool CPlayerSquad::AddMember(CPlayerControlQueue* control) {
  if (GetMemberCount() >= kMaxMembers) return false;
  m_members.push_back(control);
  control->SetSquadIndex(m_index);
  return true;
}

CPlayerControlQueue* CPlayerSquad::GetMember(int32_t n) const {
  if (n < 0 || n >= GetMemberCount()) return nullptr;
  return m_members[static_cast<size_t>(n)];
}

bool CPlayerSquad::IsMember(const CPlayerControlQueue* control) const {
  return std::find(m_members.begin(), m_members.end(), control) != m_members.end();
}

void CPlayerSquad::RemoveMember(CPlayerControlQueue* control) {
  std::erase(m_members, control);
  m_selection.Remove(control);
}

bool CPlayerSquad::ContainsCharacterOf(const CPlayer& character) const {
  const int32_t id = character.GetWorldCharacter().GetId();
  return std::any_of(m_members.begin(), m_members.end(), [id](const CPlayerControlQueue* member) {
    return member->GetPlayer().GetWorldCharacter().GetId() == id;
  });
}

void CPlayerSquad::ToggleSelected(CPlayerControlQueue* control) { m_selection.Toggle(control); }
void CPlayerSquad::AddToSelection(CPlayerControlQueue* control) { m_selection.Add(control, false); }

CPlayerControlGroup::CPlayerControlGroup(const std::vector<CPlayerControlQueue*>& controls,
                                         const std::vector<CMatVector3>& slots, int32_t id)
    : m_id(id), m_members(controls), m_slots(slots) {}

CPlayerControlGroup::~CPlayerControlGroup() {
  // Writes through the member pointers, so the controls must still exist when a group is erased or
  // the manager cleared.
  for (CPlayerControlQueue* member : m_members) member->SetGroupId(-1);
}

void CPlayerControlGroup::RemoveMember(CPlayerControlQueue* control) {
  auto found = std::find(m_members.begin(), m_members.end(), control);
  if (found == m_members.end()) return;
  const CMatVector3& goal = control->GetCurrentCommand().GetPointParam(0);
  // Frees the slot the leaver is walking to, found by exact comparison with its current command.
  // If that command aims elsewhere, no slot is removed and the group keeps a spare one.
  auto slot = std::find_if(m_slots.begin(), m_slots.end(), [&goal](const CMatVector3& point) {
    return point.x == goal.x && point.y == goal.y && point.z == goal.z;
  });
  if (slot != m_slots.end()) m_slots.erase(slot);
  m_members.erase(found);
  control->SetGroupId(-1);
}

// Tries every pairing of members with the first n slots and keeps the one whose longest walk is
// shortest, with ties settled by the next longest. Members at x = 0 and 10 with slots at 12 and 2
// cost 12 and 8 as they stand, but 2 and 2 swapped, so the slots are swapped and the result is
// true. The work grows as n factorial: 6 members mean 720 pairings, 8 mean 40320.
bool CPlayerControlGroup::AssignSlots() {
  const size_t n = m_members.size();
  // A group that lost slots to departed members walks with what is left.
  if (n == 0 || m_slots.size() < n) return false;
  std::vector<std::vector<float>> distance(n, std::vector<float>(n));
  float largest = 0.0f;
  for (size_t m = 0; m < n; ++m) {
    const CMatVector3 from = m_members[m]->GetPlayer().GetPosition();
    for (size_t s = 0; s < n; ++s) {
      distance[m][s] = Distance(from, m_slots[s]);
      largest = std::max(largest, distance[m][s]);
    }
  }
  std::vector<float> bestCost(n, largest + 1.0f);
  std::vector<size_t> permutation(n);
  // Ascending order is needed for next_permutation to reach all pairings. It also puts the present
  // order first, so a tie keeps it and walks are not reissued for nothing.
  std::iota(permutation.begin(), permutation.end(), size_t{0});
  std::vector<size_t> best = permutation;
  std::vector<float> cost(n);
  do {
    for (size_t m = 0; m < n; ++m) cost[m] = distance[m][permutation[m]];
    std::sort(cost.begin(), cost.end());
    if (IsSmallerFromTop(cost, bestCost)) {
      bestCost = cost;
      best = permutation;
    }
  } while (std::next_permutation(permutation.begin(), permutation.end()));

  bool changed = false;
  // Starts as a full copy so that slots beyond the first n survive the swap.
  std::vector<CMatVector3> reordered(m_slots);
  for (size_t i = 0; i < n; ++i) {
    reordered[i] = m_slots[best[i]];
    changed = changed || best[i] != i;
  }
  m_slots.swap(reordered);
  return changed;
}

bool CPlayerControlGroup::Update(float /*dt*/, CBaseRandom& random) {
  for (CPlayerControlQueue* member : m_members) {
    if (!member->CanAct()) member->SetGroupId(-1);
  }
  // Drops members that cannot act and those whose id now names another group; otherwise the
  // destructor would later reset an id that is no longer this group's.
  std::erase_if(m_members, [this](const CPlayerControlQueue* member) { return member->GetGroupId() != m_id; });
  if (m_members.empty()) return false;
  // A new group skips this test, as its walks have not been queued yet.
  if (!m_isNew && std::none_of(m_members.begin(), m_members.end(),
                               [](const CPlayerControlQueue* member) { return member->GetPlayer().IsActionBusy(); })) {
    return false;
  }
  const bool changed = AssignSlots();
  if (changed || m_isNew) {
    // With fewer slots than members, those past the last slot get no walk.
    for (size_t i = 0; i < m_members.size() && i < m_slots.size(); ++i) {
      CPlayerControlQueue* member = m_members[i];
      if (m_isNew) {
        // Small random delays so the characters do not start in lockstep.
        member->QueueWait(static_cast<float>(random.Next() % 100u) * 0.01f * 0.5f);
        // Append mode places the walk behind the wait; in replace mode it would throw the wait
        // away. The wait runs from 0 to 0.495 s: a remainder of 60 gives 0.3 s.
        member->SetAppendMode(true);
      }
      member->QueueGoto(m_slots[i], 0, 1.5f);
      if (m_isNew) member->SetAppendMode(false);
      member->SetGroupId(m_id);
    }
    m_isNew = false;
  }
  return true;
}

CPlayerSquadManager::~CPlayerSquadManager() = default;

CPlayerSquad* CPlayerSquadManager::GetSquad(int32_t index) const {
  auto found = m_squads.find(index);
  return found != m_squads.end() ? found->second.get() : nullptr;
}

CPlayerSquad& CPlayerSquadManager::GetOrCreateSquad(int32_t index) {
  std::unique_ptr<CPlayerSquad>& squad = m_squads[index];
  if (!squad) squad = std::make_unique<CPlayerSquad>(index);
  return *squad;
}

CPlayerSquad* CPlayerSquadManager::GetSquadByOrder(int32_t n) const {
  // Counts existing squads and not their indexes: with squads 0 and 3, position 1 is squad 3.
  if (n < 0 || n >= GetSquadCount()) return nullptr;
  return std::next(m_squads.begin(), n)->second.get();
}

int32_t CPlayerSquadManager::GetSquadOrder(const CPlayerSquad* squad) const {
  int32_t order = 0;
  for (const auto& [index, entry] : m_squads) {
    if (entry.get() == squad) return order;
    ++order;
  }
  return -1;
}

CPlayerSquad* CPlayerSquadManager::FindSquadOfPlayer(const CPlayer& character) const {
  for (const auto& [index, squad] : m_squads) {
    if (squad->ContainsCharacterOf(character)) return squad.get();
  }
  return nullptr;
}

void CPlayerSquadManager::Clear() {
  m_squads.clear();
  m_groups.clear();
  m_nextGroupId = 0;
}

void CPlayerSquadManager::FormSquads(const std::vector<CPlayerControlQueue*>& localControls) {
  for (CPlayerControlQueue* control : localControls) {
    if (control->GetSquadIndex() != -1) GetOrCreateSquad(control->GetSquadIndex()).AddMember(control);
  }
}

// Run this after FormSquads. It numbers new squads from one past the highest index, and AddMember
// stores that index in the control, so a later FormSquads would add the same controls again.
void CPlayerSquadManager::AssignUnsquadedControls(const std::vector<CPlayerControlQueue*>& localControls) {
  int32_t index = m_squads.empty() ? 0 : m_squads.rbegin()->first + 1;
  for (CPlayerControlQueue* control : localControls) {
    if (control->GetSquadIndex() != -1) continue;
    CPlayerSquad* squad = &GetOrCreateSquad(index);
    // Moves on once six are in: eight controls and no squads yet give six in squad 0 and two in
    // squad 1.
    if (squad->GetMemberCount() > 5) squad = &GetOrCreateSquad(++index);
    squad->AddMember(control);
  }
}

void CPlayerSquadManager::Update(float dt) {
  for (auto it = m_groups.begin(); it != m_groups.end();) {
    if (it->second->Update(dt, m_random)) {
      ++it;
    } else {
      it = m_groups.erase(it);
    }
  }
  for (const auto& [index, squad] : m_squads) squad->PruneSelection();
}

void CPlayerSquadManager::CreateGroup(const std::vector<CPlayerControlQueue*>& controls,
                                      const std::vector<CMatVector3>& slots) {
  const int32_t id = m_nextGroupId;
  m_groups[id] = std::make_unique<CPlayerControlGroup>(controls, slots, id);
  for (CPlayerControlQueue* control : controls) {
    // Must come before SetGroupId, because the old id is what finds the group to leave; with the
    // new id already set, the control would be taken out of the group just made. An old group left
    // empty is erased by the next Update.
    RemoveFromGroup(control);
    control->SetGroupId(id);
  }
  ++m_nextGroupId;
}

void CPlayerSquadManager::RemoveFromGroup(CPlayerControlQueue* control) {
  if (control->GetGroupId() == -1) return;
  auto found = m_groups.find(control->GetGroupId());
  if (found != m_groups.end()) found->second->RemoveMember(control);
}

void CPlayerSquadManager::ForgetControl(CPlayerControlQueue* control) {
  RemoveFromGroup(control);
  for (const auto& [index, squad] : m_squads) squad->RemoveMember(control);
}

CPlayerControlGroup* CPlayerSquadManager::GetGroup(int32_t id) const {
  auto found = m_groups.find(id);
  return found != m_groups.end() ? found->second.get() : nullptr;
}

}  // namespace Logic::KS
