/*
 * Owns the command queues of the local characters, asks the army, if there is one, for the others,
 * and drives both from Update. Squads and command groups refer to the same controls without owning
 * them, so they have to let go of a control when it is taken out. Update first drops controls
 * marked for removal, then applies a change of plan mode, and only outside plan mode runs groups,
 * local controls, squads and army, in that order.
 */
#include "rules/tactical/player_control_manager.h"

#include <algorithm>

#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

int32_t CharacterIdOf(const CPlayerControlQueue& control) { return control.GetPlayer().GetWorldCharacter().GetId(); }

}  // namespace

CPlayerControlManager::CPlayerControlManager(CBaseRandom& random, std::unique_ptr<CTacticalArmy> army)
    : m_squadManager(std::make_unique<CPlayerSquadManager>(random)), m_army(std::move(army)) {}

CPlayerControlManager::~CPlayerControlManager() {
  DeleteLocalControls();
  if (m_army) m_army->Reset();
}

void CPlayerControlManager::SetNavMesh(CNavMesh* mesh) {
  m_squadManager->SetNavMesh(mesh);
  if (m_army) m_army->SetNavMesh(mesh);
}

// The control keeps pointers to both arguments, so character and combat must outlive it. Squads
// and command groups are not told here; RebuildSquads and TransferToLocal do that. Ids are not
// checked: with two controls for one id, FindLocalControl returns the one added first.
CPlayerControlLocal& CPlayerControlManager::AddLocalControl(CTacticalPlayer& character, CCombat& combat,
                                                            int32_t squadIndex) {
  m_localControls.push_back(std::make_unique<CPlayerControlLocal>(&character, &combat));
  m_localControls.back()->SetSquadIndex(squadIndex);
  return *m_localControls.back();
}

CPlayerControlLocal* CPlayerControlManager::FindLocalControl(int32_t id) const {
  for (const auto& control : m_localControls) {
    if (CharacterIdOf(*control) == id) return control.get();
  }
  return nullptr;
}

CPlayerControlQueue* CPlayerControlManager::GetControl(int32_t id) const {
  if (CPlayerControlLocal* local = FindLocalControl(id)) return local;
  return m_army ? m_army->GetControl(id) : nullptr;
}

std::unique_ptr<CPlayerControlLocal> CPlayerControlManager::RemoveLocalControl(int32_t id) {
  auto found = std::find_if(m_localControls.begin(), m_localControls.end(),
                            [id](const auto& control) { return CharacterIdOf(*control) == id; });
  if (found == m_localControls.end()) return nullptr;
  // Moved out before the erase, which would otherwise destroy the control.
  std::unique_ptr<CPlayerControlLocal> control = std::move(*found);
  m_localControls.erase(found);
  return control;
}

void CPlayerControlManager::RemoveControl(int32_t id) {
  // Keeps the control alive until the method ends, so ForgetControl still gets a valid pointer.
  std::unique_ptr<CPlayerControlQueue> removed = RemoveLocalControl(id);
  if (!removed && m_army) removed = m_army->RemoveControl(id);
  if (!removed) return;
  // Squads, control groups and linked commands hold the control by pointer.
  m_squadManager->ForgetControl(removed.get());
  m_commandGroups.Remove(id);
}

void CPlayerControlManager::DeleteLocalControls() {
  // Squads go first, while the controls they point to still exist.
  m_squadManager->Clear();
  m_localControls.clear();
}

void CPlayerControlManager::ClearControls() {
  DeleteLocalControls();
  if (m_army) m_army->Reset();
}

std::vector<CPlayerControlQueue*> CPlayerControlManager::GetLocalControls() const {
  std::vector<CPlayerControlQueue*> locals;
  for (const auto& control : m_localControls) locals.push_back(control.get());
  return locals;
}

void CPlayerControlManager::RebuildSquads() {
  const std::vector<CPlayerControlQueue*> locals = GetLocalControls();
  m_squadManager->FormSquads(locals);
  m_squadManager->AssignUnsquadedControls(locals);
  for (CPlayerControlQueue* control : locals) m_commandGroups.Register(control);
}

// The old control is deleted with its queue, so orders still waiting there are lost.
void CPlayerControlManager::TransferToLocal(CTacticalPlayer& character, CCombat& combat, int32_t squadIndex) {
  character.TryInterruptAction(0);
  RemoveControl(character.GetWorldCharacter().GetId());
  CPlayerControlLocal& control = AddLocalControl(character, combat, squadIndex);
  // Linked commands must reach the new control, not the one just deleted.
  m_commandGroups.Register(&control);
  // Only -1 asks the squad manager to choose; another index without a squad behind it adds the
  // control to none.
  if (squadIndex == -1) {
    m_squadManager->AssignUnsquadedControls({&control});
  } else if (CPlayerSquad* squad = m_squadManager->GetSquad(squadIndex)) {
    squad->AddMember(&control);
  }
}

void CPlayerControlManager::CollectControls(std::vector<CPlayerControlQueue*>& out) const {
  out = GetLocalControls();
  if (m_army) m_army->CollectControls(out);
}

void CPlayerControlManager::Update(bool planMode, float dt, CCombat& combat) {
  // Loops over a separate list because RemoveControl changes the owners' lists.
  std::vector<CPlayerControlQueue*> controls;
  CollectControls(controls);
  for (CPlayerControlQueue* control : controls) {
    if (!control->IsPendingRemoval()) continue;
    // Both values are read before RemoveControl deletes the control. RemovePlayer comes last
    // because the loop below still hands out the leaving pointer.
    const int32_t id = CharacterIdOf(*control);
    const CPlayer* leaving = &control->GetPlayer();
    RemoveControl(id);
    // Actions of the leaving character may hold others in place.
    for (const auto& [otherId, other] : combat.GetPlayers()) {
      if (auto* character = dynamic_cast<CTacticalCharacter*>(other.get())) character->RemoveHoldersOf(leaving);
    }
    combat.RemovePlayer(id);
  }

  // Append mode is set only when plan mode changes, so a mode set on a control in between is kept.
  if (planMode && m_planMode == 0) {
    m_planMode = 1;
    for (const auto& control : m_localControls) control->SetAppendMode(true);
  } else if (!planMode && m_planMode == 1) {
    m_planMode = 0;
    for (const auto& control : m_localControls) control->SetAppendMode(false);
  }
  // While the player plans, orders only pile up: nothing runs.
  if (planMode) return;
  m_commandGroups.Update();
  // A control's Update must not add or remove local controls, as that would invalidate this loop.
  for (const auto& control : m_localControls) {
    if (control->GetPlayer().IsActive()) control->Update(dt, combat);
  }
  m_squadManager->Update(dt);
  if (m_army) m_army->Update(dt, combat);
}

}  // namespace Logic::KS
