#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/game/effect_slots.h"
#include "engine/game/world_view.h"

class CBaseStreamIn;
struct CMatBoundingBox;
struct CMatMatrix33;
struct CMatTransform;
struct CMatVector3;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
class CWaterScene;
}  // namespace Visual

namespace Game {

namespace Ground {
class CManager;
namespace DynamicDecal {
class CTemplate;
class CTemplates;
}  // namespace DynamicDecal
}  // namespace Ground

class CMoveEffectCondition {
 public:
  static constexpr int32_t kAnyMaterial = -1;

  CMoveEffectCondition();
  bool Matches(float speed, float distance, float belowWater) const;
  bool MatchesWithMaterial(float speed, float distance, float belowWater, int32_t material) const;

  std::string name;
  float minSpeed, maxSpeed, minDistanceToGround, maxDistanceToGround, minRatioBelowWater, maxRatioBelowWater;
  float cooldownTime = 0.2f;
  float cooldownDistance = 0.0f;
  bool latch = false;
  int32_t materialId = kAnyMaterial;
};

class CMoveEffectAction {
 public:
  ~CMoveEffectAction();
  // A new effect placed at the transform (through `effect`, null without an
  // effect template), and the decal laid through the ground decals.
  void Execute(const CMatTransform& transform, float heading, Visual::CEffect*& effect, Ground::CManager* decals) const;

  std::string name;
  uint32_t effectId = 0;
  Visual::CEffectTemplate* effectTemplate = nullptr;
  Visual::CEffect* keptInstance = nullptr;
  const Ground::DynamicDecal::CTemplate* decalTemplate = nullptr;
  float offsetX = 0.0f;
  float offsetZ = 0.0f;
  float delay = 0.0f;
};

struct CMoveEffectTrigger {
  const CMoveEffectCondition* condition = nullptr;
  const CMoveEffectAction* action = nullptr;
  uint32_t serial = 0;
  uint32_t contactIndex = 0;
};

// The campaign's move-effect rules: per move type, the triggers that pair a
// contact point's condition with an action.
class CMoveEffectTable {
 public:
  CMoveEffectTable(Visual::CTemplateManager* templates, const Ground::DynamicDecal::CTemplates* decals)
      : m_templates(templates), m_decals(decals) {}
  ~CMoveEffectTable();
  CMoveEffectTable(const CMoveEffectTable&) = delete;
  CMoveEffectTable& operator=(const CMoveEffectTable&) = delete;

  bool Load(CBaseStreamIn& stream);
  void LoadText(const std::string& text);
  // The list index of the move type; -1 for a name the text does not define.
  int32_t FindMoveType(const std::string& name) const;
  const std::vector<CMoveEffectTrigger>& GetTriggers(int32_t index) const;
  const CMoveEffectCondition* FindCondition(const std::string& name) const;
  const CMoveEffectAction* FindAction(const std::string& name) const;

 private:
  Visual::CTemplateManager* m_templates;
  const Ground::DynamicDecal::CTemplates* m_decals;
  std::map<std::string, CMoveEffectCondition*> m_conditions;
  std::map<std::string, CMoveEffectAction*> m_actions;
  std::vector<std::unique_ptr<CMoveEffectCondition>> m_ownedConditions;
  std::vector<std::unique_ptr<CMoveEffectAction>> m_ownedActions;
  std::map<std::string, int32_t> m_moveTypes;
  std::vector<std::vector<CMoveEffectTrigger>> m_lists;
  std::vector<CMoveEffectTrigger> m_empty;
  uint32_t m_counter = 0;
};

// The traces that moving characters' feet leave in a level: effects and
// ground decals, by the ground a downward ray finds under each contact.
class CMoveEffectManager : public CWorldViewItem {
 public:
  CMoveEffectManager(Visual::CWaterScene* water, const CMoveEffectTable* table, Ground::CManager* decals)
      : m_water(water), m_table(table), m_decals(decals) {}
  ~CMoveEffectManager() override = default;
  CMoveEffectManager(const CMoveEffectManager&) = delete;
  CMoveEffectManager& operator=(const CMoveEffectManager&) = delete;

  void Evaluate(int32_t moveType, uint32_t contactId, uint32_t contactIndex, const CMatTransform& contact,
                const CMatBoundingBox& box, const CMatTransform& object, const CMatVector3& displacement, float speed,
                uint32_t flags);
  void Update(float timeStep);
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;
  void AddEffect(Visual::CEffect* effect) { m_effects.Add(effect); }

  size_t GetRunningCount() const { return m_effects.GetRunningCount(); }
  // Rays cast so far (one at most per evaluation).
  uint32_t GetRayCount() const { return m_rays; }

 private:
  struct Cooldown {
    float time = 0.0f;
    float distance = 0.0f;
    bool latched = false;
  };
  struct KeyHash {
    size_t operator()(uint64_t key) const {
      return static_cast<size_t>(static_cast<uint32_t>(key >> 32) * 1000000u + static_cast<uint32_t>(key));
    }
  };

  Visual::CWaterScene* m_water;
  const CMoveEffectTable* m_table;
  Ground::CManager* m_decals;
  // Keyed by serial id in the high half and contact id in the low half.
  std::unordered_map<uint64_t, Cooldown, KeyHash> m_cooldowns;
  CEffectSlots m_effects;
  uint32_t m_rays = 0;
};

// The heading of a rotation whose rows are its axes.
float HeadingFromRotation(const CMatMatrix33& rotation);

}  // namespace Game
