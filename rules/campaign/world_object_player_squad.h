#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/campaign/world_object_squad.h"

namespace Logic::KS {

class CWorldObjectPlayer;

// A squad of the player (type 2): up to six mercenaries that travel
// together, whose relations warm while they share the squad. Its record is
// the squad's; the troop manager stores the members.
class CWorldObjectPlayerSquad : public CWorldObjectSquad {
 public:
  static constexpr int32_t kMaxMembers = 6;
  static constexpr int32_t kEventRouteDone = 52;

  CWorldObjectPlayerSquad(int32_t id, CWorldEventLog* eventLog, CWorldMap& map);

  const std::vector<CWorldObjectPlayer*>& GetMembers() const { return m_members; }
  int32_t GetMemberCount() const override { return static_cast<int32_t>(m_members.size()); }
  int32_t GetAverageCamouflage(int32_t index) const override;
  bool IsUpdated() const { return m_updated != 0; }

  // The mercenaries are the troop manager's and outlive their membership.
  bool AddMember(CWorldObjectPlayer& mercenary);
  bool RemoveMember(CWorldObjectPlayer& mercenary);
  void MergeFrom(CWorldObjectPlayerSquad& other);
  bool HasMemberNamed(const std::string& name) const;
  void UpdateSpeedAndSight();
  void Update(float seconds) override;

 private:
  std::vector<CWorldObjectPlayer*> m_members;
  uint8_t m_updated = 1;
  int32_t m_previousState = kStateIdle;
};

}  // namespace Logic::KS
