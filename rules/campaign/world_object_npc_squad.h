#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_squad.h"

namespace Logic::KS {

// The level of a troop member by character name: the world character's
// when one of that name is active, else the character definition's. The
// world answers it.
class CTroopLevels {
 public:
  virtual ~CTroopLevels() = default;
  virtual int32_t GetTroopLevel(const std::string& name) const = 0;
};

class CWorldTroopManager;

// A computer squad (type 3): its members are character names. Attached to
// a location it is that location's garrison, bounded by its defender slots.
class CWorldObjectNPCSquad : public CWorldObjectSquad, public CLocationGarrison {
 public:
  static constexpr float kStartSight = 80.0f;

  CWorldObjectNPCSquad(int32_t id, CWorldEventLog* eventLog, CWorldMap& map);

  const std::vector<std::string>& GetMembers() const { return m_members; }
  int32_t GetMemberCount() const override { return static_cast<int32_t>(m_members.size()); }
  bool IsGarrison() const override;

  // False when a full garrison refuses the name.
  bool AddMember(const std::string& name) override;
  bool RemoveMember(const std::string& name);
  void MergeFrom(CWorldObjectNPCSquad& other);
  // The trained list, as the troop manager built it.
  void ReplaceMembers(std::vector<std::string> members) { m_members = std::move(members); }
  // Who trains the squad while it is a garrison; not owned.
  void SetTrainer(CWorldTroopManager* trainer) { m_trainer = trainer; }
  void Disband();

  CWorldObject& GetWorldObject() override { return *this; }
  void RemoveFirstMembers(size_t count) override;
  // The garrison's daily training by its troop manager; a squad without
  // one is not trained.
  void RunGarrisonStep(CWorld* world) override;

 private:
  // The location under the squad when this squad is its garrison.
  CWorldObjectLocation* FindGuardedLocation() const;

  std::vector<std::string> m_members;
  CWorldTroopManager* m_trainer = nullptr;
};

}  // namespace Logic::KS
