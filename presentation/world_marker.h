#pragma once

#include <array>
#include <cstdint>

#include "code_shared/math/transform.h"
#include "engine/game/world_view.h"

namespace Visual {
class CEffect;
class CTemplateManager;
}  // namespace Visual

namespace Game::KS {

// One looping marker effect in the world (selection rings, destinations,
// tutorial points) with its own place and an on/off flag; its owner decides
// each frame whether it reaches the world view.
class CWorldMarker : public CWorldViewItem {
 public:
  static constexpr int32_t kKindCount = 5;
  static const std::array<uint32_t, kKindCount> kTemplateIds;
  enum : int32_t { kSelection = 0, kPlannedDestination = 1, kOrderedDestination = 3, kTutorialPoint = 4 };

  // A kind outside the table, or a template the manager lacks, gives a
  // marker without an effect, which does nothing.
  CWorldMarker(const Visual::CTemplateManager& templates, int32_t kind, const CMatTransform& transform);
  ~CWorldMarker() override;
  CWorldMarker(const CWorldMarker&) = delete;
  CWorldMarker& operator=(const CWorldMarker&) = delete;

  void Restart();
  void SetActive(bool on, bool keepRunning);
  // Kind 0 follows the real step (it keeps turning in slow motion and while
  // paused); the others the scaled step. An effect that ended switches the
  // marker off.
  void Update(float scaledStep, float realStep);
  void SetTransform(const CMatTransform& transform);
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;

  int32_t GetKind() const { return m_kind; }
  bool IsActive() const { return m_active != 0; }
  const CMatTransform& GetTransform() const { return m_transform; }
  Visual::CEffect* GetEffect() const { return m_effect; }

 private:
  int32_t m_kind;
  uint8_t m_active = 1;
  CMatTransform m_transform;
  Visual::CEffect* m_effect = nullptr;
};

}  // namespace Game::KS
