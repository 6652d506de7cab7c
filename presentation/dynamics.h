#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/game/world_view.h"

struct CMatTransform;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game {
class CMoveEffectManager;
class CWaterManager;
}  // namespace Game

namespace Game::KS {

// Pools of ready-made one-shot combat effects (impacts, smoke, emissions,
// explosions, tank fire), 57 kinds, played on request and reused once they
// end.
class CDynamics : public CWorldViewItem {
 public:
  static constexpr int32_t kKindCount = 57;
  static constexpr uint32_t kNodeFlag = 256;

  struct KindRow {
    uint32_t templateId;
    uint32_t poolSize;
  };
  static const std::array<KindRow, kKindCount> kKinds;

  struct Entry {
    int32_t kind = 0;
    bool active = false;
    float delay = -1.0f;
    Visual::CEffect* effect = nullptr;
  };

  // Makes every kind's pool; a kind whose template the manager lacks gets
  // none and plays nothing.
  explicit CDynamics(const Visual::CTemplateManager& templates);
  ~CDynamics() override;
  CDynamics(const CDynamics&) = delete;
  CDynamics& operator=(const CDynamics&) = delete;

  void SetLevel(CWaterManager* water, CMoveEffectManager* moves);
  // Plays one effect of the kind at the transform, after the delay.
  void Spawn(int32_t kind, const CMatTransform& transform, float delay);
  void Update(float timeStep);
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;

  int32_t GetActiveCount() const { return m_activeCount; }
  const std::vector<Entry>& GetPool() const { return m_pool; }
  const std::vector<uint32_t>& GetFreeList(int32_t kind) const { return m_free[static_cast<size_t>(kind)]; }
  Visual::CEffectTemplate* GetTemplate(int32_t kind) const { return m_templates[static_cast<size_t>(kind)]; }

 private:
  Visual::CEffect* MakeEffect(int32_t kind) const;

  std::array<Visual::CEffectTemplate*, kKindCount> m_templates{};
  CWaterManager* m_water = nullptr;
  CMoveEffectManager* m_moves = nullptr;
  std::vector<Entry> m_pool;
  std::array<std::vector<uint32_t>, kKindCount> m_free;
  int32_t m_activeCount = 0;
};

}  // namespace Game::KS
