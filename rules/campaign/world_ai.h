#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"
#include "rules/campaign/file_object.h"

class CBaseRandom;

namespace Logic::KS {

class CWorldLocations;
class CWorldMap;
class CWorldObject;
class CWorldObjectLocation;
class CWorldObjectNPCSquad;

// What the strategic AI takes from the troop manager.
class CWorldAITroops {
 public:
  virtual ~CWorldAITroops() = default;
  // A computer squad that is not in use.
  virtual CWorldObjectNPCSquad& GetFreeNPCSquad() = 0;
  // A character definition name of the side and level, or empty.
  virtual std::string RandomDefinitionName(int32_t side, int32_t level) = 0;
  // The player's mercenaries on the world map.
  virtual std::vector<const CWorldObject*> GetMercenaries() const = 0;
};

// The enemy's strategy on the campaign map: a pool of recruits that age a
// day at a time, garrisons topped up, and an attack from the enemy base
// whenever six more veterans have formed. Saved as the record `wdai`,
// version 1: the pool, front to back.
class CWorldAI : public CFileObject {
 public:
  static constexpr int32_t kEnemySide = 2;
  static constexpr int32_t kPlayerSide = 0;
  static constexpr uint32_t kVeteranDays = 14;

  // All three are the world's and outlive the AI.
  CWorldAI(CBaseRandom& random, CWorldMap& map, CWorldAITroops& troops);

  const CMatVector2& GetHome() const { return m_home; }
  const std::deque<uint32_t>& GetPool() const { return m_pool; }

  void DailyUpdate();
  void LaunchAttack();
  static CWorldObjectLocation* ChooseAttackTarget(const CMatVector2& origin, const CWorldLocations& locations,
                                                  const std::vector<const CWorldObject*>& mercenaries);
  uint32_t CountLongEntries() const;
  // The soldier level of a recruit's days of experience.
  static int32_t LevelOfDays(uint32_t days);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  CMatVector2 m_home;
  CBaseRandom& m_random;
  CWorldMap& m_map;
  CWorldAITroops& m_troops;
  std::deque<uint32_t> m_pool;
};

}  // namespace Logic::KS
