/*
 * Keeps an ordered list of borrowed control pointers for a squad or selection. Add screens a
 * control on entry, but a character may be downed or die afterwards, so the able queries test its
 * state afresh and RemoveDisabled prunes the list on request. A control must leave the list before
 * it is destroyed, since nearly every query dereferences the stored pointers.
 */
#include "rules/campaign/player_control_list.h"

#include <algorithm>

#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/player_control.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

namespace player_control_list_detail {

uint32_t FlagsOf(const CPlayerControl& control) { return control.GetBody().GetWorldCharacter().GetFlags(); }

// Stricter than the test in Add, which lets a downed character in.
bool IsAble(const CPlayerControl& control) {
  return control.GetBody().IsActive() &&
         (FlagsOf(control) & (CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead)) == 0;
}

}  // namespace player_control_list_detail

using namespace player_control_list_detail;

void CPlayerControlList::Add(CPlayerControl* control, bool atFront) {
  // The null test must come first, as the later checks dereference the control. Every refusal is
  // silent, a full list included.
  if (control == nullptr || m_controls.size() >= kMaxControls) return;
  if (!control->GetBody().IsActive() || (FlagsOf(*control) & CWorldCharacter::kFlagDead) != 0) return;
  if (std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end()) return;
  m_controls.insert(atFront ? m_controls.begin() : m_controls.end(), control);
}

// Removal needs no state check, so a dead character's control can still be toggled off; toggling
// on may be refused by Add.
void CPlayerControlList::Toggle(CPlayerControl* control) {
  auto it = std::find(m_controls.begin(), m_controls.end(), control);
  if (it != m_controls.end()) {
    m_controls.erase(it);
  } else {
    Add(control, false);
  }
}

void CPlayerControlList::Remove(CPlayerControl* control) { std::erase(m_controls, control); }

// Looks at the character flags only: a control whose body has merely become inactive stays.
void CPlayerControlList::RemoveDisabled() {
  std::erase_if(m_controls, [](const CPlayerControl* control) {
    return (FlagsOf(*control) & (CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead)) != 0;
  });
}

// May return a downed character's control; FirstAble skips those.
CPlayerControl* CPlayerControlList::Front() const { return m_controls.empty() ? nullptr : m_controls.front(); }

CPlayerControl* CPlayerControlList::FirstAble() const {
  auto it = std::find_if(m_controls.begin(), m_controls.end(), [](const CPlayerControl* c) { return IsAble(*c); });
  return it == m_controls.end() ? nullptr : *it;
}

// Appends in list order and leaves what the caller's vector already holds.
void CPlayerControlList::CollectAble(std::vector<CPlayerControl*>& out) const {
  for (CPlayerControl* control : m_controls) {
    if (IsAble(*control)) out.push_back(control);
  }
}

// Compares character ids rather than body pointers.
bool CPlayerControlList::ContainsCharacter(const CPlayer& body) const {
  return ContainsCharacterId(body.GetWorldCharacter().GetId());
}

bool CPlayerControlList::ContainsCharacterId(int32_t id) const {
  return std::any_of(m_controls.begin(), m_controls.end(), [id](const CPlayerControl* control) {
    return control->GetBody().GetWorldCharacter().GetId() == id;
  });
}

}  // namespace Logic::KS
