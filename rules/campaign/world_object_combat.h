#pragma once

#include <cstdint>
#include <vector>

#include "rules/campaign/world_object.h"

class CBaseRandom;

namespace Logic::KS {

class CTroopLevels;
class CWorldMap;
class CWorldObjectSquad;

// A fight on the strategic map (type 4) between the squads that opened it
// and the others. Fights without a player squad are decided here by
// attrition; the others are played as a level and resolved when it ends.
class CWorldObjectCombat : public CWorldObject {
 public:
  // Out of this many, a strike kills when the draw is below the level
  // difference plus five.
  static constexpr uint32_t kStrikeDraw = 600;
  static constexpr int32_t kStrikeBase = 5;

  // The random generator, event log and map are the world's.
  CWorldObjectCombat(int32_t id, CBaseRandom& random, CWorldEventLog* eventLog, CWorldMap& map);

  const std::vector<CWorldObjectSquad*>& GetAttackers() const { return m_attackers; }
  const std::vector<CWorldObjectSquad*>& GetDefenders() const { return m_defenders; }
  bool IsPresent() const override { return !m_attackers.empty() || !m_defenders.empty(); }

  void JoinAttackers(CWorldObjectSquad& squad);
  void JoinDefenders(CWorldObjectSquad& squad);
  bool Contains(const CWorldObjectSquad& squad) const;
  bool IsComputerOnly() const;
  void UpdateAttrition(const CTroopLevels& levels);
  void Resolve(CGameTime time);

 private:
  void Join(std::vector<CWorldObjectSquad*>& side, CWorldObjectSquad& squad);
  void Strike(const std::vector<CWorldObjectSquad*>& striking, const std::vector<CWorldObjectSquad*>& struck,
              const CTroopLevels& levels);
  void RemoveEmptySquads();

  CBaseRandom& m_random;
  CWorldMap& m_map;
  std::vector<CWorldObjectSquad*> m_attackers;
  std::vector<CWorldObjectSquad*> m_defenders;
};

}  // namespace Logic::KS
