#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseMemoryStreamIn;
class CBaseProgress;
class CBaseStreamIn;

namespace Logic {
class CLevel;
}  // namespace Logic

namespace PatchGround {
class CMain;
class CWorld;
}  // namespace PatchGround

namespace Visual {
class CLevel;
class CStaticEntity;
}  // namespace Visual

namespace Game {

class CEntityDescriptionTable;
class CEntityManager;
class CMoveEffectManager;
class CMoveEffectTable;
class CStaticEntity;
class CWaterEffectTable;
class CWaterManager;

namespace Ground {
class CManager;
class IManager;
namespace DynamicDecal {
class CTemplates;
}  // namespace DynamicDecal
}  // namespace Ground

// The campaign's rule tables a level is built with.
struct CLevelRules {
  const CEntityDescriptionTable* descriptions = nullptr;
  const CWaterEffectTable* water = nullptr;
  const CMoveEffectTable* moves = nullptr;
  const Ground::DynamicDecal::CTemplates* decals = nullptr;
};

// The game part of one loaded level: its static entities with their saved
// states, and the ground, water and move-effect managers.
//
// Level file ("levels\" + name), little-endian: a version byte (0, 1, 2 or
// more), the visual sections, the static-entity records (a count, then 64
// bytes each, 65 from version 2), the entity-state block (its size, then a
// 16-bit length and the state bytes per created entity) and, from version
// 1, the logic sections.
class CLevel {
 public:
  static constexpr uint32_t kRecordBytes = 64;
  // A record asks for day (bit 0) or night (bit 1).
  static constexpr uint32_t kPresentByDay = 1;

  explicit CLevel(const CLevelRules& rules);
  ~CLevel();
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // Reads the level file from the stream into the visual and logic levels
  // given (the logic level may be null, the terrain too: its world, made
  // while the visual part is read, carries the ground marks). False, with
  // the damaged part named in GetError, when any part cannot be read.
  bool Load(CBaseStreamIn& stream, Visual::CLevel& visual, Logic::CLevel* logic, PatchGround::CMain* terrainMain,
            const CMatVector3& lightMapPoint, float lightMapRange, bool night, CBaseProgress& progress);
  // Gives each created entity its saved state, then removes the entities
  // absent at this time of day. False when a state is damaged.
  bool ApplyEntityStates();
  CStaticEntity* FindStaticEntity(uint32_t entityId) const;
  void Update(float scaledStep);

  const std::string& GetError() const { return m_error; }
  uint8_t GetVersion() const { return m_version; }
  CEntityManager* GetEntityManager() const { return m_entities.get(); }
  Ground::CManager* GetGroundManager() const;
  CWaterManager* GetWaterManager() const { return m_water.get(); }
  CMoveEffectManager* GetMoveEffectManager() const { return m_moves.get(); }
  size_t GetAbsentCount() const { return m_absent.size(); }
  size_t GetPendingStateCount() const { return m_stateEntities.size(); }

 private:
  bool Fail(const std::string& part, const std::string& what);
  bool ReadEntities(CBaseStreamIn& stream, bool night);
  bool ReadStates(CBaseStreamIn& stream);

  CLevelRules m_rules;
  std::unique_ptr<CEntityManager> m_entities;
  std::unique_ptr<Ground::IManager> m_ground;
  std::unique_ptr<CWaterManager> m_water;
  std::unique_ptr<CMoveEffectManager> m_moves;
  std::vector<Visual::CStaticEntity*> m_stateEntities;
  std::vector<CStaticEntity*> m_absent;
  std::unique_ptr<CBaseMemoryStreamIn> m_states;
  uint8_t m_version = 0;
  std::string m_error;
};

}  // namespace Game
