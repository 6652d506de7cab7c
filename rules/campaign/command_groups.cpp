/*
 * Keeps groups of linked commands in two views that must agree: m_membership gives a character's
 * group index, and the map at that index in m_groups gives its command value. Link forms and
 * merges groups through Join and Remove, which change both views and the waiting mark together.
 * Update drops members whose command no longer stands, then releases each group whose members are
 * all ready. Emptied groups keep their place, because the stored indices point into the vector.
 */
#include "rules/campaign/command_groups.h"

#include <algorithm>

#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/player_control.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

void CCommandGroups::Register(CPlayerControl* control) {
  if (control == nullptr) return;
  const int32_t key = control->GetBody().GetWorldCharacter().GetId();
  m_controls[key] = control;
  m_membership[key] = -1;
}

CPlayerControl* CCommandGroups::GetControl(int32_t key) const {
  auto it = m_controls.find(key);
  return it == m_controls.end() ? nullptr : it->second;
}

int32_t CCommandGroups::GetGroupIndex(int32_t key) const {
  auto it = m_membership.find(key);
  return it == m_membership.end() ? -1 : it->second;
}

int32_t CCommandGroups::Find(int32_t key) const {
  const int32_t group = GetGroupIndex(key);
  if (group < 0 || static_cast<size_t>(group) >= m_groups.size()) return -1;
  auto it = m_groups[static_cast<size_t>(group)].find(key);
  return it == m_groups[static_cast<size_t>(group)].end() ? -1 : it->second;
}

// Does not take the key out of an earlier group; Link calls Remove first where that is needed.
void CCommandGroups::Join(int32_t group, int32_t key, int32_t value) {
  if (group < 0 || static_cast<size_t>(group) >= m_groups.size()) return;
  if (CPlayerControl* control = GetControl(key)) control->SetCommandWaiting(value, true);
  m_groups[static_cast<size_t>(group)][key] = value;
  m_membership[key] = group;
}

void CCommandGroups::Remove(int32_t key) {
  const int32_t group = GetGroupIndex(key);
  if (group < 0 || static_cast<size_t>(group) >= m_groups.size()) return;
  auto& members = m_groups[static_cast<size_t>(group)];
  auto it = members.find(key);
  if (it != members.end()) {
    if (CPlayerControl* control = GetControl(key)) control->SetCommandWaiting(it->second, false);
    members.erase(it);
  }
  m_membership[key] = -1;
  // A lone member is removed by a nested call: from a group of 5 and 8, removing 5 also removes 8,
  // and the recursion ends at an empty group.
  if (members.size() == 1) Remove(members.begin()->first);
}

// A link to the same command extends the group a character is in; a link to a different command
// makes it leave that group first.
void CCommandGroups::Link(int32_t keyA, int32_t valueA, int32_t keyB, int32_t valueB) {
  if (keyA == keyB) return;
  const int32_t groupA = GetGroupIndex(keyA);
  if (groupA >= 0) {
    if (Find(keyA) == valueA) {
      const int32_t groupB = GetGroupIndex(keyB);
      if (groupB >= 0 && groupB != groupA) {
        if (Find(keyB) == valueB) {
          // B's whole group moves over with B.
          const std::map<int32_t, int32_t> others = m_groups[static_cast<size_t>(groupB)];
          // Runs over a copy, because Remove erases from the live group and may dissolve it.
          for (const auto& [key, value] : others) {
            if (key == keyB) continue;
            Remove(key);
            Join(groupA, key, value);
          }
        }
        Remove(keyB);
      } else if (groupB == groupA) {
        // B rejoins below with its new value; if A and B were alone, this also removes A and a new
        // group is made.
        Remove(keyB);
      }
      // A may have left with a group of one that B's removal dissolved.
      if (GetGroupIndex(keyA) == groupA) {
        Join(groupA, keyB, valueB);
        return;
      }
    } else {
      Remove(keyA);
    }
  }
  const int32_t groupB = GetGroupIndex(keyB);
  if (groupB >= 0) {
    if (Find(keyB) == valueB) {
      Join(groupB, keyA, valueA);
      return;
    }
    Remove(keyB);
  }
  auto empty = std::find_if(m_groups.begin(), m_groups.end(), [](const auto& group) { return group.empty(); });
  // Taken before emplace_back invalidates the iterator; with no empty group it equals the old
  // size, the new group's index.
  size_t place = static_cast<size_t>(empty - m_groups.begin());
  if (empty == m_groups.end()) m_groups.emplace_back();
  Join(static_cast<int32_t>(place), keyA, valueA);
  Join(static_cast<int32_t>(place), keyB, valueB);
}

bool CCommandGroups::KeepsCommand(int32_t key, int32_t value) const {
  const CPlayerControl* control = GetControl(key);
  if (control == nullptr || !control->HasCommand(value) || !control->IsActive()) return false;
  const uint32_t flags = control->GetBody().GetWorldCharacter().GetFlags();
  return (flags & (CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead)) == 0;
}

void CCommandGroups::Update() {
  // The copy may still name a member that a nested removal has taken out; Remove then does
  // nothing.
  for (const auto& group : std::vector<std::map<int32_t, int32_t>>(m_groups)) {
    for (const auto& [key, value] : group) {
      if (!KeepsCommand(key, value)) Remove(key);
    }
  }
  for (auto& group : m_groups) {
    if (group.size() == 1) {
      Remove(group.begin()->first);
      continue;
    }
    if (group.empty()) continue;
    const bool ready = std::all_of(group.begin(), group.end(), [this](const auto& member) {
      const CPlayerControl* control = GetControl(member.first);
      return control != nullptr && control->IsCommandReady(member.second);
    });
    if (!ready) continue;
    // Cleared by hand, since Remove would erase from the map being walked.
    for (const auto& [key, value] : group) {
      if (CPlayerControl* control = GetControl(key)) control->SetCommandWaiting(value, false);
      m_membership[key] = -1;
    }
    group.clear();
  }
}

}  // namespace Logic::KS
