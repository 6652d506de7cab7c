#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rules/campaign/command_groups.h"

class CBaseRandom;
class CNavMesh;

namespace Logic::KS {

class CCombat;
class CPlayerControlLocal;
class CPlayerControlQueue;
class CPlayerSquadManager;
class CTacticalPlayer;

// The AI side's controls as the control manager sees them; the AI army
// implements it.
class CTacticalArmy {
 public:
  virtual ~CTacticalArmy() = default;
  virtual void SetNavMesh(CNavMesh* mesh) = 0;
  virtual CPlayerControlQueue* GetControl(int32_t characterId) const = 0;
  // Takes the control out and hands it to the caller; null when none.
  virtual std::unique_ptr<CPlayerControlQueue> RemoveControl(int32_t characterId) = 0;
  virtual void CollectControls(std::vector<CPlayerControlQueue*>& out) const = 0;
  virtual void Reset() = 0;
  virtual void Update(float dt, CCombat& combat) = 0;
};

// Holds the command queue of every character in a tactical level: local
// controls for the player's side, the army's for the others, the squads and
// the plan-mode switch. Main thread only.
class CPlayerControlManager {
 public:
  // The army may be null while a level has no AI side.
  CPlayerControlManager(CBaseRandom& random, std::unique_ptr<CTacticalArmy> army);
  ~CPlayerControlManager();
  CPlayerControlManager(const CPlayerControlManager&) = delete;
  CPlayerControlManager& operator=(const CPlayerControlManager&) = delete;

  void SetNavMesh(CNavMesh* mesh);
  CPlayerControlLocal& AddLocalControl(CTacticalPlayer& character, CCombat& combat, int32_t squadIndex);
  CPlayerControlLocal* FindLocalControl(int32_t id) const;
  CPlayerControlQueue* GetControl(int32_t id) const;
  // Takes the control out of the list without deleting it.
  std::unique_ptr<CPlayerControlLocal> RemoveLocalControl(int32_t id);
  // Takes the control out of its owner and deletes it.
  void RemoveControl(int32_t id);
  void DeleteLocalControls();
  void ClearControls();
  void RebuildSquads();
  // Moves a character to the player's side at run time.
  void TransferToLocal(CTacticalPlayer& character, CCombat& combat, int32_t squadIndex);
  void CollectControls(std::vector<CPlayerControlQueue*>& out) const;
  void Update(bool planMode, float dt, CCombat& combat);

  CPlayerSquadManager& GetSquadManager() const { return *m_squadManager; }
  CCommandGroups& GetCommandGroups() { return m_commandGroups; }
  bool IsPlanMode() const { return m_planMode != 0; }
  std::vector<CPlayerControlQueue*> GetLocalControls() const;

 private:
  std::vector<std::unique_ptr<CPlayerControlLocal>> m_localControls;
  std::unique_ptr<CPlayerSquadManager> m_squadManager;
  CCommandGroups m_commandGroups;
  int32_t m_planMode = 0;
  std::unique_ptr<CTacticalArmy> m_army;
};

}  // namespace Logic::KS
