#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/game/effect_slots.h"
#include "engine/game/world_view.h"

class CBaseStreamIn;
struct CMatBoundingBox;
struct CMatTransform;
struct CMatVector3;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
class CWaterScene;
}  // namespace Visual

namespace Game {

// When a water effect may play: half-open ranges of speed, angle, size and
// immersion, and the cooldown in seconds and in units moved.
class CWaterEffectCondition {
 public:
  CWaterEffectCondition();
  bool Matches(float speed, float angle, float radius, float belowSurface) const;

  std::string name;
  float minSpeed, maxSpeed, minAngle, maxAngle, minXZRadius, maxXZRadius, minBelowSurface, maxBelowSurface;
  float cooldownTime = 0.2f;
  float cooldownDistance = 0.0f;
};

// What plays: one effect template, kept loaded by an instance of it.
class CWaterEffectAction {
 public:
  ~CWaterEffectAction();
  // A new, placed effect of the template (the caller starts and owns it);
  // null without a template.
  Visual::CEffect* Play(const CMatTransform& transform) const;

  std::string name;
  uint32_t effectId = 0;
  Visual::CEffectTemplate* effectTemplate = nullptr;
  Visual::CEffect* keptInstance = nullptr;
};

struct CWaterEffectTrigger {
  const CWaterEffectCondition* condition = nullptr;
  const CWaterEffectAction* action = nullptr;
  uint32_t serial = 0;
};

// The campaign's water-effect rules: conditions, actions and, per water
// material, the triggers that pair them.
class CWaterEffectTable {
 public:
  // Material indices above this are not water materials of any level.
  static constexpr uint32_t kMaxMaterialIndex = 0xFFFF;

  explicit CWaterEffectTable(Visual::CTemplateManager* templates) : m_templates(templates) {}
  ~CWaterEffectTable();
  CWaterEffectTable(const CWaterEffectTable&) = delete;
  CWaterEffectTable& operator=(const CWaterEffectTable&) = delete;

  bool Load(CBaseStreamIn& stream);
  void LoadText(const std::string& text);
  // The triggers of the water material; an empty list beyond the table.
  const std::vector<CWaterEffectTrigger>& GetTriggers(uint32_t materialIndex) const;
  const CWaterEffectCondition* FindCondition(const std::string& name) const;
  const CWaterEffectAction* FindAction(const std::string& name) const;
  uint32_t GetTriggerCount() const { return m_counter; }

 private:
  Visual::CTemplateManager* m_templates;
  std::map<std::string, CWaterEffectCondition*> m_conditions;
  std::map<std::string, CWaterEffectAction*> m_actions;
  // Definitions a later one of the same name replaced stay alive for the
  // triggers that name them.
  std::vector<std::unique_ptr<CWaterEffectCondition>> m_ownedConditions;
  std::vector<std::unique_ptr<CWaterEffectAction>> m_ownedActions;
  std::vector<std::vector<CWaterEffectTrigger>> m_lists;
  std::vector<CWaterEffectTrigger> m_empty;
  uint32_t m_counter = 0;
};

// The effects that play where moving objects meet a level's water.
class CWaterManager : public CWorldViewItem {
 public:
  CWaterManager(Visual::CWaterScene* water, const CWaterEffectTable* table) : m_water(water), m_table(table) {}
  ~CWaterManager() override = default;
  CWaterManager(const CWaterManager&) = delete;
  CWaterManager& operator=(const CWaterManager&) = delete;

  // One moving object over the water: every trigger of the water's material
  // whose cooldown has run out and whose condition matches plays.
  void Evaluate(uint32_t objectKey, const CMatBoundingBox& box, const CMatTransform& transform,
                const CMatVector3& displacement, float speed, float angle);
  void Update(float timeStep);
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;
  void AddEffect(Visual::CEffect* effect) { m_effects.Add(effect); }

  size_t GetRunningCount() const { return m_effects.GetRunningCount(); }
  size_t GetSlotCount() const { return m_effects.GetSlotCount(); }

 private:
  Visual::CWaterScene* m_water;
  const CWaterEffectTable* m_table;
  std::map<std::pair<uint32_t, uint32_t>, std::pair<float, float>> m_cooldowns;
  CEffectSlots m_effects;
};

}  // namespace Game
