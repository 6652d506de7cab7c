#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/player_control_list.h"

class CBaseRandom;
class CNavMesh;

namespace Logic::KS {

class CPlayer;
class CPlayerControl;
class CPlayerControlQueue;

// Up to six of the player's characters with their own selection. Controls
// are not owned.
class CPlayerSquad {
 public:
  static constexpr int32_t kMaxMembers = 6;

  explicit CPlayerSquad(int32_t index) : m_index(index) {}

  int32_t GetIndex() const { return m_index; }
  // False when the squad is full.
  bool AddMember(CPlayerControlQueue* control);
  CPlayerControlQueue* GetMember(int32_t n) const;
  int32_t GetMemberCount() const { return static_cast<int32_t>(m_members.size()); }
  bool IsMember(const CPlayerControlQueue* control) const;
  // Takes the control out of the members and the selection.
  void RemoveMember(CPlayerControlQueue* control);
  bool ContainsCharacterOf(const CPlayer& character) const;
  void ToggleSelected(CPlayerControlQueue* control);
  void AddToSelection(CPlayerControlQueue* control);
  // Drops the selected controls of dead or downed characters.
  void PruneSelection() { m_selection.RemoveDisabled(); }
  const CPlayerControlList& GetSelection() const { return m_selection; }
  CPlayerControlList& GetSelection() { return m_selection; }

 private:
  int32_t m_index;
  std::vector<CPlayerControlQueue*> m_members;
  CPlayerControlList m_selection;
};

// Characters sent somewhere together: one destination slot per member,
// re-assigned so that the longest walk is as short as possible.
class CPlayerControlGroup {
 public:
  CPlayerControlGroup(const std::vector<CPlayerControlQueue*>& controls, const std::vector<CMatVector3>& slots,
                      int32_t id);
  // Remaining members leave the group.
  ~CPlayerControlGroup();
  CPlayerControlGroup(const CPlayerControlGroup&) = delete;
  CPlayerControlGroup& operator=(const CPlayerControlGroup&) = delete;

  int32_t GetId() const { return m_id; }
  bool IsNew() const { return m_isNew; }
  const std::vector<CPlayerControlQueue*>& GetMembers() const { return m_members; }
  const std::vector<CMatVector3>& GetSlots() const { return m_slots; }
  // Also gives up the slot the member walks to.
  void RemoveMember(CPlayerControlQueue* control);
  // False once the group has nothing left to do; `random` spreads the
  // members' first steps.
  bool Update(float dt, CBaseRandom& random);
  // Reorders the slots so the sorted walk lengths are least from the longest
  // down; true when the order changed.
  bool AssignSlots();

 private:
  bool m_isNew = true;
  int32_t m_id;
  std::vector<CPlayerControlQueue*> m_members;
  std::vector<CMatVector3> m_slots;
};

// The local side's squads and control groups.
class CPlayerSquadManager {
 public:
  explicit CPlayerSquadManager(CBaseRandom& random) : m_random(random) {}
  virtual ~CPlayerSquadManager();
  CPlayerSquadManager(const CPlayerSquadManager&) = delete;
  CPlayerSquadManager& operator=(const CPlayerSquadManager&) = delete;

  void SetNavMesh(CNavMesh* mesh) { m_navMesh = mesh; }
  CNavMesh* GetNavMesh() const { return m_navMesh; }
  int32_t GetSquadCount() const { return static_cast<int32_t>(m_squads.size()); }
  CPlayerSquad* GetSquad(int32_t index) const;
  CPlayerSquad& GetOrCreateSquad(int32_t index);
  CPlayerSquad* GetSquadByOrder(int32_t n) const;
  int32_t GetSquadOrder(const CPlayerSquad* squad) const;
  CPlayerSquad* FindSquadOfPlayer(const CPlayer& character) const;
  void Clear();
  void FormSquads(const std::vector<CPlayerControlQueue*>& localControls);
  // Controls without a squad fill new squads of six after the existing ones.
  void AssignUnsquadedControls(const std::vector<CPlayerControlQueue*>& localControls);
  void Update(float dt);
  void LeaveGroup(CPlayerControlQueue* control) { RemoveFromGroup(control); }
  // A control about to be deleted leaves its group and every squad.
  void ForgetControl(CPlayerControlQueue* control);
  void CreateGroup(const std::vector<CPlayerControlQueue*>& controls, const std::vector<CMatVector3>& slots);
  void RemoveFromGroup(CPlayerControlQueue* control);
  CPlayerControlGroup* GetGroup(int32_t id) const;
  // One destination per control around the target: a pattern on open
  // ground, a line along the wall of a building, or a fallback grid. Only
  // the count and the first control's character matter. False when the
  // target cannot be reached or no set was found.
  bool ComputeFormation(std::vector<CPlayerControl*> controls, const CMatVector3& target, std::vector<CMatVector3>& out,
                        bool alternativeFilter);
  // The same destinations for the able controls of the selection, handed to
  // a new control group.
  bool CreateFormationGroup(const CPlayerControlList& selection, const CMatVector3& target, bool alternativeFilter);
  int32_t GetNextGroupId() const { return m_nextGroupId; }

 private:
  CBaseRandom& m_random;
  CNavMesh* m_navMesh = nullptr;
  std::map<int32_t, std::unique_ptr<CPlayerSquad>> m_squads;
  int32_t m_nextGroupId = 0;
  std::map<int32_t, std::unique_ptr<CPlayerControlGroup>> m_groups;
};

}  // namespace Logic::KS
