#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/game/world_view.h"
#include "presentation/player_footsteps.h"

struct CMatTransform;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game {
class CMoveEffectManager;
class CMoveEffectTable;
class CWaterManager;
}  // namespace Game

namespace Game::KS {

// Pools of ready-made one-shot combat effects (impacts, smoke, emissions,
// explosions, tank fire), 57 kinds, played on request and reused once they
// end.
// Also the way the characters' steps reach the level's water and move
// effects: splashes, footprints and dust by the ground's material.
class CDynamics : public CWorldViewItem, public CPlayerStepEffects {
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
  // The campaign's move-effect rules, which name the steps' move types.
  void SetMoveTypes(const CMoveEffectTable* table) { m_moveTypes = table; }
  // Plays one effect of the kind at the transform, after the delay.
  void Spawn(int32_t kind, const CMatTransform& transform, float delay);
  void Update(float timeStep);
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;

  // CPlayerStepEffects
  int32_t TakeWaterKey() override { return m_nextWaterKey++; }
  int32_t TakeFootKey() override { return m_nextFootKey++; }
  int32_t FindMoveType(const std::string& name) override;
  void EvaluateWater(int32_t key, const CMatBoundingBox& bounds, const CMatTransform& transform,
                     const CMatVector3& displacement, float speed, float angle) override;
  void EvaluateFoot(int32_t moveType, int32_t footKey, int32_t foot, const CMatTransform& contact,
                    const CMatBoundingBox& bounds, const CMatTransform& transform, const CMatVector3& displacement,
                    float speed, bool seeThrough) override;

  int32_t GetActiveCount() const { return m_activeCount; }
  const std::vector<Entry>& GetPool() const { return m_pool; }
  const std::vector<uint32_t>& GetFreeList(int32_t kind) const { return m_free[static_cast<size_t>(kind)]; }
  Visual::CEffectTemplate* GetTemplate(int32_t kind) const { return m_templates[static_cast<size_t>(kind)]; }

 private:
  Visual::CEffect* MakeEffect(int32_t kind) const;

  std::array<Visual::CEffectTemplate*, kKindCount> m_templates{};
  CWaterManager* m_water = nullptr;
  CMoveEffectManager* m_moves = nullptr;
  const CMoveEffectTable* m_moveTypes = nullptr;
  int32_t m_nextWaterKey = 0;
  int32_t m_nextFootKey = 0;
  std::vector<Entry> m_pool;
  std::array<std::vector<uint32_t>, kKindCount> m_free;
  int32_t m_activeCount = 0;
};

}  // namespace Game::KS
