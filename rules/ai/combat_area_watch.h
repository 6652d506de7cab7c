#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/campaign/combat_interfaces.h"

namespace Logic {
class CObject;
}

namespace Logic::KS {

// An area of the level and the combat item made from its first linked
// object (-1 none).
struct CAreaWatchEntry {
  const Logic::CObject* Area = nullptr;
  int32_t LinkedItemId = -1;
};

// Which of the level's areas are occupied: by one of the player's
// characters or their allies, or by an enemy the player's side sees
// clearly. The game layer shows the entities named after occupied areas.
class CCombatAreaWatch : public CAreaWatch {
 public:
  static constexpr float kClearVisibility = 99.9f;
  static constexpr float kRecentSeconds = 3.0f;

  // The area object must outlive the watch.
  void AddArea(const Logic::CObject* area, int32_t linkedItemId);
  void RefreshOccupiedAreas(CCombat& combat);
  bool IsAreaOccupied(const CAreaWatchEntry& entry, CCombat& combat);

  // CAreaWatch: once a frame.
  void Update(CCombat& combat) override { RefreshOccupiedAreas(combat); }
  const std::vector<std::string>& GetAreaNames() const override { return m_occupiedAreaNames; }
  size_t GetAreaCount() const override { return m_entries.size(); }

  const std::vector<CAreaWatchEntry>& GetEntries() const { return m_entries; }

 private:
  std::vector<CAreaWatchEntry> m_entries;
  std::vector<std::string> m_occupiedAreaNames;
  std::vector<CPlayer*> m_scratch;
};

}  // namespace Logic::KS
